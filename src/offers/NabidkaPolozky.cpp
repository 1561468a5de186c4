// The item operations of the offer card: opening an item by its kind, headings
// and texts, copying, removing, locking, marking, the order of the items and
// the drawing of the item grid. Price items are written only by the item card;
// this file never computes a price.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <vector>

#include "core/PurchasePrices.h"
#include "core/UserSettings.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/NadpisovaPol.h"
#include "offers/PolozkaNab.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// The index the item table returns to after a move or a sort, so that the grid again shows the
// items by their Poradi numbers.
const char* const kOrderIndex = "Poradi";
// The placeholder drawn in the CenHladina cell of a price item whose own level is empty.
const char* const kEmptyLevelText = "<zákl. prodejní>";
// Packs the channels with red in the lowest byte, green in the second and blue in the third; for
// example Rgb(128, 0, 0) is 128 and Rgb(0, 0, 128) is 128 << 16 = 8388608.
constexpr TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Heading and text rows are opened by EditHeadingTextItem; every other row is opened by the item
// card.
bool IsHeadingOrText(TDataSet& items) {
    return items.FieldByName("Nadpisova")->AsBoolean() || items.FieldByName("Textova")->AsBoolean();
}

// Leaves the table's cursor on the given row. With the Poradi index active, the row can move
// within the index after Post, so callers walk a list of bookmarks taken beforehand rather than
// calling Next.
void SetOrder(TDataSet& table, const TBookmark& row, int order) {
    table.GotoBookmark(row);
    table.Edit();
    table.FieldByName("Poradi")->SetAsInteger(order);
    table.Post();
}

}  // namespace

// The walk leaves the cursor at the end of the table, so a caller that needs its place takes a
// bookmark before calling this.
std::vector<TBookmark> RowsInOrder(TDataSet& table) {
    std::vector<TBookmark> rows;
    // The grid shown over the table would repaint at every step: the walk is told to it once.
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) rows.push_back(table.GetBookmark());
    table.EnableControls();
    return rows;
}

// The marks are copied by position into a separate vector, so a later change to the list does not
// shift the walk over it.
std::vector<TBookmark> MarkedBookmarks(const TBookmarkList& marks) {
    std::vector<TBookmark> taken;
    taken.reserve(marks.MarkCount());
    for (int i = 0; i < marks.MarkCount(); ++i) taken.push_back(marks.MarkAt(i));
    return taken;
}

// ---- opening, adding, copying and removing items
// ---------------------------------------------------------

void TfrmNabidkaKart::btnOpravitPolClick() {
    // Does nothing while the button is disabled or there is no row. A heading or text row goes to
    // the heading editor with its own heading flag; any other row goes to the item card, as a
    // price-list item when CisloKarty is non-zero. The totals are recomputed after either kind.
    if (!btnOpravitPol->isEnabled() || Items().IsEmpty()) return;
    TMemTable& items = Items();
    if (IsHeadingOrText(items)) {
        EditHeadingTextItem(TItemAction::Edit, items.FieldByName("Nadpisova")->AsBoolean());
    } else {
        EditOfferItem({.FromPriceList = items.FieldByName("CisloKarty")->AsInteger() != 0, .ShowCard = true});
    }
    RecalcOfferTotals();
    grPolozky->setFocus();
}

void TfrmNabidkaKart::btnPridatPolClick() {
    if (!btnPridatPol->isEnabled()) return;
    // A new item is not marked as coming from the price list; btnPridatSklPolClick adds price-list
    // items instead.
    EditOfferItem({.Action = TItemAction::New, .ShowCard = true});
    grPolozky->setFocus();
}

void TfrmNabidkaKart::btnPridatNadpisClick() {
    // The same editor serves both kinds: true makes a heading and false makes a text row.
    if (btnPridatNadpis->isEnabled()) EditHeadingTextItem(TItemAction::New, true);
}

void TfrmNabidkaKart::btnPridatTextClick() {
    if (btnPridatText->isEnabled()) EditHeadingTextItem(TItemAction::New, false);
}

// Copies follow the same split as editing. The copy is placed by the editor or the item card, not
// here.
void TfrmNabidkaKart::acbtnKopirovatPolExecute() {
    if (!btnKopirovatPol->isEnabled() || Items().IsEmpty()) return;
    TMemTable& items = Items();
    if (IsHeadingOrText(items)) {
        EditHeadingTextItem(TItemAction::Copy, items.FieldByName("Nadpisova")->AsBoolean());
    } else {
        EditOfferItem({.Action = TItemAction::Copy,
                       .FromPriceList = items.FieldByName("CisloKarty")->AsInteger() != 0,
                       .ShowCard = true});
    }
    grPolozky->setFocus();
}

