// The transfer of the address book and the price list from the main window's menu: the demonstration
// firm exported to a file and the file imported back into the firm changed meanwhile, the option
// checks of both pages, and an export interrupted from the working page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>

#include "app/Main.h"
#include "common/EditedTransferFile.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/Synchronization.h"
#include "platform/db/ADOConnection.h"
#include "platform/files/ZipArchive.h"
#include "pricelist/PriceListFixture.h"
#include "pricelist/PriceRules.h"
#include "widgets/SchemeButton.h"

namespace {

// Every message constant and Czech literal goes through here, so its UTF-8 bytes become a QString
// that can be compared with widget texts and with the texts of the scripted dialogs.
QString U(const char* text) { return QString::fromUtf8(text); }

// Each test starts with the demonstration firm open. It reads the firm's database through Firm()
// and drives the transfer dialog frmSynchronization through the main window's export and import
// actions.
class TransferTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        // Cleared so the test starts with no pending interruption. The interrupt test below also
        // expects the flag to be cleared again once the cancelled export has returned.
        Session().WorkingCancelled = false;
    }
    void TearDown() override { ProgramFixture::TearDown(); }
    TADOConnection& Firm() { return MainData().ADOConAgenda; }
    // Returns the first column of the first row, or a null QVariant when no row matches. A missing
    // row therefore reads as an empty string or 0, which the ASSERT_FALSE(isEmpty()) and ASSERT_GT
    // guards rely on.
    QVariant Value(const QString& sql) {
        const auto rows = Firm().OpenRowset(sql);
        return rows->RowCount() == 0 ? QVariant() : rows->Value(0, 0);
    }
    // qobject_cast gives null when the window handed to the driver is not a TfrmSynchronization.
    // Every handler checks for that with ASSERT_NE before it touches the widgets.
    static TfrmSynchronization* Form(QWidget* w) { return qobject_cast<TfrmSynchronization*>(w); }
    // Loads a user setting by its number through UserSetting with kLoad. The tests compare it with
    // the path last exported and with the stored text of true after a full import.
    static QString Setting(int number) {
        QString value;
        UserSetting(kLoad, number, {}, value);
        return value;
    }

    // Exports the open firm through the dialog into the file.
    void ExportThroughTheMenu(const QString& file) {
        // The chooser answers the file dialog with the given path and records each request in
        // asked. The checks after the trigger use that record: one Save dialog with the transfer
        // title, filter and suffix.
        TScriptedFileDialogs chooser(file);
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(U(kSyncExportDone));
        TModalDriver driver;
        // The handler runs while the dialog is modal, so these checks see its opening state: the
        // export page, with both the address book and the price list checked.
        driver.On("frmSynchronization", [&](QWidget* window) {
            TfrmSynchronization* w = Form(window);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), U(kSyncCaption));
            EXPECT_EQ(w->lblInfoCaption->text(), U(kSyncExportCaption));
            EXPECT_EQ(w->pgcMain->currentIndex(), TfrmSynchronization::tsExport);
            EXPECT_TRUE(w->chckUseExportAdresar->isChecked());
            EXPECT_TRUE(w->chckUseExportCenik->isChecked());
            // The path comes only from the scripted chooser, so the edit's text shows that the
            // select button copied the chosen file into the field.
            w->btnExportFileNameSelect->click();
            EXPECT_EQ(w->edtExportFileName->text(), file);
            w->btnOK->click();
        });
        // The trigger returns once the modal run has ended, so the chooser's record is complete
        // when the next line reads it.
        main_->Exportovatnajinypocitac1->trigger();
        ASSERT_EQ(chooser.asked.size(), 1u);
        EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Save);
        EXPECT_EQ(chooser.asked[0].Title, U(kSyncSaveTitle));
        EXPECT_EQ(chooser.asked[0].Filter, U(kSyncFileFilter));
        EXPECT_EQ(chooser.asked[0].DefaultSuffix, "DAT");
    }

    // Imports the file into the open firm through the dialog, the price list and the address book with
    // full synchronisation; the run ends with the dialog given, and a refusal leaves the dialog open
    // to be closed.
    void ImportThroughTheMenu(const QString& file, const TExpectedDialog& outcome, bool refused) {
        TScriptedDialogs dialogs;
        // The two dialogs are scripted in the order they must come: first the confirmation,
        // answered yes, then the outcome, which is either the error or the done information.
        dialogs.ExpectQuestion(U(kSyncConfirmImport), true);
        dialogs.Expect(outcome);
        TModalDriver driver;
        driver.On("frmSynchronization", [&](QWidget* window) {
            TfrmSynchronization* w = Form(window);
            ASSERT_NE(w, nullptr);
            // The path is typed straight into the field, so no file chooser is needed here, unlike
            // the export.
            w->edtImportFileName->setText(file);
            w->chckUseImportAdresar->setChecked(true);
            // Checked after the address book option, because full synchronisation is enabled only
            // while addresses are imported.
            w->chckUseImportFullSyncAdresar->setChecked(true);
            w->chckUseImportCenik->setChecked(true);
            w->btnOK->click();
            // A refused import leaves the dialog visible, while an accepted one has closed it.
            // Cancel closes the refused one so that the trigger can return.
            EXPECT_EQ(w->isVisible(), refused);
            if (refused) w->btnCancel->click();
        });
        main_->Importovatzjinehopocitace1->trigger();
        // Zero pending shows that both scripted dialogs were shown.
        EXPECT_EQ(dialogs.PendingCount(), 0u);
    }
};

}  // namespace

