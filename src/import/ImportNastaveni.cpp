// The import definition editor and the definition card. The window's controls are the definition
// while it is edited; everything that could be computed apart from them (the text, the source
// reading) lives in ImportDefinition and ImportSources.
#include "import/ImportNastaveni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "import/DBTabulky.h"
#include "import/ImportMain.h"
#include "import/ImportRun.h"
#include "import/ImportSources.h"
#include "platform/data/Field.h"
#include "platform/files/FileUtils.h"
#include "platform/text/MemoText.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

namespace {

// Window title of the definition card.
const char* const kCaption = "Nastavení importu";
// The "..." and "x" buttons beside the fields.
constexpr int kSmallButtonWidth = 28;
// PrepareForType puts this text in the operation label for the item type, replacing the "#" and
// number it wrote first.
const char* const kTypeItems = "import ceníku";
// PrepareForType puts this text in the operation label for the address type.
const char* const kTypeAddresses = "import adresáře firem";
// UpdateSourceControls labels the table row with this text for Access sources, and for the other
// kinds that show the row.
const char* const kTableLabel = "Název zdrojové tabulky";
// UpdateSourceControls labels the table row with this text for an Excel source, where the row
// names a sheet.
const char* const kSheetLabel = "Název zdrojového listu";
const char* const kFromDatabase = "z databáze";
const char* const kFixedValue = "pevná hodnota";
// The table button shows this when no source file is named, because the table list can only come
// from an opened file.
const char* const kFileFirst = "Nejprve vyberte název zdrojového souboru.";
const char* const kCannotOpen = "Zadaný zdrojový soubor se nepodařilo korektně otevřít.";
// Passed to Target in the constructor; Target is the picker for where new items go.
const char* const kSheetFirstNew = "Nejprve vyberte list, do kterého se nové položky zařadí.";
// Passed to SearchIn in the constructor; SearchIn is the picker for the filter's sheet and group.
const char* const kSheetFirstFilter = "Nejprve vyberte list, ve kterém se bude hledat.";
// btnOkClick makes its checks in this order: this one is first, then the unpicked choices, the
// reference, the target and the filter, each ending the click on failure.
const char* const kNameMissing = "Zadejte prosím libovolný název definice.";
// Shown when matching is on but the chosen reference row is unchecked, set to a fixed value or has
// no column name.
const char* const kRefMissing =
    "Položka, podle které se mají záznamy porovnávat (tzv. referenční položka) není ze zdrojové databáze "
    "správně přiřazena.";
// Shown when new items can be created (matching off, or the new-item box ticked) and the target
// sheet or group ID is 0.
const char* const kTargetMissing =
    "Musíte určit, do kterého listu a do které skupiny se mají nové položky zařadit.";
// Shown when the filter is on and its sheet ID is 0.
const char* const kFilterSheetMissing =
    "Musíte určit list, ve kterém bude program referenční položku hledat (nebo filtr vypněte).";
// Shown when the filter is on, its group box is ticked and its group ID is 0.
const char* const kFilterGroupMissing =
    "Musíte určit skupinu, ve které bude program referenční položku hledat (nebo vypněte přepínač \"... ve "
    "skupině\").";
// Shown by ReadSourceStructure while the column names are being read; "\r" breaks the line in the
// message.
const char* const kStructureWorking =
    "Zjišťuji strukturu externí databáze - operace může chvilku trvat\rprosím čekejte...";
// Opens the error message of ReadSourceStructure; the exception's cause and kStructureHint follow,
// separated by blank lines.
const char* const kStructureError = "Při zjišťování struktury databáze došlo k následující chybě:";
const char* const kStructureHint =
    "Poznámka: zkontrolujte, zda nemáte soubor otevřený v nějaké jiné aplikaci (např. MS Excel, apod.).";
// UpdateItemControls shows this in place of the filter's sheet and group rows whenever the filter
// is not in force.
const char* const kFilterOff =
    "filtr je vypnutý - referenční položku bude program hledat v celém ceníku (tzn. ve všech listech)";
// Rich text: the font tag colours the warning about price groups, and "*)" refers to the captions
// that carry that mark.
const char* const kFootNote =
    "Na každé importované položce dojde zároveň k přepočtu prodejních cen (podle nastavení na kartě nebo "
    "nastavení v cen. skupině - <font color=maroon>pozor: parametry definované v cenové skupině mají "
    "přednost!</font>). Proměnné  označené *) proto mohou mít  po přepočtu jinou hodnotu, než je nastavené "
    "v této definici.";

// Characters a column choice shows at the least: column names of price lists and address books
// seldom run longer.
constexpr int kColumnNameChars = 20;

// One filter per source kind as description|pattern pairs. SourceKindFilter indexes this array by
// the kind's number, so its order must follow TImportSourceKind: Access, Excel, dBase, text.
const char* const kSourceFilters[kImportSourceKindCount] = {
    "Soubory Access (*.mdb)|*.mdb|Všechny soubory (*.*)|*.*",
    "Sešity MS Excel (*.xls)|*.xls|Všechny soubory (*.*)|*.*",
    "Soubory dBase (*.dbf)|*.dbf|Všechny soubory (*.*)|*.*",
    "Textové soubory (*.csv)|*.csv|Všechny soubory (*.*)|*.*"};

// The captions and control stems of the item rows.
const char* const kItemCaptions[kItemFieldCount] = {"Popis položky",
                                                    "Katalog",
                                                    "Čárový kód",
                                                    "PLU",
                                                    "Poznámka",
                                                    "Zkratka",
                                                    "Měrná jednotka",
                                                    "Sazba DPH",
                                                    "Obrázek (jméno soub.)",
                                                    "Nák. cena bez DPH",
                                                    "*)",
                                                    "Zákl. prodejní cena *)"};
// Indexed by the address field constants, like kAddressMaxLength; BuildAddressPage puts row f of
// the grid at entry f.
const char* const kAddressCaptions[kAddressFieldCount] = {
    "Název firmy", "Ulice",   "PSČ", "Místo",  "Stát",     "IČ",      "DIČ",
    "Zpráva",      "Telefon", "Fax", "E-mail", "Internet", "EAN kód", "Poznámka"};
// Maximum length of each address row's fixed text. MakeRow applies a limit only when it is
// positive, so the last row (the note) has no limit.
constexpr int kAddressMaxLength[kAddressFieldCount] = {50,  30, 10, 40, 20, 10, 20,
                                                       255, 30, 30, 50, 50, 20, 0};

// The reference entries: the choice's text, the stored value and the row that must map it.
struct TRefEntry {
    // Text of the place in the reference box; the boxes are filled with these texts in this order.
    const char* caption;
    // Written into the hidden program-reference field by btnOkClick and matched by RefIndex when a
    // definition is loaded.
    const char* value;
    // The mapping row that must be checked and read from a column before this entry can serve as
    // the reference.
    int field;
};
// Same order as the list of cbxRefPolCenik, so a box index selects the entry; btnOkClick clamps
// the index to 0..4 for these five entries.
constexpr TRefEntry kItemRefs[] = {{"Katalogu", "KATALOG", ifKatalog},
                                   {"Čár. kódu", "BARCODE", ifBarCode},
                                   {"PLU", "PLU", ifPLU},
                                   {"Zkratky", "ZKRATKA", ifZkratka},
                                   {"Popisu pol.", "POPIS", ifPopis}};
// Same order as the list of cbxRefPolAdr; btnOkClick clamps the index to 0..2.
constexpr TRefEntry kAddressRefs[] = {
    {"IČO", "ICO", afICO}, {"EAN kódu", "EANKOD", afEAN}, {"Názvu", "NAZEV", afNazev}};

// Finds the box position of a stored reference value by exact text. An unknown or empty value
// falls back to place 0. For example, "EAN" against kAddressRefs gives 0 (the IČO entry), because
// only "EANKOD" matches the EAN entry.
template <size_t N>
int RefIndex(const TRefEntry (&refs)[N], const QString& value) {
    for (size_t i = 0; i < N; ++i)
        if (value == QLatin1String(refs[i].value)) return static_cast<int>(i);
    // The fallback place 0 means a definition with an unrecognised reference still opens with the
    // first reference selected.
    return 0;
}

// The description row's controls take the stem "PopisPol"; every other item row takes its field
// stem.
QString ItemControlStem(int field) { return field == ifPopis ? QString("PopisPol") : ItemFieldStem(field); }

// After a pick list closed: what it left current, its ID and the named column into the field, when
// the user picked and the list has a row. The list is closed either way. → true when taken.
bool TakePicked(bool picked, TADOQuery& list, const char* column, QLineEdit* edit, int& id) {
    // All three must hold. A cancelled pick, or a list that is closed or has no rows, leaves id
    // and the field's text as they were.
    const bool taken = picked && list.Active() && !list.IsEmpty();
    if (taken) {
        id = list.FieldByName("ID")->AsInteger();
        edit->setText(list.FieldByName(column)->AsString());
    }
    // The list is closed whether or not a row was taken.
    list.Close();
    return taken;
}

}  // namespace

// Looks up the file-dialog filter by the kind's number in kSourceFilters.
QString SourceKindFilter(TImportSourceKind kind) { return QString::fromUtf8(kSourceFilters[int(kind)]); }

