// The import wizard from the main window: a definition made in the editor and run on a text file,
// and the demonstration firm's address definition run on another file than the stored one.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTextEdit>

#include "app/Main.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "import/ImportMain.h"
#include "import/ImportNastaveni.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/PriceListFixture.h"

namespace {

// Starts the program on the demonstration data before each test, writes source files for runs,
// reads single values from the agenda database, and drives the import wizard opened with the main
// window's Importdat1 action. Every modal window is played by a TModalDriver handler registered
// under the window's object name; the same name may be registered several times, one handler for
// each opening in turn. Message boxes are scripted by TScriptedDialogs and file dialogs by
// TScriptedFileDialogs, and each test checks them with Verify after the trigger returns. Wizard
// state such as protocol text or control visibility is captured inside the handlers, while the
// window is still open, and database effects are compared with counts taken before the run.
class ImportTest : public ProgramFixture {
protected:
    // The scripted dialogs exist while StartWithDemo runs, so message boxes shown during start-up
    // are answered; WorkingCancelled is cleared so each test starts without a pending cancel.
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        Session().WorkingCancelled = false;
    }
    void TearDown() override { ProgramFixture::TearDown(); }
    // Text goes out as UTF-8 so Czech headers such as Kód arrive as written; Truncate lets the
    // looped cases reuse the name c.csv without leftover rows from the previous case.
    QString WriteCsv(const QString& name, const QString& text) {
        QFile f(PathOf(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
        return PathOf(name);
    }
    // Only the first column of the first row is returned, which is why queries ending in ORDER BY
    // ID DESC yield the newest row; with no rows the QVariant is null, so toInt gives 0 and
    // toString an empty string.
    QVariant Value(const QString& sql) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
    }
    // Yields nullptr when the window is not the wizard, which the first test asserts against.
    static TfrmImportMain* Wizard(QWidget* w) { return qobject_cast<TfrmImportMain*>(w); }
    // From the wizard's first page to the page before the run of the demonstration item definition,
    // over the file.
    static void ToItemRunStart(TfrmImportMain* w, const QString& file) {
        w->btnDalsi->click();
        // An ASSERT in this void helper only leaves the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop their own handler too.
        ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", 0));
        w->btnDalsi->click();
        w->edtNazevSouboru->setText(file);
    }
    // Opens the wizard from the main menu and the definition of the type in the editor with the
    // button; `edit` plays the user in the editor and must close it.
    void WithDefinition(int type, QPushButton* TfrmImportMain::*button,
                        const std::function<void(TfrmImportNastaveni&)>& edit) {
        // The editor opens as a modal window while the button's click runs, so its handler runs
        // nested inside the wizard handler; btnZavrit is clicked only after `edit` has closed the
        // editor.
        TModalDriver driver;
        driver
            .On("frmImportMain",
                [&](QWidget* window) {
                    TfrmImportMain* w = Wizard(window);
                    w->btnDalsi->click();
                    ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", type));
                    (w->*button)->click();
                    w->btnZavrit->click();
                })
            .On("frmImportNastaveni",
                [&](QWidget* window) { edit(*qobject_cast<TfrmImportNastaveni*>(window)); });
        // Blocks until the wizard is closed, so every handler has run when WithDefinition returns.
        main_->Importdat1->trigger();
    }
};

}  // namespace

