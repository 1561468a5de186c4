/*
 * Fills a spreadsheet template with data. Named ranges whose names start with "__" mark bands,
 * which repeat once per record of the datasets their names list. Cells beginning "##" or "#." are
 * replaced with field values or published property values. Run opens the template, may copy one
 * sheet per record of a pages dataset, and then for each worksheet FillSheet finds the band tree,
 * counts and inserts rows, and FillBand walks the output rows writing values, comments and
 * pictures. Cells that ask for a whole dataset are only noted during the fill and are expanded
 * afterwards by FillFullDataSets, and every step reaches the workbook and the per-run state
 * through run_, which is set only while Run executes.
 */
#include "XLSAdapter/UCustomSheetReport.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "XLSAdapter/UXlsTDataSet.h"
#include "XLSAdapter/XlsMessages.h"
#include "platform/text/OleDate.h"

namespace {

// kBandPrefix both starts a band's range name and ends each dataset name in it; kFieldMark opens
// and separates a field reference such as "##Orders##Total"; kValueMark opens a property reference
// and separates its indexes.
const QString kBandPrefix = QStringLiteral("__");
const QString kFieldMark = QStringLiteral("##");
const QString kValueMark = QStringLiteral("#.");
const QString kAllFields = QStringLiteral("*");
// The main band is searched for among all rows a sheet can have.
constexpr int kLastRow = 65535;
// The rows of one sheet of the format.
constexpr int kSheetRows = kLastRow + 1;
// Longest sheet name MakeValidSheetName produces, numbering suffix included.
constexpr int kMaxSheetName = 31;

// Zero and false are not empty; only invalid or null variants and the empty string are, so only
// those are skipped when reading template cells and give no comment or picture.
bool IsEmptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Memo text goes to cells with its line feeds kept and its carriage returns dropped.
QString WithoutCarriageReturns(const QVariant& v) { return v.toString().remove(QChar('\r')); }

// The dataset name of a field reference: from after the first "##" to the next one.
QString DataSetNameOf(const QString& text) {
    // Example: "##Orders##Total" gives "Orders"; text with no second mark gives an empty name.
    int end = text.indexOf(kFieldMark, kFieldMark.size());
    return end < 0 ? QString() : text.mid(kFieldMark.size(), end - kFieldMark.size());
}

}  // namespace

// State of one Run, reached through run_: the workbook, the datasets to close, the whole-dataset
// markers of the current sheet, the parsed template cache and the row counts shared by the two
// InsertRows passes.
struct TCustomSheetReport::TRun {
    TExcelFile* Workbook = nullptr;
    std::vector<IXlsDataSetPtr> Opened;
    TFullDataSetList Fulls;
    TBandValueList Cache;
    bool Cached = false;
    // The record counts the rows were counted with, in the order the insertion asks for them
    // again: each dataset is counted once.
    std::vector<int> Counts;
    size_t NextCount = 0;

    // Datasets this run opened are closed again, in the order they were opened; those that were
    // open before stay open.
    void CloseOpened() {
        // Swapping first leaves Opened empty, so the second call, made by Run's cleanup, finds
        // nothing to close again.
        std::vector<IXlsDataSetPtr> opened;
        opened.swap(Opened);
        for (auto& ds : opened) ds->Close();
    }
};

TCustomSheetReport::TCustomSheetReport(QObject* Owner) : QObject(Owner) {}

TCustomSheetReport::~TCustomSheetReport() = default;

