/*
 * Keeps the cells of one worksheet: the ROW records indexed by row, and for each row a list of
 * cells in which blanks, RK and IEEE numbers, booleans/errors and shared-string texts are held as
 * compact slots while other cells stay whole records. A slot turns into a record only when a
 * caller asks for the record through Cell, and a text slot holds one reference on its string-table
 * entry. Loading goes through AddCell, AddPlainCell, AddMultiple and AddRow, which feed the
 * current loading row; that row reserves room from its ROW record's column span and is trimmed
 * when the next row starts or EndLoad runs. Editing goes through SetValue, and row insertion,
 * deletion and copying renumber the lists and shift their records' references. Saving writes ROW
 * records in blocks of up to 32, each block followed by the cells of the rows it covers.
 */
#include "XLSAdapter/UXlsRowColEntries.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <optional>
#include <typeinfo>

#include "XLSAdapter/UXlsColInfo.h"
#include "XLSAdapter/UXlsSST.h"
#include "XLSAdapter/UXlsSections.h"
#include "XLSAdapter/XlsMessages.h"
#include "platform/data/VariantType.h"

namespace {

// Highest row and column index accepted, so valid ranges are 0..65535 and 0..255; kMaxColumn + 1
// (256) also caps the room a loading row reserves.
constexpr int kMaxRow = 65535;
constexpr int kMaxColumn = 255;
// ROW records written before the cells of their rows in TCells::SaveToStream.
constexpr int kRowsPerBlock = 32;

// Raises an error for negative or too-large indices: row 65536 or column 256 is refused, and so is
// -1.
void CheckRowCol(int row, int column) {
    if (row < 0 || row > kMaxRow) XlsError(XlsMessages::ErrInvalidRow, row);
    if (column < 0 || column > kMaxColumn) XlsError(XlsMessages::ErrInvalidColumn, column);
}

}  // namespace

// Raises an error when the index is past the end or the slot is empty, so SetValue calls EnsureRow
// first; the cast relies on row slots holding TRowRecord objects.
TRowRecord* TRowRecordList::RowRecord(int row) const {
    if (!HasRow(row)) XlsError(XlsMessages::ErrMissingRow, row);
    return static_cast<TRowRecord*>(items_[size_t(row)].get());
}

// An existing ROW record is kept; only an empty slot gets a fresh one carrying its row number.
void TRowRecordList::EnsureRow(int row) {
    if (!HasRow(row)) PlaceRow(row, std::make_unique<TRowRecord>(quint16(row)));
}

// With Count 3 and row 5 the list grows to 6, and slots 3 and 4 stay empty; a null record may be
// placed, as InsertAndCopyRows does to pad.
void TRowRecordList::PlaceRow(int row, std::unique_ptr<TBaseRecord> record) {
    if (row >= Count()) items_.resize(size_t(row) + 1);
    SetItem(row, std::move(record));
}

TCellSlot TCellSlot::RK(quint16 column, quint16 xf, quint32 rk) {
    TCellSlot slot(TKind::RK, column, xf);
    slot.value_.RK = rk;
    return slot;
}

TCellSlot TCellSlot::Number(quint16 column, quint16 xf, double number) {
    TCellSlot slot(TKind::Number, column, xf);
    slot.value_.Number = number;
    return slot;
}

TCellSlot TCellSlot::BoolErr(quint16 column, quint16 xf, quint16 valueAndKind) {
    TCellSlot slot(TKind::BoolErr, column, xf);
    slot.value_.BoolErr = valueAndKind;
    return slot;
}

TCellSlot TCellSlot::Label(quint16 column, quint16 xf, TSSTEntry* entry) {
    Q_ASSERT(entry);
    TCellSlot slot(TKind::Label, column, xf);
    slot.value_.Label = entry;
    return slot;
}

TCellSlot::TCellSlot(TCellSlot&& other) noexcept
    : column_(other.column_), xf_(other.xf_), kind_(other.kind_), value_(other.value_) {
    // The moved-from slot owns nothing any more.
    other.kind_ = TKind::Blank;
}

