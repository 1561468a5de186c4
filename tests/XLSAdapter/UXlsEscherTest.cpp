/*
 * Checks the drawing layer: picture stores, per-sheet drawing trees, comments, embedded charts and
 * connector rules, all loaded from hand-built workbook streams and written back. Streams are
 * assembled with the XlsDrawingBuilder helpers and loaded into a TWorkbook, whose DwgCache and
 * DwgGroupCache the tests inspect directly. Most tests then change the workbook through
 * InsertAndCopyRows, DeleteRows or InsertSheets, save it with SaveBytes and load it again. A
 * second save must then give the same bytes. Failures are compared as message text through
 * MessageOf.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "XLSAdapter/UEscherGraphToBSE.h"
#include "XLSAdapter/UExcelRecords.h"
#include "XLSAdapter/UXlsChart.h"
#include "XLSAdapter/UXlsClientData.h"
#include "XLSAdapter/UXlsEscher.h"
#include "XlsDrawingBuilder.h"
#include "common/TempDir.h"

using namespace xlstest;

namespace {

// Returns exactly size bytes: the eight bytes of the hex prefix, then fill, so size must be at
// least 8. The loader reports the result as a PNG, as the large-drawing test shows.
QByteArray FakePng(int size, char fill) {
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    return png + QByteArray(size - png.size(), fill);
}

// Two pictures showing one stored PNG, a picture of another PNG, and a comment on B3.
QByteArray PictureWorkbook(int moveMode = 2) {
    // The 7 given to the first entry is the reference count written in the file, although only two
    // shapes use that entry.
    QByteArray group =
        DrawingGroup(PngEntry(FakePng(60, 'a'), 0x11, 7) + PngEntry(FakePng(100, 'b'), 0x22, 0), 2);
    // Each shape gives an id, a second number, an anchor of (move mode, column, row, column, row),
    // the 1-based store entry it shows and a name. Rows() reads Anchor(mode, 1, 2, 3, 4) back as
    // "2-4". The fourth shape is the comment with text "Pozor" and shows no entry.
    QByteArray drawing = SheetDrawing({
        {1025, 1, Anchor(moveMode, 1, 2, 3, 4), 1, "Logo"},
        {1026, 2, Anchor(moveMode, 1, 6, 3, 6), 1, QString()},
        {1027, 3, Anchor(moveMode, 5, 8, 6, 9), 2, "Razítko"},
        {1028, 4, Anchor(2, 2, 1, 4, 5), 0, QString(), true, "Pozor", false},
    });
    return DrawingWorkbook(group, drawing, NoteRecord(2, 1, 4));
}

// Saves the whole workbook into an in-memory buffer and returns the bytes.
QByteArray SaveBytes(TWorkbook& wb) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    wb.SaveToStream(out);
    return out.data();
}

// Record ids of a stream in the order they occur, used to count records of one kind.
std::vector<quint16> Ids(const QByteArray& stream) {
    std::vector<quint16> ids;
    for (const auto& [id, data] : Split(stream)) ids.push_back(id);
    return ids;
}

// Entry i of the workbook's picture store, counted from 0.
TEscherBSERecord* Entry(const TWorkbook& wb, int i) {
    return wb.Globals.DrawingGroup.DwgGroupCache.BStore->Entry(i);
}

// One "row1-row2" pair per anchor in DwgCache order, joined by spaces.
QString Rows(const TDrawing& d) {
    QStringList out;
    for (TEscherClientAnchorRecord* a : d.DwgCache.Anchor)
        out << QStringLiteral("%1-%2").arg(a->Row1()).arg(a->Row2());
    return out.join(' ');
}

}  // namespace

TEST(DrawingLayer, WorkbookWithoutDrawingsGainsNoDrawingRecords) {
    TWorkbook wb;
    LoadWorkbook(wb, DrawingWorkbook({}, {}, {}));
    std::vector<quint16> ids = Ids(SaveBytes(wb));
    // None of these drawing-related ids may appear in the saved stream when the source had no
    // drawing.
    for (quint16 id : {0x00EB, 0x00EC, 0x005D, 0x01B6, 0x001C})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << std::hex << id;
}

TEST(DrawingLayer, LoadsTreeAndWritesItBackRecordForRecord) {
    TWorkbook wb;
    QByteArray source = PictureWorkbook();
    LoadWorkbook(wb, source);
    const TDrawing& d = wb.WorkSheets(0).Drawing;
    ASSERT_TRUE(d.Loaded());
    EXPECT_EQ(d.DwgCache.Shape.size(), 5u);  // the patriarch's own shape and four more
    EXPECT_EQ(d.DwgCache.Obj.size(), 5u);    // four OBJ and one text box
    EXPECT_EQ(d.DwgCache.Anchor.size(), 4u);
    EXPECT_EQ(d.PictureCount(), 3);
    ASSERT_NE(d.DwgCache.Dg, nullptr);
    // 1028 is the highest of the four shape ids given to SheetDrawing.
    EXPECT_EQ(d.DwgCache.Dg->LastShapeId(), 1028u);

    // What a spreadsheet program wrote comes out as it went in: a drawing record per shape,
    // each followed by its OBJ, the comment's text box by its TXO and text, the NOTE last.
    QByteArray saved = SaveBytes(wb);
    auto in = Split(source), out = Split(saved);
    // Keeps only the drawing-related records and their continues, in order, so the two streams can
    // be compared piece by piece.
    auto drawingPart = [](const std::vector<std::pair<quint16, QByteArray>>& records) {
        std::vector<std::pair<quint16, QByteArray>> part;
        for (const auto& r : records)
            if (r.first == 0x00EB || r.first == 0x00EC || r.first == 0x005D || r.first == 0x01B6 ||
                r.first == 0x003C || r.first == 0x001C)
                part.push_back(r);
        return part;
    };
    auto a = drawingPart(in), b = drawingPart(out);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].first, b[i].first);
        // The store's reference counts are recounted from the shapes: 7 in the file, 2 users.
        if (a[i].first != 0x00EB) {
            EXPECT_EQ(a[i].second.toHex(), b[i].second.toHex());
        }
    }
    // A second load and save must give back the same bytes, so the recounted store and the rebuilt
    // records settle after one pass.
    TWorkbook again;
    LoadWorkbook(again, saved);
    EXPECT_EQ(SaveBytes(again), saved);
}

TEST(DrawingLayer, PictureStoreCountsAreRecountedFromTheShapes) {
    TWorkbook wb;
    LoadWorkbook(wb, PictureWorkbook());
    // Entry 0 is shown by two pictures and entry 1 by one. The 7 stored in the file is not kept.
    EXPECT_EQ(Entry(wb, 0)->References(), 2u);
    EXPECT_EQ(Entry(wb, 1)->References(), 1u);
}

TEST(DrawingLayer, LargeDrawingGoesOutInPiecesOf8224BytesAndComesBackTheSame) {
    TWorkbook wb;
    // A 20000-byte picture pushes the drawing group past what one record can hold.
    QByteArray group = DrawingGroup(PngEntry(FakePng(20000, 'x'), 0x11, 1), 1);
    QByteArray drawing = SheetDrawing({{1025, 1, Anchor(2, 1, 1, 2, 2), 1, "Velký"}});
    LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
    QByteArray saved = SaveBytes(wb);
    std::vector<std::pair<quint16, QByteArray>> group_;
    // Collects the drawing-group record plus at most two continue records that come after it.
    for (const auto& r : Split(saved))
        if (r.first == 0x00EB || (r.first == 0x003C && !group_.empty() && group_.size() < 3))
            group_.push_back(r);
    ASSERT_EQ(group_.size(), 3u);
    EXPECT_EQ(group_[0].first, 0x00EB);
    // 20000 bytes of image plus headers fill an 8224-byte first record and an 8224-byte continue,
    // and spill into a third piece.
    EXPECT_EQ(group_[0].second.size(), 8224);
    EXPECT_EQ(group_[1].first, 0x003C);
    EXPECT_EQ(group_[1].second.size(), 8224);

    TWorkbook again;
    LoadWorkbook(again, saved);
    QBuffer image;
    image.open(QIODevice::WriteOnly);
    TXlsImgTypes type;
    // The image is read back from the reloaded workbook, so the split pieces must join up again
    // byte for byte.
    again.WorkSheets(0).Drawing.GetPicture(0, image, type);
    EXPECT_EQ(type, TXlsImgTypes::xli_Png);
    EXPECT_EQ(image.data(), FakePng(20000, 'x'));
    EXPECT_EQ(SaveBytes(again), saved);
}

TEST(DrawingLayer, RecordBreakNeverSplitsADrawingRecordHeader) {
    // The first entry is sized so that the second one's header starts 8216..8224 bytes into the
    // drawing group's first record: a header that would cross the 8224-byte limit moves the
    // break back to where it starts.
    for (int start = 8216; start <= 8224; ++start) {
        SCOPED_TRACE(start);
        // Before the first entry's image: group header, Dgg, store header, entry and blip headers.
        const int before = 8 + 32 + 8 + 8 + 36 + 8 + 17;
        QByteArray first = PngEntry(FakePng(start - before, 'p'), 0x11, 1);
        QByteArray group = DrawingGroup(first + PngEntry(FakePng(9000, 'q'), 0x22, 1), 2);
        QByteArray drawing = SheetDrawing(
            {{1025, 1, Anchor(2, 1, 1, 2, 2), 1, "A"}, {1026, 2, Anchor(2, 1, 3, 2, 4), 2, "B"}});
        TWorkbook wb;
        LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
        QByteArray saved = SaveBytes(wb);
        std::vector<int> sizes;
        bool inGroup = false;
        for (const auto& [id, data] : Split(saved)) {
            if (id == 0x00EB)
                inGroup = true;
            else if (id != 0x003C)
                inGroup = false;
            if (inGroup) sizes.push_back(int(data.size()));
        }
        ASSERT_EQ(sizes.size(), 3u);
        // A header starting at 8217..8223 would cross the limit, so the first record ends at
        // start. At 8216 the 8-byte header ends exactly at 8224, and at 8224 it begins the next
        // piece, so in both cases the record is a full 8224 bytes.
        EXPECT_EQ(sizes[0], start > 8216 && start < 8224 ? start : 8224);
        TWorkbook again;
        LoadWorkbook(again, saved);
        EXPECT_EQ(again.WorkSheets(0).Drawing.PictureCount(), 2);
        QBuffer image;
        image.open(QIODevice::WriteOnly);
        TXlsImgTypes type;
        again.WorkSheets(0).Drawing.GetPicture(1, image, type);
        EXPECT_EQ(image.data(), FakePng(9000, 'q'));
        EXPECT_EQ(SaveBytes(again), saved);
    }
}

TEST(DrawingLayer, CopiedRowsCopyTheirPicturesWithNewIdentifiersSharingTheStoreEntry) {
    TWorkbook wb;
    LoadWorkbook(wb, PictureWorkbook());
    TDrawing& d = wb.WorkSheets(0).Drawing;
    // Rows 3..5 (0-based 2..4) hold the first picture whole; copied twice below row 11.
    wb.InsertAndCopyRows(0, 2, 4, 11, 2, false);
    EXPECT_EQ(d.PictureCount(), 5);
    EXPECT_EQ(d.PictureRow(3), 11);
    EXPECT_EQ(d.PictureRow(4), 14);
    EXPECT_EQ(d.PictureName(3), "Logo");
    // Two original users plus two copies make 4 references to entry 0.
    EXPECT_EQ(Entry(wb, 0)->References(), 4u);
    // Two pictures, then the comment of row 3 copied with its NOTE twice.
    EXPECT_EQ(d.DwgCache.Dg->LastShapeId(), 1032u);
    std::vector<quint32> ids;
    for (TEscherSPRecord* sp : d.DwgCache.Shape) ids.push_back(sp->ShapeId());
    std::sort(ids.begin(), ids.end());
    // On the sorted ids, adjacent_find finds any id used twice.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "shape identifiers repeat";

    // Saved and read again, the copies are still there and still share the entry.
    TWorkbook again;
    LoadWorkbook(again, SaveBytes(wb));
    EXPECT_EQ(again.WorkSheets(0).Drawing.PictureCount(), 5);
    EXPECT_EQ(Entry(again, 0)->References(), 4u);
}

TEST(DrawingLayer, AnchorsFollowInsertedAndDeletedRowsByTheirMoveMode) {
    struct Case {
        int mode;
        const char* afterInsert;  // two rows inserted at row 4 (0-based 3)
        const char* afterDelete;  // then rows 4..6 (0-based 3..5) deleted
    };
    // The comment (mode 2, rows 1..5) is moved by its NOTE and stays in every case.
    const Case cases[] = {
        {0, "2-6 8-8 10-11 1-5", "2-3 5-5 7-8 1-5"},
        {1, "2-4 6-6 8-9 1-5", "2-4 6-6 8-9 1-5"},
        {2, "2-4 8-8 10-11 1-5", "2-4 5-5 7-8 1-5"},
    };
    // In mode 0, 2-4 stretches to 2-6 on insertion and shrinks to 2-3 on deletion. In mode 1 every
    // anchor stays where it is. In mode 2, 2-4 keeps its rows while 6-6 moves to 8-8 and then back
    // to 5-5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TWorkbook wb;
        LoadWorkbook(wb, PictureWorkbook(c.mode));
        TDrawing& d = wb.WorkSheets(0).Drawing;
        // Copying row 20 twice to row 3 inserts two rows there.
        wb.InsertAndCopyRows(0, 20, 20, 3, 2, false);
        EXPECT_EQ(Rows(d), c.afterInsert);
        wb.DeleteRows(0, 3, 3);
        EXPECT_EQ(Rows(d), c.afterDelete);
    }
}

TEST(DrawingLayer, DeletedRowsTakeTheirMoveAndSizeShapesWithThem) {
    TWorkbook wb;
    LoadWorkbook(wb, PictureWorkbook(0));
    TDrawing& d = wb.WorkSheets(0).Drawing;
    // The shape count before the deletion, so the test can show that exactly two shapes leave.
    const quint32 shapes = d.DwgCache.Dg->ShapeCount();
    wb.DeleteRows(0, 5, 5);  // rows 6..10 hold the last two pictures whole
    // The mode 0 pictures on rows 6 and 8..9 lie wholly inside the deleted rows 5..9 and go with
    // them. Logo on 2..4 and the comment, anchored on 1..5 with its note on row 2, stay.
    EXPECT_EQ(d.PictureCount(), 1);
    EXPECT_EQ(d.PictureName(0), "Logo");
    EXPECT_EQ(d.PictureRow(0), 2);
    EXPECT_EQ(d.DwgCache.Dg->ShapeCount(), shapes - 2);
    EXPECT_EQ(wb.WorkSheets(0).Notes.Row(2).Count(), 1);
    EXPECT_EQ(wb.WorkSheets(0).Notes.Row(2).Note(0)->GetText(), "Pozor");
    TWorkbook again;
    LoadWorkbook(again, SaveBytes(wb));
    EXPECT_EQ(again.WorkSheets(0).Drawing.PictureCount(), 1);
}

TEST(DrawingLayer, CopiedSheetHasItsOwnDrawingWithTheSameShapes) {
    TWorkbook wb;
    LoadWorkbook(wb, PictureWorkbook());
    // The 32-bit value at byte 12 of Dgg's data, which must grow by one when the sheet and its
    // drawing are copied.
    const quint32 savedDrawings = GetLongWord(wb.Globals.DrawingGroup.DwgGroupCache.Dgg->Data, 12);
    wb.InsertSheets(0, 1, 1);
    TWorkSheet& copy = wb.WorkSheets(1);
    EXPECT_EQ(copy.Drawing.PictureCount(), 3);
    // Shape ids are kept as in the source, because the copy is a separate drawing with its own id
    // range.
    EXPECT_EQ(copy.Drawing.DwgCache.Dg->LastShapeId(), 1028u);
    // The two pictures of entry 0 in the copy raise its count from 2 to 4.
    EXPECT_EQ(Entry(wb, 0)->References(), 4u);
    EXPECT_EQ(GetLongWord(wb.Globals.DrawingGroup.DwgGroupCache.Dgg->Data, 12), savedDrawings + 1);
    // The copy's comment is its own: changing it leaves the source's alone.
    copy.Notes.Row(2).Note(0)->SetText("Kopie");
    EXPECT_EQ(wb.WorkSheets(0).Notes.Row(2).Note(0)->GetText(), "Pozor");
    TWorkbook again;
    LoadWorkbook(again, SaveBytes(wb));
    EXPECT_EQ(again.WorkSheets(1).Notes.Row(2).Note(0)->GetText(), "Kopie");
    EXPECT_EQ(again.WorkSheets(1).Drawing.PictureCount(), 3);
}

TEST(DrawingLayer, DamagedOrUnsupportedDrawingsAreRefusedWithTheirMessages) {
    QByteArray group = DrawingGroup(PngEntry(FakePng(50, 'a'), 0x11, 1), 1);
    QByteArray good = SheetDrawing({{1025, 1, Anchor(2, 1, 1, 2, 2), 1, "A"}});
    auto load = [](const QByteArray& stream) {
        return MessageOf([&] {
            TWorkbook wb;
            LoadWorkbook(wb, stream);
        });
    };

    // A child longer than the container that holds it.
    QByteArray longChild = good;
    // Offset 16 skips the 4-byte record header, the 8-byte container header and the first 4 bytes
    // of the atom's header. 0x7FFFFFF0 makes the atom far longer than the container holding it.
    SetLongWord(longChild, 4 + 8 + 4, 0x7FFFFFF0);  // the Dg atom's length
    // An align rule in the solver.
    QByteArray solver = EContainer(0xF005, EAtom(0xF013, Longs({2, 1025})), 1);
    QByteArray dgWithRule = EContainer(0xF002, EAtom(0xF008, Longs({1, 1024}), 1) + solver);
    // Two drawing records for one drawing.
    QByteArray twoDg =
        EContainer(0xF002, EAtom(0xF008, Longs({1, 1024}), 1) + EAtom(0xF008, Longs({1, 1024}), 1));
    // A shape's client data followed by something else than its OBJ.
    QByteArray noObj = Rec(0x00EC, Split(good)[0].second) + TxoRecords("x", false);

    struct Case {
        QByteArray stream;
        QString message;
    };
    // The last case puts the drawing group twice into the globals, which is refused as invalid.
    const Case cases[] = {
        {DrawingWorkbook(group, longChild, {}), XlsMessages::ErrExcelInvalid},
        {DrawingWorkbook(group, Rec(0x00EC, dgWithRule), {}),
         QString::fromUtf8(XlsMessages::ErrNotImplemented).arg("Align Rule")},
        {DrawingWorkbook(group, Rec(0x00EC, twoDg), {}), XlsMessages::ErrDgDuplicated},
        {DrawingWorkbook(group, noObj, {}), XlsMessages::ErrUnsupportedDrawing},
        {DrawingWorkbook(group + group, good, {}), XlsMessages::ErrExcelInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(load(c.stream), c.message);
    }
}

TEST(DrawingLayer, RowsWithAnEmbeddedOleObjectCannotBeCopied) {
    QByteArray group = DrawingGroup(PngEntry(FakePng(50, 'a'), 0x11, 1), 1);
    QByteArray drawing =
        SheetDrawing({{1025, 1, Anchor(2, 1, 1, 2, 2), 1, "Objekt", false, {}, false, true}});
    TWorkbook wb;
    LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
    EXPECT_EQ(MessageOf([&] {
                  wb.WorkSheets(0).Drawing.InsertAndCopyRows(1, 2, 5, 1, SheetInfo{0, 0, {}, {}});
              }),
              XlsMessages::ErrCantCopyOle);
    // Refused before anything was added.
    EXPECT_EQ(wb.WorkSheets(0).Drawing.PictureCount(), 1);
}

TEST(DrawingLayer, ConnectorRulesFollowTheirShapes) {
    QByteArray group = DrawingGroup(PngEntry(FakePng(50, 'a'), 0x11, 1), 1);
    TWorkbook wb;
    // A connector (shape 1026) between pictures 1025 and 1027, and a callout on 1027.
    QByteArray drawing = SheetDrawing({{1025, 1, Anchor(0, 1, 1, 2, 1), 1, "A"},
                                       {1026, 2, Anchor(0, 1, 1, 2, 3), 0, QString()},
                                       {1027, 3, Anchor(0, 1, 3, 2, 3), 1, "B"}});
    // Each rule atom starts with its rule id. The connector rule 2 holds 1025 at byte 4, 1027 at
    // byte 8 and the connector 1026 at byte 12. The callout rule 4 names 1027. MaxRuleId below
    // takes the highest id, 4.
    QByteArray solver = EContainer(
        0xF005, EAtom(0xF012, Longs({2, 1025, 1027, 1026, 0, 0}), 0, 0) + EAtom(0xF017, Longs({4, 1027})), 2);
    drawing += Rec(0x00EC, solver);
    // The drawing container must hold the solver: patch its length.
    int dgLength = GetLongWord(drawing, 8);
    SetLongWord(drawing, 8, quint32(dgLength + solver.size()));
    LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
    TDrawing& d = wb.WorkSheets(0).Drawing;
    ASSERT_NE(d.DwgCache.Solver, nullptr);
    EXPECT_EQ(d.DwgCache.Solver->MaxRuleId, 4u);

    // Copying rows 2..4 copies all three shapes and both rules, pointing at the copies.
    wb.InsertAndCopyRows(0, 1, 3, 10, 1, false);
    ASSERT_EQ(d.DwgCache.Solver->Count(), 4);
    auto* connector =
        dynamic_cast<TEscherConnectorRuleRecord*>(d.DwgCache.Solver->FContainedRecords[2].get());
    ASSERT_NE(connector, nullptr);
    QByteArray saved = SaveBytes(wb);
    TWorkbook again;
    LoadWorkbook(again, saved);
    TEscherSolverContainerRecord* s = again.WorkSheets(0).Drawing.DwgCache.Solver;
    auto* rule = static_cast<TEscherDataRecord*>(s->FContainedRecords[2].get());
    // The copied connector rule has id 6 and points only at the copies: 1028 and 1030 for the
    // ends, 1029 for the connector.
    EXPECT_EQ(GetLongWord(rule->Data, 0), 6u);
    EXPECT_EQ(GetLongWord(rule->Data, 4), 1028u);
    EXPECT_EQ(GetLongWord(rule->Data, 8), 1030u);
    EXPECT_EQ(GetLongWord(rule->Data, 12), 1029u);

    // Deleting the rows of the first picture forgets it in the connector; deleting the
    // connector's own rows removes the rule.
    wb.DeleteRows(0, 1, 1);
    // Deleting row 1 removes picture 1025 (anchor 1-1). The rule at index 0 stays, but its shape
    // reference at byte 4 becomes 0.
    EXPECT_EQ(d.DwgCache.Solver->Count(), 4);
    auto* first = static_cast<TRuleRecord*>(d.DwgCache.Solver->FContainedRecords[0].get());
    QByteArray written = SaveBytes(wb);
    (void)written;
    EXPECT_EQ(GetLongWord(first->Data, 4), 0u);
    // After the first deletion the original connector and picture 1027 sit within rows 1..2, so
    // both original rules go and the two copied rules remain.
    wb.DeleteRows(0, 1, 2);
    EXPECT_EQ(d.DwgCache.Solver->Count(), 2);
}

namespace {

// A worksheet whose drawing holds a chart of A3:A7 on rows 2..4.
QByteArray ChartWorkbook() {
    QByteArray globals = Bof(5) + Window1() + BoundSheet("Graf") + LocalSupBook(1) + ExternSheet(1) +
                         DrawingGroup(PngEntry(FakePng(40, 'g'), 0x11, 1), 1) + Eof();
    QByteArray series = Area3d(0, 2, 6, 0, 0);
    QByteArray chart =
        Bof(0x20) + Rec(0x1051, Bytes({1, 2}) + Words({0, 0, quint16(series.size())}) + series) + Eof();
    QByteArray shape = EContainer(0xF004, EAtom(0xF00A, Longs({1025, 0x0A00}), 201, 2) +
                                              EAtom(0xF010, Anchor(0, 1, 1, 4, 3)) + EAtom(0xF011, {}));
    QByteArray patriarch =
        EContainer(0xF004, EAtom(0xF009, QByteArray(16, '\0'), 0, 1) + EAtom(0xF00A, Longs({1024, 5}), 0, 2));
    QByteArray dg = EAtom(0xF008, Longs({4, 1030}), 1);
    // Lengths are summed by hand so the drawing container and the shape-group container both claim
    // exactly the shapes that follow them.
    const int shapes = patriarch.size() + shape.size();
    QByteArray spgr = EHeader(0xF, 0, 0xF003, shapes);
    QByteArray head =
        EHeader(0xF, 0, 0xF002, dg.size() + spgr.size() + shapes) + dg + spgr + patriarch + shape;
    QByteArray sheet = Bof(0x10);
    for (int r = 0; r < 8; ++r) sheet += RowRec(r) + Number(r, 0, r);
    sheet += Rec(0x00EC, head) + ObjRecord(5, 1) + chart + Window2(true) + Eof();
    return globals + sheet;
}

QString SeriesOf(const TDrawing& d, int n) {
    QStringList out;
    // The formula's length is read from the word at byte 6 and its tokens from byte 8 on. The
    // "S-1!" prefix is removed so the result reads as a plain range.
    d.ForEachChart([&](TChart& c) {
        for (TChartAIRecord* ai : c.Records.SeriesFormulas())
            out << Decompile(ai->Data, 8, 8 + GetWord(ai->Data, 6), nullptr).remove("S-1!");
    });
    // Gives "(none)" when the drawing holds fewer than n + 1 series.
    return n < out.size() ? out[n] : "(none)";
}

}  // namespace

TEST(DrawingLayer, EmbeddedChartTravelsWithItsShape) {
    TWorkbook wb;
    LoadWorkbook(wb, ChartWorkbook());
    TDrawing& d = wb.WorkSheets(0).Drawing;
    EXPECT_EQ(SeriesOf(d, 0), "$A$3:$A$7");
    wb.InsertAndCopyRows(0, 7, 7, 0, 1, false);  // a row above everything
    // Inserting at row 0 shifts the series from rows 2..6 to 3..7.
    EXPECT_EQ(SeriesOf(d, 0), "$A$4:$A$8");
    wb.InsertAndCopyRows(0, 2, 4, 10, 1, false);  // the chart's rows copied 8 rows down
    // The chart's shape now lies on rows 2..4 and is copied to 10..12. The copy's series moves by
    // the same 8 rows, from A4:A8 to A12:A16, while the original keeps its range.
    EXPECT_EQ(SeriesOf(d, 0), "$A$4:$A$8");
    EXPECT_EQ(SeriesOf(d, 1), "$A$12:$A$16");
    QByteArray saved = SaveBytes(wb);
    TWorkbook again;
    LoadWorkbook(again, saved);
    EXPECT_EQ(SeriesOf(again.WorkSheets(0).Drawing, 0), "$A$4:$A$8");
    EXPECT_EQ(SeriesOf(again.WorkSheets(0).Drawing, 1), "$A$12:$A$16");
    EXPECT_EQ(SaveBytes(again), saved);
}

TEST(DrawingLayer, DrawingDataContinuedAfterAnObjIsRead) {
    // Some writers put the next shape's drawing data into a CONTINUE after the OBJ; it is read
    // as drawing data and written back as a drawing record of its own.
    QByteArray group = DrawingGroup(PngEntry(FakePng(50, 'a'), 0x11, 1), 1);
    // SheetDrawing's four records are rebuilt so that the second shape's drawing data travels in a
    // continue record after the first OBJ.
    auto records = Split(
        SheetDrawing({{1025, 1, Anchor(2, 1, 1, 2, 2), 1, "A"}, {1026, 2, Anchor(2, 1, 5, 2, 6), 1, "B"}}));
    ASSERT_EQ(records.size(), 4u);
    QByteArray drawing = Rec(0x00EC, records[0].second) + Rec(0x005D, records[1].second) +
                         Rec(0x003C, records[2].second) + Rec(0x005D, records[3].second);
    TWorkbook wb;
    LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
    TDrawing& d = wb.WorkSheets(0).Drawing;
    ASSERT_EQ(d.PictureCount(), 2);
    EXPECT_EQ(d.PictureRow(1), 5);
    QByteArray saved = SaveBytes(wb);
    std::vector<quint16> ids = Ids(saved);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x00EC), 2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x003C), 0);
    TWorkbook again;
    LoadWorkbook(again, saved);
    EXPECT_EQ(again.WorkSheets(0).Drawing.PictureName(1), "B");
}

TEST(DrawingLayer, GroupedPictureReportsTheGroupsRowAndTravelsWithIt) {
    QByteArray group = DrawingGroup(PngEntry(FakePng(50, 'a'), 0x11, 1), 1);
    // A group anchored on rows 8..10 holding one picture, which has only a child anchor.
    QByteArray groupShape = EContainer(0xF004, EAtom(0xF009, QByteArray(16, '\0'), 0, 1) +
                                                   EAtom(0xF00A, Longs({1025, 0x0201}), 0, 2) +
                                                   EAtom(0xF010, Anchor(2, 1, 7, 3, 9)) + EAtom(0xF011, {}));
    QByteArray picture = EContainer(0xF004, EAtom(0xF00A, Longs({1026, 0x0A02}), 75, 2) +
                                                EAtom(0xF00B, Words({0x4104}) + Longs({1}), 1, 3) +
                                                EAtom(0xF00F, Longs({0, 0, 100, 100})) + EAtom(0xF011, {}));
    QByteArray inner = EHeader(0xF, 0, 0xF003, groupShape.size() + picture.size());
    QByteArray patriarch =
        EContainer(0xF004, EAtom(0xF009, QByteArray(16, '\0'), 0, 1) + EAtom(0xF00A, Longs({1024, 5}), 0, 2));
    QByteArray dg = EAtom(0xF008, Longs({3, 1026}), 1);
    const int shapes = patriarch.size() + inner.size() + groupShape.size() + picture.size();
    QByteArray spgr = EHeader(0xF, 0, 0xF003, shapes);
    QByteArray head =
        EHeader(0xF, 0, 0xF002, dg.size() + spgr.size() + shapes) + dg + spgr + patriarch + inner;
    // The group shape and the picture each get a drawing record followed by an OBJ.
    QByteArray drawing =
        Rec(0x00EC, head + groupShape) + ObjRecord(0, 1) + Rec(0x00EC, picture) + ObjRecord(8, 2);
    TWorkbook wb;
    LoadWorkbook(wb, DrawingWorkbook(group, drawing, {}));
    TDrawing& d = wb.WorkSheets(0).Drawing;
    ASSERT_EQ(d.PictureCount(), 1);
    // The picture has only a child anchor, so it reports the group's row 7 and the group's anchor.
    EXPECT_EQ(d.PictureRow(0), 7);
    EXPECT_EQ(d.PictureAnchor(0).toHex(), Anchor(2, 1, 7, 3, 9).toHex());
    // Copying the group's rows 7..9 to row 10 copies the group with its picture. The new picture
    // sits at row 10, and entry 0 gains a second user.
    wb.InsertAndCopyRows(0, 7, 9, 10, 1, false);
    ASSERT_EQ(d.PictureCount(), 2);
    EXPECT_EQ(d.PictureRow(1), 10);
    EXPECT_EQ(Entry(wb, 0)->References(), 2u);
    TWorkbook again;
    LoadWorkbook(again, SaveBytes(wb));
    EXPECT_EQ(again.WorkSheets(0).Drawing.PictureRow(1), 10);
}
