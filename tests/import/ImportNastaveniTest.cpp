#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/MouseWheel.h"
#include "common/ScriptedDialogs.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "import/ImportMain.h"
#include "import/ImportNastaveni.h"
#include "import/ImportRun.h"
#include "import/ImportSources.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/VnDialog.h"

namespace {

class ImportNastaveniTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        editor_ = std::make_unique<TfrmImportNastaveni>();
    }
    void TearDown() override {
        editor_.reset();
        ImportConnection().Close();
        ProgramFixture::TearDown();
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(PathOf(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return PathOf(name);
    }
    int Id(const QString& table, const QString& name) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT ID FROM " + table + " WHERE Nazev = '" + name + "'");
        q.Open();
        return q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
    }
    std::unique_ptr<TfrmImportNastaveni> editor_;
};

}  // namespace

TEST_F(ImportNastaveniTest, ADefinitionShownAndReadBackIsTheSameText) {
    TImportDefinition d;
    d.Source = TImportSourceKind::Excel;
    d.FileName = "/data/cenik.xls";
    d.TableName = "Ceník$";
    d.Porovnavat = true;
    d.RefField = "ZKRATKA";
    d.RefDBField = "Zkr";
    d.IDListu = Id("Sklady", "Elektroinstalace");
    d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
    d.CheckHledatPouzeV = true;
    d.IDListuHledatV = d.IDListu;
    d.Items[ifZkratka] = {true, TFieldSource::Column, "Zkr", {}, 0};
    d.Items[ifNakCena] = {true, TFieldSource::Fixed, {}, {}, 12.5L};
    d.Items[ifObrazek] = {true, TFieldSource::Fixed, {}, "foto.jpg", 0};
    d.TypHodnota = TImportValueKind::Rabat;
    d.CheckIdentif = true;
    d.Identif = "_KABEL_";
    d.CheckZaokrouhleni = true;
    d.ValueZaokrouhleni = TImportRounding::Tenths;
    const QString text = WriteImportDefinition(d, TImportType::Items);
    editor_->PrepareForType(TImportType::Items);
    editor_->memNastaveni->setPlainText(text);
    editor_->LoadImportDefinition(TImportType::Items, false);
    EXPECT_EQ(editor_->edtList->text(), "Elektroinstalace");
    EXPECT_EQ(editor_->edtHledatList->text(), "Elektroinstalace");
    EXPECT_EQ(editor_->cbxRefPolCenik->currentText(), "Zkratky");
    EXPECT_TRUE(editor_->chckHledatVListu->isVisibleTo(editor_.get()));
    EXPECT_EQ(editor_->ItemRows[ifNakCena].cur->Value(), 12.5L);
    editor_->SaveImportDefinition(TImportType::Items);
    EXPECT_EQ(editor_->memNastaveni->toPlainText().replace("\n", "\r\n"), text);
}

TEST_F(ImportNastaveniTest, AVanishedGroupLoadsEmptyWithNoId) {
    TImportDefinition d;
    d.IDListu = Id("Sklady", "Elektroinstalace");
    d.IDSkup = 999;
    editor_->memNastaveni->setPlainText(WriteImportDefinition(d, TImportType::Items));
    editor_->LoadImportDefinition(TImportType::Items, false);
    EXPECT_EQ(editor_->Target.GroupId(), 0);
    EXPECT_TRUE(editor_->edtSkup->text().isEmpty());
    EXPECT_EQ(editor_->Definition().IDSkup, 0);
}

