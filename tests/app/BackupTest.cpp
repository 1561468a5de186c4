// Backup and restore from the main window's menu: a backup of the demonstration firm, a change, the
// restore that brings the data back and ends the program, and the refusals before the window opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <optional>

#include "app/Main.h"
#include "app/SeznamFirem.h"
#include "app/Startup.h"
#include "common/FilePermissions.h"
#include "common/LockHolder.h"
#include "common/ScriptedDialogs.h"
#include "core/DataFolder.h"
#include "core/ExclusiveLock.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/Working.h"
#include "exchange/ZalObnov.h"
#include "exchange/Zalohovani.h"
#include "platform/data/Field.h"
#include "platform/text/Clock.h"
#include "platform/ui/DirectoryEdit.h"
#include "pricelist/PriceListFixture.h"
#include "widgets/VnDBGrids.h"

namespace {

class BackupTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        {
            TScriptedDialogs dialogs;
            StartWithDemo();
        }
        clock_.emplace(QDateTime(QDate(2024, 3, 5), QTime(8, 15)));
    }
    void TearDown() override {
        clock_.reset();
        ProgramFixture::TearDown();
    }
    int Count(const QString& sql) { return MainData().ADOConAgenda.OpenRowset(sql)->Value(0, 0).toInt(); }
    // A backup of the firm made from the menu as it stands, to the standard folder.
    void MakeBackup() {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8("Byl vytvořen záložní soubor "));
        TModalDriver driver;
        driver.On("frmZalohovani",
                  [](QWidget* window) { qobject_cast<TfrmZalohovani*>(window)->btnOk->click(); });
        main_->Vytvorenizalohy1->trigger();
    }
    bool BothConnected() const {
        return MainData().ADOConAgenda.Connected() && MainData().ADOConGlobal.Connected();
    }

    std::optional<TFixedClock> clock_;
};

}  // namespace

TEST_F(BackupTest, BackupAndRestoreFromTheMenuBringTheFirmBackAndEndTheProgram) {
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    ASSERT_GT(offers, 0);
    const QString archive = Session().BackupFolder + "05-03-2024_DEMO_1.zbf";
    const QString programLock = Session().LockFolder + kProgramLockName;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8("Byl vytvořen záložní soubor ") + archive);
        TModalDriver driver;
        driver.On("frmZalohovani", [&](QWidget* window) {
            auto* w = qobject_cast<TfrmZalohovani*>(window);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->pgcZalohovani->currentIndex(), TfrmZalohovani::tsVytvoreni);
            EXPECT_EQ(w->lblAgendaName->text(), main_->lblAgendaName->text());
            EXPECT_EQ(w->edtProvestSlozka->text(), Session().BackupFolder);
            // While the window is up the station has no connection, and other stations cannot start.
            EXPECT_FALSE(MainData().ADOConAgenda.Connected());
            EXPECT_FALSE(MainData().ADOConGlobal.Connected());
            EXPECT_TRUE(TestRecordLock(programLock));
            w->chckProvestSpolecne->setChecked(true);
            w->btnOk->click();
        });
        main_->Vytvorenizalohy1->trigger();
    }
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_TRUE(BothConnected());
    EXPECT_FALSE(QFile::exists(programLock));
    EXPECT_EQ(terminations_, 0);

    MainData().ADOConAgenda.Execute("DELETE FROM NabPolozky");
    MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");
    ASSERT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), 0);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true);
        dialogs.ExpectInformation(
            QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění programu.\r\rProgram se "
                              "proto nyní ukončí."));
        TModalDriver driver;
        driver
            .On("frmZalohovani",
                [&](QWidget* window) {
                    auto* w = qobject_cast<TfrmZalohovani*>(window);
                    ASSERT_NE(w, nullptr);
                    EXPECT_EQ(w->pgcZalohovani->currentIndex(), TfrmZalohovani::tsObnoveni);
                    EXPECT_TRUE(w->btnVyjmout->isVisible());
                    ASSERT_EQ(w->mtZalSoubory.RecordCount(), 1);
                    EXPECT_EQ(w->mtZalSoubory.FieldByName("Soubor")->AsString(), "05-03-2024_DEMO_1.zbf");
                    EXPECT_TRUE(w->btnOk->isEnabled());
                    w->btnOk->click();
                })
            .On("frmZalObnov", [&](QWidget* window) {
                auto* choice = qobject_cast<TfrmZalObnov*>(window);
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->lblFirmaZeZalohy->text(), main_->lblAgendaName->text());
                EXPECT_TRUE(choice->chckObnovitGlobal->isEnabled());
                choice->btnOk->click();
            });
        main_->Obnovenidatzezalohy1->trigger();
    }
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_EQ(ReadIni("CONFIG", "LastDBName"), "DEMO");
    ASSERT_TRUE(BothConnected());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers);
}

