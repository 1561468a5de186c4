#pragma once

// The import definition editor "Nastavení importu" and the definition card that shows it. The
// window holds a definition as its controls show it; the definition text is read into it and
// written from it (ImportDefinition), and the wizard's runs read the definition it holds. It
// never writes the database itself: the card does, after the window's check on OK.

#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "import/ImportDefinition.h"
#include "platform/ui/VnDialog.h"
#include "pricelist/PriceListApi.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class TCurrencyEdit;
class TADOQuery;

// One mapping row: the check box, the source choice and the column choice or fixed value.
struct TMappingRow {
    QCheckBox* chck = nullptr;
    QComboBox* cbxZdroj = nullptr;
    QComboBox* cbxColumn = nullptr;
    QLineEdit* edt = nullptr;      // a text field
    TCurrencyEdit* cur = nullptr;  // a number field
};

class TfrmImportNastaveni : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmImportNastaveni(QWidget* parent = nullptr);

    enum TPage { pgItems = 0, pgRaw = 1, pgAddresses = 2 };

    QLineEdit* edtNazev = nullptr;
    QPushButton* btnPoznamka = nullptr;
    QLabel* lblTypOperace = nullptr;
    QComboBox* cbxTypSouboru = nullptr;
    QLineEdit* edtNazevSouboru = nullptr;
    QPushButton* btnNazevSouboru = nullptr;
    QLabel* lblNazevTabulky = nullptr;
    QLineEdit* edtNazevTabulky = nullptr;
    QPushButton* btnNazevTabulky = nullptr;
    QLineEdit* edtRefPolProgram = nullptr;
    QLineEdit* edtRefPolDB = nullptr;
    QString memPopis;
    QStackedWidget* pgcMain = nullptr;
    QPlainTextEdit* memNastaveni = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnNapoveda = nullptr;

    // Items.
    std::array<TMappingRow, kItemFieldCount> ItemRows;
    QComboBox* cbxTypHodnoty = nullptr;
    QComboBox* cbxProdCenaTypCeny = nullptr;
    QRadioButton* rbPorovnavat = nullptr;
    QRadioButton* rbNeporovnavat = nullptr;
    QComboBox* cbxRefPolCenik = nullptr;
    QLabel* lblRefPolCenik = nullptr;
    QCheckBox* chckFiltr = nullptr;
    QLabel* lblFiltrVypnuty = nullptr;
    QCheckBox* chckHledatVListu = nullptr;
    QLineEdit* edtHledatList = nullptr;
    QPushButton* btnHledatList = nullptr;
    QCheckBox* chckHledatVeSkup = nullptr;
    QLineEdit* edtHledatSkup = nullptr;
    QPushButton* btnHledatSkup = nullptr;
    QCheckBox* chckNovaPolozka = nullptr;
    QLabel* lblZarazeni = nullptr;
    QLineEdit* edtList = nullptr;
    QPushButton* btnList = nullptr;
    QLineEdit* edtSkup = nullptr;
    QPushButton* btnSkup = nullptr;
    QCheckBox* chckNastavNaNove = nullptr;
    QCheckBox* chckCenSkup = nullptr;
    QLineEdit* edtCenSkup = nullptr;
    QPushButton* btnCenSkup = nullptr;
    QPushButton* btnCenSkupX = nullptr;
    QCheckBox* chckIdentif = nullptr;
    QLineEdit* edtIdentif = nullptr;
    QPushButton* btnIdentif = nullptr;
    QCheckBox* chckZaokrouhleni = nullptr;
    QComboBox* cbxZaokrouhleni = nullptr;
    QCheckBox* chckTypCeny = nullptr;
    QComboBox* cbxTypCeny = nullptr;
    QCheckBox* chckPrepocitat = nullptr;
    QComboBox* cbxPrepocitat = nullptr;
    QComboBox* cbxPrepocPodle = nullptr;
    // Why a user without the purchase-price right finds the kind of the recalculation greyed.
    QLabel* lblNakupniPravo = nullptr;

    // Addresses.
    std::array<TMappingRow, kAddressFieldCount> AddressRows;
    QRadioButton* rbPorovnavatAdr = nullptr;
    QRadioButton* rbNeporovnavatAdr = nullptr;
    QComboBox* cbxRefPolAdr = nullptr;
    QLabel* lblRefPolAdr = nullptr;
    QCheckBox* chckNovaAdresa = nullptr;
    QCheckBox* chckCenHladAdr = nullptr;
    QLineEdit* edtCenHladAdr = nullptr;
    QPushButton* btnCenHladAdr = nullptr;
    QPushButton* btnCenHladAdrX = nullptr;
    QCheckBox* chckNastavNaNoveAdr = nullptr;

    // The sheet and group new items go to, and the ones matching items are searched in.
    TSheetGroupChoice Target;
    TSheetGroupChoice SearchIn;
    // The IDs the other read-only fields hold (0: none chosen).
    int IDCenSkup = 0, IDCenHlad = 0;
    // The operation type the window works for.
    TImportType TypOperace = TImportType::Items;
    // Set by the card when the definition may only be viewed.
    bool DefinitionReadOnly = false;
    // Writes the definition when OK passes the window's checks; false keeps the window open (the
    // save met a database error and the user has been told). Set by the card while it is shown.
    std::function<bool()> OnSave;

    // Fills the window from the raw text memNastaveni; with openSource also connects the source
    // and lists its columns. Throws what ParseImportDefinition throws for a faulty text, before
    // anything is shown or connected.
    void LoadImportDefinition(TImportType type, bool openSource);
    // Replaces the raw text by the text written from the controls (kinds 0 and 1 only).
    void SaveImportDefinition(TImportType type);
    // The definition as the controls show it. What a user without the purchase-price right may not
    // see or choose is the definition's as it was shown, whatever the greyed controls hold; a box
    // that shows no choice keeps its stored fault while its setting is used, and takes its first
    // place while it is not.
    TImportDefinition Definition() const;
    // The stored choices of the definition shown that are none of their box's places; their boxes
    // show no choice.
    const std::vector<TImportChoiceFault>& ShownChoiceFaults() const { return held_.ChoiceFaults; }
    // The box of a choice.
    QComboBox* ChoiceBox(TImportChoice choice) const;
    // Shows the definition in the controls (the sheet and group names looked up in the price list).
    void SetDefinition(const TImportDefinition& def, TImportType type);

    // Prepares the window for a card of the type: page, label, empty mapping, defaults.
    void PrepareForType(TImportType type);
    void ClearItemMapping(bool full);
    void ClearAddressMapping(bool full);
    void ResetItemDefaults();
    void ResetAddressDefaults();
    void UpdateSourceControls();
    void UpdateItemControls();
    void UpdateAddressControls();

    // The check on OK; closes the window when it passes.
    void btnOkClick();
    void btnNazevSouboruClick();
    void btnNazevTabulkyClick();
    void btnPoznamkaClick();
    // A path typed into the file field (rather than chosen with "...") is taken as a chosen one
    // once the user leaves the field; a file that does not exist is reported.
    void edtNazevSouboruExit();
    // Storno, Esc and the window's close button: a definition that was changed since the window
    // was shown is left only after the user confirms it.
    void reject() override;
    TImportSourceKind SourceKind() const;
    // Reads the connected source's columns into the page's lists; 0 or -1 (the user has been told).
    int ReadSourceStructure(TImportType target);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildItemPage();
    QWidget* BuildAddressPage();
    TMappingRow MakeRow(QWidget* page, const QString& stem, bool numeric, int maxLength);
    void ReadColumnsAgain();
    // Opens the file as the source of the chosen kind and reads its columns (after a table
    // choice for the kinds that have tables), as choosing it with "..." does.
    void UseSourceFile(const QString& name);
    // The definition as it would be saved (name, note and text), to tell whether it changed.
    QString SavedForm() const;

    // Puts back into def what the user may not see or choose, as the definition held it.
    void KeepHidden(TImportDefinition& def) const;

    // The definition as it was shown (the defaults for a new one). A user without the purchase-price
    // right saves from it what he may not see or choose, and a box that shows no choice its fault.
    TImportDefinition held_;
    // The definition as the window showed it, and the file whose columns the lists hold.
    QString shownForm_;
    QString columnsFile_;
};