TEST_F(ImportNastaveniTest, ControlsFollowTheMatchingChoiceAndTheSourceKind) {
    editor_->PrepareForType(TImportType::Items);
    editor_->rbPorovnavat->setChecked(true);
    editor_->chckNovaPolozka->setChecked(false);
    editor_->chckFiltr->setChecked(true);
    EXPECT_FALSE(editor_->btnList->isEnabled());
    EXPECT_FALSE(editor_->lblFiltrVypnuty->isVisibleTo(editor_.get()));
    // Not matching: the reference choice is off, the filter cleared, new items need their place.
    editor_->rbNeporovnavat->setChecked(true);
    EXPECT_FALSE(editor_->cbxRefPolCenik->isEnabled());
    EXPECT_FALSE(editor_->chckFiltr->isChecked());
    EXPECT_TRUE(editor_->btnList->isEnabled());
    EXPECT_TRUE(editor_->lblFiltrVypnuty->isVisibleTo(editor_.get()));
    // "... v listu" stays checked whatever the user clicks.
    editor_->chckHledatVListu->click();
    EXPECT_TRUE(editor_->chckHledatVListu->isChecked());
    // A fixed value shows instead of the column choice.
    TMappingRow& row = editor_->ItemRows[ifPopis];
    row.chck->setChecked(true);
    row.cbxZdroj->setCurrentIndex(int(TFieldSource::Fixed));
    EXPECT_TRUE(row.edt->isVisibleTo(editor_.get()));
    EXPECT_FALSE(row.cbxColumn->isVisibleTo(editor_.get()));

    editor_->edtNazevSouboru->setText("/data/cenik.2024.csv");
    editor_->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Text));
    EXPECT_EQ(editor_->edtNazevTabulky->text(), "cenik#2024#csv");
    EXPECT_FALSE(editor_->edtNazevTabulky->isVisibleTo(editor_.get()));
    editor_->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::DBase));
    EXPECT_EQ(editor_->edtNazevTabulky->text(), "cenik.2024");
    editor_->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Excel));
    EXPECT_TRUE(editor_->edtNazevTabulky->isVisibleTo(editor_.get()));
    EXPECT_EQ(editor_->lblNazevTabulky->text(), QString::fromUtf8("Název zdrojového listu"));
    EXPECT_EQ(editor_->edtNazevTabulky->text(), "cenik.2024");
}

TEST_F(ImportNastaveniTest, OkChecksTheReferenceAndStoresAnEmptyPairWhenNotMatching) {
    struct Case {
        const char* name;
        bool matching;
        bool rowChecked;
        TFieldSource source;
        const char* warning;  // null: OK passes
        const char* refField;
    };
    const Case kCases[] = {
        {"matching, reference mapped", true, true, TFieldSource::Column, nullptr, "KATALOG"},
        {"matching, row unchecked", true, false, TFieldSource::Column, "referenční položka", ""},
        {"matching, fixed value", true, true, TFieldSource::Fixed, "referenční položka", ""},
        {"not matching, fixed value", false, true, TFieldSource::Fixed, nullptr, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        editor_->PrepareForType(TImportType::Items);
        editor_->Target.SetSheet(Id("Sklady", "Elektroinstalace"), QString());
        editor_->Target.SetGroup(Id("Skupiny", QString::fromUtf8("Kabely a vodiče")), QString());
        editor_->edtNazev->setText("Test");
        (c.matching ? editor_->rbPorovnavat : editor_->rbNeporovnavat)->setChecked(true);
        TMappingRow& row = editor_->ItemRows[ifKatalog];
        row.chck->setChecked(c.rowChecked);
        row.cbxZdroj->setCurrentIndex(int(c.source));
        row.cbxColumn->setEditText("Kat");
        TScriptedDialogs dialogs;
        if (c.warning) dialogs.ExpectWarning(QString::fromUtf8(c.warning));
        editor_->setResult(0);
        editor_->btnOkClick();
        dialogs.Verify();
        EXPECT_EQ(editor_->result(), c.warning ? 0 : int(QDialog::Accepted));
        if (!c.warning) {
            EXPECT_EQ(editor_->edtRefPolProgram->text(), c.refField);
        }
    }
    // A missing name is asked for first.
    editor_->edtNazev->clear();
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8("Zadejte prosím libovolný název definice."));
    editor_->btnOkClick();
}

TEST_F(ImportNastaveniTest, OtherKindsKeepTheRawTextAsTyped) {
    editor_->PrepareForType(TImportType::Accounting);
    EXPECT_EQ(editor_->lblTypOperace->text(), "#10");
    EXPECT_EQ(editor_->pgcMain->currentIndex(), TfrmImportNastaveni::pgRaw);
    const QString typed = "YearPath=C:\\Money\\2026\nNeznamy=1\nDruhDokl=n";
    editor_->memNastaveni->setPlainText(typed);
    editor_->LoadImportDefinition(TImportType::Accounting, false);
    editor_->SaveImportDefinition(TImportType::Accounting);
    EXPECT_EQ(editor_->memNastaveni->toPlainText(), typed);
}

