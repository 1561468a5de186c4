/*
 * Holds a workbook as its globals substream plus a list of sheet substreams, loads them from bytes
 * or a stream, and writes them back after the globals are given each sheet's offset. Row and sheet
 * edits first check the sheet number and every token in every sheet and name, and only then change
 * anything. The change itself runs inside Guarded, so an EExcelException part way through stores
 * its message and makes every later save throw it. A row edit goes to the target sheet first, then
 * to each other sheet with FormulaSheet set to that sheet, and last to the defined names with
 * FormulaSheet -1.
 */
#include "XLSAdapter/UExcelRecords.h"

#include <QBuffer>

#include "XLSAdapter/UXlsChart.h"
#include "XLSAdapter/XlsMessages.h"

namespace {

// Highest 0-based row a sheet can hold; a row copy may end on it but not pass it.
constexpr int kMaxRow = 65535;

}  // namespace

TWorkbook::TWorkbook() = default;

// Clear already releases sheets before globals, in the order that text cells need.
TWorkbook::~TWorkbook() { Clear(); }

void TWorkbook::Clear() {
    // Text cells hold references into the globals' string table, so sheets go first.
    Sheets.Clear();
    Globals.Clear();
    // A new load forgets an earlier failed edit, so the new content can be saved.
    brokenBy_.clear();
    source_.clear();
}

void TWorkbook::LoadFromData(const QByteArray& data) {
    Clear();
    // The bytes stay in source_ until the next Clear, and the buffer reads from that copy.
    source_ = data;
    TSharedPayloadBuffer in;
    in.setData(source_);
    in.open(QIODevice::ReadOnly);
    Load(in);
}

void TWorkbook::LoadFromStream(QIODevice& stream) {
    Clear();
    Load(stream);
}

void TWorkbook::Load(QIODevice& stream) {
    // Reading always starts at the beginning, wherever the stream was left.
    stream.seek(0);
    for (;;) {
        char header[4];
        // A short read ends the workbook just as the zero padding does.
        if (stream.read(header, 4) != 4) break;
        // Zero padding after the last substream ends the workbook.
        if (header[0] == 0 && header[1] == 0) break;
        std::unique_ptr<TBaseRecord> r = LoadRecord(stream, header);
        // Every substream has to open with a BOF record; anything else rejects the file, and the
        // cast below relies on this check.
        if (r->Id != xlr::BOF) XlsError(XlsMessages::ErrExcelInvalid);
        switch (static_cast<TBOFRecord&>(*r).SubstreamType()) {
            case TBOFRecord::Globals:
                Globals.LoadFromStream(stream, std::move(r));
                break;
            case TBOFRecord::Worksheet: {
                // Each sheet gets the globals so its cells can reach the shared tables; sheets are
                // numbered in the order their substreams appear.
                auto sheet = std::make_unique<TWorkSheet>(&Globals);
                TSheet* s = sheet.get();
                Sheets.Add(std::move(sheet));
                s->LoadFromStream(stream, std::move(r));
                break;
            }
            case TBOFRecord::Chart: {
                auto sheet = std::make_unique<TChart>(&Globals);
                TSheet* s = sheet.get();
                Sheets.Add(std::move(sheet));
                s->LoadFromStream(stream, std::move(r));
                break;
            }
            default:
                XlsError(XlsMessages::ErrExcelInvalid);
        }
    }
    // Done once, after every substream has been read.
    Globals.SST.Sort();
}

void TWorkbook::SaveToStream(QIODevice& stream) {
    // A workbook left half-changed by a failed edit is never written; the save repeats that
    // failure's message.
    if (!brokenBy_.isEmpty()) throw EExcelException(brokenBy_);
    if (Globals.SheetCount() != Sheets.Count()) XlsError(XlsMessages::ErrExcelInvalid);
    Globals.SST.FixRefs();
    qint64 start = stream.pos();
    // Offsets are counted from where the workbook starts in the stream. For example, with 2000
    // bytes of globals and a first sheet of 5000 bytes, the sheets get offsets 2000 and 7000,
    // whatever the stream position was.
    Globals.StreamOffset = -start;
    qint64 position = Globals.TotalSize();
    for (int i = 0; i < Sheets.Count(); ++i) {
        // The offsets go into the globals before the globals are written, because the globals come
        // first and carry them.
        Globals.SetSheetOffset(i, quint32(position));
        position += Sheets[i].TotalSize();
    }
    Globals.SaveToStream(stream);
    for (int i = 0; i < Sheets.Count(); ++i) Sheets[i].SaveToStream(stream);
}

// Assumes the caller has already checked IsWorksheet; a chart here would be cast wrongly.
TWorkSheet& TWorkbook::WorkSheets(int n) const { return static_cast<TWorkSheet&>(Sheets[n]); }

bool TWorkbook::IsWorksheet(int n) const { return dynamic_cast<TWorkSheet*>(&Sheets[n]) != nullptr; }

// Deselects the old sheet and selects the new one; an index outside the list changes only the
// globals.
void TWorkbook::SetActiveSheet(int n) {
    int old = ActiveSheet();
    if (old >= 0 && old < Sheets.Count()) Sheets[old].SetSelected(false);
    Globals.SetActiveSheet(n);
    if (n >= 0 && n < Sheets.Count()) Sheets[n].SetSelected(true);
}

