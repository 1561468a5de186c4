#pragma once

#include <QString>
#include <vector>

#include "core/PurchasePrices.h"
#include "platform/db/Parameters.h"
#include "pricelist/PriceRules.h"
#include "widgets/FormKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCurrencyEdit;
class TDataSet;

// The card of a price level, and the same card as the editor of one level rule of a price group.
// A level's percentage must leave a price: a discount of more than the whole price or a rabat of
// the whole price or more is refused.

// The values a level and a level rule share, as the card shows them.
struct TLevelValues {
    double Hodnota = 0;
    TLevelValueKind TypHodnoty = TLevelValueKind::Discount;  // "sleva", "marže", "rabat"
    TLevelStartPrice VychCena = TLevelStartPrice::Sale;      // "zákl. prodejní", "nákupní"
    bool SDPH = false;                                       // "s daní"
    int Zaok = 0;
    bool Prepocitat = true;  // false: a fixed level

    bool operator==(const TLevelValues&) const = default;
    // Read from, or written to, the fields of the same names of a row.
    static TLevelValues Of(const TDataSet& row);
};

// Why a value cannot price anything; empty when it can. A fixed level has no value to check.
QString LevelValueFault(const TLevelValues& values);

// Whether a level or rule of these values prices from the purchase price; a fixed one prices from
// nothing, whatever start it keeps stored.
bool StartsFromPurchasePrice(const TLevelValues& values);
// Whether making `after` out of `before` takes the right to see purchase prices: a level or rule
// that prices from the purchase price stays exactly as it stands, and no other becomes one.
bool NeedsPurchasePriceRight(const TLevelValues& before, const TLevelValues& after);
// The same as the answer the purchase-pricing gate is asked with.
[[nodiscard]] TPurchasePricing PurchaseStartPricing(const TLevelValues& before, const TLevelValues& after);

// Which stored codes name the level of key id (LevelNamedBy), as the levels stand before it is saved
// under code and after: the rules, fixed-level slots and customers of those codes follow the level,
// and of a level whose code differs from it only in letter case none.
class TLevelFollowers {
public:
    TLevelFollowers(int id, const QString& code);
    bool Before(const QString& stored) const;
    bool After(const QString& stored) const;
    // Runs statement ("UPDATE <table> SET ..." or "DELETE FROM <table>", values its parameters) on the
    // rows of table whose column names the level as the levels stand before its save (Before), among
    // those whose column the engine finds one with code (any letter case) and that meet condition.
    // Without a twin that is every such row, and one statement does it; with one the rows are picked one
    // by one, so that the twin's stay. The code is bound, so a quote in it cannot reach other rows.
    void ForRowsNamingBefore(const QString& table, const QString& column, const QString& code,
                             const QString& statement, TParamValues values,
                             const QString& condition = {}) const;
    // The same on the rows whose column names the level once it is saved under its code (After).
    void ForRowsNamingAfter(const QString& table, const QString& column, const QString& code,
                            const QString& statement, TParamValues values,
                            const QString& condition = {}) const;

private:
    void ForRowsNaming(const std::vector<TStoredCode>& levels, const QString& table, const QString& column,
                       const QString& code, const QString& statement, TParamValues values,
                       const QString& condition) const;

    int id_;
    std::vector<TStoredCode> before_;
    std::vector<TStoredCode> after_;
    // Whether another level's code is one with the level's code before or after: otherwise every
    // spelling of the code names the level.
    bool hasTwin_ = false;
};

class TfrmCenHladDetail : public TFormDialog {
    Q_OBJECT
public:
    // ruleMode: the card edits a group's rule; code and name are the level's and cannot change,
    // and "převzít" shows.
    explicit TfrmCenHladDetail(bool ruleMode, QWidget* parent = nullptr);

    QLineEdit* edtZkratka = nullptr;
    QLineEdit* edtPopis = nullptr;
    QLabel* lblHodnota = nullptr;
    TCurrencyEdit* edtHodnota = nullptr;
    QLabel* lblTypHodnoty = nullptr;
    QComboBox* cmbTypHodnoty = nullptr;
    QLabel* lblVychCena = nullptr;
    QComboBox* cmbVychCena = nullptr;
    QComboBox* cmbSDPH = nullptr;
    QComboBox* cmbZaok = nullptr;
    QCheckBox* chckFixni = nullptr;
    QCheckBox* chckPrevzit = nullptr;
    QLabel* lblHint = nullptr;
    QLabel* lblNakupni = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;

    TLevelValues Values() const;
    void SetValues(const TLevelValues& values);
    void btnOKClick();
    // Shows and enables the controls that the two boxes leave in use.
    void UpdateControls();
    // For a user without the right to see purchase prices the card keeps to what he may price: it
    // does not offer "nákupní", keeps a level or rule that prices from it as it stands, and does not
    // take over a level that prices from it. stored: what the level or rule prices by now (a
    // taken-over rule by its level's values); level: the level's own values, for "převzít". Nothing
    // changes for a user with the right.
    void GuardPurchaseStart(const TLevelValues& stored, const TLevelValues& level);

    static constexpr const char* kHelpPage = "pgCenSkup.htm";

private:
    bool ruleMode_;
    bool guarded_ = false;
    TLevelValues stored_;
    TLevelValues level_;
};

// The card of the current row of the main window's adqCenHlad (add: a new level). 1 after a saved
// OK, 2 after Storno, -1 when refused or when a step failed.
int EditPriceLevel(bool add);

// Why a level or rule that starts from the purchase price is refused; the gate names the right.
inline constexpr const char* kPurchaseStartRefused =
    "Cenová hladina s výchozí cenou \"nákupní\" počítá své ceny z nákupní ceny.";
inline constexpr const char* kPurchaseStartKept =
    "Cenová hladina vychází z nákupní ceny: její hodnoty může změnit jen uživatel s právem \"zobrazovat "
    "nákupní ceny\".";
