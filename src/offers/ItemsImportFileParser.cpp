// Reading key lists for the offer card: workbooks, dBase tables and the clipboard.

#include "offers/ItemsImportFileParser.h"

#include <shapefil.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "XLSAdapter/USheetImport.h"
#include "XLSAdapter/XLSAdapter.h"
#include "core/PurchasePrices.h"
#include "core/UserSettings.h"
#include "core/ValueLimits.h"
#include "platform/data/Field.h"
#include "platform/files/DbfText.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "widgets/FormKit.h"

namespace {

// The per-user settings of the choices.
enum : int {
    // Keys under which LoadSettings and SaveSettings keep each choice for the user; both methods
    // must use the same key for a choice.
    usSourceKind = 45,
    usKeyKind = 46,
    usFileName = 47,
    usFirstRowIsHeader = 48,
    usKeyColumn = 49,
    usQuantityColumn = 50,
    usUseDefaultQuantity = 51,
};

// kKeyFields and kKeyCaptions run in parallel. KeyKind indexes both, and cbxKlic lists the
// captions in this order, so an entry moved in one list must move in the other. KeyFieldName
// clamps to these five entries.
const char* const kKeyFields[] = {"Katalog", "BarCode", "PLU", "Zkratka", "Popis"};
const char* const kKeyCaptions[] = {"Katalog", "Čárový kód", "PLU", "Zkratka", "Popis"};
// Without headings a workbook or the clipboard offers columns 1 to 99. Headings of a workbook are
// read from row 1 up to this column.
constexpr int kMaxColumn = 99;
// The longest key the pairs hold (their KeyValue field); no code of the price list is longer.
constexpr int kKeyLength = 255;

// A cell as the text a user would see in it: numbers in the station's format.
QString CellText(const QVariant& value) {
    // Invalid and null cells give an empty text. Numbers go through FloatToStr, so the quantity
    // text parses back with TryStrToCurr under the same station format; 3 gives "3".
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong)
        return FloatToStr(value.toDouble());
    return value.toString();
}

// The dBase file, closed on every way out.
class TDbfFile {
public:
    // The file is opened read-only, and the handle is null when it cannot be opened, which every
    // caller tests through Handle(). Copying is deleted so that only one destructor closes the
    // handle.
    explicit TDbfFile(const QString& path) : handle_(DBFOpen(QFile::encodeName(path).constData(), "rb")) {}
    ~TDbfFile() {
        if (handle_) DBFClose(handle_);
    }
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;
    DBFHandle Handle() const { return handle_; }

private:
    DBFHandle handle_;
};

}  // namespace

// The clipboard is read only through this function, so it can be replaced to feed other text to
// Load and ColumnHeadings.
std::function<QString()> TItemsImportFileParser::ClipboardText = [] {
    return QApplication::clipboard()->text();
};

// Uses the station's integer parser; btnOKClick calls it to check that a typed column number is a
// number.
bool IsIntegerText(const QString& text) {
    int value = 0;
    return TryStrToInt(text, value);
}

bool IsCurrencyText(const QString& text) {
    Currency value;
    return TryStrToCurr(text, value);
}

// Unlike a plain split, an empty text gives no pieces, where split would give one empty piece.
// Empty pieces inside the text are kept: "a\t\tb" gives "a", "", "b". "a\t" gives "a", "" because
// the appended separator makes it "a\t\t".
void SplitBySeparator(QStringList& list, const QString& text, const QString& separator) {
    list.clear();
    if (text.isEmpty()) return;
    list = (text + separator).split(separator);
    // The separator appended above ends the last piece; what follows it is no piece.
    list.removeLast();
}

TItemsImportFileParser::TItemsImportFileParser()
    : adapter_(std::make_unique<TXLSAdapter>()), workbook_(std::make_unique<TSheetImport>()) {
    // The workbook reader works through the adapter created above, and both are owned by this
    // object. Pairs is an in-memory table whose KeyValue width of 255 matches kKeyLength.
    workbook_->SetAdapter(adapter_.get());
    TFieldDefs& d = Pairs.FieldDefs();
    d.Add("KeyValue", ftString, 255);
    d.Add("PocetMJValue", ftCurrency);
    Pairs.CreateTable();
}

TItemsImportFileParser::~TItemsImportFileParser() = default;

QString TItemsImportFileParser::KeyFieldName() const {
    // A KeyKind read from the settings outside 0..4 still names a field: 7 gives "Popis" and -1
    // gives "Katalog".
    return QString::fromLatin1(kKeyFields[std::clamp(KeyKind, 0, 4)]);
}

