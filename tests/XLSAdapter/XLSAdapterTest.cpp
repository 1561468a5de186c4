/*
 * Tests the adapter's workbook interface end to end: each test builds a workbook, either from a
 * Python template script or from raw records packed into a compound file, opens it, reads and
 * changes it through the 1-based row and column calls, and often saves it and reads the result
 * back with xlrd or olefile. The fixture gives every test a fresh workbook object from the
 * adapter, and opening needs Connect before OpenFile. The last test covers the row index used for
 * comments and pictures on its own.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include "XLSAdapter/UExcelRecords.h"
#include "XLSAdapter/UXlsSheet.h"
#include "XLSAdapter/XLSAdapter.h"
#include "XlsDrawingBuilder.h"
#include "XlsTemplate.h"
#include "common/TempDir.h"
#include "platform/storage/CompoundFile.h"

using namespace xlstest;

namespace {

// Each test gets a new adapter and workbook, and a temporary folder reached through PathOf and
// Folder.
class XLSAdapterTest : public TempDirTest {
protected:
    TXLSAdapter adapter;
    // The adapter is declared before the workbook, so it is already constructed when
    // CreateWorkbook runs in this initializer.
    std::unique_ptr<TExcelFile> file = adapter.CreateWorkbook();
    // The downcast reaches the workbook internals and holds only while CreateWorkbook returns a
    // TXLSFile.
    TXLSFile& xls() { return static_cast<TXLSFile&>(*file); }

    // Two sheets, the second selected; formats, a merged block, a number in column A.
    QString MakeBook() {
        QString path = PathOf("book.xls");
        // Each name tuple is read back later as name, sheet, first row, last row, first column,
        // last column, all 1-based: "Tisk" is sheet 1, rows 2 to 7, columns 2 to 4.
        MakeTemplate(path,
                     "ws = wb.add_sheet(u'Ceník')\n"
                     "bold = xlwt.easyxf('font: bold on, colour red, height 240, name Arial; "
                     "pattern: pattern solid, fore_colour yellow; borders: left thin, bottom double; "
                     "align: horiz center, wrap on', num_format_str='0.00')\n"
                     "ws.write(0, 0, u'Kód'); ws.write(0, 1, u'Název', bold); ws.write(0, 3, 12.5)\n"
                     "ws.write(2, 0, 7); ws.write(2, 2, True)\n"
                     "ws.write(4, 0, None, bold)\n"
                     "ws.write_merge(5, 6, 1, 3, u'sloučeno')\n"
                     "ws.write(9, 0, 'x')\n"
                     "ws.col(1).width = 5000\n"
                     "ws.row(2).height_mismatch = True; ws.row(2).height = 600\n"
                     "s2 = wb.add_sheet('Druhy'); s2.write(0, 0, 'druhy')\n"
                     "wb.set_active_sheet(1)\n",
                     {{"Tisk", 1, 2, 7, 2, 4}, {"Jinde", 2, 1, 1, 1, 1}});
        return path;
    }

    void Open(const QString& path) {
        // Connect has to come before OpenFile.
        file->Connect();
        file->OpenFile(path);
    }
};

}  // namespace

// Opening resolves a name without extension and names a missing file as it was given; the
// active sheet is the one the file was saved with.
TEST_F(XLSAdapterTest, OpensTemplatesAndReportsMissingOnes) {
    QString path = MakeBook();
    file->Connect();
    // Dropping the four characters ".xls" checks that OpenFile finds the file once the extension
    // is added.
    QString bare = path.chopped(4);
    file->OpenFile(bare);
    EXPECT_EQ(file->SheetCount(), 2);
    // xlwt's set_active_sheet(1) counts from 0, so the adapter reports sheet 2.
    EXPECT_EQ(file->GetActiveSheet(), 2);
    EXPECT_EQ(file->GetActiveSheetName(), "Druhy");

    QString missing = PathOf("nikde");
    EXPECT_EQ(MessageOf([&] { file->OpenFile(missing); }),
              QString::fromUtf8(XlsMessages::ErrCantFindFile).arg(missing));

    QFile junk(PathOf("junk.xls"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook at all");
    junk.close();
    EXPECT_EQ(MessageOf([&] { file->OpenFile(PathOf("junk.xls")); }),
              QString::fromUtf8(XlsMessages::ErrInvalidFile).arg(PathOf("junk.xls")));
}

TEST_F(XLSAdapterTest, ReadsAndWritesCellsOfTheActiveSheet) {
    Open(MakeBook());
    file->SetActiveSheet(1);
    // Cell (1,1) is xlwt's (0,0); cell (1,4) below is xlwt's (0,3), which holds 12.5.
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(QString::fromUtf8("Kód")));
    EXPECT_EQ(file->GetCellValue(1, 4).toDouble(), 12.5);
    EXPECT_EQ(file->GetCellValue(3, 3), QVariant(true));
    // A cell never written is no value at all, not an empty text.
    EXPECT_FALSE(file->GetCellValue(2, 2).isValid());
    TXlsCellValue none = file->GetCellValueX(2, 2);
    EXPECT_EQ(none.XF, -1);
    EXPECT_FALSE(none.IsFormula);

    // Writing keeps the cell's format; an XF of -1 keeps it too.
    int boldXF = file->GetCellValueX(1, 2).XF;
    file->SetCellValue(1, 2, QString("Jiný"));
    EXPECT_EQ(file->GetCellValueX(1, 2).XF, boldXF);
    file->SetCellValueX(1, 2, {42.0, -1, false});
    EXPECT_EQ(file->GetCellValueX(1, 2).XF, boldXF);
    EXPECT_EQ(file->GetCellValue(1, 2).toDouble(), 42.0);

    // The current range shifts range operations, never the absolute ones.
    file->SetCurrentRange(1);
    EXPECT_EQ(file->GetRangeFirstCol(), 2);
    EXPECT_EQ(file->GetRangeCellValue(1, 0).toDouble(), 42.0);
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(QString::fromUtf8("Kód")));
    EXPECT_EQ(file->GetRangeColCount(1), 3);
    EXPECT_EQ(file->GetRangeColCount(500), 0);

    // Row 65537 is past the 65536 rows a sheet holds, and the message carries that limit; column
    // 257 likewise gives 256.
    EXPECT_EQ(MessageOf([&] { file->GetCellValue(65537, 1); }),
              QString::fromUtf8(XlsMessages::ErrInvalidRow).arg(65536));
    EXPECT_EQ(MessageOf([&] { file->GetCellValue(1, 257); }),
              QString::fromUtf8(XlsMessages::ErrInvalidColumn).arg(256));
}

TEST_F(XLSAdapterTest, NamesRowsColumnsAndFormats) {
    Open(MakeBook());
    file->SetActiveSheet(1);
    ASSERT_EQ(file->GetRangeCount(), 2);
    EXPECT_EQ(file->GetRangeName(1), "Tisk");
    EXPECT_EQ(file->GetRangeR1(1), 2);
    EXPECT_EQ(file->GetRangeR2(1), 7);
    EXPECT_EQ(file->GetRangeC1(1), 2);
    EXPECT_EQ(file->GetRangeC2(1), 4);
    EXPECT_EQ(file->GetRangeSheet(1), 1);
    EXPECT_EQ(file->GetRangeSheet(2), 2);

    // The last written cells are xlwt's row 9 and column 3, which give the 1-based 10 and 4.
    EXPECT_EQ(file->GetMaxRow(), 10);
    EXPECT_EQ(file->GetMaxCol(), 4);
    // Row 1 holds cells in columns 1, 2 and 4, so it has three cells, the third lies in column 4,
    // and asking for a fourth gives 0.
    EXPECT_EQ(file->GetColCount(1), 3);
    EXPECT_EQ(file->GetColByIndex(1, 3), 4);
    EXPECT_EQ(file->GetColByIndex(1, 4), 0);
    EXPECT_EQ(file->GetColIndex(1, 3), 3);  // columns 0 and 1 lie below 0-based 3... and 3 is column D
    EXPECT_TRUE(file->IsEmptyRow(2));
    EXPECT_FALSE(file->IsEmptyRow(1));

    EXPECT_EQ(file->GetColumnWidth(2), 5000);
    // Row 3 is xlwt's row 2, which got height 600 with height_mismatch set, so it is not
    // auto-height; row 300 was never written and reports auto-height.
    EXPECT_EQ(file->GetRowHeight(3), 600);
    EXPECT_FALSE(file->GetAutoRowHeight(3));
    file->SetAutoRowHeight(3, true);
    EXPECT_TRUE(file->GetAutoRowHeight(3));
    EXPECT_TRUE(file->GetAutoRowHeight(300));

    TXlsCellRange merged;
    // The merge covers xlwt rows 5–6 and columns 1–3, which are 1-based rows 6–7 and columns 2–4;
    // any cell inside it, such as (7,3), gives the whole block, and an unmerged cell gives its own
    // single-cell bounds.
    file->GetCellMergedBounds(7, 3, merged);
    EXPECT_EQ((std::array<int, 4>{merged.Left, merged.Top, merged.Right, merged.Bottom}),
              (std::array<int, 4>{2, 6, 4, 7}));
    file->GetCellMergedBounds(1, 1, merged);
    EXPECT_EQ((std::array<int, 4>{merged.Left, merged.Top, merged.Right, merged.Bottom}),
              (std::array<int, 4>{1, 1, 1, 1}));

    // Cell (1,2) carries the bold style from the script, so its format shows every option the
    // easyxf string set.
    TXlsCellFormatInfo f = file->GetFormat(file->GetCellValueX(1, 2).XF);
    EXPECT_EQ(f.FontName, "Arial");
    EXPECT_EQ(f.FontSize20, 240);
    EXPECT_TRUE(f.FontStyle & xfsBold);
    EXPECT_EQ(f.FontColorIndex, 3);  // red is colour index 10, the third palette entry
    EXPECT_EQ(file->GetColorPalette(f.FontColorIndex), TColor(0x0000FF));
    EXPECT_EQ(f.NumberFormat, "0.00");
    EXPECT_EQ(f.HAlign, 2);
    EXPECT_TRUE(f.WrapText);
    // The thin left and double bottom borders come back as line styles 1 and 6.
    EXPECT_EQ(f.LeftStyle, 1);
    EXPECT_EQ(f.BottomStyle, 6);
    EXPECT_EQ(f.FillPattern, 2);
    EXPECT_EQ(file->GetColorPalette(f.FillFgColorIndex), TColor(0x00FFFF));
    // The workbook's own FORMAT record wins over the built-in text.
    EXPECT_EQ(file->GetFormat(0).NumberFormat, "General");
    EXPECT_GT(file->GetFormatCount(), 16);

    // Only the low seven bits of a palette index count.
    file->SetColorPalette(8, 0x123456);
    // 0x88 with its top bit dropped is 8, the entry just set.
    EXPECT_EQ(file->GetColorPalette(0x88), TColor(0x123456));
    EXPECT_EQ(file->GetColorPalette(8), TColor(0x123456));
}

// The markers: rows whose column-A text is the mark go, in one walk from the bottom; a number
// in column A is no mark. A page break keeps its row and a formatted blank where the mark stood.
TEST_F(XLSAdapterTest, MarkedRowsAndPageBreaks) {
    // The rows start as x, DEL, DEL, y, BRK, z, DEL, and then a row with the number 5 in column A
    // and "DEL" in column B. Deleting the marks leaves x, y, BRK, z, 5, because a mark in column B
    // does not count. The BRK text then becomes a blank that keeps its bold format, at 1-based row
    // 3.
    QString path = PathOf("marks.xls");
    MakeTemplate(
        path,
        "ws = wb.add_sheet('A')\n"
        "st = xlwt.easyxf('font: bold on')\n"
        "rows = ['x', 'DEL', 'DEL', 'y', 'BRK', 'z', 'DEL']\n"
        "for i, t in enumerate(rows): ws.write(i, 0, t, st if t == 'BRK' else xlwt.Style.default_style)\n"
        "ws.write(7, 0, 5); ws.write(7, 1, 'DEL')\n",
        {});
    Open(path);
    file->DeleteMarkedRows("DEL");
    file->MakePageBreaks("BRK");
    QStringList column;
    for (int r = 1; r <= file->GetMaxRow(); ++r) column << file->GetCellValue(r, 1).toString();
    EXPECT_EQ(column.join(','), "x,y,,z,5");
    EXPECT_GE(file->GetCellValueX(3, 1).XF, 0);
    EXPECT_FALSE(file->GetCellValue(3, 1).isValid());
    // The break is stored with row 2, the 0-based index of the third row, where BRK stood.
    const auto& breaks = xls().Workbook->WorkSheets(0).PageBreaks.Breaks;
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(breaks[0].Row, 2);
}

// A row operation that cannot be done stops the marker pass with its message instead of being
// skipped: a report whose rows no longer match its data must not be saved as a success.
TEST_F(XLSAdapterTest, MarkerFailuresAreReported) {
    // The formula sits at 0-based row 0, column 1, so its message names 1-based row 1, column 2.
    // Deleting the marked row below it has to touch the sheet's formulas, and this token stops the
    // pass.
    QByteArray unsupported = Formula(0, 1, Bytes({0x30}));  // a token no formula may hold
    QByteArray stream = Bof(5) + Window1() + BoundSheet("A") + Eof() + Bof(0x10) + RowRec(0) + RowRec(1) +
                        unsupported + Number(1, 0, 1) + Window2(true) + Eof();
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children.push_back({"Workbook", TCompoundEntryType::Stream, stream, {}});
    CreateCompoundFile(PathOf("bad.xls"), root);
    Open(PathOf("bad.xls"));
    file->SetCellValue(2, 1, QString("DEL"));
    QString message = MessageOf([&] { file->DeleteMarkedRows("DEL"); });
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("Vzorec na řádku 1, ve sloupci 2 není podporován")))
        << message.toStdString();

    file->SetCellValue(2, 1, QString("BRK"));
    // Filling the sheet with 1026 breaks on rows 100 to 1125 makes the one more break from the BRK
    // mark fail, and the message reaches the caller.
    for (int r = 0; r < 1026; ++r) xls().Workbook->AddPageBreak(0, 100 + r);
    EXPECT_EQ(MessageOf([&] { file->MakePageBreaks("BRK"); }), XlsMessages::ErrTooManyPageBreaks);
}

// Saving copies every other entry of the template byte for byte and writes "Workbook" anew; it
// never overwrites a file, and a save that fails leaves nothing behind.
TEST_F(XLSAdapterTest, SavesBesideTheTemplateStreamsAndNeverOverwrites) {
    QString book = MakeBook();
    TXlsStorageList plain;
    plain.LoadFromFile(book);
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    // The 16-byte pattern repeated 300 times gives 4800 bytes, above the compound file's 4096-byte
    // mini stream cutoff, so this stream is kept in regular sectors.
    QByteArray summary = QByteArray("\xFE\xFF summary bytes", 16).repeated(300);
    root.Children.push_back({"\005SummaryInformation", TCompoundEntryType::Stream, summary, {}});
    // The Workbook stream is the one xlwt wrote for MakeBook, so the sheets and names match the
    // other tests.
    root.Children.push_back({"Workbook", TCompoundEntryType::Stream, plain.FindStream("Workbook"), {}});
    TCompoundEntry macros{"_VBA_PROJECT_CUR", TCompoundEntryType::Storage, {}, {}};
    macros.Children.push_back({"VBA", TCompoundEntryType::Stream, QByteArray("macro code"), {}});
    root.Children.push_back(macros);
    QString templ = PathOf("rich.xls");
    CreateCompoundFile(templ, root);

    Open(templ);
    file->SetActiveSheet(1);
    file->SetCellValue(1, 1, QString::fromUtf8("Změněno"));
    QString out = PathOf("out.xls");
    file->Save(false, out, nullptr, nullptr, nullptr);

    TXlsStorageList saved;
    saved.LoadFromFile(out);
    // The three top entries are the summary stream, the Workbook and the macro storage; each is
    // checked on its own below.
    ASSERT_EQ(saved.Count(), 3);
    EXPECT_EQ(saved.FindStream("\005SummaryInformation"), summary);
    bool foundMacros = false;
    for (int i = 0; i < saved.Count(); ++i)
        if (saved[i].Name == "_VBA_PROJECT_CUR") {
            foundMacros = true;
            EXPECT_EQ(saved[i].Children.FindStream("VBA"), QByteArray("macro code"));
        }
    EXPECT_TRUE(foundMacros);
    QJsonArray read = ReadWithXlrd(out);
    EXPECT_EQ(SheetNames(read), QStringList({QString::fromUtf8("Ceník"), "Druhy"}));
    EXPECT_TRUE(SheetText(read, 0).startsWith(QString::fromUtf8("Změněno|Název||12.5")))
        << SheetText(read, 0).toStdString();
    // olefile serves as a second reader, so the entry layout is also checked outside the adapter's
    // own storage code.
    EXPECT_EQ(Python("import sys, olefile\n"
                     "o = olefile.OleFileIO(sys.argv[1])\n"
                     "print(sorted('/'.join(e) for e in o.listdir()))\n",
                     {out}),
              "['\\x05SummaryInformation', 'Workbook', '_VBA_PROJECT_CUR/VBA']\n");

    // An existing file stays as it was.
    auto bytesOf = [](const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    QByteArray before = bytesOf(out);
    // Saving again to the same path is refused with the path in the message, and the file keeps
    // its bytes.
    EXPECT_EQ(MessageOf([&] { file->Save(false, out, nullptr, nullptr, nullptr); }),
              QString::fromUtf8(XlsMessages::ErrFileIsOpen).arg(out));
    EXPECT_EQ(bytesOf(out), before);

    // The name handler may change the name; a stream handler takes the file's place.
    file->Save(
        false, out,
        [&](TExcelFile* sender, int format, QString& name) {
            EXPECT_EQ(sender, file.get());
            EXPECT_EQ(format, 0);
            // The handler's new name is the one the file is written under, as the check below
            // shows.
            name = PathOf("renamed.xls");
        },
        nullptr, nullptr);
    EXPECT_TRUE(QFile::exists(PathOf("renamed.xls")));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // With a stream handler the workbook goes into the buffer, which starts with the 8-byte
    // compound file signature.
    file->Save(false, out, nullptr, nullptr, &buffer);
    EXPECT_EQ(buffer.data().left(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));

    // A save that fails half-way leaves neither the file nor a temporary one.
    QStringList filesBefore = QDir(Folder()).entryList(QDir::Files);
    // With the globals' EOF record gone, saving fails partway, and the unchanged file listing
    // afterwards shows that no output or temporary file stays behind.
    xls().Workbook->Globals.EOF_.reset();
    EXPECT_EQ(MessageOf([&] { file->Save(false, PathOf("failed.xls"), nullptr, nullptr, nullptr); }),
              XlsMessages::ErrSectionNotLoaded);
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), filesBefore);
}

TEST_F(XLSAdapterTest, SheetsAreCopiedRenamedAndSelected) {
    Open(MakeBook());
    // After this call there are four sheets, and sheet 2 is a copy of the first, as its "Kód" in
    // cell (1,1) shows.
    file->InsertAndCopySheets(1, 2, 2);
    ASSERT_EQ(file->SheetCount(), 4);
    file->SetActiveSheet(2);
    file->SetActiveSheetName(QString::fromUtf8("Kopie č. 1"));
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(QString::fromUtf8("Kód")));
    // SelectSheet marks a sheet as selected without changing the active one; the xlrd check at the
    // end shows only the first sheet selected in the saved file.
    file->SelectSheet(1);
    // Only the active sheet moved; the row and comment views stay truthful on a sheet with none.
    EXPECT_EQ(file->GetActiveSheet(), 2);
    EXPECT_EQ(file->GetCommentsCount(1), 0);
    file->BuildPicturesRowIndex();
    EXPECT_EQ(file->GetPicturesCount(1), 0);
    EXPECT_EQ(file->GetPicturesCount(0), 0);
    QString out = PathOf("sheets.xls");
    file->Save(false, out, nullptr, nullptr, nullptr);
    QJsonArray read = ReadWithXlrd(out);
    EXPECT_EQ(SheetNames(read).size(), 4);
    EXPECT_EQ(SheetNames(read)[1], QString::fromUtf8("Kopie č. 1"));
    EXPECT_EQ(Python("import sys, xlrd\n"
                     "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                     "print([s.sheet_selected for s in b.sheets()])\n",
                     {out}),
              "[1, 0, 0, 0]\n");
}

namespace {

// The same colour always gives the same PNG bytes here, so the stored and expected pictures are
// compared byte for byte.
QByteArray Png(const QColor& colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return out.data();
}

// This writes the picture into a buffer, sets type and anchor, and returns the bytes.
QByteArray PictureOf(TExcelFile& file, int row, int index, TXlsImgTypes& type, TClientAnchor& anchor) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    file.GetPicture(row, index, out, type, anchor);
    return out.data();
}

}  // namespace

// Comments by row and position; pictures by row through the row index (built on request) or by
// sheet-wide index; both read back by the other reader.
TEST_F(XLSAdapterTest, CommentsAndPicturesByRow) {
    // From the checks below, the anchor arguments after the first are 0-based first column, first
    // row, last column and last row: "Logo" at (5,0)–(6,3) comes back as 1-based 6,1,7,4. Pictures
    // are indexed by their top row only, so "Logo" counts on row 1 but not on row 2, and the last
    // picture counts on row 10.
    QByteArray drawing = SheetDrawing({
        {1025, 1, Anchor(2, 1, 0, 3, 4), 0, QString(), true, "Cena bez DPH", false},
        {1026, 2, Anchor(2, 3, 2, 5, 6), 0, QString(), true, QString::fromUtf8("Sleva č. 5"), true},
        {1027, 3, Anchor(2, 5, 0, 6, 3), 1, "Logo"},
        {1028, 4, Anchor(0, 5, 9, 6, 10), 1, QString()},
    });
    // The notes sit at 0-based cells (0,1) and (2,3), which are 1-based rows 1 and 3; the comment
    // calls below reach them as rows 2 and 4.
    QByteArray stream = WithFormats(DrawingWorkbook(DrawingGroup(PngEntry(Png(Qt::red), 0x11, 2), 1), drawing,
                                                    NoteRecord(1, 0, 1) + NoteRecord(3, 2, 2)));
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children.push_back({"Workbook", TCompoundEntryType::Stream, stream, {}});
    CreateCompoundFile(PathOf("kresby.xls"), root);
    Open(PathOf("kresby.xls"));

    EXPECT_EQ(file->GetCommentsCount(2), 1);
    EXPECT_EQ(file->GetCommentsCount(3), 0);
    EXPECT_EQ(file->GetCommentsCount(100), 0);
    EXPECT_EQ(file->GetCommentText(2, 0), "Cena bez DPH");
    EXPECT_EQ(file->GetCommentText(4, 0), QString::fromUtf8("Sleva č. 5"));
    file->SetCommentText(4, 0, QString::fromUtf8("Nová sleva"));
    // Setting empty text removes the comment, so the saved file holds only the other note, at
    // xlrd's 0-based (3,2).
    file->SetCommentText(2, 0, "");
    EXPECT_EQ(file->GetCommentsCount(2), 0);

    // Until the row index is built, no row has pictures; the sheet as a whole has both.
    EXPECT_EQ(file->GetPicturesCount(1), 0);
    // Row 0 asks about the whole sheet, which holds both pictures even before the row index
    // exists.
    EXPECT_EQ(file->GetPicturesCount(0), 2);
    file->BuildPicturesRowIndex();
    EXPECT_EQ(file->GetPicturesCount(1), 1);
    EXPECT_EQ(file->GetPicturesCount(10), 1);
    EXPECT_EQ(file->GetPicturesCount(2), 0);
    EXPECT_EQ(file->GetPictureName(1, 0), "Logo");
    EXPECT_EQ(file->GetPictureName(0, 1), "");
    // Asking for a picture on a row that has none raises the index error rather than giving an
    // empty name.
    EXPECT_EQ(MessageOf([&] { file->GetPictureName(2, 0); }), XlsMessages::ErrIndexOutOfRangeAssert);

    TXlsImgTypes type = TXlsImgTypes::xli_Unknown;
    TClientAnchor anchor;
    EXPECT_EQ(PictureOf(*file, 1, 0, type, anchor), Png(Qt::red));
    EXPECT_EQ(type, TXlsImgTypes::xli_Png);
    EXPECT_EQ((std::array<int, 4>{anchor.Col1, anchor.Row1, anchor.Col2, anchor.Row2}),
              (std::array<int, 4>{6, 1, 7, 4}));
    // Replacing the picture on row 10 leaves the sheet's first picture, the red one, as it was.
    file->AssignPicture(10, 0, Png(Qt::blue), TXlsImgTypes::xli_Png);
    EXPECT_EQ(PictureOf(*file, 10, 0, type, anchor), Png(Qt::blue));
    EXPECT_EQ(PictureOf(*file, 0, 0, type, anchor), Png(Qt::red));

    QString out = PathOf("kresby-out.xls");
    file->Save(false, out, nullptr, nullptr, nullptr);
    EXPECT_EQ(Python("import sys, xlrd\n"
                     "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                     "print(sorted((k, n.text) for k, n in s.cell_note_map.items()))\n",
                     {out}),
              QString::fromUtf8("[((3, 2), 'Nová sleva')]\n"));
}

// Add groups items under their row and keeps rows sorted: five adds over rows 5, 2, 5, 9 and 1
// give four rows, with row 5 holding items 0 and 2 in the order they were added. A row with no
// items gives an empty entry. For row 3, Find fails and gives 2, the place between rows 2 and 5
// where row 3 would go.
TEST(RowCommentsTest, KeepsRowsSortedAndAnswersEmptyRows) {
    TRowComments index;
    for (auto [row, picture] : std::vector<std::pair<int, int>>{{5, 0}, {2, 1}, {5, 2}, {9, 3}, {1, 4}})
        index.Add(row, picture);
    ASSERT_EQ(index.Count(), 4);
    EXPECT_EQ(index[0].Row, 1);
    EXPECT_EQ(index[3].Row, 9);
    const TCommentRowPos& five = index.ForRow(5);
    ASSERT_EQ(five.Count(), 2);
    EXPECT_EQ(five.Items(0), 0);
    EXPECT_EQ(five.Items(1), 2);
    EXPECT_EQ(index.ForRow(3).Count(), 0);
    int position;
    EXPECT_FALSE(index.Find(3, position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(index.Find(9, position));
    EXPECT_EQ(position, 3);
}