// Builds one mapping row: a checkbox, a column-or-fixed choice, an editable column box and a
// value. Exactly one of cur (numeric) and edt (text) is created, and UpdateRow and Definition test
// which one exists to know the value kind. Object names are a prefix plus the stem; stem "Ulice"
// gives chckUlice, cbxUliceZdroj, cbxUlice and edtUlice.
TMappingRow TfrmImportNastaveni::MakeRow(QWidget* page, const QString& stem, bool numeric, int maxLength) {
    TMappingRow row;
    row.chck = new QCheckBox(page);
    row.chck->setObjectName("chck" + stem);
    row.cbxZdroj =
        Choice(page, QString("cbx" + stem + "Zdroj").toLatin1().constData(), {kFromDatabase, kFixedValue});
    row.cbxColumn = new QComboBox(page);
    row.cbxColumn->setObjectName("cbx" + stem);
    row.cbxColumn->setEditable(true);
    // A column name must be read whole: the box is never narrower than a long name, also when
    // the window opens smaller, and a name put in by the program shows from its start.
    row.cbxColumn->setMinimumContentsLength(kColumnNameChars);
    row.cbxColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QComboBox* column = row.cbxColumn;
    // When text is put in while the user is not typing (for example by SetDefinition or
    // ReadSourceStructure), it is scrolled to its start. While the box has focus the cursor is
    // left where the user put it.
    connect(column, &QComboBox::editTextChanged, column, [column] {
        if (!column->lineEdit()->hasFocus()) column->lineEdit()->setCursorPosition(0);
    });
    if (numeric) {
        row.cur = new TCurrencyEdit(page);
        row.cur->setObjectName("cur" + stem);
        // Thousands grouped, two decimals, negatives shown with a minus sign.
        row.cur->SetDisplayFormat(",0.00;-,0.00");
    } else {
        row.edt = new QLineEdit(page);
        row.edt->setObjectName("edt" + stem);
        // A maxLength of 0 leaves the field unlimited.
        if (maxLength > 0) row.edt->setMaxLength(maxLength);
    }
    return row;
}

// Builds the price-list page: the mapping grid on the left with stretch 3, and the matching,
// target and settings boxes on the right with stretch 2. Every control that affects another is
// then connected to UpdateItemControls.
QWidget* TfrmImportNastaveni::BuildItemPage() {
    auto* page = new QWidget(pgcMain);
    page->setObjectName("tsCenik");
    auto* layout = new QHBoxLayout(page);

    auto* mapping = new QGroupBox(QString::fromUtf8("Přiřazení proměnných:"), page);
    auto* grid = new QGridLayout(mapping);
    cbxTypHodnoty = Choice(mapping, "cbxTypHodnoty", ImportChoiceTexts(TImportChoice::TypHodnota));
    cbxProdCenaTypCeny =
        Choice(mapping, "cbxProdCenaTypCeny", ImportChoiceTexts(TImportChoice::ProdCenaTypCeny));
    // Row f of the grid holds field f; ItemRows is indexed by the same field constants.
    for (int f = 0; f < kItemFieldCount; ++f) {
        TMappingRow& row = ItemRows[f];
        row = MakeRow(mapping, ItemControlStem(f), ItemFieldNumeric(f), 0);
        row.chck->setText(QString::fromUtf8(kItemCaptions[f]));
        auto* caption = new QHBoxLayout;
        caption->addWidget(row.chck);
        // The value row carries its kind box in front of its checkbox, in the caption cell.
        if (f == ifHodnota) caption->insertWidget(0, cbxTypHodnoty);
        grid->addLayout(caption, f, 0);
        grid->addWidget(row.cbxZdroj, f, 1);
        // The column box and the value share column 2 of the grid; UpdateRow shows only one of
        // them, depending on the row's source choice.
        grid->addWidget(row.cbxColumn, f, 2);
        grid->addWidget(row.edt ? static_cast<QWidget*>(row.edt) : row.cur, f, 2);
        // Only the sale-price row gets the price-type box, in column 3.
        if (f == ifProdCena) {
            auto* type = new QHBoxLayout;
            type->addWidget(new QLabel(">>> typ ceny", mapping));
            type->addWidget(cbxProdCenaTypCeny);
            grid->addLayout(type, f, 3);
        }
    }
    layout->addWidget(mapping, 3);

    auto* right = new QVBoxLayout;
    auto* items = new QGroupBox(QString::fromUtf8("Položky"), page);
    auto* it = new QGridLayout(items);
    rbPorovnavat = new QRadioButton(QString::fromUtf8("porovnávat podle"), items);
    rbPorovnavat->setObjectName("rbPorovnavat");
    rbNeporovnavat = new QRadioButton(QString::fromUtf8("neporovnávat (přidat vše jako nové)"), items);
    rbNeporovnavat->setObjectName("rbNeporovnavat");
    cbxRefPolCenik =
        Choice(items, "cbxRefPolCenik", {"Katalogu", "Čár. kódu", "PLU", "Zkratky", "Popisu pol."});
    lblRefPolCenik = new QLabel(QString::fromUtf8("[referenční položka]"), items);
    it->addWidget(rbPorovnavat, 0, 0);
    it->addWidget(cbxRefPolCenik, 0, 1);
    it->addWidget(lblRefPolCenik, 1, 1);
    it->addWidget(rbNeporovnavat, 2, 0, 1, 2);
    // The filter limits where an existing item is looked up; it only has meaning while matching is
    // on.
    chckFiltr = CheckOption(items, "chckFiltr", "filtr - hledat referenční položku pouze...");
    it->addWidget(chckFiltr, 3, 0, 1, 2);
    lblFiltrVypnuty = new QLabel(QString::fromUtf8(kFilterOff), items);
    lblFiltrVypnuty->setObjectName("lblFiltrVypnuty");
    lblFiltrVypnuty->setWordWrap(true);
    it->addWidget(lblFiltrVypnuty, 4, 0, 1, 3);
    chckHledatVListu = CheckOption(items, "chckHledatVListu", "... v listu");
    edtHledatList = ReadOnlyEntry(items, "edtHledatList");
    btnHledatList = SmallButton(items, "btnHledatList", "...", kSmallButtonWidth);
    chckHledatVeSkup = CheckOption(items, "chckHledatVeSkup", "... ve skupině");
    edtHledatSkup = ReadOnlyEntry(items, "edtHledatSkup");
    btnHledatSkup = SmallButton(items, "btnHledatSkup", "...", kSmallButtonWidth);
    it->addWidget(chckHledatVListu, 5, 0);
    it->addWidget(edtHledatList, 5, 1);
    it->addWidget(btnHledatList, 5, 2);
    it->addWidget(chckHledatVeSkup, 6, 0);
    it->addWidget(edtHledatSkup, 6, 1);
    it->addWidget(btnHledatSkup, 6, 2);
    right->addWidget(items);

    auto* target = new QGroupBox(page);
    auto* tg = new QGridLayout(target);
    chckNovaPolozka = CheckOption(target, "chckNovaPolozka", "nebude-li položka nalezena, vytvoř novou");
    lblZarazeni = new QLabel(QString::fromUtf8("Zařazení nových položek"), target);
    lblZarazeni->setObjectName("lblZarazeni");
    // The new-item checkbox and the placement label share one cell; UpdateItemControls shows the
    // checkbox only while matching and the label only without matching.
    tg->addWidget(chckNovaPolozka, 0, 0, 1, 3);
    tg->addWidget(lblZarazeni, 0, 0, 1, 3);
    edtList = ReadOnlyEntry(target, "edtList");
    btnList = SmallButton(target, "btnList", "...", kSmallButtonWidth);
    edtSkup = ReadOnlyEntry(target, "edtSkup");
    btnSkup = SmallButton(target, "btnSkup", "...", kSmallButtonWidth);
    tg->addWidget(new QLabel(QString::fromUtf8("Zařadit do listu"), target), 1, 0);
    tg->addWidget(edtList, 1, 1);
    tg->addWidget(btnList, 1, 2);
    tg->addWidget(new QLabel(QString::fromUtf8(">>> do skupiny"), target), 2, 0);
    tg->addWidget(edtSkup, 2, 1);
    tg->addWidget(btnSkup, 2, 2);
    right->addWidget(target);

    auto* settings = new QGroupBox(QString::fromUtf8("Na importované položky ceníku nastavit"), page);
    auto* st = new QGridLayout(settings);
    chckNastavNaNove = CheckOption(settings, "chckNastavNaNove", "pouze na nově vytvořené");
    st->addWidget(chckNastavNaNove, 0, 1, 1, 3);
    chckCenSkup = CheckOption(settings, "chckCenSkup", "Cenovou skupinu");
    edtCenSkup = ReadOnlyEntry(settings, "edtCenSkup");
    btnCenSkup = SmallButton(settings, "btnCenSkup", "...", kSmallButtonWidth);
    // The "x" button clears the price group and its ID.
    btnCenSkupX = SmallButton(settings, "btnCenSkupX", "x", kSmallButtonWidth);
    st->addWidget(chckCenSkup, 1, 0);
    st->addWidget(edtCenSkup, 1, 1);
    st->addWidget(btnCenSkup, 1, 2);
    st->addWidget(btnCenSkupX, 1, 3);
    chckIdentif = CheckOption(settings, "chckIdentif", "Identifikátory");
    // Editable as well as pickable; the text is limited to 255 characters.
    edtIdentif = TextEntry(settings, "edtIdentif", 255);
    btnIdentif = SmallButton(settings, "btnIdentif", "...", kSmallButtonWidth);
    st->addWidget(chckIdentif, 2, 0);
    st->addWidget(edtIdentif, 2, 1);
    st->addWidget(btnIdentif, 2, 2);
    chckZaokrouhleni = CheckOption(settings, "chckZaokrouhleni", "Zaokrouhlení při výpočtu *)");
    cbxZaokrouhleni =
        Choice(settings, "cbxZaokrouhleni", ImportChoiceTexts(TImportChoice::ValueZaokrouhleni));
    st->addWidget(chckZaokrouhleni, 3, 0);
    st->addWidget(cbxZaokrouhleni, 3, 1);
    chckTypCeny = CheckOption(settings, "chckTypCeny", "Typ ceny *)");
    cbxTypCeny = Choice(settings, "cbxTypCeny", ImportChoiceTexts(TImportChoice::ValueTypCeny));
    st->addWidget(chckTypCeny, 4, 0);
    st->addWidget(cbxTypCeny, 4, 1);
    chckPrepocitat = CheckOption(settings, "chckPrepocitat", "cenu aut. přepočítat *)");
    cbxPrepocitat = Choice(settings, "cbxPrepocitat", ImportChoiceTexts(TImportChoice::ValuePrepocitat));
    cbxPrepocPodle = Choice(settings, "cbxPrepocPodle", ImportChoiceTexts(TImportChoice::ValuePrepocPodle));
    st->addWidget(chckPrepocitat, 5, 0);
    st->addWidget(cbxPrepocitat, 5, 1);
    st->addWidget(new QLabel("podle", settings), 5, 2);
    st->addWidget(cbxPrepocPodle, 5, 3);
    // Explains the purchase-price right; UpdateItemControls shows it only to users who lack that
    // right.
    lblNakupniPravo = WrappedText(settings, QString::fromUtf8(kPurchasePricingRight));
    lblNakupniPravo->setObjectName("lblNakupniPravo");
    st->addWidget(lblNakupniPravo, 6, 0, 1, 4);
    right->addWidget(settings);
    auto* note = new QLabel(QString::fromUtf8(kFootNote), page);
    note->setWordWrap(true);
    right->addWidget(note);
    right->addStretch();
    layout->addLayout(right, 2);

    // Every control of the page keeps the rules between them.
    auto update = [this] { UpdateItemControls(); };
    // Each change re-derives every state of the page from scratch, so the order in which controls
    // change never matters.
    for (TMappingRow& row : ItemRows) {
        connect(row.chck, &QCheckBox::toggled, this, update);
        connect(row.cbxZdroj, &QComboBox::currentIndexChanged, this, update);
    }
    connect(cbxTypHodnoty, &QComboBox::currentIndexChanged, this, update);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             rbPorovnavat, rbNeporovnavat, chckFiltr, chckHledatVeSkup, chckNovaPolozka, chckNastavNaNove,
             chckCenSkup, chckIdentif, chckZaokrouhleni, chckTypCeny, chckPrepocitat})
        connect(b, &QAbstractButton::toggled, this, update);
    // The filter always searches one sheet: its sheet box cannot be cleared.
    connect(chckHledatVListu, &QCheckBox::clicked, this, [this] { chckHledatVListu->setChecked(true); });
    // The two pickers write the names of their chosen sheet and group into these read-only fields.
    Target.ShowIn(edtList, edtSkup);
    SearchIn.ShowIn(edtHledatList, edtHledatSkup);
    connect(btnList, &QPushButton::clicked, this, [this] { Target.PickSheet(); });
    connect(btnSkup, &QPushButton::clicked, this, [this] { Target.PickGroup(); });
    connect(btnHledatList, &QPushButton::clicked, this, [this] { SearchIn.PickSheet(); });
    connect(btnHledatSkup, &QPushButton::clicked, this, [this] { SearchIn.PickGroup(); });
    // A confirmed pick stores the group's ID in IDCenSkup and its Zkratka in the field; a
    // cancelled pick leaves both as they were.
    connect(btnCenSkup, &QPushButton::clicked, this, [this] {
        TakePicked(ShowPriceGroupList(TListUse::Pick, IDCenSkup, false) == TShowResult::Ok,
                   MainData().adqCenSkup, "Zkratka", edtCenSkup, IDCenSkup);
    });
    // Clears the group: the shown text and the ID together.
    connect(btnCenSkupX, &QPushButton::clicked, this, [this] {
        edtCenSkup->clear();
        IDCenSkup = 0;
    });
    // The identifier list is edited in its own dialog, starting from the field's text; a cancel
    // leaves the field unchanged.
    connect(btnIdentif, &QPushButton::clicked, this, [this] {
        QString list;
        if (EditIdentifierList(edtIdentif->text(), list, TIdentifierEdit::Interactive) == TShowResult::Ok)
            edtIdentif->setText(list);
    });
    return page;
}

