#pragma once

#include <memory>

#include "app/Main.h"
#include "common/TempDir.h"
#include "core/DataFolder.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "demo/DbTemplates.h"

// A main window over an empty firm "FIRMA" and a main database made from the shipped templates, in
// a data folder of its own.
class SettingsTest : public TempDirTest {
protected:
    void SetUp() override {
        Session().DataFolder = Folder();
        Session().CurrentFirm = "FIRMA";
        BuildEmptyFirmTemplate(Folder() + "FIRMA.MDB");
        BuildMainTemplate(Folder() + "Global.MDB");
        OpenMain();
    }
    void TearDown() override {
        main_.reset();
        data_.reset();
    }

    // A fresh main window, as at the next start of the program.
    void OpenMain() {
        main_.reset();
        data_.reset();
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConAgenda.Open(Folder() + "FIRMA.MDB");
        MainData().ADOConGlobal.Open(Folder() + "Global.MDB");
    }

    int Count(TADOConnection& con, const QString& sql) {
        return static_cast<int>(con.OpenRowset(sql)->RowCount());
    }

    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
};