void TfrmNabidkaKart::btnVyjmoutPolClick() {
    TMemTable& items = Items();
    if (!btnVyjmoutPol->isEnabled() || items.IsEmpty()) return;
    SetModified();
    // The heading flag can only be read while the row still exists, so the count drops before the
    // Delete.
    if (items.FieldByName("Nadpisova")->AsBoolean()) --document_->HeadingItemCount;
    // While this is set, UpdateMarkLabel skips the marked sums. The delete and the dropping of the
    // vanished row's mark both run under it, and the UpdateMarkLabel call below asks for the sums
    // once, after it is cleared.
    document_->SuppressMarkSums = true;
    items.Delete();
    // Without this, the mark count and the marked sums would still include the deleted row.
    grPolozky->MarkedRows().DropVanishedMarks();
    document_->SuppressMarkSums = false;
    RecalcOfferTotals();
    UpdateOfferItemButtons();
    UpdateMarkLabel();
    grPolozky->setFocus();
}

// The order of the edited row is its own. An appended row (New or Copy) takes the current row's
// Poradi + 1, or 1 when the table is empty. For example, if the current row is 4, the new row gets
// 5 and the rows numbered 5 and above move to 6 and up.
void TfrmNabidkaKart::EditHeadingTextItem(TItemAction action, bool isHeading) {
    TMemTable& items = Items();
    document_->SuppressMarkSums = true;
    TNadpisovaPol editor;
    editor.Order = 1;
    if (action != TItemAction::New) {
        editor.Text = items.FieldByName("Popis")->AsString();
        editor.Note = items.FieldByName("Poznamka")->AsString();
        editor.Order = items.FieldByName("Poradi")->AsInteger();
    }
    editor.IsHeading = isHeading;
    const bool append = action != TItemAction::Edit;
    if (append) editor.Order = items.IsEmpty() ? 1 : items.FieldByName("Poradi")->AsInteger() + 1;
    if (editor.Execute()) {
        {
            const TIndexScope unindexed(items, QString());
            if (append) {
                // The rows from the new one's place on move down one, so that the new
                // row follows the current one whatever order equal numbers would take; the grid
                // hears of the walk once, not at every row.
                items.DisableControls();
                for (const TBookmark& row : RowsInOrder(items)) {
                    items.GotoBookmark(row);
                    const int order = items.FieldByName("Poradi")->AsInteger();
                    if (order >= editor.Order) SetOrder(items, row, order + 1);
                }
                items.EnableControls();
                items.Append();
                items.FieldByName("LockID")->SetAsInteger(kNotStored);
            } else {
                items.Edit();
            }
            items.FieldByName("Popis")->SetAsString(editor.Text);
            items.FieldByName("Poznamka")->SetAsString(editor.Note);
            items.FieldByName("Nadpisova")->SetAsBoolean(isHeading);
            items.FieldByName("Textova")->SetAsBoolean(!isHeading);
            items.FieldByName("Poradi")->SetAsInteger(editor.Order);
            // Every card, price and flag field is emptied or zeroed, for a new row and an edited
            // one alike, so a heading or text row keeps only its text, note and order.
            for (const char* f : {"Katalog", "BarCode", "MJ", "PLU", "Zkratka", "Identif", "CenHladina"})
                items.FieldByName(f)->SetAsString(QString());
            for (const char* f : {"Zaok", "CisloKarty", "CisloSkladu", "CisloSkup"})
                items.FieldByName(f)->SetAsInteger(0);
            for (const char* f : {"Marze", "Rabat", "NakCena", "NakCenaPol", "ProdCena", "SazbaDPH", "Sleva",
                                  "PocetMJ", "PCSDPHMJ", "PCBDPHMJ", "PCSDPHPOL", "PCBDPHPOL", "ZiskMJ",
                                  "ZiskPol", "ProdCenaPo", "VyseDPHMJ", "VyseDPHPol"})
                items.FieldByName(f)->SetAsFloat(0);
            for (const char* f : {"SDPH", "Nakladova", "IgnorHr"}) items.FieldByName(f)->SetAsBoolean(false);
            items.Post();
        }
        UpdateOfferItemButtons();
        // Rewrites the numbers as 1..n so that the shift above leaves no gaps or duplicates.
        RenumberOfferItems();
        // Only an appended heading raises the count. An edited row keeps its kind, because
        // isHeading comes from the row's own flag.
        if (append && isHeading) ++document_->HeadingItemCount;
        SetModified();
    }
    // The flag is cleared whether the editor was confirmed or cancelled.
    document_->SuppressMarkSums = false;
    UpdateMarkLabel();
}