void TItemsImportFileParser::LoadSettings() {
    // The counts passed are those of the choices: three sources and as many keys as kKeyFields
    // holds.
    SourceKind = static_cast<TKeySource>(LoadUserChoice(usSourceKind, 3));
    KeyKind = LoadUserChoice(usKeyKind, static_cast<int>(std::size(kKeyFields)));
    FileName = LoadUserSetting(usFileName);
    FirstRowIsHeader = LoadUserFlag(usFirstRowIsHeader, true);
    KeyColumn = LoadUserSetting(usKeyColumn);
    QuantityColumn = LoadUserSetting(usQuantityColumn);
    UseDefaultQuantity = LoadUserFlag(usUseDefaultQuantity, true);
}

void TItemsImportFileParser::SaveSettings() const {
    // Columns are stored as the text the dialog produced: a column number for a workbook or the
    // clipboard, a field name for dBase.
    SaveUserSetting(usSourceKind, QString::number(static_cast<int>(SourceKind)));
    SaveUserSetting(usKeyKind, QString::number(KeyKind));
    SaveUserSetting(usFileName, FileName);
    SaveUserSetting(usFirstRowIsHeader, BoolToStoredText(FirstRowIsHeader));
    SaveUserSetting(usKeyColumn, KeyColumn);
    SaveUserSetting(usQuantityColumn, QuantityColumn);
    SaveUserSetting(usUseDefaultQuantity, BoolToStoredText(UseDefaultQuantity));
}

bool TItemsImportFileParser::Execute() {
    // The dialog copies its choices into this object and accepts only when Load succeeded, so true
    // means Pairs holds the read keys.
    TfrmItemsImportFileParser window(*this);
    return window.exec() == QDialog::Accepted;
}

// The row number in the messages is the caller's: a sheet row, a 1-based record or a clipboard
// line. The first refusal ends the whole read, because every reader returns false as soon as this
// does.
bool TItemsImportFileParser::TakePair(int row, const QString& key, Currency quantity, bool clipboard) {
    const QString refused = QString::fromUtf8(clipboard ? kImportClipboardValueRefused : kImportValueRefused);
    if (key.size() > kKeyLength) {
        ShowError(refused.arg(row).arg(QString::fromUtf8(kImportKeyTooLong).arg(kKeyLength)));
        return false;
    }
    // A count is held as an amount is: a quantity the item's line could not multiply is refused here.
    if (const std::optional<QString> fault = NumberFault(TValueKind::Quantity, quantity.ToExtended())) {
        ShowError(refused.arg(row).arg(*fault));
        return false;
    }
    AppendPair(key, quantity);
    return true;
}

void TItemsImportFileParser::AppendPair(const QString& key, Currency quantity) {
    Pairs.Append();
    Pairs.FieldByName("KeyValue")->SetAsString(key);
    // The quantity goes into the currency field as a double.
    Pairs.FieldByName("PocetMJValue")->SetAsFloat(quantity.ToDouble());
    Pairs.Post();
}

bool TItemsImportFileParser::Load() {
    // Pairs is closed and reopened before any source is read.
    Pairs.Close();
    Pairs.Open();
    bool done = false;
    switch (SourceKind) {
        case TKeySource::Workbook:
            try {
                workbook_->OpenWorkbook(FileName);
            } catch (const std::exception&) {
                ShowError(QString::fromUtf8(kImportCannotOpen).arg(FileName));
                return false;
            }
            done = ReadWorkbook();
            workbook_->CloseWorkbook();
            break;
        case TKeySource::DBase:
            done = ReadDBase();
            break;
        case TKeySource::Clipboard:
            // Any line-break style splits the text: "A\t1\r\nB\t2\r\n" gives "A\t1", "B\t2" and a
            // final empty entry, which the next step drops.
            Lines = ClipboardText().split(QRegularExpression("\r\n|\n|\r"));
            // A text that ends with a line break has no line after it.
            if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
            done = ReadClipboard();
            Lines.clear();
            break;
    }
    return done;
}

