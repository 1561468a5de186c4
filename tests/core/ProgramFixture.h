#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/Main.h"
#include "app/Nastaveni.h"
#include "app/SeznamFirem.h"
#include "app/Startup.h"
#include "common/TempDir.h"
#include "common/UserFolders.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Poznamky.h"
#include "core/Session.h"
#include "core/SettingsFixture.h"
#include "demo/DbTemplates.h"
#include "platform/files/IniFile.h"

// A program folder with its shipped templates and program notes, a data folder beside it named in the
// ini file, and the main window. The hooks these tests replace are put back afterwards.
class ProgramFixture : public TempDirTest {
protected:
    static void SetUpTestSuite() {
        templates_ = new QTemporaryDir;
        const QString res = templates_->path() + "/";
        BuildEmptyFirmTemplate(res + kEmptyFirmTemplate);
        BuildMainTemplate(res + kMainTemplate);
        BuildDemoFirmTemplate(res + kDemoFirmTemplate);
    }
    static void TearDownTestSuite() {
        delete templates_;
        templates_ = nullptr;
    }

    void SetUp() override {
        Save();
        Arrange();
    }

    // A fresh program folder, data folder and main window, as at a first start with the ini file.
    void Arrange() {
        main_.reset();
        data_.reset();
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        ResetProgramTermination();
        Session().ProgramFolder = Folder() + "prog/";
        QDir().mkpath(Session().ProgramFolder + "Res/FRMRES");
        for (const char* name : {kEmptyFirmTemplate, kMainTemplate, kDemoFirmTemplate})
            QFile::copy(templates_->path() + "/" + name, Session().ProgramFolder + "Res/" + name);
        WriteText(Session().ProgramFolder + "Res/index.rpo", "[RPO]\nFILE1=tip1.rpo\nFILE2=tip2.rpo\n");
        WriteText(Session().ProgramFolder + "Res/tip1.rpo",
                  "#VAL1=Vítejte\n#VAL2=\nPrvní řádek\nDruhý řádek\n");
        WriteText(Session().ProgramFolder + "Res/tip2.rpo", "#VAL1=Jen pro FIRMA\n#VAL2=FIRMA\nText\n");
        Session().DataFolder = Folder() + "data/";
        QDir().mkpath(Session().DataFolder);
        WriteIni("PATH", "DataPath", Session().DataFolder);
        Session().RequestTermination = [this] { ++terminations_; };
        ResetProgramTermination();
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
    }

    void TearDown() override {
        main_.reset();
        data_.reset();
        Restore();
    }

public:
    static void WriteText(const QString& path, const QByteArray& text) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
    void WriteIni(const QString& section, const QString& key, const QString& value) {
        TIniFile(Session().ProgramFolder + kProgramIniName).WriteString(section, key, value);
    }
    // The ini file where the program reads it: beside the program, or in the user's configuration folder.
    QString ReadIni(const QString& section, const QString& key) {
        return TIniFile(ProgramIniPath()).ReadString(section, key, "<none>");
    }
    // The user's data folder the program names its own, in the test's folder.
    QString UserData() const { return userFolders_->Data(); }

protected:
    // Runs the start-up up to the open DEMO firm, the way a second start finds things.
    void StartWithDemo() {
        ASSERT_FALSE(RunStartup());
        ASSERT_TRUE(MainData().ADOConAgenda.Connected());
    }

    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;
    int terminations_ = 0;

private:
    void Save() {
        userFolders_ = std::make_unique<TUserFoldersIn>(Folder());
        execDataFolder_ = ExecDataFolderDialog;
        execFirmList_ = ExecFirmListDialog;
        execNoteCard_ = ExecNoteCard;
        startTool_ = StartDatabaseTool;
        execSettings_ = ExecSettingsDialog;
    }
    void Restore() {
        userFolders_.reset();
        ExecDataFolderDialog = execDataFolder_;
        ExecFirmListDialog = execFirmList_;
        ExecNoteCard = execNoteCard_;
        StartDatabaseTool = startTool_;
        ExecSettingsDialog = execSettings_;
        ResetProgramTermination();
    }

    static inline QTemporaryDir* templates_ = nullptr;
    std::unique_ptr<TUserFoldersIn> userFolders_;
    std::function<int(TfrmVyberLocNet&)> execDataFolder_;
    std::function<int(TfrmSeznamFirem&)> execFirmList_;
    std::function<int(TfrmKartaPozn&)> execNoteCard_;
    std::function<bool(const QString&)> startTool_;
    std::function<int(TfrmNastaveni&)> execSettings_;
};