// The marked rows are locked or unlocked if any are marked, and then all is ignored. Otherwise
// every row is changed when all is set, or just the current row when it is not. The return value
// is true only for an empty table, and the card is marked modified even then.
bool TfrmNabidkaKart::SetItemsLock(bool lock, bool all) {
    SetModified();
    TMemTable& items = Items();
    if (items.IsEmpty()) return true;
    const TBookmark here = items.GetBookmark();
    items.DisableControls();
    auto setLock = [&] {
        items.Edit();
        items.FieldByName("IgnorHr")->SetAsBoolean(lock);
        items.Post();
    };
    TBookmarkList& marks = grPolozky->MarkedRows();
    if (marks.MarkCount() > 0) {
        for (int i = 0; i < marks.MarkCount(); ++i) {
            items.GotoBookmark(marks.MarkAt(i));
            setLock();
        }
    } else if (all) {
        for (const TBookmark& row : RowsInOrder(items)) {
            items.GotoBookmark(row);
            setLock();
        }
    } else {
        setLock();
    }
    items.GotoBookmark(here);
    items.EnableControls();
    return false;
}

// ---- order
// --------------------------------------------------------------------------------------------

void TfrmNabidkaKart::RenumberOfferItems() {
    // The numbers follow whatever index is active. After a sort by a column, this writes that
    // column's order into Poradi; for example, rows shown as A, B, C by name become 1, 2, 3.
    TMemTable& items = Items();
    if (items.IsEmpty()) return;
    const TBookmark here = items.GetBookmark();
    items.DisableControls();
    int order = 0;
    for (const TBookmark& row : RowsInOrder(items)) SetOrder(items, row, ++order);
    items.GotoBookmark(here);
    items.EnableControls();
}

// The card is marked modified even when the move is refused. A move is refused when the target
// position RecNo + delta falls outside 1..RecordCount. A delta of 0 swaps the row with itself;
// SortItemsByColumn uses this to fix the current order and return to the Poradi index.
void TfrmNabidkaKart::MoveOfferItem(int delta) {
    SetModified();
    TMemTable& items = Items();
    if (items.IsEmpty()) return;
    const int target = items.RecNo() + delta;
    if (target < 1 || target > items.RecordCount()) return;
    const TBookmark a = items.GetBookmark();
    items.SetRecNo(target);
    const TBookmark b = items.GetBookmark();
    // Renumbering first makes p and q the rows' actual positions, even if Poradi had gaps,
    // duplicates or followed another index. For example, moving row 3 up gives p = 3 and q = 2.
    // After the swap, the moved row holds 2, and the Locate below puts the cursor back on it.
    RenumberOfferItems();
    items.GotoBookmark(a);
    const int p = items.FieldByName("Poradi")->AsInteger();
    items.GotoBookmark(b);
    const int q = items.FieldByName("Poradi")->AsInteger();
    items.DisableControls();
    SetOrder(items, b, p);
    SetOrder(items, a, q);
    items.EnableControls();
    // The grid and the table go back to the order by Poradi.
    ApplySortField(grPolozky, "Poradi", "PORADI");
    items.SetIndexName(kOrderIndex);
    items.Locate("Poradi", q);
    RecalcOfferTotals();
}

void TfrmNabidkaKart::SortItemsByColumn(TColumn* column) {
    // Only indexed columns can be sorted, and no sort is offered on a column that
    // PurchasePriceFieldHidden reports hidden.
    if (column == nullptr || !column->Indexed() || PurchasePriceFieldHidden(column->FieldName())) return;
    // Sorting moves the headings away from the items they stand over, so the user is asked only
    // when the offer has at least one heading. Declining leaves the order untouched.
    if (document_->HeadingItemCount > 0 && !AskQuestion(QString::fromUtf8(kSortHeadingsQuestion))) return;
    TMemTable& items = Items();
    const TBookmark here = items.IsEmpty() ? TBookmark() : items.GetBookmark();
    items.SetIndexName(column->FieldName());
    if (!here.isEmpty()) items.GotoBookmark(here);
    grPolozky->SetCol(grPolozky->DataToRawColumn(kOfferItemsFixedColumns + 2));
    // The sort is made permanent: the column's order is written into Poradi, the Poradi index is
    // restored and the current item stays current.
    MoveOfferItem(0);
}

