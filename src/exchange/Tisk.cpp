// The print dialog: its report list, printer and page range, the management of the user's report
// definitions, and the defaults it remembers per user. The jobs themselves are TiskData.cpp.
// Definitions reach `Sestavy` only when the dialog closes, and then only the rows this opening
// added, changed or deleted: another station may have added its own meanwhile.

#include "exchange/Tisk.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "exchange/ExpXML.h"
#include "exchange/PoslatMail.h"
#include "exchange/SheetExport.h"
#include "exchange/TiskExpCeniku.h"
#include "platform/data/Field.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/RxSpinEdit.h"
#include "widgets/FormKit.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

using K = TReportKind;

// Built-in offer reports, in the order the list shows them. Each row holds the file stem (Soubor),
// the name, the description and the kind. Prepare copies them into mtSestava as Original rows with
// ID 0. Every row here is a Record report except the last, which is a List, so only that one hides
// the e-mail panel.
const TBuiltInReport kOfferReports[] = {
    {"_NABKSP", "Nabídka standardní", "Nabídka s vyčíslením slevy a případnou poznámkou pod položkou",
     K::Record},
    {"_NABKS", "Nabídka standardní bez poznámek",
     "Nabídka s vyčíslením slevy a skrytou poznámkou pod položkou", K::Record},
    {"_NABKSPO", "Nabídka standardní s obrázky",
     "Nabídka s tiskem obrázků, které lze připojit k ceníkovým položkám", K::Record},
    {"_NABKP", "Nabídka bez tisku slev", "Nabídka bez slevy a s případnou poznámkou pod položkou", K::Record},
    {"_NABK", "Nabídka bez tisku slev a poznámek", "Nabídka bez slevy a skrytou poznámkou pod položkou",
     K::Record},
    {"_NABKPC", "Nabídka bez cen položek", "Nabídka bez cen položek (tiskne se pouze celková cena nabídky)",
     K::Record},
    {"_NABKC", "Nabídka bez cen položek a poznámek",
     "Nabídka se skrytou poznámkou pod položkou a bez cen položek (tiskne se pouze celková cena nabídky)",
     K::Record},
    {"_NABSZ", "Seznam nabídek", "Seznam nabídek dle filtru", K::List},
};

// Price-list reports split by stock group, all Record. The print module and the export module both
// use them; only the export module adds kGroupPriceListComment.
const TBuiltInReport kGroupPriceListReports[] = {
    {"_CENSK", "Standardní ceník",
     "Ceník rozdělený na skladové skupiny obsahuje Popis, Katalog, Cenu bez a s DPH.", K::Record},
    {"_CENSKP", "Standardní ceník s poznámkou",
     "Ceník rozdělený na skladové skupiny obsahuje Popis, Katalog, Cenu bez a s DPH. Pod položkou se tiskne "
     "Poznámka.",
     K::Record},
    {"_CEND4SK", "Dealerský 4 sloupce",
     "Dealerský ceník rozdělený na skladové skupiny obsahuje Popis a max. 4 ceny nadefinované před tiskem.",
     K::Record},
    {"_CEND4SKP", "Dealerský 4 sloupce s poznámkou",
     "Dealerský ceník rozdělený na skladové skupiny obsahuje Popis a max. 4 ceny nadefinované před tiskem. "
     "Pod "
     "položkou se tiskne Poznámka.",
     K::Record},
    {"_CEND6SK", "Dealerský 6 sloupců",
     "Dealerský ceník rozdělený na skladové skupiny obsahuje Popis a max. 6 cen nadefinovaných před tiskem.",
     K::Record},
    {"_CEND6SKP", "Dealerský 6 sloupců s poznámkou",
     "Dealerský ceník rozdělený na skladové skupiny obsahuje Popis a max. 6 cen nadefinovaných před tiskem. "
     "Pod "
     "položkou se tiskne Poznámka.",
     K::Record},
};
// This report exists only for export. WithComment puts it third in the PriceListGroupsExport list.
const TBuiltInReport kGroupPriceListComment = {"_CENSKP2", "Standardní ceník s pozn. (komentář)",
                                               "Ceník rozdělený na skladové skupiny obsahuje Popis, Katalog, "
                                               "Cenu bez a s DPH. Poznámka jako komentář buňky.",
                                               K::Record};

// Price-list reports without stock groups, mirroring kGroupPriceListReports row for row without
// the "SK" in the stems.
const TBuiltInReport kPriceListReports[] = {
    {"_CEN", "Standardní ceník", "Ceník bez skladových skupin obsahuje Popis, Katalog, Cenu bez a s DPH.",
     K::Record},
    {"_CENP", "Standardní ceník s poznámkou",
     "Ceník bez skladových skupin obsahuje Popis, Katalog, Cenu bez a s DPH. Pod položkou se tiskne "
     "Poznámka.",
     K::Record},
    {"_CEND4", "Dealerský 4 sloupce",
     "Dealerský ceník bez skladových skupin obsahuje Popis a max. 4 ceny nadefinované před tiskem.",
     K::Record},
    {"_CEND4P", "Dealerský 4 sloupce s poznámkou",
     "Dealerský ceník bez skladových skupin obsahuje Popis a max. 4 ceny nadefinované před tiskem. Pod "
     "položkou "
     "se tiskne Poznámka.",
     K::Record},
    {"_CEND6", "Dealerský 6 sloupců",
     "Dealerský ceník bez skladových skupin obsahuje Popis a max. 6 cen nadefinovaných před tiskem.",
     K::Record},
    {"_CEND6P", "Dealerský 6 sloupců s poznámkou",
     "Dealerský ceník bez skladových skupin obsahuje Popis a max. 6 cen nadefinovaných před tiskem. Pod "
     "položkou "
     "se tiskne Poznámka.",
     K::Record},
};
// The export-only counterpart of kGroupPriceListComment for the list without groups, also placed
// third by WithComment.
const TBuiltInReport kPriceListComment = {
    "_CENP2", "Standardní ceník s pozn. (komentář)",
    "Ceník bez skladových skupin obsahuje Popis, Katalog, Cenu bez a s DPH. Poznámka jako komentář.",
    K::Record};

// Both address reports are Record kind, so a caller's MailDraft would show the e-mail panel for
// either.
const TBuiltInReport kAddressReports[] = {
    {"_ADRSZ", "Seznam adresáře", "Jednořádkový seznam adres", K::Record},
    {"_ADRSZKT", "Adresní karty", "Detailní seznam adres", K::Record},
};
// The note module has exactly one built-in report.
const TBuiltInReport kNoteReports[] = {{"_POZN", "Poznámka", "Karta poznámky", K::Record}};