TEST_F(ImportNastaveniTest, ATypedSourcePathListsItsColumnsAndAMissingOneIsReported) {
    // A comma file: the lists hold its three columns, not one merged name.
    const QString csv = WriteFile("dodavatel.csv", "Kod,Nazev,Nakupni cena\nA1,Kabel,12.5\n");
    editor_->PrepareForType(TImportType::Items);
    editor_->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Text));
    ASSERT_TRUE(ShowActive(editor_.get()));
    TScriptedDialogs dialogs;
    editor_->edtNazevSouboru->setText(csv);
    emit editor_->edtNazevSouboru->editingFinished();
    EXPECT_EQ(editor_->edtNazevTabulky->text(), "dodavatel#csv");
    QStringList listed;
    for (int i = 0; i < editor_->ItemRows[ifNakCena].cbxColumn->count(); ++i)
        listed << editor_->ItemRows[ifNakCena].cbxColumn->itemText(i);
    EXPECT_EQ(listed, QStringList({"Kod", "Nazev", "Nakupni cena"}));
    // Leaving the field again without a change reads nothing twice.
    emit editor_->edtNazevSouboru->editingFinished();
    EXPECT_EQ(editor_->ItemRows[ifNakCena].cbxColumn->count(), 3);

    const QString missing = PathOf("neni.csv");
    editor_->edtNazevSouboru->setText(missing);
    dialogs.ExpectWarning(QString::fromUtf8(kSourceFileMissing).arg(missing));
    emit editor_->edtNazevSouboru->editingFinished();
    dialogs.Verify();
    EXPECT_EQ(editor_->ItemRows[ifNakCena].cbxColumn->count(), 3);
    editor_->hide();
}

