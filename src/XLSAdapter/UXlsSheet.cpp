/*
 * Loads, saves, copies and edits a worksheet substream. Records are read one at a time and sent by
 * id into the sheet's parts: head and tail record lists, page breaks, column infos, cells,
 * drawing, notes and ranges. Saving writes those parts back in a fixed order between BOF and EOF.
 * Text cells are linked to the workbook's shared string table as they are read. Formulas that
 * point at shared formulas get their own token copies once the whole substream is in. Row
 * operations are passed to each part in turn, and widths, heights and formats fall back to the
 * sheet defaults where no record exists.
 */
#include "XLSAdapter/UXlsSheet.h"

#include <QIODevice>

#include "XLSAdapter/UXlsChart.h"
#include "XLSAdapter/UXlsCondFmt.h"
#include "XLSAdapter/UXlsFormula.h"
#include "XLSAdapter/UXlsWorkbookGlobals.h"
#include "XLSAdapter/XlsMessages.h"

namespace {

// The kinds stored one record per cell through Cells.AddCell; MULRK and MULBLANK hold several
// cells and go through AddMultiple instead.
bool IsCellRecord(quint16 id) {
    switch (id) {
        case xlr::BLANK:
        case xlr::NUMBER:
        case xlr::RK:
        case xlr::BOOLERR:
        case xlr::LABELSST:
        case xlr::FORMULA:
        case xlr::ARRAY:
            return true;
        default:
            return false;
    }
}

// Moves ownership out of `r`, leaving it null; the cast is unchecked, so callers pick T from the
// record id they have already tested.
template <typename T>
std::unique_ptr<T> Take(std::unique_ptr<TBaseRecord>& r) {
    return std::unique_ptr<T>(static_cast<T*>(r.release()));
}

}  // namespace

void TSheet::Clear() {
    TBaseSection::Clear();
    // Window2 points at a record the sheet's lists own, so it must not outlive them; while it is
    // null, ShowGridLines reports true and the setters do nothing.
    Window2 = nullptr;
}

TWorkSheet::TWorkSheet(TWorkbookGlobals* globals)
    : TSheet(globals), Drawing(&globals->DrawingGroup), Cells(&globals->SST, &ColInfos) {}

void TWorkSheet::Clear() {
    TSheet::Clear();
    HeadRecords.Clear();
    TailRecords.Clear();
    PageBreaks.Breaks.clear();
    Notes.Clear();
    Drawing.Clear();
    ColInfos.Clear();
    Cells.Clear();
    Ranges.Clear();
    // Defaults go back to the values used when the file has no DEFAULTROWHEIGHT or DEFCOLWIDTH
    // record.
    DefRowHeight = kDefaultRowHeight;
    DefColWidth = kDefaultColWidth;
}

qint64 TWorkSheet::TotalSize() {
    return TSheet::TotalSize() + HeadRecords.TotalSize() + PageBreaks.TotalSize() + ColInfos.TotalSize() +
           Cells.TotalSize() + Drawing.TotalSize() + Notes.TotalSize() + TailRecords.TotalSize() +
           Ranges.TotalSize();
}

