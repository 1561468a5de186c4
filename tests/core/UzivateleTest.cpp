/*
 * Tests the user list and the user card against a main database that UsersTest builds afresh for
 * every test. Each test scripts the windows it expects with TModalDriver handlers and the message
 * boxes with TScriptedDialogs expectations, then calls ShowUserList or EditUser and reads the
 * Login table back through LoginRow and LoginCount. The fixture adds administrator 1 and makes him
 * the session user. The card works on the row that the main data's scratch query adqGlobalFree1
 * stands on, so a test that calls EditUser directly first opens that query with OpenList and
 * locates a row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>

#include "app/DetailUzivatele.h"
#include "app/SeznamFirem.h"
#include "app/Uzivatele.h"
#include "common/Artifacts.h"
#include "common/ScriptedDialogs.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Session.h"
#include "core/UsersTest.h"
#include "offers/PrefiltrNabidky.h"
#include "platform/db/DatabaseError.h"
#include "widgets/VnDBGrids.h"

namespace {

// The driver hands over a plain QWidget, so this cast relies on the handler having been registered
// under the list's window name.
TfrmUzivatele& List(QWidget* w) { return *static_cast<TfrmUzivatele*>(w); }
TfrmDetailUzivatele& Card(QWidget* w) { return *static_cast<TfrmDetailUzivatele*>(w); }

// What the card shows, typed in by the user.
void Type(TfrmDetailUzivatele& card, const QString& name, const QString& password, const QString& again) {
    // setText replaces the whole field, unlike QTest::keyClicks, which adds to what the field
    // already holds.
    card.edtJmeno->setText(name);
    card.edtHeslo->setText(password);
    card.edtHeslo2->setText(again);
}

// Returns every column of the user's row keyed by column name, so tests can compare whole rows to
// prove that nothing changed.
QVariantMap LoginRow(TADOConnection& con, int uzivID) {
    const auto rows = con.OpenRowset(QString("SELECT * FROM Login WHERE UzivID = %1").arg(uzivID));
    QVariantMap row;
    // A missing user gives an empty map, which the delete tests use to prove that a row is gone.
    if (rows->RowCount() == 0) return row;
    // Only the first row of the result is read.
    for (size_t c = 0; c < rows->Columns.size(); ++c) row[rows->Columns[c].Name] = rows->Value(0, c);
    return row;
}

class UzivateleTest : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        // The administrator logged in; the list works on the main database's scratch query.
        AddUser(1, "Správce", "admin");
        // Starting from a default TUser drops whatever an earlier test left in the session user
        // before the number is set.
        Session().CurrentUser = TUser();
        Session().CurrentUser.UzivID = 1;
    }

    // The list as the user list opens it, for the card alone.
    void OpenList() {
        TADOQuery& q = MainData().adqGlobalFree1;
        // Closing first lets the loops of a test reopen the query once per case with the same
        // statement.
        q.Close();
        // Ordered by number, so Locate finds each user and the row after a deleted one is the next
        // number.
        q.SetSQL("SELECT * FROM Login ORDER BY UzivID");
        q.Open();
    }
};

// The list is where rights are given, so its refusal names the right a user would have to be given,
// as the user card captions it; no window opens.
TEST_F(UzivateleTest, WithoutTheAdministratorsRightTheListIsRefusedNamingTheRight) {
    // The only change from the fixture's session user is the loss of this right.
    Session().CurrentUser.Administrator_AR = false;
    const QString refusal = QString::fromUtf8(
        "Seznam uživatelů může otevřít jen uživatel s právem \"administrátor (uživatel může upravovat "
        "přístupová práva)\".");
    // A window coming up with no step for it fails the test.
    TModalDriver noWindow;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(refusal);
        // The menu item and the direct call below are checked separately; each must show the same
        // refusal.
        main_->Seznamuzivatelu1->trigger();
        dialogs.Verify();
        EXPECT_EQ(dialogs.Shown().at(0).text, refusal);
    }
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(refusal);
    // Pick use is refused as well, so the refusal does not depend on how the list is opened.
    EXPECT_EQ(ShowUserList(TListUse::Pick), TShowResult::NotShown);
    dialogs.Verify();
    // The refusal comes before the scratch query is opened, so it is left closed.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(UzivateleTest, ListShowsTheUsersAndItsButtonsFollowTheRows) {
    AddUser(2, "Petr Malý", "petr");
    TModalDriver script;
    script.On("frmUzivatele", [](QWidget* w) {
        TfrmUzivatele& list = List(w);
        EXPECT_EQ(list.windowTitle(), "Seznam uživatelů");
        // In Manage use the OK button is hidden; Pick use shows it, as the later test checks.
        EXPECT_FALSE(list.btnOK->isVisible());
        EXPECT_TRUE(list.btnOpravit->isEnabled());
        EXPECT_TRUE(list.btnVyjmout->isEnabled());
        TDBGridColumns& columns = list.grUzivatele->Columns();
        ASSERT_EQ(columns.Count(), 2);
        EXPECT_EQ(columns.ColumnAt(0)->Title()->Caption(), "Jméno uživatele");
        EXPECT_EQ(columns.ColumnAt(0)->Width(), 244);
        EXPECT_EQ(columns.ColumnAt(1)->Title()->Caption(), "Profil");
        EXPECT_EQ(columns.ColumnAt(1)->Width(), 103);
        // Two rows: the fixture's administrator and Petr.
        EXPECT_EQ(list.grUzivatele->DataSource()->DataSet()->RecordCount(), 2);
        // The screenshot is kept as a test artifact and is not compared with anything.
        list.grab().save(ArtifactPath("user_list.png"));
        QTest::keyClick(&list, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowUserList(TListUse::Manage), TShowResult::Cancel);
    EXPECT_EQ(script.Pending(), 0u);
    // Closing the list closes the scratch query it opened.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(UzivateleTest, DoubleClickEditsAndTheCardOpensItsHelpPage) {
    AddUser(2, "Petr", "petr");
    QStringList pages;
    // The handler collects the help pages that are asked for, so F1 can be checked without opening
    // real help.
    SetHelpTopicHandler([&pages](const QString& page) { pages << page; });
    TModalDriver script;
    script
        .On("frmUzivatele",
            [this](QWidget* w) {
                // The card edits the row the query stands on, so the query is moved to Petr before
                // the double click is sent.
                MainData().adqGlobalFree1.Locate("UzivID", 2);
                // The grid's handler is called directly, with the grid as sender, in place of a
                // real mouse double click.
                List(w).grUzivatele->OnDblClick(List(w).grUzivatele);
            })
        .On("frmDetailUzivatele",
            [](QWidget* w) {
                EXPECT_EQ(Card(w).edtJmeno->text(), "Petr");
                QTest::keyClick(Card(w).edtJmeno, Qt::Key_F1);
                // Esc leaves the card without saving, so Petr's name stays as it was.
                QTest::keyClick(Card(w).edtJmeno, Qt::Key_Escape);
            })
        .On("frmUzivatele", [](QWidget* w) { List(w).btnZavrit->click(); });
    ShowUserList(TListUse::Manage);
    // The handler captures the local list by reference, so it is cleared before the list goes out
    // of scope.
    SetHelpTopicHandler(nullptr);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(pages, QStringList{"pgUzivatel.htm"});
    EXPECT_EQ(LoginRow(Global(), 2)["Jmeno"].toString(), "Petr");
}

TEST_F(UzivateleTest, PickModeShowsOkAndEnterPicks) {
    TModalDriver script;
    script.On("frmUzivatele", [](QWidget* w) {
        EXPECT_TRUE(List(w).btnOK->isVisible());
        // Enter on the list window confirms the pick, so ShowUserList returns Ok.
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(ShowUserList(TListUse::Pick), TShowResult::Ok);
}

TEST_F(UzivateleTest, NewUserFromTheListIsWrittenWithEveryColumn) {
    // With users 1 and 5, the new card's default number is 6, one above the highest, not 3, one
    // above the count.
    AddUser(5, "Petr", "petr");
    TScriptedDialogs dialogs;
    TModalDriver script;
    script.On("frmUzivatele", [](QWidget* w) { List(w).btnPridat->click(); })
        .On("frmDetailUzivatele",
            [](QWidget* w) {
                TfrmDetailUzivatele& card = Card(w);
                // Defaults of a new card: the next number, level 0, every right, no start firm.
                EXPECT_EQ(card.edtIDUziv->Value(), 6);
                EXPECT_TRUE(card.edtIDUziv->isEnabled());
                for (QComboBox* level : card.Levels()) EXPECT_EQ(level->currentIndex(), 0);
                for (QCheckBox* right : card.Rights()) EXPECT_TRUE(right->isChecked());
                // The prefilter button is disabled while the right to all offers is checked, and
                // is enabled once that right is unchecked.
                EXPECT_FALSE(card.btnPrefiltr->isEnabled());
                EXPECT_FALSE(card.chckUseStartDBName->isChecked());
                EXPECT_FALSE(card.btnStartDBName->isEnabled());
                EXPECT_EQ(card.Level("Cenik_AR")->itemText(2), "pouze pro čtení");

                // The apostrophe in the name must come back unchanged from the table.
                Type(card, "Jan O'Brien", "Tajne1", "Tajne1");
                // Typed in lower case; the row holds OBCHOD, so the profile is stored in upper
                // case.
                QTest::keyClicks(card.edtKonfigurace, "obchod");
                card.edtTelefon->setText("603 000 111");
                card.Level("Cenik_AR")->setCurrentIndex(2);
                card.Level("Import_AR")->setCurrentIndex(3);
                card.Right("NakupniCeny_AR")->setChecked(false);
                card.Right("Administrator_AR")->setChecked(false);
                card.Right("VsechnyNabidky_AR")->setChecked(false);
                EXPECT_TRUE(card.btnPrefiltr->isEnabled());
                // The prefilter window comes up during this click and is answered by the next
                // handler before the card goes on.
                card.btnPrefiltr->click();
                card.grab().save(ArtifactPath("user_card.png"));
                // Return in the name field confirms the card.
                QTest::keyClick(card.edtJmeno, Qt::Key_Return);
            })
        .On("frmPrefiltrNabidky",
            [](QWidget* w) {
                // Offers made without users come first, then the users; Petr's offers are chosen.
                auto* prefilter = qobject_cast<TfrmPrefiltrNabidky*>(w);
                QListWidget* users = prefilter->clbVytvorIDUsers;
                ASSERT_GE(users->count(), 2);
                EXPECT_EQ(users->item(0)->text(), QString::fromUtf8(kNamelessUser));
                for (int i = 0; i < users->count(); ++i) {
                    EXPECT_EQ(users->item(i)->checkState(), Qt::Unchecked);
                    // Checks Petr, number 5; the saved prefilter then reads 5;6.
                    if (users->item(i)->text() == "Petr") users->item(i)->setCheckState(Qt::Checked);
                }
                prefilter->btnOK->click();
            })
        .On("frmUzivatele", [this](QWidget* w) {
            TfrmUzivatele& list = List(w);
            // The list stands on the new user.
            EXPECT_EQ(MainData().adqGlobalFree1.FieldByName("Jmeno")->AsString(), "Jan O'Brien");
            // Three rows: the administrator, Petr and the new user.
            EXPECT_EQ(list.grUzivatele->DataSource()->DataSet()->RecordCount(), 3);
            list.btnZavrit->click();
        });
    ShowUserList(TListUse::Manage);
    EXPECT_EQ(script.Pending(), 0u);

    const QVariantMap row = LoginRow(Global(), 6);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row["Jmeno"].toString(), "Jan O'Brien");
    EXPECT_EQ(row["Konfigurace"].toString(), "OBCHOD");
    EXPECT_EQ(row["Pwd"].toString(), ScramblePassword("Tajne1"));
    EXPECT_EQ(row["Telefon"].toString(), "603 000 111");
    EXPECT_EQ(row["Cenik_AR"].toInt(), 2);
    EXPECT_EQ(row["Import_AR"].toInt(), 3);
    EXPECT_EQ(row["Nabidky_AR"].toInt(), 0);
    EXPECT_FALSE(row["NakupniCeny_AR"].toBool());
    EXPECT_FALSE(row["Administrator_AR"].toBool());
    // Rights left checked are stored as true.
    EXPECT_TRUE(row["Zamky_AR"].toBool());
    EXPECT_FALSE(row["VsechnyNabidky_AR"].toBool());
    // The user's own number joins the chosen ones.
    EXPECT_EQ(row["PrefiltrNabidkyVytvorID_AR"].toString(), "5;6");
    EXPECT_FALSE(row["UseStartDBName"].toBool());
}

TEST_F(UzivateleTest, CardChecksKeepTheCardOpenWithTheirMessage) {
    // Petr lacks the administrator's right, so user 1 is the only administrator for the last case.
    AddUser(2, "Petr", "petr", {{"Administrator_AR", false}});
    struct Case {
        const char* name;
        bool isNew;
        std::function<void(TfrmDetailUzivatele&)> fill;
        const char* message;
        // Checks made by the card keep it on screen, and the test leaves with Storno. Checks made
        // after the table is read close the card and show it again, which the second handler
        // answers.
        bool cardChecks;  // refused by the card's own OK, before the table is read
    };
    const Case kCases[] = {
        {"empty name", true, [](TfrmDetailUzivatele& c) { Type(c, "", "x", "x"); }, kNameMissingText, true},
        {"start firm on without a firm", true,
         [](TfrmDetailUzivatele& c) {
             Type(c, "Eva", "x", "x");
             c.chckUseStartDBName->setChecked(true);
         },
         kStartFirmMissingText, true},
        {"passwords differ in case", true, [](TfrmDetailUzivatele& c) { Type(c, "Eva", "Heslo", "heslo"); },
         kPasswordsDifferText, true},
        {"password of another user", true, [](TfrmDetailUzivatele& c) { Type(c, "Eva", "petr", "petr"); },
         kPasswordTakenText, false},
        {"number of another user", true,
         [](TfrmDetailUzivatele& c) {
             Type(c, "Eva", "eva", "eva");
             // 2 is Petr's number.
             c.edtIDUziv->SetValue(2);
         },
         kUserNumberTakenText, false},
        {"existing user takes another's password", false,
         [](TfrmDetailUzivatele& c) { Type(c, "Správce", "petr", "petr"); }, kPasswordTakenText, false},
        {"the only administrator gives the right up", false,
         [](TfrmDetailUzivatele& c) { c.Right("Administrator_AR")->setChecked(false); }, kNoAdministratorText,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case reopens the query and stands on the administrator, whom the existing-user
        // cases edit.
        OpenList();
        MainData().adqGlobalFree1.Locate("UzivID", 1);
        const int before = LoginCount();
        const QVariantMap adminBefore = LoginRow(Global(), 1);
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(c.message);
        TModalDriver script;
        QString typedName;
        // Captures the case and typedName by reference, so the second handler can compare the card
        // it gets with what was typed.
        script.On("frmDetailUzivatele", [&](QWidget* w) {
            c.fill(Card(w));
            typedName = Card(w).edtJmeno->text();
            Card(w).btnOK->click();
            // The card's own checks keep it on screen.
            if (c.cardChecks) {
                EXPECT_TRUE(w->isVisible());
                Card(w).btnStorno->click();
            }
        });
        if (!c.cardChecks)
            script.On("frmDetailUzivatele", [&](QWidget* w) {
                // Shown again as the user left it.
                EXPECT_EQ(Card(w).edtJmeno->text(), typedName);
                Card(w).btnStorno->click();
            });
        // EditUser returns 0 here after Storno, as it does after a save.
        EXPECT_EQ(EditUser(c.isNew), 0);
        EXPECT_EQ(script.Pending(), 0u);
        dialogs.Verify();
        EXPECT_EQ(LoginCount(), before);
        // The administrator's row is compared whole, so none of its columns changed.
        EXPECT_EQ(LoginRow(Global(), 1), adminBefore);
    }
}

TEST_F(UzivateleTest, ExistingUserKeepsHisPasswordAndIsToldWhenChangesApply) {
    AddUser(2, "Petr", "petr", {{"Cenik_AR", 1}});
    OpenList();
    MainData().adqGlobalFree1.Locate("UzivID", 2);
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(kUserChangedText);
    TModalDriver script;
    script.On("frmDetailUzivatele", [](QWidget* w) {
        TfrmDetailUzivatele& card = Card(w);
        EXPECT_EQ(card.edtJmeno->text(), "Petr");
        // An existing user's card shows his password in plain text in both fields.
        EXPECT_EQ(card.edtHeslo->text(), "petr");
        EXPECT_EQ(card.edtHeslo2->text(), "petr");
        // The number of an existing user cannot be changed.
        EXPECT_FALSE(card.edtIDUziv->isEnabled());
        EXPECT_EQ(card.Level("Cenik_AR")->currentIndex(), 1);
        card.edtJmeno->setText("Petr Veliký");
        card.btnOK->click();
    });
    EXPECT_EQ(EditUser(false), 0);
    dialogs.Verify();
    EXPECT_EQ(LoginRow(Global(), 2)["Jmeno"].toString(), "Petr Veliký");
    // The unchanged password is stored again with the same scrambled value.
    EXPECT_EQ(LoginRow(Global(), 2)["Pwd"].toString(), ScramblePassword("petr"));
    // After the save the query still stands on the edited user.
    EXPECT_EQ(MainData().adqGlobalFree1.FieldByName("UzivID")->AsInteger(), 2);
}

// A user the database refuses comes back on the card as typed, the table keeps what it held, and
// the next OK writes him.
TEST_F(UzivateleTest, AUserTheDatabaseRefusesComesBackAsTypedAndIsWrittenOnTheNextOk) {
    AddUser(2, "Petr", "petr");
    struct Case {
        const char* name;
        bool isNew;
        const char* statement;
        int uzivID;
        const char* toldAfter;  // none: nothing
    };
    const Case kCases[] = {
        {"a new user", true, "INSERT", 3, nullptr},
        {"an edited user", false, "UPDATE", 2, kUserChangedText},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenList();
        MainData().adqGlobalFree1.Locate("UzivID", 2);
        // A database trigger aborts every INSERT or UPDATE on Login with this message, so the save
        // fails inside the database.
        Global().Execute(QString("CREATE TRIGGER Odmitnout BEFORE %1 ON Login BEGIN SELECT RAISE(ABORT, "
                                 "'zapis odmitnut'); END")
                             .arg(c.statement));
        // For the new user, number 3, this is the empty map of a missing row.
        const QVariantMap before = LoginRow(Global(), c.uzivID);
        // Passwords are unique among the users.
        const QString password = QString("jana%1").arg(c.uzivID);
        TScriptedDialogs dialogs;
        dialogs.ExpectError(
            QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
        // A new user gets no notice after his save; an edited user is told that the changes apply,
        // after the second OK succeeds.
        if (c.toldAfter) dialogs.ExpectInformation(c.toldAfter);
        TModalDriver script;
        script
            .On("frmDetailUzivatele",
                [&](QWidget* w) {
                    Type(Card(w), "Jana", password, password);
                    Card(w).btnOK->click();
                })
            .On("frmDetailUzivatele", [&](QWidget* w) {
                EXPECT_EQ(Card(w).edtJmeno->text(), "Jana");
                EXPECT_EQ(Card(w).edtHeslo->text(), password);
                EXPECT_EQ(LoginRow(Global(), c.uzivID), before);
                // Dropping the trigger before the second OK lets that save through.
                Global().Execute("DROP TRIGGER Odmitnout");
                Card(w).btnOK->click();
            });
        EXPECT_EQ(EditUser(c.isNew), 0);
        EXPECT_EQ(script.Pending(), 0u);
        dialogs.Verify();
        EXPECT_EQ(LoginRow(Global(), c.uzivID)["Jmeno"].toString(), "Jana");
        // The query stands on the written user afterwards, so after an insert it moves to 3.
        EXPECT_EQ(MainData().adqGlobalFree1.FieldByName("UzivID")->AsInteger(), c.uzivID);
    }
}

TEST_F(UzivateleTest, LimitedUserAlwaysSeesHisOwnOffers) {
    struct Case {
        const char* stored;
        const char* saved;
    };
    // User 7's number is added to his prefilter when it is missing: 3;5 becomes 3;5;7, and an
    // empty prefilter becomes 7. 7 stays as it is, and 17;70 still gets 7 added, so the match is
    // on whole numbers, not on digits inside them.
    const Case kCases[] = {{"3;5", "3;5;7"}, {"", "7"}, {"7", "7"}, {"17;70", "17;70;7"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        // Each case adds user 7 again, so the row from the case before is removed first.
        Global().Execute("DELETE FROM Login WHERE UzivID = 7");
        AddUser(7, "Omezený", "o7", {{"PrefiltrNabidkyVytvorID_AR", c.stored}, {"Administrator_AR", false}});
        OpenList();
        MainData().adqGlobalFree1.Locate("UzivID", 7);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(kUserChangedText);
        TModalDriver script;
        script.On("frmDetailUzivatele", [](QWidget* w) {
            // Without the right to all offers the user is limited to his prefilter.
            Card(w).Right("VsechnyNabidky_AR")->setChecked(false);
            Card(w).btnOK->click();
        });
        EXPECT_EQ(EditUser(false), 0);
        EXPECT_EQ(LoginRow(Global(), 7)["PrefiltrNabidkyVytvorID_AR"].toString(), c.saved);
    }
}

TEST_F(UzivateleTest, StartFirmIsPickedFromTheFirmList) {
    const QString savedData = Session().DataFolder, savedLock = Session().LockFolder;
    // The firm list is reached through this replaceable hook; the stub below stands on the firm
    // file and accepts without showing a window.
    const auto savedExec = ExecFirmListDialog;
    Session().DataFolder = Folder();
    Session().LockFolder = Folder() + "LOCK/";
    // The firm list reads its firms from the session's data folder and expects the lock folder to
    // exist, so both point into the test's folder.
    QDir().mkpath(Session().LockFolder);
    BuildEmptyFirmTemplate(Folder() + "Zapad.mdb");
    bool listWasPickOnly = false;
    ExecFirmListDialog = [&](TfrmSeznamFirem& window) {
        listWasPickOnly = window.PickOnly();
        // The file name is looked up in upper case; the card then shows ZAPAD, without the
        // extension.
        EXPECT_TRUE(window.mtSeznamFirem.Locate("Soubor", "ZAPAD.MDB"));
        return int(QDialog::Accepted);
    };
    OpenList();
    TModalDriver script;
    script.On("frmDetailUzivatele", [](QWidget* w) {
        TfrmDetailUzivatele& card = Card(w);
        Type(card, "Eva", "eva", "eva");
        card.chckUseStartDBName->setChecked(true);
        ASSERT_TRUE(card.btnStartDBName->isEnabled());
        card.btnStartDBName->click();
        EXPECT_EQ(card.edtStartDBName->text(), "ZAPAD");
        card.btnOK->click();
    });
    EXPECT_EQ(EditUser(true), 0);
    // The hook and the session folders outlive the test, so they are put back before the checks.
    ExecFirmListDialog = savedExec;
    Session().DataFolder = savedData;
    Session().LockFolder = savedLock;
    EXPECT_TRUE(listWasPickOnly);
    // The new user gets number 2, the next after the administrator.
    const QVariantMap row = LoginRow(Global(), 2);
    EXPECT_TRUE(row["UseStartDBName"].toBool());
    EXPECT_EQ(row["StartDBName"].toString(), "ZAPAD");
}

TEST_F(UzivateleTest, EmptyPasswordIsAcceptedForOneUserOnly) {
    OpenList();
    TScriptedDialogs dialogs;
    TModalDriver script;
    script.On("frmDetailUzivatele", [](QWidget* w) {
        Type(Card(w), "Bez hesla", "", "");
        Card(w).btnOK->click();
    });
    EXPECT_EQ(EditUser(true), 0);
    // An empty password is stored as an empty string.
    EXPECT_EQ(LoginRow(Global(), 2)["Pwd"].toString(), "");

    // A second empty password counts as one that another user already has, so the card is refused
    // and shown again.
    dialogs.ExpectWarning(kPasswordTakenText);
    TModalDriver second;
    second
        .On("frmDetailUzivatele",
            [](QWidget* w) {
                Type(Card(w), "Také bez hesla", "", "");
                Card(w).btnOK->click();
            })
        .On("frmDetailUzivatele", [](QWidget* w) { Card(w).btnStorno->click(); });
    EXPECT_EQ(EditUser(true), 0);
    dialogs.Verify();
    EXPECT_EQ(LoginCount(), 2);
}

TEST_F(UzivateleTest, DeletingFromTheList) {
    AddUser(2, "Petr", "petr");
    AddUser(3, "Eva", "eva");
    TScriptedDialogs dialogs;
    // One expectation for each press of the delete button below, in order. The logged-in user is
    // refused outright; Petr is first declined and then deleted; the row deleted from outside gets
    // the vanished warning.
    dialogs.ExpectWarning(kDeleteLoggedInUserText)
        .ExpectQuestion(kDeleteUserQuestion, false)
        .ExpectQuestion(kDeleteUserQuestion, true)
        .ExpectWarning(kRecordVanishedText);
    TModalDriver script;
    script.On("frmUzivatele", [this](QWidget* w) {
        TfrmUzivatele& list = List(w);
        TADOQuery& q = MainData().adqGlobalFree1;
        q.Locate("UzivID", 1);  // the logged-in user
        list.btnVyjmout->click();
        q.Locate("UzivID", 2);
        list.btnVyjmout->click();  // declined
        EXPECT_EQ(LoginCount(), 3);
        list.btnVyjmout->click();
        EXPECT_EQ(LoginCount(), 2);
        EXPECT_TRUE(LoginRow(Global(), 2).isEmpty());
        // After a delete the list moves to the next row.
        EXPECT_EQ(q.FieldByName("UzivID")->AsInteger(), 3);  // the row after the deleted one
        // Another station deleted the row the list stands on.
        Global().Execute("DELETE FROM Login WHERE UzivID = 3");
        // The list still stands on Eva, whose row is gone, so the vanished warning shows and
        // nothing is deleted.
        list.btnVyjmout->click();
        EXPECT_EQ(LoginCount(), 1);
        list.btnZavrit->click();
    });
    ShowUserList(TListUse::Manage);
    EXPECT_EQ(script.Pending(), 0u);
    dialogs.Verify();
}

TEST_F(UzivateleTest, EditingAUserThatHasGoneIsRefused) {
    AddUser(2, "Petr", "petr");
    OpenList();
    MainData().adqGlobalFree1.Locate("UzivID", 2);
    Global().Execute("DELETE FROM Login WHERE UzivID = 2");
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(kRecordVanishedText);
    // The card is not shown for a row that no longer exists, and EditUser returns -1 instead of 0.
    EXPECT_EQ(EditUser(false), -1);
    dialogs.Verify();
}

}  // namespace
