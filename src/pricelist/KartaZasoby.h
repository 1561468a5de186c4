#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/DataSource.h"
#include "platform/ui/CurrencyEdit.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/KartaZasobyCena.h"
#include "widgets/FormKit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TDataSet;
class TVnDBGrid;

// The card of one price-list item: its texts, its price model (TItemPriceCalc) with the levels of
// its price group, its picture and the profit calculator. Made once and reused; every opening
// starts from a fresh card. The same steps run without the card as the silent recalculation of
// bulk runs, which must give exactly the numbers the card shows.

// The modes of EditPriceListItem, told by its flags.
enum class TItemCardMode { New, Edit, Copy, Silent };

class TfrmKartaZasoby : public TFormDialog {
    Q_OBJECT
public:
    explicit TfrmKartaZasoby(QWidget* parent = nullptr);
    ~TfrmKartaZasoby() override;

    // The card of the run, made on first use.
    static TfrmKartaZasoby* Instance();

    TItemPriceCalc Calc;
    TDataSource dsSezCenHlad{&Calc.mtSezCenHlad};

    // --- texts
    QLineEdit* edtPopis = nullptr;
    QLineEdit* edtKatalog = nullptr;
    QLineEdit* edtBarCode = nullptr;
    QLineEdit* edtPLU = nullptr;
    QLineEdit* edtZkratka = nullptr;
    QLineEdit* edtTextMJ = nullptr;
    QPlainTextEdit* memPoznamka = nullptr;
    QLineEdit* edtIdentif = nullptr;
    QPushButton* btnIdentif = nullptr;
    QComboBox* cbxDostupnost = nullptr;

    // --- the price page
    QStackedWidget* pcKarta = nullptr;
    QWidget* tsCena = nullptr;
    QWidget* tsObrazek = nullptr;
    QLabel* lblNakCena = nullptr;
    TCurrencyEdit* curNakCena = nullptr;
    QLabel* lblNakCenaMena = nullptr;
    QComboBox* cbxTypCeny = nullptr;
    TCurrencyEdit* curProdCena = nullptr;
    QLabel* lblProdCenaMena = nullptr;
    // Why the sale price is read-only for a user who cannot see its recalculation; hidden otherwise.
    QLabel* lblProdCenaPrepocet = nullptr;
    QComboBox* cbxTypCenyDruha = nullptr;
    TCurrencyEdit* curPrCenaDruha = nullptr;
    QLabel* lblPrCenaDruhaMena = nullptr;
    QComboBox* cbxSazbaDPH = nullptr;
    QComboBox* cbxZaokrouhleni = nullptr;
    QCheckBox* chckPrepocitatCenu = nullptr;
    QComboBox* cbxTypHodnoty = nullptr;
    QLabel* lblPevnaMarze = nullptr;
    TCurrencyEdit* curMarze = nullptr;
    QLabel* lblPevnaMarzeProc = nullptr;
    QLabel* lblSkutMarze = nullptr;
    TCurrencyEdit* curMarzeSkut = nullptr;
    QLabel* lblSkutMarzeProc = nullptr;
    QLabel* lblPevnyRabat = nullptr;
    TCurrencyEdit* curRabat = nullptr;
    QLabel* lblPevnyRabatProc = nullptr;
    QLabel* lblSkutRabat = nullptr;
    TCurrencyEdit* curRabatSkut = nullptr;
    QLabel* lblSkutRabatProc = nullptr;
    QLineEdit* edtCenSkup = nullptr;
    QPushButton* btnCenSkupVyber = nullptr;
    QPushButton* btnCenSkupZrus = nullptr;
    QPushButton* btnPrepocitat = nullptr;
    QGroupBox* panHladiny = nullptr;
    TVnDBGrid* grSezCenHlad = nullptr;
    QLabel* lblBezHladin = nullptr;

    // --- the profit calculator
    QWidget* panZisk = nullptr;
    TCurrencyEdit* curZiskPocetMj = nullptr;
    TCurrencyEdit* curZiskProdCena = nullptr;
    QLabel* lblZiskProdCenaMena = nullptr;
    QLabel* lblZiskResp = nullptr;
    TCurrencyEdit* curZiskHladina = nullptr;
    QLabel* lblZiskHladinaMena = nullptr;
    QLabel* lblZiskHladina = nullptr;

    // --- the picture page
    QLineEdit* edtObrazek = nullptr;
    QPushButton* btnObrazekVyber = nullptr;
    QPushButton* btnObrazekZobraz = nullptr;
    QPushButton* btnObrazekZrus = nullptr;
    QScrollArea* sbObrazek = nullptr;
    QLabel* imgObrazek = nullptr;
    QLabel* lblObrazekChybi = nullptr;
    QLabel* lblUloziste = nullptr;