// ---- search
// -------------------------------------------------------------------------------------------

void TfrmNabidkaKart::OpenItemFind(QChar typed) {
    TColumn* focused = grPolozky->SelectedColumn();
    // The caption is the focused column's title, or empty when no column is selected.
    lblPolozkyFindCaption->setText(focused ? focused->Title()->Caption() : QString());
    panPolozkyFind->show();
    // The typed character starts the search text, and the caret goes to its end so that further
    // keys append to it.
    edtPolozkyFind->setText(QString(typed));
    edtPolozkyFind->setFocus();
    edtPolozkyFind->setCursorPosition(edtPolozkyFind->text().size());
}

void TfrmNabidkaKart::CloseItemFind() {
    // Focus goes back to the grid only when CloseSearchPanel returns true.
    if (CloseSearchPanel({panPolozkyFind, edtPolozkyFind, lblPolozkyFindHint})) grPolozky->setFocus();
}

// ---- buttons, marks, price level
// -------------------------------------------------------------------------

void TfrmNabidkaKart::UpdateOfferItemButtons() {
    // Works before any document is lent to the card; the row buttons are enabled only while there
    // is at least one item.
    const bool rows = document_ != nullptr && !Items().IsEmpty();
    for (QPushButton* b : {btnVyjmoutPol, btnOpravitPol, btnPolNahoru, btnPolDolu, btnKopirovatPol})
        b->setEnabled(rows);
    panPolozkyEmptyInfoCaption->setVisible(!rows);
}

void TfrmNabidkaKart::UpdateMarkLabel() {
    if (document_ == nullptr) return;
    const int marked = grPolozky->MarkedRows().MarkCount();
    lblOznaceni->setVisible(marked > 0);
    // For example, 3 marked rows out of 12 gives " Označeno 3 z 12 ".
    if (marked > 0)
        lblOznaceni->setText(QString(" Označeno %1 z %2 ").arg(marked).arg(Items().RecordCount()));
    // An operation that changes rows one by one asks for the sums once, when it is done.
    if (!document_->SuppressMarkSums) UpdateMarkedItemSums();
}

void TfrmNabidkaKart::UpdateMarkedItemSums() {
    if (document_ == nullptr) return;
    // Held true while the sums are computed, then restored to its earlier value rather than false,
    // so a caller's own suppression survives. Field names are compared upper-cased, so their case
    // in the column does not matter. Unchecking the box only hides the footer; the footer texts
    // stay as they were.
    const bool wasSuppressed = document_->SuppressMarkSums;
    document_->SuppressMarkSums = true;
    const bool summing = chckSouctovat->isChecked();
    if (summing) {
        const TMarkedItemSums sums = SumMarkedOfferItems(Items(), MarkedBookmarks(grPolozky->MarkedRows()));
        const std::pair<const char*, double> kSums[] = {{"NAKCENAPOL", sums.NakCenaPol},
                                                        {"PCBDPHPOL", sums.PCBDPHPOL},
                                                        {"PCSDPHPOL", sums.PCSDPHPOL},
                                                        {"ZISKPOL", sums.ZiskPol}};
        for (int i = 0; i < grPolozky->Columns().Count(); ++i) {
            TColumn* column = grPolozky->Columns().ColumnAt(i);
            const QString field = column->FieldName().toUpper();
            for (const auto& [name, value] : kSums) {
                if (field != QLatin1String(name)) continue;
                TColumnFooterPanel* footer = column->FooterPanel();
                footer->SetAlignment(taRightJustify);
                footer->SetVisible(true);
                footer->SetText(MarkedSumFooterText(value));
            }
        }
    }
    grPolozky->Footer().SetVisible(summing);
    grPolozky->viewport()->update();
    document_->SuppressMarkSums = wasSuppressed;
}

void TfrmNabidkaKart::MarkAllItems(bool mark) {
    TBookmarkList& marks = grPolozky->MarkedRows();
    if (mark)
        marks.MarkAllRows();
    else
        marks.ClearMarks();
    grPolozky->viewport()->update();
    // Repaints the marks first, then refreshes the label and the sums.
    UpdateMarkLabel();
}

