// The price-list print and export options, their presets and the print tables built from them.
// The tables are this window's own and live from the building to the return of the print dialog;
// the print dialog and the workbook export find them through Existing().

#include "exchange/TiskExpCeniku.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <map>
#include <optional>
#include <span>

#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PrintTable.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/SheetExport.h"
#include "exchange/Tisk.h"
#include "exchange/VyberDealerCeny.h"
#include "exchange/VyberFiltru.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnScopeGuard.h"

namespace {

// The window Existing() hands out: set at the end of the constructor and cleared by the destructor
// only while it still points at that window, so a later window replaces it and the older one's end
// does not clear it.
TfrmTiskExpCeniku* g_window = nullptr;

// The last-used options are this per-user memo.
constexpr int kLastUsedMemo = 8;
// The preset table's module of the price-list print.
constexpr int kPresetModule = 1;
// How many item rows are read between two looks at the interrupt button.
constexpr int kItemsPerCheck = 20;

const char* kPreparing = "Příprava tisku/exportu...\rprosím čekejte...";
const char* kBuilding =
    "Načítám data pro tisk/export - operace může trvat delší dobu, v závislosti na rozsahu vybrané "
    "množiny dat - [prosím čekejte...]";
const char* kSavingFilters = "Uložení aktuálních filtrů...\r[prosím čekejte]";
const char* kGroupsOff = "[skladové skupiny jsou vypnuté]";
const char* kWithoutVat = "bez daně";
const char* kWithVat = "s daní";
// The display format given to the float print fields as their fifth member.
constexpr const char* kFloatFormat = "# ### ### ##0.00";

// Columns of mtFiltrSkladu: ID ties a row to its Sklady row, and Checked holds the list's check
// mark between RefillCheckLists and CopyChecksToTables.
const TPrintField kFiltrSkladu[] = {
    {"ID", ftInteger, 0, nullptr}, {"Checked", ftBoolean, 0, nullptr}, {"Nazev", ftString, 30, nullptr}};
// Nazev is wider than the sheet's because FillFilterTables puts the sheet name in parentheses
// before the group name.
const TPrintField kFiltrSkupin[] = {
    {"ID", ftInteger, 0, nullptr}, {"Checked", ftBoolean, 0, nullptr}, {"Nazev", ftString, 80, nullptr}};
// One row per build. FillPriceListData writes NadpisN for every dealer column, so this list needs
// a Nadpis field for each of the kDealerColumns columns.
const TPrintField kTiskHlavicka[] = {
    {"Nadpis1", ftString, 30, "Nadpis sl. 1"},   {"Nadpis2", ftString, 30, "Nadpis sl. 2"},
    {"Nadpis3", ftString, 30, "Nadpis sl. 3"},   {"Nadpis4", ftString, 30, "Nadpis sl. 4"},
    {"Nadpis5", ftString, 30, "Nadpis sl. 5"},   {"Nadpis6", ftString, 30, "Nadpis sl. 6"},
    {"DodNazev", ftString, 50, "Firma - název"}, {"DodUlice", ftString, 30, "Firma - ulice"},
    {"DodPSC", ftString, 10, "Firma - PSČ"},     {"DodMisto", ftString, 40, "Firma - místo"},
    {"DodICO", ftString, 10, "Firma - IČO"},     {"DodDIC", ftString, 20, "Firma - DIČ"},
    {"DodTel", ftString, 30, "Firma - telefon"}, {"DodFax", ftString, 30, "Firma - fax"},
    {"DodMobil", ftString, 30, "Firma - mobil"}, {"DodEmail", ftString, 50, "Firma - e-mail"},
    {"DodWWW", ftString, 50, "Firma - www"},     {"DodStat", ftString, 20, "Firma - stát"},
    {"Logo", ftGraphic, 0, "Firma - logo"},      {"NadpisCen", ftString, 255, "Nadpis ceníku"},
};
// ID is the master field of both relations that start at sheets, in LinkTables and in the
// handed-over relations.
const TPrintField kTiskSklady[] = {{"ID", ftInteger, 0, "ID listu"}, {"Nazev", ftString, 30, "Název listu"}};
// Sklad is the detail field under a sheet's ID; this table's own ID is the master of the items'
// Skupina.
const TPrintField kTiskSkupiny[] = {{"Sklad", ftInteger, 0, "ID listu"},
                                    {"Nazev", ftString, 50, "Název skupiny"},
                                    {"Kod", ftString, 10, "Kód skupiny"},
                                    {"ID", ftInteger, 0, nullptr}};
// Sklad and Skupina link an item to whichever master the build used. NakCena is 0 for users
// without purchase-price rights, Cena1 to Cena6 hold the dealer columns (one per kDealerColumns),
// and Obrazek holds the path of a private picture copy.
const TPrintField kTiskZasoby[] = {
    {"Sklad", ftInteger, 0, "ID listu"},
    {"Skupina", ftInteger, 0, "ID skupiny"},
    {"Popis", ftString, 50, "Popis položky"},
    {"ID", ftInteger, 0, nullptr},
    {"Katalog", ftString, 20, nullptr},
    {"BarCode", ftString, 20, "Čárový kód"},
    {"Poznamka", ftMemo, 0, "Poznámka"},
    {"NakCena", ftFloat, 0, "Nák. cena bez DPH", kFloatFormat},
    {"PrCenaSDPH", ftFloat, 0, "Zákl. prod. s DPH", kFloatFormat},
    {"PrCenaBDPH", ftFloat, 0, "Zákl. prod. bez DPH", kFloatFormat},
    {"SazbaDPH", ftFloat, 0, "Sazba DPH", kFloatFormat},
    {"TextMJ", ftString, 10, "Měrná jednotka"},
    {"PLU", ftString, 6, nullptr},
    {"Zkratka", ftString, 20, nullptr},
    {"Cena1", ftFloat, 0, "Cena 1", kFloatFormat},
    {"Cena2", ftFloat, 0, "Cena 2", kFloatFormat},
    {"Cena3", ftFloat, 0, "Cena 3", kFloatFormat},
    {"Cena4", ftFloat, 0, "Cena 4", kFloatFormat},
    {"Cena5", ftFloat, 0, "Cena 5", kFloatFormat},
    {"Cena6", ftFloat, 0, "Cena 6", kFloatFormat},
    {"Obrazek", ftString, 255, nullptr},
};

// The tables are made closed: each build opens the ones it fills.
void MakeTable(TMemTable& table, std::span<const TPrintField> fields) {
    // The field array is wrapped in a span for CreatePrintTable.
    CreatePrintTable(table, {fields});
    table.Close();
}

// The firm settings' stored logo bytes win; otherwise the main data image is encoded as PNG. Empty
// when neither exists, and FillPriceListData then leaves the Logo field unset.
QByteArray LogoBytes() {
    if (!FirmSettings().FirmLogoData.isEmpty()) return FirmSettings().FirmLogoData;
    if (!MainDataExists() || MainData().imgLogo.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MainData().imgLogo.save(&buffer, "PNG");
    return bytes;
}

// An ORDER BY clause of the price list's sort, none for an empty sort: the list then shows the
// rows as the table holds them, and so does the print.
QString OrderBy(const QString& sort) { return sort.trimmed().isEmpty() ? QString() : " ORDER BY " + sort; }

// A flag of a preset: unreadable reads as false.
bool PresetFlag(const QString& text) {
    // TryStrToBool must succeed and give true: empty or unreadable text reads as false, never as
    // an error.
    bool value = false;
    return TryStrToBool(text.trimmed(), value) && value;
}

// The interruptible working window for as long as the object lives.
class TInterruptibleWorking {
public:
    // The destructor hides the window even when the guarded work throws, because it runs during
    // stack unwinding.
    explicit TInterruptibleWorking(const QString& text) { ShowWorking(true, text, true); }
    ~TInterruptibleWorking() { ShowWorking(false); }
    // Copying is barred so that each show is matched by exactly one hide.
    TInterruptibleWorking(const TInterruptibleWorking&) = delete;
    TInterruptibleWorking& operator=(const TInterruptibleWorking&) = delete;
};

}  // namespace

// ---- presets

QString PriceListPresetText(const TPriceListPrintOptions& o) {
    // Writes key=value lines joined by CRLF with a trailing CRLF. Checked IDs are numbered from 1
    // and followed by their count, e.g. CheckedSheets {4, 9} gives List1=4, List2=9, OznacListu=2;
    // the reader takes the count first and then looks up List1..List2, so line order does not
    // matter.
    QStringList lines;
    auto line = [&](const QString& key, const QString& value) { lines << key + "=" + value; };
    auto flag = [](bool value) { return BoolToStoredText(value); };
    // ReadPriceListPreset takes 2 as All and 3 as Selected, and anything else as Current, so these
    // stored numbers must stay in step with TSheetChoice's values.
    line("VyberListu", QString::number(static_cast<int>(o.Sheets)));
    for (size_t i = 0; i < o.CheckedSheets.size(); ++i)
        line("List" + QString::number(i + 1), QString::number(o.CheckedSheets[i]));
    line("OznacListu", QString::number(o.CheckedSheets.size()));
    // The reader takes 2 as Selected and anything else as All.
    line("VyberSkupin", QString::number(static_cast<int>(o.Groups)));
    for (size_t i = 0; i < o.CheckedGroups.size(); ++i)
        line("Skupina" + QString::number(i + 1), QString::number(o.CheckedGroups[i]));
    line("OznacSkupin", QString::number(o.CheckedGroups.size()));
    line("Dealersky", flag(o.Dealer));
    line("TisknoutZPC", flag(o.BaseFallback));
    line("VlastniNadpis", flag(o.CustomTitle));
    line("VlastniNadpisText", o.TitleText);
    // Each dealer column stores three keys with a 1-based suffix: Cena1, CenaSDPH1 and Nadpis1 for
    // the first column.
    for (int k = 0; k < kDealerColumns; ++k) {
        const QString n = QString::number(k + 1);
        line("Cena" + n, o.Columns[k].Price);
        line("CenaSDPH" + n, flag(o.Columns[k].WithVat));
        line("Nadpis" + n, o.Columns[k].Heading);
    }
    line("NetisknoutNazev", flag(o.HideSheetName));
    return lines.join("\r\n") + "\r\n";
}

TPriceListPrintOptions ReadPriceListPreset(const QString& text) {
    // Keys are matched without regard to case and the first "=" ends a key, as the value list of
    // older versions read them; a later line of the same key does not replace the first.
    std::map<QString, QString> values;
    // Any of CRLF, LF or CR ends a line; CRLF is tried first so it counts as one break. An empty
    // line that slips through is skipped by the key test below.
    for (const QString& raw : text.split(QRegularExpression("\r\n|\n|\r"))) {
        const qsizetype eq = raw.indexOf('=');
        // Lines without "=" and lines that start with "=" (an empty key) carry nothing.
        if (eq <= 0) continue;
        // The value keeps everything after the first "=" and is not trimmed, so a title that holds
        // "=" or edge blanks comes back whole.
        values.try_emplace(raw.left(eq).toUpper(), raw.mid(eq + 1));
    }
    auto value = [&](const QString& key) {
        const auto it = values.find(key.toUpper());
        return it == values.end() ? QString() : it->second;
    };
    // A missing or non-numeric value gives the fallback; blanks around a number are ignored.
    auto number = [&](const QString& key, int fallback) {
        bool ok = false;
        const int n = value(key).trimmed().toInt(&ok);
        return ok ? n : fallback;
    };
    // Reads the count and then key1..keyN, dropping entries that are not numbers. A count that is
    // missing, zero or negative gives an empty list.
    auto ids = [&](const QString& countKey, const QString& key) {
        std::vector<int> result;
        const int count = number(countKey, 0);
        for (int i = 1; i <= count; ++i) {
            bool ok = false;
            const int id = value(key + QString::number(i)).trimmed().toInt(&ok);
            if (ok) result.push_back(id);
        }
        return result;
    };
    TPriceListPrintOptions o;
    // A missing key defaults to 1, so an empty text (no memo, no preset row) yields the current
    // sheet, all groups, no dealer columns and no custom title.
    const int sheets = number("VyberListu", 1);
    o.Sheets = sheets == 2 ? TSheetChoice::All : sheets == 3 ? TSheetChoice::Selected : TSheetChoice::Current;
    o.CheckedSheets = ids("OznacListu", "List");
    o.Groups = number("VyberSkupin", 1) == 2 ? TGroupChoice::Selected : TGroupChoice::All;
    o.CheckedGroups = ids("OznacSkupin", "Skupina");
    o.Dealer = PresetFlag(value("Dealersky"));
    o.BaseFallback = PresetFlag(value("TisknoutZPC"));
    o.CustomTitle = PresetFlag(value("VlastniNadpis"));
    o.TitleText = value("VlastniNadpisText");
    for (int k = 0; k < kDealerColumns; ++k) {
        const QString n = QString::number(k + 1);
        const QString price = value("Cena" + n);
        // An empty price becomes kPriceNone, which DealerColumnPrice turns into 0.
        o.Columns[k].Price = price.isEmpty() ? QString::fromUtf8(kPriceNone) : price;
        o.Columns[k].WithVat = PresetFlag(value("CenaSDPH" + n));
        o.Columns[k].Heading = value("Nadpis" + n);
    }
    o.HideSheetName = PresetFlag(value("NetisknoutNazev"));
    return o;
}

// ---- prices

double DealerColumnPrice(const TDealerColumn& column, bool baseFallback, const TDataSet& item) {
    // The column's own kind picks the base price field; it serves both the base choice and the
    // fallback below.
    const double baseOfKind = item.FieldByName(column.WithVat ? "PrCenaSDPH" : "PrCenaBDPH")->AsFloat();
    // A column set to none prints 0 whatever the item holds.
    if (column.Price == QString::fromUtf8(kPriceNone)) return 0;
    if (column.Price == QString::fromUtf8(kPriceBase)) return baseOfKind;
    // The item's price group by its code among the loaded groups, found as the recalculation finds it.
    const int found =
        LocatePriceGroup(*PriceRuleData().mtCenSkup, item.FieldByName("CenSkupina")->AsString());
    // A 0 from LocatePriceGroup is handed to CalcLevelPrice as -1.
    const int groupId = found == 0 ? -1 : found;
    // The level is computed in the item's own price kind (its SDPH flag), not the column's; the
    // column then picks the gross or net result.
    const bool withVat = item.FieldByName("SDPH")->AsBoolean();
    const long double base = item.FieldByName(withVat ? "PrCenaSDPH" : "PrCenaBDPH")->AsFloat();
    // The purchase price as stored: a level priced from it must not change with the user's rights.
    const long double purchase = item.FieldByName("NakCena")->AsFloat();
    long double net = 0, gross = 0;
    // Only a 0 result counts as a computed level; net and gross are both filled, and the column's
    // WithVat picks which one prints.
    if (CalcLevelPrice(groupId, column.Price, withVat, purchase, base,
                       item.FieldByName("SazbaDPH")->AsFloat(), item, net, gross) == 0)
        return static_cast<double>(column.WithVat ? gross : net);
    // With no level: e.g. a with-VAT column on an item whose PrCenaSDPH is 121 prints 121 when
    // baseFallback is on and 0 when off.
    return baseFallback ? baseOfKind : 0;
}

// ---- the window

TfrmTiskExpCeniku::TfrmTiskExpCeniku(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmTiskExpCeniku");
    setWindowTitle(QString::fromUtf8(kTiskExpCaption));
    // Every print table starts closed; FillPriceListData opens them and FillFilterTables opens the
    // two filter tables.
    MakeTable(mtFiltrSkladu, kFiltrSkladu);
    MakeTable(mtFiltrSkupin, kFiltrSkupin);
    MakeTable(mtTiskHlavicka, kTiskHlavicka);
    MakeTable(mtTiskSklady, kTiskSklady);
    MakeTable(mtTiskSkupiny, kTiskSkupiny);
    MakeTable(mtTiskZasoby, kTiskZasoby);
    // These sources are the masters LinkTables hangs the detail tables on.
    dsTiskHlavicka.SetDataSet(&mtTiskHlavicka);
    dsTiskSklady.SetDataSet(&mtTiskSklady);
    dsTiskSkupiny.SetDataSet(&mtTiskSkupiny);
    dsTiskZasoby.SetDataSet(&mtTiskZasoby);
    // The workbook export finds the tables by these names, as its templates name them.
    for (const auto& [name, table] : {std::pair<const char*, TMemTable*>{"mtTiskHlavicka", &mtTiskHlavicka},
                                      {"mtTiskSklady", &mtTiskSklady},
                                      {"mtTiskSkupiny", &mtTiskSkupiny},
                                      {"mtTiskZasoby", &mtTiskZasoby}})
        NameReportDataSet(this, QString::fromLatin1(name), table);
    // The widgets must exist before any options can be set, which Prepare does next.
    BuildWindow();
    // Registered only once fully built, so Existing() never hands out a half-made window.
    g_window = this;
}

TfrmTiskExpCeniku::~TfrmTiskExpCeniku() {
    // Checked against this so that closing an older window leaves a newer registration alone.
    if (g_window == this) g_window = nullptr;
    // CloseTables drops the master links before each table closes.
    CloseTables();
}

// Null when no window lives; FillTables in PriceListPrintSource then hands over no tables.
TfrmTiskExpCeniku* TfrmTiskExpCeniku::Existing() { return g_window; }

void TfrmTiskExpCeniku::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    auto radio = [](QWidget* parent, const char* name, const char* text) {
        auto* rb = new QRadioButton(QString::fromUtf8(text), parent);
        rb->setObjectName(name);
        return rb;
    };
    auto check = [](QWidget* parent, const char* name, const char* text) {
        auto* cb = new QCheckBox(QString::fromUtf8(text), parent);
        cb->setObjectName(name);
        return cb;
    };