TEST_F(ImportNastaveniTest, LeavingAChangedDefinitionAsksFirst) {
    editor_->PrepareForType(TImportType::Items);
    editor_->edtNazev->setText("Dodavatel");
    TScriptedDialogs dialogs;
    // Unchanged since it was shown: Esc closes at once.
    ASSERT_TRUE(ShowActive(editor_.get()));
    QTest::keyClick(editor_.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor_->isVisible());

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case kCases[] = {
        {"name", [&] { editor_->edtNazev->setText("Dodavatel 2"); }},
        {"mapping", [&] { editor_->ItemRows[ifPopis].chck->setChecked(true); }},
        {"matching", [&] { editor_->rbPorovnavat->setChecked(true); }},
        {"file", [&] { editor_->edtNazevSouboru->setText("/data/jiny.csv"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        editor_->PrepareForType(TImportType::Items);
        ASSERT_TRUE(ShowActive(editor_.get()));
        c.change();
        // Esc answered No keeps the window and what was changed; Storno answered Yes leaves it.
        dialogs.ExpectQuestion(QString::fromUtf8(kLeaveDefinitionQuestion), false);
        QTest::keyClick(editor_.get(), Qt::Key_Escape);
        EXPECT_TRUE(editor_->isVisible());
        dialogs.ExpectQuestion(QString::fromUtf8(kLeaveDefinitionQuestion), true);
        editor_->btnStorno->click();
        EXPECT_FALSE(editor_->isVisible());
        dialogs.Verify();
    }
    // A definition opened for viewing cannot be saved, so nothing is asked.
    editor_->PrepareForType(TImportType::Items);
    editor_->DefinitionReadOnly = true;
    ASSERT_TRUE(ShowActive(editor_.get()));
    editor_->edtNazev->setText("Jen prohlížím");
    QTest::keyClick(editor_.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor_->isVisible());
    editor_->DefinitionReadOnly = false;
}

TEST_F(ImportNastaveniTest, ColumnNamesShowWholeAlsoInASmallWindow) {
    editor_->PrepareForType(TImportType::Items);
    editor_->resize(200, 150);
    ASSERT_TRUE(ShowActive(editor_.get()));
    const QString name = "Nakupni cena bez DPH";
    for (TMappingRow& row : editor_->ItemRows) {
        SCOPED_TRACE(row.chck->text().toStdString());
        row.cbxColumn->setEditText(name);
        QLineEdit* edit = row.cbxColumn->lineEdit();
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(name));
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_GE(row.chck->width(), row.chck->sizeHint().width());
    }
    editor_->hide();
}

// The user turns the wheel to read the editor on a laptop's screen, and the pointer passes over the
// mapping of a column: the editor scrolls and the mapping stays as he chose it, as the import will
// read it. The box he has clicked into changes with the wheel, as he means it to.
TEST_F(ImportNastaveniTest, TheWheelScrollsTheEditorPastAMappingAndChangesOnlyTheOneClickedInto) {
    const TWindowAreaSource previous =
        SetWindowAreaSource([](const QWidget*) { return QRect(0, 0, 1366, 728); });
    const auto restore = qScopeGuard([&previous] { SetWindowAreaSource(previous); });
    const QString csv = WriteFile("dodavatel.csv", "Kod;Nazev;MJ;DPH;Nakupni cena\nA1;Kabel;m;21;12.5\n");
    editor_->PrepareForType(TImportType::Items);
    editor_->cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Text));
    ASSERT_TRUE(ShowActive(editor_.get()));
    auto* area = editor_->findChild<QScrollArea*>("sbObsah");
    ASSERT_NE(area, nullptr) << "the editor does not scroll on this screen";
    TScriptedDialogs dialogs;
    editor_->edtNazevSouboru->setText(csv);
    emit editor_->edtNazevSouboru->editingFinished();
    TMappingRow& unit = editor_->ItemRows[ifTextMJ];
    unit.chck->setChecked(true);
    unit.cbxColumn->setCurrentIndex(unit.cbxColumn->findText("MJ"));
    ASSERT_EQ(unit.cbxColumn->currentText(), "MJ");
    QScrollBar* bar = area->verticalScrollBar();

    // The focus stays in the name, where the editor opened.
    ASSERT_TRUE(FocusOn(editor_->edtNazev));
    for (QComboBox* box : {unit.cbxColumn, unit.cbxZdroj}) {
        SCOPED_TRACE(box->objectName().toStdString());
        area->ensureWidgetVisible(box);
        const int at = bar->value();
        const int notches = at < bar->maximum() ? -1 : 1;
        ASSERT_TRUE(TurnWheel(box, notches));
        EXPECT_NE(bar->value(), at) << "the editor did not scroll";
        EXPECT_TRUE(editor_->edtNazev->hasFocus());
    }
    const TMappedField mapped = editor_->Definition().Items[ifTextMJ];
    EXPECT_EQ(mapped.Source, TFieldSource::Column);
    EXPECT_EQ(mapped.Column, "MJ");

    area->ensureWidgetVisible(unit.cbxColumn);
    ASSERT_TRUE(FocusOn(unit.cbxColumn));
    const int at = bar->value();
    ASSERT_TRUE(TurnWheel(unit.cbxColumn, -1));
    EXPECT_EQ(unit.cbxColumn->currentText(), "DPH");
    EXPECT_EQ(bar->value(), at);
    editor_->hide();
}

// A fixed value of the definition typed as a rabat is a share of the sale price, up to the whole of
// it; as a margin it may be more.
TEST_F(ImportNastaveniTest, AFixedRabatTakesAtMostTheWholePrice) {
    editor_->PrepareForType(TImportType::Items);
    TMappingRow& row = editor_->ItemRows[ifHodnota];
    row.chck->setChecked(true);
    row.cbxZdroj->setCurrentIndex(int(TFieldSource::Fixed));
    struct Case {
        TImportValueKind kind;
        const char* typed;
        TNumberFault fault;
    };
    const Case kCases[] = {
        {TImportValueKind::Rabat, "100", TNumberFault::None},
        {TImportValueKind::Rabat, "150", TNumberFault::AboveMaximum},
        {TImportValueKind::Margin, "150", TNumberFault::None},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        editor_->cbxTypHodnoty->setCurrentIndex(int(c.kind));
        EXPECT_EQ(ReadNumber(QString::fromUtf8(c.typed), row.cur->Rule()).Fault, c.fault);
    }
}

