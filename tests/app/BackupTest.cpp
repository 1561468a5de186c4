// Backup and restore from the main window's menu: a backup of the demonstration firm, a change, the
// restore that brings the data back and ends the program, the refusals before the window opens, and
// the parts of a restore refused to a user who lacks the right to what they would overwrite.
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
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UsersTest.h"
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
    // The backup window's OK on the archive it lists first; a restore refused in the choice that
    // follows leaves the window open, and the user then closes it.
    static void RestoreChosenArchive(QWidget* window) {
        auto* w = qobject_cast<TfrmZalohovani*>(window);
        w->btnOk->click();
        if (w->isVisible()) w->btnStorno->click();
    }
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
    // Every column of every user, in the order of their rows.
    QVariantList LoginRows() {
        const auto rows = MainData().ADOConGlobal.OpenRowset("SELECT * FROM Login ORDER BY ID");
        QVariantList all;
        for (size_t r = 0; r < rows->RowCount(); ++r)
            for (size_t c = 0; c < rows->Columns.size(); ++c) all << rows->Value(r, c);
        return all;
    }
    // Logs in on the password prompt, as a start does once the table of users has rows.
    void LogIn(const QString& password) {
        TPromptScript prompt({password});
        ASSERT_EQ(LoginUser(), 0);
        ASSERT_EQ(prompt.Shown(), 1);
    }
    // The restore from the menu with the parts chosen on the choice window; `tries` are the choices
    // made one after another on the same window (a refused one leaves it open). After the last one
    // the choice window is left with "Storno" unless it closed, and the backup window with "Zpět".
    struct TChoice {
        bool firm;
        bool global;
    };
    void RestoreFromMenu(const std::vector<TChoice>& tries) {
        TModalDriver driver;
        driver.On("frmZalohovani", RestoreChosenArchive).On("frmZalObnov", [&](QWidget* window) {
            auto* choice = qobject_cast<TfrmZalObnov*>(window);
            shownFirm_ = choice->lblAktivniFirma->text();
            ASSERT_TRUE(choice->chckObnovitGlobal->isEnabled());
            for (const TChoice& t : tries) {
                choice->chckObnovitAgendu->setChecked(t.firm);
                choice->chckObnovitGlobal->setChecked(t.global);
                choice->btnOk->click();
                if (!choice->isVisible()) return;
            }
            choice->btnStorno->click();
        });
        main_->Obnovenidatzezalohy1->trigger();
    }

    std::optional<TFixedClock> clock_;
    // The open firm as the last restore's choice window named it.
    QString shownFirm_;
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

namespace {

// The right as the user card captions it, which every refusal of it names.
const QString kAdministratorRight =
    QString::fromUtf8("administrátor (uživatel může upravovat přístupová práva)");

}  // namespace

// The common data hold the users with their rights: a backup made before a user lost a right, or
// before there were users at all, would hand every right back after the restart. Only a user who may
// edit rights restores them; whoever is refused a part is told which right it needs and that nothing
// was restored, and the firm's database and the main database stay as they were.
TEST_F(BackupTest, APartOfTheRestoreIsRefusedToAUserWithoutItsRightNamingTheRightAndNothingChanges) {
    Session().BackupCommonData = true;
    MakeBackup();
    AddLoginUser(MainData().ADOConGlobal, 1, QString::fromUtf8("Správce"), "spravce");
    AddLoginUser(MainData().ADOConGlobal, 2, "Referent", "referent", {{"Administrator_AR", false}});
    AddLoginUser(MainData().ADOConGlobal, 3, QString::fromUtf8("Brigádník"), "brigadnik",
                 {{"Administrator_AR", false}, {"NakupniCeny_AR", false}});
    MainData().ADOConAgenda.Execute("DELETE FROM NabPolozky");
    MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");

    const QString common = QString::fromUtf8(kGlobalRestoreRefusedText).arg(kAdministratorRight);
    const QString purchase = QString::fromUtf8(kPurchasePricingRight);
    struct Case {
        const char* name;
        const char* password;
        bool firm;
        bool global;
        QStringList refusals;
    };
    const Case kCases[] = {
        {"bez práva administrátora: globální databáze", "referent", false, true, {common}},
        {"bez práva administrátora: firma i globální databáze", "referent", true, true, {common}},
        {"bez nákupních cen: firma", "brigadnik", true, false, {purchase}},
        {"bez obou práv: obojí v jedné zprávě", "brigadnik", true, true, {purchase, common}},
    };
    const QVariantList users = LoginRows();
    ASSERT_FALSE(users.isEmpty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LogIn(c.password);
        TScriptedDialogs dialogs;
        // One message: each refused part, then that the restore did not happen.
        dialogs.Expect(TExpectedDialog::Information(c.refusals.first()));
        RestoreFromMenu({{c.firm, c.global}});
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const TShownDialog shown = dialogs.Shown().front();
        for (const QString& refusal : c.refusals)
            EXPECT_TRUE(shown.text.contains(refusal)) << shown.text.toStdString();
        // The firm's database refused, the message names the firm whose price list it would overwrite.
        ASSERT_FALSE(shownFirm_.isEmpty());
        EXPECT_EQ(shown.text.contains(shownFirm_), c.refusals.contains(purchase)) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.endsWith("\r\r" + QString::fromUtf8(kRestoreNotDoneText)));
        dialogs.Verify();
        EXPECT_EQ(terminations_, 0);
        ASSERT_TRUE(BothConnected());
        EXPECT_EQ(LoginRows(), users);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), 0);
    }
}