// N is deduced from the array, so a row added to any table above is picked up without touching the
// count.
template <size_t N>
std::vector<TBuiltInReport> Rows(const TBuiltInReport (&rows)[N]) {
    // Copies the rows in array order, which becomes the order of the built-in rows in the grid.
    return {std::begin(rows), std::end(rows)};
}

// The comment report takes the list by value and returns it with one row added; the static table
// itself is left as it is.
std::vector<TBuiltInReport> WithComment(std::vector<TBuiltInReport> rows, const TBuiltInReport& comment) {
    // Index 2 puts the comment report right after the first two rows. For example, the group
    // export list becomes _CENSK, _CENSKP, _CENSKP2, _CEND4SK and so on, seven rows in all. The
    // list needs at least two rows, and both callers pass six.
    rows.insert(rows.begin() + 2, comment);
    return rows;
}

// Caption text is kept as UTF-8 and converted with QString::fromUtf8 where it is used.
const char* kInfoText = "Vyberte ze seznamu požadovanou tiskovou sestavu a klepněte na Tisk nebo Náhled.";
const char* kExtFuncPrint = "Přídavné funkce";
const char* kExtFuncExport = "Exportovat do souboru";
const char* kSaveTitle = "Uložit do souboru";
// A filter in "description|pattern" pairs, turned into the dialog's own format by FileDialogFilter
// in btnProchazetClick.
const char* kSaveFilter = "Soubory MS Excel (*.xls)|*.xls|Všechny soubory (*.*)|*.*";
// This is both the upper bound of all three page spin boxes and the initial "to page" value, so by
// default the whole document prints.
constexpr int kPageLimit = 9999;

}  // namespace

// Returns a fresh vector on each call. A module not listed in the switch gets no built-in rows, so
// its grid holds only the user definitions read from Sestavy.
std::vector<TBuiltInReport> BuiltInReports(TPrintModule module) {
    switch (module) {
        case TPrintModule::Offer:
            return Rows(kOfferReports);
        case TPrintModule::PriceListGroups:
            return Rows(kGroupPriceListReports);
        case TPrintModule::PriceListGroupsExport:
            return WithComment(Rows(kGroupPriceListReports), kGroupPriceListComment);
        case TPrintModule::PriceList:
            return Rows(kPriceListReports);
        case TPrintModule::PriceListExport:
            return WithComment(Rows(kPriceListReports), kPriceListComment);
        case TPrintModule::Addresses:
            return Rows(kAddressReports);
        case TPrintModule::Note:
            return Rows(kNoteReports);
        default:
            return {};
    }
}

namespace {

// The user-setting numbers of each module that has them: its default report, and its printer (print
// modules) or its last export file (export modules).
struct TModuleSettings {
    // The module this row belongs to, matched by SettingsOf.
    TPrintModule Module;
    // The user-setting number where the module's default report stem is stored.
    int DefaultReport;
    // The user-setting number read in Prepare either as a printer index or as an export file path,
    // depending on IsExportModule.
    int Second;
};
// Both price-list print modules share one printer.
constexpr TModuleSettings kModuleSettings[] = {
    {TPrintModule::Offer, 3, 4},
    {TPrintModule::PriceListGroups, 16, 17},
    {TPrintModule::PriceList, 18, 17},
    {TPrintModule::Addresses, 19, 20},
    {TPrintModule::Note, 26, 27},
    {TPrintModule::PriceListGroupsExport, 30, 31},
    {TPrintModule::PriceListExport, 32, 33},
};

// A linear search over the table. The first matching row wins, and a module with no row yields
// nullptr.
const TModuleSettings* SettingsOf(TPrintModule module) {
    // Returns a pointer into the constant table, so it stays valid for the whole program run.
    for (const TModuleSettings& settings : kModuleSettings)
        if (settings.Module == module) return &settings;
    return nullptr;
}

}  // namespace

// 0 stands for "no setting". Prepare tests the number before calling LoadUserSetting, so such a
// module starts with no default report.
int DefaultReportSetting(TPrintModule module) {
    const TModuleSettings* settings = SettingsOf(module);
    return settings ? settings->DefaultReport : 0;
}

// Same convention as DefaultReportSetting: 0 means the module has no printer or file setting.
int SecondSetting(TPrintModule module) {
    const TModuleSettings* settings = SettingsOf(module);
    return settings ? settings->Second : 0;
}

// btnExportClick builds the template name from this. EditWorkbookTemplate uses ".xls" directly
// instead, as its own comment explains.
QString ReportFileExtension(TPrintModule module) { return IsExportModule(module) ? ".xls" : ".FRX"; }

// Replaceable std::function. The names are sorted so that a stored printer index refers to the
// same position in every call, as long as the set of printers does not change. The combo box and
// the index lookups both go through this function.
std::function<QStringList()> SystemPrinterNames = [] {
    QStringList names = QPrinterInfo::availablePrinterNames();
    std::sort(names.begin(), names.end());
    return names;
};
// Also a replaceable std::function. FillPrinters looks this name up in SystemPrinterNames to find
// its index.
std::function<QString()> SystemDefaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };

// --- TComboBoxPrinter

TComboBoxPrinter::TComboBoxPrinter(QWidget* parent) : QComboBox(parent) {}

