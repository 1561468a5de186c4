/*
 * Checks password scrambling, the defaults and offer filter of a user, and how LoginUser picks a
 * user from the users table and fills the session with that user's rights. The LoginTest fixture
 * adds a label named lblUserName under the main window, and the tests expect LoginUser to write
 * the logged-in name into it. TPromptScript feeds the password answers in order and counts how
 * many prompts were shown. TScriptedDialogs lists the messages each test expects, and
 * TShownAgainRecorder watches every window of the application for one that is shown again after
 * being hidden.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSet>

#include "common/ScriptedDialogs.h"
#include "core/Session.h"
#include "core/UsersTest.h"

namespace {

// The cases cover empty text, a single letter, a space, non-ASCII letters, and a text of 300
// characters.
TEST(ScramblePassword, TwiceGivesTheTextBackAndOnceHidesIt) {
    const QString kCases[] = {"",
                              "a",
                              "Heslo123",
                              "heslo s mezerou",
                              "Žluťoučký kůň",
                              "0123456789abcdef",
                              QString(300, QChar('x'))};
    for (const QString& text : kCases) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QString once = ScramblePassword(text);
        // The length is kept, so scrambling a second time maps each character back to its own
        // position.
        EXPECT_EQ(once.size(), text.size());
        EXPECT_EQ(ScramblePassword(once), text);
        if (!text.isEmpty()) {
            EXPECT_NE(once, text);
        }
        // A NUL would cut the stored text short.
        if (text.size() < 128) {
            EXPECT_FALSE(once.contains(QChar(0)));
        }
    }
    // The key follows the position, so equal letters scramble differently.
    const QString same = ScramblePassword("aaaa");
    // For "aaaa", the first two scrambled characters differ even though the input letters are
    // equal.
    EXPECT_NE(same[0], same[1]);
}

TEST(TUser, DefaultUserHasEveryRight) {
    const TUser user;
    EXPECT_EQ(user.UzivID, 0);
    EXPECT_EQ(user.Nabidky_AR, TAccessLevel::Full);
    EXPECT_EQ(user.SeznamAgend_AR, TAccessLevel::Full);
    EXPECT_TRUE(user.Administrator_AR && user.NakupniCeny_AR && user.VsechnyNabidky_AR &&
                user.PrehlSestavyNab_AR);
    EXPECT_FALSE(user.UseStartDBName);
    // VsechnyNabidky_AR is true by default, so the statement comes back unchanged.
    EXPECT_EQ(user.AddCreatorFilter("SELECT * FROM Nabidky"), "SELECT * FROM Nabidky");
}

// The semicolon list in the prefilter becomes a comma list in an IN clause. It is joined with AND
// when the statement already contains an upper-case WHERE, and otherwise it starts a new WHERE.
TEST(TUser, AddCreatorFilterLimitsToThePrefilter) {
    struct Case {
        const char* sql;
        const char* prefilter;
        const char* expected;
    };
    const Case kCases[] = {
        {"SELECT * FROM Nabidky", "3;5", "SELECT * FROM Nabidky WHERE (VytvorID IN (3,5))"},
        {"SELECT * FROM Nabidky WHERE Archiv = 0", "3;5",
         "SELECT * FROM Nabidky WHERE Archiv = 0 AND (VytvorID IN (3,5))"},
        // The search for the keyword is case-sensitive.
        {"SELECT * FROM Nabidky where Archiv = 0", "7",
         "SELECT * FROM Nabidky where Archiv = 0 WHERE (VytvorID IN (7))"},
        // Only numbers reach the statement, whatever the stored list holds.
        {"SELECT * FROM Nabidky", "3;1) OR (1=1;5", "SELECT * FROM Nabidky WHERE (VytvorID IN (3,5))"},
    };
    TUser user;
    // The filter applies only when the user may not see all offers.
    user.VsechnyNabidky_AR = false;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        // In the last case "3;1) OR (1=1;5" splits into "3", "1) OR (1=1" and "5". The middle part
        // is not a number, so it is dropped and the result is IN (3,5).
        user.PrefiltrNabidkyVytvorID_AR = c.prefilter;
        EXPECT_EQ(user.AddCreatorFilter(c.sql), c.expected);
    }
}

TEST(TUser, RightsMessagesAreInformation) {
    TScriptedDialogs dialogs;
    // Verify fails unless both messages were shown as information dialogs.
    dialogs.ExpectInformation(kNoRightsText).ExpectInformation(kReadOnlyText);
    TUser::ShowNoRightsMessage();
    TUser::ShowReadOnlyMessage();
    dialogs.Verify();
}

class LoginTest : public UsersTest {
protected:
    void SetUp() override {
        UsersTest::SetUp();
        // The label belongs to the main window, so it is destroyed together with it.
        nameLabel_ = new QLabel("?", main_.get());
        nameLabel_->setObjectName("lblUserName");
    }
    QLabel* nameLabel_ = nullptr;
};

// With no rows in the table, the user left over from earlier is replaced by the default user, and
// the name label is emptied.
TEST_F(LoginTest, EmptyTableGivesTheDefaultUserWithoutAPrompt) {
    Session().CurrentUser.Jmeno = "someone before";
    Session().CurrentUser.Administrator_AR = false;
    TPromptScript prompts({});
    EXPECT_EQ(LoginUser(), 0);
    EXPECT_EQ(prompts.Shown(), 0);
    EXPECT_EQ(Session().CurrentUser.Jmeno, "");
    EXPECT_TRUE(Session().CurrentUser.Administrator_AR);
    EXPECT_EQ(Session().CurrentUser.Cenik_AR, TAccessLevel::Full);
    EXPECT_EQ(nameLabel_->text(), "");
    // The query that LoginUser used is closed again when the login ends.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

// Users 9 and 4 share one password. User 4 wins because it comes first by number, even though it
// was inserted second.
TEST_F(LoginTest, FirstMatchingRowInUserNumberOrderLogsIn) {
    // Inserted out of number order; two rows share a password, as rows written by hand may.
    AddUser(9, "Devátý", "spolecne");
    AddUser(4, "Čtvrtý", "spolecne",
            {{"Cenik_AR", 2},
             {"NakupniCeny_AR", false},
             {"Telefon", "777 111 222"},
             {"PrefiltrNabidkyVytvorID_AR", "4;9"},
             {"VsechnyNabidky_AR", false}});
    TScriptedDialogs dialogs;
    TPromptScript prompts({"spolecne"});
    EXPECT_EQ(LoginUser(), 0);
    EXPECT_EQ(prompts.Shown(), 1);
    EXPECT_TRUE(prompts.LayoutWasPasswordMode());
    EXPECT_EQ(Session().CurrentUser.UzivID, 4);
    EXPECT_EQ(Session().CurrentUser.ID, 4);
    EXPECT_EQ(Session().CurrentUser.Jmeno, "Čtvrtý");
    EXPECT_EQ(Session().CurrentUser.Pwd, "spolecne");
    // A stored level of 2 is read as ReadOnly.
    EXPECT_EQ(Session().CurrentUser.Cenik_AR, TAccessLevel::ReadOnly);
    EXPECT_FALSE(Session().CurrentUser.NakupniCeny_AR);
    // Zamky_AR was not given for this row, so it keeps the right it has in a default user.
    EXPECT_TRUE(Session().CurrentUser.Zamky_AR);
    EXPECT_EQ(Session().CurrentUser.Telefon, "777 111 222");
    EXPECT_EQ(Session().CurrentUser.PrefiltrNabidkyVytvorID_AR, "4;9");
    EXPECT_EQ(nameLabel_->text(), "Čtvrtý");
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(LoginTest, WrongPasswordRepeatsThePromptUntilItMatches) {
    AddUser(1, "Jana", "Heslo");
    TScriptedDialogs dialogs;
    // Each of the two wrong answers brings one warning, and the third answer matches.
    dialogs.ExpectWarning(kWrongPasswordText).ExpectWarning(kWrongPasswordText);
    // Case matters; the field is empty again at every repeat.
    TPromptScript prompts({"heslo", "HESLO", "Heslo"});
    EXPECT_EQ(LoginUser(), 0);
    EXPECT_EQ(prompts.Shown(), 3);
    EXPECT_TRUE(prompts.LayoutWasPasswordMode());
    EXPECT_EQ(Session().CurrentUser.Jmeno, "Jana");
    dialogs.Verify();
}

TEST_F(LoginTest, CancelledPromptAnswersMinusOne) {
    AddUser(1, "Jana", "Heslo");
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(kWrongPasswordText);
    // A null QString stands for a cancelled prompt. The first answer is still only a wrong
    // password.
    TPromptScript prompts({"spatne", QString()});
    EXPECT_EQ(LoginUser(), -1);
    EXPECT_EQ(prompts.Shown(), 2);
    // After a cancel, the session keeps the default user number 0.
    EXPECT_EQ(Session().CurrentUser.UzivID, 0);
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(LoginTest, EmptyPasswordLogsInItsUser) {
    AddUser(1, "Jana", "Heslo");
    AddUser(2, "Bez hesla", "");
    // An empty answer is not a cancel. It matches user 2, whose stored password is empty.
    TPromptScript prompts({""});
    EXPECT_EQ(LoginUser(), 0);
    EXPECT_EQ(Session().CurrentUser.UzivID, 2);
}

TEST_F(LoginTest, StartFirmReplacesTheLastFirm) {
    // A start firm replaces the current firm only when UseStartDBName is set. Petr's VYCHOD is
    // therefore ignored and the firm stays DEMO.
    AddUser(1, "Jana", "a", {{"UseStartDBName", true}, {"StartDBName", "ZAPAD"}});
    AddUser(2, "Petr", "b", {{"UseStartDBName", false}, {"StartDBName", "VYCHOD"}});
    struct Case {
        const char* password;
        const char* firm;
    };
    const Case kCases[] = {{"a", "ZAPAD"}, {"b", "DEMO"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.password);
        Session().CurrentFirm = "DEMO";
        TPromptScript prompts({c.password});
        EXPECT_EQ(LoginUser(), 0);
        EXPECT_EQ(Session().CurrentFirm, c.firm);
    }
}

// Records the top-level windows that are shown again after they were hidden.
class TShownAgainRecorder : public QObject {
public:
    // The filter is installed on the application, so events of every object pass through it while
    // the recorder exists.
    TShownAgainRecorder() { qApp->installEventFilter(this); }
    ~TShownAgainRecorder() override { qApp->removeEventFilter(this); }
    const QStringList& ShownAgain() const { return shownAgain_; }

protected:
    // The filter always returns false, so it only watches and never swallows an event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow()) return false;
        // Only the first hide of each window is recorded, and a Show seen after it counts as shown
        // again.
        if (event->type() == QEvent::Hide && !hidden_.contains(widget)) {
            hidden_.insert(widget);
            // A window made later at the same address is another window.
            connect(widget, &QObject::destroyed, this, [this, widget] { hidden_.remove(widget); });
        } else if (event->type() == QEvent::Show && hidden_.contains(widget)) {
            shownAgain_ << widget->metaObject()->className();
        }
        return false;
    }

private:
    // Holds the windows seen hiding, keyed by address. An entry is removed when its window is
    // destroyed.
    QSet<QObject*> hidden_;
    QStringList shownAgain_;
};

TEST_F(LoginTest, ThePromptReplacesTheSplashAndIsNeverAWindowShownAgain) {
    AddUser(1, "Jana", "Heslo");
    TfrmSplash splash;
    splash.show();
    // The constructor of the splash registers it in the global frmSplash, and the test needs that
    // before it logs in.
    ASSERT_EQ(frmSplash, &splash);
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(kWrongPasswordText);
    TPromptScript prompts({"spatne", "Heslo"});
    const TShownAgainRecorder recorder;
    EXPECT_EQ(LoginUser(), 0);
    EXPECT_EQ(prompts.Shown(), 2);
    EXPECT_TRUE(prompts.LayoutWasPasswordMode());
    // The splash waiting for the start has gone; the prompts were windows of their own, and none
    // was mapped again after its unmap: a window manager may never show such a window again, and
    // the start would wait in a prompt nobody sees.
    EXPECT_FALSE(splash.isVisible());
    // After the login the splash is hidden and has left password mode.
    EXPECT_FALSE(splash.PasswordMode);
    EXPECT_EQ(recorder.ShownAgain(), QStringList());
    EXPECT_EQ(frmSplash, &splash);
    dialogs.Verify();
}

// Stored values 7, -1 and 3 all read as NoAccess. A null column reads as 0, which is Full.
TEST_F(LoginTest, StoredLevelNoCardWritesRefusesTheArea) {
    AddUser(1, "Jana", "a",
            {{"Cenik_AR", 7}, {"Adresar_AR", -1}, {"Nabidky_AR", 3}, {"Import_AR", QVariant()}});
    TPromptScript prompts({"a"});
    ASSERT_EQ(LoginUser(), 0);
    EXPECT_EQ(Session().CurrentUser.Cenik_AR, TAccessLevel::NoAccess);
    EXPECT_EQ(Session().CurrentUser.Adresar_AR, TAccessLevel::NoAccess);
    EXPECT_EQ(Session().CurrentUser.Nabidky_AR, TAccessLevel::NoAccess);
    // An empty column reads as level 0, as the table's default for a new column.
    EXPECT_EQ(Session().CurrentUser.Import_AR, TAccessLevel::Full);
}

TEST_F(LoginTest, GetUserInfoJoinsTheContactsTheUserHas) {
    AddUser(1, "Jana Nová", "a", {{"Telefon", "603 123 456"}, {"Email", "jana@firma.cz"}});
    AddUser(2, "Petr", "b", {{"Email", "petr@firma.cz"}});
    AddUser(3, "Karel", "c", {{"Telefon", "222"}});
    AddUser(4, "O'Brien", "d");
    struct Case {
        int uzivID;
        const char* info;
    };
    const Case kCases[] = {
        {1, "Jana Nová tel. 603 123 456  jana@firma.cz"},
        {2, "Petr  petr@firma.cz"},
        {3, "Karel tel. 222"},
        {4, "O'Brien"},
        {0, ""},
        {99, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.uzivID);
        EXPECT_EQ(Session().CurrentUser.GetUserInfo(c.uzivID), c.info);
    }
    // The query that GetUserInfo used is closed after each lookup.
    EXPECT_FALSE(MainData().adqGlobalFree2.Active());
}

TEST_F(LoginTest, CreatorFilterRunsOnTheDatabase) {
    // The filtered statement must stay valid SQL for the engine, with and without a WHERE.
    TUser user;
    user.VsechnyNabidky_AR = false;
    user.PrefiltrNabidkyVytvorID_AR = "3;5";
    Global().Execute(
        "CREATE TABLE Nabidky (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, VytvorID INTEGER, "
        "Archiv BIT)");
    for (int creator : {3, 4, 5, 5})
        Global().Execute(QString("INSERT INTO Nabidky (VytvorID, Archiv) VALUES (%1, 0)").arg(creator));
    // Rows by creators 3, 4, 5 and 5 are inserted, and the filter (3,5) keeps three of them.
    EXPECT_EQ(Global().OpenRowset(user.AddCreatorFilter("SELECT * FROM Nabidky"))->RowCount(), 3u);
    EXPECT_EQ(
        Global().OpenRowset(user.AddCreatorFilter("SELECT * FROM Nabidky WHERE Archiv = 0"))->RowCount(), 3u);
}

}  // namespace