    auto* mode = new QWidget(this);
    auto* modeRow = new QHBoxLayout(mode);
    // Print is the default mode; BuildPriceListData picks the export modules only when
    // rbExportCeniku is checked.
    rbTiskCeniku = radio(mode, "rbTiskCeniku", "tisknout ceník");
    rbExportCeniku = radio(mode, "rbExportCeniku", "exportovat ceník do MS Excel");
    rbTiskCeniku->setChecked(true);
    modeRow->addWidget(rbTiskCeniku);
    modeRow->addWidget(rbExportCeniku);
    layout->addWidget(mode);

    auto* filters = new QHBoxLayout;
    auto* sheets = new QGroupBox(QString::fromUtf8("Filtr listů"), this);
    auto* sheetBox = new QVBoxLayout(sheets);
    rbVsechnyListy = radio(sheets, "rbVsechnyListy", "všechny listy");
    rbAktualniList = radio(sheets, "rbAktualniList", "pouze aktuální list");
    rbVybraneListy = radio(sheets, "rbVybraneListy", "vybrané listy");
    // Filled by RefillCheckLists from mtFiltrSkladu, one item per row with the sheet ID under
    // Qt::UserRole; CopyChecksToTables pairs items and rows by position.
    chckLBVyberListu = new QListWidget(sheets);
    chckLBVyberListu->setObjectName("chckLBVyberListu");
    chckNetisknoutNazev = check(sheets, "chckNetisknoutNazev", "netisknout název listu");
    for (QWidget* w : std::initializer_list<QWidget*>{rbVsechnyListy, rbAktualniList, rbVybraneListy,
                                                      chckLBVyberListu, chckNetisknoutNazev})
        sheetBox->addWidget(w);
    filters->addWidget(sheets);