// The caller has already read the BOF; records are taken until EOF, and a stream ending earlier is
// left to ReadSectionRecord.
void TWorkSheet::LoadFromStream(QIODevice& stream, std::unique_ptr<TBaseRecord> bof) {
    BOF = std::move(bof);
    // Records before WINDOW2 go to HeadRecords, and WINDOW2 with everything after it goes to
    // TailRecords, so saving can put the cells and drawing between them.
    TBaseRecordList* current = &HeadRecords;
    // A STRING record carries the text result of the FORMULA read just before it; this is never
    // reset, so it is always the latest formula.
    TFormulaRecord* lastFormula = nullptr;
    TShrFmlaRecordList shared;
    // Once set it stays set, and it gates the shared-formula pass after the loop.
    bool pointsAtShared = false;
    for (;;) {
        TRecordView view;
        // A record that is not marked Followed and that Cells.AddPlainCell accepts is stored from
        // the peeked bytes and skipped, with no record object built; otherwise it is read in full
        // below.
        if (PeekRecord(stream, view) && !view.Followed && Cells.AddPlainCell(view.Id, view.Payload)) {
            SkipRecord(stream, view);
            continue;
        }
        std::unique_ptr<TBaseRecord> r = ReadSectionRecord(stream);
        quint16 id = r->Id;
        if (id == xlr::EOF_) {
            EOF_ = std::move(r);
            Cells.EndLoad();
            break;
        }
        if (id == xlr::WINDOW2) {
            current = &TailRecords;
            // The pointer stays valid after `r` is moved into the tail list below, because the
            // record object itself does not move.
            Window2 = static_cast<TWindow2Record*>(r.get());
        } else if (id == xlr::FORMULA) {
            lastFormula = static_cast<TFormulaRecord*>(r.get());
            pointsAtShared = pointsAtShared || lastFormula->SharedKey() >= 0;
        } else if (id == xlr::DEFCOLWIDTH) {
            // Example: a DEFCOLWIDTH of 8 characters gives 8 * 290 = 2320 width units.
            DefColWidth = static_cast<TDefColWidthRecord&>(*r).Width() * kWidthPerChar;
        } else if (id == xlr::DEFAULTROWHEIGHT) {
            DefRowHeight = static_cast<TDefRowHeightRecord&>(*r).Height();
        } else if (id == xlr::LABELSST) {
            // Raises an error for an index beyond the table, so the workbook's SST must already be
            // loaded when sheets are read.
            static_cast<TLabelSSTRecord&>(*r).AttachToSST(&Globals->SST);
        }

        // The chain above only notes side information; this one takes ownership, so WINDOW2,
        // FORMULA and LABELSST records pass through both.
        if (id == xlr::BOF) {
            // A chart substream comes with the OBJ of its shape; anywhere else a BOF is damage.
            XlsError(XlsMessages::ErrExcelInvalid);
        } else if (id == xlr::MSODRAWING) {
            Drawing.LoadFromStream(stream, std::move(r), Globals);
        } else if (id == xlr::NOTE) {
            Notes.AddRecord(Take<TNoteRecord>(r));
        } else if (id == xlr::STRING) {
            if (!lastFormula) XlsError(XlsMessages::ErrExcelInvalid);
            const TBaseRecord* s = r.get();
            int pos = 0;
            // The cached result is a string with a 2-byte count starting at the record's first
            // byte.
            lastFormula->FormulaValue = TExcelString(2, s, pos).Value();
        } else if (IsCellRecord(id)) {
            // Cells first: they are nearly every record of a sheet, and none of their kinds is
            // one of the records that are read and dropped.
            Cells.AddCell(Take<TCellRecord>(r));
        } else if (id == xlr::MULRK || id == xlr::MULBLANK) {
            Cells.AddMultiple(Take<TMultipleValueRecord>(r));
        } else if (id == xlr::ROW) {
            Cells.AddRow(Take<TRowRecord>(r));
        } else if (dynamic_cast<TIgnoreRecord*>(r.get())) {
            // The record is dropped here: `r` is destroyed when the iteration ends.
            continue;
        } else if (id == xlr::COLINFO) {
            ColInfos.AddRecord(Take<TColInfoRecord>(r));
        } else if (id == xlr::CONDFMT) {
            auto entry = std::make_unique<TCondFmt>();
            // Passes the stream as well as the record, so the condition records that follow are
            // read here.
            entry->LoadFromStream(stream, *r);
            Ranges.Add(std::move(entry));
        } else if (id == xlr::MERGEDCELLS) {
            auto entry = std::make_unique<TMergedCells>();
            entry->LoadFromRecord(*r);
            Ranges.Add(std::move(entry));
        } else if (id == xlr::SHRFMLA) {
            // Shared formulas are kept only until the expansion below; `shared` is destroyed when
            // the load returns.
            shared.Add(std::move(r));
        } else if (id == xlr::HPAGEBREAKS) {
            PageBreaks.LoadFromRecord(*r);
        } else {
            current->Add(std::move(r));
        }
    }

    // Runs after the loop so that every shape has been read before the notes are linked to them.
    Notes.FixDwg(Drawing);

    // A saved file holds no shared formulas: every cell gets its own copy of the tokens. Only a
    // sheet with a formula pointing at one is walked for them.
    for (int row = 0; pointsAtShared && row < Cells.CellList.Count(); ++row) {
        TCellRecordList* list = Cells.CellList.Row(row);
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i) {
            if (!list->IsFormula(i)) continue;
            auto* f = static_cast<TFormulaRecord*>(list->Cell(i));
            qint64 key = f->SharedKey();
            if (key < 0) continue;
            TShrFmlaRecord* sf = shared.Find(key);
            if (!sf) XlsError(XlsMessages::ErrShrFmlaNotFound);
            // ExpandShared returns the change in the cell's size, and the row list adds it to its
            // running total so TotalSize stays right.
            list->AdjustTotalSize(f->ExpandShared(*sf));
        }
    }
}

