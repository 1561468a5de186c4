#include "core/PurchasePrices.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <vector>

#include "core/Login.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

// How a window's grid keeps a purchase-price column from the user.
enum class TColumnHiding {
    Blank,            // the column keeps its place and prints blanks, title blank
    BlankWithFooter,  // the same, and its footer total blank too
    Removed,          // the column leaves the grid (a window of its own, with no layout to keep)
};

struct TPriceColumns {
    const char* grid;
    std::vector<const char*> fields;  // upper case
    TColumnHiding hiding;
};

// What each window shows of purchase prices: the controls (a figure and the labels that go with it)
// and the grid columns. Every window in the list applies it when it is made, filled or shown, and
// the switch applies it to every window that stands, so none depends on when it was first opened.
struct TPriceWindow {
    const char* window;
    std::vector<const char*> controls;
    std::vector<TPriceColumns> grids;
};

const std::vector<TPriceWindow>& PriceWindows() {
    static const std::vector<TPriceWindow> windows = {
        {"frmKartaZasoby",
         {"lblNakCena", "curNakCena", "lblNakCenaMena", "lblPevnaMarze", "curMarze", "lblPevnaMarzeProc",
          "lblSkutMarze", "curMarzeSkut", "lblSkutMarzeProc", "lblPevnyRabat", "curRabat",
          "lblPevnyRabatProc", "lblSkutRabat", "curRabatSkut", "lblSkutRabatProc", "chckPrepocitatCenu",
          "cbxTypHodnoty", "panZisk"},
         {}},
        {"frmNabidkaKart",
         {"lblNCCelkemLabel", "lblNCCelkemLabelEmpty", "lblNCBDPHCelkem", "lblNCBDPHCelkemMena",
          "lblZiskCelkemLabel", "lblZiskCelkemLabelEmpty", "lblZiskCelkem", "lblZiskCelkemMena"},
         {{"grPolozky",
           {"MARZE", "RABAT", "NAKCENA", "NAKCENAPOL", "ZISKMJ", "ZISKPOL"},
           TColumnHiding::BlankWithFooter},
          {"grNadpisoveSoucty", {"NCBDPH", "ZISK"}, TColumnHiding::Blank}}},
        // The button beside the purchase price is its % calculator, which would show the price.
        {"frmPolozkaNab",
         {"lblNakCena", "curNakCena", "btnUpravaNC", "lblNakCenaMena", "lblMarze", "curMarze", "lblRabat",
          "curRabat", "lblZiskZaMj", "curZiskZaMj", "lblZiskZaMjMena", "lblZiskZaPol", "curZiskZaPol",
          "lblZiskZaPolMena"},
         {}},
        {"frmZasoby", {}, {{"grZasoby", {"NAKCENA"}, TColumnHiding::Blank}}},
        {"frmNabidky", {}, {{"grNabidky", {"ZISK"}, TColumnHiding::Blank}}},
        {"frmRozpisIdentif", {}, {{"grRozpisIdentif", {"NAKCENA", "ZISK"}, TColumnHiding::Removed}}},
        {"frmSoucetCen", {"lblZiskTitle", "lblZiskCelkem"}, {}},
        {"frmSummaryReportNabidky", {}, {{"grReport", {"ZISK"}, TColumnHiding::Removed}}},
        {"frmHistoryAction", {"lblCelkemNC", "edtCelkemNC", "lblZisk", "edtZisk"}, {}},
    };
    return windows;
}

const TPriceWindow* FindPriceWindow(const QString& name) {
    for (const TPriceWindow& w : PriceWindows())
        if (name == QLatin1String(w.window)) return &w;
    return nullptr;
}

// A format of one blank prints every number as a blank.
const char* const kHiddenFormat = " ";