// index is the stored printer position, or -1 when none is stored. For example, with three
// printers and a stored 5, the default printer's position is used instead. If the default printer
// is not in the list either, indexOf gives -1 and nothing is selected.
void TComboBoxPrinter::FillPrinters(int index) {
    // Filling first makes count() below reflect the current system list.
    ReloadPrinters();
    // A stored index the list no longer reaches (a printer was removed) means the default printer.
    if (index == -1 || index >= count())
        index = static_cast<int>(SystemPrinterNames().indexOf(SystemDefaultPrinterName()));
    // Guards a second time, because the default printer's lookup can itself give -1.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

// An empty string means no printer is selected. SetDefaultPrinter uses this to tell "nothing
// chosen" apart from "printer gone".
QString TComboBoxPrinter::SelectedPrinterName() const {
    return currentIndex() < 0 ? QString() : currentText();
}

// Looks the name up again in a fresh system list instead of returning currentIndex(). The stored
// number then matches the system's list as it is now, and it is -1 when the printer has been
// removed since the combo was filled.
int TComboBoxPrinter::SelectedPrinterIndex() const {
    if (currentIndex() < 0) return -1;
    return static_cast<int>(SystemPrinterNames().indexOf(currentText()));
}

// Replaces every item, so the current selection is lost; callers set it again afterwards.
void TComboBoxPrinter::ReloadPrinters() {
    clear();
    addItems(SystemPrinterNames());
}

// Refreshes the list each time it drops down, so newly added printers appear. The selection is
// kept by name: if that printer is gone, findText gives -1 and nothing stays selected.
void TComboBoxPrinter::showPopup() {
    const QString shown = SelectedPrinterName();
    ReloadPrinters();
    setCurrentIndex(shown.isEmpty() ? -1 : findText(shown));
    QComboBox::showPopup();
}

// --- TfrmTisk

TfrmTisk::TfrmTisk(TPrintSource source, QWidget* parent)
    : TVnDialog(parent), source_(std::move(source)), module_(source_.Module) {
    // The object name identifies the form.
    setObjectName("frmTisk");
    setWindowTitle(QString::fromUtf8(kPrintDialogCaption));
    // The in-memory report list. Original marks built-in rows. ID is 0 for built-in rows and for
    // rows added in this opening, and the Sestavy ID for rows read from the database.
    // WriteDefinitions depends on exactly that split.
    TFieldDefs& defs = mtSestava.FieldDefs();
    defs.Add("Original", ftBoolean);
    defs.Add("Nazev", ftString, 50);
    defs.Add("Soubor", ftString, 255);
    defs.Add("Popis", ftString, 255);
    defs.Add("TypSest", ftInteger);
    defs.Add("ID", ftInteger);
    // The table must exist before the data source and the grid are bound to it.
    mtSestava.CreateTable();
    dsSestava.SetDataSet(&mtSestava);
    // The sheet report engine is created once per dialog and is used only by btnExportClick.
    FCReport = CreateSheetReport(this);
    BuildWindow();
    // Every change of the current row refreshes the description label and the e-mail panel, so
    // both always follow the selected report.
    mtSestava.AfterScroll = [this](TDataSet*) {
        UpdateEmailPanel();
        dblblPopisSestavy->setText(mtSestava.IsEmpty() ? QString()
                                                       : mtSestava.FieldByName("Popis")->AsString());
    };
}

// C++ destroys this class's members before the base dialog deletes its child widgets. Clearing the
// callback and deleting the grid here keeps the grid and the callback from outliving mtSestava and
// dsSestava.
TfrmTisk::~TfrmTisk() {
    mtSestava.AfterScroll = nullptr;
    delete grSestava;
}

// Builds the whole window top to bottom in one vertical layout: list, description, management
// panel, printer, page range, extra functions, buttons. Prepare and ApplyMode set the
// module-specific state later.
void TfrmTisk::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(QString::fromUtf8(kInfoText), this);
    info->setWordWrap(true);
    layout->addWidget(info);

    // Two columns: the Original marker and the report name.
    grSestava =
        MakeListGrid(this, "grSestava", &dsSestava, {{"Original", "I"}, {"Nazev", "Tiskové sestavy"}});
    // The marker column stays in place when the grid scrolls sideways.
    grSestava->SetFrozenCols(1);
    // Only the Original column is painted here; every other column falls through to the default
    // painting.
    grSestava->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                         TColumn* column, TGridDrawState state) {
        if (column->FieldName() != "Original") {
            grSestava->DrawCellDefault(canvas, rect, dataColumn, column, state);
            return;
        }
        // A built-in report is marked dark, the user's own light: the value as a picture, not a word.
        const QRect box = rect.ToQRect().adjusted(3, 3, -3, -3);
        canvas.fillRect(rect.ToQRect(), Qt::white);
        canvas.fillRect(box, CurrentOriginal() ? QColor(0x1f, 0x4e, 0x9a) : QColor(0x9c, 0xc3, 0xe6));
    };
    // One menu serves the grid's context menu. Its action calls the same SetDefaultReport as the
    // printer button's menu item.
    auto* gridMenu = new QMenu(this);
    miGridSestavaVychozi =
        gridMenu->addAction(QString::fromUtf8("Nastavit sestavu jako výchozí pro tento tisk"));
    connect(miGridSestavaVychozi, &QAction::triggered, this, &TfrmTisk::SetDefaultReport);
    // The grid asks for a menu on each popup and is handed this same instance every time.
    grSestava->OnPopupMenu = [gridMenu](QObject*, TGridHitTest, TGridCoord, QMenu*& popup) {
        popup = gridMenu;
    };
    layout->addWidget(grSestava, 1);
    // Filled by AfterScroll and by Prepare with the current report's Popis.
    dblblPopisSestavy = TextLabel(this, QString(), "dblblPopisSestavy");
    dblblPopisSestavy->setWordWrap(true);
    layout->addWidget(dblblPopisSestavy);

    // While checked, the management panel is shown and RunJob leaves the dialog open after a job,
    // so several edits can follow one another.
    chckUpravitSestavu = CheckOption(this, "chckUpravitSestavu", QString::fromUtf8("upravit tisk. sestavu"));
    layout->addWidget(chckUpravitSestavu);
    panBtnSestava = new QWidget(this);
    panBtnSestava->setObjectName("panBtnSestava");
    auto* manage = new QVBoxLayout(panBtnSestava);
    manage->setContentsMargins(0, 0, 0, 0);
    btnVytvoritKopii =
        AddButton(this, manage, "btnVytvoritKopii", QString::fromUtf8("Vytvořit kopii tiskové sestavy"));
    btnOpravitSestavu = AddButton(this, manage, "btnOpravitSestavu",
                                  QString::fromUtf8("Upravit tiskovou sestavu v editoru formulářů"));
    btnVyjmoutSestavu =
        AddButton(this, manage, "btnVyjmoutSestavu", QString::fromUtf8("Vyjmout tiskovou sestavu"));
    btnVlastnostiSestavy =
        AddButton(this, manage, "btnVlastnostiSestavy", QString::fromUtf8("Vlastnosti tiskové sestavy"));
    btnPridatSestavu =
        AddButton(this, manage, "btnPridatSestavu", QString::fromUtf8("Přidat novou sestavu z disku"));
    layout->addWidget(panBtnSestava);
    // Prepare unchecks the box and hides the panel, so each opening starts with the panel closed.
    connect(chckUpravitSestavu, &QCheckBox::toggled, panBtnSestava, &QWidget::setVisible);
    connect(btnVytvoritKopii, &QPushButton::clicked, this, &TfrmTisk::btnVytvoritKopiiClick);
    connect(btnOpravitSestavu, &QPushButton::clicked, this, &TfrmTisk::btnOpravitSestavuClick);
    connect(btnVyjmoutSestavu, &QPushButton::clicked, this, &TfrmTisk::btnVyjmoutSestavuClick);
    connect(btnVlastnostiSestavy, &QPushButton::clicked, this, &TfrmTisk::btnVlastnostiSestavyClick);
    connect(btnPridatSestavu, &QPushButton::clicked, this, &TfrmTisk::btnPridatSestavuClick);

    // Disabled as a whole only through SetDialogPanelsEnabled. ApplyMode disables just the combo
    // box inside it.
    gbxPrinter = new QGroupBox(QString::fromUtf8("Tiskárna"), this);
    gbxPrinter->setObjectName("gbxPrinter");
    auto* printerRow = new QHBoxLayout(gbxPrinter);
    ComboBoxPrinter1 = new TComboBoxPrinter(gbxPrinter);
    ComboBoxPrinter1->setObjectName("ComboBoxPrinter1");
    printerRow->addWidget(ComboBoxPrinter1, 1);
    btnNastTiskarny = new QPushButton(QString::fromUtf8("Nastavit..."), gbxPrinter);
    btnNastTiskarny->setObjectName("btnNastTiskarny");
    // The menu's printer item is disabled in export modules by ApplyMode, and SetDefaultPrinter
    // checks that state again.
    pmNastTiskarny = new QMenu(btnNastTiskarny);
    miTiskarnaVychozi =
        pmNastTiskarny->addAction(QString::fromUtf8(">> tiskárnu jako výchozí pro tento tisk"));
    miSestavaVychozi = pmNastTiskarny->addAction(QString::fromUtf8(">> sestavu jako výchozí pro tento tisk"));
    btnNastTiskarny->setMenu(pmNastTiskarny);
    connect(miTiskarnaVychozi, &QAction::triggered, this, &TfrmTisk::SetDefaultPrinter);
    connect(miSestavaVychozi, &QAction::triggered, this, &TfrmTisk::SetDefaultReport);
    printerRow->addWidget(btnNastTiskarny);
    layout->addWidget(gbxPrinter);

    // Page range and copy count; ApplyMode disables all of them in export modules.
    gbxPrintCopies = new QGroupBox(QString::fromUtf8("Rozsah celých stránek"), this);
    gbxPrintCopies->setObjectName("gbxPrintCopies");
    auto* pages = new QHBoxLayout(gbxPrintCopies);
    // Creates a label and a spin box pair. Each box is limited to 1..kPageLimit, and the label is
    // the buddy so its mnemonic focuses the box.
    auto spin = [&](QLabel*& label, QSpinBox*& edit, const char* name, const char* caption, int value) {
        label = new QLabel(QString::fromUtf8(caption), gbxPrintCopies);
        edit = new TRxSpinEdit(gbxPrintCopies);
        edit->setObjectName(name);
        edit->setRange(1, kPageLimit);
        edit->setValue(value);
        label->setBuddy(edit);
        pages->addWidget(label);
        pages->addWidget(edit);
    };
    // From page 1 through kPageLimit, with one copy: the whole document once.
    spin(lblOdStr, edtOdStr, "edtOdStr", "Od stránky", 1);
    spin(lblDoStr, edtDoStr, "edtDoStr", "Do stránky", kPageLimit);
    spin(lblPocetKopii, edtPocetKopii, "edtPocetKopii", "Počet kopií celých stránek ", 1);
    layout->addWidget(gbxPrintCopies);

    // Holds either the e-mail link or the export file row. Its title comes from ApplyMode.
    gbxExtFunc = new QGroupBox(this);
    gbxExtFunc->setObjectName("gbxExtFunc");
    auto* ext = new QVBoxLayout(gbxExtFunc);
    // Visibility is controlled only by UpdateEmailPanel.
    panPosliEmail = new QWidget(gbxExtFunc);
    panPosliEmail->setObjectName("panPosliEmail");
    auto* mailRow = new QHBoxLayout(panPosliEmail);
    mailRow->setContentsMargins(0, 0, 0, 0);
    mailRow->addWidget(
        new QLabel(QString::fromUtf8("Chcete-li poslat nabídku e-mailem, klepněte"), panPosliEmail));
    // The href is a placeholder. Only the linkActivated signal matters, and it passes this dialog
    // to SendOfferByEmail.
    lblPoslatMail = new QLabel("<a href=\"#\">zde</a>", panPosliEmail);
    lblPoslatMail->setObjectName("lblPoslatMail");
    connect(lblPoslatMail, &QLabel::linkActivated, this, [this] { SendOfferByEmail(*this); });
    mailRow->addWidget(lblPoslatMail);
    mailRow->addStretch();
    ext->addWidget(panPosliEmail);
    // Shown only in export modules; the typed path is read by btnExportClick.
    panExport = new QWidget(gbxExtFunc);
    panExport->setObjectName("panExport");
    auto* exportRow = new QHBoxLayout(panExport);
    exportRow->setContentsMargins(0, 0, 0, 0);
    edtExportSoubor = TextEntry(panExport, "edtExportSoubor");
    exportRow->addWidget(edtExportSoubor, 1);
    btnProchazet = new TSchemeButton(panExport);
    btnProchazet->setObjectName("btnProchazet");
    btnProchazet->setText("...");
    connect(btnProchazet, &TSchemeButton::clicked, this, &TfrmTisk::btnProchazetClick);
    exportRow->addWidget(btnProchazet);
    ext->addWidget(panExport);
    layout->addWidget(gbxExtFunc);

    // Button row. The shortcuts passed to AddButton make Return print and Escape close.
    panButtons = new QWidget(this);
    auto* buttons = new QHBoxLayout(panButtons);
    buttons->addStretch();
    btnTisk = AddButton(this, buttons, "btnTisk", "Tisk", QKeySequence(Qt::Key_Return));
    btnNahled = AddButton(this, buttons, "btnNahled", QString::fromUtf8("Náhled"), QKeySequence("Alt+N"));
    btnExport = AddButton(this, buttons, "btnExport", "Export");
    btnStorno =
        AddButton(this, buttons, "btnStorno", QString::fromUtf8("Zavřít okno"), QKeySequence(Qt::Key_Escape));
    layout->addWidget(panButtons);
    connect(btnTisk, &QPushButton::clicked, this, &TfrmTisk::acbtnTiskExecute);
    connect(btnNahled, &QPushButton::clicked, this, &TfrmTisk::acNahledExecute);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTisk::btnExportClick);
    // Closing rejects the dialog, which passes through done() and so deletes the temporary files.
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    // The purchase-price action is created here with this dialog as its owner.
    acSHNC = AddPurchasePriceAction(this);
    resize(560, 640);
}

