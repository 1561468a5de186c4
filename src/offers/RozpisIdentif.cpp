// The identifier breakdown of the offer open in the card.

#include "offers/RozpisIdentif.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <vector>

#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/UserSettings.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/NabidkaTisk.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kMoneyFormat = "# ### ### ##0.00";
const char* const kHelpPage = "pgRozpisIdentif.htm";
// The order here is shared: the field definitions, the sums[] arrays and AmountOf all use the
// index of a field in this list.
const char* const kAmountFields[] = {"NakCena", "ProdBDPH", "ProdSDPH", "Zisk"};
const char* const kNote =
    "Součet všech záznamů v tabulce nemusí souhlasit s celkovou cenou nabídky v těchto případech:\n"
    "- nabídka obsahuje jednu nebo více položek bez identifikátoru\n"
    "- nějaký identifikátor (uvedený na položce nabídky) má aktivní přepínač \"nepoužívat v rozpisu\"\n"
    "- některá položka v nabídce obsahuje více identifikátorů";

// What a cell gives beside its text: the grid writes it 3 px from either edge, and a cut shows soon
// after that.
constexpr int kCellPadding = 8;

// The place of the column's field among the amounts; -1 for a column of another field.
int AmountOf(const TColumn* column) {
    // A linear search by field name: for example, "ProdSDPH" gives 2, and "ZkrIdent" gives -1.
    for (size_t f = 0; f < std::size(kAmountFields); ++f)
        if (column->FieldName() == kAmountFields[f]) return static_cast<int>(f);
    return -1;
}

bool MarksItem(const QString& identifiers, const QString& code) {
    // The code is matched case-insensitively with an underscore on each side. For example,
    // identifiers "_AB_CD_" and code "cd" look for "_CD_" and match, while code "C" does not
    // match, because "_C_" is not contained.
    return identifiers.toUpper().contains("_" + code.toUpper() + "_");
}

// The print data's window belongs to the main window, so that it never outlives the application
// even when nobody releases it.
QPointer<TfrmRozpisIdentif> g_printBreakdown;

}  // namespace