void TfrmNabidkaKart::ShowOfferPriceLevel() {
    if (document_ == nullptr) return;
    // With the box checked, the customer's level is shown and cannot be picked or cleared here;
    // otherwise the offer's own level is shown. filling_ is restored to its previous value, so a
    // call made during a fill leaves it set.
    const bool fromAddress = chckCHzadresy->isChecked();
    const bool wasFilling = filling_;
    filling_ = true;
    edtCenHlad->setText(fromAddress ? document_->CustomerPriceLevel : document_->OfferPriceLevel);
    filling_ = wasFilling;
    btnVyberCenHlad->setVisible(!fromAddress);
    btnZrusCenHlad->setVisible(!fromAddress);
    // The order's detail and clear buttons appear only while an order is filled in.
    const bool order = !edtZakazka->text().isEmpty();
    btnDetailZakazky->setVisible(order);
    btnZrusZakazku->setVisible(order);
}

void TfrmNabidkaKart::JumpToHeading() {
    TMemTable& subtotals = document_->mtNadpisoveSoucty;
    if (!subtotals.Active() || subtotals.IsEmpty()) return;
    // Moves to the item whose Poradi equals the current subtotal row's PoradiPolozky. Nothing
    // happens while the subtotal table is inactive or empty.
    Items().Locate("Poradi", subtotals.FieldByName("PoradiPolozky")->AsInteger());
}

// ---- drawing
// ------------------------------------------------------------------------------------------

void TfrmNabidkaKart::DrawItemCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                                   TGridDrawState state) {
    TMemTable& items = Items();
    // The flags are read from the table's current row, which must be the row being drawn.
    const bool cost = items.FieldByName("Nakladova")->AsBoolean();
    const bool heading = items.FieldByName("Nadpisova")->AsBoolean();
    const bool text = items.FieldByName("Textova")->AsBoolean();
    // Highlighted means selected but without focus.
    const bool highlighted = (state & gdSelected) && !(state & gdFocused);
    QFont font = grPolozky->font();
    font.setBold(heading);
    QColor pen = canvas.pen().color();
    QColor brush = canvas.brush().color();
    // Cost rows have red text, or white text on dark red when highlighted.
    if (cost) {
        pen = Qt::red;
        if (highlighted) {
            pen = Qt::white;
            brush = ToQColor(Rgb(128, 0, 0));
        }
    }
    // Checked after the cost colours, so a marked cost row takes the mark colours: navy when
    // highlighted, grey otherwise.
    if (grPolozky->MarkedRows().IsCurrentRowMarked()) {
        pen = Qt::white;
        brush = highlighted ? ToQColor(Rgb(0, 0, 128)) : ToQColor(Rgb(128, 128, 128));
    }
    canvas.setFont(font);
    canvas.setPen(pen);
    canvas.setBrush(brush);
    canvas.fillRect(rect.ToQRect(), brush);
    const QString field = column->FieldName();
    // Each of the first three columns draws only its picture: the price-list picture when
    // CisloKarty is non-zero, the cost picture, and the lock picture when IgnorHr is set. The
    // default cell text is skipped there.
    if (dataColumn < kOfferItemsFixedColumns) {
        if (dataColumn == 0 && items.FieldByName("CisloKarty")->AsInteger() != 0)
            ilItems.Draw(canvas, rect.Left, rect.Top, kItemPriceListPicture);
        if (dataColumn == 1 && cost) ilItems.Draw(canvas, rect.Left, rect.Top, kItemCostPicture);
        if (dataColumn == 2 && items.FieldByName("IgnorHr")->AsBoolean())
            ilItems.Draw(canvas, rect.Left, rect.Top, kItemLockPicture);
        return;
    }
    // Every other cell of a heading or text row gets only its background.
    if (heading || text) {
        // Headings and texts carry only their text and their place.
        if (field.compare("Popis", Qt::CaseInsensitive) != 0 &&
            field.compare("Poradi", Qt::CaseInsensitive) != 0)
            return;
    } else if (field.compare("CenHladina", Qt::CaseInsensitive) == 0 &&
               items.FieldByName("CenHladina")->AsString().isEmpty()) {
        // The text is inset 2 pixels, with its baseline placed one ascent below the top inset.
        canvas.drawText(rect.Left + 2, rect.Top + 2 + canvas.fontMetrics().ascent(),
                        QString::fromUtf8(kEmptyLevelText));
        return;
    }
    grPolozky->DrawCellDefault(canvas, rect, dataColumn, column, state);
}