// Same layout as the item page, except that every row is text limited by kAddressMaxLength, and no
// row depends on the purchase-price right.
QWidget* TfrmImportNastaveni::BuildAddressPage() {
    auto* page = new QWidget(pgcMain);
    page->setObjectName("tsAdresar");
    auto* layout = new QHBoxLayout(page);
    auto* mapping = new QGroupBox(QString::fromUtf8("Přiřazení proměnných:"), page);
    auto* grid = new QGridLayout(mapping);
    for (int f = 0; f < kAddressFieldCount; ++f) {
        TMappingRow& row = AddressRows[f];
        row = MakeRow(mapping, AddressFieldStem(f), false, kAddressMaxLength[f]);
        row.chck->setText(QString::fromUtf8(kAddressCaptions[f]));
        grid->addWidget(row.chck, f, 0);
        grid->addWidget(row.cbxZdroj, f, 1);
        grid->addWidget(row.cbxColumn, f, 2);
        // The column box and the text value share column 2 of the grid; UpdateRow shows one of
        // them.
        grid->addWidget(row.edt, f, 2);
    }
    layout->addWidget(mapping, 3);

    auto* right = new QVBoxLayout;
    auto* addresses = new QGroupBox("Adresy", page);
    auto* ad = new QGridLayout(addresses);
    rbPorovnavatAdr = new QRadioButton(QString::fromUtf8("porovnávat podle"), addresses);
    rbPorovnavatAdr->setObjectName("rbPorovnavatAdr");
    rbNeporovnavatAdr = new QRadioButton(QString::fromUtf8("neporovnávat (přidat vše jako nové)"), addresses);
    rbNeporovnavatAdr->setObjectName("rbNeporovnavatAdr");
    cbxRefPolAdr = Choice(addresses, "cbxRefPolAdr", {"IČO", "EAN kódu", "Názvu"});
    lblRefPolAdr = new QLabel(QString::fromUtf8("[referenční položka]"), addresses);
    chckNovaAdresa = CheckOption(addresses, "chckNovaAdresa", "nebude-li adr. nalezena, vytvoř novou");
    ad->addWidget(rbPorovnavatAdr, 0, 0);
    ad->addWidget(cbxRefPolAdr, 0, 1);
    ad->addWidget(lblRefPolAdr, 1, 1);
    ad->addWidget(rbNeporovnavatAdr, 2, 0, 1, 2);
    ad->addWidget(chckNovaAdresa, 3, 0, 1, 2);
    right->addWidget(addresses);
    auto* settings = new QGroupBox(QString::fromUtf8("Na import. adresy nastavit"), page);
    auto* st = new QGridLayout(settings);
    chckCenHladAdr = CheckOption(settings, "chckCenHladAdr", "Cenovou hladinu");
    edtCenHladAdr = ReadOnlyEntry(settings, "edtCenHladAdr");
    btnCenHladAdr = SmallButton(settings, "btnCenHladAdr", "...", kSmallButtonWidth);
    btnCenHladAdr->setToolTip(QString::fromUtf8("Výběr cenové hladiny"));
    btnCenHladAdrX = SmallButton(settings, "btnCenHladAdrX", "x", kSmallButtonWidth);
    btnCenHladAdrX->setToolTip(QString::fromUtf8("Zrušení cenové hladiny"));
    chckNastavNaNoveAdr = CheckOption(settings, "chckNastavNaNoveAdr", "pouze na nově vytvořené");
    st->addWidget(chckCenHladAdr, 0, 0);
    st->addWidget(edtCenHladAdr, 0, 1);
    st->addWidget(btnCenHladAdr, 0, 2);
    st->addWidget(btnCenHladAdrX, 0, 3);
    st->addWidget(chckNastavNaNoveAdr, 1, 0, 1, 4);
    right->addWidget(settings);
    right->addStretch();
    layout->addLayout(right, 2);

    auto update = [this] { UpdateAddressControls(); };
    for (TMappingRow& row : AddressRows) {
        connect(row.chck, &QCheckBox::toggled, this, update);
        connect(row.cbxZdroj, &QComboBox::currentIndexChanged, this, update);
    }
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             rbPorovnavatAdr, rbNeporovnavatAdr, chckNovaAdresa, chckCenHladAdr, chckNastavNaNoveAdr})
        connect(b, &QAbstractButton::toggled, this, update);
    // The price-level list opens from the shown Zkratka; a confirmed pick stores the level's ID in
    // IDCenHlad.
    connect(btnCenHladAdr, &QPushButton::clicked, this, [this] {
        TakePicked(ShowPriceLevelList(TListUse::Pick, edtCenHladAdr->text(), false, false) == TShowResult::Ok,
                   MainData().adqCenHlad, "Zkratka", edtCenHladAdr, IDCenHlad);
    });
    // Clears the price level: the shown text and the ID together.
    connect(btnCenHladAdrX, &QPushButton::clicked, this, [this] {
        edtCenHladAdr->clear();
        IDCenHlad = 0;
    });
    return page;
}