TfrmRozpisIdentif::TfrmRozpisIdentif(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmRozpisIdentif");
    setWindowTitle(QString::fromUtf8(kBreakdownCaption));
    // Fields must be defined before CreateTable. Their display formats can only be set afterwards,
    // on the fields that were created.
    TFieldDefs& d = mtRozpisIdentif.FieldDefs();
    d.Add("ZkrIdent", ftString, 10);
    d.Add("PopisIdent", ftString, 50);
    for (const char* money : kAmountFields) d.Add(money, ftFloat);
    d.Add("Nepouzivat", ftBoolean);
    mtRozpisIdentif.CreateTable();
    for (const char* money : kAmountFields)
        mtRozpisIdentif.FieldByName(money)->SetDisplayFormat(kMoneyFormat);
    dsRozpisIdentif.SetDataSet(&mtRozpisIdentif);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnOznacit = AddButton(this, bar, "btnOznacit", QString::fromUtf8("Označit v nabídce"), QKeySequence(),
                           QString::fromUtf8("Označit vybrané identifikátory v nabídce (Enter)"));
    btnZavrit = AddButton(this, bar, "btnZavrit", QString::fromUtf8("Zavřít"));
    btnNapoveda = AddHelpButton(this, bar);
    bar->addStretch();
    chckSouctovat = CheckOption(this, "chckSouctovat", QString::fromUtf8("součet ozn."));
    chckSouctovat->setToolTip(QString::fromUtf8("Součtovat označené položky"));
    bar->addWidget(chckSouctovat);
    layout->addLayout(bar);

    grRozpisIdentif = new TVnDBGrid(this);
    grRozpisIdentif->setObjectName("grRozpisIdentif");
    grRozpisIdentif->SetReadOnly(true);
    // Rows are selected whole and several can be marked, while editing stays off.
    grRozpisIdentif->SetOptions((grRozpisIdentif->Options() | dgRowSelect | dgMultiSelect) & ~dgEditing);
    grRozpisIdentif->SetDataSource(&dsRozpisIdentif);
    grRozpisIdentif->Columns().Clear();
    const struct {
        const char* field;
        const char* title;
        int width;
        QColor colour;
    } kColumns[] = {{"ZkrIdent", "Zkratka", 75, QColor()},
                    {"PopisIdent", "Popis", 147, QColor()},
                    {"NakCena", "Nák. cena ", 90, QColor(255, 233, 213)},
                    {"ProdBDPH", "Bez DPH ", 90, QColor()},
                    {"ProdSDPH", "S DPH ", 90, QColor(221, 236, 236)},
                    {"Zisk", "Zisk ", 90, QColor(208, 238, 209)}};
    for (const auto& c : kColumns) {
        TColumn* column = grRozpisIdentif->Columns().AddColumn();
        column->SetFieldName(c.field);
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        column->SetWidth(c.width);
        if (c.colour.isValid()) column->SetColor(FromQColor(c.colour));
        // A width of 90 marks the four amount columns. They get a right-aligned title and a
        // visible footer panel, in the column's colour when it has one.
        if (c.width == 90) {
            column->Title()->SetAlignment(taRightJustify);
            TColumnFooterPanel* footer = column->FooterPanel();
            if (c.colour.isValid()) footer->SetColor(FromQColor(c.colour));
            footer->SetAlignment(taRightJustify);
            footer->SetVisible(true);
        }
    }
    // Marked rows stand out whatever the colour of their columns.
    grRozpisIdentif->SetDefaultDrawing(false);
    // With default drawing off, this handler paints every cell. It fills the cell with the current
    // brush (white text on navy or gray for a marked row) and then draws the text.
    grRozpisIdentif->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                               TColumn* column, TGridDrawState state) {
        if (grRozpisIdentif->MarkedRows().IsCurrentRowMarked()) {
            // Navy is used for a marked row that is selected but neither focused nor fixed; any
            // other marked cell is gray.
            const bool plainSelected = (state & gdSelected) && !(state & gdFocused) && !(state & gdFixed);
            canvas.setBrush(ToQColor(plainSelected ? clNavy : clGray));
            canvas.setPen(ToQColor(clWhite));
        }
        canvas.fillRect(rect.ToQRect(), canvas.brush());
        grRozpisIdentif->DrawCellDefault(canvas, rect, dataColumn, column, state);
    };
    layout->addWidget(grRozpisIdentif, 1);
    auto* note = new QLabel(QString::fromUtf8(kNote), this);
    note->setObjectName("panStatus");
    layout->addWidget(note);

    pmRozpis = new QMenu(this);
    connect(pmRozpis->addAction(QString::fromUtf8("Označit vše (Ctrl+plus)")), &QAction::triggered, this,
            [this] {
                grRozpisIdentif->MarkedRows().MarkAllRows();
                UpdateFooter();
            });
    connect(pmRozpis->addAction(QString::fromUtf8("Zrušit označení (Ctrl+mínus)")), &QAction::triggered, this,
            [this] {
                grRozpisIdentif->MarkedRows().ClearMarks();
                UpdateFooter();
            });
    grRozpisIdentif->OnPopupMenu = [this](QObject*, TGridHitTest, TGridCoord, QMenu*& popup) {
        popup = pmRozpis;
    };
    // UpdateFooter moves through the table by bookmarks, which can report data changes. The flag
    // keeps those changes from re-entering it.
    dsRozpisIdentif.OnDataChange = [this](TDataSource*, TField*) {
        if (isVisible() && !computingFooter_) UpdateFooter();
    };
    // Enter reaches the button through a click, so the enabled check in its handler still applies.
    OnEnterKey(grRozpisIdentif, [this] { btnOznacit->click(); });
    connect(btnOznacit, &QPushButton::clicked, this, [this] {
        // The button is enabled only while the table has rows (see showEvent), so accept is
        // reached only with something to mark.
        if (btnOznacit->isEnabled()) accept();
    });
    connect(btnZavrit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    connect(chckSouctovat, &QCheckBox::clicked, this, [this] { UpdateFooter(); });
    AddPurchasePriceAction(this);
    ApplyPurchasePriceDisplay(this);
    resize(640, 420);
}