void TWorkSheet::SaveToStream(QIODevice& stream) {
    // The parts are written in the order they were separated during load: head records, breaks,
    // column infos, cells, drawing, notes, tail records, ranges.
    CheckLoaded();
    BOF->SaveToStream(stream);
    HeadRecords.SaveToStream(stream);
    PageBreaks.SaveToStream(stream);
    ColInfos.SaveToStream(stream);
    Cells.SaveToStream(stream);
    Drawing.SaveToStream(stream);
    Notes.SaveToStream(stream);
    TailRecords.SaveToStream(stream);
    Ranges.SaveToStream(stream);
    EOF_->SaveToStream(stream);
}

std::unique_ptr<TSheet> TWorkSheet::Clone() const {
    auto copy = std::make_unique<TWorkSheet>(Globals);
    if (BOF) copy->BOF = BOF->Clone();
    if (EOF_) copy->EOF_ = EOF_->Clone();
    copy->HeadRecords.CopyFrom(HeadRecords);
    copy->TailRecords.CopyFrom(TailRecords);
    copy->PageBreaks.CopyFrom(PageBreaks);
    copy->Drawing.CopyFrom(Drawing);
    copy->Notes.CopyFrom(Notes);
    // Links the copied notes to the copy's drawing, not the source's.
    copy->Notes.FixDwg(copy->Drawing);
    copy->ColInfos.CopyFrom(ColInfos);
    copy->Cells.CopyFrom(Cells);
    copy->Ranges.CopyFrom(Ranges);
    copy->DefRowHeight = DefRowHeight;
    copy->DefColWidth = DefColWidth;
    // Window2 is found again in the copied lists, since the source's pointer refers to a record
    // the copy does not own.
    for (const TBaseRecordList* list : {&copy->HeadRecords, &copy->TailRecords})
        for (int i = 0; i < list->Count(); ++i)
            if ((*list)[i]->Id == xlr::WINDOW2) copy->Window2 = static_cast<TWindow2Record*>((*list)[i]);
    return copy;
}

void TWorkSheet::InsertAndCopyRows(int first, int last, int destination, int copies, const SheetInfo& info,
                                   bool onlyFormulas) {
    // Example: copying rows 2 to 4 three times inserts 3 * 3 = 9 rows.
    int inserted = copies * (last - first + 1);
    // Checked first: the breaks are the one part here that could refuse after the cells moved.
    PageBreaks.InsertRows(destination, inserted);
    Cells.InsertAndCopyRows(first, last, destination, copies, info, onlyFormulas);
    Ranges.InsertAndCopyRows(first, last, info, copies, destination);
    Drawing.InsertAndCopyRows(first, last, destination, copies, info);
    Notes.InsertAndCopyRows(first, last, destination, copies, info);
}

void TWorkSheet::DeleteRows(int row, int count, const SheetInfo& info) {
    Cells.DeleteRows(row, count, info);
    Ranges.DeleteRows(row, count, info);
    PageBreaks.DeleteRows(row, count);
    Notes.DeleteRows(row, count, info);
    Drawing.DeleteRows(row, count, info);
}

void TWorkSheet::ArrangeInsert(int row, int count, const SheetInfo& info) {
    // Only cells and drawing hold references to rows of other sheets here.
    Cells.ArrangeInsert(row, count, info);
    Drawing.ArrangeInsert(row, count, info);
}

void TWorkSheet::ArrangeCopySheet(const SheetInfo& info) { Drawing.ArrangeCopySheet(info); }

void TWorkSheet::CheckTokens() const {
    for (int row = 0; row < Cells.CellList.Count(); ++row) {
        TCellRecordList* list = Cells.CellList.Row(row);
        if (!list) continue;
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsFormula(i)) static_cast<TFormulaRecord*>(list->Cell(i))->CheckTokens();
    }
    Ranges.CheckTokens();
    Drawing.ForEachChart([](TChart& c) { c.CheckTokens(); });
}