    // Its enabled state is what GroupsOn() reports, set in Prepare from PriceListShowsGroups.
    gbxFiltrSkupin = new QGroupBox(QString::fromUtf8("Filtr skupin"), this);
    gbxFiltrSkupin->setObjectName("gbxFiltrSkupin");
    auto* groupBox = new QVBoxLayout(gbxFiltrSkupin);
    rbVsechnySkup = radio(gbxFiltrSkupin, "rbVsechnySkup", "všechny skupiny v daném listu");
    rbVybraneSkup = radio(gbxFiltrSkupin, "rbVybraneSkup", "vybrané skupiny");
    chckLBVyberSkupin = new QListWidget(gbxFiltrSkupin);
    chckLBVyberSkupin->setObjectName("chckLBVyberSkupin");
    // Shown only when groups are off, next to the disabled box.
    lblVypnuteSkup = new QLabel(QString::fromUtf8(kGroupsOff), gbxFiltrSkupin);
    lblVypnuteSkup->setObjectName("lblVypnuteSkup");
    for (QWidget* w :
         std::initializer_list<QWidget*>{rbVsechnySkup, rbVybraneSkup, chckLBVyberSkupin, lblVypnuteSkup})
        groupBox->addWidget(w);
    filters->addWidget(gbxFiltrSkupin);
    layout->addLayout(filters);

    auto* items = new QGroupBox(QString::fromUtf8("Filtr položek (aktuální stav v ceníku)"), this);
    auto* itemRow = new QHBoxLayout(items);
    lblFiltrPol = new QLabel(items);
    lblFiltrPol->setObjectName("lblFiltrPol");
    itemRow->addWidget(lblFiltrPol);
    layout->addWidget(items);