// The title of the open dialog of a source file, in the wizard and in the definition alike.
inline constexpr const char* kImportChooseSourceTitle = "Vyberte zdrojový soubor";

// What the definition card is opened on: a new definition of the type, the wizard's current row,
// or a copy of it.
enum class TDefinitionAction { New, Edit, Copy };
// The definition card. 0 when the card ran to its end (saved or cancelled), -1 when refused or
// stopped on an error.
class TfrmImportMain;
int EditImportDefinition(TfrmImportMain& wizard, TDefinitionAction action, TImportType type);

// What the card says of a definition that holds a value no box offers, as it shows it (%1 its name,
// %2 a line for each setting); the setting's box shows no choice until the user picks one.
inline constexpr const char* kDefinitionChoiceFaults =
    "Definice importu \"%1\" obsahuje hodnotu, kterou žádná volba nenabízí:\r%2\rPole takového nastavení "
    "nemá vybranou žádnou hodnotu: vyberte platnou a definici uložte. Dokud je nastavení zapnuté, import "
    "podle definice nelze spustit.";
// Added for a user who may not choose the setting (%1 its name).
inline constexpr const char* kDefinitionChoiceNeedsRight =
    "Nastavení \"%1\" může vybrat jen uživatel s právem \"zobrazovat nákupní ceny\".";
// OK with a used setting whose box shows no choice (%1 the setting).
inline constexpr const char* kChoiceNotPicked = "Vyberte prosím hodnotu nastavení \"%1\".";
// The notice for a definition of that name holding the faults.
QString DefinitionChoiceFaultsNotice(const QString& name, const std::vector<TImportChoiceFault>& faults);

// The question before a changed definition is left without saving.
inline constexpr const char* kLeaveDefinitionQuestion = "Opustit definici importu bez uložení ?";
// The warning for a typed source file that does not exist.
inline constexpr const char* kSourceFileMissing = "Zdrojový soubor \"%1\" neexistuje.";

// The source kind's open-dialog filter.
QString SourceKindFilter(TImportSourceKind kind);
