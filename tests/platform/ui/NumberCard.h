#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "common/ActiveWindow.h"
#include "common/ScriptedDialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/VnDialog.h"

// A card with a number field, the next field Tab goes to, OK (the default button) and Storno, shown and in
// front as the user meets it. Messages go to the scripted dialog service.
class NumberCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout_ = new QVBoxLayout(&card_);
        next_ = new QLineEdit(&card_);
        next_->setObjectName("edtDalsi");
        ok_ = new QPushButton("OK", &card_);
        ok_->setObjectName("btnOK");
        ok_->setDefault(true);
        QObject::connect(ok_, &QPushButton::clicked, &card_, &QDialog::accept);
        storno_ = new QPushButton("Storno", &card_);
        QObject::connect(storno_, &QPushButton::clicked, &card_, &QDialog::reject);
        layout_->addWidget(next_);
        layout_->addWidget(ok_);
        layout_->addWidget(storno_);
        ASSERT_TRUE(ShowActive(&card_));
    }
    void TearDown() override { card_.hide(); }

    // A new number field before the others, holding 1, with the focus and all its text selected.
    TCurrencyEdit* Field(int decimals, std::optional<long double> minimum = std::nullopt) {
        delete field_;
        field_ = new TCurrencyEdit(&card_);
        field_->setObjectName("curCena");
        field_->SetDecimalPlaces(decimals);
        if (minimum) field_->SetMinValue(*minimum);
        field_->SetValue(1);
        layout_->insertWidget(0, field_);
        field_->show();
        QWidget::setTabOrder(field_, next_);
        EXPECT_TRUE(FocusOn(field_));
        field_->selectAll();
        return field_;
    }

    TScriptedDialogs dialogs_;
    TVnDialog card_;
    QVBoxLayout* layout_ = nullptr;
    TCurrencyEdit* field_ = nullptr;
    QLineEdit* next_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* storno_ = nullptr;
};