// Exports the demo firm, then deletes an item and every level rule, renames the first address and
// adds an address found only here. Importing with full synchronisation must restore the item in
// its group, the rule count and the first name. It must also bring the address count back, so the
// local-only row is gone again.
TEST_F(TransferTest, TheDemoFirmExportedAndImportedBackUndoesTheChangesMadeMeanwhile) {
    const QString file = PathOf("demo.dat");
    ExportThroughTheMenu(file);
    TZipError error;
    // The archive holds exactly one member: the data file under kSyncDataFileName.
    EXPECT_EQ(ZipMemberNames(file, &error), QStringList{U(kSyncDataFileName)});
    // After the export, user setting 54 equals the path just exported.
    EXPECT_EQ(Setting(54), file);

    // Meanwhile on this computer: an item and the level rules deleted, a firm renamed,
    // a firm added.
    const QString item = Value("SELECT RepID FROM Zasoby WHERE Katalog = 'CYKY325'").toString();
    // The item and its group are remembered by RepID rather than ID, because the item is deleted
    // and comes back only through the import.
    const QString itemGroup = Value(
                                  "SELECT s.RepID FROM Zasoby z INNER JOIN Skupiny s ON z.Skupina = s.ID "
                                  "WHERE z.Katalog = 'CYKY325'")
                                  .toString();
    ASSERT_FALSE(item.isEmpty());
    const int rules = Value("SELECT COUNT(*) FROM CenSkupPol").toInt();
    ASSERT_GT(rules, 0);
    const QString firmName =
        Value("SELECT Nazev FROM Adresar WHERE ID = (SELECT MIN(ID) FROM Adresar)").toString();
    const int addresses = Value("SELECT COUNT(*) FROM Adresar").toInt();
    Firm().Execute("DELETE FROM Zasoby WHERE Katalog = 'CYKY325'");
    Firm().Execute("DELETE FROM CenSkupPol");
    Firm().Execute("UPDATE Adresar SET Nazev = 'Přejmenovaná' WHERE ID = (SELECT MIN(ID) FROM Adresar)");
    // This RepID does not occur in the exported file, so only full synchronisation of the address
    // book can remove the row.
    Firm().Execute("INSERT INTO Adresar (Nazev, RepID) VALUES ('Jen na tomto PC', '{LOCAL-ONLY}')");

    // Here the file is chosen through the import page's select button, so the Open dialog's title
    // and filter can be checked.
    TScriptedFileDialogs chooser(file);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(U(kSyncConfirmImport), true);
    dialogs.ExpectInformation(U(kSyncImportDone));
    TModalDriver driver;
    driver.On("frmSynchronization", [&](QWidget* window) {
        TfrmSynchronization* w = Form(window);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->lblInfoCaption->text(), U(kSyncImportCaption));
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmSynchronization::tsImport);
        EXPECT_TRUE(w->chckUseImportAdresar->isChecked());
        EXPECT_TRUE(w->chckUseImportCenik->isChecked());
        // Full synchronisation starts unchecked even though the address book is checked.
        EXPECT_FALSE(w->chckUseImportFullSyncAdresar->isChecked());
        // Full synchronisation is about addresses only.
        w->chckUseImportAdresar->setChecked(false);
        EXPECT_FALSE(w->chckUseImportFullSyncAdresar->isEnabled());
        w->chckUseImportAdresar->setChecked(true);
        EXPECT_TRUE(w->chckUseImportFullSyncAdresar->isEnabled());
        w->chckUseImportFullSyncAdresar->setChecked(true);
        w->btnImportFileNameSelect->click();
        EXPECT_EQ(w->edtImportFileName->text(), file);
        w->btnOK->click();
    });
    main_->Importovatzjinehopocitace1->trigger();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(chooser.asked[0].Title, U(kSyncOpenTitle));
    EXPECT_EQ(chooser.asked[0].Filter, U(kSyncFileFilter));

    // The reimported item is found by its old RepID and must sit in a group with the same RepID as
    // before.
    EXPECT_EQ(Value(QString("SELECT s.RepID FROM Zasoby z INNER JOIN Skupiny s ON z.Skupina = s.ID "
                            "WHERE z.RepID = '%1'")
                        .arg(item))
                  .toString(),
              itemGroup);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM CenSkupPol").toInt(), rules);
    EXPECT_EQ(Value("SELECT Nazev FROM Adresar WHERE ID = (SELECT MIN(ID) FROM Adresar)").toString(),
              firmName);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Adresar").toInt(), addresses);
    // After a fully synchronised import, user setting 56 holds the stored text of true.
    EXPECT_EQ(Setting(56), BoolToStoredText(true));
}

