#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "offers/OffersApi.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/VnDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TRxSpinEdit;
class TDataSet;

// The offer item card and the price calculators of an item. Every price item of an offer is
// written into the card's item table through EditOfferItem, with the card shown or in batch;
// the calculators hold each value at the precision of the field that shows it, so that a batch
// run gives exactly what the card would.

// The VAT rate list of an item: "0", the offer's rates, the firm's current ones where they differ,
// and, when given, the item's own rate when it is none of the offer's.
QStringList OfferItemVatRates(const double* ownRate);
// The entry whose text is the rate's text; 0 ("0") when none is.
[[nodiscard]] int OfferItemVatRateIndex(const QStringList& rates, double rate);

// Everything the item card shows besides the numbers: texts, the price-list links, the flags, the
// print order and the price levels of the item.
class TOfferItemEditor {
public:
    TOfferItemEditor();

    TOfferItemCalc Calc;
    QString Popis, Katalog, BarCode, Poznamka, MJ, PLU, Zkratka, Identif, Obrazek;
    int CisloKarty = 0, CisloSkladu = 0, CisloSkup = 0;
    bool Nakladova = false;
    bool IgnorHr = false;
    int Poradi = 1;
    bool FromPriceList = false;
    bool FocusQuantity = false;
    // The item is added to the offer, not put in place of the current row.
    bool IsNew = false;

    // The levels the item can be priced at; row 1 is the base sale price. The combo lists
    // "<základní prodejní>" and then the codes of rows 2, 3, ...
    TMemTable mtCenHlad;
    QStringList LevelEntries;
    // The stored price levels' codes, read with the rules of the item's group: a customer's or an
    // offer's code finds the row of the level it names (EntryOfLevel).
    QStringList LevelCodes;
    int LevelIndex = 0;
    // The selected level is no longer given by the price list ("[neexistuje]").
    bool LevelMissing = false;

    // Takes the selected level's price, rounding and price type, and recalculates.
    void ApplyPriceLevel();
    // The level code the item is priced at: empty for the base entry.
    QString SelectedLevelCode() const;
};

// The editor the item card and the batch runs work on.
TOfferItemEditor& OfferItemEditor();

// Rebuilds the editor's level table for a price-list row and the code of its price group.
void LoadOfferItemPriceLevels(const TDataSet& item, const QString& priceGroupCode);
// The row of the editor's level table that a level code names: 1, the base sale price, for no code;
// else the row of the level the code names among the stored levels (EntryOfLevel). A firm may hold two
// levels whose codes differ only in letter case from an earlier version: a code of one never finds the
// other's row, and a code that is neither's spelling ("Vip") finds the level the price list names by
// it. The rows are spelled as their levels are, so what an item stores is the level's own code. 0 when
// no row does.
int OfferItemLevelRow(const QString& code);
// The first value of the editor's item, or of the offer's sums with the item in place, past the
// largest amount the program holds; none when the item may be written.
std::optional<long double> EditedItemPastRange(const TOfferItemEditor& e);
// Takes the level chosen in the editor into the values.
void ApplyOfferItemPriceLevel();
// The calculators on the editor's values, for whoever runs them without the card.
void RecalcOfferItemDiscount();
void RecalcOfferItemMargin(bool forward);
void RecalcOfferItemRabat(bool forward);

// What EditOfferItem does with the current row of the item table.
enum class TItemAction { Edit, New, Copy };
// Which value a batch run recalculates the item from: the sale price stays, or the margin or the
// rabat makes a new one.
enum class TItemBatchKind { KeepSalePrice, FromMargin, FromRabat };

// How an item is edited: callers name what they set (`{.Action = TItemAction::New, .ShowCard = true}`).
struct TOfferItemEdit {
    TItemAction Action = TItemAction::Edit;
    // The item is (or becomes) a price-list item: its levels are loaded, a new one takes the row
    // of the price list's query.
    bool FromPriceList = false;
    // The card is shown; otherwise the batch recalculation of Batch runs.
    bool ShowCard = false;
    TItemBatchKind Batch = TItemBatchKind::KeepSalePrice;
    // A new item without the card takes this quantity before it is priced (the items by keys), so
    // that its line and the offer's sums with it are judged before anything is written for it.
    std::optional<long double> Quantity = std::nullopt;
};

// Creates, edits or copies a price item of the offer card's item table.
void EditOfferItem(const TOfferItemEdit& how);

// What the offer card lends the item card. Unset ones are skipped.
struct TOfferItemHooks {
    std::function<void()> UpdateOfferItemButtons;
    std::function<void()> RenumberOfferItems;
};
TOfferItemHooks& OfferItemHooks();