// Each accessor returns a neutral value on an empty list: an empty stem, false, or Record.
QString TfrmTisk::CurrentSoubor() const {
    return mtSestava.IsEmpty() ? QString() : mtSestava.FieldByName("Soubor")->AsString();
}
bool TfrmTisk::CurrentOriginal() const {
    return !mtSestava.IsEmpty() && mtSestava.FieldByName("Original")->AsBoolean();
}
TReportKind TfrmTisk::CurrentKind() const {
    return mtSestava.IsEmpty() ? TReportKind::Record
                               : static_cast<TReportKind>(mtSestava.FieldByName("TypSest")->AsInteger());
}

// Must run before exec, as ShowPrintDialog does. It rebuilds the list from scratch: built-in rows
// first, then this module's rows from Sestavy. It also clears the pending default choices, so only
// choices made in this opening are kept.
void TfrmTisk::Prepare() {
    TWorkingShown working(QString::fromUtf8(kPreparingPrint));
    mtSestava.Close();
    mtSestava.Open();
    mtSestavaTag = 0;
    pendingReport_.clear();
    pendingPrinter_ = -1;
    printerChosen_ = false;
    chckUpravitSestavu->setChecked(false);
    panBtnSestava->setVisible(false);
    // Stops the grid from redrawing for each appended row; EnableControls below resumes it.
    mtSestava.DisableControls();
    for (const TBuiltInReport& r : BuiltInReports(module_)) {
        mtSestava.Append();
        mtSestava.FieldByName("Original")->SetAsBoolean(true);
        mtSestava.FieldByName("Nazev")->SetAsString(QString::fromUtf8(r.Nazev));
        mtSestava.FieldByName("Soubor")->SetAsString(QString::fromUtf8(r.Soubor));
        mtSestava.FieldByName("Popis")->SetAsString(QString::fromUtf8(r.Popis));
        mtSestava.FieldByName("TypSest")->SetAsInteger(static_cast<int>(r.Kind));
        mtSestava.FieldByName("ID")->SetAsInteger(0);
        mtSestava.Post();
    }
    // The default report is stored as a Soubor stem. A module without a setting number gets an
    // empty string, and the list then starts at its first row.
    const QString defaultReport =
        DefaultReportSetting(module_) ? LoadUserSetting(DefaultReportSetting(module_)) : QString();
    const QString second = SecondSetting(module_) ? LoadUserSetting(SecondSetting(module_)) : QString();
    int printerIndex = -1;
    // In export modules the second setting is the last export file and is put straight into the
    // edit field.
    if (IsExportModule(module_)) {
        edtExportSoubor->setText(second);
    } else {
        bool ok = false;
        // For print modules the setting holds a number. Empty or non-numeric text gives -1, which
        // FillPrinters turns into the system default printer.
        printerIndex = second.trimmed().toInt(&ok);
        if (!ok) printerIndex = -1;
    }

    // A shared global query is used; it is closed before and after so that no earlier state leaks
    // in or out.
    TADOQuery& q = MainData().adqGlobalFree1;
    q.Close();
    q.SetSQL("SELECT * FROM Sestavy WHERE IDModulu=" + QString::number(static_cast<int>(module_)));
    q.Open();
    // A snapshot of the user rows exactly as read. WriteDefinitions compares the list against it
    // at close.
    stored_.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        const TStoredRow row{q.FieldByName("ID")->AsInteger(), q.FieldByName("Nazev")->AsString(),
                             q.FieldByName("Soubor")->AsString(), q.FieldByName("Popis")->AsString(),
                             q.FieldByName("TypSest")->AsInteger()};
        stored_.push_back(row);
        mtSestava.Append();
        mtSestava.FieldByName("Original")->SetAsBoolean(false);
        mtSestava.FieldByName("Nazev")->SetAsString(row.Nazev);
        mtSestava.FieldByName("Soubor")->SetAsString(row.Soubor);
        mtSestava.FieldByName("Popis")->SetAsString(row.Popis);
        mtSestava.FieldByName("TypSest")->SetAsInteger(row.TypSest);
        mtSestava.FieldByName("ID")->SetAsInteger(row.Id);
        mtSestava.Post();
    }
    q.Close();
    // The filter is applied after filling, so filtered-out rows stay in the table and are still
    // seen by WriteDefinitions.
    if (!source_.Filter.isEmpty()) {
        mtSestava.SetFilter(source_.Filter);
        mtSestava.SetFiltered(true);
    }
    mtSestava.First();
    // For example, a stored default of "_NABKS" selects the second built-in offer row. An unknown
    // stem leaves the first row current.
    if (!defaultReport.isEmpty() && !mtSestava.Locate("Soubor", defaultReport)) mtSestava.First();
    mtSestava.EnableControls();
    // Makes sure the grid has a current column once the list is shown again.
    if (grSestava->CurrentDataColumn() < 0) grSestava->SetCol(grSestava->DataToRawColumn(0));
    // Sets the label directly as well, so it matches the final current row after the refill.
    dblblPopisSestavy->setText(mtSestava.IsEmpty() ? QString() : mtSestava.FieldByName("Popis")->AsString());
    // For export modules printerIndex stays -1: the combo shows the default printer but is
    // disabled by ApplyMode.
    ComboBoxPrinter1->FillPrinters(printerIndex);
    ApplyMode();
}