TEST_F(ImportTest, AnItemDefinitionMadeInTheEditorImportsATextFile) {
    const QString csv =
        WriteCsv("dodavatel.csv", QString::fromUtf8("Kód;Název;Cena\n"
                                                    "cyky315;Kabel CYKY-J 3x1,5 (100 m);23,50\n"
                                                    "CYKY410;Kabel CYKY-J 4x10;189,00\n"));
    // The chooser first answers the Open dialog behind btnNazevSouboru in the editor with the new
    // file; its answer is switched to protocolFile before the protocol is saved.
    TScriptedFileDialogs chooser(csv);
    const QString protocolFile = PathOf("protokol.txt");
    const int before = Value("SELECT COUNT(*) FROM Zasoby").toInt();
    const int definitions = Value("SELECT COUNT(*) FROM Import").toInt();
    TScriptedDialogs dialogs;
    QStringList protocol;
    // Starts at the opposite of the expected value, so a wizard handler that never runs still
    // fails the checks below.
    bool errorShown = true;
    bool barFull = false;
    TModalDriver driver;
    driver
        .On("frmImportMain",
            [&](QWidget* window) {
                TfrmImportMain* w = Wizard(window);
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(w->btnZpet->isHidden());
                w->btnDalsi->click();
                ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsVyberDef);
                // Adding an item definition opens the editor.
                w->popPridat->findChild<QAction*>("miPridatCenik")->trigger();
                ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsVyberDef);
                // The saved definition is already in the list and selected when the editor closes,
                // one row more than counted before.
                EXPECT_EQ(w->adqImportDef.RecordCount(), definitions + 1);
                EXPECT_EQ(w->adqImportDef.FieldByName("Nazev")->AsString(),
                          QString::fromUtf8("Ceník dodavatele"));
                w->btnDalsi->click();
                ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsImportBeforeStart);
                // The file chosen in the editor is carried over to the page before the run.
                EXPECT_EQ(w->edtNazevSouboru->text(), csv);
                w->btnDalsi->click();
                ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsProtocol);
                protocol = w->reProtocol->toPlainText().split('\n');
                errorShown = w->lblImportError->isVisible();
                barFull = w->pbImport->value() == w->pbImport->maximum();
                EXPECT_TRUE(w->btnDalsi->isHidden());
                // Set before the click so the Save dialog gets the protocol path and not the
                // source file.
                chooser.answer = protocolFile;
                w->btnUlozitProtokol->click();
                w->btnZavrit->click();
            })
        .On("frmImportNastaveni",
            [&](QWidget* window) {
                auto* e = qobject_cast<TfrmImportNastaveni*>(window);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->lblTypOperace->text(), QString::fromUtf8("import ceníku"));
                e->edtNazev->setText(QString::fromUtf8("Ceník dodavatele"));
                // The combo's index is taken from the TImportSourceKind value, so the item order
                // must follow the enum.
                e->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Text));
                EXPECT_TRUE(e->edtNazevTabulky->isHidden());
                e->btnNazevSouboru->click();
                // Derived from the chosen file name: dodavatel.csv becomes dodavatel#csv.
                EXPECT_EQ(e->edtNazevTabulky->text(), "dodavatel#csv");
                // Three entries, one per header field of Kód;Název;Cena.
                ASSERT_EQ(e->ItemRows[ifKatalog].cbxColumn->count(), 3);
                e->ItemRows[ifKatalog].chck->setChecked(true);
                e->ItemRows[ifKatalog].cbxColumn->setCurrentText(QString::fromUtf8("Kód"));
                e->ItemRows[ifPopis].chck->setChecked(true);
                e->ItemRows[ifPopis].cbxColumn->setCurrentText(QString::fromUtf8("Název"));
                e->ItemRows[ifProdCena].chck->setChecked(true);
                e->ItemRows[ifProdCena].cbxColumn->setCurrentText("Cena");
                e->ItemRows[ifSazbaDPH].chck->setChecked(true);
                // The VAT rate is fixed rather than taken from a column; the value 21 set next
                // reappears in the stored text as ValueSazbaDPH=21.
                e->ItemRows[ifSazbaDPH].cbxZdroj->setCurrentIndex(int(TFieldSource::Fixed));
                e->ItemRows[ifSazbaDPH].cur->SetValue(21);
                e->rbPorovnavat->setChecked(true);
                EXPECT_TRUE(e->chckFiltr->isEnabled());
                // Without a target for new items OK is refused.
                e->btnOk->click();
                ASSERT_TRUE(e->isVisible());
                e->btnList->click();
            })
        .On("frmSklady",
            [&](QWidget* w) {
                // Selecting the row before OK is what the editor then shows as edtList.
                ASSERT_TRUE(MainData().adqSklady.Locate("Nazev", QString::fromUtf8("Elektroinstalace")));
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmImportNastaveni",
            [](QWidget* window) {
                auto* e = qobject_cast<TfrmImportNastaveni*>(window);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->edtList->text(), QString::fromUtf8("Elektroinstalace"));
                e->btnSkup->click();
            })
        .On("frmSklSkupiny",
            [&](QWidget* w) {
                // The group with code KAB is selected in adqAgendaFree1 before OK.
                ASSERT_TRUE(MainData().adqAgendaFree1.Locate("Kod", "KAB"));
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmImportNastaveni", [](QWidget* window) {
            auto* e = qobject_cast<TfrmImportNastaveni*>(window);
            ASSERT_NE(e, nullptr);
            // With sheet and group set, this OK saves the definition and closes the editor,
            // returning to the wizard handler.
            e->btnOk->click();
        });
    dialogs.ExpectWarning(QString::fromUtf8("Musíte určit, do kterého listu a do které skupiny"));
    main_->Importdat1->trigger();
    dialogs.Verify();
    // Exactly two file dialogs: the Open in the editor and the Save of the protocol.
    ASSERT_EQ(chooser.asked.size(), 2u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(chooser.asked[0].Title, QString::fromUtf8(kImportChooseSourceTitle));
    EXPECT_EQ(chooser.asked[0].Filter, FileDialogFilter(SourceKindFilter(TImportSourceKind::Text)));
    EXPECT_EQ(chooser.asked[1].Kind, TFileDialogKind::Save);
    EXPECT_EQ(chooser.asked[1].Title, QString::fromUtf8(kImportProtocolSaveTitle));
    EXPECT_EQ(chooser.asked[1].Filter, FileDialogFilter(QString::fromUtf8(kImportProtocolFilter)));
    EXPECT_EQ(chooser.asked[1].DefaultSuffix, "TXT");

    EXPECT_FALSE(errorShown);
    EXPECT_TRUE(barFull);
    // Of the two data rows one matches the existing CYKY315 despite the lowercase code in the file
    // and is updated, so the count grows by one and the protocol reports one update.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Zasoby").toInt(), before + 1);
    EXPECT_EQ(Value("SELECT Popis FROM Zasoby WHERE Katalog = 'CYKY315'").toString(),
              QString::fromUtf8("Kabel CYKY-J 3x1,5 (100 m)"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Zasoby WHERE Katalog = 'CYKY410' AND Chyba = 0").toInt(), 1);
    // The stored definition is the writer's text, and the wizard remembers it as the last chosen.
    const QString stored = Value("SELECT Nastaveni FROM Import ORDER BY ID DESC").toString();
    // The writer's text has 63 CRLF-separated lines for this definition.
    EXPECT_EQ(stored.split("\r\n").size(), 63);
    EXPECT_TRUE(stored.contains("\r\nValueSazbaDPH=21\r\n"));
    // The newest definition is remembered as the last one chosen.
    EXPECT_EQ(Session().LastImportDefinitionID, Value("SELECT MAX(ID) FROM Import").toInt());
    ASSERT_GE(protocol.size(), 4);
    EXPECT_TRUE(protocol.front().startsWith(QString::fromUtf8("Import dat - Start ")));
    EXPECT_TRUE(protocol.contains(QString::fromUtf8("  + zaktualizováno záznamů: 1")));
    EXPECT_TRUE(protocol.last().startsWith(QString::fromUtf8("Import dat - Dokončeno ")));
    QFile saved(protocolFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()).split("\r\n", Qt::SkipEmptyParts).size(),
              static_cast<int>(protocol.size()) - 2);  // the two empty lines are no lines of text
    // The run must not leave change stamps suspended after it ends.
    EXPECT_FALSE(Session().ChangeStampsSuspended);
}

TEST_F(ImportTest, TheDemonstrationAddressDefinitionRunsOnTheFileGivenOnTheLastPage) {
    const QString csv =
        WriteCsv("adresy.csv", QString::fromUtf8("Firma;Ulice;PSČ;Obec;IČ;DIČ;Telefon;E-mail\n"
                                                 "Zahradnictví Pokorný;Lipová 12;602 00;Brno;"
                                                 "27118452;CZ27118452;+420 541 221 300;"
                                                 "info@pokorny-zahrady.cz\n"));
    // Kept to show after the run that a file typed on the last page is not written into the
    // definition.
    const QString stored = Value("SELECT Nastaveni FROM Import WHERE TypOperace = 1").toString();
    const int before = Value("SELECT COUNT(*) FROM Adresar").toInt();
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On("frmImportMain", [&](QWidget* window) {
        TfrmImportMain* w = Wizard(window);
        w->btnDalsi->click();
        ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", 1));
        w->btnDalsi->click();
        ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsImportBeforeStart);
        // The page starts with the file stored in the definition.
        EXPECT_TRUE(w->edtNazevSouboru->text().endsWith("adresar-ucetnictvi.csv"));
        // Back, and on to the same definition again: the page shows the stored file once more.
        w->edtNazevSouboru->clear();
        // Going back and forward again refills the cleared field from the definition.
        w->btnZpet->click();
        w->btnDalsi->click();
        EXPECT_TRUE(w->edtNazevSouboru->text().endsWith("adresar-ucetnictvi.csv"));
        w->edtNazevSouboru->clear();
        // With an empty field the warning expected below is shown and the page stays, so the file
        // can be typed next.
        w->btnDalsi->click();  // refused: no file
        w->edtNazevSouboru->setText(csv);
        w->btnDalsi->click();
        EXPECT_FALSE(w->lblImportError->isVisible());
        EXPECT_TRUE(
            w->reProtocol->toPlainText().contains(QString::fromUtf8("  + přidáno nových záznamů: 1")));
        w->btnZavrit->click();
    });
    dialogs.ExpectWarning(QString::fromUtf8(kImportNoFile));
    main_->Importdat1->trigger();
    dialogs.Verify();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Adresar").toInt(), before + 1);
    // The file has no column for Stat, yet the new address is expected to get this value.
    EXPECT_EQ(Value("SELECT Stat FROM Adresar WHERE ICO = '27118452'").toString(),
              QString::fromUtf8("Česká republika"));
    // The space in the postal code is kept as written in the file.
    EXPECT_EQ(Value("SELECT Psc FROM Adresar WHERE ICO = '27118452'").toString(), "602 00");
    // The definition keeps its stored file.
    EXPECT_EQ(Value("SELECT Nastaveni FROM Import WHERE TypOperace = 1").toString(), stored);
}