// The grid is deleted in the body because members such as dsRozpisIdentif are destroyed before Qt
// would delete its child widgets.
TfrmRozpisIdentif::~TfrmRozpisIdentif() {
    // The grid goes before the source it shows.
    delete grRozpisIdentif;
    grRozpisIdentif = nullptr;
}

void TfrmRozpisIdentif::Build(TDataSet& items) {
    // The filter is turned off first, so that emptying removes the hidden rows too. It also lets
    // the search below find rows that the filter would hide.
    mtRozpisIdentif.SetFiltered(false);
    mtRozpisIdentif.EmptyTable();
    if (items.Active() && !items.IsEmpty()) {
        // The checkbox is restored from the session on every build that has items.
        chckSouctovat->setChecked(Session().SumMarkedItems);
        // Loads the whole SezIdentif catalogue into the shared free query, which is closed again
        // after the loop.
        TADOQuery& catalogue = MainData().adqAgendaFree1;
        catalogue.Close();
        catalogue.SetSQL("SELECT * FROM SezIdentif");
        catalogue.Open();
        // Purchase price and profit are summed only for users who see purchase prices; for anyone
        // else both stay at 0.
        const bool prices = Session().CurrentUser.SeesPurchasePrices();
        // The bookmark and DisableControls keep the items' grid still while the loop walks every
        // row; both are undone after the loop.
        const TBookmark here = items.GetBookmark();
        items.DisableControls();
        for (items.First(); !items.Eof(); items.Next()) {
            QStringList codes = ParseIdentifierList(items.FieldByName("Identif")->AsString());
            // An item without codes counts under an empty code. That row is flagged Nepouzivat and
            // then hidden by the filter.
            if (codes.isEmpty()) codes << QString();
            for (const QString& code : codes) {
                // The search stops on the row it found. Stepping past it and back would not come
                // back to the last row, since a step past the end stays where it is.
                bool found = false;
                // Case-insensitive linear search: codes "ab" and "AB" go to the same row.
                for (mtRozpisIdentif.First(); !mtRozpisIdentif.Eof(); mtRozpisIdentif.Next()) {
                    found = mtRozpisIdentif.FieldByName("ZkrIdent")
                                ->AsString()
                                .compare(code, Qt::CaseInsensitive) == 0;
                    if (found) break;
                }
                if (found) {
                    mtRozpisIdentif.Edit();
                } else {
                    mtRozpisIdentif.Append();
                    mtRozpisIdentif.FieldByName("ZkrIdent")->SetAsString(code);
                    // A new row starts every amount at 0, so that the additions below accumulate
                    // from zero.
                    for (const char* money : kAmountFields) mtRozpisIdentif.FieldByName(money)->SetAsFloat(0);
                    if (code.isEmpty()) {
                        mtRozpisIdentif.FieldByName("Nepouzivat")->SetAsBoolean(true);
                    } else if (catalogue.Locate("Zkratka", code, loCaseInsensitive)) {
                        mtRozpisIdentif.FieldByName("PopisIdent")
                            ->SetAsString(catalogue.FieldByName("Popis")->AsString());
                        mtRozpisIdentif.FieldByName("Nepouzivat")
                            ->SetAsBoolean(catalogue.FieldByName("Nepouzivat")->AsBoolean());
                    } else {
                        // A code missing from the catalogue is still shown.
                        mtRozpisIdentif.FieldByName("Nepouzivat")->SetAsBoolean(false);
                    }
                }
                // Adds to the running sum of the row that is being edited or appended.
                auto add = [&](const char* field, double value) {
                    TField* sum = mtRozpisIdentif.FieldByName(field);
                    sum->SetAsFloat(sum->AsFloat() + value);
                };
                // An item with codes AB and CD and a price of 100 adds 100 to both rows, so the
                // two rows together show 200.
                add("ProdBDPH", items.FieldByName("PCBDPHPOL")->AsFloat());
                add("ProdSDPH", items.FieldByName("PCSDPHPOL")->AsFloat());
                if (prices) {
                    // The purchase amount is the unit purchase price times the count. For example,
                    // 12.5 × 4 adds 50.
                    add("NakCena",
                        items.FieldByName("NakCena")->AsFloat() * items.FieldByName("PocetMJ")->AsFloat());
                    add("Zisk", items.FieldByName("ZiskPol")->AsFloat());
                } else {
                    mtRozpisIdentif.FieldByName("NakCena")->SetAsFloat(0);
                    mtRozpisIdentif.FieldByName("Zisk")->SetAsFloat(0);
                }
                mtRozpisIdentif.Post();
            }
        }
        items.GotoBookmark(here);
        items.EnableControls();
        catalogue.Close();
    }
    // The filter is applied even when there were no items, so the window always hides rows flagged
    // Nepouzivat.
    mtRozpisIdentif.SetFilter("Nepouzivat = False");
    mtRozpisIdentif.SetFiltered(true);
    mtRozpisIdentif.First();
}