// The user refused the common data keeps the firm's database to restore (his other rights allow it),
// and the users stay as they are; the administrator restores the common data of the same archive,
// made before any user existed, and the users are gone again as they were then.
TEST_F(BackupTest, TheClerkRestoresTheFirmWithoutTheCommonDataAndTheAdministratorRestoresThem) {
    const int offers = Count("SELECT COUNT(*) FROM Nabidky");
    ASSERT_GT(offers, 0);
    Session().BackupCommonData = true;
    MakeBackup();
    AddLoginUser(MainData().ADOConGlobal, 1, QString::fromUtf8("Správce"), "spravce");
    AddLoginUser(MainData().ADOConGlobal, 2, "Referent", "referent", {{"Administrator_AR", false}});
    const QVariantList users = LoginRows();
    MainData().ADOConAgenda.Execute("DELETE FROM NabPolozky");
    MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");

    LogIn("referent");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kGlobalRestoreRefusedText).arg(kAdministratorRight))
            .ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true)
            .ExpectInformation(QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění"));
        RestoreFromMenu({{true, true}, {true, false}});
        dialogs.Verify();
    }
    EXPECT_EQ(terminations_, 1);
    ASSERT_TRUE(BothConnected());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Nabidky"), offers);
    EXPECT_EQ(LoginRows(), users);

    ResetProgramTermination();
    LogIn("spravce");
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true)
            .ExpectInformation(QString::fromUtf8("Dokončeno - změny se projeví až po opětovném spuštění"));
        RestoreFromMenu({{false, true}});
        dialogs.Verify();
    }
    EXPECT_EQ(terminations_, 2);
    ASSERT_TRUE(BothConnected());
    EXPECT_TRUE(LoginRows().isEmpty());
}

// A firm name is read from the ini file, which the user may edit by hand: one that names the main
// database opens no firm, and the firm list's restore would write the firm's backup over the main
// database, its users and rights with it, leaving a program that no longer starts. It is refused
// with the file named, and the main database stays as it was.
TEST_F(BackupTest, TheFirmsBackupIsNeverRestoredOverTheMainDatabase) {
    MakeBackup();
    auto mainVersion = [] {
        return MainData().ADOConGlobal.OpenRowset("SELECT VerID FROM Verze")->Value(0, 0);
    };
    const QVariant version = mainVersion();
    main_.reset();
    data_.reset();
    WriteIni("CONFIG", "LastDBName", "Global");
    WriteIni("CONFIG", "RunPrgFirst", "0");
    data_ = std::make_unique<TMainData>();
    main_ = std::make_unique<TfrmMain>();
    ResetProgramTermination();

    ExecFirmListDialog = [&](TfrmSeznamFirem& window) {
        window.btnObnovitZalohu->click();
        return window.result();
    };
    {
        TScriptedDialogs dialogs;
        // The main database taken for a firm is never upgraded as one: the program holds it open.
        dialogs.ExpectWarning(QString::fromUtf8("upravit strukturu databáze"))
            .ExpectQuestion(QString::fromUtf8("opravdu chcete pokračovat ?"), true)
            .ExpectError(QString::fromUtf8(
                "Soubor Global.MDB je globální databází programu, databázi firmy do něj nelze obnovit.\r\r"
                "Obnova ze záložní kopie nebyla provedena"))
            .ExpectInformation(QString::fromUtf8("Nebyla vybrána žádná firma"));
        TModalDriver driver;
        driver.On("frmZalohovani", RestoreChosenArchive).On("frmZalObnov", [](QWidget* window) {
            qobject_cast<TfrmZalObnov*>(window)->btnOk->click();
        });
        EXPECT_TRUE(RunStartup());
        dialogs.Verify();
    }
    EXPECT_EQ(terminations_, 0);
    ASSERT_TRUE(MainData().ADOConGlobal.Connected());
    EXPECT_EQ(mainVersion(), version);
}