    gbxDealersky = new QGroupBox(this);
    gbxDealersky->setObjectName("gbxDealersky");
    auto* dealer = new QGridLayout(gbxDealersky);
    chckDealersky = check(gbxDealersky, "chckDealersky", "dealerský ceník");
    // Row 0 holds the dealer check across all six grid columns; column k sits on row k + 1.
    dealer->addWidget(chckDealersky, 0, 0, 1, 6);
    for (int k = 0; k < kDealerColumns; ++k) {
        const QString n = QString::number(k + 1);
        const int row = k + 1;
        lblSloupec[k] = new QLabel(n + ". sloupec", gbxDealersky);
        lblSloupec[k]->setObjectName("lblSloupec" + n);
        // The label text is the stored price value itself (kPriceNone, kPriceBase or a level
        // code); Options reads it back as Columns[k].Price.
        lblCena[k] = TextLabel(gbxDealersky, QString::fromUtf8(kPriceNone));
        lblCena[k]->setObjectName("lblCena" + n);
        btnVyberCeny[k] = new QPushButton("...", gbxDealersky);
        btnVyberCeny[k]->setObjectName("btnVyberCeny" + n);
        cbxTypCeny[k] = new QComboBox(gbxDealersky);
        cbxTypCeny[k]->setObjectName("cbxTypCeny" + n);
        // Index 0 is without VAT and 1 with VAT; SetOptions sets the index from WithVat, and
        // Options compares the current text with kWithVat.
        cbxTypCeny[k]->addItems({QString::fromUtf8(kWithoutVat), QString::fromUtf8(kWithVat)});
        lblNadpis[k] = new QLabel("Nadpis", gbxDealersky);
        lblNadpis[k]->setObjectName("lblNadpis" + n);
        edtNadpis[k] = new QLineEdit(gbxDealersky);
        edtNadpis[k]->setObjectName("edtNadpis" + n);
        // 30 matches the width of the Nadpis fields of mtTiskHlavicka.
        edtNadpis[k]->setMaxLength(30);
        dealer->addWidget(lblSloupec[k], row, 0);
        dealer->addWidget(lblCena[k], row, 1);
        dealer->addWidget(btnVyberCeny[k], row, 2);
        dealer->addWidget(cbxTypCeny[k], row, 3);
        dealer->addWidget(lblNadpis[k], row, 4);
        dealer->addWidget(edtNadpis[k], row, 5);
        // k is captured by value so each button opens the choice for its own column.
        connect(btnVyberCeny[k], &QPushButton::clicked, this, [this, k] { btnVyberCenyClick(k); });
    }
    chckTisknoutZPC = check(gbxDealersky, "chckTisknoutZPC",
                            "pokud cenová hladina na položce neexistuje, tisknout základní prodejní cenu");
    dealer->addWidget(chckTisknoutZPC, kDealerColumns + 1, 0, 1, 6);
    layout->addWidget(gbxDealersky);

    auto* title = new QGroupBox(this);
    auto* titleRow = new QHBoxLayout(title);
    chckVlastniNadpis = check(title, "chckVlastniNadpis", "vlastní nadpis ceníku");
    // 255 matches the width of NadpisCen.
    edtVlastniNadpis = TextEntry(title, "edtVlastniNadpis", 255);
    titleRow->addWidget(chckVlastniNadpis);
    titleRow->addWidget(edtVlastniNadpis, 1);
    layout->addWidget(title);

    auto* presets = new QGroupBox(QString::fromUtf8("Uložená nastavení"), this);
    auto* presetRow = new QHBoxLayout(presets);
    lblNazevNastaveni = TextLabel(presets, QString::fromUtf8(kLastUsedPreset), "lblNazevNastaveni");
    presetRow->addWidget(lblNazevNastaveni, 1);
    btnNacistNastaveni =
        AddButton(this, presetRow, "btnNacistNastaveni", QString::fromUtf8("Načíst nastavení"));
    btnUlozitNastaveni =
        AddButton(this, presetRow, "btnUlozitNastaveni", QString::fromUtf8("Uložit nastavení"));
    // The save button opens this menu: saving under the current name or under a new one.
    pmUlozitNastaveni = new QMenu(btnUlozitNastaveni);
    miUlozitSoucasny = pmUlozitNastaveni->addAction(QString::fromUtf8("Uložit pod současným názvem"));
    miUlozitSoucasny->setObjectName("miUlozitSoucasny");
    miUlozitNovy = pmUlozitNastaveni->addAction(QString::fromUtf8("Uložit pod novým názvem"));
    miUlozitNovy->setObjectName("miUlozitNovy");
    btnUlozitNastaveni->setMenu(pmUlozitNastaveni);
    layout->addWidget(presets);

    auto* buttons = new QHBoxLayout;
    btnStandard = AddButton(this, buttons, "btnStandard", "Standard");
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", "OK", QKeySequence(Qt::Key_Return));
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);
    acSHNC = AddPurchasePriceAction(this);

    // Toggling any of these refreshes which dependent controls are enabled.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             rbVsechnyListy, rbAktualniList, rbVybraneListy, rbVsechnySkup, rbVybraneSkup, chckDealersky,
             chckVlastniNadpis})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControlState(); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmTiskExpCeniku::btnOkClick);
    // Storno leaves without building and without saving the last-used set.
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStandard, &QPushButton::clicked, this, &TfrmTiskExpCeniku::btnStandardClick);
    connect(btnNacistNastaveni, &QPushButton::clicked, this, &TfrmTiskExpCeniku::btnNacistNastaveniClick);
    connect(miUlozitSoucasny, &QAction::triggered, this, &TfrmTiskExpCeniku::UlozitSoucasnyClick);
    connect(miUlozitNovy, &QAction::triggered, this, &TfrmTiskExpCeniku::UlozitNovyClick);
}

// Read from the group box, which Prepare enables from PriceListShowsGroups; the build and the
// module choice both follow it.
bool TfrmTiskExpCeniku::GroupsOn() const { return gbxFiltrSkupin->isEnabled(); }

// The lists are editable only when their "selected" choice is on, the dealer widgets follow the
// dealer check, and a disabled title edit takes the button colour as its background.
void TfrmTiskExpCeniku::UpdateControlState() {
    chckLBVyberListu->setEnabled(rbVybraneListy->isChecked());
    chckLBVyberSkupin->setEnabled(rbVybraneSkup->isChecked());
    const bool dealer = chckDealersky->isChecked();
    chckTisknoutZPC->setEnabled(dealer);
    for (int k = 0; k < kDealerColumns; ++k)
        for (QWidget* w : std::initializer_list<QWidget*>{lblSloupec[k], lblCena[k], btnVyberCeny[k],
                                                          cbxTypCeny[k], lblNadpis[k], edtNadpis[k]})
            w->setEnabled(dealer);
    const bool title = chckVlastniNadpis->isChecked();
    edtVlastniNadpis->setEnabled(title);
    QPalette palette = edtVlastniNadpis->palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(title ? QPalette::Base : QPalette::Button));
    edtVlastniNadpis->setPalette(palette);
    // Saving under the current name needs a preset row, so a new or unsaved set offers only "new
    // name".
    miUlozitSoucasny->setEnabled(presetId_ != 0);
}