inline constexpr const char* kBaseLevelText = "<základní prodejní>";
inline constexpr const char* kItemCaption = "Položka nabídky";
inline constexpr const char* kFromPriceListCaption = " z ceníku";
inline constexpr const char* kEmptyItemDescriptionText = "Musíte vyplnit popis položky.";
inline constexpr const char* kLoadingPriceListItemText = "Načítám ceníkovou položku\rprosím čekejte...";
inline constexpr const char* kPictureMissingText = "Soubor s obrázkem nebyl na disku nalezen!";

// The offer item card "Položka nabídky". Made once, reused for every item; it shows the editor's
// values and writes what the user changes back into them.
class TfrmPolozkaNab : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmPolozkaNab(QWidget* parent = nullptr);

    QLineEdit* edtPopis = nullptr;
    QLineEdit* edtKatalog = nullptr;
    QLineEdit* edtBarCode = nullptr;
    QPlainTextEdit* memPoznamka = nullptr;
    QLineEdit* edtPLU = nullptr;
    QLineEdit* edtZkratka = nullptr;
    QLineEdit* edtTextMj = nullptr;
    QLineEdit* edtIdentif = nullptr;
    QPushButton* btnIdentif = nullptr;
    TRxSpinEdit* edtPoradi = nullptr;
    QCheckBox* chckNakladPol = nullptr;
    QCheckBox* chckIgnorovatHr = nullptr;
    QLineEdit* edtObrazek = nullptr;
    QComboBox* cbxZaokrouhleni = nullptr;
    QComboBox* cbxTypCeny = nullptr;
    QComboBox* cbxSazbaDPH = nullptr;
    QComboBox* cbxCenHlad = nullptr;
    QLabel* lblCHNeexistuje = nullptr;
    QLabel* lblRedLabel = nullptr;
    QLabel* lblSleva = nullptr;
    TCurrencyEdit* curNakCena = nullptr;
    TCurrencyEdit* curProdCena = nullptr;
    TCurrencyEdit* curProdCenaPoSleve = nullptr;
    TCurrencyEdit* curPocetMj = nullptr;
    TCurrencyEdit* curSleva = nullptr;
    TCurrencyEdit* curMarze = nullptr;
    TCurrencyEdit* curRabat = nullptr;
    TCurrencyEdit* curPCBDPHMJ = nullptr;
    TCurrencyEdit* curPCSDPHMJ = nullptr;
    TCurrencyEdit* curVyseDPHMj = nullptr;
    TCurrencyEdit* curPCBDPHPOL = nullptr;
    TCurrencyEdit* curPCSDPHPOL = nullptr;
    TCurrencyEdit* curVyseDPHPol = nullptr;
    TCurrencyEdit* curZiskZaMj = nullptr;
    TCurrencyEdit* curZiskZaPol = nullptr;
    QLabel* lblSouhrnBDPHMJ = nullptr;
    QLabel* lblSouhrnSDPHMJ = nullptr;
    QLabel* lblSouhrnBDPHPOL = nullptr;
    QLabel* lblSouhrnSDPHPOL = nullptr;
    QStackedWidget* pgcStranky = nullptr;
    QLabel* imgObrazek = nullptr;
    QLabel* lblObrazekInfo = nullptr;
    QPushButton* btnObrazek = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnKalkulacka = nullptr;
    QPushButton* btnUpravaNC = nullptr;
    QPushButton* btnUpravaPC = nullptr;

    // Shows the editor in the controls.
    void FromEditor();
    // Takes the controls into the editor.
    void ToEditor();
    // The values of the calculators into their fields, and the summary and colours.
    void ShowValues();
    // OK: refuses an empty description.
    void btnOKClick();
    // The picture page and back.
    void TogglePicture();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void ValueTyped(TItemValue which);
    void ChoiceChanged();
    void ApplyCostLook();
    void AdjustPrice(TItemValue which, const QString& label);

    // What the card showed before a change of the user's: put back when the change is refused.
    struct TShown {
        TOfferItemCalc Calc;
        int LevelIndex = 0;
        bool LevelMissing = false;
    };
    TShown Shown() const;
    void PutBack(const TShown& shown);
    // The sentence refusing a change that computed a margin, rabat or sale price past what its
    // field may hold (source, the field typed in, is judged by its own rule); empty when none is.
    QString ComputedFault(const TCurrencyEdit* source, const TShown& before) const;
    // Makes a change of a choice, an arrow or a calculator: refused, with the user told and the
    // card as it was, when it would compute a value past its field.
    void ChangeOrRefuse(const std::function<void()>& change);
    // What the card showed before the user began typing into one of its number fields.
    TTypingUndo<TShown> typing_{
        {[this] { return Shown(); }, [this](const TShown& shown) { PutBack(shown); },
         [this](const TCurrencyEdit* field, const TShown& before) { return ComputedFault(field, before); }}};
    bool filling_ = false;
    std::vector<QLabel*> currencyLabels_;
};

// The one item card of the run.
TfrmPolozkaNab* OfferItemCard();