// The demonstration firm's transfer file edited outside the program, each way alone in its file: a
// text where the file keeps numbers, an item without its identity, a column declared another type,
// a column named with SQL, a name given as bytes, a group's rabat past the whole price under its own
// item settings and an item's margin past its field are refused whole through the program's own
// import and the firm stays as it was; an ordinary edit goes in, and so do identities written in lower
// case, adding no row. A firm whose address name holds the mark U+FEFF sends it and takes it back.
TEST_F(TransferTest, AnEditedTransferFileIsRefusedWholeOrMergedAsItShould) {
    // The demo firm is exported once, and every case edits its own copy of that file.
    const QString file = PathOf("demo.dat");
    ExportThroughTheMenu(file);
    const QString item = Value("SELECT ID FROM Zasoby WHERE Katalog = 'CYKY325'").toString();
    ASSERT_FALSE(item.isEmpty());
    // The item's sheet and its item count let the ordinary edit below show that it merged into the
    // existing row instead of adding one.
    const QString sheet = Value("SELECT Sklad FROM Zasoby WHERE ID = " + item).toString();
    const int inSheet = Value("SELECT COUNT(*) FROM Zasoby WHERE Sklad = " + sheet).toInt();
    // Changed here meanwhile: a refused file leaves the change as it is.
    Firm().Execute("UPDATE Zasoby SET Popis = 'Změněno na tomto PC' WHERE ID = " + item);
    // The snapshot is taken after the local change, so a refused import must leave exactly this
    // state, including the local description.
    const QStringList before = TransferredTablesSnapshot();

    // A statement on this item's row in the file; each case supplies its SET clause as %1.
    const QString zasoby = "UPDATE Zasoby SET %1 WHERE ID = " + item;
    struct Case {
        const char* name;
        QString sql;
        QString named;  // a part of the refusal
    };
    const Case kCases[] = {
        {"texts among numbers", zasoby.arg("NakCena = 'abc', Marze = 'xyz'"),
         U(", sloupec NakCena, hodnota „abc“: ")},
        {"an item without its identity", zasoby.arg("RepID = ''"), U(", sloupec RepID, hodnota „“: ")},
        {"a description declared a number", RedeclaredColumn(Firm(), "Zasoby", "Popis", "INTEGER"),
         U("tabulka Zasoby, sloupec Popis: je deklarován jako „INTEGER“")},
        {"a column named with SQL",
         "ALTER TABLE Zasoby RENAME COLUMN Marze TO [Popis = Popis, Marze = 'abc', Katalog = Katalog]",
         U("tabulka Zasoby, sloupec Marze: v přenosovém souboru chybí.")},
        {"a name given as bytes", "UPDATE Adresar SET Nazev = X'4BFFFE4C'",
         U(", sloupec Nazev, hodnota X'4BFFFE4C': ")},
        {"a group's rabat past the whole price", "UPDATE CenSkup SET Vlastni = True, Rabat = 101",
         U(kGroupRabatTooHigh)},
        {"an item's margin past its field", zasoby.arg("Marze = 99999999999.9999"),
         U(", sloupec Marze, hodnota ")},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // ++n gives each case its own work folder, edit1/ to edit7/, so no case extracts over
        // another's.
        const QString edited =
            EditedTransferFile(file, PathOf(QString("edit%1/").arg(++n)), PathOf("upraveny.dat"), c.sql);
        ImportThroughTheMenu(edited, TExpectedDialog::Error(c.named), true);
        // An equal snapshot shows the refusal was whole: no row before the bad one was merged
        // either.
        EXPECT_EQ(TransferredTablesSnapshot(), before);
    }

    const QString ordinary =
        EditedTransferFile(file, PathOf("ordinary/"), PathOf("upraveny.dat"),
                           zasoby.arg("Popis = 'Kabel CYKY 3x2,5 (nový)', NakCena = 18.5"));
    ImportThroughTheMenu(ordinary, TExpectedDialog::Information(U(kSyncImportDone)), false);
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE ID = " + item).toString(), U("Kabel CYKY 3x2,5 (nový)"));
    EXPECT_DOUBLE_EQ(Value("SELECT NakCena FROM Zasoby WHERE ID = " + item).toDouble(), 18.5);
    // An unchanged count in the sheet shows the edited row updated the item rather than adding a
    // second one.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Zasoby WHERE Sklad = " + sheet).toInt(), inSheet);

    // Identities lower-cased by the edit find their own rows: nothing is added, the item keeps its ID.
    const int items = Value("SELECT COUNT(*) FROM Zasoby").toInt();
    const int addresses = Value("SELECT COUNT(*) FROM Adresar").toInt();
    const int contacts = Value("SELECT COUNT(*) FROM Kontakty").toInt();
    // Three statements separated by semicolons, one for each table that carries identities.
    const QString lowered = EditedTransferFile(file, PathOf("lower/"), PathOf("upraveny.dat"),
                                               "UPDATE Zasoby SET RepID = lower(RepID); "
                                               "UPDATE Adresar SET RepID = lower(RepID); "
                                               "UPDATE Kontakty SET RepID = lower(RepID)");
    ImportThroughTheMenu(lowered, TExpectedDialog::Information(U(kSyncImportDone)), false);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Zasoby").toInt(), items);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Adresar").toInt(), addresses);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Kontakty").toInt(), contacts);
    // The same ID shows the lower-cased identity matched the existing row instead of replacing it.
    EXPECT_EQ(Value("SELECT ID FROM Zasoby WHERE Katalog = 'CYKY325'").toString(), item);

    // The mark sits between the letters of the name; the last check compares the name character by
    // character after the round trip.
    const QString marked = U("Ko") + QChar(0xFEFF) + U("vář a syn");
    Firm().Execute("UPDATE Adresar SET Nazev = '" + marked + "' WHERE ID = (SELECT Min(ID) FROM Adresar)");
    const QString own = PathOf("vlastni.dat");
    ExportThroughTheMenu(own);
    // The name is overwritten locally, so only the import can bring the marked name back.
    Firm().Execute("UPDATE Adresar SET Nazev = 'Změněno' WHERE ID = (SELECT Min(ID) FROM Adresar)");
    ImportThroughTheMenu(own, TExpectedDialog::Information(U(kSyncImportDone)), false);
    EXPECT_EQ(Value("SELECT Nazev FROM Adresar WHERE ID = (SELECT Min(ID) FROM Adresar)").toString(), marked);
}