// The only place where print and export modules differ in layout. It runs at the end of each
// Prepare.
void TfrmTisk::ApplyMode() {
    const bool exporting = IsExportModule(module_);
    gbxExtFunc->setTitle(QString::fromUtf8(exporting ? kExtFuncExport : kExtFuncPrint));
    // Page and printer controls do nothing for an export, so they are disabled rather than hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxPrinter1, lblOdStr, lblDoStr, lblPocetKopii,
                                                      edtOdStr, edtDoStr, edtPocetKopii})
        w->setEnabled(!exporting);
    miTiskarnaVychozi->setEnabled(!exporting);
    // Tisk and Export replace each other in the button row; Náhled stays and explains itself in
    // acNahledExecute.
    btnTisk->setVisible(!exporting);
    btnExport->setVisible(exporting);
    panExport->setVisible(exporting);
}

// Shown only when the caller supplied MailDraft and the current row is a Record report. Selecting
// the offer list _NABSZ, a List, therefore hides it.
void TfrmTisk::UpdateEmailPanel() {
    panPosliEmail->setVisible(source_.MailDraft && !mtSestava.IsEmpty() &&
                              CurrentKind() == TReportKind::Record);
}

// Runs the panel check again once the dialog is visible and puts keyboard focus on the list.
void TfrmTisk::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    UpdateEmailPanel();
    grSestava->setFocus();
}

// Deletes the files only when the close was accepted, so a refused close keeps the copies in use.
void TfrmTisk::closeEvent(QCloseEvent* event) {
    TVnDialog::closeEvent(event);
    if (event->isAccepted()) DeleteTempFiles();
}

// Covers accept and reject. If closeEvent has already emptied the list, this second call finds
// nothing to delete.
void TfrmTisk::done(int result) {
    TVnDialog::done(result);
    DeleteTempFiles();
}

void TfrmTisk::DeleteTempFiles() {
    // A file the report program still holds open is left behind rather than stopping the close.
    for (const QString& path : tempFiles_) QFile::remove(path);
    tempFiles_.clear();
}

// Enables or disables every interactive area of the dialog together.
void TfrmTisk::SetDialogPanelsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{gbxPrinter, gbxPrintCopies, gbxExtFunc, grSestava,
                                                      panBtnSestava, chckUpravitSestavu, panButtons})
        w->setEnabled(enabled);
}

