#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <memory>

#include "app/Main.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/FirmFolderTest.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/db/Transaction.h"
#include "pricelist/Sklady.h"

// An empty firm opened in a main window, with the scripted dialog service.
class PriceListTest : public FirmFolderTest {
protected:
    void SetUp() override {
        FirmFolderTest::SetUp();
        BuildEmptyFirmTemplate(Folder() + "FIRMA.MDB");
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConAgenda.Open(Folder() + "FIRMA.MDB");
    }
    void TearDown() override {
        PriceListWindowLinks = TPriceListWindowLinks();
        main_.reset();
        data_.reset();
    }

    TADOConnection& Con() { return MainData().ADOConAgenda; }
    int Exec(const QString& sql) { return Con().Execute(sql); }
    QVariant Value(const QString& sql) {
        const std::unique_ptr<TRowset> rows = Con().OpenRowset(sql);
        return rows->RowCount() > 0 ? rows->Value(0, 0) : QVariant();
    }
    int Int(const QString& sql) { return Value(sql).toInt(); }
    // The first column of every row, joined by "|".
    QString Column(const QString& sql) {
        const std::unique_ptr<TRowset> rows = Con().OpenRowset(sql);
        QStringList values;
        for (size_t i = 0; i < rows->RowCount(); ++i) values << rows->Value(i, 0).toString();
        return values.join('|');
    }
    int LastId() { return Int("SELECT @@IDENTITY"); }
    // The basic group a new sheet is stored with, written as the sheet card writes it.
    int AddBasicGroup(int sheet) {
        TTransaction transaction(Con());
        const int result = CreateBasicGroup(sheet, transaction);
        if (result == 0) transaction.Commit();
        return result;
    }
    // A price level with the given value and the defaults for the rest; answers its key.
    int AddLevel(const QString& code, double value, bool recalculated) {
        Exec(
            QString(
                "INSERT INTO CenHlad (Zkratka, Popis, Hodnota, SDPH, Prepocitat, Zaok, TypHodnoty, VychCena) "
                "VALUES ('%1', 'x', %2, 0, %3, 0, 0, 0)")
                .arg(code)
                .arg(value)
                .arg(recalculated ? 1 : 0));
        return LastId();
    }
    // A group's rule for the level of the code.
    void AddRule(int group, const QString& code, bool takenOver, double value, bool recalculated) {
        Exec(QString("INSERT INTO CenSkupPol (IDCenSkup, Zkratka, Prevzato, Hodnota, SDPH, Prepocitat, Zaok, "
                     "TypHodnoty, VychCena) VALUES (%1, '%2', %3, %4, 0, %5, 0, 0, 0)")
                 .arg(group)
                 .arg(code)
                 .arg(takenOver ? 1 : 0)
                 .arg(value)
                 .arg(recalculated ? 1 : 0));
    }

    TScriptedDialogs dialogs_;
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;

private:
};