// The merge takes a file's rows from its tables: a file whose indexes do not hold what their
// definitions say (each of these once made an import delete, move or mix up rows), or whose pages
// were overwritten, is refused whole by the engine's full check, and the firm stays as it was.
TEST_F(TransferTest, AFileWhoseIndexesOrPagesDoNotHoldItsTablesIsRefusedWhole) {
    const QString file = PathOf("demo.dat");
    ExportThroughTheMenu(file);
    // Every refused file below must leave this snapshot exactly as it is.
    const QStringList before = TransferredTablesSnapshot();

    // "(CASE column WHEN a THEN b WHEN b THEN c ... END)": each value of the column as the next one,
    // round, so that an index over it points every key at another row.
    auto rotated = [&](const QString& table, const QString& column, bool text) {
        const auto rows =
            Firm().OpenRowset(QString("SELECT DISTINCT %1 FROM %2 ORDER BY 1").arg(column, table));
        // With one distinct value the rotation would map the value onto itself, and the index
        // would then hold the truth.
        EXPECT_GE(rows->RowCount(), 2u) << table.toStdString();
        // r % RowCount wraps the last value onto the first. For example, with the sorted values A,
        // B and C the result is WHEN 'A' THEN 'B' WHEN 'B' THEN 'C' WHEN 'C' THEN 'A'.
        auto literal = [&](size_t r) {
            const QString value = rows->Value(r % rows->RowCount(), 0).toString();
            // Embedded quotes are doubled so that a text value stays one SQL literal; numeric
            // values go in as they are.
            return text ? "'" + QString(value).replace("'", "''") + "'" : value;
        };
        QString cases;
        for (size_t r = 0; r < rows->RowCount(); ++r)
            cases += QString(" WHEN %1 THEN %2").arg(literal(r), literal(r + 1));
        // Only text rotations get COLLATE JET, placed inside the closing parenthesis of the
        // expression.
        return QString("(CASE %1%2 END%3)").arg(column, cases, text ? " COLLATE JET" : "");
    };
    // IndexOf gives the name and the creating SQL of the existing RepID index. That SQL then
    // serves as the definition the edited file shows, while the entries are built from another
    // statement.
    const auto [items, itemsSql] = IndexOf(Firm(), "Zasoby", "RepID");
    const auto [firms, firmsSql] = IndexOf(Firm(), "Adresar", "RepID");
    const auto [sheets, sheetsSql] = IndexOf(Firm(), "Sklady", "RepID");
    struct Case {
        const char* name;
        QString sql;
    };
    const Case kCases[] = {
        {"the items' identity index made partial",
         LyingIndex(items, itemsSql + " WHERE ID - 2 * (ID / 2) = 0", itemsSql)},
        {"an index over the description under the identity's name",
         LyingIndex(items, QString("CREATE INDEX [%1] ON Zasoby (Popis)").arg(items), itemsSql)},
        {"the same on the address book",
         LyingIndex(firms, QString("CREATE INDEX [%1] ON Adresar (Nazev)").arg(firms), firmsSql)},
        {"the sheets' identity index permuted",
         LyingIndex(
             sheets,
             QString("CREATE UNIQUE INDEX [%1] ON Sklady %2").arg(sheets, rotated("Sklady", "RepID", true)),
             sheetsSql)},
        {"rotated indexes on the price groups and their rules",
         LyingIndex("Otoceny", "CREATE INDEX Otoceny ON CenSkup " + rotated("CenSkup", "Zkratka", true),
                    "CREATE INDEX Otoceny ON CenSkup (Zkratka)") +
             "; " +
             LyingIndex(
                 "OtocenaPravidla",
                 "CREATE INDEX OtocenaPravidla ON CenSkupPol " + rotated("CenSkupPol", "IDCenSkup", false),
                 "CREATE INDEX OtocenaPravidla ON CenSkupPol (IDCenSkup)")},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString edited =
            EditedTransferFile(file, PathOf(QString("index%1/").arg(++n)), PathOf("upraveny.dat"), c.sql);
        // Every index case must end with the damaged-file error naming the edited file, and with
        // the dialog left open.
        ImportThroughTheMenu(edited, TExpectedDialog::Error(U(kSyncFileDamaged).arg(edited)), true);
        EXPECT_EQ(TransferredTablesSnapshot(), before);
    }

    // Five pages of the file overwritten with random bytes: the first pages of its indexes.
    const QString folder = PathOf("pages/");
    TZipError error;
    // Extraction must yield exactly one member, the data file, which is then patched in place.
    ASSERT_EQ(ZipExtract(file, folder, {}, &error), 1);
    const QString member = folder + kSyncDataFileName;
    std::vector<qint64> pages;
    qint64 pageSize = 0;
    {
        TADOConnection con;
        con.Open(member);
        // SQLite numbers pages from 1, so page p starts at byte (p - 1) * pageSize. For example,
        // page 3 of a file with 4096-byte pages starts at byte 8192.
        pageSize = con.OpenRowset("PRAGMA page_size")->Value(0, 0).toLongLong();
        const auto roots = con.OpenRowset(
            "SELECT rootpage FROM sqlite_schema WHERE type = 'index' ORDER BY rootpage LIMIT 5");
        for (size_t r = 0; r < roots->RowCount(); ++r) pages.push_back(roots->Value(r, 0).toLongLong());
    }
    ASSERT_EQ(pages.size(), 5u);
    {
        QFile data(member);
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        // A fixed seed makes every run write the same bytes.
        QRandomGenerator random(83);
        for (const qint64 page : pages) {
            QByteArray bytes(pageSize, Qt::Uninitialized);
            for (char& byte : bytes) byte = static_cast<char>(random.bounded(256));
            ASSERT_TRUE(data.seek((page - 1) * pageSize));
            ASSERT_EQ(data.write(bytes), pageSize);
        }
    }
    const QString overwritten = PathOf("prepsany.dat");
    // The patched data file is packed again under the member name the import looks for.
    ASSERT_TRUE(ZipCreate(overwritten, {{kSyncDataFileName, member}}, &error));
    ImportThroughTheMenu(overwritten, TExpectedDialog::Error(U(kSyncFileDamaged).arg(overwritten)), true);
    EXPECT_EQ(TransferredTablesSnapshot(), before);

    // The file as it was written goes in, every row in its place (the level rules are written anew).
    const QString rows =
        "SELECT (SELECT COUNT(*) FROM Zasoby) || '/' || (SELECT COUNT(*) FROM Adresar) || '/' || "
        "(SELECT COUNT(*) FROM Kontakty) || '/' || (SELECT COUNT(*) FROM CenSkupPol)";
    const QString counts = Value(rows).toString();
    ImportThroughTheMenu(file, TExpectedDialog::Information(U(kSyncImportDone)), false);
    EXPECT_EQ(Value(rows).toString(), counts);
}