// Shared by print and preview. A nonzero result from PrepareReportData ends the job before the
// printer runs.
void TfrmTisk::RunJob(const QString& operationType) {
    if (PrepareReportData(operationType, QString()) != 0) return;
    // The caller's RecordSent runs only after a successful run of a Record report, and only if the
    // caller set it.
    if (RunReportPrinter() && CurrentKind() == TReportKind::Record && source_.RecordSent)
        source_.RecordSent();
    // Closes with accept after the job, unless the management checkbox asks to stay open.
    if (!chckUpravitSestavu->isChecked()) accept();
}

// Both the click and the Return shortcut arrive here. In export modules the button is hidden and
// nothing prints.
void TfrmTisk::acbtnTiskExecute() {
    if (!btnTisk->isEnabled() || !btnTisk->isVisible()) return;
    RunJob("PRINT");
}

// Preview exists only for printed reports; export modules get an explanation instead.
void TfrmTisk::acNahledExecute() {
    if (IsExportModule(module_)) {
        ShowInformation(QString::fromUtf8(kPreviewOnlyWhenPrinting));
        return;
    }
    RunJob("PREVIEW");
}

// Opens PRINT under the data folder through shared, and finds the name there. Results: Found for a
// regular file; NotRegular for a link or any other non-file; Missing when the folder cannot be
// opened or nothing stands there. found is cleared first, so a caller never sees a stale name.
TPrintFile FindPrintFile(TSharedFolder& print, const QString& name, QString& found) {
    found.clear();
    if (!print.Open(Session().PrintFolder, SharedRootOf(Session().PrintFolder))) {
        // PRINT lies right in the data folder, so a link in its place is the only link on the way.
        return QFileInfo(QDir::cleanPath(Session().PrintFolder)).isSymLink() ? TPrintFile::NotRegular
                                                                             : TPrintFile::Missing;
    }
    // found receives the name as spelled in PRINT, which OpenOrTell uses in its messages.
    found = NameInFolder(print, name);
    // The stat is made relative to the opened folder, and only when a name was found.
    const std::optional<struct stat> st = found.isEmpty() ? std::nullopt : print.StatAt(found);
    if (!st) return TPrintFile::Missing;
    // Only a regular file counts. A directory or a link under the name gives NotRegular.
    return S_ISREG(st->st_mode) ? TPrintFile::Found : TPrintFile::NotRegular;
}

namespace {

// A workbook template is an export report's layout: no template needs more than a layout may take.
constexpr qint64 kWorkbookTemplateMaxSize = kLayoutMaxSize;

// Builds the "cannot read" message from the path and the size limit given in whole megabytes.
QString TemplateUnreadableText(const QString& path) {
    return QString::fromUtf8(kExportTemplateUnreadable)
        .arg(path, QString::number(kWorkbookTemplateMaxSize / kMegabyte));
}

// An export report's workbook template, taken as the layouts are: from PRINT reached from the data
// folder without following a link, by a plain name, and only a regular file of its own, opened once.
// Whatever is then read, copied or replaced goes through what was opened here, so another station
// that swaps the name (or PRINT) for a link to a workbook of the user's own afterwards changes
// nothing that leaves this program.
struct TWorkbookTemplate {
    // The opened PRINT folder, kept so that the later replacement in EditWorkbookTemplate happens
    // in this same folder.
    TSharedFolder Print;
    QString Name;  // as it stands in PRINT
    // The descriptor of the template, opened once. Reads and copies go through it, never through
    // the name again.
    TFd File;

    // Unopenable means the file was found as a regular file but could not be opened.
    [[nodiscard]] TPrintFile Open(const QString& name) {
        const TPrintFile found = FindPrintFile(Print, name, Name);
        if (found != TPrintFile::Found) return found;
        File = TFd(Print.OpenFile(Name));
        // A negative descriptor marks a failed open.
        return File.Get() >= 0 ? TPrintFile::Found : TPrintFile::Unopenable;
    }
    // The same, telling the user why it is not used. Only a template that is truly not there asks for
    // a reinstall (of a shipped one): reinstalling cannot turn a link or a folder back into a file.
    // notRegular says what did not happen because of such a template: the export or the edit.
    [[nodiscard]] bool OpenOrTell(const QString& name, bool original, const char* notRegular) {
        // Every outcome other than Found shows one warning and returns false, so callers only need
        // to return.
        switch (Open(name)) {
            case TPrintFile::Found:
                return true;
            case TPrintFile::Missing:
                ShowWarning(QString::fromUtf8(kExportTemplateMissing).arg(Session().PrintFolder + name) +
                            (original ? QString::fromUtf8(kReinstall) : QString()));
                return false;
            case TPrintFile::NotRegular:
                // Named as it stands in PRINT when something stands there, so the user can find it.
                ShowWarning(QString::fromUtf8(notRegular)
                                .arg(Session().PrintFolder + (Name.isEmpty() ? name : Name)));
                return false;
            case TPrintFile::Unopenable:
                ShowWarning(TemplateUnreadableText(Path()));
                return false;
        }
        // Returns false for any value outside the listed cases.
        return false;
    }
    // Used only for messages and for the engine's reference to the template. Opening goes through
    // File.
    QString Path() const { return Session().PrintFolder + Name; }
    // Reads the whole open file up to the size limit. An empty optional means the read failed, and
    // the callers' message then names the limit.
    std::optional<QByteArray> Read() const { return ReadOpenFile(File.Get(), kWorkbookTemplateMaxSize); }
};

}  // namespace

