#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include "DBGridUiFixture.h"
#include "TestGrid.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/TextRecorder.h"
#include "widgets/VnEditTools.h"

namespace {

using PaintTest = DBGridUiFixture;

// Whether any pixel of the rectangle has the colour.
bool HasColor(const QImage& image, const TRect& rect, TColor color) {
    const TColor rgb = ColorToRGB(color);
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            if (FromQColor(image.pixelColor(x, y)) == rgb) return true;
    return false;
}

// Whether any pixel of the rectangle is dark, as the strokes of a text are.
bool HasInk(const QImage& image, const TRect& rect) {
    for (int y = rect.Top; y < rect.Bottom; ++y)
        for (int x = rect.Left; x < rect.Right; ++x)
            if (image.pixelColor(x, y).lightness() < 100) return true;
    return false;
}

bool SameArea(const QImage& a, const QImage& b, const TRect& rect) {
    return a.copy(rect.ToQRect()) == b.copy(rect.ToQRect());
}

// A spot of the cell's background: below the text and clear of the lines.
QPoint Background(const TRect& r) { return QPoint(r.Right - 3, r.Bottom - 2); }

TEST_F(PaintTest, DrawingHandlerColoursReachTheDefaultText) {
    UseColumns({{"ID", 50}, {"Nazev", 120}, {"Cena", 80}});
    const int first = grid->IndicatorOffset();
    int calls = 0;
    grid->OnDrawColumnCell = [&](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                 TColumn* column, TGridDrawState state) {
        ++calls;
        if (column->FieldName() != QStringLiteral("Nazev")) return;
        canvas.setBrush(ToQColor(clYellow));
        canvas.setPen(ToQColor(clRed));
        grid->DrawCellDefault(canvas, rect, dataColumn, column, state);
    };
    table.MoveBy(5);  // the current row out of the way
    const QImage image = Grab();
    EXPECT_GT(calls, 0);
    const TRect painted = grid->CellRect(first + 1, 2);
    const QPoint spot = Background(painted);
    EXPECT_EQ(Pixel(image, spot.x(), spot.y()), clYellow);
    EXPECT_TRUE(HasColor(image, painted, clRed));
    // The cells the handler leaves alone keep the grid's colours.
    const TRect plain = grid->CellRect(first + 2, 2);
    EXPECT_EQ(Pixel(image, Background(plain).x(), Background(plain).y()), ColorToRGB(clWindow));
    EXPECT_FALSE(HasColor(image, plain, clRed));

    // Without default drawing the cells get their colours but no text, unless the handler writes it.
    grid->SetDefaultDrawing(false);
    grid->OnDrawColumnCell = nullptr;
    grid->InvalidateGrid();
    const QImage bare = Grab();
    const TRect cell = grid->CellRect(first + 2, 2);
    EXPECT_TRUE(HasColor(bare, cell, clWindow));
    EXPECT_FALSE(HasColor(bare, cell.Inflated(-1, -1), clBlack));
}

TEST_F(PaintTest, CellTextFollowsAlignmentAndStaysInItsCell) {
    UseColumns({{"ID", 50}, {"Cena", 120}});
    const int first = grid->IndicatorOffset();
    table.MoveBy(5);
    TColumn* price = grid->Columns().ColumnAt(1);
    price->SetAlignmentValue(taRightJustify);
    const TRect cell = grid->CellRect(first + 1, 1);
    const QImage right = Grab();
    price->SetAlignmentValue(taLeftJustify);
    grid->InvalidateGrid();
    const QImage left = Grab();
    const TRect leftHalf{cell.Left, cell.Top, cell.Left + cell.Width() / 2, cell.Bottom};
    const TRect rightHalf{cell.Left + cell.Width() / 2, cell.Top, cell.Right, cell.Bottom};
    EXPECT_TRUE(HasColor(right, rightHalf, clBlack));
    EXPECT_FALSE(HasColor(right, leftHalf, clBlack));
    EXPECT_TRUE(HasColor(left, leftHalf, clBlack));
    EXPECT_FALSE(HasColor(left, rightHalf, clBlack));
}

TEST_F(PaintTest, SortMarkIsDrawnOnlyWhereItFits) {
    UseColumns({{"ID", 50}, {"Nazev", 120}});
    const int first = grid->IndicatorOffset();
    TColumn* name = grid->Columns().ColumnAt(1);
    name->SetIndexed(true);
    const TRect title = grid->CellRect(first + 1, 0);
    const QImage none = Grab();
    name->SetIndexStyle(TColumnIndexStyle::idxAscending);
    const QImage ascending = Grab();
    name->SetIndexStyle(TColumnIndexStyle::idxDescending);
    const QImage descending = Grab();
    EXPECT_FALSE(SameArea(none, ascending, title));
    EXPECT_FALSE(SameArea(ascending, descending, title));

    // The title's measure leaves room for the mark of an indexed column.
    QImage scratch(200, 40, QImage::Format_RGB32);
    QPainter p(&scratch);
    QSize withMark, without;
    grid->PaintTitle(p, 1, 0, {0, 0, 200, 20}, false, false, false, withMark);
    name->SetIndexed(false);
    grid->PaintTitle(p, 1, 0, {0, 0, 200, 20}, false, false, false, without);
    EXPECT_EQ(withMark.width() - without.width(), 9);
    name->SetIndexed(true);

    // A title too narrow for caption and mark shows no mark.
    name->SetWidth(QFontMetrics(grid->font()).horizontalAdvance(name->Title()->Caption()) + 12);
    QApplication::processEvents();
    const TRect narrow = grid->CellRect(first + 1, 0);
    name->SetIndexStyle(TColumnIndexStyle::idxNone);
    const QImage narrowNone = Grab();
    name->SetIndexStyle(TColumnIndexStyle::idxAscending);
    const QImage narrowMarked = Grab();
    EXPECT_TRUE(SameArea(narrowNone, narrowMarked, narrow));
}

TEST_F(PaintTest, SelectionColoursWithAndWithoutFocus) {
    UseColumns({{"ID", 50}, {"Nazev", 120}, {"Cena", 80}});
    const int first = grid->IndicatorOffset();
    grid->SetOptions(grid->Options() | dgHighlightRow | dgAlwaysShowSelection);
    table.MoveBy(2);
    grid->SetCol(first + 1);
    const int row = grid->Row();
    const TRect cell = grid->CellRect(first + 1, row);
    const TRect inRow = grid->CellRect(first + 2, row);
    const TRect otherRow = grid->CellRect(first + 2, row + 1);
    struct Case {
        const char* name;
        bool focused;
        TColor currentCell, restOfRow, otherRows;
    };
    const Case cases[] = {
        {"focused", true, 0xE5E5E5, clHighlight, clWindow},
        {"another control has the focus", false, 0xD5D5D5, 0xD5D5D5, clWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FocusOn(c.focused ? grid : &other));
        QApplication::processEvents();
        ASSERT_EQ(grid->hasFocus(), c.focused);
        grid->InvalidateGrid();
        const QImage image = Grab();
        EXPECT_EQ(Pixel(image, Background(cell).x(), Background(cell).y()), ColorToRGB(c.currentCell));
        EXPECT_EQ(Pixel(image, Background(inRow).x(), Background(inRow).y()), ColorToRGB(c.restOfRow));
        EXPECT_EQ(Pixel(image, Background(otherRow).x(), Background(otherRow).y()), ColorToRGB(c.otherRows));
    }
    // The focused current cell writes in navy; unfocused, the text keeps its colour.
    ASSERT_TRUE(FocusOn(grid));
    grid->InvalidateGrid();
    EXPECT_TRUE(HasColor(Grab(), grid->CellRect(first + 1, row), 0x800000));
}

TEST_F(PaintTest, IndicatorAndMarkerColumns) {
    UseColumns({{"ID", 50}, {"Nazev", 120}});
    grid->SetOptions(grid->Options() | dgMarker);
    const int marker = grid->IndicatorOffset() - 1;
    const int first = grid->IndicatorOffset();
    table.MoveBy(1);
    grid->MarkedRows().SetCurrentRowMarked(true);  // record 2, on row 2
    table.MoveBy(2);                               // the current record is 4
    const QImage image = Grab();
    auto inside = [](const TRect& r) { return r.Inflated(-1, -1); };
    const TColor fixed = ColorToRGB(grid->FixedColor());
    auto onlyFixed = [&](const TRect& r) {
        const QImage part = image.copy(inside(r).ToQRect());
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (FromQColor(part.pixelColor(x, y)) != fixed) return false;
        return true;
    };
    EXPECT_FALSE(onlyFixed(grid->CellRect(0, 4)));  // the arrow
    EXPECT_TRUE(onlyFixed(grid->CellRect(0, 2)));
    EXPECT_FALSE(onlyFixed(grid->CellRect(marker, 2)));  // the check mark
    EXPECT_TRUE(onlyFixed(grid->CellRect(marker, 3)));
    // Without multi-selection a marked row is not highlighted.
    const TRect markedCell = grid->CellRect(first + 1, 2);
    EXPECT_EQ(Pixel(image, Background(markedCell).x(), Background(markedCell).y()), ColorToRGB(clWindow));
}

TEST_F(PaintTest, EmptyDataMessage) {
    QString shown;
    grid->OnPaintEmptyMessage = [&](QObject*, QPainter&, const TRect&, const QString& text) { shown = text; };
    table.Close();
    QApplication::processEvents();
    ASSERT_FALSE(grid->HasData());
    Grab();
    EXPECT_EQ(shown, QString::fromUtf8(TVnCustomDBGrid::kSNoDataToShow));

    // Custom columns with field names paint their cells even over a closed dataset.
    shown.clear();
    UseColumns({{"ID", 50}, {"Nazev", 120}});
    ASSERT_TRUE(grid->HasData());
    Grab();
    EXPECT_TRUE(shown.isEmpty());

    // Without a handler the grid writes the message itself.
    grid->Columns().Clear();
    grid->OnPaintEmptyMessage = nullptr;
    QApplication::processEvents();
    const QImage image = Grab();
    EXPECT_TRUE(HasColor(image, TRect::FromQRect(vp()->rect()), clBlack));
    EXPECT_TRUE(window.grab().toImage().save(ArtifactPath(QStringLiteral("dbgrid-empty.png"))));
}

TEST_F(PaintTest, FlatLinesAreTheGridsOwn) {
    UseColumns({{"ID", 50}, {"Nazev", 120}});
    grid->SetOptions(grid->Options() | dgFlatLines);
    table.MoveBy(5);
    const int first = grid->IndicatorOffset();
    const QImage image = Grab();
    const TRect cell = grid->CellRect(first + 1, 2);
    EXPECT_EQ(Pixel(image, cell.Right - 1, (cell.Top + cell.Bottom) / 2), clSilver);
    EXPECT_EQ(Pixel(image, cell.Left + 3, cell.Bottom - 1), clSilver);
    EXPECT_EQ(Pixel(image, cell.Right - 3, cell.Bottom - 3), ColorToRGB(clWindow));
}

TEST_F(PaintTest, CompleteLinesRunToTheRightEdge) {
    UseColumns({{"ID", 50}, {"Nazev", 100}});
    grid->SetOptions(grid->Options() | dgCompleteLines | dgHighlightRow);
    table.MoveBy(2);
    const int row = grid->Row();
    const int x = vp()->width() - 30;
    auto middle = [&](int r) {
        const TRect cell = grid->CellRect(0, r);
        return (cell.Top + cell.Bottom) / 2;
    };
    QImage image = Grab();
    EXPECT_EQ(Pixel(image, x, middle(row)), ColorToRGB(clHighlight));
    EXPECT_EQ(Pixel(image, x, middle(row + 1)), ColorToRGB(clWindow));
    EXPECT_EQ(Pixel(image, x, middle(0)), ColorToRGB(grid->FixedColor()));

    // A window may paint a continued row itself.
    grid->OnDrawCompleteLine = [&](QObject*, QPainter& canvas, const TRect& rect, bool, int r,
                                   bool& defaultDrawing) {
        if (r != row + 1) return;
        FillRect(canvas, rect, clYellow);
        defaultDrawing = false;
    };
    grid->InvalidateGrid();
    image = Grab();
    EXPECT_EQ(Pixel(image, x, middle(row + 1)), clYellow);
    EXPECT_EQ(Pixel(image, x, middle(row + 2)), ColorToRGB(clWindow));
}

TEST_F(PaintTest, RowDragImage) {
    UseColumns({{"ID", 50}, {"Nazev", 300}, {"Cena", 300}});
    std::unique_ptr<TImageList> images;
    grid->CreateCellDragImage(grid->IndicatorOffset(), 1, images);
    ASSERT_TRUE(images);
    EXPECT_EQ(images->Width(), 57);  // the first scrolled column and 7 pixels
    EXPECT_EQ(images->Height(), grid->DefaultRowHeight());

    // Marked rows make it twice as high; a wide column is cut at 200 pixels.
    grid->SetLeftCol(grid->IndicatorOffset() + 1);
    grid->MarkedRows().SetCurrentRowMarked(true);
    grid->CreateCellDragImage(grid->IndicatorOffset() + 1, 1, images);
    ASSERT_TRUE(images);
    EXPECT_EQ(images->Width(), 200);
    EXPECT_EQ(images->Height(), 2 * grid->DefaultRowHeight());

    grid->SetOptionsEx(grid->OptionsEx() & ~dgeShowDragImage);
    grid->CreateCellDragImage(grid->IndicatorOffset(), 1, images);
    EXPECT_FALSE(images);
}

// Dragging the whole grid away carries the image of its rows: the drag state says so while the drag
// runs, the image hangs at (2, 8) from the pointer, and both go when the drag ends.
TEST_F(PaintTest, DraggingTheGridCarriesItsRowImage) {
    UseColumns({{"ID", 50}, {"Nazev", 300}, {"Cena", 300}});
    const QPoint cell = CellCenter(grid->IndicatorOffset(), 2);
    EXPECT_EQ(grid->GetDragImages(), nullptr);
    grid->DoStartDrag(cell);
    EXPECT_EQ(grid->DragState(), TDragState::ControlDrag);
    const TImageList* images = grid->GetDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Width(), 57);
    EXPECT_EQ(grid->DragImageHotSpot(), QPoint(2, 8));
    // The picture: the selection tint inside a dark grey frame.
    const QImage& picture = images->Image(0);
    EXPECT_EQ(FromQColor(picture.pixelColor(0, 0)), 0x666666);
    EXPECT_EQ(FromQColor(picture.pixelColor(images->Width() - 2, images->Height() - 2)), 0xCAB2A9);
    // A second drag cannot start while one runs.
    grid->DoStartDrag(cell);
    EXPECT_EQ(grid->GetDragImages(), images);
    grid->DoEndDrag();
    EXPECT_EQ(grid->DragState(), TDragState::None);
    EXPECT_EQ(grid->GetDragImages(), nullptr);