TEST_F(ImportTest, RightsDecideWhoOpensTheWizardAndRunsADefinition) {
    // With no import right only the no-rights information is expected, and no modal driver is set
    // up for this call.
    Session().CurrentUser.Import_AR = TAccessLevel::NoAccess;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
        EXPECT_TRUE(ShowImportWizard());
    }
    Session().CurrentUser.Import_AR = TAccessLevel::Full;
    // Import is allowed but the price list only readable; the single information expected below
    // comes from the item definition refused at the next page.
    Session().CurrentUser.Cenik_AR = TAccessLevel::ReadOnly;
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kNoRightsText));
    TModalDriver driver;
    driver.On("frmImportMain", [&](QWidget* window) {
        TfrmImportMain* w = Wizard(window);
        w->btnDalsi->click();
        ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", 0));
        w->btnDalsi->click();  // an item definition needs the price list
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsVyberDef);
        // A definition of type 10 still goes on, to the page tsMoneyBeforeStart instead of
        // tsImportBeforeStart.
        ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", 10));
        w->btnDalsi->click();
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsMoneyBeforeStart);
        w->btnZpet->click();
        EXPECT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsVyberDef);
        w->btnZavrit->click();
    });
    main_->Importdat1->trigger();
    dialogs.Verify();
}

// The demonstration item definition imports purchase prices: a clerk without the purchase-price right
// is told which right it needs and stays on the list, before any file is asked for; the owner goes on.
TEST_F(ImportTest, AClerkIsRefusedAnItemDefinitionWithPurchasePricesBeforeTheRun) {
    const TUser owner = Session().CurrentUser;
    // The scope guard puts the owner back even when an assertion leaves the test early.
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        Session().CurrentUser.NakupniCeny_AR = right;
        TScriptedDialogs dialogs;
        if (!right)
            dialogs.ExpectInformation(QString::fromUtf8(kImportPurchaseValues) + "\r" +
                                      QString::fromUtf8(kPurchasePricingRight));
        // -1 is no page index, so a handler that never ran fails the comparison below.
        int page = -1;
        TModalDriver driver;
        driver.On("frmImportMain", [&](QWidget* window) {
            TfrmImportMain* w = Wizard(window);
            w->btnDalsi->click();
            ASSERT_TRUE(w->adqImportDef.Locate("TypOperace", 0));
            w->btnDalsi->click();
            page = w->pgcMain->currentIndex();
            w->btnZavrit->click();
        });
        main_->Importdat1->trigger();
        dialogs.Verify();
        EXPECT_EQ(page, right ? TfrmImportMain::tsImportBeforeStart : TfrmImportMain::tsVyberDef);
    }
}