// Steps run in this order: target name, data module, folder, template, read, overwrite,
// generation, opening. Each step that fails stops the export with a message, before anything is
// written.
void TfrmTisk::btnExportClick() {
    const QString file = edtExportSoubor->text().trimmed();
    if (file.isEmpty()) {
        ShowInformation(QString::fromUtf8(kExportFileMissing));
        return;
    }
    // Price-list exports take their data from the TfrmTiskExpCeniku instance returned by
    // Existing().
    if (module_ == TPrintModule::PriceListGroupsExport || module_ == TPrintModule::PriceListExport)
        SetSheetReportDataModule(*FCReport, TfrmTiskExpCeniku::Existing());
    if (!EnsureExportFolder(file)) return;
    // For example, "_CENSK" with the export extension gives "_CENSK.xls".
    const QString name = CurrentSoubor() + ReportFileExtension(module_);
    TWorkbookTemplate workbook;
    if (!workbook.OpenOrTell(name, CurrentOriginal(), kExportTemplateNotRegular)) return;
    // Read whole before anything is asked or written: the engine makes the workbook from these bytes
    // and never opens the template by its name.
    const std::optional<QByteArray> workbookTemplate = workbook.Read();
    if (!workbookTemplate) {
        ShowWarning(TemplateUnreadableText(workbook.Path()));
        return;
    }
    // An existing target is replaced only after the user agrees.
    if (QFileInfo::exists(file)) {
        if (!AskQuestion(QString::fromUtf8(kExportOverwrite).arg(file))) return;
        // A file another program holds open must stay as it is, so it is not deleted under a lock.
        if (TestFileLockFree(file)) QFile::remove(file);
        // Still present means the file was locked or its removal failed, and either way it is left
        // alone.
        if (QFileInfo::exists(file)) {
            ShowWarning(QString::fromUtf8(kExportInUse).arg(file));
            return;
        }
    }
    {
        // The working indicator lives only in this block, so it is gone before the result is
        // opened.
        TWorkingShown working(QString::fromUtf8(kExportRunning));
        try {
            GenerateSheetReport(*FCReport, *workbookTemplate, workbook.Path(), file);
        } catch (const std::exception& e) {
            // Hidden first, so that the error box is not covered by the working indicator.
            working.Hide();
            // The cause is a sentence with its own full stop, which the quotes close over.
            QString cause = ErrorCauseText(e);
            // For example, "Disk full." becomes "Disk full" before it is placed inside the quotes.
            if (cause.endsWith(QLatin1Char('.'))) cause.chop(1);
            ShowError(QString::fromUtf8(kExportFailed).arg(cause));
            return;
        }
    }
    // Opens the finished workbook. Only a ShellOpen result of 31 leads to the two notes; any other
    // result passes silently.
    if (ShellOpen(file) == 31) {
        ShowInformation(QString::fromUtf8(kExportNoAssociation).arg(file));
        ShowInformation(QString::fromUtf8(kExportNeedViewer));
    }
}

// Starts in the folder of the current entry. Cancelling leaves the entry unchanged.
void TfrmTisk::btnProchazetClick() {
    const QString chosen =
        SaveFileDialog(this, QString::fromUtf8(kSaveTitle), ExtractFilePath(edtExportSoubor->text()),
                       FileDialogFilter(QString::fromUtf8(kSaveFilter)), {}, TFileDialogPurpose::PrintExport);
    if (chosen.isEmpty()) return;
    // A name without a suffix gets ".XLS". For example, "D:/exp/cenik" becomes "D:/exp/cenik.XLS".
    edtExportSoubor->setText(QFileInfo(chosen).suffix().isEmpty() ? chosen + ".XLS" : chosen);
}

// Records the choice in pendingPrinter_ and printerChosen_ only; nothing is written to the user
// settings here.
void TfrmTisk::SetDefaultPrinter() {
    if (!miTiskarnaVychozi->isEnabled()) return;
    // The system's printers are read once, so that the printer announced is the one stored: one
    // removed between two reads would be announced as set with no index stored for it. An index of
    // no printer would be stored as one and read back as the system's default printer, which the
    // user never chose: nothing is remembered, and the user learns why.
    const QString name = ComboBoxPrinter1->SelectedPrinterName();
    const int index = ComboBoxPrinter1->SelectedPrinterIndex();
    // Three separate messages: no printers at all, none selected, or the selected printer removed
    // since the list was filled.
    if (index < 0) {
        if (ComboBoxPrinter1->count() == 0)
            ShowWarning(QString::fromUtf8(kNoPrinterForDefault));
        else if (name.isEmpty())
            ShowWarning(QString::fromUtf8(kNoPrinterChosenForDefault));
        else
            ShowWarning(QString::fromUtf8(kPrinterGoneForDefault).arg(name));
        return;
    }
    pendingPrinter_ = index;
    printerChosen_ = true;
    ShowInformation(QString::fromUtf8(kPrinterMadeDefault).arg(name));
}

// Keeps the Soubor stem, which is the key Prepare uses with Locate to select the default again.
void TfrmTisk::SetDefaultReport() {
    if (mtSestava.IsEmpty()) return;
    pendingReport_ = CurrentSoubor();
    ShowInformation(QString::fromUtf8(kReportMadeDefault).arg(mtSestava.FieldByName("Nazev")->AsString()));
}

// Built-in reports can be edited only in BuilderMode. Export modules edit their workbook template,
// and other modules pass "EDIT" to the report program.
void TfrmTisk::btnOpravitSestavuClick() {
    if (!btnOpravitSestavu->isEnabled() || mtSestava.IsEmpty()) return;
    if (CurrentOriginal() && !Session().BuilderMode) {
        ShowInformation(QString::fromUtf8(kBuiltInNotEditable));
        return;
    }
    if (IsExportModule(module_)) {
        EditWorkbookTemplate();
        return;
    }
    if (PrepareReportData("EDIT", QString()) == 0) RunReportPrinter();
}

// Works on a private copy of the template and puts the edited bytes back into PRINT only if they
// differ from the original.
void TfrmTisk::EditWorkbookTemplate() {
    // A copy is written as ".XLS" and the shipped templates as ".xls": either is the template.
    const QString name = CurrentSoubor() + ".xls";
    TWorkbookTemplate workbook;
    if (!workbook.OpenOrTell(name, CurrentOriginal(), kEditedTemplateNotRegular)) return;
    // The spreadsheet program opens what it is given by its name, later, and saves back there: a name
    // in PRINT could lead to a workbook of the user's own by then. It gets a copy of the template as
    // it was opened here, in this program's private folder, which nobody else can write.
    const std::optional<QByteArray> original = workbook.Read();
    // The private folder is created if needed before the copy is written there.
    QDir().mkpath(Session().PrivateTempFolder);
    // The copy is made from the open descriptor, not by name, and only when the first read
    // succeeded.
    const std::optional<QString> copy = original
                                            ? PrivateCopyOf(workbook.File.Get(), Session().PrivateTempFolder,
                                                            workbook.Name, kWorkbookTemplateMaxSize)
                                            : std::nullopt;
    if (!copy) {
        ShowWarning(TemplateUnreadableText(workbook.Path()));
        return;
    }
    // The copy is deleted when the dialog closes, through DeleteTempFiles.
    RegisterTempFile(*copy);
    // The same result of 31 as in the export leads to a warning, and the template stays unchanged.
    if (ShellOpen(*copy) == 31) {
        ShowWarning(QString::fromUtf8(kNoXlsAssociation));
        return;
    }
    // The dialog waits here while the user edits. Answering no leaves the template unchanged.
    if (!AskQuestion(QString::fromUtf8(kTemplateBeingEdited).arg(workbook.Path(), *copy))) return;
    // The copy is the user's own work in his own folder; its size is bounded as the template's is, so
    // that the export can still read what is put in place.
    const std::optional<QByteArray> edited = ReadFileUnder(*copy, QString(), kWorkbookTemplateMaxSize);
    if (!edited) {
        ShowError(QString::fromUtf8(kEditedTemplateUnreadable)
                      .arg(*copy, QString::number(kWorkbookTemplateMaxSize / kMegabyte), workbook.Path()));
        return;
    }
    // Identical bytes mean there is nothing to write, and PRINT is not touched.
    if (*edited == *original) return;
    // The user may have taken his time: a PRINT swapped meanwhile gains nothing. The template is
    // replaced in one rename in the folder reached at the start, keeping its access bits.
    struct stat st {};
    TPlacedFile out(workbook.Print, workbook.Name);
    // The new file takes the permission bits of the opened template. If fstat fails, SetMode is
    // not called.
    if (::fstat(workbook.File.Get(), &st) == 0) out.SetMode(st.st_mode & 07777);
    // The folder check runs first, and any later failing step reports that nothing was saved.
    if (!workbook.Print.StillReached() || !out.Open() || !out.Write(*edited) || !out.Commit())
        ShowError(QString::fromUtf8(kEditedTemplateNotSaved).arg(workbook.Path()));
}