    // Without the row image there is nothing to drag.
    grid->SetOptionsEx(grid->OptionsEx() & ~dgeShowDragImage);
    grid->DoStartDrag(cell);
    EXPECT_EQ(grid->DragState(), TDragState::None);
}

TEST_F(PaintTest, PressedTitleLooksPressedWhileThePointerIsOnIt) {
    UseColumns({{"ID", 50}, {"Nazev", 120}, {"Cena", 80}});
    grid->SetOptions(grid->Options() | dgTitleClicked);
    const int first = grid->IndicatorOffset();
    const TRect title = grid->CellRect(first + 1, 0);
    const QImage up = Grab();
    const QPoint center = CellCenter(first + 1, 0);
    Press(vp(), center);
    EXPECT_EQ(grid->PressedTitle(), first + 1);
    const QImage down = Grab();
    EXPECT_FALSE(SameArea(up, down, title));
    // Off the title it looks up again, and releasing there is no title click.
    int titleClicks = 0;
    grid->OnTitleClick = [&](TColumn*) { ++titleClicks; };
    Drag(vp(), CellCenter(first + 2, 3));
    EXPECT_EQ(grid->DragState(), TDragState::None);
    EXPECT_TRUE(SameArea(up, Grab(), title));
    Release(vp(), CellCenter(first + 2, 3));
    EXPECT_EQ(titleClicks, 0);
    EXPECT_EQ(grid->PressedTitle(), -1);
}