// Export page: each bad option set raises its own message, and OK leaves the dialog open without
// writing anything. Import page: a missing name, a missing file and a declined confirmation are
// refused the same way, and a confirmed file that is not an archive returns to the options.
TEST_F(TransferTest, OkChecksTheOptionsOfEachPageAndKeepsTheDialogOpen) {
    const QString existing = PathOf("stary.dat");
    // The three bytes of "old" are checked at the end to show the declined overwrite left the file
    // untouched.
    ProgramFixture::WriteText(existing, "old");
    // The folder nic does not exist, and the error names that folder rather than the file.
    const QString missingFolder = PathOf("nic/prenos.dat");
    const QString folder = PathOf("slozka.dat");
    // A folder carrying a .dat name, so the target exists but is not a file.
    QDir().mkpath(folder);
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On("frmSynchronization", [&](QWidget* window) {
        TfrmSynchronization* w = Form(window);
        ASSERT_NE(w, nullptr);
        struct Case {
            QString file;
            bool addresses, priceList;
            TExpectedDialog expected;
        };
        const Case kCases[] = {
            {"", true, true, TExpectedDialog::Error(U(kSyncNoFileName))},
            {existing, true, true, TExpectedDialog::Question(U(kSyncOverwrite).arg(existing), false)},
            {missingFolder, true, true, TExpectedDialog::Error(U(kSyncNoFolder).arg(PathOf("nic")))},
            {folder, true, true, TExpectedDialog::Error(U(kSyncTargetIsFolder).arg(folder))},
            {PathOf("novy.dat"), false, false, TExpectedDialog::Error(U(kSyncNoScope))},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.file.toStdString());
            dialogs.Expect(c.expected);
            w->edtExportFileName->setText(c.file);
            w->chckUseExportAdresar->setChecked(c.addresses);
            w->chckUseExportCenik->setChecked(c.priceList);
            w->btnOK->click();
            // Each click used up exactly the one dialog scripted for it.
            EXPECT_EQ(dialogs.PendingCount(), 0u);
            EXPECT_TRUE(w->isVisible());
        }
        w->btnCancel->click();
    });
    main_->Exportovatnajinypocitac1->trigger();
    EXPECT_EQ(QFile(existing).size(), 3);
    EXPECT_FALSE(QFile::exists(PathOf("novy.dat")));

    // The address count is kept to show that none of the refused imports changed the firm.
    const int addresses = Value("SELECT COUNT(*) FROM Adresar").toInt();
    driver.On("frmSynchronization", [&](QWidget* window) {
        TfrmSynchronization* w = Form(window);
        ASSERT_NE(w, nullptr);
        struct Case {
            QString file;
            TExpectedDialog expected;
        };
        const Case kCases[] = {
            {"", TExpectedDialog::Error(U(kSyncNoFileName))},
            {PathOf("chybi.dat"), TExpectedDialog::Error(U(kSyncNoImportFile).arg(PathOf("chybi.dat")))},
            {existing, TExpectedDialog::Question(U(kSyncConfirmImport), false)},
        };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.file.toStdString());
            dialogs.Expect(c.expected);
            w->edtImportFileName->setText(c.file);
            w->btnOK->click();
            EXPECT_EQ(dialogs.PendingCount(), 0u);
            EXPECT_TRUE(w->isVisible());
        }
        // A file that is no archive stops the run with its message; the options come back.
        dialogs.ExpectQuestion(U(kSyncConfirmImport), true);
        // The unzip error carries the path and the reason text.
        dialogs.ExpectError(U(kSyncUnzipFailed).arg(existing, U("Soubor není archivem ZIP.")));
        w->btnOK->click();
        // After the failed run the dialog is back on the import page with both buttons usable.
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmSynchronization::tsImport);
        EXPECT_TRUE(w->btnOK->isEnabled());
        EXPECT_TRUE(w->btnCancel->isEnabled());
        w->btnCancel->click();
    });
    main_->Importovatzjinehopocitace1->trigger();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Adresar").toInt(), addresses);
}

