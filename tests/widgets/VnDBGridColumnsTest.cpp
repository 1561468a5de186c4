/*
 * Checks the grid's column collection against the in-memory price list that DBGridFixture builds.
 * The tests cover how columns bind to fields by name and take their titles from field labels, and
 * how a hidden column's width depends on the line options. They also cover how unset attributes
 * follow the grid, how reordering carries footer cells along, how the footer band takes rows from
 * the data area, how an assigned layout is copied, and how a pick list widens a column. Each test
 * calls Build, then MakeGrid, then SetDataSource, so the grid has fields before any column is
 * read.
 */
#include <QFontMetrics>

#include "VnDBGridFixture.h"

namespace {

using DBGridColumnsTest = DBGridFixture;

// Clearing and then adding a column switches the collection to csCustom. The title caption follows
// the bound field's display label until the title gets a caption of its own.
TEST_F(DBGridColumnsTest, CustomColumnTitlesFollowTheFieldLabel) {
    Build(2);
    table.FieldByName("Nazev")->SetDisplayLabel("Název položky");
    table.FieldByName("Cena")->SetDisplayLabel("Cena Kč");
    MakeGrid();
    grid->SetDataSource(&source);
    TDBGridColumns& columns = grid->Columns();
    columns.Clear();
    TColumn* column = columns.AddColumn();
    EXPECT_EQ(columns.State(), TDBGridColumnsState::csCustom);
    column->SetFieldName("Nazev");
    ASSERT_EQ(columns.Count(), 1);
    EXPECT_EQ(column->BoundField(), table.FieldByName("Nazev"));
    EXPECT_EQ(column->Title()->Caption(), QString::fromUtf8("Název položky"));

    // Another field at run time: the title shows its label at once.
    column->SetFieldName("Cena");
    EXPECT_EQ(column->BoundField(), table.FieldByName("Cena"));
    EXPECT_EQ(column->Title()->Caption(), QString::fromUtf8("Cena Kč"));
    // Build gives record i the price i * 10.5, so the first record reads 10.5, shown with a comma
    // as the decimal separator.
    EXPECT_EQ(grid->GetCellText(column), "10,5");

    // A caption of its own wins over the label.
    column->Title()->SetCaption("Cena");
    column->SetFieldName("Nazev");
    EXPECT_EQ(column->Title()->Caption(), "Cena");

    // A name the dataset lacks leaves the column empty, titled by the name.
    TColumn* unknown = columns.AddColumn();
    unknown->SetFieldName("Neni");
    EXPECT_EQ(unknown->BoundField(), nullptr);
    EXPECT_EQ(unknown->Title()->Caption(), "Neni");
    EXPECT_EQ(grid->GetCellText(unknown), "");
    // The unbound column still takes a grid column, so the count is two data columns plus the
    // indicator offset.
    EXPECT_EQ(grid->ColCount(), 2 + grid->IndicatorOffset());

    // Clearing custom columns gives the default ones again.
    columns.Clear();
    EXPECT_EQ(columns.State(), TDBGridColumnsState::csDefault);
    // Back in csDefault, there is one column per field that Build defines, five in all.
    EXPECT_EQ(columns.Count(), 5);
}

TEST_F(DBGridColumnsTest, HiddenColumnWidthAndItsRestore) {
    Build(2);
    MakeGrid();
    grid->SetDataSource(&source);
    struct Case {
        TDBGridOptions options;
        int hidden;
    };
    const TDBGridOptions base = dgTitles | dgIndicator | dgRowLines;
    // With column lines drawn, a hidden column reads -1; with flat lines or no column lines it
    // reads 0. In every case the width of 90 comes back once the column is shown again.
    const Case cases[] = {
        {base | dgColLines, -1},
        {base | dgColLines | dgFlatLines, 0},
        {base, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        grid->SetOptions(c.options);
        TColumn* column = grid->Columns().ColumnAt(1);
        column->SetWidth(90);
        const int raw = grid->DataToRawColumn(1);
        EXPECT_EQ(grid->ColWidths(raw), 90);
        column->SetVisible(false);
        EXPECT_EQ(column->Width(), c.hidden);
        EXPECT_EQ(grid->ColWidths(raw), c.hidden);
        column->SetVisible(true);
        EXPECT_EQ(column->Width(), 90);
        EXPECT_EQ(grid->ColWidths(raw), 90);
    }
    // Without a grid a hidden column reads -1.
    TDBGridColumns loose(nullptr);
    TColumn* column = loose.AddColumn();
    // A column with no grid reads 64 as its starting width.
    EXPECT_EQ(column->Width(), 64);
    column->SetVisible(false);
    EXPECT_EQ(column->Width(), -1);
}

TEST_F(DBGridColumnsTest, UnsetAttributesFollowTheGrid) {
    Build(1);
    MakeGrid();
    grid->SetDataSource(&source);
    grid->Columns().AddColumn()->SetFieldName("Cena");
    TColumn* column = grid->Columns().ColumnAt(0);

    EXPECT_EQ(column->Color(), grid->Color());
    // Set to what it would follow anyway: marked set, yet nothing to store.
    column->SetColor(grid->Color());
    EXPECT_TRUE(column->AssignedValues() & cvColor);
    EXPECT_FALSE(column->IsColorStored());
    grid->SetColor(clYellow);
    // Setting the colour marked it assigned, so the column keeps the grid's earlier colour,
    // clWindow, after the grid turns yellow.
    EXPECT_EQ(column->Color(), clWindow);
    column->SetColor(clRed);
    EXPECT_TRUE(column->IsColorStored());
    // RestoreDefaults clears every assigned flag, so the colour follows the grid again and now
    // reads yellow.
    column->RestoreDefaults();
    EXPECT_EQ(column->AssignedValues(), 0u);
    EXPECT_EQ(column->Color(), clYellow);

    // While unset, the title's colour and font come from the grid's fixed colour and title font,
    // and a new title font shows through at once.
    EXPECT_EQ(column->Title()->Color(), grid->FixedColor());
    column->Title()->SetColor(clAqua);
    EXPECT_EQ(column->Title()->Color(), clAqua);
    EXPECT_EQ(column->Title()->Font(), grid->TitleFont());
    QFont big = grid->font();
    big.setPointSize(14);
    grid->SetTitleFont(big);
    EXPECT_EQ(column->Title()->Font(), big);

    EXPECT_EQ(column->Alignment(), table.FieldByName("Cena")->Alignment());
    column->Title()->SetAlignment(taRightJustify);
    EXPECT_EQ(column->Title()->Alignment(), taRightJustify);

    // The pick list exists once read.
    EXPECT_FALSE(column->HasPickList());
    EXPECT_TRUE(column->PickList()->isEmpty());
    EXPECT_TRUE(column->HasPickList());
}

TEST_F(DBGridColumnsTest, PositionsAndIndexErrors) {
    Build(1);
    MakeGrid();
    grid->SetDataSource(&source);
    TDBGridColumns& columns = grid->Columns();
    // RebuildColumns turns the default columns into custom ones, one per field, so they can be
    // moved.
    columns.RebuildColumns();
    EXPECT_EQ(columns.State(), TDBGridColumnsState::csCustom);
    ASSERT_EQ(columns.Count(), 5);
    TColumn* price = columns.ColumnAt(2);
    price->FooterPanel()->SetText("suma");
    // Moving the price column from index 2 to index 0 shifts ID and Nazev one place down.
    price->SetIndex(0);
    EXPECT_EQ(columns.ColumnAt(0), price);
    EXPECT_EQ(columns.ColumnAt(1)->FieldName(), "ID");
    EXPECT_EQ(columns.ColumnAt(2)->FieldName(), "Nazev");
    // The footer cell stands under its column wherever that goes.
    EXPECT_EQ(price->FooterPanel()->GetColumnIndex(), grid->DataToRawColumn(0));
    EXPECT_EQ(columns.ColumnAt(4)->FooterPanel()->GetColumnIndex(), grid->DataToRawColumn(4));
    EXPECT_EQ(grid->GetCellText(columns.ColumnAt(0)), "10,5");

    // Any index outside 0 to Count() - 1, here 5 and -1, throws EInvalidGridOperation.
    EXPECT_THROW(columns.ColumnAt(5), EInvalidGridOperation);
    EXPECT_THROW(columns.ColumnAt(-1), EInvalidGridOperation);
}

TEST_F(DBGridColumnsTest, FooterRowShowsAndHides) {
    Build(30);
    MakeGrid(240);
    grid->SetDataSource(&source);
    // BufferCount is the number of records the link holds for the rows that fit in a 240-pixel
    // grid over 30 records.
    const int rows = grid->DataLink()->BufferCount();
    TColumn* price = grid->Columns().ColumnAt(2);
    price->FooterPanel()->SetVisible(true);
    price->FooterPanel()->SetText("315,00");
    grid->Footer().SetVisible(true);
    EXPECT_GT(grid->Footers().TotalHeight(), 0);
    // The band takes room from the rows.
    EXPECT_LT(grid->DataLink()->BufferCount(), rows);
    grid->Footer().SetVisible(false);
    EXPECT_EQ(grid->Footers().TotalHeight(), 0);
    EXPECT_EQ(grid->DataLink()->BufferCount(), rows);
    // Without a font of its own, the footer panel uses its column's font.
    EXPECT_EQ(price->FooterPanel()->DefaultFont(), price->Font());
}

TEST_F(DBGridColumnsTest, AssignedColumnsAreCustomCopies) {
    Build(1);
    MakeGrid();
    grid->SetDataSource(&source);
    TDBGridColumns layout(nullptr);
    TColumn* a = layout.AddColumn();
    a->SetFieldName("Cena");
    a->SetWidth(77);
    // The format ",0.00" forces two decimals, so the copy shows 10.5 as "10,50".
    a->SetDisplayFormat(",0.00");
    a->Title()->SetCaption("Cena");
    a->SetIndexed(true);
    // SetColumns copies the detached layout into the grid. The copy is stored, bound to the grid's
    // own table, and keeps its width, caption and indexed flag.
    grid->SetColumns(layout);
    ASSERT_EQ(grid->Columns().Count(), 1);
    TColumn* b = grid->Columns().ColumnAt(0);
    EXPECT_TRUE(b->Stored());
    EXPECT_EQ(b->BoundField(), table.FieldByName("Cena"));
    EXPECT_EQ(b->Width(), 77);
    EXPECT_EQ(grid->ColWidths(grid->DataToRawColumn(0)), 77);
    EXPECT_EQ(b->Title()->Caption(), "Cena");
    EXPECT_TRUE(b->Indexed());
    EXPECT_EQ(grid->GetCellText(b), "10,50");
}

}  // namespace

// A column whose editor offers words is wide enough for the longest of them, and never narrower
// than its field and title would make it.
TEST_F(DBGridColumnsTest, APickListColumnIsWideEnoughForItsLongestChoice) {
    Build(1);
    MakeGrid();
    grid->SetDataSource(&source);
    TColumn* column = grid->Columns().AddColumn();
    column->SetFieldName("ID");
    // This is the width from the field and the title alone, before any pick list.
    const int plain = column->DefaultWidth();
    const QStringList choices = {QString::fromUtf8("na koruny"), QString::fromUtf8("nezaokrouhlovat")};
    column->SetPickList(&choices);
    const QFontMetrics fm(column->Font(), grid);
    // The room a cell gives its text: 3 pixels on either side.
    EXPECT_GE(column->DefaultWidth(), fm.horizontalAdvance(choices[1]) + 6);
    const QStringList oneLetter = {"a"};
    column->SetPickList(&oneLetter);
    // A choice narrower than the field and title leaves the width at the plain value, so a pick
    // list only ever widens a column.
    EXPECT_EQ(column->DefaultWidth(), plain);
}