void TfrmRozpisIdentif::UpdateFooter() {
    computingFooter_ = true;
    // The footer is hidden while the box is unchecked. Its texts are then left as they were.
    grRozpisIdentif->Footer().SetVisible(chckSouctovat->isChecked());
    if (chckSouctovat->isChecked()) {
        double sums[std::size(kAmountFields)] = {};
        TBookmarkList& marks = grRozpisIdentif->MarkedRows();
        // With nothing marked, every sum stays 0, so the footer shows zeros.
        if (marks.MarkCount() > 0) {
            const TBookmark here = mtRozpisIdentif.GetBookmark();
            mtRozpisIdentif.DisableControls();
            for (int i = 0; i < marks.MarkCount(); ++i) {
                // Each mark is visited by its bookmark, and the row that was current is restored
                // afterwards.
                mtRozpisIdentif.GotoBookmark(marks.MarkAt(i));
                for (size_t f = 0; f < std::size(kAmountFields); ++f)
                    sums[f] += mtRozpisIdentif.FieldByName(kAmountFields[f])->AsFloat();
            }
            mtRozpisIdentif.GotoBookmark(here);
            mtRozpisIdentif.EnableControls();
        }
        for (int i = 0; i < grRozpisIdentif->Columns().Count(); ++i) {
            TColumn* column = grRozpisIdentif->Columns().ColumnAt(i);
            // AmountOf maps each column to its index in sums, so the order of the columns does not
            // matter.
            if (const int f = AmountOf(column); f >= 0)
                column->FooterPanel()->SetText(MarkedSumFooterText(sums[f]));
        }
    }
    // Repaints the grid, so the footer shows the new texts at once.
    grRozpisIdentif->viewport()->update();
    computingFooter_ = false;
}

void TfrmRozpisIdentif::FitColumnsToTexts() {
    TDBGridColumns& columns = grRozpisIdentif->Columns();
    std::vector<int> widest(static_cast<size_t>(columns.Count()), 0);
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns.ColumnAt(i);
        // Each column starts from the width of its title.
        widest[i] = QFontMetrics(column->Title()->Font()).horizontalAdvance(column->Title()->Caption());
    }
    // The footer sums what is marked, at most every row.
    double sums[std::size(kAmountFields)] = {};
    // An empty table leaves only the titles and the zero footers to measure.
    if (!mtRozpisIdentif.IsEmpty()) {
        const TBookmark here = mtRozpisIdentif.GetBookmark();
        mtRozpisIdentif.DisableControls();
        for (mtRozpisIdentif.First(); !mtRozpisIdentif.Eof(); mtRozpisIdentif.Next()) {
            for (int i = 0; i < columns.Count(); ++i) {
                TColumn* column = columns.ColumnAt(i);
                // Cell text is measured in the column's own font.
                widest[i] = std::max(
                    widest[i],
                    QFontMetrics(column->Font()).horizontalAdvance(grRozpisIdentif->GetCellText(column)));
            }
            for (size_t f = 0; f < std::size(kAmountFields); ++f)
                sums[f] += mtRozpisIdentif.FieldByName(kAmountFields[f])->AsFloat();
        }
        mtRozpisIdentif.GotoBookmark(here);
        mtRozpisIdentif.EnableControls();
    }
    for (int i = 0; i < columns.Count(); ++i) {
        // The footer text is measured in the grid's font.
        if (const int f = AmountOf(columns.ColumnAt(i)); f >= 0)
            widest[i] = std::max(
                widest[i],
                QFontMetrics(grRozpisIdentif->font()).horizontalAdvance(MarkedSumFooterText(sums[f])));
    }
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns.ColumnAt(i);
        // Columns are only ever widened. With padding 8, a widest text of 95 takes a width-90
        // column to 103, while a text of 70 (70 + 8 = 78) leaves it at 90.
        if (widest[i] + kCellPadding > column->Width()) column->SetWidth(widest[i] + kCellPadding);
    }
    // The window as wide as the columns it shows; fitting it into the screen follows the showing.
    int needed = 2 * grRozpisIdentif->frameWidth() +
                 grRozpisIdentif->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grRozpisIdentif);
    for (int c = 0; c < grRozpisIdentif->ColCount(); ++c) {
        const int width = grRozpisIdentif->ColWidths(c);
        // A column width that is reported as negative is not counted.
        if (width >= 0) needed += width + grRozpisIdentif->GridLineWidth();
    }
    const QMargins margins = layout()->contentsMargins();
    needed += margins.left() + margins.right();
    // The window only grows and never shrinks.
    if (needed > width()) resize(needed, height());
}