TfrmImportNastaveni::TfrmImportNastaveni(QWidget* parent)
    : TVnDialog(parent), Target(kSheetFirstNew), SearchIn(kSheetFirstFilter) {
    setObjectName("frmImportNastaveni");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QString::fromUtf8("Název definice"), this), 0, 0);
    // A definition name is limited to 50 characters.
    edtNazev = TextEntry(this, "edtNazev", 50);
    top->addWidget(edtNazev, 0, 1);
    btnPoznamka = new QPushButton(QString::fromUtf8("Poznámka"), this);
    btnPoznamka->setObjectName("btnPoznamka");
    top->addWidget(btnPoznamka, 0, 2);
    top->addWidget(new QLabel(QString::fromUtf8("Typ operace"), this), 1, 0);
    lblTypOperace = new QLabel(this);
    lblTypOperace->setObjectName("lblTypOperace");
    top->addWidget(lblTypOperace, 1, 1);
    top->addWidget(new QLabel(QString::fromUtf8("Zdroj dat"), this), 2, 0);
    QStringList kinds;
    for (int k = 0; k < kImportSourceKindCount; ++k) kinds << SourceKindCaption(TImportSourceKind(k));
    cbxTypSouboru = Choice(this, "cbxTypSouboru", kinds);
    top->addWidget(cbxTypSouboru, 2, 1);
    top->addWidget(new QLabel(QString::fromUtf8("Název zdrojového souboru"), this), 3, 0);
    edtNazevSouboru = TextEntry(this, "edtNazevSouboru");
    top->addWidget(edtNazevSouboru, 3, 1);
    btnNazevSouboru = SmallButton(this, "btnNazevSouboru", "...", kSmallButtonWidth);
    top->addWidget(btnNazevSouboru, 3, 2);
    lblNazevTabulky = new QLabel(QString::fromUtf8(kTableLabel), this);
    lblNazevTabulky->setObjectName("lblNazevTabulky");
    top->addWidget(lblNazevTabulky, 4, 0);
    edtNazevTabulky = TextEntry(this, "edtNazevTabulky");
    top->addWidget(edtNazevTabulky, 4, 1);
    btnNazevTabulky = SmallButton(this, "btnNazevTabulky", "...", kSmallButtonWidth);
    top->addWidget(btnNazevTabulky, 4, 2);
    // Hidden holders of the reference pair. btnOkClick writes them from the chosen reference row,
    // SetDefinition fills them from a stored definition, and Definition reads them back.
    edtRefPolProgram = TextEntry(this, "edtRefPolProgram");
    edtRefPolProgram->hide();
    edtRefPolDB = TextEntry(this, "edtRefPolDB");
    edtRefPolDB->hide();
    layout->addLayout(top);

    // Pages are added in this order: items, raw text, addresses. The constants pgItems, pgRaw and
    // pgAddresses used by PrepareForType must follow this order.
    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName("pgcMain");
    pgcMain->addWidget(BuildItemPage());
    // The raw definition text. It is the page shown for other types, the text LoadImportDefinition
    // parses, and the text SaveImportDefinition rewrites.
    memNastaveni = MemoEntry(pgcMain, "memNastaveni");
    memNastaveni->setLineWrapMode(QPlainTextEdit::NoWrap);
    pgcMain->addWidget(memNastaveni);
    pgcMain->addWidget(BuildAddressPage());
    layout->addWidget(pgcMain, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch();
    btnOk = AddButton(this, foot, "btnOk", "OK");
    btnStorno = AddButton(this, foot, "btnStorno", "Storno");
    btnNapoveda = AddButton(this, foot, "btnNapoveda", QString::fromUtf8("Nápověda"));
    layout->addLayout(foot);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnStorno, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic("pgImport.htm"); });
    connect(btnPoznamka, &QPushButton::clicked, this, [this] { btnPoznamkaClick(); });
    connect(btnNazevSouboru, &QPushButton::clicked, this, [this] { btnNazevSouboruClick(); });
    // A typed file name takes effect when editing finishes; edtNazevSouboruExit skips a name whose
    // columns are already loaded.
    connect(edtNazevSouboru, &QLineEdit::editingFinished, this, [this] { edtNazevSouboruExit(); });
    connect(btnNazevTabulky, &QPushButton::clicked, this, [this] { btnNazevTabulkyClick(); });
    // A new source kind can hide or show the table row and re-derive a dBase or text table name,
    // so the page of the current type is updated.
    connect(cbxTypSouboru, &QComboBox::currentIndexChanged, this, [this] {
        if (TypOperace == TImportType::Addresses)
            UpdateAddressControls();
        else
            UpdateItemControls();
    });
    // Starts on the item page with empty fields and defaults, before any card loads a definition.
    PrepareForType(TImportType::Items);
}

// A box with no choice (index -1) reads as the first kind; the clamp also keeps a larger index
// inside the enum.
TImportSourceKind TfrmImportNastaveni::SourceKind() const {
    return TImportSourceKind(std::clamp(cbxTypSouboru->currentIndex(), 0, kImportSourceKindCount - 1));
}

// Resets the window for a fresh card: the type's page, its mapping and its defaults, then the
// shared top fields. The label first gets "#" and the type's number; only a type without a page
// keeps this, so a type numbered 5 shows "#5".
void TfrmImportNastaveni::PrepareForType(TImportType type) {
    TypOperace = type;
    lblTypOperace->setText("#" + QString::number(int(type)));
    if (type == TImportType::Items) {
        pgcMain->setCurrentIndex(pgItems);
        lblTypOperace->setText(QString::fromUtf8(kTypeItems));
        ClearItemMapping(true);
        ResetItemDefaults();
    } else if (type == TImportType::Addresses) {
        pgcMain->setCurrentIndex(pgAddresses);
        lblTypOperace->setText(QString::fromUtf8(kTypeAddresses));
        ClearAddressMapping(true);
        ResetAddressDefaults();
    } else {
        pgcMain->setCurrentIndex(pgRaw);
    }
    edtNazev->clear();
    memPopis.clear();
    memNastaveni->clear();
    edtNazevSouboru->clear();
    edtNazevTabulky->clear();
    // When this actually changes the index, the connected handler re-runs the page update.
    cbxTypSouboru->setCurrentIndex(0);
}

// Empties each column box's list. With full, the typed column names, the fixed values, both
// pickers and the price group are cleared too. Without full, each row's name is put back, so a
// re-read of the columns keeps every row's choice.
void TfrmImportNastaveni::ClearItemMapping(bool full) {
    for (TMappingRow& row : ItemRows) {
        const QString text = row.cbxColumn->currentText();
        row.cbxColumn->clear();
        row.cbxColumn->setEditText(full ? QString() : text);
        if (!full) continue;
        if (row.edt) row.edt->clear();
        // Only one of edt and cur exists for a row, hence the two tests.
        if (row.cur) row.cur->SetValue(0);
    }
    if (!full) return;
    Target.Clear();
    SearchIn.Clear();
    IDCenSkup = 0;
    for (QLineEdit* e : {edtCenSkup, edtIdentif}) e->clear();
}

// Same as ClearItemMapping for address rows, which always have edt. With full, the price level
// text and its ID are cleared.
void TfrmImportNastaveni::ClearAddressMapping(bool full) {
    for (TMappingRow& row : AddressRows) {
        const QString text = row.cbxColumn->currentText();
        row.cbxColumn->clear();
        row.cbxColumn->setEditText(full ? QString() : text);
        if (full) row.edt->clear();
    }
    if (!full) return;
    IDCenHlad = 0;
    edtCenHladAdr->clear();
}

// Item defaults: no matching, the first reference, new items allowed, every row unchecked and
// reading from a column, every choice on place 0, and every option off except the filter's sheet
// box.
void TfrmImportNastaveni::ResetItemDefaults() {
    rbNeporovnavat->setChecked(true);
    cbxRefPolCenik->setCurrentIndex(0);
    chckNovaPolozka->setChecked(true);
    for (TMappingRow& row : ItemRows) {
        row.chck->setChecked(false);
        row.cbxZdroj->setCurrentIndex(0);
    }
    for (QComboBox* c :
         {cbxTypHodnoty, cbxProdCenaTypCeny, cbxZaokrouhleni, cbxTypCeny, cbxPrepocitat, cbxPrepocPodle})
        c->setCurrentIndex(0);
    // held_ is emptied so that KeepHidden and the choice-fault checks start from a definition
    // holding nothing; SetDefinition replaces it when a stored definition is loaded.
    held_ = TImportDefinition();
    for (QCheckBox* c : {chckFiltr, chckHledatVeSkup, chckNastavNaNove, chckCenSkup, chckIdentif,
                         chckZaokrouhleni, chckTypCeny, chckPrepocitat})
        c->setChecked(false);
    // The filter always searches within one sheet, so this box is kept ticked.
    chckHledatVListu->setChecked(true);
    UpdateItemControls();
}

void TfrmImportNastaveni::ResetAddressDefaults() {
    rbNeporovnavatAdr->setChecked(true);
    cbxRefPolAdr->setCurrentIndex(0);
    chckNovaAdresa->setChecked(true);
    for (TMappingRow& row : AddressRows) {
        row.chck->setChecked(false);
        row.cbxZdroj->setCurrentIndex(0);
    }
    // The price-level boxes stay as the previous card of this wizard left them.
    UpdateAddressControls();
}