void TCustomSheetReport::Run(QIODevice* OutStream) {
    if (!Adapter) XlsError(XlsMessages::ErrNoAdapter);
    std::unique_ptr<TExcelFile> workbook = Adapter->CreateWorkbook();
    TRun run;
    run.Workbook = workbook.get();
    run_ = &run;
    // Its destructor runs on every way out of Run, normal or thrown: run_ must not outlive the
    // local run, and errors are swallowed so a failing close cannot replace an exception already
    // leaving Run.
    struct TCleanup {
        TCustomSheetReport* Report;
        TRun& Run;
        TExcelFile& Workbook;
        ~TCleanup() {
            Report->run_ = nullptr;
            try {
                Run.CloseOpened();
            } catch (...) {
            }
            try {
                Workbook.Disconnect();
            } catch (...) {
            }
        }
    } cleanup{this, run, *workbook};

    TExcelFile& wb = *workbook;
    wb.Connect();
    wb.OpenFile(Template);
    try {
        IXlsDataSetPtr pages = GetPagesDataSet();
        if (pages) UseDataSet(pages);
        if (OnBeforeGenerateWorkbook) OnBeforeGenerateWorkbook(this, &wb);
        int firstPageSheet = 0;
        if (pages) {
            firstPageSheet = wb.GetActiveSheet();
            MakePageSheets(firstPageSheet, pages);
        }
        // Counted after MakePageSheets, so the copied page sheets are filled too.
        int count = wb.SheetCount();
        for (int i = 1; i <= count; ++i) {
            // Called for every sheet, worksheet or not; a sheet that is no worksheet also skips
            // the page-record step below.
            if (OnBeforeGeneratePage) OnBeforeGeneratePage(this, &wb);
            if (!wb.IsWorksheet(i)) continue;
            wb.SetActiveSheet(i);
            run.Fulls.clear();
            // False when the sheet has no band range; then there are no markers to expand, but
            // post-processing still runs.
            if (FillSheet()) {
                FillFullDataSets();
                wb.DeleteMarkedRows(QString::fromLatin1(kDeleteRowMark));
                wb.MakePageBreaks(QString::fromLatin1(kPageBreakMark));
            }
            wb.PostProcessSheet();
            wb.PostProcessFields(kFieldMark);
            if (OnAfterGeneratePage) OnAfterGeneratePage(this, &wb);
            // Only sheets from the first page sheet on take page records, one each, so each copy
            // is named from its own record; once the pages dataset is at its end, later sheets
            // keep their names.
            if (pages && i >= firstPageSheet && !pages->Eof()) {
                if (!PagesDataField.isEmpty()) NamePageSheet(pages);
                pages->Next();
            }
            run.Fulls.clear();
        }
        run.CloseOpened();
        wb.SelectSheet(1);
        if (OnAfterGenerateWorkbook) OnAfterGenerateWorkbook(this, &wb);
        wb.Save(AutoClose, FileName, OnGetFilename, OnGetOutStream, OutStream);
    } catch (...) {
        try {
            wb.CloseFile();
        } catch (...) {
        }
        throw;
    }
    // After success the file stays open unless AutoClose is set.
    if (AutoClose) {
        try {
            wb.CloseFile();
        } catch (...) {
        }
    }
}

// --- datasets

void TCustomSheetReport::UseDataSet(const IXlsDataSetPtr& ds) {
    // A dataset already active is the caller's and is neither opened nor recorded; only those
    // opened here are closed when the run ends.
    if (!ds || ds->GetActive()) return;
    ds->Open();
    run_->Opened.push_back(ds);
}

IXlsDataSetPtr TCustomSheetReport::NeedDataSet(const QString& name) {
    IXlsDataSetPtr ds = GetDataSet(name);
    // A missing name is an error here, while bands accept the null that GetDataSet gives.
    if (!ds) XlsError(XlsMessages::ErrCantFindDataSet, name);
    return ds;
}

int TCustomSheetReport::BandRecordCount(TExcelBand& band) {
    // A band whose name lists no dataset at all is shown once, like one whose dataset is missing;
    // counting it as empty would delete rows that the fill pass still writes into.
    if (band.DataSets.empty()) return 1;
    // The band repeats as often as its longest dataset, and a missing dataset counts as one
    // record. Example: datasets with 3 and 5 records give 5; one missing and one empty give 1; all
    // empty give 0, which makes InsertRows delete the band.
    int result = 0;
    for (auto& ds : band.DataSets) {
        int n = 1;
        if (ds) {
            UseDataSet(ds);
            n = ds->RecordCount();
        }
        result = std::max(result, n);
    }
    return result;
}