    QPushButton* btnObrazek = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnZavrit = nullptr;

    // The file the user picks as the item's picture; empty when cancelled. Replaceable for tests.
    std::function<QString(QWidget* parent)> ChoosePictureFile;

    // The card's own key of the row (a new GUID at every opening, the row's when it is edited).
    QString RepID;
    // Whether the card's pricing settings are stored ones, which a price group could overwrite: an
    // edited item's, and a copy's, which carries its original's group and settings into its own row.
    // Only a new item has none.
    bool CarriesStoredSettings = false;
    // Writes the card's item when OK passes the card's checks; false keeps the card open (the
    // save met a database error and the user has been told). Set by whoever opened the card.
    std::function<bool()> OnSave;
    bool ReadOnly() const { return readOnly_; }

    // --- what the card does
    // A fresh card: every control empty or at its first choice, the price page shown.
    void ResetCard();
    // The VAT choices of the firm; a stored rate that is none of them is added. False when the
    // rate had to be added (it is no rate of the firm's any more).
    bool SelectVatRate(long double rate);
    void SelectDefaultVatRate();
    void RecalcItemPrices(TRecalcKind kind);
    void RecalcItemPriceLevels();
    // Puts the group of the key on the card (none for 0), its code as the item is to carry it: the one
    // picked, of twin codes that differ only in letter case the one the user chose; the group's own
    // when none is given.
    void LoadItemPriceGroup(int groupId, const QString& code = {});
    // Puts on the card what the recalculation makes of the stored row: its prices and settings (its
    // group's where the group takes the item's own away) and its level rows. except is the number field
    // the user is typing into, which keeps his text.
    void TakeRecalculation(const TItemPriceRow& stored, QWidget* except = nullptr);
    void UpdateItemProfit();
    // The controls show the price model; except is the number field the user is typing into.
    void ShowPrices(QWidget* except = nullptr);
    void SetReadOnly(bool readOnly);
    // The stored availability code of the current choice, and the choice of a code.
    QString Dostupnost() const;
    void SetDostupnost(const QString& code);

    void btnOKClick();
    void btnCenSkupVyberClick();
    void btnCenSkupZrusClick();
    // The card's own pricing settings as it holds them now.
    TItemPricing OwnPricing() const;
    // What bringing the card's item under the group of the code (none for an empty one) sets through
    // the purchase price: weighed under the group the code finds, which its recalculations apply.
    TPurchasePricing GroupMovePricing(const QString& code) const;
    // The fields the card prices by, each taken or refused with its message: false at the first refused.
    bool TakePricingTexts();
    void btnPrepocitatClick();
    void btnIdentifClick();
    void btnObrazekClick();
    void grSezCenHladDblClick();

    // The picture page.
    void ShowPicture();
    void btnObrazekVyberClick();
    void btnObrazekZobrazClick();
    void btnObrazekZrusClick();
    void lblUlozisteClick();

    // Reads the number fields and choices into the price model.
    void TakeFieldValues();

    static constexpr const char* kHelpPage = "pgNovaCenKarta.htm";

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The user changed a value of the purchase-price rule, or of the sale price, in source.
    void PriceRuleEdited(QWidget* source);
    void SalePriceEdited(QWidget* source);
    void UpdateLevelPanel();

