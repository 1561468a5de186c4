// The import wizard reads the chosen definition before it offers a run, and the definition card
// before it shows one: a definition whose run would read a faulty stored choice goes no further
// than the list, and the card shows it for the choice to be mended.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>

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
    // recalculation (ticked or not) with the stored text `recalculation` (or stores that text under
    // another choice's key), as another station or a hand may have written it; answers its ID.
    int StoreDefinition(const QString& recalculation, TImportChoice choice = TImportChoice::ValuePrepocitat,
                        bool ticked = true) {
        TImportDefinition d;
        d.Source = TImportSourceKind::Text;
        d.FileName = PathOf("cenik.csv");
        d.IDListu = Id("Sklady", "Elektroinstalace");
        d.IDSkup = Id("Skupiny", QString::fromUtf8("Kabely a vodiče"));
        d.Items[ifKatalog] = {true, TFieldSource::Column, "Kod", {}, 0};
        d.Items[ifPopis] = {true, TFieldSource::Column, "Nazev", {}, 0};
        d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
        d.CheckPrepocitat = ticked;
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
// recalculation through the purchase price, and he is told which right that takes. With the box
// unticked the run reads no such value, and a faulty one stops nothing.
TEST_F(ImportMainTest, AStoredRecalculationValueGoesOnOnlyWhenItIsYesOrNo) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    const QString rightRefusal =
        QString::fromUtf8(kImportPurchaseValues) + "\r" + QString::fromUtf8(kPurchasePricingRight);
    struct Case {
        const char* stored;
        bool right;
        bool ticked;
        TfrmImportMain::TPage page;
        TExpectedDialog told;  // an empty fragment: nothing is told
    };
    const Case kCases[] = {
        {"7", true, true, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "7"))},
        {"7", false, true, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "7"))},
        {"ano", true, true, TfrmImportMain::tsVyberDef,
         TExpectedDialog::Error(ImportChoiceFault(TImportChoice::ValuePrepocitat, "ano"))},
        {"0", true, true, TfrmImportMain::tsImportBeforeStart, {}},
        {"0", false, true, TfrmImportMain::tsVyberDef, TExpectedDialog::Information(rightRefusal)},
        {"1", true, true, TfrmImportMain::tsImportBeforeStart, {}},
        {"1", false, true, TfrmImportMain::tsImportBeforeStart, {}},
        {"7", true, false, TfrmImportMain::tsImportBeforeStart, {}},
        {"ano", false, false, TfrmImportMain::tsImportBeforeStart, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.stored) + (c.right ? ", with the right" : ", a clerk") +
                     (c.ticked ? "" : ", unticked"));
        Session().CurrentUser = owner;
        Session().CurrentUser.NakupniCeny_AR = c.right;
        const int id = StoreDefinition(QString::fromUtf8(c.stored), TImportChoice::ValuePrepocitat, c.ticked);
        TfrmImportMain wizard;
        wizard.LoadDefinitionList();
        wizard.ShowPage(TfrmImportMain::tsVyberDef);
        ASSERT_TRUE(wizard.adqImportDef.Locate("ID", id));
        TScriptedDialogs dialogs;
        if (!c.told.fragment.isEmpty()) {
            // Told with the definition's name first.
            TExpectedDialog told = c.told;
            told.fragment = QString::fromUtf8(kImportDefinitionRefused)
                                .arg(wizard.adqImportDef.FieldByName("Nazev")->AsString()) +
                            "\r" + told.fragment;
            dialogs.Expect(told);
        }
        wizard.btnDalsiClick();
        dialogs.Verify();
        EXPECT_EQ(wizard.pgcMain->currentIndex(), c.page);
    }
}

