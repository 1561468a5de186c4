/*
 * Tests the desk notes. Program notes come from .rpo files listed in the data folder's index.rpo,
 * and database notes come from the Poznamky table of the global database. LoadDesktopNotes loads
 * both into the memory table MainData().mtPoznSeznam, which the main window shows. ReadProgramNote
 * is tested on its own, on the lines of a note file. The PoznamkyTest fixture starts the program
 * with the demo firm; AddNote inserts a database note and returns its new ID, and Titles reads the
 * list in its current order. ExecNoteCard is the hook through which the main window's buttons show
 * the note card, so tests script the card and count how often it opened.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/LockHolder.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFontDialog.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/Poznamky.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Rowset.h"
#include "widgets/VnDBGrids.h"

namespace {

TEST(ProgramNoteTest, TitleFirmAndTextOfANoteFile) {
    struct Case {
        const char* name;
        QStringList lines;
        const char* title;
        const char* firm;
        QStringList text;
    };
    // Lines starting with #VAL1= and #VAL2= give the title and the firm, matched in any case;
    // other #VAL lines are dropped, and the remaining lines joined with CR LF become the text.
    // Without a #VAL1 line no line is taken as a header, so even "#VAL2=FIRMA" stays in the text.
    // Only the first "=" splits the name from the value, so "#VAL1=a=b" gives the title "a=b".
    const Case kCases[] = {
        {"title, empty firm, two lines",
         {"#VAL1=Tip", "#VAL2=", "první", "druhý"},
         "Tip",
         "",
         {"první", "druhý"}},
        {"for one firm", {"#VAL1=Tip", "#VAL2=FIRMA", "text"}, "Tip", "FIRMA", {"text"}},
        {"names in any case, further values dropped",
         {"#val2=X", "a", "#Val1=T", "#VAL3=pryč", "b"},
         "T",
         "X",
         {"a", "b"}},
        {"no title line keeps every line", {"#VAL2=FIRMA", "text"}, "", "", {"#VAL2=FIRMA", "text"}},
        {"a value may hold '='", {"#VAL1=a=b", "x=y"}, "a=b", "", {"x=y"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TProgramNote note = ReadProgramNote(c.lines);
        EXPECT_EQ(note.Title, QString::fromUtf8(c.title));
        EXPECT_EQ(note.Firm, QString::fromUtf8(c.firm));
        EXPECT_EQ(note.Text, c.text.join("\r\n"));
    }
}

class PoznamkyTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
    }

    // Inserts through bound parameters and returns the ID read back with SELECT @@IDENTITY, the
    // key given to the last insert on this connection.
    int AddNote(const QString& title, const QString& firm, bool showOthers, int creator, bool done) {
        TADOConnection& con = MainData().ADOConGlobal;
        TParameters p;
        p.AddParameter("Nazev")->Value = title;
        p.AddParameter("Firma")->Value = firm;
        p.AddParameter("ZobrazOst")->Value = showOthers;
        p.AddParameter("VytvorID")->Value = creator;
        p.AddParameter("Vyrizeno")->Value = done;
        con.Execute(
            "INSERT INTO Poznamky (Nazev, Detail, Firma, ZobrazOst, VytvorID, Vyrizeno) "
            "VALUES (:Nazev, 'text', :Firma, :ZobrazOst, :VytvorID, :Vyrizeno)",
            p);
        return con.OpenRowset("SELECT @@IDENTITY")->Value(0, 0).toInt();
    }

    // Joins the first column of every row with "|", so a whole table state can be compared as one
    // string.
    static QString Column(TADOConnection& con, const QString& sql) {
        const std::unique_ptr<TRowset> rows = con.OpenRowset(sql);
        QStringList values;
        for (size_t i = 0; i < rows->RowCount(); ++i) values << rows->Value(i, 0).toString();
        return values.join('|');
    }

    // Walks the list from First to Eof, leaving the cursor past the last record.
    QStringList Titles() {
        QStringList titles;
        TMemTable& list = MainData().mtPoznSeznam;
        for (list.First(); !list.Eof(); list.Next()) titles << list.FieldByName("Nazev")->AsString();
        return titles;
    }
};

TEST_F(PoznamkyTest, ListShowsTheNotesOfThisFirmAndUserOnly) {
    const int me = Session().CurrentUser.UzivID;
    AddNote("cizí soukromá", "", false, me + 1, false);
    AddNote("cizí sdílená", "", true, me + 1, false);
    AddNote("moje soukromá", "", false, me, false);
    AddNote("pro demo", "demo", true, me, false);
    AddNote("pro jinou firmu", "FIRMA", true, me, false);
    AddNote("vyřízená", "", true, me, true);

    // The argument names the note to make current. 0 is success, as against -1 for no access. The
    // list keeps the program note "Vítejte", other users' shared notes, the user's own private
    // notes and the notes for this firm; other users' private notes, notes for another firm and
    // settled notes are left out.
    ASSERT_EQ(LoadDesktopNotes(kFirstProgramNoteID), 0);
    EXPECT_EQ(Titles(), QStringList({QString::fromUtf8("Vítejte"), QString::fromUtf8("cizí sdílená"),
                                     QString::fromUtf8("moje soukromá"), "pro demo"}));
    // With ShowDoneNotes on, settled notes are listed too.
    Session().ShowDoneNotes = true;
    LoadDesktopNotes(kFirstProgramNoteID);
    EXPECT_TRUE(Titles().contains(QString::fromUtf8("vyřízená")));

    // The program note for FIRMA shows in that firm, named in any case.
    Session().CurrentFirm = "firma";
    LoadDesktopNotes(kFirstProgramNoteID);
    // The program note meant for FIRMA now shows, although the firm is named in a different case.
    EXPECT_TRUE(Titles().contains("Jen pro FIRMA"));
    EXPECT_TRUE(Titles().contains("pro jinou firmu"));
    EXPECT_FALSE(Titles().contains("pro demo"));
}

TEST_F(PoznamkyTest, ProgramNotesComeFromTheIndexAndSkipMissingFiles) {
    // FILE1 names a missing file and FILE3 is empty, and both are skipped; only tip1.rpo ends up
    // in the list.
    WriteText(Session().DataFolder + "index.rpo",
              "[RPO]\nFILE1=chybi.rpo\nFILE2=tip1.rpo\nFILE3=\nFILE4=tip2.rpo\n");
    LoadDesktopNotes(-1002);
    TMemTable& list = MainData().mtPoznSeznam;
    EXPECT_EQ(list.RecordCount(), 1);
    // tip1.rpo, listed as FILE2, gets the negative ID -1002 here.
    EXPECT_EQ(list.FieldByName("ID")->AsInteger(), -1002);
    EXPECT_EQ(list.FieldByName("RPOSoubor")->AsString(), "tip1.rpo");
    EXPECT_EQ(list.FieldByName("Detail")->AsString(), QString::fromUtf8("První řádek\r\nDruhý řádek"));
    // The main window shows the stored CR LF line break as a plain newline.
    EXPECT_EQ(main_->rePoznPlocha->toPlainText(), QString::fromUtf8("První řádek\nDruhý řádek"));
}

// The index lies in the shared folder, and any station may have written it or planted links beside
// it: a note is read only from a plain file of the data folder, so its deletion can delete nothing
// else either.
TEST_F(PoznamkyTest, AProgramNoteIsOnlyAPlainFileOfTheDataFolder) {
    const QString own = Folder() + "uzivatel/";
    QDir().mkpath(own);
    WriteText(own + "soubor.rpo", "#VAL1=Cizi\nsoukrome");
    // A link in the data folder that points to a file outside it.
    ASSERT_TRUE(QFile::link(own + "soubor.rpo", Session().DataFolder + "odkaz.rpo"));
    // The index lists a relative path leading out of the folder, the link, and an absolute path;
    // only the plain file tip1.rpo is read.
    WriteText(Session().DataFolder + "index.rpo",
              ("[RPO]\nFILE1=../uzivatel/soubor.rpo\nFILE2=odkaz.rpo\nFILE3=" + own +
               "soubor.rpo\nFILE4=tip1.rpo\n")
                  .toUtf8());
    LoadDesktopNotes(-1004);
    TMemTable& list = MainData().mtPoznSeznam;
    ASSERT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.FieldByName("RPOSoubor")->AsString(), "tip1.rpo");
}

TEST_F(PoznamkyTest, ProgramNoteIsNotEditedButItsDeletionRemovesItsFile) {
    LoadDesktopNotes(kFirstProgramNoteID);
    int cards = 0;
    // Counts card openings and cancels each one, so a card that opens shows up in cards.
    ExecNoteCard = [&](TfrmKartaPozn&) { return ++cards, static_cast<int>(QDialog::Rejected); };
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8("Tato poznámka obsahuje texty vztažené přímo k programu"));
    // Editing a program note only shows a message, and the card never opens.
    main_->btnOpravitPozn->click();
    EXPECT_EQ(cards, 0);

    dialogs.ExpectQuestion(QString::fromUtf8("Vyjmutí poznámky je nevratná operace"), true);
    main_->btnVyjmoutPozn->click();
    // Deleting a program note removes its file from the data folder.
    EXPECT_FALSE(QFile::exists(Session().DataFolder + "tip1.rpo"));
    EXPECT_TRUE(MainData().mtPoznSeznam.IsEmpty());
    // With the list empty, the edit button is disabled.
    EXPECT_FALSE(main_->btnOpravitPozn->isEnabled());
    // The question for a program note has no tip about settling it.
    EXPECT_FALSE(dialogs.Shown().back().text.contains("Tip:"));
}

TEST_F(PoznamkyTest, NewNoteIsWrittenAndASettledOneLeavesTheList) {
    ExecNoteCard = [](TfrmKartaPozn& card) {
        // A new card starts with the placeholder title and both boxes checked.
        EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8("<bez názvu>"));
        EXPECT_TRUE(card.chckZobrazOst->isChecked());
        EXPECT_TRUE(card.chckViditelna->isChecked());
        card.edtNazev->setText("Zavolat dodavateli");
        card.reText->setPlainText(QString::fromUtf8("Objednat žluté dlaždice"));
        card.chckViditelna->setChecked(false);
        return static_cast<int>(QDialog::Accepted);
    };
    TScriptedDialogs dialogs;
    main_->btnPridatPozn->click();
    TMemTable& list = MainData().mtPoznSeznam;
    const int id = list.FieldByName("ID")->AsInteger();
    EXPECT_GT(id, 0);
    const auto row = MainData().ADOConGlobal.OpenRowset(
        "SELECT Nazev, Firma, ZobrazOst, VytvorID, Detail FROM "
        "Poznamky WHERE ID = " +
        QString::number(id));
    ASSERT_EQ(row->RowCount(), 1u);
    EXPECT_EQ(row->Value(0, 0).toString(), "Zavolat dodavateli");
    // The note is tied to the current firm, stored as "DEMO".
    EXPECT_EQ(row->Value(0, 1).toString(), "DEMO");
    EXPECT_EQ(row->Value(0, 3).toInt(), Session().CurrentUser.UzivID);
    // The text is stored as RTF, so only its header is checked.
    EXPECT_TRUE(row->Value(0, 4).toString().startsWith("{\\rtf"));

    // Settled while settled notes are hidden: gone from the list, back with the filter.
    ExecNoteCard = [](TfrmKartaPozn& card) {
        EXPECT_EQ(card.edtNazev->text(), "Zavolat dodavateli");
        EXPECT_EQ(card.reText->toPlainText(), QString::fromUtf8("Objednat žluté dlaždice"));
        card.chckVyrizeno->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    };
    main_->btnOpravitPozn->click();
    // Settled notes are hidden by default, so the edited note leaves the list.
    EXPECT_FALSE(list.Locate("ID", id));
    // The filter button switches to showing settled notes, and its caption changes to offer hiding
    // them.
    main_->btnFiltrPozn->click();
    EXPECT_TRUE(list.Locate("ID", id));
    EXPECT_EQ(main_->btnFiltrPozn->text(), QString::fromUtf8("Skrýt vyřízené"));
}

TEST_F(PoznamkyTest, NoteHeldByAnotherStationOpensReadOnlyAndIsNotDeleted) {
    const int id = AddNote("sdílená", "", true, 0, false);
    LoadDesktopNotes(id);
    // Another holder of the note's lock file under the lock folder makes the note busy.
    LockHolder station(Session().LockFolder + "~Global~Poznamky~" + QString::number(id) + ".lck", true);
    ASSERT_TRUE(station.Start());
    bool okEnabled = true;
    ExecNoteCard = [&](TfrmKartaPozn& card) {
        // The card still opens, but its OK button is disabled.
        okEnabled = card.btnOK->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    };
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8("Záznam je právě používán jiným uživatelem."));
    main_->btnOpravitPozn->click();
    EXPECT_FALSE(okEnabled);
    dialogs.ExpectWarning(
        QString::fromUtf8("Záznam není možné smazat - je právě používán jiným uživatelem."));
    // Deleting a busy note shows a warning and keeps the note.
    main_->btnVyjmoutPozn->click();
    EXPECT_TRUE(MainData().mtPoznSeznam.Locate("ID", id));
}

TEST_F(PoznamkyTest, DatabaseNoteIsDeletedAfterTheQuestionWithItsTip) {
    const int id = AddNote("smazat", "", true, 0, false);
    LoadDesktopNotes(id);
    TScriptedDialogs dialogs;
    // The first question carries the tip about only hiding the note, and answering no keeps it.
    dialogs.ExpectQuestion(QString::fromUtf8("Tip: chcete-li pouze vypnout zobrazování této poznámky"),
                           false);
    main_->btnVyjmoutPozn->click();
    EXPECT_TRUE(MainData().mtPoznSeznam.Locate("ID", id));
    dialogs.ExpectQuestion(QString::fromUtf8("Vyjmutí poznámky je nevratná operace"), true);
    main_->btnVyjmoutPozn->click();
    EXPECT_FALSE(MainData().mtPoznSeznam.Locate("ID", id));
    // The row is gone from the table as well, not only from the list.
    EXPECT_EQ(MainData()
                  .ADOConGlobal.OpenRowset("SELECT * FROM Poznamky WHERE ID = " + QString::number(id))
                  ->RowCount(),
              0u);
}

TEST_F(PoznamkyTest, RightsOnNotes) {
    const int id = AddNote("sdílená", "", true, 0, false);
    const QString noRights = QString::fromUtf8(kNoRightsText);
    int cards = 0;
    bool okEnabled = true;
    ExecNoteCard = [&](TfrmKartaPozn& card) {
        ++cards;
        okEnabled = card.btnOK->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    };

    // No access: an empty desktop, and the card and deleting refuse.
    Session().CurrentUser.Poznamky_AR = TAccessLevel::NoAccess;
    // -1 signals no access, and the list stays empty.
    EXPECT_EQ(LoadDesktopNotes(id), -1);
    EXPECT_TRUE(MainData().mtPoznSeznam.IsEmpty());
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(noRights);
    main_->btnPridatPozn->click();

    // Read only: no new note, an existing one opens for viewing, no deleting.
    Session().CurrentUser.Poznamky_AR = TAccessLevel::ReadOnly;
    LoadDesktopNotes(id);
    dialogs.ExpectInformation(noRights);
    main_->btnPridatPozn->click();
    dialogs.ExpectInformation(QString::fromUtf8(kReadOnlyText));
    // Read only: a message is shown and then the card opens with its OK disabled.
    main_->btnOpravitPozn->click();
    EXPECT_EQ(cards, 1);
    EXPECT_FALSE(okEnabled);
    dialogs.ExpectInformation(noRights);
    main_->btnVyjmoutPozn->click();

    // Without deleting: new notes and edits, still no deleting.
    Session().CurrentUser.Poznamky_AR = TAccessLevel::NoDelete;
    // NoDelete: editing opens the card with OK enabled, while deleting still refuses.
    main_->btnOpravitPozn->click();
    EXPECT_TRUE(okEnabled);
    dialogs.ExpectInformation(noRights);
    main_->btnVyjmoutPozn->click();
    EXPECT_TRUE(MainData().mtPoznSeznam.Locate("ID", id));
}

TEST_F(PoznamkyTest, PismoOnTheCardSetsTheColourOfTheSelection) {
    TfrmKartaPozn card;
    ASSERT_TRUE(ShowActive(&card));
    // Sets the text and selects its first 7 characters; character 3 lies inside the selection and
    // character 12 outside it.
    SelectStart(*card.reText, QString::fromUtf8("Zavolat panu Novákovi"), 7);
    // A scripted font dialog that chooses red and accepts, in place of a real dialog.
    ScriptedFontDialog user([](TFontChoice& choice) {
        choice.Color = QColor(255, 0, 0);
        return true;
    });
    card.acPismo->trigger();
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(CharColour(*card.reText, 3), QColor(255, 0, 0));
    // An invalid QColor means the character has no colour of its own.
    EXPECT_EQ(CharColour(*card.reText, 12), QColor());
}

TEST_F(PoznamkyTest, TitleFieldOfTheCardShowsSettledNotesInGreen) {
    TfrmKartaPozn card;
    card.edtNazev->setText(QString::fromUtf8(TfrmKartaPozn::kUntitled));
    ASSERT_TRUE(ShowActive(&card));
    EXPECT_TRUE(card.reText->hasFocus());
    EXPECT_TRUE(card.acPismo->isEnabled());
    card.chckVyrizeno->setChecked(true);
    // The title field of a settled note turns green with white text.
    EXPECT_EQ(card.edtNazev->palette().color(QPalette::Base), QColor(0, 128, 0));
    EXPECT_EQ(card.edtNazev->palette().color(QPalette::Text), QColor(Qt::white));
    // The placeholder title goes as the user comes to the field.
    ASSERT_TRUE(FocusOn(card.edtNazev));
    QApplication::processEvents();
    EXPECT_TRUE(card.edtNazev->text().isEmpty());
    // The font action is enabled while the text field has focus and disabled once the title field
    // has it.
    EXPECT_FALSE(card.acPismo->isEnabled());
}

// A note the database refuses comes back on the card as typed, the list and the table keep what
// was stored, and the next OK saves it.
TEST_F(PoznamkyTest, ANoteTheDatabaseRefusesComesBackOnTheCardAndIsSavedOnTheNextOk) {
    const int id = AddNote("nákup", "", true, Session().CurrentUser.UzivID, false);
    struct Case {
        const char* name;
        QPushButton* TfrmMain::*button;
        const char* statement;
    };
    // Each case makes the database refuse one statement: INSERT for a new note, UPDATE for an
    // edited one.
    const Case kCases[] = {
        {"a new note", &TfrmMain::btnPridatPozn, "INSERT"},
        {"an edited note", &TfrmMain::btnOpravitPozn, "UPDATE"},
    };
    TADOConnection& global = MainData().ADOConGlobal;
    const QString stored = "SELECT Nazev FROM Poznamky ORDER BY ID";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The trigger aborts every such statement on Poznamky, with the message that the error
        // dialog is expected to show.
        global.Execute(QString("CREATE TRIGGER Odmitnout BEFORE %1 ON Poznamky BEGIN SELECT RAISE(ABORT, "
                               "'zapis odmitnut'); END")
                           .arg(c.statement));
        const QString storedBefore = Column(global, stored);
        LoadDesktopNotes(id);
        TMemTable& list = MainData().mtPoznSeznam;
        const int rowsBefore = list.RecordCount();
        int shown = 0;
        // First showing: types and accepts, and the save fails. Second showing: checks that the
        // card came back as typed while the table and the list still hold what was stored, then
        // drops the trigger so this OK saves.
        ExecNoteCard = [&](TfrmKartaPozn& card) {
            if (++shown == 1) {
                card.edtNazev->setText("Objednat kabely");
                card.reText->setPlainText(QString::fromUtf8("CYKY 3×2,5"));
                return static_cast<int>(QDialog::Accepted);
            }
            EXPECT_EQ(card.edtNazev->text(), "Objednat kabely");
            EXPECT_EQ(card.reText->toPlainText(), QString::fromUtf8("CYKY 3×2,5"));
            EXPECT_EQ(Column(global, stored), storedBefore);
            EXPECT_EQ(list.RecordCount(), rowsBefore);
            EXPECT_EQ(list.FieldByName("Nazev")->AsString(), QString::fromUtf8("nákup"));
            global.Execute("DROP TRIGGER Odmitnout");
            return static_cast<int>(QDialog::Accepted);
        };
        TScriptedDialogs dialogs;
        dialogs.ExpectError(
            QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
        ((*main_).*c.button)->click();
        dialogs.Verify();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(list.FieldByName("Nazev")->AsString(), "Objednat kabely");
        EXPECT_TRUE(Column(global, stored).contains("Objednat kabely"));
        EXPECT_GT(MainData().mtPoznSeznam.FieldByName("ID")->AsInteger(), 0) << "the saved note has its key";
        // No record lock for the note is left behind after the save.
        EXPECT_FALSE(QFile::exists(GlobalRecordLockPath("Poznamky", id)));
    }
    // Both cases saved a note with that title: the new note, and the edited note "nákup" under its
    // new name.
    EXPECT_EQ(Column(global, "SELECT COUNT(*) FROM Poznamky WHERE Nazev = 'Objednat kabely'"), "2");
}

}  // namespace