// A clerk's run never writes the kind of the recalculation into a stored item, and his new items take
// the kind the definition holds: the box is greyed for him and shows none, whatever the recalculation
// box is set to, a key does not change it, and his save keeps the kind that was stored. The label
// says which right it takes. The owner chooses the kind.
TEST_F(ImportNastaveniTest, TheKindOfTheRecalculationIsGreyedForAClerkAndKeptOnHisSave) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    TImportDefinition d;
    d.CheckPrepocitat = true;
    d.ValuePrepocitat = TImportRecalculate::No;
    d.ValuePrepocPodle = TImportValueKind::Rabat;
    const QString text = WriteImportDefinition(d, TImportType::Items);
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "with the right" : "a clerk");
        Session().CurrentUser.NakupniCeny_AR = right;
        editor_->PrepareForType(TImportType::Items);
        editor_->memNastaveni->setPlainText(text);
        editor_->LoadImportDefinition(TImportType::Items, false);
        ASSERT_TRUE(ShowActive(editor_.get()));
        QComboBox* kind = editor_->cbxPrepocPodle;
        EXPECT_EQ(kind->currentIndex(), right ? int(TImportValueKind::Rabat) : -1);
        EXPECT_EQ(kind->isEnabled(), right);
        EXPECT_EQ(editor_->lblNakupniPravo->isVisible(), !right);
        EXPECT_EQ(editor_->lblNakupniPravo->text(), QString::fromUtf8(kPurchasePricingRight));
        // The recalculation switched off and on again frees the box only for the owner.
        editor_->chckPrepocitat->click();
        EXPECT_FALSE(kind->isEnabled());
        editor_->chckPrepocitat->click();
        EXPECT_EQ(kind->isEnabled(), right);
        QTest::keyClick(kind, Qt::Key_Up);
        const TImportValueKind chosen = right ? TImportValueKind::Margin : TImportValueKind::Rabat;
        EXPECT_EQ(kind->currentIndex(), right ? int(chosen) : -1);
        // Whatever a greyed box comes to show, the clerk's save is not read from it.
        if (!right) kind->setCurrentIndex(int(TImportValueKind::Margin));
        editor_->SaveImportDefinition(TImportType::Items);
        TImportDefinition saved;
        ParseImportDefinition(editor_->memNastaveni->toPlainText(), TImportType::Items, saved);
        EXPECT_EQ(saved.ValuePrepocPodle, chosen);
        EXPECT_EQ(saved.ValuePrepocitat, TImportRecalculate::No);
    }
    editor_->hide();
}

namespace {

// Every text the window shows in its entry fields and choice boxes.
QStringList ShownTexts(const QWidget& window) {
    QStringList texts;
    for (const QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->isVisibleTo(&window)) texts << e->text();
    for (const QComboBox* c : window.findChildren<QComboBox*>())
        if (c->isVisibleTo(&window)) texts << c->currentText();
    return texts;
}

}  // namespace