// The card shows a definition holding a faulty stored choice, so that it can be mended: it names
// the fault before the card, the box shows no choice, and OK asks for one while the setting is in
// use. The picked value is stored; a box not in use stores its first place. Every stored choice is
// read by the same step, so two stand for all. A clerk may pick "ne" only, and the kind, which he
// may not choose, keeps its fault: he is told who may mend it.
TEST_F(ImportMainTest, TheCardShowsADefinitionWithAFaultyStoredChoiceForItToBeMended) {
    const TUser owner = Session().CurrentUser;
    const auto restore = qScopeGuard([owner] { Session().CurrentUser = owner; });
    struct Case {
        TImportChoice choice;
        const char* stored;
        bool ticked;
        bool right;
        int picked;  // -1: nothing he may pick, or the box is not in use
        int saved;   // -1: the fault is kept
    };
    const Case kCases[] = {{TImportChoice::ValuePrepocitat, "2", true, true, 1, 1},
                           {TImportChoice::ValuePrepocPodle, "7", true, true, 1, 1},
                           {TImportChoice::ValuePrepocitat, "ano", false, true, -1, 0},
                           {TImportChoice::ValuePrepocitat, "2", true, false, 1, 1},
                           {TImportChoice::ValuePrepocPodle, "7", true, false, -1, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(ImportChoiceKey(c.choice).toStdString() + "=" + c.stored +
                     (c.right ? ", with the right" : ", a clerk"));
        Session().CurrentUser.NakupniCeny_AR = c.right;
        const int id = StoreDefinition(c.stored, c.choice, c.ticked);
        TfrmImportMain wizard;
        wizard.LoadDefinitionList();
        wizard.ShowPage(TfrmImportMain::tsVyberDef);
        ASSERT_TRUE(wizard.adqImportDef.Locate("ID", id));
        const QString name = wizard.adqImportDef.FieldByName("Nazev")->AsString();
        TScriptedDialogs dialogs;
        TImportDefinition faulty;
        faulty.ChoiceFaults.push_back({c.choice, c.stored});
        const QString notice = DefinitionChoiceFaultsNotice(name, faulty.ChoiceFaults);
        EXPECT_TRUE(notice.contains(ImportChoiceFaultDetail(c.choice, c.stored)));
        EXPECT_EQ(notice.contains(
                      QString::fromUtf8(kDefinitionChoiceNeedsRight).arg(ImportChoiceCaption(c.choice))),
                  !c.right && c.choice == TImportChoice::ValuePrepocPodle);
        dialogs.ExpectWarning(notice);
        TModalDriver driver;
        driver.On<TfrmImportNastaveni>([&](TfrmImportNastaveni& editor) {
            QComboBox* box = editor.ChoiceBox(c.choice);
            EXPECT_EQ(box->currentIndex(), -1);
            if (c.picked >= 0) {
                dialogs.ExpectInformation(
                    QString::fromUtf8(kChoiceNotPicked).arg(ImportChoiceCaption(c.choice)));
                editor.btnOk->click();
                ASSERT_TRUE(editor.isVisible());
                EXPECT_TRUE(box->hasFocus());
                // The last place: "ne" is the one a clerk may pick.
                QTest::keyClick(box, Qt::Key_End);
                EXPECT_EQ(box->currentIndex(), c.picked);
            }
            editor.btnOk->click();
        });
        EXPECT_EQ(EditImportDefinition(wizard, TDefinitionAction::Edit, TImportType::Items), 0);
        driver.Verify();
        dialogs.Verify();
        TImportDefinition saved;
        ParseImportDefinition(StoredText(id), TImportType::Items, saved);
        EXPECT_EQ(saved.CheckPrepocitat, c.ticked);
        if (c.saved < 0) {
            const TImportChoiceFault* kept = ChoiceFault(saved, c.choice);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->Value, c.stored);
            continue;
        }
        EXPECT_TRUE(saved.ChoiceFaults.empty());
        const int place = c.choice == TImportChoice::ValuePrepocitat ? int(saved.ValuePrepocitat)
                                                                     : int(saved.ValuePrepocPodle);
        EXPECT_EQ(place, c.saved);
    }
}