bool TCustomSheetReport::AllNone(const TExcelBand& band) {
    // Also true for an empty list, so a band naming no dataset is handled like one whose datasets
    // are all missing: filled once.
    return std::all_of(band.DataSets.begin(), band.DataSets.end(),
                       [](const IXlsDataSetPtr& ds) { return !ds; });
}

bool TCustomSheetReport::AllEof(const TExcelBand& band) {
    // A missing dataset counts as ended, so the band repeats until every dataset it names has run
    // out.
    return std::all_of(band.DataSets.begin(), band.DataSets.end(),
                       [](const IXlsDataSetPtr& ds) { return !ds || ds->Eof(); });
}

void TCustomSheetReport::NextRecord(TExcelBand& band) {
    // Datasets of different lengths move together; one that has ended stays there while the others
    // go on.
    for (auto& ds : band.DataSets)
        if (ds && !ds->Eof()) ds->Next();
}

// --- bands

bool TCustomSheetReport::IsBandName(int index, QString& rest) {
    TExcelFile& wb = *run_->Workbook;
    // A name with no '!' keeps its whole text, as indexOf then gives -1.
    QString name = wb.GetRangeName(index);
    name = name.mid(name.indexOf('!') + 1);
    if (!name.startsWith(kBandPrefix)) return false;
    if (wb.GetRangeSheet(index) != wb.GetActiveSheet()) return false;
    rest = name.mid(kBandPrefix.size());
    return true;
}

// Of the band ranges on the active sheet that lie within Top..Bottom but are not exactly that
// span, picks the one that starts highest and, among those, has the largest last row. Example: in
// 5..20 with ranges 8..12, 8..15 and 10..11 it returns 8..15, and 10..11 is then found as its
// child. Excluding the exact span keeps a band from finding itself.
std::unique_ptr<TExcelBand> TCustomSheetReport::FindBand(int Top, int Bottom) {
    TExcelFile& wb = *run_->Workbook;
    int count = wb.GetRangeCount();
    int bestTop = Bottom, found = 0;
    QString rest;
    for (int i = 1; i <= count; ++i) {
        if (!IsBandName(i, rest)) continue;
        int r1 = wb.GetRangeR1(i), r2 = wb.GetRangeR2(i);
        if (r1 >= Top && r1 <= bestTop && r2 <= Bottom && !(r1 == Top && r2 == Bottom)) {
            bestTop = r1;
            found = i;
        }
    }
    if (!found) return nullptr;
    int bestBottom = bestTop;
    for (int i = 1; i <= count; ++i) {
        if (!IsBandName(i, rest)) continue;
        int r1 = wb.GetRangeR1(i), r2 = wb.GetRangeR2(i);
        if (r1 == bestTop && r2 >= bestBottom && r2 <= Bottom && !(r1 == Top && r2 == Bottom)) {
            bestBottom = r2;
            found = i;
        }
    }

    auto band = std::make_unique<TExcelBand>();
    band->Top = bestTop;
    band->Bottom = bestBottom;
    band->NameIndex = found;
    IsBandName(found, rest);
    // "A__B__" names A and B; a last piece that no "__" closes is not a dataset name.
    QStringList pieces = rest.split(kBandPrefix);
    pieces.removeLast();
    // Names GetDataSet cannot resolve stay in the list as null entries, which the band treats as
    // one record.
    for (const QString& piece : pieces) band->DataSets.push_back(GetDataSet(piece));
    // Children are found recursively before the band is returned, so the whole tree exists before
    // any counting.
    FindBands(*band);
    return band;
}

void TCustomSheetReport::FindBands(TExcelBand& parent) {
    int a = parent.Top;
    // Each search starts below the previous child, so children come out top-down and never
    // overlap.
    while (auto child = FindBand(a, parent.Bottom)) {
        a = child->Bottom + 1;
        parent.Children.push_back(std::move(child));
    }
}