void TWorkbook::CheckSheet(int sheet) const {
    // Sheet operations address the directory and the sheets by one number; a file whose
    // directory does not match its sheets cannot be edited (nor saved).
    if (Globals.SheetCount() != Sheets.Count()) XlsError(XlsMessages::ErrExcelInvalid);
    if (sheet < 0 || sheet >= Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, sheet, 0, Sheets.Count() - 1);
}

// The inserting sheet and the formula sheet both start as the edited sheet; Bind adds what the
// reference table supplies.
SheetInfo TWorkbook::Info(int sheet) {
    SheetInfo info;
    info.InsSheet = sheet;
    info.FormulaSheet = sheet;
    Globals.References.Bind(info);
    return info;
}

void TWorkbook::CheckTokens() const {
    for (int i = 0; i < Sheets.Count(); ++i) Sheets[i].CheckTokens();
    Globals.Names.CheckTokens();
}

template <typename F>
void TWorkbook::Guarded(F&& change) {
    // Only EExcelException marks the workbook broken; the exception is rethrown either way.
    try {
        change();
    } catch (const EExcelException& e) {
        brokenBy_ = e.Message();
        throw;
    }
}

void TWorkbook::DeleteRows(int sheet, int row, int count) {
    CheckSheet(sheet);
    // A count of zero or less does nothing, but the sheet number is still checked.
    if (count <= 0) return;
    // Checking every token before any change means an unsupported formula anywhere fails with
    // nothing moved yet.
    CheckTokens();
    Guarded([&] {
        SheetInfo info = Info(sheet);
        Sheets[sheet].DeleteRows(row, count, info);
        for (int i = 0; i < Sheets.Count(); ++i) {
            if (i == sheet) continue;
            info.FormulaSheet = i;
            // A delete is passed on as a negative insert: deleting 3 rows at row 10 calls
            // ArrangeInsert(10, -3).
            Sheets[i].ArrangeInsert(row, -count, info);
        }
        // Plain references in a name belong to no sheet; only its 3D references can move.
        info.FormulaSheet = -1;
        Globals.Names.ArrangeInsert(row, -count, info);
    });
}

void TWorkbook::InsertAndCopyRows(int sheet, int first, int last, int destination, int copies,
                                  bool onlyFormulas) {
    // Example: rows 5 to 9 copied 2 times to row 60000 need 60000 + 10 ≤ 65536 and pass. A
    // destination of 7 is refused because it lies inside 6..9, while a destination of 5 is
    // allowed.
    if (last < first || first < 0 || last > kMaxRow || (first < destination && destination <= last) ||
        destination < 0 || qint64(destination) + qint64(copies) * (last - first + 1) > kMaxRow + 1)
        // The copies may fill the sheet to its last row.
        XlsError(XlsMessages::ErrBadCopyRows);
    CheckSheet(sheet);
    if (copies <= 0) return;
    CheckTokens();
    // Rows 5 to 9 copied 3 times give 15 inserted rows, and the other sheets and the names shift
    // by that many.
    int inserted = copies * (last - first + 1);
    Guarded([&] {
        SheetInfo info = Info(sheet);
        Sheets[sheet].InsertAndCopyRows(first, last, destination, copies, info, onlyFormulas);
        for (int i = 0; i < Sheets.Count(); ++i) {
            if (i == sheet) continue;
            info.FormulaSheet = i;
            Sheets[i].ArrangeInsert(destination, inserted, info);
        }
        info.FormulaSheet = -1;
        Globals.Names.ArrangeInsert(destination, inserted, info);
    });
}

void TWorkbook::InsertSheets(int copyFrom, int beforeSheet, int count) {
    if (Globals.SheetCount() != Sheets.Count()) XlsError(XlsMessages::ErrExcelInvalid);
    if (copyFrom < 0 || copyFrom >= Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, copyFrom, 0, Sheets.Count() - 1);
    // beforeSheet may equal the sheet count, which appends the copies at the end.
    if (beforeSheet < 0 || beforeSheet > Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, beforeSheet, 0, Sheets.Count() - 1);
    if (count <= 0) return;
    CheckTokens();
    Guarded([&] {
        // The source is held by identity: inserting copies before it moves it along the list.
        const TSheet& source = Sheets[copyFrom];
        // The reference table moves first, then the sheet directory, then the names copied for the
        // source sheet.
        Globals.References.InsertSheets(beforeSheet, count);
        Globals.InsertSheets(copyFrom, beforeSheet, count);
        SheetInfo info = Info(-1);
        info.FormulaSheet = copyFrom;
        Globals.Names.InsertSheets(copyFrom, beforeSheet, info, count, Globals.References);
        for (int k = 0; k < count; ++k) {
            std::unique_ptr<TSheet> copy = source.Clone();
            TSheet* s = copy.get();
            Sheets.Insert(beforeSheet, std::move(copy));
            // Each copy is inserted at beforeSheet and pushes the earlier copies back, so with
            // count 3 the first copy ends at beforeSheet+2 and the last at beforeSheet.
            info.InsSheet = beforeSheet + count - k - 1;
            s->ArrangeCopySheet(info);
        }
    });
}

void TWorkbook::AddPageBreak(int sheet, int row) {
    CheckSheet(sheet);
    // Unlike the row edits, this change is not guarded and does not check tokens.
    Sheets[sheet].AddPageBreak(row);
}
