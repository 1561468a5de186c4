#pragma once

#include <QString>
#include <functional>

#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"
#include "pricelist/PriceListApi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TCurrencyEdit;
class TDataSet;
class TParameters;
struct TItemPriceRow;

// The repricing wizard: it sets chosen price values on many items at once and recalculates their
// sale prices. A run with values has two phases: the values are written with the run's mark and
// the error flag, then every marked item is recalculated, which clears the flag. An item left
// flagged by an interrupted run can never be picked into an offer until it is recalculated, so
// nothing here may clear the flag without recalculating the item.

// What the wizard works on: the scope page's choice, or the marks of the price-list window.
enum class TRepriceKind : int { Scope = 0, MarkedGroups = 1, MarkedItems = 2 };

// The actions of the amount rows, by their index in the choice boxes.
enum class TRepriceAction : int { Set = 0, Add = 1, Multiply = 2 };

// What the user is told who asks for a group before choosing a sheet.
inline constexpr const char* kRepriceSheetFirst = "Nejprve vyberte list.";

class TfrmPreceneni : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmPreceneni(QWidget* parent = nullptr);

    enum Page { pgWelcome = 0, pgValues = 1, pgScope = 2, pgBeforeStart = 3, pgWorking = 4 };

    TRepriceKind Kind = TRepriceKind::Scope;

    QStackedWidget* pgcMain = nullptr;
    QLabel* lblTipHrOperace = nullptr;
    QLabel* lblNetUpozorneni = nullptr;
    QCheckBox* chckNastavit = nullptr;

    // Values.
    QCheckBox* chckSazbaDPH = nullptr;
    TCurrencyEdit* curSazbaDPH = nullptr;
    QCheckBox* chckNakCena = nullptr;
    QComboBox* cbxAkceNakCena = nullptr;
    TCurrencyEdit* curNakCena = nullptr;
    QCheckBox* chckMarze = nullptr;
    QComboBox* cbxAkceMarze = nullptr;
    TCurrencyEdit* curMarze = nullptr;
    QCheckBox* chckRabat = nullptr;
    QComboBox* cbxAkceRabat = nullptr;
    TCurrencyEdit* curRabat = nullptr;
    QCheckBox* chckProdCena = nullptr;
    QComboBox* cbxAkceProdCena = nullptr;
    TCurrencyEdit* curProdCena = nullptr;
    QCheckBox* chckCenSkup = nullptr;
    QLineEdit* edtCenSkup = nullptr;
    QPushButton* btnCenSkupVyber = nullptr;
    QPushButton* btnCenSkupZrus = nullptr;
    QCheckBox* chckZaokrouhleni = nullptr;
    QComboBox* cbxZaokrouhleni = nullptr;
    QCheckBox* chckTypCeny = nullptr;
    QComboBox* cbxTypCeny = nullptr;
    QCheckBox* chckPrepocitat = nullptr;
    QComboBox* cbxPrepocitat = nullptr;
    QComboBox* cbxTypHodnoty = nullptr;
    // Tells a user without the purchase-price right why the rows on the purchase price are not his.
    QLabel* lblNakupniPravo = nullptr;

    // Scope.
    QCheckBox* chckProvestVse = nullptr;
    QCheckBox* chckList = nullptr;
    QLineEdit* edtList = nullptr;
    QPushButton* btnList = nullptr;
    QCheckBox* chckSkupina = nullptr;
    QLineEdit* edtSkupina = nullptr;
    QPushButton* btnSkupina = nullptr;
    QCheckBox* chckFiltrSazbaDPH = nullptr;
    TCurrencyEdit* curFiltrSazbaDPH = nullptr;
    TSheetGroupChoice Filter{kRepriceSheetFirst};

    // Working.
    QLabel* lblFaze = nullptr;
    QLabel* lblCurrentName = nullptr;
    QProgressBar* pbWorking = nullptr;

    QPushButton* btnPredchozi = nullptr;
    QPushButton* btnDalsi = nullptr;
    QPushButton* btnZavrit = nullptr;
    QPushButton* btnPrerusit = nullptr;

    // Back to the first page with nothing chosen, for a run of the kind.
    void ResetWizard(TRepriceKind kind);
    void btnDalsiClick();
    void btnPredchoziClick();
    void btnCenSkupVyberClick();
    void btnCenSkupZrusClick();
    // The enabling of the value rows and the scope filters after any change of their boxes.
    void UpdateControls();

    // Whether the ticked values would set sale prices through the purchase price (the purchase
    // price, the margin, the rabat, the recalculation by them), or the ticked price group would
    // for an item the run goes through, and why.
    TPurchasePricing PurchasePricing();

    // The statement that selects the items of the scope page, all their columns or the given ones.
    QString ScopeSql(const QString& columns = QStringLiteral("*")) const;
    // The phase-one statement of the ticked value rows.
    QString PhaseOneSql() const;

    // The run over the chosen items: 0 done, -1 when the price groups are inconsistent.
    [[nodiscard]] int RepriceItems();

    void reject() override { EndModal(*this, TModalResult::mrCancel); }