// Runs twice per sheet with the same recursion. With count it only measures, recording each band's
// record count in visit order and adding to Offset without touching the sheet; without it, it
// reuses those counts in the same order and inserts or deletes rows. Offset is how far the
// template's rows have moved because of earlier insertions.
void TCustomSheetReport::InsertRows(TExcelBand& band, int& Offset, bool count) {
    TExcelFile& wb = *run_->Workbook;
    TRun& run = *run_;
    int n = 0;
    if (count) {
        n = BandRecordCount(band);
        run.Counts.push_back(n);
    } else if (run.NextCount < run.Counts.size()) {
        n = run.Counts[run.NextCount++];
    } else {
        // The recorded counts run out only if this pass visits more bands than the counting pass
        // did; then the band is counted afresh.
        n = BandRecordCount(band);
    }
    int childHeights = 0;
    for (auto& c : band.Children) childHeights += c->Height();
    int own = band.Height() - childHeights;

    // Example: a two-row band at 10..11 with 4 records and Offset 0 gets 3 more copies of its rows
    // inserted from row 12; with no records its rows are deleted.
    if (!count && n >= 2)
        wb.InsertAndCopyRows(Offset + band.Top, Offset + band.Bottom, Offset + band.Bottom + 1, n - 1,
                             wb.CopyFormulasOnly());
    else if (!count && n <= 0)
        wb.DeleteRows(Offset + band.Top, band.Height());

    if (band.Children.empty()) {
        // A leaf adds n times its height and its parent then subtracts one height, so the shift
        // grows by (n-1)*height, or by -height when the band was deleted.
        Offset += n * band.Height();
    } else {
        // With children, each record of this band places every child in turn, then the offset
        // moves past this copy of the band: its own rows plus the template heights of its
        // children.
        while (AllNone(band) || !AllEof(band)) {
            for (auto& c : band.Children) {
                InsertRows(*c, Offset, count);
                Offset -= c->Height();
            }
            Offset += childHeights + own;
            if (AllNone(band)) break;
            NextRecord(band);
        }
    }
    // Rewinding lets the fill pass, and the counts made for a later parent record, start again
    // from the first record.
    for (auto& ds : band.DataSets)
        if (ds) ds->First();
}

// Row is the output row just above the one being written and is shared down the recursion; each
// template row of a repeat is written at Row + 1, and a row where a child starts hands the child's
// whole span to the child.
void TCustomSheetReport::FillBand(TExcelBand& band, int& Row, int MainTop) {
    while (AllNone(band) || !AllEof(band)) {
        int i = band.Top;
        while (i <= band.Bottom) {
            auto child = std::find_if(band.Children.begin(), band.Children.end(),
                                      [&](const std::unique_ptr<TExcelBand>& c) { return c->Top == i; });
            if (child != band.Children.end()) {
                FillBand(**child, Row, MainTop);
                i = (*child)->Bottom + 1;
                continue;
            }
            // i - MainTop is the template row relative to the main band, which is also the index
            // into the cache.
            FillRow(i - MainTop, Row);
            FillComments(Row);
            FillPictures(Row);
            ++Row;
            ++i;
        }
        if (AllNone(band)) break;
        NextRecord(band);
    }
}

// --- sheets