TEST_F(PaintTest, FlatButtonsFrameTheWindowFlat) {
    ASSERT_NE(grid->frameShape(), QFrame::Panel);
    grid->SetOptions(grid->Options() | dgFlatButtons);
    Grab();
    QApplication::processEvents();
    EXPECT_EQ(grid->frameShape(), QFrame::Panel);
    EXPECT_EQ(grid->lineWidth(), 1);
    EXPECT_EQ(grid->FixedFrameStyle(), TCellFrameStyle::ThinEdge);
}

TEST(NumberFit, ANumberTooWideShrinksOrIsMarkedAndAnyOtherTextStays) {
    const QFont font = QApplication::font();
    const QString amount = QStringLiteral("60 000 000 000,00");
    const int whole = QFontMetrics(font).horizontalAdvance(amount);
    struct Case {
        const char* text;
        bool number;
    };
    const Case kinds[] = {{"60 000 000 000,00", true},
                          {"-1 234,50 Kč", true},
                          {"10,00 %", true},
                          {"1,23E+003", true},
                          {"5.3.2024", true},
                          {"\u00a0\u00a012\u00a0345", true},
                          {"Položka 12", false},
                          {"2 x šroub M8", false},
                          {"", false},
                          {"12:30", false},
                          {"Kč 10", false}};
    for (const Case& c : kinds) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumberText(QString::fromUtf8(c.text)), c.number);
    }

    // Room enough: as it is.
    TFittedNumber fitted = FitNumberText(amount, font, whole);
    EXPECT_EQ(fitted.Text, amount);
    EXPECT_EQ(fitted.Font, font);
    // A little short: whole, in a smaller font that fits, not below the floor.
    fitted = FitNumberText(amount, font, whole * 9 / 10);
    EXPECT_EQ(fitted.Text, amount);
    EXPECT_LE(QFontMetrics(fitted.Font).horizontalAdvance(amount), whole * 9 / 10);
    EXPECT_LT(fitted.Font.pointSizeF(), font.pointSizeF());
    EXPECT_GE(fitted.Font.pointSizeF(), font.pointSizeF() * kNumberFontFloor);
    // Far too short: marked, never a part of the digits.
    fitted = FitNumberText(amount, font, whole / 2);
    EXPECT_EQ(fitted.Text, QStringLiteral("###"));
    fitted = FitNumberText(amount, font, 1);
    EXPECT_EQ(fitted.Text, QStringLiteral("#"));
    // A text is left to clipping, which reads as cut.
    EXPECT_EQ(FitNumberText(QStringLiteral("Položka dlouhého názvu"), font, 10).Text,
              QStringLiteral("Položka dlouhého názvu"));
}