// A clerk's definition card, opened to add, to edit or to copy, shows nothing of the purchase price,
// the fixed margin or rabat and the kind of the recalculation, and offers none of them: the rows and
// boxes are greyed with the right named, and his keys change nothing there. He may switch the
// recalculation off, never on: a tick of his comes with "ne", and "ano" is not among the choices. His
// save keeps what the definition held of all that, a new definition of his has it off. The owner's
// card shows and sets it all.
TEST_F(ImportNastaveniTest, AClerksCardShowsAndSetsNothingThatPricesFromThePurchasePrice) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    const QString csv = WriteFile("dodavatel.csv", "Kod;Nazev;Cena\nA1;Kabel;12.5\n");
    TImportDefinition held;
    held.Source = TImportSourceKind::Text;
    held.FileName = csv;
    held.TableName = "dodavatel#csv";
    held.IDListu = Id("Sklady", "Elektroinstalace");
    held.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
    held.Items[ifKatalog] = {true, TFieldSource::Column, "Kod", {}, 0};
    held.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
    // OK stores the pair of the reference entry's row, matching or not.
    held.RefField = "KATALOG";
    held.RefDBField = "Kod";
    // Stored by the owner, unticked, as figures to take up later.
    held.Items[ifNakCena] = {false, TFieldSource::Fixed, {}, {}, 12.5L};
    held.Items[ifHodnota] = {false, TFieldSource::Fixed, {}, {}, 20};
    held.TypHodnota = TImportValueKind::Rabat;
    held.ValuePrepocPodle = TImportValueKind::Rabat;
    const QString heldText = WriteImportDefinition(held, TImportType::Items);
    MainData().ADOConAgenda.Execute(
        "INSERT INTO Import (TypOperace, Nastaveni, Nazev, Popis) VALUES (0, :Nastaveni, 'Dodavatel', '')",
        TParamValues{{"Nastaveni", heldText}});
    const int heldId = MainData().ADOConAgenda.LastInsertId();
    auto storedText = [](int id) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT Nastaveni FROM Import WHERE ID = " + QString::number(id));
        q.Open();
        return q.Fields()[0]->AsString();
    };
    editor_.reset();
    TfrmImportMain wizard;
    wizard.LoadDefinitionList();
    wizard.ShowPage(TfrmImportMain::tsVyberDef);

    Session().CurrentUser.NakupniCeny_AR = false;
    for (const TDefinitionAction action :
         {TDefinitionAction::New, TDefinitionAction::Edit, TDefinitionAction::Copy}) {
        SCOPED_TRACE(int(action));
        // Each card starts from the definition as the owner stored it.
        MainData().ADOConAgenda.Execute(
            "UPDATE Import SET Nastaveni = :Nastaveni WHERE ID = " + QString::number(heldId),
            TParamValues{{"Nastaveni", heldText}});
        ASSERT_TRUE(wizard.adqImportDef.Locate("ID", heldId));
        const TImportDefinition before = action == TDefinitionAction::New ? TImportDefinition() : held;
        TScriptedDialogs dialogs;
        TModalDriver driver;
        driver.On<TfrmImportNastaveni>([&](TfrmImportNastaveni& editor) {
            const QString right = QString::fromUtf8(kPurchasePricingRight);
            EXPECT_TRUE(editor.lblNakupniPravo->isVisible());
            for (int f : {ifNakCena, ifHodnota}) {
                const TMappingRow& row = editor.ItemRows[f];
                SCOPED_TRACE(ItemFieldStem(f).toStdString());
                for (QWidget* w : std::initializer_list<QWidget*>{row.chck, row.cbxZdroj, row.cur}) {
                    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
                    EXPECT_EQ(w->toolTip(), right) << w->objectName().toStdString();
                }
                EXPECT_TRUE(row.cur->text().isEmpty());
            }
            for (QComboBox* box : {editor.cbxTypHodnoty, editor.cbxPrepocPodle}) {
                EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
                EXPECT_EQ(box->currentIndex(), -1) << box->objectName().toStdString();
            }
            // Not a figure of them anywhere in the window.
            for (const QString& text : ShownTexts(editor)) {
                EXPECT_FALSE(text.contains("12,5")) << text.toStdString();
                EXPECT_FALSE(text.contains("20,00")) << text.toStdString();
            }
            // His keys: on the greyed rows and boxes, and on the recalculation, which he ticks.
            for (QWidget* w : std::initializer_list<QWidget*>{
                     editor.ItemRows[ifNakCena].chck, editor.ItemRows[ifHodnota].chck, editor.cbxTypHodnoty})
                QTest::keyClick(w, Qt::Key_Space);
            QTest::keyClick(editor.cbxTypHodnoty, Qt::Key_Down);
            editor.chckPrepocitat->setFocus();
            QTest::keyClick(editor.chckPrepocitat, Qt::Key_Space);
            EXPECT_TRUE(editor.chckPrepocitat->isChecked());
            EXPECT_EQ(editor.cbxPrepocitat->currentIndex(), int(TImportRecalculate::No));
            EXPECT_TRUE(editor.cbxPrepocitat->isEnabled());
            editor.cbxPrepocitat->setFocus();
            QTest::keyClick(editor.cbxPrepocitat, Qt::Key_Up);
            QTest::keyClick(editor.cbxPrepocitat, Qt::Key_Home);
            EXPECT_EQ(editor.cbxPrepocitat->currentIndex(), int(TImportRecalculate::No));
            QTest::keyClick(editor.cbxPrepocPodle, Qt::Key_Down);
            EXPECT_FALSE(editor.ItemRows[ifNakCena].chck->isChecked());
            EXPECT_FALSE(editor.ItemRows[ifHodnota].chck->isChecked());
            if (action == TDefinitionAction::New) {
                editor.edtNazev->setText("Nova");
                editor.Target.SetSheet(held.IDListu, QString());
                editor.Target.SetGroup(held.IDSkup, QString());
            }
            editor.btnOk->click();
        });
        ASSERT_EQ(EditImportDefinition(wizard, action, TImportType::Items), 0);
        driver.Verify();
        dialogs.Verify();
        const int savedId =
            action == TDefinitionAction::Edit ? heldId : MainData().ADOConAgenda.LastInsertId();
        TImportDefinition saved;
        ParseImportDefinition(storedText(savedId), TImportType::Items, saved);
        // He switched the recalculation off, which is his to do; nothing else of it changed.
        EXPECT_TRUE(saved.CheckPrepocitat);
        EXPECT_EQ(saved.ValuePrepocitat, TImportRecalculate::No);
        for (int f : {ifNakCena, ifHodnota}) {
            SCOPED_TRACE(ItemFieldStem(f).toStdString());
            EXPECT_EQ(saved.Items[f].Check, before.Items[f].Check);
            EXPECT_EQ(saved.Items[f].Source, before.Items[f].Source);
            EXPECT_EQ(saved.Items[f].Number, before.Items[f].Number);
        }
        EXPECT_EQ(saved.TypHodnota, before.TypHodnota);
        EXPECT_EQ(saved.ValuePrepocPodle, before.ValuePrepocPodle);
        EXPECT_FALSE(ImportPurchasePricing(saved).NeedsRight());
        if (action == TDefinitionAction::Edit) {
            saved.CheckPrepocitat = held.CheckPrepocitat;
            saved.ValuePrepocitat = held.ValuePrepocitat;
            EXPECT_EQ(WriteImportDefinition(saved, TImportType::Items).toStdString(), heldText.toStdString());
        }
    }

    // The owner's card shows the figures and sets them.
    Session().CurrentUser.NakupniCeny_AR = true;
    MainData().ADOConAgenda.Execute(
        "UPDATE Import SET Nastaveni = :Nastaveni WHERE ID = " + QString::number(heldId),
        TParamValues{{"Nastaveni", heldText}});
    ASSERT_TRUE(wizard.adqImportDef.Locate("ID", heldId));
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On<TfrmImportNastaveni>([&](TfrmImportNastaveni& editor) {
        EXPECT_FALSE(editor.lblNakupniPravo->isVisible());
        TMappingRow& row = editor.ItemRows[ifNakCena];
        EXPECT_EQ(row.cur->Value(), 12.5L);
        EXPECT_EQ(editor.ItemRows[ifHodnota].cur->Value(), 20);
        EXPECT_EQ(editor.cbxTypHodnoty->currentIndex(), int(TImportValueKind::Rabat));
        row.chck->setFocus();
        QTest::keyClick(row.chck, Qt::Key_Space);
        EXPECT_TRUE(row.cur->isEnabled());
        editor.chckPrepocitat->setFocus();
        QTest::keyClick(editor.chckPrepocitat, Qt::Key_Space);
        EXPECT_EQ(editor.cbxPrepocitat->currentIndex(), int(TImportRecalculate::Yes));
        editor.cbxPrepocPodle->setFocus();
        QTest::keyClick(editor.cbxPrepocPodle, Qt::Key_Up);
        editor.btnOk->click();
    });
    ASSERT_EQ(EditImportDefinition(wizard, TDefinitionAction::Edit, TImportType::Items), 0);
    driver.Verify();
    TImportDefinition saved;
    ParseImportDefinition(storedText(heldId), TImportType::Items, saved);
    EXPECT_TRUE(saved.Items[ifNakCena].Check);
    EXPECT_EQ(saved.Items[ifNakCena].Number, 12.5L);
    EXPECT_TRUE(SwitchesRecalculationOn(saved));
    EXPECT_EQ(saved.ValuePrepocPodle, TImportValueKind::Margin);
}