bool TCustomSheetReport::FillSheet() {
    TRun& run = *run_;
    TExcelFile& wb = *run.Workbook;
    run.Cache.clear();
    run.Cached = false;
    // Only a band strictly inside rows 1..kLastRow counts; a sheet without one is left unfilled.
    std::unique_ptr<TExcelBand> main = FindBand(1, kLastRow);
    if (!main) return false;

    wb.SetCurrentRange(main->NameIndex);
    // In this mode each non-formula template cell of the main band is parsed once into Cache, one
    // entry per template row; formula cells and empty cells with a negative XF are left out, and
    // FillRow writes from the cache instead of reading each output row.
    if (wb.CopyFormulasOnly()) {
        int columns = wb.GetRangeC2(main->NameIndex) - wb.GetRangeC1(main->NameIndex) + 1;
        for (int r = main->Top; r <= main->Bottom; ++r) {
            TBandValue row;
            for (int c = 0; c < columns; ++c) {
                TXlsCellValue cell = wb.GetRangeCellValueX(r, c);
                if (cell.IsFormula || (cell.XF < 0 && IsEmptyValue(cell.Value))) continue;
                TOneBandValue value = Parse(cell);
                value.Col = c;
                row.push_back(std::move(value));
            }
            run.Cache.push_back(std::move(row));
        }
        run.Cached = true;
    }

    // The rows the sheet will take are counted before any is inserted: a report too long for a
    // sheet is refused before the long work, naming what it would need.
    int needed = 0;
    run.Counts.clear();
    run.NextCount = 0;
    InsertRows(*main, needed, true);
    // Rows above the band, the band's output and the rows below it. Example: band 3..5 with 100
    // records of 3 rows and last row 10 gives 2 + 300 + 5 = 307.
    CheckRowLimit(qint64(main->Top) - 1 + needed + std::max(0, wb.GetMaxRow() - main->Bottom));

    int offset = 0;
    InsertRows(*main, offset);
    // Starting one row above the band makes the first write land on main->Top.
    int row = main->Top - 1;
    wb.BuildPicturesRowIndex();
    FillBand(*main, row, main->Top);
    wb.FinishFill(row);
    return true;
}

void TCustomSheetReport::FillRow(int templateRow, int Row) {
    TRun& run = *run_;
    TExcelFile& wb = *run.Workbook;
    // Cached cells are written with their template XF, plain ones included, since Evaluate returns
    // a plain cell's own value.
    if (run.Cached) {
        for (TOneBandValue& v : run.Cache[size_t(templateRow)])
            wb.SetRangeCellValueX(Row + 1, v.Col, TXlsCellValue{Evaluate(v, Row), v.Value.XF, false});
        return;
    }
    // Without the cache each output row is read back, and each non-empty cell is parsed and
    // written again with its evaluated value; plain text evaluates to itself.
    int columns = wb.GetRangeColCount(Row + 1);
    for (int c = 0; c < columns; ++c) {
        QVariant cell = wb.GetRangeCellValue(Row + 1, c);
        if (IsEmptyValue(cell)) continue;
        TOneBandValue v = Parse(TXlsCellValue{cell, -1, false});
        v.Col = c;
        wb.SetRangeCellValue(Row + 1, c, Evaluate(v, Row));
    }
}

void TCustomSheetReport::FillComments(int Row) {
    TExcelFile& wb = *run_->Workbook;
    // Comment text is parsed like a cell, and a comment is replaced only when it evaluates to
    // something non-empty and different, so plain comments stay as they are.
    for (int i = wb.GetCommentsCount(Row + 1) - 1; i >= 0; --i) {
        QString text = wb.GetCommentText(Row + 1, i);
        TOneBandValue v = Parse(TXlsCellValue{text, -1, false});
        QVariant value = Evaluate(v, Row);
        if (!IsEmptyValue(value) && value.toString() != text) wb.SetCommentText(Row + 1, i, value.toString());
    }
}

void TCustomSheetReport::FillPictures(int Row) {
    TExcelFile& wb = *run_->Workbook;
    int count = wb.GetPicturesCount(Row + 1);
    for (int i = 0; i < count; ++i) {
        QString name = wb.GetPictureName(Row + 1, i);
        // The picture type is the text after the last "##", or after the last "#." if there is
        // none, uppercased; no mark means JPEG. Example: "##Goods##Photo##png" is PNG and reads
        // field Photo of Goods, while "##Goods##Photo" alone asks for type PHOTO and is an error.
        int marker = name.lastIndexOf(kFieldMark);
        if (marker < 0) marker = name.lastIndexOf(kValueMark);
        QString kind = marker < 0 ? QStringLiteral("JPEG") : name.mid(marker + 2).toUpper();
        TXlsImgTypes type;
        if (kind == u"EMF")
            type = TXlsImgTypes::xli_Emf;
        else if (kind == u"WMF")
            type = TXlsImgTypes::xli_Wmf;
        else if (kind == u"JPEG")
            type = TXlsImgTypes::xli_Jpeg;
        else if (kind == u"PNG")
            type = TXlsImgTypes::xli_Png;
        else
            XlsError(XlsMessages::ErrInvalidDrawingType, kind);
        TOneBandValue v = Parse(TXlsCellValue{name, -1, false});
        QVariant value = Evaluate(v, Row);
        // No data means no new image: an empty one would leave a picture nothing can show.
        if (IsEmptyValue(value)) continue;
        // A plain name evaluates to itself, which is no picture data.
        if (value.typeId() == QMetaType::QString && value.toString() == name) continue;
        wb.AssignPicture(Row + 1, i, value.toByteArray(), type);
    }
}