// SetOptions only sets check marks, so this clears every Checked flag before a preset or the
// standard is applied. Tables not yet open are skipped.
void TfrmTiskExpCeniku::UncheckFilterTables() {
    for (TMemTable* t : {&mtFiltrSkladu, &mtFiltrSkupin}) {
        if (!t->Active()) continue;
        for (t->First(); !t->Eof(); t->Next()) {
            t->Edit();
            t->FieldByName("Checked")->SetAsBoolean(false);
            t->Post();
        }
    }
}

void TfrmTiskExpCeniku::ResetToStandard() {
    // Check marks are kept out of the standard: it clears both lists.
    UncheckFilterTables();
    // Default options select the current sheet, all groups, no dealer columns and no custom title.
    SetOptions(TPriceListPrintOptions());
}

void TfrmTiskExpCeniku::btnStandardClick() {
    // Nothing changes unless the user confirms.
    if (!AskQuestion(QString::fromUtf8(kAskStandard))) return;
    ResetToStandard();
}

void TfrmTiskExpCeniku::FillFilterTables() {
    // The shared free query is reused here and by the build, and each use closes it first.
    TADOQuery& q = MainData().adqAgendaFree1;
    mtFiltrSkladu.Close();
    mtFiltrSkladu.Open();
    mtFiltrSkupin.Close();
    mtFiltrSkupin.Open();
    // Sheet names by ID, used below to prefix each group's name.
    std::map<int, QString> sheetNames;
    q.Close();
    // Poradi gives the list's order, and CopyChecksToTables depends on the list and the table
    // keeping the same row order.
    q.SetSQL("SELECT * FROM Sklady ORDER BY Poradi");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.FieldByName("ID")->AsInteger();
        sheetNames[id] = q.FieldByName("Nazev")->AsString();
        mtFiltrSkladu.Append();
        mtFiltrSkladu.FieldByName("ID")->SetAsInteger(id);
        mtFiltrSkladu.FieldByName("Checked")->SetAsBoolean(false);
        mtFiltrSkladu.FieldByName("Nazev")->SetAsString(sheetNames[id]);
        mtFiltrSkladu.Post();
    }
    q.Close();
    q.SetSQL("SELECT * FROM Skupiny ORDER BY Sklad");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const auto sheet = sheetNames.find(q.FieldByName("Sklad")->AsInteger());
        mtFiltrSkupin.Append();
        mtFiltrSkupin.FieldByName("ID")->SetAsInteger(q.FieldByName("ID")->AsInteger());
        mtFiltrSkupin.FieldByName("Checked")->SetAsBoolean(false);
        // A group reads e.g. "(Main) • Tools"; a group whose sheet is not among the loaded sheets
        // gets "() •" in front.
        mtFiltrSkupin.FieldByName("Nazev")->SetAsString(
            "(" + (sheet == sheetNames.end() ? QString() : sheet->second) + QString::fromUtf8(") • ") +
            q.FieldByName("Nazev")->AsString());
        mtFiltrSkupin.Post();
    }
    q.Close();
}

void TfrmTiskExpCeniku::Prepare() {
    {
        // The working window lives only in this block, so it is gone before the control states are
        // refreshed.
        TWorkingShown working(QString::fromUtf8(kPreparing));
        // Runs before the filter tables are filled, so its unchecking skips tables that are not
        // yet open.
        ResetToStandard();
        FillFilterTables();
        const TADOQuery& items = MainData().adqZasoby;
        // An item filter counts only when filtering is on and its text is not blank.
        const bool filtered = items.Filtered() && !items.Filter().trimmed().isEmpty();
        lblFiltrPol->setText(QString::fromUtf8(filtered ? kItemFilterOn : kItemFilterOff));
        QFont font = lblFiltrPol->font();
        font.setBold(filtered);
        lblFiltrPol->setFont(font);
        lblFiltrPol->setStyleSheet(filtered ? "color: #0000ff;" : QString());
        const bool groups = PriceListShowsGroups();
        gbxFiltrSkupin->setEnabled(groups);
        rbVsechnySkup->setEnabled(groups);
        rbVybraneSkup->setEnabled(groups);
        lblVypnuteSkup->setVisible(!groups);
        // Applies the last-used set from the user memo over the standard just set; with no memo
        // this yields the defaults again.
        LoadPriceListFilter(-1);
    }
    UpdateControlState();
}

void TfrmTiskExpCeniku::CopyChecksToTables() {
    // Pairs list rows and table rows by position; a table row beyond the list's count is stored as
    // unchecked.
    auto copy = [](QListWidget* list, TMemTable& table) {
        if (!table.Active()) return;
        int row = 0;
        for (table.First(); !table.Eof(); table.Next(), ++row) {
            const QListWidgetItem* item = list->item(row);
            table.Edit();
            table.FieldByName("Checked")->SetAsBoolean(item && item->checkState() == Qt::Checked);
            table.Post();
        }
    };
    copy(chckLBVyberListu, mtFiltrSkladu);
    copy(chckLBVyberSkupin, mtFiltrSkupin);
}

void TfrmTiskExpCeniku::RefillCheckLists() {
    // Rebuilds the lists from the tables, each item carrying its row's ID and check mark.
    auto fill = [](QListWidget* list, TMemTable& table) {
        list->clear();
        if (!table.Active()) return;
        for (table.First(); !table.Eof(); table.Next()) {
            auto* item = new QListWidgetItem(table.FieldByName("Nazev")->AsString(), list);
            item->setData(Qt::UserRole, table.FieldByName("ID")->AsInteger());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(table.FieldByName("Checked")->AsBoolean() ? Qt::Checked : Qt::Unchecked);
        }
    };
    fill(chckLBVyberListu, mtFiltrSkladu);
    fill(chckLBVyberSkupin, mtFiltrSkupin);
}

TPriceListPrintOptions TfrmTiskExpCeniku::Options() const {
    TPriceListPrintOptions o;
    // Selected wins over All, and with neither checked the current sheet is taken.
    o.Sheets = rbVybraneListy->isChecked()   ? TSheetChoice::Selected
               : rbVsechnyListy->isChecked() ? TSheetChoice::All
                                             : TSheetChoice::Current;
    // IDs come from Qt::UserRole, set when RefillCheckLists built the items.
    auto checked = [](QListWidget* list) {
        std::vector<int> ids;
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->checkState() == Qt::Checked)
                ids.push_back(list->item(row)->data(Qt::UserRole).toInt());
        return ids;
    };
    o.CheckedSheets = checked(chckLBVyberListu);
    o.Groups = rbVybraneSkup->isChecked() ? TGroupChoice::Selected : TGroupChoice::All;
    o.CheckedGroups = checked(chckLBVyberSkupin);
    o.Dealer = chckDealersky->isChecked();
    o.BaseFallback = chckTisknoutZPC->isChecked();
    o.CustomTitle = chckVlastniNadpis->isChecked();
    o.TitleText = edtVlastniNadpis->text();
    for (int k = 0; k < kDealerColumns; ++k) {
        o.Columns[k].Price = lblCena[k]->text();
        o.Columns[k].WithVat = cbxTypCeny[k]->currentText() == QString::fromUtf8(kWithVat);
        o.Columns[k].Heading = edtNadpis[k]->text();
    }
    o.HideSheetName = chckNetisknoutNazev->isChecked();
    return o;
}

