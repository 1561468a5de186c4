#pragma once

// An empty firm opened as the program opens one, for the benchmarks that run the whole program: its
// data folder in a temporary folder removed with it, the data layer and the main window, and a
// dialog service that nobody answers. Everything goes back as it was when it ends.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/Main.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "demo/DbTemplates.h"
#include "platform/db/ADOConnection.h"
#include "platform/ui/Dialogs.h"

// Nobody answers a message in a benchmark.
class TSilentDialogs final : public IDialogService {
public:
    void Information(const QString&) override {}
    void Warning(const QString&) override {}
    void Error(const QString&) override {}
    bool Question(const QString&) override { return false; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
};

class TBenchFirm {
public:
    TBenchFirm() : folder_(dir_.path() + "/") {
        Session().DataFolder = folder_;
        Session().LockFolder = folder_ + "LOCK/";
        QDir().mkpath(Session().LockFolder);
        Session().CurrentFirm = "FIRMA";
        BuildEmptyFirmTemplate(FirmPath());
        previous_ = SetDialogService(&dialogs_);
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConAgenda.Open(FirmPath());
    }
    ~TBenchFirm() {
        MainData().CloseFirmDatasets();
        main_.reset();
        data_.reset();
        SetDialogService(previous_);
    }
    TBenchFirm(const TBenchFirm&) = delete;
    TBenchFirm& operator=(const TBenchFirm&) = delete;

    const QString& Folder() const { return folder_; }
    QString FirmPath() const { return folder_ + "FIRMA.MDB"; }

private:
    QTemporaryDir dir_;
    QString folder_;
    TSilentDialogs dialogs_;
    IDialogService* previous_ = nullptr;
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
};