// The self-check keeps Release from dropping the very record or text reference about to be copied;
// otherwise the old one is given up before being overwritten.
TCellSlot& TCellSlot::operator=(TCellSlot&& other) noexcept {
    if (this != &other) {
        Release();
        column_ = other.column_;
        xf_ = other.xf_;
        kind_ = other.kind_;
        value_ = other.value_;
        other.kind_ = TKind::Blank;
    }
    return *this;
}

// A Record slot owns its record and deletes it, a Label slot drops the one reference it holds, and
// other kinds own nothing; switching to Blank makes a second call harmless.
void TCellSlot::Release() {
    if (kind_ == TKind::Record)
        delete value_.Record;
    else if (kind_ == TKind::Label)
        --value_.Label->Refs;
    kind_ = TKind::Blank;
}

// Once a slot holds a record, the record's payload is what counts: column_ and xf_ are not updated
// by MakeRecord.
quint16 TCellSlot::Column() const { return kind_ == TKind::Record ? value_.Record->Column() : column_; }

quint16 TCellSlot::XF() const { return kind_ == TKind::Record ? value_.Record->XF() : xf_; }

// Goes to the record when there is one, so the record's saved payload and XF() agree.
void TCellSlot::SetXF(quint16 xf) {
    if (kind_ == TKind::Record)
        value_.Record->SetXF(xf);
    else
        xf_ = xf;
}

// Decodes without making a record, which keeps read-only access cheap.
QVariant TCellSlot::Value() const {
    switch (kind_) {
        case TKind::Record:
            return value_.Record->GetValue();
        case TKind::Blank:
            return {};
        case TKind::RK:
            return DecodeRK(value_.RK);
        case TKind::Number:
            return value_.Number;
        case TKind::BoolErr:
            // The low byte is the value and a non-zero high byte flags an error code: a stored
            // 0x0107 gives value byte 7 with the error flag set.
            return BoolErrValue(quint8(value_.BoolErr & 0xFF), (value_.BoolErr >> 8) != 0);
        case TKind::Label:
            return value_.Label->Str.Value();
    }
    // Reached only if kind_ holds a value outside the enumeration.
    return {};
}

bool TCellSlot::IsFormula() const { return kind_ == TKind::Record && value_.Record->IsFormula(); }

namespace {

// Record ids and payload sizes of the kinds a cell is kept plain as.
struct TPlainForm {
    quint16 Id;
    // Payload length without the 4-byte record header.
    int Size;
};

// Each payload is row, column and XF (6 bytes) plus the value: 4 for RK, 8 for a double, 2 for the
// boolean/error word, 4 for the string-table index; a Record gives {0, 0} as it writes itself.
TPlainForm PlainForm(TCellSlot::TKind kind) {
    switch (kind) {
        case TCellSlot::TKind::Blank:
            return {xlr::BLANK, 6};
        case TCellSlot::TKind::RK:
            return {xlr::RK, 10};
        case TCellSlot::TKind::Number:
            return {xlr::NUMBER, 14};
        case TCellSlot::TKind::BoolErr:
            return {xlr::BOOLERR, 8};
        case TCellSlot::TKind::Label:
            return {xlr::LABELSST, 10};
        case TCellSlot::TKind::Record:
            break;
    }
    return {0, 0};
}

}  // namespace

// Header plus payload: a Number slot counts 4 + 14 = 18 bytes.
qint64 TCellSlot::TotalSize() const {
    return kind_ == TKind::Record ? value_.Record->TotalSize() : 4 + PlainForm(kind_).Size;
}

// A record is cloned and the clone handed to the new slot, the cast relying on Clone keeping the
// type; a text copy adds a reference because each slot drops one on release.
TCellSlot TCellSlot::Clone() const {
    if (kind_ == TKind::Record) return TCellSlot(static_cast<TCellRecord*>(value_.Record->Clone().release()));
    TCellSlot copy(kind_, column_, xf_);
    copy.value_ = value_;
    if (kind_ == TKind::Label) ++value_.Label->Refs;
    return copy;
}

