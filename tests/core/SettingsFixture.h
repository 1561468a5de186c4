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

// Every process-wide value the settings units load, copied when a test starts and put back when it
// ends, so that tests neither see nor leave each other's state.
class TSettingsSnapshot {
public:
    TSettingsSnapshot() { Take(); }
    ~TSettingsSnapshot() { Restore(); }
    TSettingsSnapshot(const TSettingsSnapshot&) = delete;
    TSettingsSnapshot& operator=(const TSettingsSnapshot&) = delete;

private:
    template <class F>
    void Each(F&& f) {
        f(Session().OfferListLegendShown), f(Session().CurrentSheetId), f(Session().PriceListGroupsShown),
            f(Session().LastAddressID);
        f(Session().AddressListSort), f(Session().OfferListLastID), f(Session().OfferListSortField),
            f(Session().PriceListGroupSort);
        f(Session().PriceListItemSort), f(Session().PriceListGroupPanelWidth),
            f(Session().LastImportDefinitionID), f(Session().BackupUserFolder);
        f(Session().BackupToStandardFolder), f(Session().BackupCommonData),
            f(Session().LastDocumentBrowseFolder), f(Session().LastNoteID);
        f(Session().SumMarkedItems);
        f(FirmSettings());
        f(Session().DataFolder), f(Session().CurrentFirm), f(Session().CurrentUser),
            f(Session().ShowPurchasePrices);
    }
    void Take() {
        values_.clear();
        Each([this](auto& v) { values_.push_back(std::make_shared<std::decay_t<decltype(v)>>(v)); });
    }
    void Restore() {
        size_t i = 0;
        Each([this, &i](auto& v) { v = *std::static_pointer_cast<std::decay_t<decltype(v)>>(values_[i++]); });
    }
    std::vector<std::shared_ptr<void>> values_;
};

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

    TSettingsSnapshot snapshot_;
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
};