// Supplies the names the column lists are filled from: row 1 of a workbook up to column 99, the
// field names of a dBase table, or the first clipboard line split at tabs.
QStringList TItemsImportFileParser::ColumnHeadings(TKeySource source, const QString& fileName) {
    QStringList headings;
    switch (source) {
        case TKeySource::Workbook:
            try {
                workbook_->OpenWorkbook(fileName);
                for (int column = 1; column <= kMaxColumn; ++column)
                    headings << CellText(workbook_->GetCellValue(1, column));
                workbook_->CloseWorkbook();
            } catch (const std::exception&) {
                // A file that does not read offers no headings; reading it on OK says why.
                headings.clear();
            }
            break;
        case TKeySource::DBase: {
            TDbfFile table(fileName);
            if (!table.Handle()) break;
            const QByteArray codePage = DbfCodePage(DBFGetCodePage(table.Handle()));
            for (int index = 0; index < DBFGetFieldCount(table.Handle()); ++index) {
                char stored[XBASE_FLDNAME_LEN_READ + 1] = {};
                DBFGetFieldInfo(table.Handle(), index, stored, nullptr, nullptr);
                headings << DecodeDbfText(codePage, QByteArray(stored));
            }
            break;
        }
        // Without any line break indexOf gives -1, and left(-1) returns the whole text, so a
        // one-line clipboard is itself the heading line.
        case TKeySource::Clipboard: {
            const QString text = ClipboardText();
            SplitBySeparator(headings, text.left(text.indexOf(QRegularExpression("\r\n|\n|\r"))), "\t");
            break;
        }
    }
    // A heading is one line of text however the file wrote it.
    for (QString& heading : headings) heading = FitText(heading, 0, TTextKind::Line).Text.trimmed();
    while (!headings.isEmpty() && headings.last().isEmpty()) headings.removeLast();
    return headings;
}

bool TItemsImportFileParser::ReadWorkbook() {
    // Rows are those of the sheet, so messages name the row the user sees. With headings, data
    // starts at row 2, and a sheet ending at row 1 has no data.
    const int first = FirstRowIsHeader ? 2 : 1;
    if (workbook_->GetLastRow() < first) {
        ShowError(QString::fromUtf8(kImportNoData));
        return false;
    }
    // The column texts were checked in btnOKClick as positive integers before Load ran.
    const int keyColumn = KeyColumn.toInt();
    const int quantityColumn = QuantityColumn.toInt();
    for (int row = first; row <= workbook_->GetLastRow(); ++row) {
        // The default quantity is turned into text and parsed back, so it takes the same check as
        // a cell.
        const QString quantity = UseDefaultQuantity ? CurrToStr(DefaultQuantity)
                                                    : CellText(workbook_->GetCellValue(row, quantityColumn));
        Currency value;
        if (!TryStrToCurr(quantity, value)) {
            ShowError(QString::fromUtf8(kImportBadQuantity).arg(row).arg(quantity));
            return false;
        }
        if (!TakePair(row, CellText(workbook_->GetCellValue(row, keyColumn)), value, false)) return false;
    }
    return true;
}

