#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;
class TColumn;

// The one switch that shows or hides purchase prices, margins, rabats and profit on screen for
// the whole program. It lives in memory only: every firm opening and the settings dialog set it
// again from the user's profile, and Ctrl+Q flips it in between. A user without the right to see
// purchase prices never gets it on.

// The switch itself is Session().ShowPurchasePrices; true means shown.

// With ask, the user confirms the flip first (-1 when he declines, nothing changed); without it
// the current value is only applied. Without the right the switch goes off without a question.
// The value is then applied to every window that stands, shown or hidden. 0 otherwise.
int TogglePurchasePriceDisplay(bool ask);

// Shows or hides a window's purchase-price figures, the labels that go with them and its grid
// columns of them, as PurchasePricesShown says now; a window without such figures (told by its
// object name) is left alone. Every window that shows them calls it when it is made and each time
// it is filled or shown, and laying a grid out again calls it too: a window first opened after the
// firm's settings were loaded, or after Ctrl+Q, must not show what the switch hides.
void ApplyPurchasePriceDisplay(QWidget* window);

// Hides a grid column without moving it or changing its width or the user's stored layout: its
// numbers print as blanks, and its title and footer texts take their own background colours.
void SetPurchasePriceColumnVisible(TColumn* column, bool visible, bool withFooter);

// Whether purchase-price figures are on screen now: the switch, and never for a user without the
// right, whatever the switch says.
bool PurchasePricesShown();
// Whether the user may price anything from the purchase price. A price level or level rule that
// starts from it shows that price under the level's name, on the item card and in every print, to
// anyone who may see sale prices; so only a user who may see purchase prices sets one up or changes
// one. The right decides, not the switch: hiding the prices for a while takes no right away.
// The same holds for every other way to a sale price through the purchase price: writing purchase
// prices, a fixed margin or rabat, the recalculation by them, a price group that imposes one. Each
// such sale price tells the purchase price to whoever sees the sale price (a margin of 0 copies it),
// and each overwrites the firm's sale prices with figures the user may not know.
bool MayPriceFromPurchasePrices();
// A route's answer to whether a change sets anything through the purchase price, and why it does.
// One that no route made (the default) is no answer: the gate refuses it like a change that does,
// so a route that forgot to look, or could not, lets nothing through.
class TPurchasePricing {
public:
    TPurchasePricing() = default;
    // The route looked: the change sets nothing through the purchase price.
    static TPurchasePricing Nothing();
    // The route looked: the change sets prices or margins through it, for the reason given.
    static TPurchasePricing Through(const QString& reason);
    // Whether the change needs the right: it does, or nobody said it does not.
    bool NeedsRight() const { return answer_ != TAnswer::Nothing; }
    const QString& Reason() const { return reason_; }

private:
    enum class TAnswer { None, Nothing, Through };
    TAnswer answer_ = TAnswer::None;
    QString reason_;
};
// The one gate of those ways, given the route's answer. False when it needs no right or the user
// may; otherwise he is told, in the one text below and after the route's reason, which right he
// lacks, and the answer is true. Every route asks it before it writes anything, so a refusal
// changes nothing.
[[nodiscard]] bool PurchasePricingRefused(const TPurchasePricing& pricing);
// The text of that refusal, for a route that writes it elsewhere than in a message (a protocol).
QString PurchasePricingRefusal(const QString& reason = QString());
// Whether a grid field (any letter case) is one of the purchase-price figures the windows hide:
// purchase price and total, margin, rabat, profit.
bool IsPurchasePriceField(const QString& field);
// Whether the field is hidden from the user now. Such a column is neither sorted nor searched by:
// the order of the rows or the row a typed number finds would tell its values.
bool PurchasePriceFieldHidden(const QString& field);

// Gives the window the action acSHNC (Ctrl+Q) that flips the switch after the confirmation;
// afterToggle runs when the switch was applied, so a window can show or hide its own labels.
QAction* AddPurchasePriceAction(QWidget* window, std::function<void()> afterToggle = {});

inline constexpr const char* kPurchasePricingRight =
    "Nákupní cenu, pevnou marži, pevný rabat a automatický přepočet prodejní ceny podle nich může nastavit "
    "jen uživatel s právem \"zobrazovat nákupní ceny\".";
inline constexpr const char* kHidePurchasePricesQuestion =
    "Opravdu chcete vypnout zobrazování nákupních cen a zisku ?";
inline constexpr const char* kShowPurchasePricesQuestion =
    "Opravdu chcete zapnout zobrazování nákupních cen a zisku ?";