// Shared by both pages: re-derives the table name for dBase and text sources and shows the table
// row only where the user chooses a table or sheet.
void TfrmImportNastaveni::UpdateSourceControls() {
    const TImportSourceKind kind = SourceKind();
    // For dBase and text sources the table name follows from the file name and is rewritten on
    // every update, so typing there has no lasting effect.
    if (kind == TImportSourceKind::DBase) edtNazevTabulky->setText(DbfTableName(edtNazevSouboru->text()));
    if (kind == TImportSourceKind::Text) edtNazevTabulky->setText(TextTableName(edtNazevSouboru->text()));
    // Only Access and Excel let the user pick a table or sheet.
    const bool tableRow = kind == TImportSourceKind::Access || kind == TImportSourceKind::Excel;
    lblNazevTabulky->setVisible(tableRow);
    edtNazevTabulky->setVisible(tableRow);
    btnNazevTabulky->setVisible(tableRow);
    lblNazevTabulky->setText(QString::fromUtf8(kind == TImportSourceKind::Excel ? kSheetLabel : kTableLabel));
}

namespace {

// A row the user may not set is greyed whole and shows no value: its column and fixed value are the
// definition's, and a number there would be a purchase price or a margin he may not see.
void UpdateRow(TMappingRow& row, bool offered = true) {
    // A row counts as on only when it is checked and the user may set it.
    const bool on = row.chck->isChecked() && offered;
    // Compares with TFieldSource::Fixed, so the source box's places must follow that enum.
    const bool fixed = row.cbxZdroj->currentIndex() == int(TFieldSource::Fixed);
    QWidget* value = row.edt ? static_cast<QWidget*>(row.edt) : row.cur;
    // When offered, the checkbox stays enabled even while the row is off, so the user can switch
    // it on.
    row.chck->setEnabled(offered);
    row.cbxColumn->setEnabled(on);
    row.cbxZdroj->setEnabled(on);
    value->setEnabled(on);
    // Exactly one of the column box and the value is visible, chosen by the source and regardless
    // of whether the row is on.
    row.cbxColumn->setVisible(!fixed);
    value->setVisible(fixed);
    // An empty tooltip on an offered row clears a reason set by an earlier update.
    const QString why = offered ? QString() : QString::fromUtf8(kPurchasePricingRight);
    for (QWidget* w : std::initializer_list<QWidget*>{row.chck, row.cbxZdroj, row.cbxColumn, value})
        w->setToolTip(why);
}

// Empties what a row the user may not set shows; its values stay the definition's.
void BlankRow(TMappingRow& row) {
    // The edit text is set only when something shows; the box's list is kept.
    if (!row.cbxColumn->currentText().isEmpty()) row.cbxColumn->setEditText(QString());
    if (row.edt) row.edt->clear();
    if (row.cur) row.cur->clear();
}

// Offers a place of a choice box or greys it in the list; the arrow keys pass over a greyed one.
void OfferPlace(QComboBox* box, int place, bool offered) {
    // A box whose model is not a QStandardItemModel, or a place beyond the list, is left as it is.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (QStandardItem* item = model ? model->item(place) : nullptr) item->setEnabled(offered);
}

// The mapping rows that set a sale price through the purchase price.
bool PurchasePricingRow(int field) { return field == ifNakCena || field == ifHodnota; }

// Whether the user may choose the setting: the kinds tell how a sale price follows the purchase
// price, so they are only for a user with the right.
bool ChoiceOffered(TImportChoice choice) {
    // With the right every choice is offered; without it, all but the value kind and the
    // recalculation basis are offered.
    return MayPriceFromPurchasePrices() ||
           (choice != TImportChoice::TypHodnota && choice != TImportChoice::ValuePrepocPodle);
}

}  // namespace

// Re-derives the enabled, visible and tooltip states of the item page from its controls and the
// user's purchase-price right. Where a rule demands it, it also changes values: it clears the two
// right-bound choices and the hidden rows, unticks the filter without matching, and turns a
// forbidden "yes" recalculation to "no".
void TfrmImportNastaveni::UpdateItemControls() {
    UpdateSourceControls();
    const bool right = MayPriceFromPurchasePrices();
    // With the right every row is offered; without it, the purchase-price and value rows are
    // greyed.
    for (int f = 0; f < kItemFieldCount; ++f) UpdateRow(ItemRows[f], right || !PurchasePricingRow(f));
    // Neither kind is shown to a user without the right: they tell how a sale price follows the
    // purchase price.
    for (TImportChoice c : {TImportChoice::TypHodnota, TImportChoice::ValuePrepocPodle}) {
        QComboBox* box = ChoiceBox(c);
        box->setToolTip(right ? QString() : QString::fromUtf8(kPurchasePricingRight));
        // Index -1 shows no choice. Definition then reads place 0, and KeepHidden puts back the
        // value the definition held.
        if (!right && box->currentIndex() != -1) box->setCurrentIndex(-1);
    }
    // The value kind can only be chosen while the value row is on and the user has the right.
    cbxTypHodnoty->setEnabled(ItemRows[ifHodnota].chck->isChecked() && right);
    // A fixed value imported as a rabat is a share of the sale price, up to the whole of it.
    LimitField(*ItemRows[ifHodnota].cur, cbxTypHodnoty->currentIndex() == int(TImportValueKind::Rabat)
                                             ? TValueKind::Rabat
                                             : TValueKind::Percent);
    // Last of the row's settings: setting a field's limits shows its value again.
    if (!right)
        for (int f = 0; f < kItemFieldCount; ++f)
            if (PurchasePricingRow(f)) BlankRow(ItemRows[f]);
    // The price type only matters while the sale-price row is on.
    cbxProdCenaTypCeny->setEnabled(ItemRows[ifProdCena].chck->isChecked());
    btnCenSkup->setEnabled(chckCenSkup->isChecked());
    btnCenSkupX->setEnabled(chckCenSkup->isChecked());
    btnIdentif->setEnabled(chckIdentif->isChecked());
    cbxZaokrouhleni->setEnabled(chckZaokrouhleni->isChecked());
    cbxTypCeny->setEnabled(chckTypCeny->isChecked());
    cbxPrepocitat->setEnabled(chckPrepocitat->isChecked());
    // A user without the right may switch the recalculation off, never on: "ano" is offered to him
    // only where the definition switched it on already, and a tick of his comes with "ne".
    const bool mayRecalculate = right || SwitchesRecalculationOn(held_);
    OfferPlace(cbxPrepocitat, int(TImportRecalculate::Yes), mayRecalculate);
    if (!mayRecalculate && chckPrepocitat->isChecked() &&
        cbxPrepocitat->currentIndex() == int(TImportRecalculate::Yes))
        cbxPrepocitat->setCurrentIndex(int(TImportRecalculate::No));
    // A run of a user without the purchase-price right never writes the kind of a stored item, and
    // his new items take the kind the definition holds: the box is not offered to him.
    cbxPrepocPodle->setEnabled(chckPrepocitat->isChecked() && right);
    lblNakupniPravo->setVisible(!right);

    // Matching decides whether the reference choice, the new-item box and the filter mean
    // anything.
    const bool matching = rbPorovnavat->isChecked();
    cbxRefPolCenik->setEnabled(matching);
    lblRefPolCenik->setEnabled(matching);
    chckNovaPolozka->setVisible(matching);
    lblZarazeni->setVisible(!matching);
    // Without matching every row is a new item, whatever the box said.
    const bool newItems = !matching || chckNovaPolozka->isChecked();
    // The target sheet and group can be picked only when new items can arise.
    btnList->setEnabled(newItems);
    btnSkup->setEnabled(newItems);

    chckFiltr->setEnabled(matching);
    // Without matching the filter is also unticked, so no filter is stored for a run that looks
    // nothing up.
    if (!matching) chckFiltr->setChecked(false);
    lblFiltrVypnuty->setEnabled(matching);
    // The filter is in force only when it is ticked and matching allows it; only then are its
    // sheet and group rows shown.
    const bool filter = chckFiltr->isChecked() && chckFiltr->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{chckHledatVListu, edtHledatList, btnHledatList,
                                                      chckHledatVeSkup, edtHledatSkup, btnHledatSkup})
        w->setVisible(filter);
    // The filter's group picker works only while "in group" is ticked.
    btnHledatSkup->setEnabled(chckHledatVeSkup->isChecked());
    lblFiltrVypnuty->setVisible(!filter);
}

// The address counterpart of UpdateItemControls. Every row is offered; the price-level buttons
// follow their checkbox; the reference and new-address box follow matching.
void TfrmImportNastaveni::UpdateAddressControls() {
    UpdateSourceControls();
    for (TMappingRow& row : AddressRows) UpdateRow(row);
    btnCenHladAdr->setEnabled(chckCenHladAdr->isChecked());
    btnCenHladAdrX->setEnabled(chckCenHladAdr->isChecked());
    const bool matching = rbPorovnavatAdr->isChecked();
    cbxRefPolAdr->setEnabled(matching);
    lblRefPolAdr->setEnabled(matching);
    chckNovaAdresa->setVisible(matching);
}

// On a programmatic show (a card opening), focuses the name, brings the page states up to date and
// takes the snapshots that reject and edtNazevSouboruExit compare against.
void TfrmImportNastaveni::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Shown again after the program was minimised, the window keeps what it was shown with.
    if (event->spontaneous()) return;
    edtNazev->setFocus();
    if (TypOperace == TImportType::Items)
        UpdateItemControls();
    else
        UpdateAddressControls();
    // Taken after the update, because the update can change values (for example blanked rows), and
    // those must not count as the user's changes.
    shownForm_ = SavedForm();
    // The file whose columns are loaded; leaving the file field with this name reads nothing
    // again.
    columnsFile_ = edtNazevSouboru->text().trimmed();
}