// The restored data are in place whatever the ini file does: a write it refuses is told, and the
// program ends all the same instead of going on over databases it no longer holds.
TEST_F(BackupTest, RestoreWhoseIniFileRefusesTheWriteSaysSoAndStillEndsTheProgram) {
    MakeBackup();
    // The ini file stands beside the program, in a folder the user may no longer write.
    const QString ini = ProgramIniPath();
    QFile::setPermissions(Session().ProgramFolder, QFile::ReadOwner | QFile::ExeOwner);
    {
        TFilePermissionsApply asAUser;
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true);
        dialogs.ExpectInformation(QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění"));
        dialogs.ExpectError(QString::fromUtf8(kProgramIniNotSavedText).arg(ini));
        TModalDriver driver;
        driver
            .On("frmZalohovani",
                [](QWidget* window) { qobject_cast<TfrmZalohovani*>(window)->btnOk->click(); })
            .On("frmZalObnov", [](QWidget* window) { qobject_cast<TfrmZalObnov*>(window)->btnOk->click(); });
        main_->Obnovenidatzezalohy1->trigger();
        dialogs.Verify();
    }
    QFile::setPermissions(Session().ProgramFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(terminations_, 1);
    EXPECT_TRUE(ProgramTerminating());
}

TEST_F(BackupTest, RefusalsBeforeTheWindowLeaveTheConnectionsOpen) {
    struct Case {
        const char* name;
        bool create;
    };
    const Case kCases[] = {{"backup", true}, {"restore", false}};
    // Another station holds the main database.
    LockHolder station(Session().DataFolder + "Global.ldb", false);
    ASSERT_TRUE(station.Start());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(
            "Zálohování nyní nelze spustit - na některé další stanici v síti je program stále spuštěný."));
        (c.create ? main_->Vytvorenizalohy1 : main_->Obnovenidatzezalohy1)->trigger();
        dialogs.Verify();
        EXPECT_TRUE(BothConnected());
    }
    station.Stop();

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        (c.create ? Session().CurrentUser.VytvoreniZalohy_AR : Session().CurrentUser.ObnoveniZalohy_AR) =
            false;
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
        EXPECT_TRUE(ShowBackupDialog(c.create));
        dialogs.Verify();
        EXPECT_TRUE(BothConnected());
    }
    EXPECT_EQ(terminations_, 0);
}