int TWorkSheet::ColWidth(int column) {
    int index;
    // Find gives the index of the column's entry when there is one; otherwise the sheet default
    // width is returned.
    return ColInfos.Find(column, index) ? ColInfos[index].Width : DefColWidth;
}

void TWorkSheet::SetColWidth(int column, int width) {
    int index;
    if (ColInfos.Find(column, index)) {
        ColInfos[index].Width = quint16(width);
        return;
    }
    // After a failed Find, `index` is where the new entry goes; a new entry has XF 0.
    ColInfos.Insert(index, {quint16(column), quint16(width), 0, 0});
}

int TWorkSheet::RowHeight(int row) const {
    return Cells.RowList.HasRow(row) ? Cells.RowList.RowRecord(row)->Height() : DefRowHeight;
}

void TWorkSheet::SetRowHeight(int row, int height) {
    // Creates the row record if the row has none, so the height always has somewhere to go.
    Cells.RowList.EnsureRow(row);
    Cells.RowList.RowRecord(row)->SetHeight(quint16(height));
}

bool TWorkSheet::RowHeightAutomatic(int row) const {
    // A row with no record counts as automatic.
    return !Cells.RowList.HasRow(row) ||
           !(Cells.RowList.RowRecord(row)->Options() & TRowRecord::roCustomHeight);
}

void TWorkSheet::SetRowHeightAutomatic(int row, bool automatic) {
    // A row with no record is already automatic, and making it manual would need a height, so
    // nothing changes.
    if (!Cells.RowList.HasRow(row)) return;
    TRowRecord* r = Cells.RowList.RowRecord(row);
    quint16 options = r->Options();
    // The options word is at offset 12 of the row data; only the roCustomHeight bit changes.
    SetWord(r->Data, 12,
            automatic ? quint16(options & ~TRowRecord::roCustomHeight)
                      : quint16(options | TRowRecord::roCustomHeight));
}

int TWorkSheet::ColXF(int column) {
    int index;
    return ColInfos.Find(column, index) ? ColInfos[index].XF : 0;
}

void TWorkSheet::SetColXF(int column, int xf) {
    int index;
    if (ColInfos.Find(column, index))
        ColInfos[index].XF = quint16(xf);
    else
        ColInfos.Insert(index, {quint16(column), quint16(DefColWidth), quint16(xf), 0});
    // Every existing cell in the column takes the new format too; rows with no cell list are
    // skipped.
    for (int row = 0; row < Cells.CellList.Count(); ++row) {
        TCellRecordList* list = Cells.CellList.Row(row);
        int i;
        if (list && list->Find(column, i)) list->SetXF(i, quint16(xf));
    }
}

int TWorkSheet::RowXF(int row) const {
    return Cells.RowList.HasRow(row) ? Cells.RowList.RowRecord(row)->XF() : 0;
}

void TWorkSheet::SetRowXF(int row, int xf) {
    Cells.RowList.EnsureRow(row);
    Cells.RowList.RowRecord(row)->SetXF(quint16(xf));
    // The row's cells may not exist, or the cell list may end before this row.
    if (row >= Cells.CellList.Count() || !Cells.CellList.Row(row)) return;
    TCellRecordList* list = Cells.CellList.Row(row);
    for (int i = 0; i < list->Count(); ++i) list->SetXF(i, quint16(xf));
}

void TWorkSheet::MergedCellBounds(int row, int column, int& firstCol, int& firstRow, int& lastCol,
                                  int& lastRow) const {
    // The first merged range holding the cell wins; other range kinds fail the dynamic_cast and
    // are skipped.
    for (int i = 0; i < Ranges.Count(); ++i) {
        auto* merged = dynamic_cast<TMergedCells*>(&Ranges[i]);
        TExcelRange r;
        if (merged && merged->Find(row, column, r)) {
            firstCol = r.C1;
            firstRow = r.R1;
            lastCol = r.C2;
            lastRow = r.R2;
            return;
        }
    }
    // A cell outside any merge is its own one-cell range.
    firstCol = lastCol = column;
    firstRow = lastRow = row;
}