// The name, note and definition text joined by newlines. For items and addresses the text is
// written anew from the controls, so two forms compare equal exactly when they would store the
// same definition.
QString TfrmImportNastaveni::SavedForm() const {
    const bool written = TypOperace == TImportType::Items || TypOperace == TImportType::Addresses;
    return QStringList{
        edtNazev->text(), memPopis,
        written ? WriteImportDefinition(Definition(), TypOperace) : memNastaveni->toPlainText()}
        .join('\n');
}

// Storno, Escape and closing the window all come here; an editable, visible card with changes asks
// before it closes.
void TfrmImportNastaveni::reject() {
    // A definition that may only be viewed has nothing to lose.
    if (!DefinitionReadOnly && isVisible() && SavedForm() != shownForm_ &&
        !AskQuestion(QString::fromUtf8(kLeaveDefinitionQuestion)))
        return;
    TVnDialog::reject();
}

// Reads the window into a definition for the current type. Address types fill the address part and
// return early. Item types read both pickers' IDs, every row and every choice, then add the held
// choice faults that are still in use and, without the right, restore the hidden parts from held_.
TImportDefinition TfrmImportNastaveni::Definition() const {
    TImportDefinition d;
    d.Source = SourceKind();
    d.FileName = edtNazevSouboru->text();
    d.TableName = edtNazevTabulky->text();
    d.RefField = edtRefPolProgram->text();
    d.RefDBField = edtRefPolDB->text();
    auto readRow = [](const TMappingRow& row, TMappedField& f) {
        f.Check = row.chck->isChecked();
        // Source place 1 means a fixed value; any other place, including -1, reads as a column.
        f.Source = row.cbxZdroj->currentIndex() == 1 ? TFieldSource::Fixed : TFieldSource::Column;
        // Only the value of the chosen source is read; the other value members keep their
        // defaults.
        if (f.Source == TFieldSource::Column)
            f.Column = row.cbxColumn->currentText();
        else if (row.cur)
            f.Number = row.cur->Value();
        else
            f.Fixed = row.edt->text();
    };
    if (TypOperace == TImportType::Addresses) {
        d.Porovnavat = rbPorovnavatAdr->isChecked();
        d.CheckNovaPolozka = chckNovaAdresa->isChecked();
        for (int f = 0; f < kAddressFieldCount; ++f) readRow(AddressRows[f], d.Addresses[f]);
        d.CheckNastavNaNoveAdr = chckNastavNaNoveAdr->isChecked();
        d.CheckCenHladAdr = chckCenHladAdr->isChecked();
        d.CenHladAdr = edtCenHladAdr->text();
        return d;
    }
    d.Porovnavat = rbPorovnavat->isChecked();
    d.CheckNovaPolozka = chckNovaPolozka->isChecked();
    d.IDListu = Target.SheetId();
    d.IDSkup = Target.GroupId();
    d.CheckHledatPouzeV = chckFiltr->isChecked();
    d.IDListuHledatV = SearchIn.SheetId();
    d.CheckHledatVeSkup = chckHledatVeSkup->isChecked();
    d.IDSkupHledatV = SearchIn.GroupId();
    for (int f = 0; f < kItemFieldCount; ++f) readRow(ItemRows[f], d.Items[f]);
    // A box showing no choice reads as its first place until the faults are settled below.
    auto place = [this](TImportChoice c) { return std::max(ChoiceBox(c)->currentIndex(), 0); };
    d.TypHodnota = TImportValueKind(place(TImportChoice::TypHodnota));
    d.ProdCenaTypCeny = TImportPriceVat(place(TImportChoice::ProdCenaTypCeny));
    d.CheckNastavNaNove = chckNastavNaNove->isChecked();
    d.CheckCenSkup = chckCenSkup->isChecked();
    d.CenSkupina = edtCenSkup->text();
    d.CheckIdentif = chckIdentif->isChecked();
    d.Identif = edtIdentif->text();
    d.CheckZaokrouhleni = chckZaokrouhleni->isChecked();
    d.ValueZaokrouhleni = TImportRounding(place(TImportChoice::ValueZaokrouhleni));
    d.CheckTypCeny = chckTypCeny->isChecked();
    d.ValueTypCeny = TImportPriceVat(place(TImportChoice::ValueTypCeny));
    d.CheckPrepocitat = chckPrepocitat->isChecked();
    d.ValuePrepocitat = TImportRecalculate(place(TImportChoice::ValuePrepocitat));
    d.ValuePrepocPodle = TImportValueKind(place(TImportChoice::ValuePrepocPodle));
    // A faulty stored value stays a fault while the setting is used and nothing was picked, so that
    // the run refuses it and OK asks for a pick; unused, the first place is stored instead.
    for (int i = 0; i < kImportChoiceCount; ++i) {
        const auto c = TImportChoice(i);
        const TImportChoiceFault* fault = ChoiceFault(held_, c);
        if (fault && ChoiceBox(c)->currentIndex() < 0 && ImportChoiceUsed(d, c))
            d.ChoiceFaults.push_back(*fault);
    }
    // Applied last, so the hidden parts replace whatever the greyed controls showed.
    if (!MayPriceFromPurchasePrices()) KeepHidden(d);
    return d;
}

// For a user without the purchase-price right: the rows, kinds and faults he cannot see come from
// held_, whatever the window shows.
void TfrmImportNastaveni::KeepHidden(TImportDefinition& d) const {
    for (int f = 0; f < kItemFieldCount; ++f)
        if (PurchasePricingRow(f)) d.Items[f] = held_.Items[f];
    d.TypHodnota = held_.TypHodnota;
    d.ValuePrepocPodle = held_.ValuePrepocPodle;
    // He may switch the recalculation off, not on.
    const bool switchedOn = SwitchesRecalculationOn(d) && !SwitchesRecalculationOn(held_);
    if (switchedOn) {
        d.CheckPrepocitat = held_.CheckPrepocitat;
        d.ValuePrepocitat = held_.ValuePrepocitat;
    }
    // The faults of what he may not choose are the definition's, as it held them.
    auto kept = [&](TImportChoice c) {
        return !ChoiceOffered(c) || (switchedOn && c == TImportChoice::ValuePrepocitat);
    };
    // Faults of choices he may make follow the window; the kept ones are replaced by the held
    // ones, so a hidden fault is neither lost nor added.
    std::erase_if(d.ChoiceFaults, [&](const TImportChoiceFault& f) { return kept(f.Choice); });
    for (const TImportChoiceFault& f : held_.ChoiceFaults)
        if (kept(f.Choice)) d.ChoiceFaults.push_back(f);
}

// Maps each choice to its box; Definition, SetDefinition and btnOkClick walk the choices through
// this.
QComboBox* TfrmImportNastaveni::ChoiceBox(TImportChoice choice) const {
    switch (choice) {
        case TImportChoice::TypHodnota:
            return cbxTypHodnoty;
        case TImportChoice::ProdCenaTypCeny:
            return cbxProdCenaTypCeny;
        case TImportChoice::ValueZaokrouhleni:
            return cbxZaokrouhleni;
        case TImportChoice::ValueTypCeny:
            return cbxTypCeny;
        case TImportChoice::ValuePrepocitat:
            return cbxPrepocitat;
        case TImportChoice::ValuePrepocPodle:
            return cbxPrepocPodle;
    }
    // Reached only for a value outside the enum's listed cases.
    return cbxTypHodnoty;
}

// Builds the warning shown before a card opens. The fault details are joined by "\r" into the
// general text, and one more line follows for each fault the user needs the right to pick.
QString DefinitionChoiceFaultsNotice(const QString& name, const std::vector<TImportChoiceFault>& faults) {
    QStringList lines;
    QStringList needRight;
    for (const TImportChoiceFault& f : faults) {
        lines << ImportChoiceFaultDetail(f.Choice, f.Value);
        if (!ChoiceOffered(f.Choice))
            needRight << QString::fromUtf8(kDefinitionChoiceNeedsRight).arg(ImportChoiceCaption(f.Choice));
    }
    QString text = QString::fromUtf8(kDefinitionChoiceFaults).arg(name, lines.join('\r'));
    for (const QString& line : needRight) text += '\r' + line;
    return text;
}

