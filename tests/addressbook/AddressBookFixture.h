#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "addressbook/Adresar.h"
#include "app/Main.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Rowset.h"
#include "widgets/SchemeButton.h"

// The demonstration firm opened as at a second start, with helpers that read its address book
// straight from the database and drive the address windows as the user does.
class AddressBookFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
    }

    size_t Count(const QString& sql) { return MainData().ADOConAgenda.OpenRowset(sql)->RowCount(); }
    QVariant Value(const QString& sql) {
        const auto rows = MainData().ADOConAgenda.OpenRowset(sql);
        return rows->RowCount() > 0 ? rows->Value(0, 0) : QVariant();
    }
    int IdOf(const QString& name) {
        return Value(QString("SELECT ID FROM Adresar WHERE Nazev = '%1'").arg(name)).toInt();
    }
    TADOQuery& List() { return MainData().adqAdresar; }
    QString CurrentName() { return List().FieldByName("Nazev")->AsString(); }

    // Opens the list as the main window's button does and hands it to the handler, which must
    // leave it closed.
    void WithList(const std::function<void(TfrmAdresar&)>& handle) {
        OnWindow<TfrmAdresar>([&](TfrmAdresar& list) {
            handle(list);
            if (list.isVisible()) list.btnAdrStorno->click();
        });
        main_->btnAdresar->click();
    }
};
