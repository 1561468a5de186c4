/*
 * Handles records that carry formulas: cell FORMULA records with their cached result and optional
 * TABLE, SHRFMLA records with a key-sorted list, and NAME records. Each keeps its tokens in its
 * payload and moves references through the token walkers when rows are inserted, deleted or
 * copied, or a sheet is copied. An ETokenException from a walker becomes a message that names the
 * cell or the name. Formulas read from a file are saved with their result cleared and
 * calculate-on-load set, so a recalculating program rebuilds values that the moved rows may have
 * made stale.
 */
#include "XLSAdapter/UXlsFormula.h"

#include <QIODevice>
#include <algorithm>
#include <bit>

#include "XLSAdapter/UXlsReferences.h"
#include "XLSAdapter/UXlsStrings.h"
#include "XLSAdapter/UXlsTokenArray.h"
#include "XLSAdapter/XlsMessages.h"

namespace {

// Marks a TABLE row field that holds no row; such fields are never moved.
constexpr quint16 kNoRow = 0xFFFF;
constexpr int kMaxRow = 65535;
// Byte offsets of the four row words in a TABLE payload.
constexpr int kTableRowFields[] = {0, 2, 8, 12};
constexpr quint16 kCalcOnLoad = 0x0002;
// A name's sheet word is never raised above this.
constexpr int kMaxNameSheet = 251;

// The tokens of a row copy are walked with no sheet at all: only relative rows move.
const SheetInfo kRowCopyInfo{};

// Puts a cached result and the calculate-on-load bit into a formula's payload.
void WriteCachedValue(QByteArray& data, const QVariant& value) {
    // Clears the 8 result bytes at 6 and the long at 16 before a new result is written.
    for (int i = 6; i < 14; ++i) data[i] = 0;
    SetLongWord(data, 16, 0);
    SetWord(data, 14, GetWord(data, 14) | kCalcOnLoad);
    // Non-numeric results are marked by 0xFFFF in the word at 12, with their kind in byte 6, as
    // the constructor reads them back.
    if (value.typeId() == QMetaType::Bool) {
        data[6] = 1;
        data[8] = value.toBool() ? 1 : 0;
        SetWord(data, 12, 0xFFFF);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
               value.typeId() == QMetaType::LongLong) {
        // Integers are stored as doubles, low half first; 1.0 gives 0 at offset 6 and 0x3FF00000
        // at offset 10.
        quint64 bits = std::bit_cast<quint64>(value.toDouble());
        SetLongWord(data, 6, quint32(bits));
        SetLongWord(data, 10, quint32(bits >> 32));
    } else {
        // A text result would need a STRING record after the formula, which is never written;
        // saying "text follows" without one makes other readers refuse the file. The placeholder
        // stands until the spreadsheet program recalculates.
        data[6] = 2;
        SetWord(data, 12, 0xFFFF);
    }
}

}  // namespace

// A TABLE payload shorter than 16 bytes is rejected.
TTableRecord::TTableRecord(quint16 id, QByteArray data) : TBaseRecord(id, std::move(data)) { CheckSize(16); }

// Rows at or after the position shift by count: with position 10 and count 3, row 12 becomes 15
// and row 5 stays.
void TTableRecord::ArrangeInsert(int position, int count) {
    for (int pos : kTableRowFields) {
        quint16 row = GetWord(Data, pos);
        if (row != kNoRow && row >= position) IncWord(Data, pos, count, kMaxRow);
    }
}

// A row copy moves every used row field by the same offset, wherever it is.
void TTableRecord::ArrangeCopy(int offset) {
    for (int pos : kTableRowFields)
        if (GetWord(Data, pos) != kNoRow) IncWord(Data, pos, offset, kMaxRow);
}

TFormulaRecord::TFormulaRecord(quint16 id, QByteArray data, bool fromFile)
    : TCellRecord(id, std::move(data)) {
    // The payload needs 22 bytes at least: the token length is the word at 20 and the tokens start
    // at 22.
    CheckSize(22);
    // A record built in memory keeps an empty value and saves its payload as it is.
    if (!fromFile) return;
    // Read through a constant view: writing access would copy the payload out of the stream.
    const QByteArray& stored = Data;
    if (GetWord(stored, 12) == 0xFFFF) {
        switch (quint8(stored[6])) {
            case 0:
                FormulaValue = QString();  // the STRING record after it brings the text
                break;
            case 1:
                FormulaValue = quint8(stored[8]) == 1;
                break;
            // Other kinds leave FormulaValue unset.
            default:
                break;
        }
    } else {
        quint64 bits = quint64(GetLongWord(stored, 6)) | (quint64(GetLongWord(stored, 10)) << 32);
        FormulaValue = std::bit_cast<double>(bits);
    }
    // What a saved workbook holds must agree with its other cells after we moved them, so the
    // spreadsheet program is told to recalculate instead of trusting an old result.
    storedResult_ = true;
}

void TFormulaRecord::SetCachedValue(const QVariant& value) {
    WriteCachedValue(Data, value);
    // Once a result is set here, the payload is saved as it is instead of being cleared.
    storedResult_ = false;
    FormulaValue = value;
}