// Fills the window from a stored definition. Rows, choices and pickers are set from it, and a copy
// is kept in held_ for KeepHidden and the choice-fault checks.
void TfrmImportNastaveni::SetDefinition(const TImportDefinition& def, TImportType type) {
    // The kind's number is used as the box place, so the box order must follow TImportSourceKind.
    cbxTypSouboru->setCurrentIndex(int(def.Source));
    edtNazevSouboru->setText(def.FileName);
    edtNazevTabulky->setText(def.TableName);
    edtRefPolProgram->setText(def.RefField);
    edtRefPolDB->setText(def.RefDBField);
    // Set before the rows and choices, so the updates they trigger already judge by this
    // definition.
    held_ = def;
    auto setRow = [](TMappingRow& row, const TMappedField& f, bool shown = true) {
        row.chck->setChecked(f.Check);
        row.cbxZdroj->setCurrentIndex(int(f.Source));
        // A hidden row gets its tick and source but no value, so nothing the user may not see
        // reaches a control.
        if (!shown) return;
        if (f.Source == TFieldSource::Column)
            row.cbxColumn->setEditText(f.Column);
        else if (row.cur)
            row.cur->SetValue(f.Number);
        else
            row.edt->setText(f.Fixed);
    };
    if (type == TImportType::Addresses) {
        cbxRefPolAdr->setCurrentIndex(RefIndex(kAddressRefs, def.RefField));
        (def.Porovnavat ? rbPorovnavatAdr : rbNeporovnavatAdr)->setChecked(true);
        chckNovaAdresa->setChecked(def.CheckNovaPolozka);
        for (int f = 0; f < kAddressFieldCount; ++f) setRow(AddressRows[f], def.Addresses[f]);
        chckNastavNaNoveAdr->setChecked(def.CheckNastavNaNoveAdr);
        chckCenHladAdr->setChecked(def.CheckCenHladAdr);
        edtCenHladAdr->setText(def.CenHladAdr);
        UpdateAddressControls();
        return;
    }
    cbxRefPolCenik->setCurrentIndex(RefIndex(kItemRefs, def.RefField));
    (def.Porovnavat ? rbPorovnavat : rbNeporovnavat)->setChecked(true);
    chckNovaPolozka->setChecked(def.CheckNovaPolozka);
    // The copy is resolved so that def, and held_ with it, keep the IDs as stored.
    TImportDefinition resolved = def;
    TDefinitionNames names;
    // Supplies the sheet and group IDs and the names the pickers show for them.
    ResolveDefinitionRows(resolved, names);
    Target.SetSheet(resolved.IDListu, names.Sheet);
    Target.SetGroup(resolved.IDSkup, names.Group);
    SearchIn.SetSheet(resolved.IDListuHledatV, names.FilterSheet);
    SearchIn.SetGroup(resolved.IDSkupHledatV, names.FilterGroup);
    chckFiltr->setChecked(def.CheckHledatPouzeV);
    chckHledatVeSkup->setChecked(def.CheckHledatVeSkup);
    // What the user may not see never reaches a control.
    const bool right = MayPriceFromPurchasePrices();
    for (int f = 0; f < kItemFieldCount; ++f)
        setRow(ItemRows[f], def.Items[f], right || !PurchasePricingRow(f));
    // A faulty stored value shows as no choice, for the user to pick one.
    auto setChoice = [&](TImportChoice c, int place) {
        // A stored value with a fault, or a choice the user may not make, shows as no choice (-1);
        // otherwise the stored place is selected.
        ChoiceBox(c)->setCurrentIndex(ChoiceFault(def, c) || !ChoiceOffered(c) ? -1 : place);
    };
    setChoice(TImportChoice::TypHodnota, int(def.TypHodnota));
    setChoice(TImportChoice::ProdCenaTypCeny, int(def.ProdCenaTypCeny));
    chckNastavNaNove->setChecked(def.CheckNastavNaNove);
    chckCenSkup->setChecked(def.CheckCenSkup);
    edtCenSkup->setText(def.CenSkupina);
    // The group travels as its text, which Definition reads from edtCenSkup; the ID is set only by
    // a pick in this card.
    IDCenSkup = 0;
    chckIdentif->setChecked(def.CheckIdentif);
    edtIdentif->setText(def.Identif);
    chckZaokrouhleni->setChecked(def.CheckZaokrouhleni);
    setChoice(TImportChoice::ValueZaokrouhleni, int(def.ValueZaokrouhleni));
    chckTypCeny->setChecked(def.CheckTypCeny);
    setChoice(TImportChoice::ValueTypCeny, int(def.ValueTypCeny));
    chckPrepocitat->setChecked(def.CheckPrepocitat);
    setChoice(TImportChoice::ValuePrepocitat, int(def.ValuePrepocitat));
    setChoice(TImportChoice::ValuePrepocPodle, int(def.ValuePrepocPodle));
    UpdateItemControls();
}

// Parses the raw text into the window: the page is reset, then filled. For other types only the
// type is set and the text stays raw. With openSource, the source is opened and its columns are
// read into the boxes.
void TfrmImportNastaveni::LoadImportDefinition(TImportType type, bool openSource) {
    TypOperace = type;
    if (type != TImportType::Items && type != TImportType::Addresses) return;
    TImportDefinition def;
    // A text naming no known source kind keeps the kind last shown.
    def.Source = SourceKind();
    // Parsed before the reset, because ResetItemDefaults empties held_ and the reset clears the
    // fields the parse does not use.
    ParseImportDefinition(memNastaveni->toPlainText(), type, def);
    if (type == TImportType::Items) {
        ClearItemMapping(true);
        ResetItemDefaults();
    } else {
        ClearAddressMapping(true);
        ResetAddressDefaults();
    }
    SetDefinition(def, type);
    // Columns are read only when the source opens (0); otherwise the boxes keep the stored names
    // as typed text.
    if (openSource && OpenImportSource(def.FileName, def.Source) == 0) ReadSourceStructure(type);
}

// Rewrites the raw text from the window; the card's save calls this before storing that text.
void TfrmImportNastaveni::SaveImportDefinition(TImportType type) {
    if (type != TImportType::Items && type != TImportType::Addresses) return;
    memNastaveni->setPlainText(WriteImportDefinition(Definition(), type));
}

// Fills every row's column list of the target page with the source's column names. Returns 0 on
// success, -1 when nothing is connected, a text file cannot be found or reading fails. Text
// sources take their names from the header line; the others from the named table.
int TfrmImportNastaveni::ReadSourceStructure(TImportType target) {
    TImportConnection& connection = ImportConnection();
    if (!connection.Connected()) return -1;
    const bool text = connection.Kind() == TImportSourceKind::Text;
    if (text && !QFileInfo(edtNazevSouboru->text()).isFile()) return -1;
    TWorkingShown working(QString::fromUtf8(kStructureWorking));
    QStringList names;
    try {
        names = text ? SplitTextHeader(ReadTextFirstLine(edtNazevSouboru->text()))
                     : connection.Source().ColumnNames(edtNazevTabulky->text());
    } catch (const std::exception& e) {
        // The waiting notice is hidden before the error dialog opens.
        working.Hide();
        ShowError(QString::fromUtf8(kStructureError) + "\r\r" + ErrorCauseText(e) + "\r\r" +
                  QString::fromUtf8(kStructureHint));
        return -1;
    }
    // Appends to the lists; callers empty them before, so names are not doubled.
    auto fill = [&](TMappingRow& row) {
        const QString text = row.cbxColumn->currentText();
        row.cbxColumn->addItems(names);
        // The name typed or chosen before stays, even when the new source lacks it.
        row.cbxColumn->setEditText(text);
    };
    if (target == TImportType::Addresses)
        for (TMappingRow& row : AddressRows) fill(row);
    else
        for (TMappingRow& row : ItemRows) fill(row);
    return 0;
}

// Updates the page first, so that a dBase or text table name follows the new file. It then empties
// the column lists while keeping each row's name, and reads the new columns.
void TfrmImportNastaveni::ReadColumnsAgain() {
    if (TypOperace == TImportType::Addresses) {
        UpdateAddressControls();
        ClearAddressMapping(false);
    } else {
        UpdateItemControls();
        ClearItemMapping(false);
    }
    ReadSourceStructure(TypOperace);
}

void TfrmImportNastaveni::btnNazevSouboruClick() {
    const QString name = OpenFileDialog(
        this, QString::fromUtf8(kImportChooseSourceTitle), ExtractFilePath(edtNazevSouboru->text()),
        FileDialogFilter(SourceKindFilter(SourceKind())), TFileDialogPurpose::ImportSource);
    // A cancelled dialog leaves the file and the columns unchanged.
    if (name.isEmpty()) return;
    edtNazevSouboru->setText(name);
    UseSourceFile(name);
}

// Reads columns for a typed file name when the user leaves the field, warning if no such file
// exists.
void TfrmImportNastaveni::edtNazevSouboruExit() {
    const QString name = edtNazevSouboru->text().trimmed();
    // Leaving the field unchanged, or emptied, reads nothing again.
    if (name.isEmpty() || name == columnsFile_) return;
    // Recorded before the check, so leaving the field again with the same name that has no file
    // gives no second warning.
    columnsFile_ = name;
    if (!QFileInfo(name).isFile()) {
        ShowWarning(QString::fromUtf8(kSourceFileMissing).arg(name));
        return;
    }
    UseSourceFile(name);
}

// Opens the file as the current kind. For Access and Excel it asks for a table or sheet; then the
// columns are read again. A failed open or a cancelled table choice leaves the columns as they
// were.
void TfrmImportNastaveni::UseSourceFile(const QString& name) {
    columnsFile_ = name.trimmed();
    const TImportSourceKind kind = SourceKind();
    if (OpenImportSource(name, kind) != 0) return;
    if (kind == TImportSourceKind::Access || kind == TImportSourceKind::Excel) {
        QString table;
        if (SelectSourceTable(this, table) != TShowResult::Ok) return;
        edtNazevTabulky->setText(table);
    }
    ReadColumnsAgain();
}

void TfrmImportNastaveni::btnNazevTabulkyClick() {
    if (edtNazevSouboru->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kFileFirst));
        return;
    }
    if (OpenImportSource(edtNazevSouboru->text(), SourceKind()) != 0) {
        ShowWarning(QString::fromUtf8(kCannotOpen));
        return;
    }
    QString table;
    if (SelectSourceTable(this, table) != TShowResult::Ok) return;
    edtNazevTabulky->setText(table);
    ReadColumnsAgain();
}