// Removes the row only from the in-memory list. Its stored ID no longer appears, and
// WriteDefinitions turns that into a DELETE at close.
void TfrmTisk::btnVyjmoutSestavuClick() {
    if (mtSestava.IsEmpty()) return;
    if (CurrentOriginal()) {
        ShowInformation(QString::fromUtf8(kBuiltInNotDeletable));
        return;
    }
    if (!AskQuestion(QString::fromUtf8(kConfirmReportDelete))) return;
    mtSestava.Delete();
    mtSestavaTag = 1;
}

// After a successful copy, the user can go straight into editing through the same path as the edit
// button.
void TfrmTisk::btnVytvoritKopiiClick() {
    if (mtSestava.IsEmpty()) return;
    if (EditReportProperties(TReportEdit::Copy) == 0 && AskQuestion(QString::fromUtf8(kEditCopiedReport)))
        btnOpravitSestavuClick();
}

// Properties need a current row; adding a report works on an empty list too.
void TfrmTisk::btnVlastnostiSestavyClick() {
    if (!mtSestava.IsEmpty()) EditReportProperties(TReportEdit::Properties);
}

void TfrmTisk::btnPridatSestavuClick() { EditReportProperties(TReportEdit::Add); }

// Compares the user rows against stored_ by ID. A stored ID that is gone is deleted, a changed one
// is updated, and rows with ID 0 are inserted. For example, stored IDs {7, 9} with 7 renamed and
// one new row give UPDATE 7, DELETE 9 and one INSERT. Rows other stations added are not in stored_
// and are never touched.
void TfrmTisk::WriteDefinitions() {
    // Every user row counts, also those the opening's filter hides.
    const bool filtered = mtSestava.Filtered();
    mtSestava.SetFiltered(false);
    TADOCommand& command = MainData().adcGlobal1;
    // Binds each named parameter before running, so the text values are never built into the SQL.
    auto exec = [&](const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
        command.SetCommandText(sql);
        for (const auto& [name, value] : params) command.Parameters.ParamByName(name)->Value = value;
        command.Execute();
    };
    struct TListRow {
        int Id;
        QString Nazev, Soubor, Popis;
        int TypSest;
    };
    std::vector<TListRow> rows;
    // Walking the table moves its cursor; the grid is not shown again after closing.
    for (mtSestava.First(); !mtSestava.Eof(); mtSestava.Next()) {
        if (mtSestava.FieldByName("Original")->AsBoolean()) continue;
        rows.push_back({mtSestava.FieldByName("ID")->AsInteger(), mtSestava.FieldByName("Nazev")->AsString(),
                        mtSestava.FieldByName("Soubor")->AsString(),
                        mtSestava.FieldByName("Popis")->AsString(),
                        mtSestava.FieldByName("TypSest")->AsInteger()});
    }
    mtSestava.SetFiltered(filtered);
    for (const TStoredRow& s : stored_) {
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const TListRow& r) { return r.Id == s.Id; });
        if (it == rows.end()) {
            // The row is deleted by its stored ID only, so a definition with another ID is
            // unaffected.
            exec("DELETE FROM Sestavy WHERE ID = :ID", {{"ID", s.Id}});
        } else if (it->Nazev != s.Nazev || it->Soubor != s.Soubor || it->Popis != s.Popis ||
                   it->TypSest != s.TypSest) {
            exec(
                "UPDATE Sestavy SET Nazev = :Nazev, Soubor = :Soubor, Popis = :Popis, TypSest = :TypSest "
                "WHERE ID = :ID",
                {{"Nazev", it->Nazev},
                 {"Soubor", it->Soubor},
                 {"Popis", it->Popis},
                 {"TypSest", it->TypSest},
                 {"ID", s.Id}});
        }
    }
    for (const TListRow& r : rows) {
        // ID 0 marks a row added in this opening, including copies; rows with a stored ID were
        // handled above.
        if (r.Id != 0) continue;
        exec(
            "INSERT INTO Sestavy (Nazev, Soubor, Popis, IDModulu, TypSest) VALUES (:Nazev, :Soubor, :Popis, "
            ":IDModulu, :TypSest)",
            {{"Nazev", r.Nazev},
             {"Soubor", r.Soubor},
             {"Popis", r.Popis},
             {"IDModulu", static_cast<int>(module_)},
             {"TypSest", r.TypSest}});
    }
}

// The whole life of the dialog: fill, run modally, then Finish. Finish runs after exec however the
// dialog was closed.
void ShowPrintDialog(const TPrintSource& source) {
    TfrmTisk dialog(source, ApplicationMainWindow());
    dialog.Prepare();
    dialog.exec();
    dialog.Finish();
}

// Connects the print, XML export and price-list entry points of PrintHooks to their dialogs.
void InstallPrintHooks() {
    TPrintHooks& hooks = PrintHooks();
    hooks.Print = [](const TPrintSource& source) { ShowPrintDialog(source); };
    hooks.ExportXml = [](const TPrintSource& source) { ShowXmlExportDialog(source); };
    hooks.PrintPriceList = [] { ShowPriceListPrintDialog(); };
}

// Returns true only when the folder exists or has just been created. A path without a folder shows
// a note, and a refusal or failed creation returns false.
bool EnsureExportFolder(const QString& path) {
    const QString folder = ExtractFilePath(path).trimmed();
    if (folder.isEmpty()) {
        ShowInformation(QString::fromUtf8(kExportFolderMissing));
        return false;
    }
    if (DirectoryExists(folder)) return true;
    if (!AskQuestion(QString::fromUtf8(kExportFolderCreate).arg(folder))) return false;
    // One level only: a mistyped path should not leave a trail of new folders behind.
    if (QDir().mkdir(folder)) return true;
    ShowError(QString::fromUtf8(kExportFolderFailed).arg(folder));
    return false;
}