void TCustomSheetReport::FillFullDataSets() {
    TRun& run = *run_;
    TExcelFile& wb = *run.Workbook;
    // Markers were noted during the fill in output-row numbering; expanding one moves the rows
    // under it, so markers further down are shifted by the same n-1.
    for (size_t k = 0; k < run.Fulls.size(); ++k) {
        TFullDataSet e = run.Fulls[k];
        IXlsDataSetPtr ds = NeedDataSet(DataSetNameOf(e.Text));
        UseDataSet(ds);
        int n = ds->RecordCount();
        ds->First();
        // Only growth is checked, against the sheet's current last row.
        if (n > 1) CheckRowLimit(qint64(wb.GetMaxRow()) + n - 1);
        // The marker's own row (e.Row + 1) takes the field names and the row under it is copied
        // once per record. Example: marker at e.Row 9 with 3 records: row 11 gets 2 copies, names
        // go to row 10, records to 11..13, and later markers below move down 2; with 0 records row
        // 11 is deleted and they move up 1.
        if (n < 1)
            wb.DeleteRows(e.Row + 2, 1);
        else
            wb.InsertAndCopyRows(e.Row + 2, e.Row + 2, e.Row + 3, n - 1, false);
        for (size_t j = k + 1; j < run.Fulls.size(); ++j)
            if (run.Fulls[j].Row > e.Row) run.Fulls[j].Row += n - 1;

        int fields = ds->FieldCount();
        wb.BeginFullDataSet(e.Row + 1, e.Col, e.Row + n + 1, e.Col + fields - 1);
        for (int j = 0; j < fields; ++j)
            wb.SetFullDataSetCell(e.Row + 1, e.Col + j, ds->GetField(j)->DisplayName());
        for (int r = 1; r <= n; ++r) {
            for (int j = 0; j < fields; ++j) {
                IXlsFieldPtr f = ds->GetField(j);
                QVariant value = f->IsMemo() ? QVariant(WithoutCarriageReturns(f->Value())) : f->Value();
                wb.SetFullDataSetCell(e.Row + 1 + r, e.Col + j, value);
            }
            ds->Next();
        }
        wb.EndFullDataSet();
    }
}

void TCustomSheetReport::CheckRowLimit(qint64 needed) {
    // The limit is kSheetRows, 65536 rows, so 65537 needed rows are refused.
    if (needed > kSheetRows)
        XlsError(XlsMessages::ErrSheetRowLimit, XlsCountText(needed), XlsCountText(kSheetRows));
}

void TCustomSheetReport::MakePageSheets(int firstPageSheet, const IXlsDataSetPtr& pages) {
    // Without a pages dataset, or with 0 or 1 records, the template sheet stays single; otherwise
    // it is copied count-1 times right after itself, one sheet per record.
    int count = pages ? pages->RecordCount() : 1;
    if (count > kMaxPageSheets) XlsError(XlsMessages::ErrTooManySheets);
    if (count >= 2) run_->Workbook->InsertAndCopySheets(firstPageSheet, firstPageSheet + 1, count - 1);
}