TEST_F(BackupTest, RestoreWindowListsTheChosenFolderAndOnlyThenOffersOk) {
    const QString own = PathOf("moje-zalohy/");
    QDir().mkpath(own);
    Session().BackupToStandardFolder = true;
    Session().BackupUserFolder = own;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8("Vytvoření záložní kopie proběhlo úspěšně."));
        TModalDriver driver;
        driver.On("frmZalohovani", [&](QWidget* window) {
            auto* w = qobject_cast<TfrmZalohovani*>(window);
            ASSERT_NE(w, nullptr);
            w->chckProvestdoStand->click();
            EXPECT_EQ(w->edtProvestSlozka->text(), own);
            w->btnOk->click();
        });
        main_->Vytvorenizalohy1->trigger();
    }
    EXPECT_FALSE(Session().BackupToStandardFolder);
    EXPECT_TRUE(QFile::exists(own + "05-03-2024_DEMO_1.zbf"));

    Session().BackupToStandardFolder = true;
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On("frmZalohovani", [&](QWidget* window) {
        auto* w = qobject_cast<TfrmZalohovani*>(window);
        ASSERT_NE(w, nullptr);
        // The standard folder is empty, the user's own holds the backup just made.
        EXPECT_TRUE(w->chckObnovitZeStand->isChecked());
        EXPECT_TRUE(w->mtZalSoubory.IsEmpty());
        EXPECT_FALSE(w->btnOk->isEnabled());
        w->chckObnovitZeStand->click();
        EXPECT_EQ(w->edtObnovitSlozka->text(), own);
        EXPECT_EQ(w->mtZalSoubory.RecordCount(), 1);
        EXPECT_TRUE(w->btnOk->isEnabled());
        // A typed folder is listed and remembered at once.
        w->edtObnovitSlozka->setText(PathOf("neni/"));
        EXPECT_TRUE(w->mtZalSoubory.IsEmpty());
        EXPECT_FALSE(w->btnOk->isEnabled());
        EXPECT_EQ(Session().BackupUserFolder, PathOf("neni/"));
        w->btnStorno->click();
    });
    main_->Obnovenidatzezalohy1->trigger();
    EXPECT_EQ(terminations_, 0);
    EXPECT_TRUE(BothConnected());
}

// A last firm whose file is damaged does not lock the user out: the start names the firm and the
// cause, opens the firm list (where only the demonstration firm can be read), and the restore
// reached from there puts the backup in the damaged firm's place under its own name.
TEST_F(BackupTest, ADamagedLastFirmOpensTheFirmListFromWhichTheBackupReplacesIt) {
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    ASSERT_GT(offers, 0);
    MakeBackup();
    // The program ends; the firm it was last in is found with its first bytes overwritten.
    main_.reset();
    data_.reset();
    const QString damaged = Session().DataFolder + "FIRMA1.MDB";
    ASSERT_TRUE(QFile::copy(Session().DataFolder + "DEMO.MDB", damaged));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(512, 'x'));
    }
    WriteIni("CONFIG", "LastDBName", "FIRMA1");
    WriteIni("CONFIG", "RunPrgFirst", "0");
    data_ = std::make_unique<TMainData>();
    main_ = std::make_unique<TfrmMain>();
    ResetProgramTermination();

    int listed = 0;
    ExecFirmListDialog = [&](TfrmSeznamFirem& window) {
        ++listed;
        EXPECT_EQ(window.mtSeznamFirem.RecordCount(), 1);
        EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "DEMO.MDB"));
        EXPECT_FALSE(window.btnObnovitZalohu->isHidden());
        window.btnObnovitZalohu->click();
        return window.result();
    };
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectError(
            QString::fromUtf8("Firmu FIRMA1.MDB nelze otevřít: soubor databáze je poškozený."));
        dialogs.ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true);
        dialogs.ExpectInformation(QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění"));
        TModalDriver driver;
        driver
            .On("frmZalohovani",
                [](QWidget* window) { qobject_cast<TfrmZalohovani*>(window)->btnOk->click(); })
            .On("frmZalObnov", [](QWidget* window) { qobject_cast<TfrmZalObnov*>(window)->btnOk->click(); });
        EXPECT_TRUE(RunStartup());
        dialogs.Verify();
    }
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(terminations_, 1);
    EXPECT_EQ(ReadIni("CONFIG", "LastDBName"), "FIRMA1");
    TADOConnection restored;
    restored.Open(damaged);
    EXPECT_EQ(restored.OpenRowset("SELECT COUNT(*) FROM Nabidky")->Value(0, 0).toInt(), offers);
}