bool TItemsImportFileParser::ReadDBase() {
    // The handle is closed by TDbfFile on every return below.
    TDbfFile table(FileName);
    if (!table.Handle()) {
        ShowError(QString::fromUtf8(kImportCannotOpen).arg(FileName));
        return false;
    }
    DBFHandle dbf = table.Handle();
    // A header the file cannot hold is named as damaged, never read as rows of nothing.
    qint64 readable = 0;
    // DbfRecordsFault compares the header with the file's real size and sets readable to the
    // number of records that can be read.
    if (const std::optional<QString> fault = DbfRecordsFault(dbf, QFileInfo(FileName).size(), readable)) {
        ShowError(QString::fromUtf8(kImportDamaged).arg(FileName, *fault));
        return false;
    }
    const int records = static_cast<int>(readable);
    if (records <= 0) {
        ShowError(QString::fromUtf8(kImportNoData));
        return false;
    }
    const QByteArray codePage = DbfCodePage(DBFGetCodePage(dbf));
    // A field's name is read in the table's code page as its text is, so a Czech name in a DOS
    // table is found; case does not matter, as dBase programs write names in capitals.
    auto field = [&](const QString& name) {
        for (int index = 0; index < DBFGetFieldCount(dbf); ++index) {
            char stored[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(dbf, index, stored, nullptr, nullptr);
            if (DecodeDbfText(codePage, QByteArray(stored)).compare(name, Qt::CaseInsensitive) == 0)
                return index;
        }
        return -1;
    };
    // The key and quantity columns hold field names here, matched with the lambda above; with the
    // default quantity the quantity field is not looked up.
    const int keyField = field(KeyColumn);
    if (keyField < 0) {
        ShowError(QString::fromUtf8(kImportFieldMissing).arg(KeyColumn));
        return false;
    }
    const int quantityField = UseDefaultQuantity ? -1 : field(QuantityColumn);
    if (!UseDefaultQuantity && quantityField < 0) {
        ShowError(QString::fromUtf8(kImportFieldMissing).arg(QuantityColumn));
        return false;
    }
    auto decode = [&](int record, int index) {
        return DecodeDbfText(codePage, QByteArray(DBFReadStringAttribute(dbf, record, index)));
    };
    for (int record = 0; record < records; ++record) {
        Currency quantity = DefaultQuantity;
        if (!UseDefaultQuantity) {
            const QString value = decode(record, quantityField).trimmed();
            long double number = 0;
            // Numeric fields hold "." whatever the station writes.
            bool read = false;
            number = value.toDouble(&read);
            if (!read) read = TryStrToFloat(value, number);
            if (!read) {
                ShowError(QString::fromUtf8(kImportBadQuantity).arg(record + 1).arg(value));
                return false;
            }
            // Judged before it becomes a count: a number past what a count holds is no count.
            if (const std::optional<QString> fault = NumberFault(TValueKind::Quantity, number)) {
                ShowError(QString::fromUtf8(kImportValueRefused).arg(record + 1).arg(*fault));
                return false;
            }
            quantity = Currency::FromExtended(number);
        }
        // Records are 0-based in the library, but messages count from 1.
        if (!TakePair(record + 1, decode(record, keyField), quantity, false)) return false;
    }
    return true;
}

bool TItemsImportFileParser::ReadClipboard() {
    // Line numbers in messages count from 1 and include the heading line, so they match the line
    // the user pasted.
    const int skip = FirstRowIsHeader ? 1 : 0;
    if (Lines.size() < skip + 1) {
        ShowError(QString::fromUtf8(kImportClipboardNoData));
        return false;
    }
    const int keyColumn = KeyColumn.toInt();
    const int quantityColumn = QuantityColumn.toInt();
    QStringList pieces;
    auto piece = [&](int column) {
        // A column past the end of a short line gives an empty text: an empty quantity then fails
        // TryStrToCurr, and an empty key is passed on as it stands.
        return column >= 1 && column <= pieces.size() ? pieces[column - 1] : QString();
    };
    for (int line = skip; line < Lines.size(); ++line) {
        SplitBySeparator(pieces, Lines[line], "\t");
        const QString quantity = UseDefaultQuantity ? CurrToStr(DefaultQuantity) : piece(quantityColumn);
        Currency value;
        if (!TryStrToCurr(quantity, value)) {
            ShowError(QString::fromUtf8(kImportClipboardBadQuantity).arg(line + 1).arg(quantity));
            return false;
        }
        if (!TakePair(line + 1, piece(keyColumn), value, true)) return false;
    }
    return true;
}

// ---- the dialog
// ---------------------------------------------------------------------------------------

TfrmItemsImportFileParser::TfrmItemsImportFileParser(TItemsImportFileParser& parser, QWidget* parent)
    : TVnDialog(parent), parser_(parser) {
    setObjectName("frmItemsImportFileParser");
    setWindowTitle(QString::fromUtf8(kKeyListImportCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbxZdroj = new QComboBox(this);
    cbxZdroj->setObjectName("cbxZdroj");
    // The item's index is cast to TKeySource everywhere, so these items stay in the enum's order:
    // workbook, dBase, clipboard.
    cbxZdroj->addItems({QString::fromUtf8("Sešit MS Excel (*.xls)"),
                        QString::fromUtf8("Soubor dBase (*.dbf)"), QString::fromUtf8("Schránka Windows")});
    form->addRow(QString::fromUtf8("Zdroj dat"), cbxZdroj);
    lblSoubor = new QLabel(QString::fromUtf8("Název zdrojového souboru"), this);
    edtSoubor = TextEntry(this, "edtSoubor");
    btnSoubor = AddButton(this, nullptr, "btnSoubor", "...");
    auto* file = new QHBoxLayout;
    file->addWidget(edtSoubor);
    file->addWidget(btnSoubor);
    form->addRow(lblSoubor, file);
    chckNadpisy = CheckOption(this, "chckNadpisy", QString::fromUtf8("první řádek obsahuje nadpisy sloupců"));
    form->addRow(QString(), chckNadpisy);
    cbxKlic = new QComboBox(this);
    cbxKlic->setObjectName("cbxKlic");
    for (const char* caption : kKeyCaptions) cbxKlic->addItem(QString::fromUtf8(caption));
    form->addRow(QString::fromUtf8("Klíč pro vyhledání položek v ceníku"), cbxKlic);
    layout->addLayout(form);
    auto* columns = new QFormLayout;
    lblKlicSloupec = new QLabel(this);
    cbxKlicSloupec = new QComboBox(this);
    cbxKlicSloupec->setObjectName("cbxKlicSloupec");
    lblPocetSloupec = new QLabel(QString::fromUtf8("Počet mj"), this);
    cbxPocetSloupec = new QComboBox(this);
    cbxPocetSloupec->setObjectName("cbxPocetSloupec");
    // Both column lists are editable, so a column number or field name absent from the list can be
    // typed.
    for (QComboBox* box : {cbxKlicSloupec, cbxPocetSloupec}) box->setEditable(true);
    columns->addRow(new QLabel(QString::fromUtf8("Sloupec ve zdroji dat"), this));
    columns->addRow(lblKlicSloupec, cbxKlicSloupec);
    columns->addRow(lblPocetSloupec, cbxPocetSloupec);
    layout->addLayout(columns);
    chckVychoziPocet =
        CheckOption(this, "chckVychoziPocet", QString::fromUtf8("na přidané položky dosadit Počet m.j. = 1"));
    layout->addWidget(chckVychoziPocet);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);

    // A change of source or key refills the column lists and updates the shown controls. Toggling
    // headings or finishing the file name refills only the lists.
    connect(cbxZdroj, &QComboBox::currentIndexChanged, this, [this] {
        FillColumnLists();
        UpdateSourceControls();
    });
    connect(cbxKlic, &QComboBox::currentIndexChanged, this, [this] {
        FillColumnLists();
        UpdateSourceControls();
    });
    connect(chckVychoziPocet, &QCheckBox::toggled, this, [this] { UpdateSourceControls(); });
    connect(chckNadpisy, &QCheckBox::toggled, this, [this] { FillColumnLists(); });
    connect(edtSoubor, &QLineEdit::editingFinished, this, [this] { FillColumnLists(); });
    connect(btnSoubor, &QPushButton::clicked, this, [this] {
        const bool dbase = cbxZdroj->currentIndex() == static_cast<int>(TKeySource::DBase);
        const QString filter = dbase ? QString::fromUtf8("Soubory dBase (*.dbf);;Všechny soubory (*.*)")
                                     : QString::fromUtf8("Sešity MS Excel (*.xls);;Všechny soubory (*.*)");
        const QString chosen =
            OpenFileDialog(this, QString::fromUtf8("Vyberte zdrojový soubor"), edtSoubor->text(), filter);
        if (!chosen.isEmpty()) edtSoubor->setText(chosen);
        // The lists are refilled even when the file dialog was cancelled.
        FillColumnLists();
    });
    // OK is not connected to accept: btnOKClick closes the window only after Load succeeds, so a
    // failed read leaves the dialog open for correction.
    connect(btnOK, &QPushButton::clicked, this, &TfrmItemsImportFileParser::btnOKClick);
    AddPurchasePriceAction(this);
}

// A dBase table is offered by its field names, which are stored as such. A workbook or the
// clipboard is offered by number: with headings ["Kód", "", "Počet"] the items are "Kód", "2" and
// "Počet", holding 1, 2 and 3. Without headings, or when none can be read, the items are 1 to 99.
// Each box's choice is read before clearing and shown again afterwards.
void TfrmItemsImportFileParser::FillColumnLists() {
    const auto source = static_cast<TKeySource>(cbxZdroj->currentIndex());
    const bool numbered = source != TKeySource::DBase;
    // A workbook or the clipboard whose first row holds headings is offered by them, each standing
    // for its column's number; a dBase table by its field names, which are its columns.
    const QStringList headings = !numbered || chckNadpisy->isChecked()
                                     ? parser_.ColumnHeadings(source, edtSoubor->text().trimmed())
                                     : QStringList();
    for (QComboBox* box : {cbxKlicSloupec, cbxPocetSloupec}) {
        const QString column = ChosenColumn(box);
        box->clear();
        if (!numbered) {
            for (const QString& name : headings) box->addItem(name, name);
        } else if (!headings.isEmpty()) {
            for (int i = 1; i <= headings.size(); ++i) {
                const QString& heading = headings[i - 1];
                box->addItem(heading.isEmpty() ? QString::number(i) : heading, QString::number(i));
            }
        } else {
            for (int i = 1; i <= kMaxColumn; ++i) box->addItem(QString::number(i), QString::number(i));
        }
        ShowColumn(box, column);
    }
}

QString TfrmItemsImportFileParser::ChosenColumn(const QComboBox* box) {
    // Typed text matching an item gives that item's data, e.g. "Počet" gives "3"; any other text
    // is returned as typed.
    const QString text = box->currentText().trimmed();
    const int index = box->findText(text, Qt::MatchExactly);
    if (index >= 0 && box->itemData(index).isValid()) return box->itemData(index).toString();
    return text;
}

// A column absent from the list is still shown as edit text, so a stored choice survives a file
// that cannot be read.
void TfrmItemsImportFileParser::ShowColumn(QComboBox* box, const QString& column) {
    const int index = box->findData(column);
    if (index >= 0)
        box->setCurrentIndex(index);
    else
        box->setEditText(column);
}

void TfrmItemsImportFileParser::UpdateSourceControls() {
    const auto source = static_cast<TKeySource>(cbxZdroj->currentIndex());
    const bool file = source != TKeySource::Clipboard;
    lblSoubor->setVisible(file);
    edtSoubor->setVisible(file);
    btnSoubor->setVisible(file);
    // A dBase table has no heading option, because its field names are its headings. The key
    // column's label takes the caption of the chosen key.
    chckNadpisy->setVisible(source != TKeySource::DBase);
    lblPocetSloupec->setVisible(!chckVychoziPocet->isChecked());
    cbxPocetSloupec->setVisible(!chckVychoziPocet->isChecked());
    lblKlicSloupec->setText(cbxKlic->currentText());
}

void TfrmItemsImportFileParser::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // The source and key are set first, as their change signals refill the lists. setText and
    // setChecked may emit nothing that refills, so FillColumnLists runs explicitly before the
    // stored columns are shown in the filled lists.
    cbxZdroj->setCurrentIndex(static_cast<int>(parser_.SourceKind));
    edtSoubor->setText(parser_.FileName);
    chckNadpisy->setChecked(parser_.FirstRowIsHeader);
    cbxKlic->setCurrentIndex(parser_.KeyKind);
    FillColumnLists();
    ShowColumn(cbxKlicSloupec, parser_.KeyColumn);
    ShowColumn(cbxPocetSloupec, parser_.QuantityColumn);
    chckVychoziPocet->setChecked(parser_.UseDefaultQuantity);
    UpdateSourceControls();
    edtSoubor->setFocus();
}

// For a workbook or the clipboard, column texts must be positive integers: "0" and "abc" are
// refused. Field names are checked only as non-empty, and ReadDBase reports any that are not
// found. The choices are written into the parser before Load reads them, and they stay there even
// when Load fails.
void TfrmItemsImportFileParser::btnOKClick() {
    const auto source = static_cast<TKeySource>(cbxZdroj->currentIndex());
    const QString file = edtSoubor->text().trimmed();
    if (source != TKeySource::Clipboard) {
        if (file.isEmpty()) {
            ShowError(QString::fromUtf8(kImportFileMissing));
            return;
        }
        if (!QFile::exists(file)) {
            ShowError(QString::fromUtf8(kImportFileNotFound).arg(file));
            return;
        }
    }
    const bool defaultQuantity = chckVychoziPocet->isChecked();
    const QString key = ChosenColumn(cbxKlicSloupec);
    const QString quantity = ChosenColumn(cbxPocetSloupec);
    if (key.isEmpty() || (!defaultQuantity && quantity.isEmpty())) {
        ShowError(QString::fromUtf8(kImportColumnsMissing));
        return;
    }
    if (source != TKeySource::DBase) {
        QStringList numbers{key};
        if (!defaultQuantity) numbers << quantity;
        for (const QString& column : numbers) {
            if (!IsIntegerText(column)) {
                ShowError(QString::fromUtf8(kImportColumnNotNumber));
                return;
            }
            if (column.toInt() <= 0) {
                ShowError(QString::fromUtf8(kImportColumnNotPositive));
                return;
            }
        }
    }
    parser_.SourceKind = source;
    parser_.FileName = file;
    parser_.FirstRowIsHeader = chckNadpisy->isChecked();
    parser_.KeyKind = cbxKlic->currentIndex();
    parser_.KeyColumn = key;
    parser_.QuantityColumn = quantity;
    parser_.UseDefaultQuantity = defaultQuantity;
    if (parser_.Load()) accept();
}