    // What the card showed before a change of the user's: put back when the change is refused.
    struct TShownPrices {
        long double NakCena = 0, ProdCena = 0, PrCenaDruha = 0, SazbaDPH = 0, Marze = 0, Rabat = 0;
        long double MarzeSkut = 0, RabatSkut = 0;
        bool SDPH = false, Prepocitat = false;
        int Zaok = 0;
        TItemValueRule TypHodnoty = TItemValueRule::FixedMargin;
        QString CenSkupina;
        int CenSkupinaId = 0;
        int VatIndex = 0;
        std::vector<QVariantList> Levels;
        int LevelRecNo = 0;
    };
    TShownPrices Shown();
    void PutBack(const TShownPrices& shown);
    // The sentence refusing a change that computed a price, margin or rabat past what its field may
    // hold (source, the field typed in, is judged by its own rule); empty when none is.
    QString ComputedFault(const TCurrencyEdit* source, const TShownPrices& before) const;
    // Makes a change of a choice or a recalculation: refused, with the user told and the card as it
    // was, when it would compute a value past its field.
    void ChangeOrRefuse(const std::function<void()>& change);
    // What the card showed before the user began typing into one of its number fields.
    TTypingUndo<TShownPrices> typing_{{[this] { return Shown(); },
                                       [this](const TShownPrices& shown) { PutBack(shown); },
                                       [this](const TCurrencyEdit* field, const TShownPrices& before) {
                                           return ComputedFault(field, before);
                                       }}};
    bool readOnly_ = false;
    // The card's group as stored, read again only when the card takes another group or its group picker
    // closes, where groups are edited (-1: not read yet), so that a key typed into a field does not read
    // it again.
    int groupId_ = -1;
    // The field of the typing whose figure the group refused and the user was told so: the typing's
    // further keys are refused without telling him again, until he leaves the field.
    const QObject* imposedTold_ = nullptr;
    TGroupState group_;
    const TGroupState& ItemGroup();
    // What the card's group imposes where it takes the item's own settings away; none where it does not.
    std::optional<TGroupImposed> ImposedByGroup();
    // Tells the user that a setting he changed went back to his group's (text names the group as %1),
    // naming the item as every refusal of a pricing change does, once it has a description.
    void TellImposed(const char* text) const;
    // Where the recalculation sets the sale price and the user cannot see that it does (its switch,
    // kind and figures are hidden from him), the sale price is read-only and says why: a price he
    // typed would be undone unseen by the next recalculation.
    void UpdateSalePriceLock();
    bool SalePriceLocked() const { return curProdCena->isReadOnly(); }
    // The card's prices and settings as the next recalculation makes them of what OK would store now.
    // Where the user cannot see the settings it prices by (the item's own, or its group's where the
    // group takes them away), a price the card computed by its own steps would be undone unseen.
    void PriceAsRecalculation(QWidget* except = nullptr);
    // Whether the item's group takes the item's own settings away and recalculates the sale price from
    // the purchase price. The card's own steps would then store a price the next recalculation makes
    // otherwise: under a price "s daní" its price without VAT is derived from the one with VAT there, and
    // a rate or purchase price chosen on the card prices from the purchase price again. Such an item is
    // priced by the recalculation itself, so that what the card shows and stores is what it keeps.
    bool GroupRecalculates();
    // The card's group, held as `held` when its picker opened, as it is after the picker closed without
    // giving the card another: edited there, its settings, prices and level rows; gone, the group its code
    // finds now, or none. An unedited group leaves the card as it is.
    void ShowHeldGroupAsItIs(const TGroupState& held);
    // The group picked with "..." (or none, with "x") put on the card: the group of the key, carried
    // under the code.
    void ApplyItemPriceGroup(int groupId, const QString& code);
};

// Opens the card for a new item (add), the current item of items (neither), a copy of it (copy),
// or recomputes and saves the current item without showing anything (silent). 0 when the card ran
// to its end, saved or not; -1 when it was refused or a step failed.
int EditPriceListItem(bool add, bool silent, TDataSet& items, bool copy);

// The texts of the choices of the VAT rate: "0", the basic and the reduced rate, and the further
// reduced rate when the firm has one.
QStringList VatRateChoices();
// The text a rate takes in the choice box.
QString VatRateText(long double rate);

inline constexpr const char* kSalePriceRecalculated =
    "Základní prodejní cenu této položky nastavuje automatický přepočet, a proto ji zde nelze změnit.";
// A price kind or rounding picked where the item's group imposes its own; %1 its code.
inline constexpr const char* kKindAndRoundingImposed =
    "Typ ceny a zaokrouhlení této položky nastavuje její cenová skupina \"%1\", a proto je zde nelze změnit.";
// A recalculation switch, its kind, margin or rabat changed where the item's group imposes its own;
// %1 its code.
inline constexpr const char* kRecalculationImposed =
    "Automatický přepočet ceny, jeho způsob (podle pevné marže či pevného rabatu), pevnou marži a pevný "
    "rabat této položky nastavuje její cenová skupina \"%1\", a proto je zde nelze změnit.";
inline constexpr const char* kItemDescriptionMissing = "Musíte vyplnit popis položky.";
inline constexpr const char* kItemVatRateChanged =
    "Upozornění: sazba DPH na kartě neodpovídá aktuálně nastavené sazbě v programu!";
inline constexpr const char* kItemNewNotFound = "Chyba: nelze nalézt nově vložený záznam v \"Zasoby\"!";
// A new item's sheet or group that another station deleted (or moved) while the card was open.
inline constexpr const char* kItemSheetGone =
    "List ceníku, do kterého se má položka uložit, mezitím smazal jiný uživatel. Položka nebyla "
    "uložena; zavřete kartu a vyberte jiný list.";
inline constexpr const char* kItemGroupGone =
    "Skupina, do které se má položka uložit, už v tomto listu není – mezitím ji jiný uživatel smazal "
    "nebo přesunul. Položka nebyla uložena; zavřete kartu a vyberte jinou skupinu.";