// The note is edited on a copy and kept only when the dialog confirms.
void TfrmImportNastaveni::btnPoznamkaClick() {
    QString note = memPopis;
    if (EditDefinitionNote(this, note)) memPopis = note;
}

// The first failed check ends the click with a message and the card stays open. Once all checks
// pass, the reference pair is written and the card's save runs; the card is accepted only if the
// save succeeds.
void TfrmImportNastaveni::btnOkClick() {
    // A read-only card has OK disabled; this also stops any call that goes around the button.
    if (!btnOk->isEnabled()) return;
    if (edtNazev->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kNameMissing));
        return;
    }
    if (TypOperace == TImportType::Items) {
        // A setting in use whose box shows no choice held a value no box offers: it is stored only
        // once the user has picked one. One he may not choose stays as the definition held it.
        const TImportDefinition shown = Definition();
        for (int i = 0; i < kImportChoiceCount; ++i) {
            const auto c = TImportChoice(i);
            QComboBox* box = ChoiceBox(c);
            // Only choices that are in use, offered to the user and show no pick need one; the
            // first such box gets focus.
            if (box->currentIndex() >= 0 || !ChoiceOffered(c) || !ImportChoiceUsed(shown, c)) continue;
            ShowInformation(QString::fromUtf8(kChoiceNotPicked).arg(ImportChoiceCaption(c)));
            box->setFocus();
            return;
        }
    }
    // Fills the pair only when the reference row is ticked and reads a column; otherwise both stay
    // empty.
    auto refPair = [](const TRefEntry& entry, const TMappingRow& row, QString& program, QString& db) {
        program.clear();
        db.clear();
        if (!row.chck->isChecked() || row.cbxZdroj->currentIndex() != int(TFieldSource::Column)) return;
        program = QString::fromLatin1(entry.value);
        db = row.cbxColumn->currentText();
    };
    QString program, db;
    if (TypOperace == TImportType::Items) {
        // The clamp turns a box with no choice into the first entry.
        const TRefEntry& entry = kItemRefs[std::clamp(cbxRefPolCenik->currentIndex(), 0, 4)];
        refPair(entry, ItemRows[entry.field], program, db);
        const bool matching = rbPorovnavat->isChecked();
        if (matching && (program.isEmpty() || db.isEmpty())) {
            ShowWarning(QString::fromUtf8(kRefMissing));
            return;
        }
        // The pair is stored whole or not at all. For example, a ticked column row with an empty
        // column name gives program "KATALOG" and db "", and both are cleared.
        if (program.isEmpty() || db.isEmpty()) program.clear(), db.clear();
        edtRefPolProgram->setText(program);
        edtRefPolDB->setText(db);
        // New items need both a target sheet and a target group; an ID of 0 means nothing was
        // picked.
        if ((!matching || chckNovaPolozka->isChecked()) && (Target.SheetId() == 0 || Target.GroupId() == 0)) {
            ShowWarning(QString::fromUtf8(kTargetMissing));
            return;
        }
        // The filter's group is needed only when "in group" is ticked.
        if (chckFiltr->isChecked()) {
            if (SearchIn.SheetId() == 0) {
                ShowWarning(QString::fromUtf8(kFilterSheetMissing));
                return;
            }
            if (chckHledatVeSkup->isChecked() && SearchIn.GroupId() == 0) {
                ShowWarning(QString::fromUtf8(kFilterGroupMissing));
                return;
            }
        }
    } else if (TypOperace == TImportType::Addresses) {
        const TRefEntry& entry = kAddressRefs[std::clamp(cbxRefPolAdr->currentIndex(), 0, 2)];
        refPair(entry, AddressRows[entry.field], program, db);
        if (rbPorovnavatAdr->isChecked() && (program.isEmpty() || db.isEmpty())) {
            ShowWarning(QString::fromUtf8(kRefMissing));
            return;
        }
        if (program.isEmpty() || db.isEmpty()) program.clear(), db.clear();
        edtRefPolProgram->setText(program);
        edtRefPolDB->setText(db);
    }
    // RunCardSave runs OnSave; when it fails, the window stays open with everything the user set
    // up.
    if (!RunCardSave(this, OnSave)) return;
    accept();
}

// Opens the editor card for a new definition, a copy, or the wizard's selected definition, and
// stores the result on OK. Returns -1 when access is refused, the record has vanished, the lock
// fails or the store fails; returns 0 when cancelled or saved.
int EditImportDefinition(TfrmImportMain& wizard, TDefinitionAction action, TImportType type) {
    const bool isNew = action == TDefinitionAction::New;
    const bool copy = action == TDefinitionAction::Copy;
    const TAccessLevel level = Session().CurrentUser.Import_AR;
    const bool inserts = isNew || copy;
    // New and copied definitions need a level below ReadOnly; opening an existing one needs a
    // level below NoAccess.
    if (level >= (inserts ? TAccessLevel::ReadOnly : TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    TfrmImportNastaveni& editor = *wizard.Editor;
    editor.DefinitionReadOnly = false;
    // At ReadOnly an existing definition can only be viewed; OK is disabled further down.
    if (!inserts && level == TAccessLevel::ReadOnly) {
        editor.DefinitionReadOnly = true;
        TUser::ShowReadOnlyMessage();
    }
    TADOQuery& list = wizard.adqImportDef;
    // A new definition does not need the selected row, so a failed requery stops only the other
    // actions.
    if (RequeryAndLocate(list) != 0 && !isNew) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        wizard.UpdateDefinitionButtons();
        return -1;
    }
    editor.PrepareForType(type);
    // 0 for a new definition, or when the list has no rows.
    const int id = isNew || list.IsEmpty() ? 0 : list.FieldByName("ID")->AsInteger();
    // Declared at function level, so a taken lock is held while the card is open and until the
    // function returns.
    TRecordLock lock;
    if (!isNew) {
        const QString lockPath = GlobalRecordLockPath("Import", id);
        // A copy reads the record but takes no lock, because it writes a new row.
        if (!copy) {
            switch (lock.Take(lockPath)) {
                case TRecordLock::Taken:
                    break;
                case TRecordLock::InUse:
                    ShowInformation(QString::fromUtf8(kRecordInUseText));
                    // A definition held by someone else opens for viewing only.
                    editor.DefinitionReadOnly = true;
                    break;
                case TRecordLock::Failed:
                    return -1;
            }
        }
        editor.edtNazev->setText(list.FieldByName("Nazev")->AsString());
        editor.memPopis = list.FieldByName("Popis")->AsString();
        editor.memNastaveni->setPlainText(list.FieldByName("Nastaveni")->AsString());
        // Loading also opens the source and reads its columns, so the boxes list the current
        // columns.
        editor.LoadImportDefinition(type, true);
        // Shown with no choice in the box, a faulty value is mended by the user's pick; he is told
        // which, before the card.
        if (!editor.ShownChoiceFaults().empty())
            ShowWarning(DefinitionChoiceFaultsNotice(editor.edtNazev->text(), editor.ShownChoiceFaults()));
    }
    editor.btnOk->setEnabled(!editor.DefinitionReadOnly);
    // The definition is written from the window's OK: a database error the write cannot wait out
    // keeps the window open with what the user set up, its source still connected.
    const bool update = !isNew && !copy;
    int rows = 0;
    // Captures locals by reference; rows receives the number of rows the statement wrote.
    editor.OnSave = [&] {
        return SaveKeepingCardOpen([&] {
            // The raw text is rewritten from the window first, so the stored text matches what the
            // user set up.
            editor.SaveImportDefinition(type);
            const QString text = MemoToStored(editor.memNastaveni->toPlainText());
            const TParamValues params = {{"TypOperace", int(type)},
                                         {"Nastaveni", text},
                                         {"Nazev", editor.edtNazev->text()},
                                         {"Popis", editor.memPopis}};
            // The ID is put into the statement text as a number; the other values are passed as
            // parameters.
            rows = update ? MainData().ADOConAgenda.Execute(
                                "UPDATE Import SET TypOperace = :TypOperace, Nastaveni = :Nastaveni, "
                                "Nazev = :Nazev, Popis = :Popis WHERE ID = " +
                                    QString::number(id),
                                params)
                          : MainData().ADOConAgenda.Execute(
                                "INSERT INTO Import (TypOperace, Nastaveni, Nazev, Popis) VALUES "
                                "(:TypOperace, :Nastaveni, :Nazev, :Popis)",
                                params);
        });
    };
    bool saved = false;
    {
        // The window outlives this card; its save must not outlive the card's locals.
        const TScopeGuard forget([&] { editor.OnSave = nullptr; });
        // exec blocks until OK or Storno, and the save runs inside it.
        saved = editor.exec() == QDialog::Accepted;
    }
    // The source opened for the card is closed on every path after the window closes.
    ImportConnection().Close();
    if (!saved) {
        wizard.UpdateDefinitionButtons();
        return 0;
    }
    // An accepted card that wrote no row counts as a failed store.
    if (rows == 0) {
        ShowError(QString::fromUtf8(kSaveFailedText));
        return -1;
    }
    if (update) {
        RequeryAndLocate(list);
    } else {
        // The new ID is read before the requery, so the list can be positioned on the new row.
        const int newId = MainData().ADOConAgenda.LastInsertId();
        list.Requery();
        if (!list.Locate("ID", newId)) {
            ShowError(QString::fromUtf8(kNewRecordNotFoundText));
            return -1;
        }
    }
    wizard.UpdateDefinitionButtons();
    return 0;
}