// An export cancelled from the working page ends with the cancellation error, returns to the
// export page with the flag cleared, and leaves no file behind.
TEST_F(TransferTest, ClickingInterruptOnTheWorkingPageEndsTheExportWithoutAFile) {
    const QString file = PathOf("prenos.dat");
    TScriptedFileDialogs chooser(file);
    TScriptedDialogs dialogs;
    dialogs.ExpectError(U(kSyncCancelled));
    bool sawWorkingPage = false;
    TModalDriver driver;
    driver.On("frmSynchronization", [&](QWidget* window) {
        TfrmSynchronization* w = Form(window);
        ASSERT_NE(w, nullptr);
        w->btnExportFileNameSelect->click();
        // The click comes in while the export handles window messages between rows.
        driver.OnPump([&, w] {
            // The state is recorded at the moment of the pump: the working page shown, the cancel
            // label visible, both buttons disabled and the exporting text set.
            sawWorkingPage = w->pgcMain->currentIndex() == TfrmSynchronization::tsWorking &&
                             w->lblCancelFlag->isVisibleTo(w) && !w->btnOK->isEnabled() &&
                             !w->btnCancel->isEnabled() && w->lblWorkingText->text() == U(kSyncExporting);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // sendEvent delivers the press to the label at once, inside the export's own message
            // handling.
            QApplication::sendEvent(w->lblCancelFlag, &press);
            return true;
        });
        w->btnOK->click();
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmSynchronization::tsExport);
        EXPECT_FALSE(Session().WorkingCancelled);
        w->btnCancel->click();
    });
    main_->Exportovatnajinypocitac1->trigger();
    EXPECT_TRUE(sawWorkingPage);
    // The target file must not exist after the cancelled export.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(TransferTest, EachDirectionNeedsItsOwnRight) {
    // Both transfer rights are cleared for the current user, so each action must answer only with
    // the no-rights information box.
    Session().CurrentUser.PrenosNaJinyPCExport_AR = false;
    Session().CurrentUser.PrenosNaJinyPCImport_AR = false;
    for (QAction* action : {main_->Exportovatnajinypocitac1, main_->Importovatzjinehopocitace1}) {
        SCOPED_TRACE(action->objectName().toStdString());
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(U(kNoRightsText));
        action->trigger();
    }
}