// The row is supplied by the owning list, as plain slots keep none; RK and boolean payloads are
// written at offset 6 directly, a number through the record's SetValue.
TCellRecord* TCellSlot::MakeRecord(int row, TSST* sst) {
    if (kind_ == TKind::Record) return value_.Record;
    const quint16 r = quint16(row);
    std::unique_ptr<TCellRecord> record;
    switch (kind_) {
        case TKind::Blank:
            record = std::make_unique<TBlankRecord>(r, column_, xf_);
            break;
        case TKind::RK:
            record = std::make_unique<TRKRecord>(r, column_, xf_);
            SetLongWord(record->Data, 6, value_.RK);
            break;
        case TKind::Number:
            record = std::make_unique<TNumberRecord>(r, column_, xf_);
            record->SetValue(value_.Number);
            break;
        case TKind::BoolErr:
            record = std::make_unique<TBoolErrRecord>(r, column_, xf_);
            SetWord(record->Data, 6, value_.BoolErr);
            break;
        case TKind::Label:
            // The slot's reference goes over to the record.
            record = std::make_unique<TLabelSSTRecord>(r, sst, xf_, column_, value_.Label);
            break;
        case TKind::Record:
            break;
    }
    // Switched only after the record exists, so from now on Release deletes the record instead of
    // dropping a text reference.
    kind_ = TKind::Record;
    value_.Record = record.release();
    return value_.Record;
}

// Writes a plain slot as its record would be written: little-endian header, row from the list,
// then column, XF and value; a text writes its entry's PosInTable, the position the string table's
// SaveToStream gave it.
void TCellSlot::SaveToStream(QIODevice& stream, int row) const {
    if (kind_ == TKind::Record) {
        value_.Record->SaveToStream(stream);
        return;
    }
    const TPlainForm form = PlainForm(kind_);
    // Large enough for the biggest plain form, a Number: 4-byte header plus 14-byte payload.
    char bytes[4 + 14];
    // Little-endian: 0x1234 is stored as 0x34 then 0x12.
    auto put16 = [&](int pos, quint16 v) {
        bytes[pos] = char(v & 0xFF);
        bytes[pos + 1] = char(v >> 8);
    };
    auto put32 = [&](int pos, quint32 v) {
        put16(pos, quint16(v & 0xFFFF));
        put16(pos + 2, quint16(v >> 16));
    };
    put16(0, form.Id);
    put16(2, quint16(form.Size));
    put16(4, quint16(row));
    put16(6, column_);
    put16(8, xf_);
    switch (kind_) {
        case TKind::RK:
            put32(10, value_.RK);
            break;
        case TKind::Number: {
            // The double's IEEE bits go out low 32 bits first.
            const quint64 bits = std::bit_cast<quint64>(value_.Number);
            put32(10, quint32(bits));
            put32(14, quint32(bits >> 32));
            break;
        }
        case TKind::BoolErr:
            put16(10, value_.BoolErr);
            break;
        case TKind::Label:
            put32(10, quint32(value_.Label->PosInTable));
            break;
        case TKind::Blank:
        case TKind::Record:
            break;
    }
    // Only the header and this kind's payload go out: a Blank writes 10 bytes of the 18.
    WriteBytes(stream, bytes, 4 + form.Size);
}