TEST_F(ImportTest, AccountingDefinitionKeepsItsTypedTextAndACopyIsANewRow) {
    const QString before = Value("SELECT Nastaveni FROM Import WHERE TypOperace = 10").toString();
    const int count = Value("SELECT COUNT(*) FROM Import").toInt();
    TScriptedDialogs dialogs;
    WithDefinition(10, &TfrmImportMain::btnKopirovat, [](TfrmImportNastaveni& e) {
        // A type with no label of its own shows its number after #, and the editor opens on the
        // raw text page.
        EXPECT_EQ(e.lblTypOperace->text(), "#10");
        EXPECT_EQ(e.pgcMain->currentIndex(), TfrmImportNastaveni::pgRaw);
        // An unknown key is expected to survive the save unchanged.
        e.memNastaveni->appendPlainText("NeznamyKlic=zustane");
        e.btnOk->click();
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Import").toInt(), count + 1);
    // The new line is stored after a CRLF: before plus "\r\nNeznamyKlic=zustane".
    EXPECT_EQ(Value("SELECT Nastaveni FROM Import ORDER BY ID DESC").toString(),
              before + "\r\nNeznamyKlic=zustane");
    // The first row of type 10 by ID is the original, untouched by the copy.
    EXPECT_EQ(Value("SELECT Nastaveni FROM Import WHERE TypOperace = 10 ORDER BY ID").toString(), before);
}

// A definition the database refuses stays in the editor with what was typed, the stored one is as
// it was, and the next OK saves it.
TEST_F(ImportTest, ADefinitionTheDatabaseRefusesStaysInTheEditorAndIsSavedOnTheNextOk) {
    // Holds the query, not the text; Value(stored) reads the current definition each time.
    const QString stored = "SELECT Nastaveni FROM Import WHERE TypOperace = 10";
    const QString before = Value(stored).toString();
    // The trigger aborts every UPDATE on Import, so saving the corrected definition through
    // btnOpravit fails with the message 'zapis odmitnut'.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Import BEGIN SELECT RAISE(ABORT, 'zapis odmitnut'); END");
    TScriptedDialogs dialogs;
    // The error box is built from the same database message through DatabaseFailureText, and
    // exactly one is expected, from the first OK.
    dialogs.ExpectError(
        QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(EDatabaseError("zapis odmitnut"))));
    bool keptOpen = false;
    QString storedMeanwhile;
    WithDefinition(10, &TfrmImportMain::btnOpravit, [&](TfrmImportNastaveni& e) {
        e.memNastaveni->appendPlainText("NeznamyKlic=zustane");
        e.btnOk->click();
        // Checked inside the handler, while the refused editor is still open with the typed line.
        keptOpen = e.isVisible() && e.memNastaveni->toPlainText().endsWith("NeznamyKlic=zustane");
        storedMeanwhile = Value(stored).toString();
        // Dropping the trigger while the editor stays open lets the second OK save and close it.
        MainData().ADOConAgenda.Execute("DROP TRIGGER Odmitnout");
        e.btnOk->click();
    });
    dialogs.Verify();
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(storedMeanwhile, before);
    EXPECT_EQ(Value(stored).toString(), before + "\r\nNeznamyKlic=zustane");
}

TEST_F(ImportTest, InterruptingARunRestoresThePriceListAndClosesTheProtocol) {
    const QString csv = WriteCsv("c.csv", QString::fromUtf8("Kód;Název;MJ;Nákupní cena\n"
                                                            "CYKY315;Přepsaný kabel;m;15\nNOVA1;Nová;ks;1\n"
                                                            "NOVA2;Nová 2;ks;2\nNOVA3;Nová 3;ks;3\n"));
    // The demonstration definition matches by code and updates the existing cable.
    auto dump = [this] {
        // The whole table, every column joined with |, in ID order, so any changed, added or
        // removed row shows up in the comparison.
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT * FROM Zasoby ORDER BY ID");
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields()[i]->AsString();
            rows << values.join('|');
        }
        return rows;
    };
    const QStringList before = dump();
    TScriptedDialogs dialogs;
    // The stop question is answered yes, so the run is cancelled.
    dialogs.ExpectQuestion(QString::fromUtf8(kItemRunConfirmStop), true);
    QStringList protocol;
    bool errorShown = true;
    TModalDriver driver;
    driver.On("frmImportMain", [&](QWidget* window) {
        TfrmImportMain* w = Wizard(window);
        ASSERT_NO_FATAL_FAILURE(ToItemRunStart(w, csv));
        // "Přerušit" pressed while the first phase runs.
        driver.OnPump([w] {
            if (!w->reProtocol->toPlainText().contains(QString::fromUtf8(kItemRunPhaseOne))) return false;
            w->btnPrerusit->click();
            return true;
        });
        // Returns only after the interrupted run has ended and the protocol page is shown.
        w->btnDalsi->click();
        protocol = w->reProtocol->toPlainText().split('\n');
        errorShown = w->lblImportError->isVisible();
        w->btnZavrit->click();
    });
    main_->Importdat1->trigger();
    dialogs.Verify();
    // Equal to the dump from before the run: the update of CYKY315 and the three new items are all
    // undone.
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(errorShown);
    // The run's own cancel line, then the wizard's closing line: the run is over.
    ASSERT_GE(protocol.size(), 3);
    EXPECT_EQ(protocol[protocol.size() - 3], QString::fromUtf8(kRunCancelled));
    // An empty line separates the run's cancel line from the wizard's closing line.
    EXPECT_EQ(protocol[protocol.size() - 2], "");
    EXPECT_TRUE(protocol.last().startsWith(QString::fromUtf8(kImportRunDone)));
    EXPECT_FALSE(Session().ChangeStampsSuspended);
}