void TfrmRozpisIdentif::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // The mark button needs at least one visible row.
    btnOznacit->setEnabled(!mtRozpisIdentif.IsEmpty());
    UpdateFooter();
    ApplyPurchasePriceDisplay(this);
    // After the purchase-price columns have been shown or hidden: only what shows takes room.
    FitColumnsToTexts();
}

// QPointer gives nullptr once the window has been deleted, whoever deleted it.
TfrmRozpisIdentif* PrintBreakdownWindow() { return g_printBreakdown.data(); }

// Deleting through a null pointer does nothing, and the QPointer clears itself afterwards.
void ReleasePrintBreakdownWindow() { delete g_printBreakdown.data(); }

void ShowIdentifierBreakdown(TBreakdownSource source) {
    if (source == TBreakdownSource::PrintData) {
        // Created once as a child of the main window and reused; each Build empties and refills
        // its table.
        if (!g_printBreakdown) g_printBreakdown = new TfrmRozpisIdentif(ShellMainWindow());
        // The print data only needs the table, so the window is built but not shown.
        g_printBreakdown->Build(OfferPrintTables().mtPolozkyNab);
        return;
    }
    // Without an open offer card there is nothing to build from.
    TfrmNabidkaKart* card = TfrmNabidkaKart::Existing();
    if (card == nullptr) return;
    TMemTable& items = card->Items();
    TfrmRozpisIdentif window(card);
    window.Build(items);
    const bool mark = window.exec() == QDialog::Accepted;
    // The checkbox state is saved to the session whatever button closed the window.
    Session().SumMarkedItems = window.chckSouctovat->isChecked();
    if (!mark || window.mtRozpisIdentif.IsEmpty()) return;
    TBookmarkList& chosen = window.grRozpisIdentif->MarkedRows();
    // With no rows marked, the current row counts as the one chosen.
    if (chosen.MarkCount() == 0) chosen.SetCurrentRowMarked(true);
    QStringList codes;
    for (int i = 0; i < chosen.MarkCount(); ++i) {
        window.mtRozpisIdentif.GotoBookmark(chosen.MarkAt(i));
        codes << window.mtRozpisIdentif.FieldByName("ZkrIdent")->AsString();
    }
    TBookmarkList& itemMarks = card->grPolozky->MarkedRows();
    // The card's marks are cleared first, so only the items of the chosen codes end up marked.
    itemMarks.ClearMarks();
    const TBookmark here = items.GetBookmark();
    // Each code walks all the items; an item that matches two chosen codes is set marked on both
    // passes.
    for (const QString& code : codes) {
        for (items.First(); !items.Eof(); items.Next())
            if (MarksItem(items.FieldByName("Identif")->AsString(), code))
                itemMarks.SetCurrentRowMarked(true);
    }
    // Restores the current item, then updates the card's mark label and repaints its grid.
    items.GotoBookmark(here);
    card->UpdateMarkLabel();
    card->grPolozky->viewport()->update();
}