private:
    void ShowPage(int page);
    // The answer of the ticked values alone, whatever items they go to.
    TPurchasePricing ValuesPricing() const;
    // What bringing the run's items under the ticked price group (none for an empty one) does.
    TPurchasePricing GroupMovePricing();
    // An item the run goes through as a move under a price group weighs it: its key, the code of
    // its group and its own settings.
    struct TRunItem {
        int Id = 0;
        QString CenSkupina;
        TItemPricing Own;
    };
    // Gives visit the items the run goes through, until it answers true. Of the scope page's items
    // one of each group code and own settings is given: the rest are moved alike, and a whole price
    // list is then weighed by the database in one pass.
    void ForEachRunItem(const std::function<bool(const TRunItem& item)>& visit);
    // Whether the run writes the kind of the recalculation: only where the user may choose it.
    static bool WritesKind();
    // The values of the ticked rows for one item row, as the phase-one statement binds them.
    void BindRowValues(const TItemPriceRow& row, TParameters& params) const;
    // Whether the run raises or multiplies a value of each item, so that running it again changes
    // an item it has already repriced again.
    bool RelativeValues() const;
    bool phaseOne_ = false;
    // What the value rows' entries hold, read once for a run.
    struct TAmounts {
        long double SazbaDPH = 0;
        long double NakCena = 0;
        long double Marze = 0;
        long double Rabat = 0;
        long double ProdCena = 0;
        QString CenSkupina;
    };
    TAmounts amounts_;
};

// Shows the wizard for a kind of selection: true when it ran to its end.
bool ShowRepriceWizard(TRepriceKind kind);

// The value an amount row gives an item's value: the amount itself, the sum, or the product.
// Kept in extended precision: a product such as 100 × 1.1 must store 110.
long double ApplyRepriceAction(TRepriceAction action, long double itemValue, long double amount);

inline constexpr const char* kRepricePurchaseValues =
    "Přecenění by nastavilo nákupní cenu, pevnou marži, pevný rabat nebo automatický přepočet prodejní ceny "
    "podle nich.";
inline constexpr const char* kRepriceCaption = "Hromadné operace - přecenění";
inline constexpr const char* kRepriceScopeMissing =
    "Nastavte správně filtr nebo jej vypněte (zaškrtněte \"Provést změny na všech položkách...\").";
inline constexpr const char* kRepriceSheetMissing = "Vyberte list nebo filtr vypněte.";
inline constexpr const char* kRepriceGroupMissing = "Vyberte skupinu nebo filtr vypněte.";
inline constexpr const char* kRepriceCheckingGroups = "Kontrola cenových hladin, prosím čekejte...";
inline constexpr const char* kRepricePhase = "Přepočet cen";
inline constexpr const char* kRepricePhaseOne = "I. fáze: nastavení údajů na položkách";
inline constexpr const char* kRepricePhaseTwo =
    "II. fáze: přepočet cen aktualizovaných položek [počkejte prosím na dokončení...]";
inline constexpr const char* kRepriceConfirmStop =
    "Opravdu chcete přerušit přepočet ? Varování: aktualizované, ale nepřepočtené záznamy nebude možné "
    "použít!";
inline constexpr const char* kRepriceDone = "Přecenění položek bylo dokončeno.";
inline constexpr const char* kRepriceInterrupted = "Přecenění položek bylo přerušeno.";
inline constexpr const char* kRepriceCount = "Přeceněno položek: %1.";
inline constexpr const char* kRepriceUnfinished =
    "Nepřepočteno zůstalo položek: %1. Dokud nebudou přepočteny, nelze je použít v nabídce. Přepočtete je "
    "novým přeceněním týchž položek bez volby \"hromadně nastavit také vybrané cenové hodnoty\" (ceny se "
    "pouze přepočtou), nebo otevřením a uložením každé z nich v ceníku.";
inline constexpr const char* kRepriceNotReached =
    "Nedokončeno zůstalo položek: %1 - přecenění na ně nedošlo, jsou beze změny.";
inline constexpr const char* kRepriceFinishAgain =
    "Přeceníte je, když přecenění týchž položek spustíte znovu se stejnými volbami: položky již přeceněné "
    "se tím nezmění.";
inline constexpr const char* kRepriceFinishRest =
    "Přecenění týchž položek by však volbou \"Navýšit o\" nebo \"Vynásobit koef.\" změnilo znovu i položky "
    "již přeceněné: označte proto v ceníku jen zbývající položky a přeceňte je volbou Ostatní / Přecenit "
    "nákupní a prodejní ceny.";
inline constexpr const char* kRepriceLeftOut =
    "Tyto položky nebyly přeceněny a zůstaly beze změny, jejich nové ceny by byly větší, než program "
    "dokáže uložit:";
inline constexpr const char* kRepriceRabatLeftOut =
    "Tyto položky nebyly přeceněny a zůstaly beze změny, jejich pevný rabat by byl vyšší než 100 %:";
inline constexpr const char* kRepriceLeftOutMore = "• a další, celkem %1 položek";

inline constexpr const char* kRepriceNetWarning =
    "Upozornění: na některé další stanici v síti je nyní spuštěný tento program - to sice přímo "
    "neznemožňuje použití této funkce, celá operace však může být výrazně pomalejší. Pokud je to možné, "
    "ukončete na ostatních stanicích program.";