namespace {

// Whether a record is exactly the class its id makes, not a kind derived from it: only those are
// taken apart. The class is compared once, with the one its id names.
bool IsPlainClass(const TCellRecord& c) {
    // The dynamic type, so a class derived from one of the plain classes does not match.
    const std::type_info& type = typeid(c);
    switch (c.Id) {
        case xlr::RK:
            return type == typeid(TRKRecord);
        case xlr::NUMBER:
            return type == typeid(TNumberRecord);
        case xlr::BLANK:
            return type == typeid(TBlankRecord);
        case xlr::BOOLERR:
            return type == typeid(TBoolErrRecord);
        case xlr::LABELSST:
            return type == typeid(TLabelSSTRecord);
        default:
            return false;
    }
}

// Little-endian read; callers check the payload size first so pos + 1 stays inside.
quint16 Word(QByteArrayView data, int pos) {
    return quint16(quint8(data[pos]) | (quint8(data[pos + 1]) << 8));
}

quint32 LongWord(QByteArrayView data, int pos) {
    return quint32(Word(data, pos)) | quint32(Word(data, pos + 2)) << 16;
}

// The plain cell a number, blank or boolean record with its usual payload holds; none for any other
// kind or size (texts need their table, see the callers).
std::optional<TCellSlot> PlainSlot(quint16 id, QByteArrayView data) {
    const int size = int(data.size());
    // Fewer than 6 bytes cannot hold row, column and XF; the row at offset 0 is not kept, as the
    // list knows it.
    if (size < 6) return std::nullopt;
    const quint16 column = Word(data, 2), xf = Word(data, 4);
    switch (id) {
        case xlr::RK:
            // Each kind is taken only with its exact usual size, e.g. NUMBER 14 = 6 + 8; anything
            // longer or shorter stays a record.
            if (size == 10) return TCellSlot::RK(column, xf, LongWord(data, 6));
            break;
        case xlr::NUMBER:
            if (size == 14) {
                // Rebuilds the double from its low and high halves, the reverse of SaveToStream.
                const quint64 bits = quint64(LongWord(data, 6)) | quint64(LongWord(data, 10)) << 32;
                return TCellSlot::Number(column, xf, std::bit_cast<double>(bits));
            }
            break;
        case xlr::BLANK:
            if (size == 6) return TCellSlot(TCellSlot::TKind::Blank, column, xf);
            break;
        case xlr::BOOLERR:
            if (size == 8) return TCellSlot::BoolErr(column, xf, Word(data, 6));
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

TCellSlot TCellRecordList::SlotOf(std::unique_ptr<TCellRecord> cell) {
    // Only a record that is exactly one of the plain kinds, with its usual payload and nothing
    // after it, is taken apart: anything else is written back as it came.
    const TCellRecord& c = *cell;
    // A record with a continuation is kept whole, as a slot could not write the continuation back.
    if (!c.Continue && IsPlainClass(c)) {
        if (c.Id == xlr::LABELSST) {
            auto& label = static_cast<TLabelSSTRecord&>(*cell);
            // A text is taken apart only when its record holds an entry; the record hands that
            // reference over through ReleaseEntry, and the record itself is freed when `cell` goes
            // out of scope.
            if (c.DataSize() == 10 && label.SSTEntry())
                return TCellSlot::Label(c.Column(), c.XF(), label.ReleaseEntry());
        } else if (std::optional<TCellSlot> slot = PlainSlot(c.Id, c.Data)) {
            return std::move(*slot);
        }
    }
    // The slot now owns the record and deletes it in Release.
    return TCellSlot(cell.release());
}

// Converts the slot for good (cells_ is mutable for this), so each later access keeps the record's
// allocation.
TCellRecord* TCellRecordList::Cell(int i) const { return cells_[size_t(i)].MakeRecord(row_, sst_); }

void TCellRecordList::Add(std::unique_ptr<TCellRecord> cell) { AddPlain(SlotOf(std::move(cell))); }

// Appending may break column order, so the next Find sorts again; totalSize_ is kept as a running
// sum.
void TCellRecordList::AddPlain(TCellSlot cell) {
    sorted_ = false;
    totalSize_ += cell.TotalSize();
    cells_.push_back(std::move(cell));
}

// sorted_ is left as it is, so the index is expected to be the insertion point Find gave, as
// SetValue passes it.
void TCellRecordList::Insert(int index, std::unique_ptr<TCellRecord> cell) {
    TCellSlot slot = SlotOf(std::move(cell));
    totalSize_ += slot.TotalSize();
    cells_.insert(cells_.begin() + index, std::move(slot));
}

// With 100 cells, capacity 120 leaves 20 spare, more than 12, and is shrunk; capacity 110 leaves
// 10 and is kept.
void TCellRecordList::Trim() {
    // Within an eighth is close enough: trimming copies the row, which costs more than it saves.
    if (cells_.capacity() - cells_.size() > cells_.size() / 8) cells_.shrink_to_fit();
}

// The size is taken before erasing, which destroys the slot and releases its record or text
// reference; the remaining order is unchanged.
void TCellRecordList::Delete(int index) {
    totalSize_ -= cells_[size_t(index)].TotalSize();
    cells_.erase(cells_.begin() + index);
}

// Sorts lazily on the first search after appends; stable, so cells of equal column keep their load
// order. Columns 1, 3, 7 searched for 5 give index 2 and false.
bool TCellRecordList::Find(int column, int& index) {
    if (!sorted_) {
        std::stable_sort(cells_.begin(), cells_.end(),
                         [](const TCellSlot& a, const TCellSlot& b) { return a.Column() < b.Column(); });
        sorted_ = true;
    }
    auto it = std::lower_bound(cells_.begin(), cells_.end(), column,
                               [](const TCellSlot& s, int c) { return s.Column() < c; });
    index = int(it - cells_.begin());
    return it != cells_.end() && it->Column() == column;
}

// Only rows of the sheet being changed move: row 10 with position 5 and count 3 becomes 13, and
// DeleteRows passes a negative count to pull rows up.
void TCellRecordList::ArrangeInsert(int position, int count, const SheetInfo& info) {
    int newRow = row_;
    if (info.InsSheet >= 0 && info.InsSheet == info.FormulaSheet && row_ >= position) newRow = row_ + count;
    // Checked before anything moves, as each cell's own record would refuse it.
    if (!cells_.empty() && (newRow < 0 || newRow > kMaxRow))
        XlsError(XlsMessages::ErrTooManyEntries, newRow, kMaxRow);
    // Only records carry their own row and formula references; plain slots take the row from the
    // list.
    for (TCellSlot& c : cells_)
        if (c.IsRecord()) c.Record()->ArrangeInsert(position, count, info);
    // Left as it was when out of range, which can only happen for an empty list since a non-empty
    // one raised above.
    if (newRow >= 0 && newRow <= kMaxRow) row_ = newRow;
}

// Gives the list and each of its records the destination row of a copy.
void TCellRecordList::ArrangeCopy(int newRow) {
    row_ = newRow;
    for (TCellSlot& c : cells_)
        if (c.IsRecord()) c.Record()->ArrangeCopy(newRow);
}

// Through AddPlain, so the copy is resorted on its next search and its size sum grows with each
// clone; onlyFormulas skips every non-formula cell.
void TCellRecordList::CopyFrom(const TCellRecordList& other, bool onlyFormulas) {
    cells_.reserve(cells_.size() + other.cells_.size());
    for (const TCellSlot& c : other.cells_)
        if (!onlyFormulas || c.IsFormula()) AddPlain(c.Clone());
}

// Cells go out in the order held, which is column order once Find has sorted them.
void TCellRecordList::SaveToStream(QIODevice& stream) const {
    for (const TCellSlot& c : cells_) c.SaveToStream(stream, row_);
}

// Rows before `row` that had no list get empty pointers; the new list carries its row and the
// shared string table.
TCellRecordList& TCellList::EnsureRowList(int row) {
    if (row >= Count()) rows_list_.resize(size_t(row) + 1);
    if (!rows_list_[size_t(row)]) rows_list_[size_t(row)] = std::make_unique<TCellRecordList>(row, sst_);
    return *rows_list_[size_t(row)];
}

// A row or column without a cell gives the default value: null, XF -1, not a formula; reading
// never turns a slot into a record.
TXlsCellValue TCellList::GetValue(int row, int column) const {
    CheckRowCol(row, column);
    TXlsCellValue result;
    if (row >= Count() || !Row(row)) return result;
    int index;
    TCellRecordList& list = *Row(row);
    if (!list.Find(column, index)) return result;
    result.Value = list.Value(index);
    result.XF = list.XF(index);
    result.IsFormula = list.IsFormula(index);
    return result;
}

// Chooses the record class from the value's type; the value itself is set later by the caller. A
// number gets an RK record when EncodeRK succeeds, only its success deciding here.
std::unique_ptr<TCellRecord> TCellList::MakeCell(int row, int column, int xf, int defaultXF,
                                                 const QVariant& value) const {
    quint16 r = quint16(row), c = quint16(column), x = quint16(xf);
    if (IsNumberVariant(value)) {
        quint32 rk;
        if (EncodeRK(value.toDouble(), rk)) return std::make_unique<TRKRecord>(r, c, x);
        return std::make_unique<TNumberRecord>(r, c, x);
    }
    // Dates become text cells; an empty string or byte array falls through to the blank case
    // below.
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return std::make_unique<TLabelSSTRecord>(r, sst_, x, c);
        case QMetaType::QString:
        case QMetaType::QByteArray:
            if (value.toString().isEmpty()) break;
            return std::make_unique<TLabelSSTRecord>(r, sst_, x, c);
        case QMetaType::Bool:
            return std::make_unique<TBoolErrRecord>(r, c, x);
        default:
            // An unsupported type yields no cell, so SetValue only removes what was there.
            return nullptr;
    }
    if (value.isNull() || value.toString().isEmpty())
        return xf == defaultXF ? nullptr : std::make_unique<TBlankRecord>(r, c, x);
    return nullptr;
}

// The default XF is the row's, or the column's when the row's is 0; an existing cell keeps its XF
// unless the value brings one (XF >= 0).
void TCellList::SetValue(int row, int column, const TXlsCellValue& value) {
    CheckRowCol(row, column);
    rows_->EnsureRow(row);
    int defaultXF = rows_->RowRecord(row)->XF();
    int colIndex;
    if (defaultXF == 0 && colInfo_ && colInfo_->Find(column, colIndex)) defaultXF = (*colInfo_)[colIndex].XF;

    TCellRecordList* rowList = row < Count() ? Row(row) : nullptr;
    int index = 0;
    bool exists = rowList && rowList->Find(column, index);
    int xf = exists ? rowList->XF(index) : defaultXF;
    if (value.XF >= 0) xf = value.XF;

    std::unique_ptr<TCellRecord> cell = MakeCell(row, column, xf, defaultXF, value.Value);
    // The old cell is removed first, so a value that makes no cell clears it.
    if (exists) rowList->Delete(index);
    if (!cell) return;

    TRowRecord* rowRecord = rows_->RowRecord(row);
    // MaxCol is one past the last column: a cell at column 10 in a row spanning 6..9 makes MaxCol
    // 11, and one at column 4 makes MinCol 4.
    if (rowRecord->MaxCol() < column + 1) rowRecord->SetMaxCol(quint16(column + 1));
    if (rowRecord->MinCol() > column) rowRecord->SetMinCol(quint16(column));
    cell->SetValue(value.Value);
    TCellRecordList& list = EnsureRowList(row);
    // Searched again since the delete or a new list shifted positions; inserting at the insertion
    // point keeps column order.
    list.Find(column, index);
    list.Insert(index, std::move(cell));
}

// Gives 0 for a missing or empty row.
int TCellList::LastColumn(int row) const {
    if (row < 0 || row >= Count() || !Row(row) || Row(row)->Count() == 0) return 0;
    int index;
    // Called for its sorting, so the last cell is the highest column.
    Row(row)->Find(0, index);
    return Row(row)->Column(Row(row)->Count() - 1);
}

// Sums each row's running total without walking the cells.
qint64 TCellList::TotalSize() const {
    qint64 size = 0;
    for (const auto& r : rows_list_)
        if (r) size += r->TotalSize();
    return size;
}

// A file keeps the cells of a row together, after the ROW records of its block, which say which
// columns the row spans: its list is made with room for that many cells, and trimmed when the
// next row begins should the row hold fewer. Grown by doubling instead, the lists of a large sheet
// would leave up to a quarter of its cell memory unused.
TCellRecordList& TCells::LoadingRow(int row) {
    // A ROW record spanning MinCol 2 to MaxCol 12 reserves 10 cells; the reserve is made only when
    // the list is still empty, so a row reached again does not reserve twice.
    if (row == loadingRow_ && row < CellList.Count() && CellList.Row(row)) return *CellList.Row(row);
    EndLoad();
    TCellRecordList& list = CellList.EnsureRowList(row);
    loadingRow_ = row;
    if (list.Count() == 0 && RowList.HasRow(row)) {
        const TRowRecord& r = *RowList.RowRecord(row);
        list.Reserve(std::clamp(int(r.MaxCol()) - int(r.MinCol()), 0, kMaxColumn + 1));
    }
    return list;
}

// Resetting to -1 makes the next LoadingRow fetch its row again instead of the fast path.
void TCells::EndLoad() {
    if (loadingRow_ >= 0 && loadingRow_ < CellList.Count() && CellList.Row(loadingRow_))
        CellList.Row(loadingRow_)->Trim();
    loadingRow_ = -1;
}

// The record's own row picks the loading list.
void TCells::AddCell(std::unique_ptr<TCellRecord> cell) {
    const int row = cell->Row();
    LoadingRow(row).Add(std::move(cell));
}

bool TCells::AddPlainCell(quint16 id, QByteArrayView payload) {
    std::optional<TCellSlot> slot;
    // An index past the table raises an error; the slot owns the one reference added to the entry.
    if (id == xlr::LABELSST && payload.size() == 10) {
        // As a text cell's record finds its entry when it is loaded.
        TSST& sst = *CellList.sst_;
        const quint32 index = LongWord(payload, 6);
        if (index >= quint32(sst.Count())) XlsError(XlsMessages::ErrExcelInvalid);
        TSSTEntry& entry = sst[int(index)];
        ++entry.Refs;
        slot = TCellSlot::Label(Word(payload, 2), Word(payload, 4), &entry);
    } else {
        slot = PlainSlot(id, payload);
        if (!slot) return false;
    }
    // The row comes from the payload's first word.
    LoadingRow(Word(payload, 0)).AddPlain(std::move(*slot));
    return true;
}

// A list that grows here keeps any reserve from its ROW record; any record that is not MULRK is
// read as blank cells with their XFs.
void TCells::AddMultiple(std::unique_ptr<TMultipleValueRecord> record) {
    TCellRecordList& list = LoadingRow(record->Row());
    const int count = record->CellCount();
    const quint16 first = record->FirstColumn();
    list.Reserve(count);
    // A column past the last wraps as the record's own 16-bit arithmetic does.
    if (record->Id == xlr::MULRK) {
        const auto& mulrk = static_cast<const TMulRKRecord&>(*record);
        for (int i = 0; i < count; ++i)
            list.AddPlain(TCellSlot::RK(quint16(first + i), mulrk.CellXF(i), mulrk.CellRK(i)));
    } else {
        for (int i = 0; i < count; ++i)
            list.AddPlain(TCellSlot(TCellSlot::TKind::Blank, quint16(first + i), record->CellXF(i)));
    }
}

// A second ROW record for the same row raises an error; PlaceRow pads the list up to it.
void TCells::AddRow(std::unique_ptr<TRowRecord> row) {
    int r = row->Row();
    if (RowList.HasRow(r)) XlsError(XlsMessages::ErrDupRow);
    RowList.PlaceRow(r, std::move(row));
}

// ROW records go from the highest index down, clipped to the list. Deleting 3 rows at 5 removes
// rows 7, 6, 5 and their cell lists, then ArrangeInsert with -3 renumbers later lists, 8 becoming
// 5.
void TCells::DeleteRows(int row, int count, const SheetInfo& info) {
    for (int i = std::min(row + count, RowList.Count()) - 1; i >= row; --i) RowList.Delete(i);
    auto& cells = CellList.rows_list_;
    int end = std::min<int>(row + count, int(cells.size()));
    if (row < end) cells.erase(cells.begin() + row, cells.begin() + end);
    ArrangeInsert(row, -count, info);
}

// Rows at or after destination are renumbered first; the vectors shift one position per copy
// inserted. Rows 2..4 copied twice insert 6 rows.
void TCells::InsertAndCopyRows(int first, int last, int destination, int copies, const SheetInfo& info,
                               bool onlyFormulas) {
    int inserted = copies * (last - first + 1);
    ArrangeInsert(destination, inserted, info);

    // When the source lies at or after destination, each insert pushes it down one place, so shift
    // counts inserts made to reach the same source row.
    int i = destination, shift = 0;
    for (int c = 0; c < copies; ++c) {
        for (int r = first; r <= last; ++r) {
            int source = r + shift;
            std::unique_ptr<TBaseRecord> rowCopy;
            if (RowList.HasRow(source)) {
                rowCopy = RowList[source]->Clone();
                static_cast<TRowRecord&>(*rowCopy).ArrangeCopy(i);
            }
            auto cellCopy = std::make_unique<TCellRecordList>(i, CellList.sst_);
            auto& cells = CellList.rows_list_;
            if (source < int(cells.size()) && cells[size_t(source)])
                cellCopy->CopyFrom(*cells[size_t(source)], onlyFormulas);
            cellCopy->ArrangeCopy(i);

            // Pads so that Insert lands at index i: with Count 3 and i 5, an empty slot at 4 makes
            // the list 5 long.
            if (i > RowList.Count()) RowList.PlaceRow(i - 1, nullptr);
            RowList.Insert(i, std::move(rowCopy));
            if (i > int(cells.size())) cells.resize(size_t(i));
            cells.insert(cells.begin() + i, std::move(cellCopy));
            ++i;
            if (first >= destination) ++shift;
        }
    }
}

// Renumbers the ROW records and each row's list together.
void TCells::ArrangeInsert(int row, int count, const SheetInfo& info) {
    RowList.ArrangeInsert(row, count, info);
    for (auto& r : CellList.rows_list_)
        if (r) r->ArrangeInsert(row, count, info);
}

// Appended lists take their vector index as row; a missing row of `other` becomes an empty list.
void TCells::CopyFrom(const TCells& other) {
    RowList.CopyFrom(other.RowList);
    auto& cells = CellList.rows_list_;
    for (const auto& r : other.CellList.rows_list_) {
        auto copy = std::make_unique<TCellRecordList>(int(cells.size()), CellList.sst_);
        if (r) copy->CopyFrom(*r);
        cells.push_back(std::move(copy));
    }
}

// Reset so EndLoad does not trim a list that no longer exists.
void TCells::Clear() {
    loadingRow_ = -1;
    CellList.Clear();
    RowList.Clear();
}

// Cells in a row past the last ROW record raise an error, as no block would write them.
void TCells::SaveToStream(QIODevice& stream) const {
    const auto& cells = CellList.rows_list_;
    for (int r = RowList.Count(); r < int(cells.size()); ++r)
        if (cells[size_t(r)] && cells[size_t(r)]->Count() > 0) XlsError(XlsMessages::ErrRowMissing);
    int i = 0;
    while (i < RowList.Count()) {
        int j = i, written = 0;
        // Empty ROW slots are skipped and not counted: records at rows 0..39 make one block of
        // 0..31, then one of 32..39, each followed by its rows' cells.
        while (j < RowList.Count() && written < kRowsPerBlock) {
            if (RowList[j]) {
                RowList[j]->SaveToStream(stream);
                ++written;
            }
            ++j;
        }
        for (int r = i; r < j && r < int(cells.size()); ++r)
            if (cells[size_t(r)]) cells[size_t(r)]->SaveToStream(stream);
        i = j;
    }
}
