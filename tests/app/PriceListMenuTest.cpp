/*
 * Opens each of the main window's two price-code menu entries on the demonstration firm. For each
 * entry it checks the caption, the list window that opens modally, that the list opens to browse
 * rather than to pick, the codes it lists in order, and that both code queries are closed once the
 * list is gone.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

#include "app/Main.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "platform/data/Field.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenSkup.h"

namespace {

class PriceListMenuTest : public ProgramFixture {
protected:
    // The scripted dialogs are in scope while the demonstration firm starts, so any message raised
    // during the start goes to the script.
    void SetUp() override {
        ProgramFixture::SetUp();
        TScriptedDialogs dialogs;
        StartWithDemo();
    }
};

}  // namespace

TEST_F(PriceListMenuTest, TheMainMenuOpensThePriceLevelAndPriceGroupListsOfTheFirm) {
    struct Case {
        const char* caption;
        // A pointer to the TfrmMain member that holds the menu entry, so one loop covers both
        // entries; it is applied to the fixture's main window below.
        QAction* TfrmMain::*action;
        const char* window;
        // The expected Zkratka values in the list's order, joined by '|'.
        const char* codes;
    };
    const Case kCases[] = {
        {"Seznam cenových hladin", &TfrmMain::Seznamcenovychhladin1, "frmCenHlad", "VIP|VO|AKCE"},
        {"Seznam cenových skupin", &TfrmMain::Seznamcenovychskupin1, "frmCenSkup", "MAT|STD"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.caption);
        QAction* action = main_.get()->*c.action;
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        QStringList codes;
        bool browsing = false;
        // The handler runs when the next modal window opens, which happens inside trigger() below,
        // so the captured flag and codes are set before the expectations read them; Storno closes
        // the list so that trigger() returns.
        OnNextModal([&](QWidget* modal) {
            auto* list = qobject_cast<TPriceCodeList*>(modal);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->objectName(), c.window);
            // Browsing: no OK, but the buttons that change the list.
            browsing = list->btnOK->isHidden() && !list->btnPridat->isHidden();
            // Walks the list's query from its first record to Eof and collects each code.
            for (list->List().First(); !list->List().Eof(); list->List().Next())
                codes << list->List().FieldByName("Zkratka")->AsString();
            list->btnStorno->click();
        });
        TScriptedDialogs dialogs;
        action->trigger();
        EXPECT_TRUE(browsing);
        EXPECT_EQ(codes.join('|'), c.codes);
        // Opened to browse, the list is closed again afterwards.
        EXPECT_FALSE(MainData().adqCenHlad.Active());
        EXPECT_FALSE(MainData().adqCenSkup.Active());
    }
}