void TCustomSheetReport::NamePageSheet(const IXlsDataSetPtr& pages) {
    TExcelFile& wb = *run_->Workbook;
    int active = wb.GetActiveSheet();
    QStringList taken;
    // The other sheets' names are read by making each one active in turn, and the original sheet
    // is made active again before it is renamed.
    for (int s = 1; s <= wb.SheetCount(); ++s) {
        if (s == active) continue;
        wb.SetActiveSheet(s);
        taken << wb.GetActiveSheetName();
    }
    wb.SetActiveSheet(active);
    // Page names come from data: a name Excel would refuse makes a file that no one can open.
    QString name = MakeValidSheetName(pages->FieldByName(PagesDataField)->Value().toString(), taken);
    // An empty result, when nothing usable is left of the value, keeps the sheet's current name.
    if (!name.isEmpty()) wb.SetActiveSheetName(name);
}

// --- template cells

TOneBandValue TCustomSheetReport::Parse(const TXlsCellValue& cell) {
    TOneBandValue v;
    v.Value = cell;
    v.Text = cell.Value.toString();
    // Example: "##Orders##Total##x" reads field Total; "##Orders##*" asks for the whole dataset,
    // which is opened only when FillFullDataSets expands it.
    if (v.Text.startsWith(kFieldMark)) {
        QString dsName = DataSetNameOf(v.Text);
        IXlsDataSetPtr ds = NeedDataSet(dsName);
        int start = kFieldMark.size() + int(dsName.size()) + kFieldMark.size();
        int end = v.Text.indexOf(kFieldMark, start);
        QString field = v.Text.mid(start, end < 0 ? -1 : end - start);
        if (field == kAllFields) {
            v.Kind = TOneBandValue::bvFullDataSet;
        } else {
            UseDataSet(ds);
            v.Field = ds->FieldByName(field);
            v.Kind = TOneBandValue::bvField;
        }
    } else if (v.Text.startsWith(kValueMark)) {
        // Example: "#.Totals#.2#.3" names property Totals with indexes "2#.3"; an unpublished name
        // is an error as soon as the cell is parsed.
        QString rest = v.Text.mid(kValueMark.size());
        int p = rest.indexOf(kValueMark);
        v.PropName = p < 0 ? rest : rest.left(p);
        v.Indexes = p < 0 ? QString() : rest.mid(p + kValueMark.size());
        v.PropInfo = GetPropInfo(v.PropName);
        if (!v.PropInfo.isValid()) XlsError(XlsMessages::ErrPropNotPublished, v.PropName);
        v.Kind = TOneBandValue::bvProperty;
    }
    return v;
}

QVariant TCustomSheetReport::Evaluate(TOneBandValue& value, int Row) {
    switch (value.Kind) {
        case TOneBandValue::bvPlain:
            return value.Value.Value;
        case TOneBandValue::bvField: {
            // A field whose dataset has ended gives an empty value, so rows past a shorter
            // dataset's end stay blank.
            if (value.Field->DataSet()->Eof()) return {};
            QVariant result;
            // Dates are written as the number from AsFloat, but only when the raw value is not
            // empty.
            if (value.Field->IsDateTime()) {
                QVariant raw = value.Field->Value();
                if (!IsEmptyValue(raw)) result = value.Field->AsFloat();
            } else if (value.Field->IsMemo()) {
                result = WithoutCarriageReturns(value.Field->Value());
            } else {
                result = value.Field->Value();
            }
            // The handler sees the reference text and may replace the value.
            if (OnGetCellValue) OnGetCellValue(this, value.Text, result);
            return result;
        }
        case TOneBandValue::bvProperty: {
            QVariant result = PropertyValue(value);
            if (OnGetCellValue) OnGetCellValue(this, value.Text, result);
            // Dates become OLE day numbers only after the handler, so the handler still sees a
            // QDateTime or QDate.
            if (result.typeId() == QMetaType::QDateTime) return double(QDateTimeToOle(result.toDateTime()));
            if (result.typeId() == QMetaType::QDate) return double(DateTimeToOle(result.toDate()));
            return result;
        }
        case TOneBandValue::bvFullDataSet:
            // A whole-dataset cell is only noted with its output row and column and gets an empty
            // value here; FillFullDataSets expands it after the band fill.
            run_->Fulls.push_back(TFullDataSet{value.Text, Row, value.Col});
            return {};
    }
    return {};
}