void ApplyToColumns(TVnCustomDBGrid* grid, const TPriceColumns& columns, bool visible) {
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        TColumn* column = grid->Columns().ColumnAt(i);
        const QString field = column->FieldName().toUpper();
        for (const char* name : columns.fields) {
            if (field != QLatin1String(name)) continue;
            if (columns.hiding == TColumnHiding::Removed)
                column->SetVisible(visible);
            else
                SetPurchasePriceColumnVisible(column, visible,
                                              columns.hiding == TColumnHiding::BlankWithFooter);
        }
    }
    grid->viewport()->update();
}

}  // namespace

bool PurchasePricesShown() {
    return Session().ShowPurchasePrices && Session().CurrentUser.SeesPurchasePrices();
}

bool MayPriceFromPurchasePrices() { return Session().CurrentUser.SeesPurchasePrices(); }

QString PurchasePricingRefusal(const QString& reason) {
    const QString right = QString::fromUtf8(kPurchasePricingRight);
    return reason.isEmpty() ? right : reason + "\r" + right;
}

TPurchasePricing TPurchasePricing::Nothing() {
    TPurchasePricing pricing;
    pricing.answer_ = TAnswer::Nothing;
    return pricing;
}

TPurchasePricing TPurchasePricing::Through(const QString& reason) {
    TPurchasePricing pricing;
    pricing.answer_ = TAnswer::Through;
    pricing.reason_ = reason;
    return pricing;
}

bool PurchasePricingRefused(const TPurchasePricing& pricing) {
    if (!pricing.NeedsRight() || MayPriceFromPurchasePrices()) return false;
    ShowInformation(PurchasePricingRefusal(pricing.Reason()));
    return true;
}

bool IsPurchasePriceField(const QString& field) {
    const QString upper = field.toUpper();
    for (const TPriceWindow& w : PriceWindows())
        for (const TPriceColumns& columns : w.grids)
            for (const char* name : columns.fields)
                if (upper == QLatin1String(name)) return true;
    return false;
}

bool PurchasePriceFieldHidden(const QString& field) {
    return !PurchasePricesShown() && IsPurchasePriceField(field);
}

void SetPurchasePriceColumnVisible(TColumn* column, bool visible, bool withFooter) {
    column->SetDisplayFormat(visible ? QString() : QString::fromLatin1(kHiddenFormat));
    TColumnTitle* title = column->Title();
    title->SetFontColor(visible ? clWindowText : title->Color());
    if (withFooter) {
        TColumnFooterPanel* footer = column->FooterPanel();
        footer->SetFontColor(visible ? clWindowText : footer->Color());
    }
}

void ApplyPurchasePriceDisplay(QWidget* window) {
    const TPriceWindow* spec = window ? FindPriceWindow(window->objectName()) : nullptr;
    if (!spec) return;
    const bool visible = PurchasePricesShown();
    for (const char* name : spec->controls)
        if (auto* control = window->findChild<QWidget*>(QLatin1String(name))) control->setVisible(visible);
    for (const TPriceColumns& columns : spec->grids)
        if (auto* grid = window->findChild<TVnCustomDBGrid*>(QLatin1String(columns.grid)))
            ApplyToColumns(grid, columns, visible);
}

int TogglePurchasePriceDisplay(bool ask) {
    if (Session().CurrentUser.SeesPurchasePrices()) {
        if (ask) {
            const char* question =
                Session().ShowPurchasePrices ? kHidePurchasePricesQuestion : kShowPurchasePricesQuestion;
            if (!AskQuestion(QString::fromUtf8(question))) return -1;
            Session().ShowPurchasePrices = !Session().ShowPurchasePrices;
        }
    } else {
        Session().ShowPurchasePrices = false;
    }
    // Every window that stands, shown or not: the long-lived ones wait hidden for their next opening.
    for (QWidget* window : QApplication::topLevelWidgets()) ApplyPurchasePriceDisplay(window);
    return 0;
}

QAction* AddPurchasePriceAction(QWidget* window, std::function<void()> afterToggle) {
    auto* action = new QAction(window);
    action->setObjectName("acSHNC");
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Every control of the window, a grid or an edit holding the focus, passes the key on.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window, [after = std::move(afterToggle)] {
        if (TogglePurchasePriceDisplay(true) == 0 && after) after();
    });
    return action;
}