TEST_F(PaintTest, AnAmountWiderThanItsCellIsShownWholeOrMarkedNeverCut) {
    UseColumns({{"ID", 40}, {"Cena", 80}});
    table.Edit();
    table.FieldByName(QStringLiteral("Cena"))->SetAsFloat(60000000000.0);
    table.Post();
    TColumn* price = grid->Columns().ColumnAt(1);
    price->SetDisplayFormat(QStringLiteral("%n"));
    price->SetAlignmentValue(taRightJustify);
    const QString amount = grid->GetCellText(price);
    ASSERT_EQ(amount, QStringLiteral("60 000 000 000,00"));
    const int whole = QFontMetrics(grid->font()).horizontalAdvance(amount);

    // What the cell writes, as the window's drawing handlers have it written, by the room it has.
    struct Case {
        int width;
        const char* drawn;  // null: the whole amount
        bool smaller;
    };
    const Case cases[] = {{whole + 10, nullptr, false}, {whole, nullptr, true}, {whole / 2, "###", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        for (const TAlignment alignment : {taRightJustify, taLeftJustify, taCenter}) {
            price->SetAlignmentValue(alignment);
            TextRecorder recorder(400, 100);
            {
                QPainter canvas(&recorder);
                canvas.setFont(grid->font());
                grid->DrawCellDefault(canvas, TRect{10, 0, 10 + c.width, 18}, 1, price, TGridDrawState());
            }
            ASSERT_EQ(recorder.Texts().size(), 1u);
            const TextRecorder::Drawn& drawn = recorder.Texts().front();
            EXPECT_EQ(drawn.Text, c.drawn ? QString::fromUtf8(c.drawn) : amount);
            EXPECT_EQ(drawn.Font.pointSizeF() < grid->font().pointSizeF(), c.smaller);
            // Inside the cell, so the clip takes nothing off it.
            EXPECT_GE(drawn.At.x(), 10);
            EXPECT_LE(drawn.At.x() + drawn.Width(), 10 + c.width);
        }
    }
    price->SetAlignmentValue(taRightJustify);

    // On screen, a column a little short shows the whole amount in a smaller font.
    price->SetWidth(whole + 2);
    table.First();
    table.MoveBy(3);
    EXPECT_TRUE(window.grab().toImage().save(ArtifactPath(QStringLiteral("dbgrid-wide-amount.png"))));
    // A narrow column shows no digit pressed against its left edge (a cut number would).
    price->SetWidth(whole / 2);
    table.First();
    table.MoveBy(3);  // the current row out of the way
    const QImage image = Grab();
    const TRect cell = grid->CellRect(grid->IndicatorOffset() + 1, grid->TitleOffset());
    EXPECT_TRUE(HasInk(image, cell));
    EXPECT_FALSE(HasInk(image, {cell.Left, cell.Top, cell.Left + 2, cell.Bottom - 1}));
}

// A word is read from its beginning: one too wide for its cell is written from the cell's left margin
// and cut on its right, whatever the alignment, so that "nezaokrouhlovat" never reads "zaokrouhlovat".
TEST_F(PaintTest, AWordWiderThanItsCellKeepsItsBeginningWhateverItsAlignment) {
    const QString word = QString::fromUtf8("nezaokrouhlovat");
    const int whole = QFontMetrics(grid->font()).horizontalAdvance(word);
    struct Case {
        int width;
        TAlignment alignment;
        int at;  // where the word starts, from the cell's left edge; -1 where its alignment puts it
    };
    const Case cases[] = {{whole / 2, taRightJustify, 2},
                          {whole / 2, taCenter, 2},
                          {whole / 2, taLeftJustify, 2},
                          {whole + 20, taRightJustify, 20 - 3},
                          {whole + 20, taLeftJustify, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(int(c.alignment)));
        TextRecorder recorder(400, 100);
        {
            QPainter canvas(&recorder);
            canvas.setFont(grid->font());
            grid->WriteCellText(canvas, TRect{10, 0, 10 + c.width, 18}, 2, false, false, c.alignment, word,
                                2);
        }
        ASSERT_EQ(recorder.Texts().size(), 1u);
        EXPECT_EQ(recorder.Texts().front().Text, word);
        EXPECT_EQ(recorder.Texts().front().At.x(), 10 + c.at);
    }
}

TEST_F(PaintTest, ACellThatFitsLeavesThePainterAsTheRowLeftIt) {
    // Every cell of every row painted pays for a font or a clip of its own, so a cell whose text
    // fits sets neither; a text that does not fit is still kept inside its cell.
    UseColumns({{"ID", 50}, {"Nazev", 120}, {"Cena", 80}});
    grid->Columns().ColumnAt(2)->SetAlignmentValue(taRightJustify);
    grid->Columns().ColumnAt(1)->SetAlignmentValue(taCenter);
    const auto paintRows = [&](TextRecorder& recorder, int rows) {
        QPainter canvas(&recorder);
        canvas.setFont(grid->font());
        table.First();
        for (int row = 0; row < rows; ++row, table.Next())
            for (int column = 0; column < 3; ++column) {
                const int left = 10 + 130 * column;
                grid->DrawCellDefault(
                    canvas,
                    TRect{left, row * 18, left + grid->Columns().ColumnAt(column)->Width(), row * 18 + 18},
                    column, grid->Columns().ColumnAt(column), TGridDrawState());
            }
    };
    constexpr int kRows = 10;
    TextRecorder fitting(400, 200);
    paintRows(fitting, kRows);
    EXPECT_EQ(fitting.Texts().size(), size_t{kRows * 3});
    // What the painter was given as it began, and no more.
    EXPECT_LE(fitting.FontChanges(), 1);
    EXPECT_LE(fitting.ClipChanges(), 1);

    grid->Columns().ColumnAt(1)->SetWidth(20);
    TextRecorder overflowing(400, 200);
    paintRows(overflowing, 1);
    ASSERT_EQ(overflowing.Texts().size(), 3u);
    EXPECT_EQ(overflowing.Texts()[1].Text, QStringLiteral("Položka 1"));
    EXPECT_GT(overflowing.ClipChanges(), 1);
}

TEST_F(PaintTest, AFooterTotalWiderThanItsPanelIsShownWholeOrMarked) {
    UseColumns({{"ID", 40}, {"Cena", 80}});
    TVnFooterTextPanel* total = grid->Columns().ColumnAt(1)->FooterPanel();
    total->SetAlignment(taRightJustify);
    total->SetVisible(true);
    const QString amount = QStringLiteral("60 000 000 000,00");
    const int whole = QFontMetrics(total->Font()).horizontalAdvance(amount);
    struct Case {
        const char* text;
        int width;
        const char* drawn;
    };
    const Case cases[] = {
        {"60 000 000 000,00", whole + 20, "60 000 000 000,00"},
        {"60 000 000 000,00", whole / 3 + 4, "###"},
        // A text keeps the panel's ellipsis, which says it is cut.
        {"Součet vybraných položek", 40, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        total->SetText(QString::fromUtf8(c.text));
        TextRecorder recorder(400, 100);
        {
            QPainter canvas(&recorder);
            total->Paint(canvas, TRect{0, 0, c.width, 22}, TGridDrawInfo());
        }
        ASSERT_EQ(recorder.Texts().size(), 1u);
        const QString drawn = recorder.Texts().front().Text;
        if (c.drawn)
            EXPECT_EQ(drawn, QString::fromUtf8(c.drawn));
        else
            EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    }
    // A little short: the whole total in a smaller font.
    total->SetText(amount);
    TextRecorder recorder(400, 100);
    {
        QPainter canvas(&recorder);
        total->Paint(canvas, TRect{0, 0, whole + 2, 22}, TGridDrawInfo());
    }
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_EQ(recorder.Texts().front().Text, amount);
    EXPECT_LT(recorder.Texts().front().Font.pointSizeF(), total->Font().pointSizeF());
}

TEST_F(PaintTest, WrappedCellTextAndTitleImages) {
    UseColumns({{"ID", 50}, {"Nazev", 45}});
    grid->SetOptions(grid->Options() | dgUserRowHeight);
    grid->SetDefaultRowHeight(40);
    table.MoveBy(5);
    const int first = grid->IndicatorOffset();
    TColumn* name = grid->Columns().ColumnAt(1);
    const TRect cell = grid->CellRect(first + 1, 1);
    ASSERT_EQ(cell.Height(), 40);
    const TRect lower{cell.Left, cell.Top + 20, cell.Right, cell.Bottom};
    EXPECT_FALSE(HasColor(Grab(), lower, clBlack));
    name->SetWordBreak(true);
    EXPECT_TRUE(HasColor(Grab(), lower, clBlack));  // "Položka" and "1" on two lines

    // A title image stands before the caption.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    TImageList images(8, 8);
    images.AddMasked(red, clNone);
    grid->SetImages(&images);
    const TRect title = grid->CellRect(first + 1, 0);
    EXPECT_FALSE(HasColor(Grab(), title, clRed));
    name->SetItemIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(HasColor(Grab(), grid->CellRect(first + 1, 0), clRed));
    grid->SetImages(nullptr);
}

TEST_F(PaintTest, PictureOfADataGrid) {
    grid->setGeometry(0, 0, 440, 250);
    window.resize(460, 260);
    UseColumns({{"ID", 40}, {"Nazev", 110}, {"Cena", 80}, {"Jednotka", 60}, {"Datum", 90}});
    grid->SetOptions(grid->Options() | dgMarker | dgTitleClicked);
    grid->SetFrozenCols(1);
    TColumn* name = grid->Columns().ColumnAt(1);
    TColumn* price = grid->Columns().ColumnAt(2);
    name->Title()->SetCaption(QStringLiteral("Název"));
    name->SetIndexed(true);
    name->SetIndexStyle(TColumnIndexStyle::idxAscending);
    price->Title()->SetCaption(QStringLiteral("Cena"));
    price->Title()->SetAlignment(taRightJustify);
    price->SetAlignmentValue(taRightJustify);
    price->SetIndexed(true);
    price->SetIndexStyle(TColumnIndexStyle::idxDescending);
    TColumn* date = grid->Columns().ColumnAt(4);
    date->Title()->SetAlignment(taCenter);
    date->SetIndexed(true);
    date->SetIndexStyle(TColumnIndexStyle::idxAscending);
    price->FooterPanel()->SetText(QStringLiteral("861,00"));
    price->FooterPanel()->SetAlignment(taRightJustify);
    price->FooterPanel()->SetVisible(true);
    table.MoveBy(1);
    grid->MarkedRows().SetCurrentRowMarked(true);
    table.MoveBy(2);
    grid->MarkedRows().SetCurrentRowMarked(true);
    table.MoveBy(1);
    grid->SetCol(grid->IndicatorOffset() + 1);
    ASSERT_TRUE(FocusOn(grid));
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    EXPECT_TRUE(picture.save(ArtifactPath(QStringLiteral("dbgrid.png"))));

    // What the picture must show: the sort mark right after the sorted caption, the check of the
    // marked rows only, and the fixed line after the frozen column.
    const QImage view = Grab();
    const int first = grid->IndicatorOffset();
    const int top = grid->TitleOffset();
    const TRect nameTitle = grid->CellRect(first + 1, 0);
    const int caption = QFontMetrics(name->Title()->Font()).horizontalAdvance(QStringLiteral("Název"));
    EXPECT_TRUE(HasColor(
        view, {nameTitle.Left + 2 + caption + 1, nameTitle.Top, nameTitle.Right, nameTitle.Bottom}, clBlack));
    const int marker = first - 1;
    EXPECT_TRUE(HasColor(view, grid->CellRect(marker, top + 1), clBlack));
    EXPECT_TRUE(HasColor(view, grid->CellRect(marker, top + 3), clBlack));
    EXPECT_FALSE(HasColor(view, grid->CellRect(marker, top + 2), clBlack));
    const TRect frozen = grid->CellRect(first, top + 2);
    EXPECT_EQ(Pixel(view, frozen.Right, (frozen.Top + frozen.Bottom) / 2), clBlack);
}

}  // namespace
