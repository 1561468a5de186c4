// The import wizard reads the chosen definition before it offers a run, and the definition card
// before it shows one: a faulty stored definition goes no further than the list.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>

#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "import/ImportMain.h"
#include "import/ImportNastaveni.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"

namespace {

class ImportMainTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
        Session().WorkingCancelled = false;
    }
    int Id(const QString& table, const QString& name) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT ID FROM " + table + " WHERE Nazev = '" + name + "'");
        q.Open();
        return q.IsEmpty() ? 0 : q.Fields()[0]->AsInteger();
    }
    QString StoredText(int id) {
        TADOQuery q(&MainData().ADOConAgenda);
        q.SetSQL("SELECT Nastaveni FROM Import WHERE ID = " + QString::number(id));
        q.Open();
        return q.Fields()[0]->AsString();
    }
    // Stores an item definition that sets codes, names and sale prices only and switches the
    // recalculation with the stored text `recalculation` (or stores that text under another
    // choice's key), as another station or a hand may have written it; answers its ID.
    int StoreDefinition(const QString& recalculation, TImportChoice choice = TImportChoice::ValuePrepocitat) {
        TImportDefinition d;
        d.Source = TImportSourceKind::Text;
        d.FileName = PathOf("cenik.csv");
        d.IDListu = Id("Sklady", "Elektroinstalace");
        d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
        d.Items[ifKatalog] = {true, TFieldSource::Column, "Kod", {}, 0};
        d.Items[ifPopis] = {true, TFieldSource::Column, "Nazev", {}, 0};
        d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
        d.CheckPrepocitat = true;
        QString text = WriteImportDefinition(d, TImportType::Items);
        const QString key = ImportChoiceKey(choice);
        text.replace(QRegularExpression(key + "=[^\r]*"), key + "=" + recalculation);
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Import (TypOperace, Nastaveni, Nazev, Popis) VALUES (0, :Nastaveni, :Nazev, '')",
            TParamValues{{"Nastaveni", text}, {"Nazev", "Dodavatel " + key + " " + recalculation}});
        return MainData().ADOConAgenda.LastInsertId();
    }
};

}  // namespace

// A stored recalculation value neither "ano" (0) nor "ne" (1) is refused with the setting and the
// value named, for the owner and the clerk alike, and the wizard stays on the list: nothing is
// run. "ano" and "ne" go on to the run's page, except "ano" for a clerk: it would switch on the
// recalculation through the purchase price, and he is told which right that takes.
TEST_F(ImportMainTest, AStoredRecalculationValueGoesOnOnlyWhenItIsYesOrNo) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    const QString rightRefusal =
        QString::fromUtf8(kImportPurchaseValues) + "\r" + QString::fromUtf8(kPurchasePricingRight);
    struct Case {
        const char* stored;
        bool right;
        TfrmImportMain::TPage page;
        TExpectedDialog told;  // an empty fragment: nothing is told
    };
    const Case kCases[] = {
        {"7", true, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "7"))},
        {"7", false, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "7"))},
        {"ano", true, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "ano"))},
        {"0", true, TfrmImportMain::tsImportBeforeStart, {}},
        {"0", false, TfrmImportMain::tsVyberDef, TExpectedDialog::Information(rightRefusal)},
        {"1", true, TfrmImportMain::tsImportBeforeStart, {}},
        {"1", false, TfrmImportMain::tsImportBeforeStart, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.stored) + (c.right ? ", with the right" : ", a clerk"));
        Session().CurrentUser = owner;
        Session().CurrentUser.NakupniCeny_AR = c.right;
        const int id = StoreDefinition(QString::fromUtf8(c.stored));
        TfrmImportMain wizard;
        wizard.LoadDefinitionList();
        wizard.ShowPage(TfrmImportMain::tsVyberDef);
        ASSERT_TRUE(wizard.adqImportDef.Locate("ID", id));
        TScriptedDialogs dialogs;
        if (!c.told.fragment.isEmpty()) dialogs.Expect(c.told);
        wizard.btnDalsiClick();
        dialogs.Verify();
        EXPECT_EQ(wizard.pgcMain->currentIndex(), c.page);
    }
}

// The card does not show a definition it cannot read: the box would make something of the faulty
// value, and OK would store that. Every stored choice is read by the same step, so two stand for all.
TEST_F(ImportMainTest, TheCardRefusesADefinitionWithAFaultyStoredChoice) {
    struct Case {
        TImportChoice choice;
        const char* stored;
    };
    const Case kCases[] = {{TImportChoice::ValuePrepocitat, "2"}, {TImportChoice::ValuePrepocPodle, "7"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(ImportChoiceKey(c.choice).toStdString());
        const int id = StoreDefinition(c.stored, c.choice);
        const QString stored = StoredText(id);
        TfrmImportMain wizard;
        wizard.LoadDefinitionList();
        wizard.ShowPage(TfrmImportMain::tsVyberDef);
        ASSERT_TRUE(wizard.adqImportDef.Locate("ID", id));
        TScriptedDialogs dialogs;
        dialogs.ExpectError(ImportChoiceFault(c.choice, c.stored));
        // No step: should the card come up, the driver fails the test and closes it.
        TModalDriver driver;
        EXPECT_EQ(EditImportDefinition(wizard, TDefinitionAction::Edit, TImportType::Items), -1);
        dialogs.Verify();
        EXPECT_FALSE(wizard.Editor->isVisible());
        EXPECT_EQ(StoredText(id), stored);
    }
}