void TfrmTiskExpCeniku::SetOptions(const TPriceListPrintOptions& o) {
    (o.Sheets == TSheetChoice::Selected ? rbVybraneListy
     : o.Sheets == TSheetChoice::All    ? rbVsechnyListy
                                        : rbAktualniList)
        ->setChecked(true);
    (o.Groups == TGroupChoice::Selected ? rbVybraneSkup : rbVsechnySkup)->setChecked(true);
    // An ID that names no row (a sheet deleted since the set was saved) checks nothing.
    auto mark = [](TMemTable& table, const std::vector<int>& ids) {
        if (!table.Active()) return;
        for (int id : ids) {
            if (!table.Locate("ID", id)) continue;
            table.Edit();
            table.FieldByName("Checked")->SetAsBoolean(true);
            table.Post();
        }
    };
    mark(mtFiltrSkladu, o.CheckedSheets);
    mark(mtFiltrSkupin, o.CheckedGroups);
    chckDealersky->setChecked(o.Dealer);
    chckTisknoutZPC->setChecked(o.BaseFallback);
    chckVlastniNadpis->setChecked(o.CustomTitle);
    edtVlastniNadpis->setText(o.TitleText);
    for (int k = 0; k < kDealerColumns; ++k) {
        lblCena[k]->setText(o.Columns[k].Price);
        cbxTypCeny[k]->setCurrentIndex(o.Columns[k].WithVat ? 1 : 0);
        edtNadpis[k]->setText(o.Columns[k].Heading);
    }
    chckNetisknoutNazev->setChecked(o.HideSheetName);
    // Must follow the marking, or the lists would show the checks from before.
    RefillCheckLists();
    UpdateControlState();
}

// A cancelled choice leaves the column as it was. Any result other than none or base shows the
// returned level code, which then becomes the column's stored price.
void TfrmTiskExpCeniku::btnVyberCenyClick(int column) {
    QString code;
    const int chosen = ChooseDealerPrice(lblSloupec[column]->text(), code);
    if (chosen == kDealerPriceCancelled) return;
    lblCena[column]->setProperty("tag", chosen);
    lblCena[column]->setText(chosen == kDealerPriceNone   ? QString::fromUtf8(kPriceNone)
                             : chosen == kDealerPriceBase ? QString::fromUtf8(kPriceBase)
                                                          : code);
}

void TfrmTiskExpCeniku::SavePriceListFilter(int id) {
    // Keeps the filter tables in step with the lists; the preset text itself comes from Options(),
    // which reads the widgets.
    CopyChecksToTables();
    const QString text = PriceListPresetText(Options());
    // -1 is the per-user last-used memo, not a Filtry row.
    if (id == -1) {
        QString ignored;
        UserMemoSetting(kSave, kLastUsedMemo, text, ignored);
        return;
    }
    // The row is stored under the price-list module and the current settings profile, named by the
    // label's text.
    const TParamValues params = {{"IDModulu", kPresetModule},
                                 {"Nazev", lblNazevNastaveni->text()},
                                 {"Konfigurace", SettingsProfile()},
                                 {"Hodnota", text}};
    // 0 inserts a new row and remembers its ID, after which "save under current name" updates that
    // same row.
    if (id == 0) {
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Filtry (IDModulu, Nazev, Konfigurace, Hodnota) VALUES (:IDModulu, :Nazev, "
            ":Konfigurace, :Hodnota)",
            params);
        presetId_ = MainData().ADOConAgenda.LastInsertId();
    } else {
        TParamValues withId = params;
        withId.emplace_back("ID", id);
        MainData().ADOConAgenda.Execute(
            "UPDATE Filtry SET IDModulu = :IDModulu, Nazev = :Nazev, Konfigurace = :Konfigurace, Hodnota = "
            ":Hodnota WHERE ID = :ID",
            withId);
    }
}

void TfrmTiskExpCeniku::LoadPriceListFilter(int id) {
    QString text;
    // -1 reads the last-used memo. A Filtry row that no longer exists leaves the text empty, and
    // the defaults are applied.
    if (id == -1) {
        UserMemoSetting(kLoad, kLastUsedMemo, {}, text);
    } else {
        TADOQuery& q = MainData().adqAgendaFree1;
        q.Close();
        q.SetSQL("SELECT * FROM Filtry WHERE ID = :ID");
        q.Parameters().ParamByName("ID")->Value = id;
        q.Open();
        if (!q.IsEmpty()) text = q.FieldByName("Hodnota")->AsString();
        q.Close();
    }
    // SetOptions only adds check marks, so the old ones go first.
    UncheckFilterTables();
    SetOptions(ReadPriceListPreset(text));
}

void TfrmTiskExpCeniku::btnNacistNastaveniClick() {
    QString name;
    int id = 0;
    // A cancelled choice keeps the window as it was.
    if (ChooseSavedSettings(kPresetModule, name, id) != TShowResult::Ok) return;
    LoadPriceListFilter(id);
    lblNazevNastaveni->setText(name);
    presetId_ = id;
    UpdateControlState();
}

void TfrmTiskExpCeniku::UlozitNovyClick() {
    // The set is stored while its name dialog is open, so that a write the database does not take
    // brings the typed name back for another OK; meanwhile this window goes on showing the set it
    // showed before, which is still what is stored under that name.
    const QString shownName = lblNazevNastaveni->text();
    const int shownId = presetId_;
    // Run by the name dialog with the typed name. presetId_ is zeroed so SavePriceListFilter
    // inserts a new row and sets presetId_ to the new ID.
    const auto store = [&](const QString& name) {
        bool stored = false;
        // When the save throws, stored stays false and the guard puts the previous name and ID
        // back before the exception leaves.
        const TScopeGuard keepShown([&] {
            if (stored) return;
            lblNazevNastaveni->setText(shownName);
            presetId_ = shownId;
        });
        lblNazevNastaveni->setText(name);
        presetId_ = 0;
        SavePriceListFilter(0);
        stored = true;
    };
    QString name;
    if (EditSavedSettingsName(TSavedSettingsNameMode::AskName, name, store) != TShowResult::Ok) return;
    UpdateControlState();
}

void TfrmTiskExpCeniku::UlozitSoucasnyClick() {
    // Without a preset row there is nothing to update; the menu item is disabled then too.
    if (presetId_ == 0) return;
    // A refused write is told; the window keeps every option as chosen, to be saved again.
    SaveKeepingCardOpen([&] { SavePriceListFilter(presetId_); });
}

// ---- building

void TfrmTiskExpCeniku::CloseTables() {
    // Master links and index fields are cleared before closing so no detail stays tied to a closed
    // master.
    for (TMemTable* t : {&mtTiskZasoby, &mtTiskSkupiny, &mtTiskSklady, &mtTiskHlavicka}) {
        t->SetMasterSource(nullptr);
        t->SetIndexFieldNames({});
        t->Close();
    }
}