namespace {

void CheckIndex(int index, const QString& name, int low, int high) {
    if (index < low || index > high) XlsError(XlsMessages::ErrIndexOutOfRange, index, name, low, high);
}

}  // namespace

QVariant TCustomSheetReport::PropertyValue(const TOneBandValue& value) {
    QVariant result;
    try {
        // Any exception from reading the property becomes ErrPropNotVariant.
        result = GetPropValue(value.PropInfo);
    } catch (...) {
        XlsError(XlsMessages::ErrPropNotVariant, value.PropName);
    }
    std::vector<int> indexes;
    // Empty pieces are skipped, and a piece that is no number becomes index 0 through toInt.
    for (const QString& part : value.Indexes.split(kValueMark, Qt::SkipEmptyParts))
        indexes.push_back(part.toInt());
    if (indexes.empty()) return result;

    // A multi-dimensional array is stored flat with the first dimension varying fastest, and
    // indexes left out take each dimension's low bound. Example: bounds 1..3 and 0..1 with indexes
    // 2 and 1 give (2-1)*1 + (1-0)*3 = 4.
    if (result.metaType() == QMetaType::fromType<TXlsVarArray>() &&
        result.value<TXlsVarArray>().Bounds.size() > 1) {
        TXlsVarArray array = result.value<TXlsVarArray>();
        if (indexes.size() > array.Bounds.size())
            XlsError(XlsMessages::ErrPropDimensions, value.PropName, int(array.Bounds.size()));
        qsizetype position = 0, stride = 1;
        for (size_t d = 0; d < array.Bounds.size(); ++d) {
            const TXlsVarArray::TBounds& b = array.Bounds[d];
            int index = b.Low;
            if (d < indexes.size()) {
                index = indexes[d];
                CheckIndex(index, value.PropName, b.Low, b.High);
            }
            position += (index - b.Low) * stride;
            stride *= b.High - b.Low + 1;
        }
        // QList::value gives an empty variant for a position outside Items.
        return array.Items.value(position);
    }

    // One dimension at a time: each number picks an element, which may be an array itself.
    for (int index : indexes) {
        if (result.typeId() == QMetaType::QVariantList) {
            QVariantList list = result.toList();
            CheckIndex(index, value.PropName, 0, int(list.size()) - 1);
            result = list[index];
        } else if (result.metaType() == QMetaType::fromType<TXlsVarArray>() &&
                   result.value<TXlsVarArray>().Bounds.size() == 1) {
            TXlsVarArray array = result.value<TXlsVarArray>();
            CheckIndex(index, value.PropName, array.Bounds[0].Low, array.Bounds[0].High);
            result = array.Items.value(index - array.Bounds[0].Low);
        } else {
            break;
        }
    }
    return result;
}

// Cleans a data value into a sheet name: forbidden characters become '_', control characters are
// dropped, edge spaces and apostrophes are removed and the text is cut to 31 characters; an empty
// result means no usable name.
QString MakeValidSheetName(const QString& text, const QStringList& taken) {
    static const QString kForbidden = QStringLiteral(":\\/?*[]");
    QString name;
    for (QChar c : text) {
        if (kForbidden.contains(c))
            name += '_';
        else if (c.category() != QChar::Other_Control)
            name += c;
    }
    name = name.trimmed();
    while (name.startsWith('\'')) name.remove(0, 1);
    name = name.left(kMaxSheetName);
    while (name.endsWith('\'')) name.chop(1);
    name = name.trimmed();
    if (name.isEmpty()) return {};

    auto isTaken = [&](const QString& candidate) { return taken.contains(candidate, Qt::CaseInsensitive); };
    QString candidate = name;
    // Names are compared case-insensitively and numbered from 2, and the base is shortened so the
    // suffix still fits. Example: "Sales" with "sales" taken gives "Sales (2)"; a 31-character
    // name becomes its first 27 characters, trimmed, plus " (2)".
    for (int n = 2; isTaken(candidate); ++n) {
        QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = name.left(kMaxSheetName - int(suffix.size())).trimmed() + suffix;
    }
    return candidate;
}