std::unique_ptr<TBaseRecord> TFormulaRecord::CreateLike(quint16 id, QByteArray data) const {
    // Records made like this one count as built in memory, not read from a file.
    return std::make_unique<TFormulaRecord>(id, std::move(data), false);
}

std::unique_ptr<TBaseRecord> TFormulaRecord::Clone() const {
    // The base copies the payload; the value, the save mode and an owned copy of the TABLE are
    // added here.
    auto copy = TCellRecord::Clone();
    auto& f = static_cast<TFormulaRecord&>(*copy);
    f.FormulaValue = FormulaValue;
    f.storedResult_ = storedResult_;
    if (TableRecord) f.TableRecord = TableRecord->Clone();
    return copy;
}

void TFormulaRecord::SaveToStream(QIODevice& stream) const {
    if (storedResult_) {
        // A scratch copy is cleared, so Data and FormulaValue keep the value that was read; the
        // header is the id and the size, each low byte first.
        QByteArray data = Data;
        WriteCachedValue(data, QVariant());
        char header[4];
        header[0] = char(Id & 0xFF);
        header[1] = char(Id >> 8);
        header[2] = char(data.size() & 0xFF);
        header[3] = char(data.size() >> 8);
        WriteBytes(stream, header, 4);
        WriteBytes(stream, data.constData(), data.size());
        if (Continue) Continue->SaveToStream(stream);
    } else {
        TCellRecord::SaveToStream(stream);
    }
    // A TABLE record is always written right after its formula.
    if (TableRecord) TableRecord->SaveToStream(stream);
}

qint64 TFormulaRecord::TotalSize() const {
    return TCellRecord::TotalSize() + (TableRecord ? TableRecord->TotalSize() : 0);
}

template <typename F>
void TFormulaRecord::WithCellMessage(F&& walk) const {
    try {
        walk();
    } catch (const ETokenException& e) {
        // The cell is reported 1-based.
        XlsError(XlsMessages::ErrFormulaNotSupported, Row() + 1, Column() + 1, TokenIdText(e.TokenId));
    }
}

void TFormulaRecord::ArrangeInsert(int position, int count, const SheetInfo& info) {
    WithCellMessage([&] { ArrangeInsertTokens(Data, 22, TokenEnd(), position, count, info, 0); });
    // TABLE rows lie on the formula's own sheet, so they move only when the edit is on that sheet.
    if (TableRecord && info.FormulaSheet == info.InsSheet)
        static_cast<TTableRecord&>(*TableRecord).ArrangeInsert(position, count);
    TCellRecord::ArrangeInsert(position, count, info);
}

void TFormulaRecord::ArrangeCopy(int newRow) {
    // A formula moved from row 10 to row 25 has offset 15, and its relative references move by 15.
    int offset = newRow - Row();
    // Position 0 with count 0 inserts nothing; only the offset moves the relative rows.
    WithCellMessage([&] { ArrangeInsertTokens(Data, 22, TokenEnd(), 0, 0, kRowCopyInfo, offset); });
    if (TableRecord) static_cast<TTableRecord&>(*TableRecord).ArrangeCopy(offset);
    SetRow(quint16(newRow));
}

void TFormulaRecord::CheckTokens() const {
    WithCellMessage([&] { ::CheckTokens(Data, 22, TokenEnd()); });
}

qint64 TFormulaRecord::SharedKey() const {
    // Only a formula whose five token bytes start with 0x01 refers to a shared formula; its key is
    // the first word plus the second word times 65536, so words 3 and 2 give 131075. Any other
    // formula gives -1.
    if (Data.size() != 27 || GetWord(Data, 20) != 5 || quint8(Data[22]) != 0x01) return -1;
    return GetWord(Data, 23) + qint64(GetWord(Data, 25)) * 65536;
}

int TFormulaRecord::ExpandShared(const TShrFmlaRecord& shared) {
    int before = Data.size();
    // Keeps the cell's first 20 bytes and appends the shared payload from its token-length word
    // on, so that word lands at 20.
    QByteArray data = Data.left(20) + shared.Data.mid(8);
    if (data.size() > 0xFFFF || 22 + GetWord(data, 20) > data.size()) XlsError(XlsMessages::ErrExcelInvalid);
    // The shared tokens are rewritten for this cell's row and column.
    WithCellMessage([&] { ExpandSharedTokens(data, 22, 22 + GetWord(data, 20), Row(), Column()); });
    Data = std::move(data);
    // The size change is returned: growing from 27 to 40 bytes gives 13.
    return Data.size() - before;
}

TShrFmlaRecord::TShrFmlaRecord(quint16 id, QByteArray data) : TBaseRecord(id, std::move(data)) {
    CheckSize(10);
}

