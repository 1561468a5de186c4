/*
 * Implements the report engine's workbook interface over a BIFF8 workbook held in memory. TXLSFile
 * loads the Workbook stream in OpenFile and keeps the container's other streams for saving. It
 * answers cell, comment, picture, name, sheet, row, column and format queries against the active
 * sheet, and Save writes everything back. The interface counts rows, columns, sheets and names
 * from 1, while the workbook counts from 0, so most methods convert at the boundary. Connect must
 * come before any other call; Sheet() checks ActiveSheet every time and gives null for sheets that
 * are not worksheets, which most methods treat as empty.
 */
#include "XLSAdapter/XLSAdapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "XLSAdapter/UEscherRecords.h"
#include "XLSAdapter/UExcelRecords.h"
#include "XLSAdapter/UXlsFormula.h"
#include "XLSAdapter/UXlsNotes.h"
#include "XLSAdapter/WOLE2Stream.h"
#include "XLSAdapter/XlsBaseTemplateStore.h"
#include "XLSAdapter/XlsMessages.h"

namespace XlsMessages {
inline constexpr const char* ErrInvalidName = "Číslo názvu \"%1\" není platné, musí být mezi %2 a %3.";
inline constexpr const char* ErrInvalidFormat = "Číslo formátu \"%1\" není platné, musí být mezi %2 a %3.";
inline constexpr const char* ErrInvalidPalette = "Položka palety \"%1\" není platná, musí být mezi %2 a %3.";
}  // namespace XlsMessages

