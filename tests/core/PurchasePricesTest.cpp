/*
 * Tests the purchase-price switch, its gate and how hidden prices look. TogglePurchasePriceDisplay
 * asks a hide or show question that depends on Session().ShowPurchasePrices, flips it on Yes and
 * returns 0, or returns -1 on No. Without the NakupniCeny_AR right it turns the prices off and
 * asks nothing. PurchasePricingRefused reports a refusal through an information message.
 * TScriptedDialogs scripts the expected questions and messages for each case, and Verify checks
 * them afterwards. Every case sets the program-wide Session values itself before it calls.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include "common/Artifacts.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/Informace.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/data/MemTable.h"
#include "widgets/VnDBGrids.h"

namespace {

class PurchasePricesTest : public ::testing::Test {};

// Example: "hidden, Yes shows" starts with the right, prices hidden and asking on, so the show
// question comes, Yes returns 0 and the prices end shown; the same case with No returns -1 and
// leaves them hidden.
TEST_F(PurchasePricesTest, SwitchFollowsTheRightAndTheAnswer) {
    struct Case {
        const char* name;
        bool right;
        bool before;
        bool ask;
        const char* question;  // null: none asked
        bool yes;
        int result;
        bool after;
    };
    const Case kCases[] = {
        {"shown, Yes hides", true, true, true, kHidePurchasePricesQuestion, true, 0, false},
        {"hidden, Yes shows", true, false, true, kShowPurchasePricesQuestion, true, 0, true},
        {"shown, No keeps", true, true, true, kHidePurchasePricesQuestion, false, -1, true},
        {"hidden, No keeps", true, false, true, kShowPurchasePricesQuestion, false, -1, false},
        {"without asking the value stays", true, false, false, nullptr, false, 0, false},
        {"without asking, shown stays", true, true, false, nullptr, false, 0, true},
        {"no right: off without a question", false, true, true, nullptr, false, 0, false},
        {"no right, already off", false, false, true, nullptr, false, 0, false},
        {"no right, not asking", false, true, false, nullptr, false, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Session is program-wide, so each case sets both values rather than relying on the case
        // before it.
        Session().CurrentUser.NakupniCeny_AR = c.right;
        Session().ShowPurchasePrices = c.before;
        // A fresh script for each case, so only this case's question can match.
        TScriptedDialogs dialogs;
        if (c.question) dialogs.ExpectQuestion(c.question, c.yes);
        EXPECT_EQ(TogglePurchasePriceDisplay(c.ask), c.result);
        EXPECT_EQ(Session().ShowPurchasePrices, c.after);
        dialogs.Verify();
    }
}

// The gate lets through what its route answered needs no right, and everything for the user with
// the right; without it, a change through the purchase price is refused with the route's reason and
// the right, and so is a change no route answered for.
TEST_F(PurchasePricesTest, TheGateRefusesWhatNeedsTheRightAndWhatNoRouteAnsweredFor) {
    // The right is put back after the loop so later tests see it as it was.
    const bool kept = Session().CurrentUser.NakupniCeny_AR;
    const QString right = QString::fromUtf8(kPurchasePricingRight);
    const struct {
        const char* name;
        TPurchasePricing pricing;
        bool withRight;
        // The expected text is the route's reason, a "\r", then the right's name; a change no
        // route answered for shows only the right's name.
        QString message;  // empty: let through
    } kCases[] = {
        {"nothing through it", TPurchasePricing::Nothing(), false, {}},
        {"through it", TPurchasePricing::Through("Proto."), false, "Proto.\r" + right},
        {"no answer", TPurchasePricing(), false, right},
        {"through it, with the right", TPurchasePricing::Through("Proto."), true, {}},
        {"no answer, with the right", TPurchasePricing(), true, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Session().CurrentUser.NakupniCeny_AR = c.withRight;
        TScriptedDialogs dialogs;
        if (!c.message.isEmpty()) dialogs.ExpectInformation(c.message);
        // True means refused, which happens exactly when a message is expected.
        EXPECT_EQ(PurchasePricingRefused(c.pricing), !c.message.isEmpty());
        dialogs.Verify();
    }
    Session().CurrentUser.NakupniCeny_AR = kept;
}

// A stand-in of the offer list and of the offer card as far as the switch is concerned: their
// object names, their grids with the columns named as the real ones, and a total label.
struct TFakeWindows {
    // One table backs every grid through source; its single row holds document NB0001, profit
    // 1250.5 and purchase price 99.
    TMemTable table;
    TDataSource source{&table};
    QWidget list;
    QWidget card;
    TVnDBGrid* grNabidky = nullptr;
    TVnDBGrid* grPolozky = nullptr;
    QLabel* lblZiskCelkem = nullptr;

    TFakeWindows() {
        table.FieldDefs().Add("Doklad", ftString, 20);
        table.FieldDefs().Add("Zisk", ftFloat);
        table.FieldDefs().Add("NakCena", ftFloat);
        table.CreateTable();
        table.Append();
        table.FieldByName("Doklad")->SetAsString("NB0001");
        table.FieldByName("Zisk")->SetAsFloat(1250.5);
        table.FieldByName("NakCena")->SetAsFloat(99);
        table.Post();

        list.setObjectName("frmNabidky");
        grNabidky = MakeGrid(&list, "grNabidky");
        card.setObjectName("frmNabidkaKart");
        grPolozky = MakeGrid(&card, "grPolozky");
        lblZiskCelkem = new QLabel("1 250,50", &card);
        lblZiskCelkem->setObjectName("lblZiskCelkem");
        list.show();
        card.show();
    }

    // The default columns are cleared so that each grid has exactly Doklad, Zisk and NakCena at
    // indices 0 to 2, each 80 wide, and the test can check that hiding keeps that width and place.
    TVnDBGrid* MakeGrid(QWidget* window, const char* name) {
        auto* grid = new TVnDBGrid(window);
        grid->setObjectName(name);
        grid->SetDataSource(&source);
        grid->Columns().Clear();
        for (const char* field : {"Doklad", "Zisk", "NakCena"}) {
            TColumn* column = grid->Columns().AddColumn();
            column->SetFieldName(field);
            column->SetWidth(80);
        }
        return grid;
    }
};

// Text of the given column for the table's current, and only, record.
QString CellText(TVnDBGrid* grid, int column) { return grid->GetCellText(grid->Columns().ColumnAt(column)); }

TEST_F(PurchasePricesTest, HiddenColumnsKeepTheirPlaceAndShowBlanks) {
    TFakeWindows windows;
    TColumn* zisk = windows.grNabidky->Columns().ColumnAt(1);
    TColumn* polozkyNakCena = windows.grPolozky->Columns().ColumnAt(2);
    const QString shownProfit = CellText(windows.grNabidky, 1);
    // The profit must show first, or the later blank check would prove nothing.
    ASSERT_FALSE(shownProfit.trimmed().isEmpty());

    Session().CurrentUser.NakupniCeny_AR = true;
    Session().ShowPurchasePrices = true;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(kHidePurchasePricesQuestion, true)
        .ExpectQuestion(kShowPurchasePricesQuestion, true);

    // First toggle, answered Yes to hiding: the profit text goes blank and its title is drawn in
    // its own background colour, but the column keeps its width and index.
    ASSERT_EQ(TogglePurchasePriceDisplay(true), 0);
    EXPECT_TRUE(CellText(windows.grNabidky, 1).trimmed().isEmpty());
    EXPECT_EQ(zisk->Title()->FontColor(), zisk->Title()->Color());
    EXPECT_EQ(zisk->Width(), 80);
    EXPECT_EQ(zisk->Index(), 1);
    // Only the purchase-price columns of each window's grid; the document number stays.
    EXPECT_EQ(CellText(windows.grNabidky, 0), "NB0001");
    EXPECT_FALSE(
        CellText(windows.grNabidky, 2).trimmed().isEmpty());  // the list shows no purchase price column
    EXPECT_TRUE(CellText(windows.grPolozky, 2).trimmed().isEmpty());
    EXPECT_EQ(polozkyNakCena->FooterPanel()->FontColor(), polozkyNakCena->FooterPanel()->Color());
    EXPECT_TRUE(windows.lblZiskCelkem->isHidden());

    // Second toggle, answered Yes to showing: text, title and footer colours and the total label
    // all come back.
    ASSERT_EQ(TogglePurchasePriceDisplay(true), 0);
    EXPECT_EQ(CellText(windows.grNabidky, 1), shownProfit);
    EXPECT_EQ(zisk->Title()->FontColor(), clWindowText);
    EXPECT_EQ(polozkyNakCena->FooterPanel()->FontColor(), clWindowText);
    EXPECT_FALSE(windows.lblZiskCelkem->isHidden());
    dialogs.Verify();
}

TEST_F(PurchasePricesTest, HiddenTitleIsPaintedInItsOwnColour) {
    TFakeWindows windows;
    TVnDBGrid* grid = windows.grNabidky;
    grid->resize(300, 80);
    // Without the right the switch turns prices off with no question, so no script is needed.
    Session().CurrentUser.NakupniCeny_AR = false;
    ASSERT_EQ(TogglePurchasePriceDisplay(true), 0);
    // The grabbed picture is saved as an artifact so a failure can be looked at.
    const QImage hidden = grid->viewport()->grab().toImage();
    hidden.save(ArtifactPath("purchase_prices_hidden.png"));
    // The title cell of the profit column holds no dark text pixel; the document column's still does.
    auto hasTextPixel = [&hidden, grid](int rawColumn) {
        // Raw column numbers here sit one above the column indices, so raw 1 is the document
        // column and raw 2 the profit column. The 2 and 3 pixel insets keep grid lines out, and a
        // lightness under 100 counts as text.
        const TRect cell = grid->CellRect(rawColumn, 0);
        for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
            for (int x = cell.Left + 3; x < cell.Right - 3; ++x)
                if (hidden.pixelColor(x, y).lightness() < 100) return true;
        return false;
    };
    EXPECT_TRUE(hasTextPixel(1));
    EXPECT_FALSE(hasTextPixel(2));
}

TEST_F(PurchasePricesTest, CtrlQInTheInformationWindowAsks) {
    Session().CurrentUser.NakupniCeny_AR = true;
    Session().ShowPurchasePrices = true;
    TfrmInformace window;
    // The window's acSHNC action carries the Ctrl+Q shortcut that the test presses.
    auto* action = window.findChild<QAction*>("acSHNC");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(kHidePurchasePricesQuestion, true);
    TModalDriver driver;
    // Runs once the modal window is up: Ctrl+Q goes to the text field, then Storno closes the
    // window so that ShowModal returns.
    driver.On<TfrmInformace>([](TfrmInformace& shown) {
        QTest::keyClick(shown.reInformace, Qt::Key_Q, Qt::ControlModifier);
        shown.acbtnStorno->trigger();
    });
    window.ShowModal();
    // The Yes to the hide question has turned the prices off.
    EXPECT_FALSE(Session().ShowPurchasePrices);
    dialogs.Verify();
}

}  // namespace