// Unlinking lets the whole detail tables be read, not just the rows under the current master;
// relinking uses the shape of the last build, not the current GroupsOn().
void TfrmTiskExpCeniku::SetTablesLinked(bool linked) {
    for (TMemTable* t : {&mtTiskSkupiny, &mtTiskZasoby}) {
        t->SetMasterSource(nullptr);
        t->SetIndexFieldNames({});
    }
    if (linked) LinkTables(builtWithGroups_);
}

// With groups the chain runs sheets, then groups by Sklad, then items by Skupina; without groups
// the items hang straight on sheets by Sklad.
void TfrmTiskExpCeniku::LinkTables(bool groups) {
    auto link = [](TMemTable& detail, TDataSource& master, const char* field) {
        detail.SetIndexFieldNames(field);
        detail.SetMasterFields("ID");
        detail.SetDetailFields(field);
        detail.SetMasterSource(&master);
    };
    if (groups) {
        link(mtTiskSkupiny, dsTiskSklady, "Sklad");
        link(mtTiskZasoby, dsTiskSkupiny, "Skupina");
    } else {
        link(mtTiskZasoby, dsTiskSklady, "Sklad");
    }
    // Puts the masters on their first row so the details show that row's children.
    mtTiskSklady.First();
}

int TfrmTiskExpCeniku::FillPriceListData() {
    // Clears a cancel left from earlier so it cannot stop this build at once.
    Session().WorkingCancelled = false;
    const TPriceListPrintOptions o = Options();
    const bool groups = GroupsOn();
    const bool selectedGroups = o.Groups == TGroupChoice::Selected;
    // Price groups and their rules are loaded for DealerColumnPrice.
    LoadPriceGroups();
    LoadPriceGroupRules(0);

    // Drops the previous build's links before the tables are opened again.
    CloseTables();
    for (TMemTable* t : {&mtTiskHlavicka, &mtTiskSklady, &mtTiskSkupiny, &mtTiskZasoby}) t->Open();
    // The selected-groups test below reads Checked from mtFiltrSkupin, so the list's checks are
    // copied in first.
    CopyChecksToTables();

    TMemTable& head = mtTiskHlavicka;
    head.Append();
    for (int k = 0; k < kDealerColumns; ++k)
        head.FieldByName(QString("Nadpis%1").arg(k + 1))->SetAsString(edtNadpis[k]->text());
    const std::pair<const char*, QString> firm[] = {
        {"DodNazev", FirmSettings().FirmName},     {"DodUlice", FirmSettings().FirmStreet},
        {"DodPSC", FirmSettings().FirmPostalCode}, {"DodMisto", FirmSettings().FirmTown},
        {"DodICO", FirmSettings().FirmICO},        {"DodDIC", FirmSettings().FirmDIC},
        {"DodTel", FirmSettings().FirmPhone},      {"DodFax", FirmSettings().FirmFax},
        {"DodMobil", FirmSettings().FirmMobile},   {"DodEmail", FirmSettings().FirmEmail},
        {"DodWWW", FirmSettings().FirmWeb},        {"DodStat", FirmSettings().FirmCountry}};
    for (const auto& [field, value] : firm) head.FieldByName(field)->SetAsString(value);
    const QByteArray logo = LogoBytes();
    if (!logo.isEmpty()) head.FieldByName("Logo")->SetValue(logo);
    head.FieldByName("NadpisCen")->SetAsString(o.CustomTitle ? o.TitleText : QString::fromUtf8("Ceník"));
    head.Post();

    TADOQuery& q = MainData().adqAgendaFree1;
    QString where;
    // Current takes Session's current sheet. Selected joins the IDs, e.g. {4, 9} gives " WHERE ID
    // = 4 OR ID = 9"; btnOkClick stops an empty selection before a build.
    switch (o.Sheets) {
        case TSheetChoice::Current:
            where = " WHERE ID = " + QString::number(Session().CurrentSheetId);
            break;
        case TSheetChoice::Selected: {
            QStringList ids;
            for (int id : o.CheckedSheets) ids << "ID = " + QString::number(id);
            where = " WHERE " + ids.join(" OR ");
            break;
        }
        case TSheetChoice::All:
            break;
    }
    q.Close();
    q.SetSQL("SELECT * FROM Sklady" + where + " ORDER BY Poradi");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        mtTiskSklady.Append();
        mtTiskSklady.FieldByName("ID")->SetAsInteger(q.FieldByName("ID")->AsInteger());
        // The sheet row is kept with an empty name, so its items still print under it.
        if (!o.HideSheetName)
            mtTiskSklady.FieldByName("Nazev")->SetAsString(q.FieldByName("Nazev")->AsString());
        mtTiskSklady.Post();
    }
    q.Close();

    const TADOQuery& priceItems = MainData().adqZasoby;
    // The items follow the price list's own sort.
    const QString itemOrder = OrderBy(priceItems.Sort());
    int read = 0;
    // Items of one sheet or group; false when the user interrupted.
    auto addItems = [&](const QString& where) {
        q.Close();
        q.SetSQL("SELECT * FROM Zasoby WHERE " + where + itemOrder);
        q.Open();
        // The print holds what the price list shows: its item filter limits both alike.
        q.SetFilter(priceItems.Filter());
        q.SetFiltered(priceItems.Filtered());
        for (q.First(); !q.Eof(); q.Next()) {
            // read counts rows across all calls, skipped ones too, so events are handled every 20
            // rows over the whole build; a cancel seen then ends the fill.
            if (++read % kItemsPerCheck == 0) {
                QApplication::processEvents();
                if (Session().WorkingCancelled) return false;
            }
            // Rows flagged Nakladova are never printed.
            if (q.FieldByName("Nakladova")->AsBoolean()) continue;
            TMemTable& items = mtTiskZasoby;
            items.Append();
            for (const char* f : {"ID", "Sklad", "Skupina"})
                items.FieldByName(f)->SetAsInteger(q.FieldByName(f)->AsInteger());
            for (const char* f : {"Popis", "Katalog", "BarCode", "Poznamka", "TextMJ", "PLU", "Zkratka"})
                items.FieldByName(f)->SetAsString(q.FieldByName(f)->AsString());
            for (const char* f : {"PrCenaSDPH", "PrCenaBDPH", "SazbaDPH"})
                items.FieldByName(f)->SetAsFloat(q.FieldByName(f)->AsFloat());
            // The print copy hides the purchase price from users without the right, while
            // DealerColumnPrice reads the query row and so prices levels from the stored value.
            items.FieldByName("NakCena")->SetAsFloat(
                Session().CurrentUser.SeesPurchasePrices() ? q.FieldByName("NakCena")->AsFloat() : 0.0);
            for (int k = 0; k < kDealerColumns; ++k)
                items.FieldByName(QString("Cena%1").arg(k + 1))
                    ->SetAsFloat(o.Dealer ? DealerColumnPrice(o.Columns[k], o.BaseFallback, q) : 0.0);
            const QString picture = q.FieldByName("Obrazek")->AsString();
            // A name that is no file of the store puts nothing into the print; a picture that is
            // goes in as a private copy, which nobody can swap before the report program reads it.
            const std::optional<QString> path =
                picture.isEmpty() ? std::nullopt : ItemPictureForPrint(picture);
            if (path) items.FieldByName("Obrazek")->SetAsString(*path);
            items.Post();
        }
        return true;
    };
    // Clears the filter so the next user of the shared query does not inherit it.
    auto finishQuery = [&] {
        q.Close();
        q.SetFiltered(false);
        q.SetFilter({});
    };
    // An interrupted build leaves closed tables, a cleared cancel flag and -1.
    auto interrupted = [&] {
        finishQuery();
        CloseTables();
        Session().WorkingCancelled = false;
        return -1;
    };

    if (groups) {
        const QString groupOrder = OrderBy(MainData().adqSkupiny.Sort());
        // Groups are collected per sheet, in the order of the price list's group sort.
        for (mtTiskSklady.First(); !mtTiskSklady.Eof(); mtTiskSklady.Next()) {
            const int sheet = mtTiskSklady.FieldByName("ID")->AsInteger();
            q.Close();
            q.SetSQL("SELECT * FROM Skupiny WHERE Sklad = " + QString::number(sheet) + groupOrder);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                const int id = q.FieldByName("ID")->AsInteger();
                // Only checked groups go in when groups are selected; Locate moves mtFiltrSkupin's
                // cursor, which nothing else here relies on.
                if (selectedGroups &&
                    !(mtFiltrSkupin.Locate("ID", id) && mtFiltrSkupin.FieldByName("Checked")->AsBoolean()))
                    continue;
                mtTiskSkupiny.Append();
                mtTiskSkupiny.FieldByName("ID")->SetAsInteger(id);
                mtTiskSkupiny.FieldByName("Sklad")->SetAsInteger(sheet);
                mtTiskSkupiny.FieldByName("Nazev")->SetAsString(q.FieldByName("Nazev")->AsString());
                mtTiskSkupiny.FieldByName("Kod")->SetAsString(q.FieldByName("Kod")->AsString());
                mtTiskSkupiny.Post();
            }
            q.Close();
        }
        // Items are then read group by group, so items of a group not kept never reach the print.
        for (mtTiskSkupiny.First(); !mtTiskSkupiny.Eof(); mtTiskSkupiny.Next())
            if (!addItems("Skupina = " + QString::number(mtTiskSkupiny.FieldByName("ID")->AsInteger())))
                return interrupted();
    } else {
        for (mtTiskSklady.First(); !mtTiskSklady.Eof(); mtTiskSklady.Next())
            if (!addItems("Sklad = " + QString::number(mtTiskSklady.FieldByName("ID")->AsInteger())))
                return interrupted();
    }
    finishQuery();
    // Recorded so the relinking and the handed-over relations follow this build's shape even if
    // GroupsOn() changes later.
    builtWithGroups_ = groups;
    LinkTables(groups);
    return 0;
}