TShrFmlaRecord* TShrFmlaRecordList::Find(qint64 key) {
    // Sorted on the first lookup; a stable sort keeps equal keys in their order, so the first of
    // them is found.
    if (!sorted_) {
        std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return static_cast<TShrFmlaRecord*>(a.get())->Key() <
                   static_cast<TShrFmlaRecord*>(b.get())->Key();
        });
        sorted_ = true;
    }
    auto it = std::lower_bound(items_.begin(), items_.end(), key, [](const auto& r, qint64 k) {
        return static_cast<TShrFmlaRecord*>(r.get())->Key() < k;
    });
    if (it == items_.end() || static_cast<TShrFmlaRecord*>(it->get())->Key() != key) return nullptr;
    return static_cast<TShrFmlaRecord*>(it->get());
}

TNameRecord::TNameRecord(quint16 id, QByteArray data) : TBaseRecord(id, std::move(data)) {
    CheckSize(15);
    // The name and its formula must lie within the record, or nothing else here can be trusted.
    if (TokenEnd() > Data.size()) XlsError(XlsMessages::ErrExcelInvalid);
}

int TNameRecord::TokenStart() const {
    // Byte 3 is the character count and bit 0 of byte 14 the wide flag; the tokens follow the
    // name, so 5 wide characters start them at 25.
    int chars = quint8(Data[3]);
    return 15 + chars * ((quint8(Data[14]) & 0x01) ? 2 : 1);
}

QString TNameRecord::Name() const {
    int chars = quint8(Data[3]);
    if (quint8(Data[14]) & 0x01) {
        QString s(chars, Qt::Uninitialized);
        for (int i = 0; i < chars; ++i) s[i] = QChar(GetWord(Data, 15 + 2 * i));
        return s;
    }
    return AnsiToWide(Data.mid(15, chars));
}

bool TNameRecord::HasArea() const {
    int start = TokenStart();
    // At least 11 token bytes are needed; a shorter formula counts as no area.
    if (start + 11 > TokenEnd()) return false;
    quint8 id = quint8(Data[start]);
    return id == 0x3B || id == 0x5B || id == 0x7B;
}

// Gives the word at 3 + offset into the area token, or -1 when there is none.
int TNameRecord::Area(int offset) const { return HasArea() ? GetWord(Data, TokenStart() + 3 + offset) : -1; }

int TNameRecord::AreaSheet(const TReferences& refs) const {
    // The word after the token id is an index into the reference table, which maps it to a sheet.
    return HasArea() ? refs.GetSheet(GetWord(Data, TokenStart() + 1)) : -1;
}

template <typename F>
void TNameRecord::WithNameMessage(F&& walk) const {
    try {
        walk();
    } catch (const ETokenException& e) {
        XlsError(XlsMessages::ErrBadName, Name(), TokenIdText(e.TokenId));
    }
}

void TNameRecord::ArrangeInsert(int position, int count, const SheetInfo& info) {
    WithNameMessage([&] { ArrangeInsertTokens(Data, TokenStart(), TokenEnd(), position, count, info, 0); });
}

void TNameRecord::ArrangeInsertSheets(int position, int count) {
    int sheet = SheetIndex();
    // Names local to a sheet at or after the position move up by count, capped at kMaxNameSheet;
    // global names are left alone.
    if (sheet >= 0 && sheet >= position) IncWord(Data, 8, count, kMaxNameSheet);
}

void TNameRecord::CopyToSheet(const SheetInfo& info) {
    WithNameMessage([&] { ArrangeCopySheetTokens(Data, TokenStart(), TokenEnd(), info); });
    // The stored sheet word is the sheet number plus one: InsSheet 2 gives 3.
    SetWord(Data, 8, quint16(info.InsSheet + 1));
}

void TNameRecord::CheckTokens() const {
    WithNameMessage([&] { ::CheckTokens(Data, TokenStart(), TokenEnd()); });
}

void TNameRecordList::ArrangeInsert(int position, int count, const SheetInfo& info) {
    for (int i = 0; i < Count(); ++i) Name(i)->ArrangeInsert(position, count, info);
}

void TNameRecordList::CheckTokens() const {
    for (int i = 0; i < Count(); ++i) Name(i)->CheckTokens();
}

void TNameRecordList::InsertSheets(int copyFrom, int beforeSheet, const SheetInfo& info, int count,
                                   const TReferences& refs) {
    // Copies are appended while the loop runs, so only the names that were already there are
    // examined.
    int existing = Count();
    for (int i = 0; i < existing; ++i) {
        TNameRecord* name = Name(i);
        // A name is copied when it belongs to the source sheet, or when it is global and its area
        // lies on the source sheet.
        bool qualifies =
            name->SheetIndex() == copyFrom || (name->SheetIndex() < 0 && name->AreaSheet(refs) == copyFrom);
        if (!qualifies) continue;
        for (int k = 0; k < count; ++k) {
            auto copy = name->Clone();
            SheetInfo target = info;
            // The k-th copy goes to beforeSheet + k, matching where the sheet copies end up.
            target.InsSheet = beforeSheet + k;
            static_cast<TNameRecord&>(*copy).CopyToSheet(target);
            Add(std::move(copy));
        }
    }
    // The copies already stand on their new sheets; moving them again with the names that were
    // there before would put them one block of sheets too far.
    for (int i = 0; i < existing; ++i) Name(i)->ArrangeInsertSheets(beforeSheet, count);
}