// A run has ended once it stops, whatever stopped it: one that fails on its last row shows the full
// bar and no "Přerušit" as one that comes to its end does, and only the red line and the label say
// that it failed.
TEST_F(ImportTest, ARunShowsThatItHasEndedWhetherItFailedOrNot) {
    struct Case {
        const char* name;
        const char* lastPrice;
        bool fails;
    };
    // "neznámá" is no number, so the second case fails on the fifth and last row after four good
    // ones.
    const Case kCases[] = {{"finished", "5", false}, {"failed on the last row", "neznámá", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString csv = WriteCsv(
            "c.csv", QString::fromUtf8("Kód;Název;MJ;Nákupní cena\nNOVA1;Nová 1;ks;1\nNOVA2;Nová 2;ks;2\n"
                                       "NOVA3;Nová 3;ks;3\nNOVA4;Nová 4;ks;4\nNOVA5;Nová 5;ks;%1\n")
                         .arg(QString::fromUtf8(c.lastPrice)));
        TScriptedDialogs dialogs;
        // Each flag starts at the value the checks reject, so a handler that stops early cannot
        // pass them.
        bool errorShown = !c.fails, barFull = false, stopShown = true, closeShown = false;
        TModalDriver driver;
        driver.On("frmImportMain", [&](QWidget* window) {
            TfrmImportMain* w = Wizard(window);
            ASSERT_NO_FATAL_FAILURE(ToItemRunStart(w, csv));
            w->btnDalsi->click();
            ASSERT_EQ(w->pgcMain->currentIndex(), TfrmImportMain::tsProtocol);
            errorShown = !w->lblImportError->isHidden();
            barFull = w->pbImport->value() == w->pbImport->maximum();
            stopShown = !w->btnPrerusit->isHidden();
            closeShown = !w->btnZavrit->isHidden();
            w->btnZavrit->click();
        });
        main_->Importdat1->trigger();
        // Checks that the wizard handler really ran for this case.
        driver.Verify();
        dialogs.Verify();
        EXPECT_EQ(errorShown, c.fails);
        EXPECT_TRUE(barFull);
        EXPECT_FALSE(stopShown);
        EXPECT_TRUE(closeShown);
    }
}

// A database error before the run writes anything (here the sheets it looks its target up in went
// after the definition was loaded) ends the run like any failure: the protocol says why and the wizard can
// still be closed.
TEST_F(ImportTest, ADatabaseErrorBeforeTheRunWritesEndsItWithACloseButton) {
    const QString csv = WriteCsv("c.csv", QString::fromUtf8("Kód;Název;MJ;Nákupní cena\nNOVA1;Nová;ks;1\n"));
    const int items = Value("SELECT COUNT(*) FROM Zasoby").toInt();
    TScriptedDialogs dialogs;
    QStringList protocol;
    bool errorShown = false;
    bool canClose = false;
    TModalDriver driver;
    driver.On("frmImportMain", [&](QWidget* window) {
        TfrmImportMain* w = Wizard(window);
        ASSERT_NO_FATAL_FAILURE(ToItemRunStart(w, csv));
        // Renamed after the definition was loaded on the previous pages and before the run starts,
        // so the run's first lookup fails.
        MainData().ADOConAgenda.Execute("ALTER TABLE Sklady RENAME TO SkladyPryc");
        w->btnDalsi->click();
        protocol = w->reProtocol->toPlainText().split('\n');
        errorShown = w->lblImportError->isVisible();
        canClose = w->btnZavrit->isVisible();
        w->btnZavrit->click();
    });
    main_->Importdat1->trigger();
    // Put back after the trigger returns, outside the handler, so it happens even when a handler
    // assertion returned early.
    MainData().ADOConAgenda.Execute("ALTER TABLE SkladyPryc RENAME TO Sklady");
    dialogs.Verify();
    EXPECT_TRUE(errorShown);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(protocol.join('\n').contains(QString::fromUtf8(kRunDatabaseError)));
    // The cause in Czech, not in the engine's words.
    EXPECT_TRUE(protocol.join('\n').contains(QString::fromUtf8("Databáze příkaz nepřijala.")))
        << protocol.join('\n').toStdString();
    // The engine's own message must not reach the protocol.
    EXPECT_FALSE(protocol.join('\n').contains("no such table"));
    // No item was written before the failure.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Zasoby").toInt(), items);
    EXPECT_FALSE(Session().ChangeStampsSuspended);
}