int TfrmTiskExpCeniku::BuildPriceListData() {
    if (FillPriceListData() != 0) return -1;
    const bool groups = GroupsOn();
    // Four modules: print or export, each with or without groups.
    const TPrintModule module =
        rbExportCeniku->isChecked()
            ? (groups ? TPrintModule::PriceListGroupsExport : TPrintModule::PriceListExport)
            : (groups ? TPrintModule::PriceListGroups : TPrintModule::PriceList);
    // The working window goes before the print dialog opens.
    ShowWorking(false);
    ShowPrintDialog(PriceListPrintSource(module));
    // The print tables live only until the print dialog returns.
    CloseTables();
    return 0;
}

void TfrmTiskExpCeniku::btnOkClick() {
    CopyChecksToTables();
    const TPriceListPrintOptions o = Options();
    // Selected sheets need at least one check, and selected groups too while groups are on.
    if (o.Sheets == TSheetChoice::Selected && o.CheckedSheets.empty()) {
        ShowInformation(QString::fromUtf8(kSelectSheet));
        return;
    }
    if (GroupsOn() && o.Groups == TGroupChoice::Selected && o.CheckedGroups.empty()) {
        ShowInformation(QString::fromUtf8(kSelectGroup));
        return;
    }
    {
        // Shown only for the build; the block ends before the last-used set is saved.
        TInterruptibleWorking working(QString::fromUtf8(kBuilding));
        // Its result is not read: the last-used set is saved and the window accepted after the
        // build either way.
        BuildPriceListData();
    }
    // The print or export is done by now, so a last-used set the database does not take is only
    // told: showing the window again would invite the same print a second time.
    std::optional<EDatabaseError> notSaved;
    {
        TWorkingShown working(QString::fromUtf8(kSavingFilters));
        // Only a database error is caught and told afterwards; any other exception leaves this
        // method.
        try {
            SavePriceListFilter(-1);
        } catch (const EDatabaseError& e) {
            notSaved = e;
        }
    }
    if (notSaved) ShowError(QString::fromUtf8(kLastUsedNotSaved).arg(DatabaseFailureText(*notSaved)));
    // Closes the window as accepted.
    accept();
}

TPrintSource PriceListPrintSource(TPrintModule module) {
    TPrintSource source;
    source.Module = module;
    // The tables go whole, with the relations that link them in the report program; the window's
    // own master links would hand over only the rows under the current master.
    source.FillTables = [](TReportKind, TReportTables& tables) {
        // Null when no window lives, and then no tables are added.
        TfrmTiskExpCeniku* options = TfrmTiskExpCeniku::Existing();
        if (!options) return;
        // Relinks when FillTables returns or throws, so the window's tables always end up linked
        // again.
        struct TRelink {
            TfrmTiskExpCeniku& options;
            ~TRelink() { options.SetTablesLinked(true); }
        } relink{*options};
        // Unlinked, the details hand over every row and not only those under the current master.
        options->SetTablesLinked(false);
        tables.AddTable("mtTiskHlavicka", options->mtTiskHlavicka);
        tables.AddTable("mtTiskSklady", options->mtTiskSklady);
        // The tables and relations follow the shape of the last build, matching the links
        // LinkTables made.
        if (options->BuiltWithGroups()) {
            tables.AddTable("mtTiskSkupiny", options->mtTiskSkupiny);
            tables.AddTable("mtTiskZasoby", options->mtTiskZasoby);
            tables.AddRelation("Sklady_Skupiny", "mtTiskSklady", "ID", "mtTiskSkupiny", "Sklad");
            tables.AddRelation("Skupiny_Zasoby", "mtTiskSkupiny", "ID", "mtTiskZasoby", "Skupina");
        } else {
            tables.AddTable("mtTiskZasoby", options->mtTiskZasoby);
            tables.AddRelation("Sklady_Zasoby", "mtTiskSklady", "ID", "mtTiskZasoby", "Sklad");
        }
    };
    return source;
}

void ShowPriceListPrintDialog() {
    // The window lives on the stack; its destructor closes the tables and clears Existing() once
    // exec returns.
    TfrmTiskExpCeniku window(ApplicationMainWindow());
    // Prepare fills the filter lists and applies the last-used set before the window is shown.
    window.Prepare();
    window.exec();
}