namespace {

const QString kWorkbookStream = QStringLiteral("Workbook");

// Colour indexes below the palette are the eight fixed colours every workbook has.
constexpr TColor kFixedColors[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                    0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
// Palette entries are colour indexes 8 to 63.
constexpr int kFirstPaletteIndex = 8;
constexpr int kPaletteSize = 56;
// The stored font list has no font 4, so indexes above it are one too high.
constexpr int kMissingFont = 4;

}  // namespace

// The file keeps the adapter, so OpenFile can use the adapter's template store.
std::unique_ptr<TExcelFile> TXLSAdapter::CreateWorkbook() { return std::make_unique<TXLSFile>(this); }

TXLSFile::TXLSFile(TXLSAdapter* adapter) : Adapter(adapter) {}

TXLSFile::~TXLSFile() = default;

TWorkbook& TXLSFile::Book() const {
    // Every operation needs a connected workbook; using one before Connect is a caller's fault.
    Q_ASSERT(Workbook);
    return *Workbook;
}

TWorkSheet* TXLSFile::Sheet() const {
    TWorkbook& wb = Book();
    int n = ActiveSheet - 1;
    // ActiveSheet counts from 1, and the error reports the range as 1 to the sheet count.
    if (n < 0 || n >= wb.Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, ActiveSheet, 1, wb.Sheets.Count());
    // A sheet that exists but is not a worksheet yields null rather than an error.
    return wb.IsWorksheet(n) ? &wb.WorkSheets(n) : nullptr;
}

TNameRecord* TXLSFile::Name(int index) const {
    TNameRecordList& names = Book().Globals.Names;
    // Names are numbered from 1 here and from 0 in the list.
    if (index < 1 || index > names.Count()) XlsError(XlsMessages::ErrInvalidName, index, 1, names.Count());
    return names.Name(index - 1);
}

// --- cells

QVariant TXLSFile::GetCellValue(int Row, int Col) { return GetRangeCellValue(Row, Col - 1 - RangeFirstCol); }

void TXLSFile::SetCellValue(int Row, int Col, const QVariant& Value) {
    // The offset computed here has RangeFirstCol added back further on, so the cell used is always
    // column Col counted from 1. For example, with RangeFirstCol 3 and Col 5, the offset is 1 and
    // the zero-based column is 4.
    SetRangeCellValue(Row, Col - 1 - RangeFirstCol, Value);
}

TXlsCellValue TXLSFile::GetCellValueX(int Row, int Col) {
    return GetRangeCellValueX(Row, Col - 1 - RangeFirstCol);
}

void TXLSFile::SetCellValueX(int Row, int Col, const TXlsCellValue& Value) {
    SetRangeCellValueX(Row, Col - 1 - RangeFirstCol, Value);
}

QVariant TXLSFile::GetRangeCellValue(int Row, int Offset) { return GetRangeCellValueX(Row, Offset).Value; }

TXlsCellValue TXLSFile::GetRangeCellValueX(int Row, int Offset) {
    TWorkSheet* ws = Sheet();
    if (!ws) return {};
    // Offset 0 is the first column of the current range.
    return ws->Cells.CellList.GetValue(Row - 1, RangeFirstCol + Offset);
}

void TXLSFile::SetRangeCellValue(int Row, int Offset, const QVariant& Value) {
    SetRangeCellValueX(Row, Offset, TXlsCellValue{Value, -1, false});
}

void TXLSFile::SetRangeCellValueX(int Row, int Offset, const TXlsCellValue& Value) {
    TWorkSheet* ws = Sheet();
    if (!ws) return;
    ws->Cells.CellList.SetValue(Row - 1, RangeFirstCol + Offset, Value);
}

int TXLSFile::GetRangeColCount(int Row) {
    TWorkSheet* ws = Sheet();
    if (!ws || Row < 1 || Row > ws->Cells.RowList.Count()) return 0;
    // The row only has to exist. The count is the width of the current range, whatever cells the
    // row holds.
    return RangeLastCol - RangeFirstCol + 1;
}

// --- comments and pictures

TNoteRecordList* TXLSFile::NotesOfRow(TWorkSheet& ws, int Row) const {
    int row = Row - 1;
    // Rows beyond the sheet's note rows have no comment list and yield null.
    if (row < 0 || row >= ws.Notes.Count()) return nullptr;
    return &ws.Notes.Row(row);
}

int TXLSFile::GetCommentsCount(int Row) {
    TWorkSheet* ws = Sheet();
    TNoteRecordList* notes = ws ? NotesOfRow(*ws, Row) : nullptr;
    return notes ? notes->Count() : 0;
}

QString TXLSFile::GetCommentText(int Row, int Index) {
    TWorkSheet* ws = Sheet();
    TNoteRecordList* notes = ws ? NotesOfRow(*ws, Row) : nullptr;
    if (!notes || Index < 0 || Index >= notes->Count()) return {};
    return notes->Note(Index)->GetText();
}

void TXLSFile::SetCommentText(int Row, int Index, const QString& Text) {
    TWorkSheet* ws = Sheet();
    TNoteRecordList* notes = ws ? NotesOfRow(*ws, Row) : nullptr;
    if (!notes || Index < 0 || Index >= notes->Count()) return;
    // Empty text deletes the note, so later indexes in that row drop by one.
    if (Text.isEmpty())
        ws->Notes.DeleteNote(Row - 1, Index);
    else
        notes->Note(Index)->SetText(Text);
}

int TXLSFile::PictureIndex(int Row, int Index) const {
    // A row of 0 or below means Index already counts all the sheet's pictures.
    if (Row <= 0) return Index;
    // Until the index is built every row has no pictures.
    if (!PictureRows) XlsError(XlsMessages::ErrIndexOutOfRangeAssert);
    // The index rows count from 1, because BuildPicturesRowIndex adds 1 to each picture's row.
    const TCommentRowPos& pos = PictureRows->ForRow(Row);
    if (Index < 0 || Index >= pos.Count()) XlsError(XlsMessages::ErrIndexOutOfRangeAssert);
    return pos.Items(Index);
}

int TXLSFile::GetPicturesCount(int Row) {
    TWorkSheet* ws = Sheet();
    if (!ws) return 0;
    if (Row > 0) return PictureRows ? PictureRows->ForRow(Row).Count() : 0;
    return ws->Drawing.PictureCount();
}

QString TXLSFile::GetPictureName(int Row, int Index) {
    TWorkSheet* ws = Sheet();
    return ws ? ws->Drawing.PictureName(PictureIndex(Row, Index)) : QString();
}

void TXLSFile::AssignPicture(int Row, int Index, const QByteArray& Data, TXlsImgTypes PicType) {
    if (TWorkSheet* ws = Sheet()) ws->Drawing.AssignPicture(PictureIndex(Row, Index), Data, PicType);
}

void TXLSFile::GetPicture(int Row, int Index, QIODevice& DataStream, TXlsImgTypes& PicType,
                          TClientAnchor& Anchor) {
    TWorkSheet* ws = Sheet();
    if (!ws) return;
    int i = PictureIndex(Row, Index);
    ws->Drawing.GetPicture(i, DataStream, PicType);
    QByteArray a = ws->Drawing.PictureAnchor(i);
    auto word = [&](int k) { return GetWord(a, 2 * k); };
    // Words 1, 3, 5 and 7 are increased by one and the others are copied as stored. For example, a
    // stored word 1 of 4 comes out as 5.
    Anchor = {word(0), quint16(word(1) + 1), word(2), quint16(word(3) + 1), word(4), quint16(word(5) + 1),
              word(6), quint16(word(7) + 1), word(8)};
}

void TXLSFile::BuildPicturesRowIndex() {
    // The index is rebuilt from scratch. Without a worksheet it stays empty, so row counts are 0
    // and any row lookup raises an error.
    PictureRows = std::make_unique<TRowComments>();
    TWorkSheet* ws = Sheet();
    if (!ws) return;
    for (int i = 0; i < ws->Drawing.PictureCount(); ++i) PictureRows->Add(ws->Drawing.PictureRow(i) + 1, i);
}

// --- defined names

int TXLSFile::GetRangeCount() { return Book().Globals.Names.Count(); }
QString TXLSFile::GetRangeName(int Index) { return Name(Index)->Name(); }
// The name's area is stored counting from 0 and is returned counting from 1.
int TXLSFile::GetRangeR1(int Index) { return Name(Index)->AreaFirstRow() + 1; }
int TXLSFile::GetRangeR2(int Index) { return Name(Index)->AreaLastRow() + 1; }
int TXLSFile::GetRangeC1(int Index) { return Name(Index)->AreaFirstCol() + 1; }
int TXLSFile::GetRangeC2(int Index) { return Name(Index)->AreaLastCol() + 1; }
// The sheet of the area is resolved through the workbook's reference table.
int TXLSFile::GetRangeSheet(int Index) { return Name(Index)->AreaSheet(Book().Globals.References) + 1; }

void TXLSFile::SetCurrentRange(int NameIndex) {
    TNameRecord* name = Name(NameIndex);
    // Only the columns are taken, and the range-relative cell methods use them.
    RangeFirstCol = name->AreaFirstCol();
    RangeLastCol = name->AreaLastCol();
}

// --- sheets

QString TXLSFile::GetActiveSheetName() {
    // Sheet() runs only for its range check. A non-worksheet still passes, because it yields null
    // rather than failing.
    Sheet();
    return Book().Globals.SheetName(ActiveSheet - 1);
}

void TXLSFile::SetActiveSheetName(const QString& Name) {
    Sheet();
    Book().Globals.SetSheetName(ActiveSheet - 1, Name);
}

void TXLSFile::InsertAndCopySheets(int CopyFrom, int InsertBefore, int Count) {
    // Only the remainder modulo 256 is used. For example, a count of 300 inserts 44 sheets.
    Book().InsertSheets(CopyFrom - 1, InsertBefore - 1, Count % 256);
}

int TXLSFile::SheetCount() { return Book().Globals.SheetCount(); }

void TXLSFile::SelectSheet(int Sheet) {
    TWorkbook& wb = Book();
    if (Sheet < 1 || Sheet > wb.Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, Sheet, 1, wb.Sheets.Count());
    // Only one tab may come out selected: two would open grouped, and what the user typed into
    // one would go into both. Sheets copied before the active one leave the workbook's record of
    // which tab was active behind, so every other tab is cleared, not only that one.
    for (int i = 0; i < wb.Sheets.Count(); ++i)
        if (i != Sheet - 1) wb.Sheets[i].SetSelected(false);
    // Activation happens after the others are cleared, so the chosen sheet ends up the only
    // selected one.
    wb.SetActiveSheet(Sheet - 1);
}

bool TXLSFile::IsWorksheet(int Sheet) {
    TWorkbook& wb = Book();
    if (Sheet < 1 || Sheet > wb.Sheets.Count())
        XlsError(XlsMessages::ErrInvalidSheetNo, Sheet, 1, wb.Sheets.Count());
    return wb.IsWorksheet(Sheet - 1);
}

bool TXLSFile::GetShowGridLines() {
    TWorkSheet* ws = Sheet();
    // With no worksheet the answer is true.
    return !ws || ws->ShowGridLines();
}

void TXLSFile::SetShowGridLines(bool Value) {
    if (TWorkSheet* ws = Sheet()) ws->SetShowGridLines(Value);
}

// --- rows and columns

int TXLSFile::GetColumnWidth(int Col) {
    TWorkSheet* ws = Sheet();
    return ws ? ws->ColWidth(Col - 1) : 0;
}

int TXLSFile::GetRowHeight(int Row) {
    TWorkSheet* ws = Sheet();
    return ws ? ws->RowHeight(Row - 1) : 0;
}

void TXLSFile::SetColumnWidth(int Col, int Width) {
    if (TWorkSheet* ws = Sheet()) ws->SetColWidth(Col - 1, Width);
}

void TXLSFile::SetRowHeight(int Row, int Height) {
    if (TWorkSheet* ws = Sheet()) ws->SetRowHeight(Row - 1, Height);
}

int TXLSFile::GetDefaultColWidth() {
    TWorkSheet* ws = Sheet();
    // With no worksheet the default width is 10.
    return ws ? ws->DefColWidth : 10;
}

int TXLSFile::GetDefaultRowHeight() {
    TWorkSheet* ws = Sheet();
    return ws ? ws->DefRowHeight : TWorkSheet::kDefaultRowHeight;
}

bool TXLSFile::GetAutoRowHeight(int Row) {
    TWorkSheet* ws = Sheet();
    return !ws || ws->RowHeightAutomatic(Row - 1);
}

void TXLSFile::SetAutoRowHeight(int Row, bool Value) {
    if (TWorkSheet* ws = Sheet()) ws->SetRowHeightAutomatic(Row - 1, Value);
}

int TXLSFile::GetColumnFormat(int Col) {
    TWorkSheet* ws = Sheet();
    return ws ? ws->ColXF(Col - 1) : 0;
}

int TXLSFile::GetRowFormat(int Row) {
    TWorkSheet* ws = Sheet();
    return ws ? ws->RowXF(Row - 1) : 0;
}

void TXLSFile::SetColumnFormat(int Col, int XF) {
    if (TWorkSheet* ws = Sheet()) ws->SetColXF(Col - 1, XF);
}

void TXLSFile::SetRowFormat(int Row, int XF) {
    if (TWorkSheet* ws = Sheet()) ws->SetRowXF(Row - 1, XF);
}

void TXLSFile::GetCellMergedBounds(int Row, int Col, TXlsCellRange& Range) {
    TWorkSheet* ws = Sheet();
    if (!ws) return;
    int c1, r1, c2, r2;
    // The bounds come back counting from 0 and are returned counting from 1.
    ws->MergedCellBounds(Row - 1, Col - 1, c1, r1, c2, r2);
    Range = {c1 + 1, r1 + 1, c2 + 1, r2 + 1};
}

void TXLSFile::InsertAndCopyRows(int FirstRow, int LastRow, int DestRow, int Count, bool OnlyFormulas) {
    if (!Sheet()) return;
    Book().InsertAndCopyRows(ActiveSheet - 1, FirstRow - 1, LastRow - 1, DestRow - 1, Count, OnlyFormulas);
}

void TXLSFile::DeleteRows(int Row, int Count) {
    if (!Sheet()) return;
    Book().DeleteRows(ActiveSheet - 1, Row - 1, Count);
}

int TXLSFile::GetMaxRow() {
    TWorkSheet* ws = Sheet();
    if (!ws) return 0;
    const TRowRecordList& rows = ws->Cells.RowList;
    // Rows are scanned from the end for the last one present. The result counts from 1, or is 0 if
    // no row is present.
    for (int r = rows.Count() - 1; r >= 0; --r)
        if (rows.HasRow(r)) return r + 1;
    return 0;
}

int TXLSFile::GetMaxCol() {
    TWorkSheet* ws = Sheet();
    if (!ws) return 0;
    const TCellList& cells = ws->Cells.CellList;
    int result = 0;
    for (int r = 0; r < cells.Count(); ++r) result = std::max(result, cells.LastColumn(r) + 1);
    return result;
}

bool TXLSFile::IsEmptyRow(int Row) {
    TWorkSheet* ws = Sheet();
    // A row counts as empty when there is no worksheet, when it is out of range or when no row
    // record is present.
    return !(ws && Row >= 1 && Row <= ws->Cells.CellList.Count() && ws->Cells.RowList.HasRow(Row - 1));
}

namespace {

// The row's cells in column order, or none.
TCellRecordList* SortedRow(TWorkSheet* ws, int row) {
    if (!ws || row < 0 || row >= ws->Cells.CellList.Count()) return nullptr;
    TCellRecordList* list = ws->Cells.CellList.Row(row);
    if (!list) return nullptr;
    int ignored;
    // The lookup runs only so that the list is in column order before any index is read; its
    // result is dropped.
    list->Find(0, ignored);
    return list;
}

}  // namespace

int TXLSFile::GetColByIndex(int Row, int N) {
    TCellRecordList* list = SortedRow(Sheet(), Row - 1);
    if (!list || N < 1 || N > list->Count()) return 0;
    return list->Column(N - 1) + 1;
}

int TXLSFile::GetColCount(int Row) {
    TCellRecordList* list = SortedRow(Sheet(), Row - 1);
    return list ? list->Count() : 0;
}

int TXLSFile::GetColIndex(int Row, int Col) {
    TWorkSheet* ws = Sheet();
    if (!ws) return 0;
    TCellRecordList* list = SortedRow(ws, Row - 1);
    int below = 0;
    if (list)
        while (below < list->Count() && list->Column(below) < Col) ++below;
    return below + 1;
}

// --- markers

template <typename F>
void TXLSFile::ForMarkedRows(const QString& Mark, F&& marked) {
    TWorkSheet* ws = Sheet();
    if (!ws) return;
    // Rows are walked from the bottom up, so deleting a marked row does not move the rows still to
    // be visited.
    for (int r = ws->Cells.CellList.Count() - 1; r >= 0; --r) {
        // Only reading the marker may fail quietly; a row operation that fails would leave a
        // report whose rows no longer match its data, and that must not be saved as a success.
        QVariant value;
        try {
            value = ws->Cells.CellList.GetValue(r, 0).Value;
        } catch (const EExcelException&) {
            continue;
        }
        // Only the first column holds the marker, and it is compared as text.
        if (value.isValid() && value.toString() == Mark) marked(r);
    }
}

void TXLSFile::DeleteMarkedRows(const QString& Mark) {
    // Each marked row is deleted on its own, one row at a time.
    ForMarkedRows(Mark, [&](int row) { Book().DeleteRows(ActiveSheet - 1, row, 1); });
}

void TXLSFile::MakePageBreaks(const QString& Mark) {
    ForMarkedRows(Mark, [&](int row) {
        TWorkSheet* ws = Sheet();
        bool present = std::any_of(ws->PageBreaks.Breaks.begin(), ws->PageBreaks.Breaks.end(),
                                   [&](const TPageBreak& b) { return b.Row == row; });
        // A row that already has a page break does not get a second one. The marker cell is
        // cleared either way.
        if (!present) Book().AddPageBreak(ActiveSheet - 1, row);
        ws->Cells.CellList.SetValue(row, 0, TXlsCellValue{});
    });
}

// --- formats and palette

TColor TXLSFile::GetColorPalette(int Index) {
    // Index 1 maps to 8, which is palette entry 0. Index 0 maps to 7, the last fixed colour. Index
    // 57 maps to 64, which is past the palette.
    int colorIndex = (Index & 0x7F) + 7;
    if (colorIndex < kFirstPaletteIndex) return kFixedColors[colorIndex];
    // Indexes past the palette are the system's window colours; text shows black there.
    if (colorIndex >= kFirstPaletteIndex + kPaletteSize) return 0;
    return Book().Globals.PaletteColor(colorIndex - kFirstPaletteIndex);
}

void TXLSFile::SetColorPalette(int Index, TColor Color) {
    // The same Index names the same entry as in GetColorPalette. For example, Index 1 sets
    // position 0, and 57 is refused with the range 1 to 56.
    int position = (Index & 0x7F) - 1;
    if (position < 0 || position >= kPaletteSize)
        XlsError(XlsMessages::ErrInvalidPalette, Index & 0x7F, 1, kPaletteSize);
    Book().Globals.SetPaletteColor(position, Color);
}

TXlsCellFormatInfo TXLSFile::GetFormat(int XF) {
    TWorkbookGlobals& g = Book().Globals;
    if (XF < 0 || XF >= g.XFs.Count()) XlsError(XlsMessages::ErrInvalidFormat, XF, 0, g.XFs.Count() - 1);
    const TXFRecord& xf = *g.XFs.XF(XF);
    TXlsCellFormatInfo info;

    int fontIndex = xf.FontIndex();
    // Index 5 becomes 4, while 4 and below are kept as they are. Anything still out of range falls
    // back to font 0.
    if (fontIndex > kMissingFont) --fontIndex;
    if (fontIndex < 0 || fontIndex >= g.Fonts.Count()) fontIndex = 0;
    if (g.Fonts.Count() > 0) {
        const TFontRecord& font = *g.Fonts.Font(fontIndex);
        info.FontName = font.Name();
        info.FontSize20 = font.Height();
        // This uses the raw word minus 7, not ColorIndex's minus 8, so font, border and fill
        // colours share one numbering. That is the numbering GetColorPalette turns back by adding
        // 7.
        info.FontColorIndex = GetWord(font.Data, 4) - 7;
        info.FontStyle = font.Style();
        info.FontUnderline = TXlsFontUnderline(int(font.Underline()));
    }

    const QByteArray& d = xf.Data;
    info.LeftStyle = xf.BorderLeft();
    info.RightStyle = xf.BorderRight();
    info.TopStyle = xf.BorderTop();
    info.BottomStyle = xf.BorderBottom();
    info.LeftColorIndex = xf.BorderLeftColor();
    info.RightColorIndex = xf.BorderRightColor();
    info.TopColorIndex = xf.BorderTopColor();
    info.BottomColorIndex = xf.BorderBottomColor();
    info.DiagonalStyle = xf.BorderDiagonal();
    info.DiagonalColorIndex = xf.BorderDiagonalColor();
    info.DiagonalKind = xf.DiagonalKind();
    info.NumberFormat = g.FormatString(xf.FormatIndex());
    // The stored pattern is shifted up by one.
    info.FillPattern = xf.FillPattern() + 1;
    // Here 7 is subtracted, not 8 as in PatternForeColor. For example, a stored 8 gives 1, and
    // GetColorPalette(1) reads back colour index 8.
    info.FillFgColorIndex = (GetWord(d, 18) & 0x7F) - 7;
    info.FillBgColorIndex = ((GetWord(d, 18) >> 7) & 0x7F) - 7;
    info.HAlign = xf.HAlignment();
    info.VAlign = xf.VAlignment();
    info.Locked = xf.Locked();
    info.Hidden = xf.Hidden();
    info.ParentXF = xf.Parent();
    info.WrapText = xf.WrapText();
    info.ShrinkToFit = xf.ShrinkToFit();
    info.Indent = xf.Indent();
    return info;
}

int TXLSFile::GetFormatCount() { return Book().Globals.XFs.Count(); }

// --- life cycle

void TXLSFile::Connect() { Workbook = std::make_unique<TWorkbook>(); }

// Dropping the workbook means any later call fails the check in Book().
void TXLSFile::Disconnect() { Workbook.reset(); }

void TXLSFile::OpenFile(const QString& FileName) {
    // The references are reset before loading, so a failed lookup leaves none from a previous
    // file.
    TemplateStreams = nullptr;
    OwnTemplateStreams.reset();
    if (Adapter && Adapter->TemplateStore) {
        // The template store owns these storages. Otherwise the file is read into a list owned
        // here.
        TemplateStreams = Adapter->TemplateStore->GetStorages(FileName);
    } else {
        QString path = FindWorkbookOnPath(FileName);
        OwnTemplateStreams = std::make_unique<TXlsStorageList>();
        OwnTemplateStreams->LoadFromFile(path);
        TemplateStreams = OwnTemplateStreams.get();
    }
    // Only the Workbook stream is parsed. The other streams are kept as they are, for saving.
    Book().LoadFromData(TemplateStreams->FindStream(kWorkbookStream));
    ActiveSheet = Book().ActiveSheet() + 1;
    // Row-based picture queries fail until BuildPicturesRowIndex runs again.
    PictureRows.reset();
}

void TXLSFile::WriteStorage(TOle2Storage& storage) {
    for (int i = 0; i < TemplateStreams->Count(); ++i) {
        const TXlsStorage& entry = (*TemplateStreams)[i];
        // Every other stream is copied unchanged, and the Workbook stream is written fresh below.
        if (entry.Name != kWorkbookStream) entry.SaveToStorage(storage);
    }
    {
        // The scope closes the stream before Commit, which hands its bytes to the tree. Committed
        // earlier, the Workbook entry would still be empty.
        TOle2Stream stream(storage, kWorkbookStream);
        Book().SaveToStream(stream);
    }
    storage.Commit();
}

void TXLSFile::SaveToFile(const QString& fileName) {
    // An existing target is refused outright.
    if (QFileInfo::exists(fileName)) XlsError(XlsMessages::ErrFileIsOpen, fileName);
    // The workbook goes to a temporary file beside the target and takes the target's name only
    // when it is whole: a save that fails half-way leaves no half-written report to be opened.
    QFileInfo target(fileName);
    // QTemporaryFile replaces the XXXXXX. The file sits in the target's directory, so the rename
    // stays within it.
    QTemporaryFile temp(target.absolutePath() + "/~" + target.completeBaseName() + "XXXXXX.tmp");
    if (!temp.open()) XlsError(XlsMessages::ErrFileIsOpen, fileName);
    {
        // With a target device, the storage creates no file under fileName and uses the name only
        // in messages. Commit writes into temp.
        TOle2Storage storage(fileName, &temp, TOle2Storage::Create);
        WriteStorage(storage);
    }
    if (!temp.flush()) XlsError(XlsMessages::ErrCantWrite);
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // Renaming refuses an existing target, so a file made meanwhile by someone else stays theirs.
    if (!temp.rename(fileName)) XlsError(XlsMessages::ErrFileIsOpen, fileName);
    // This comes only after the rename succeeds. On any earlier failure, temp's destructor removes
    // the temporary file.
    temp.setAutoRemove(false);
}

void TXLSFile::Save(bool, const QString& FileName, const TOnGetFileNameEvent& OnGetFilename,
                    const TOnGetOutStreamEvent& OnGetOutStream, QIODevice* DataStream) {
    QString name = FileName;
    QIODevice* out = DataStream;
    // A device from the callback takes precedence over a file, and the name is then used only in
    // messages.
    if (!out && OnGetOutStream) OnGetOutStream(this, 0, out);
    if (out) {
        TOle2Storage storage(name, out, TOle2Storage::Create);
        WriteStorage(storage);
        return;
    }
    // The callback may replace the name before the file is written.
    if (OnGetFilename) OnGetFilename(this, 0, name);
    SaveToFile(name);
}
