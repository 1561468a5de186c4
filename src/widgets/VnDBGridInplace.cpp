/*
 * An in-place cell editor for a data-bound grid, with two floating drop-down lists it can show
 * under the cell: a pick list of fixed strings and a lookup list filled from another dataset's
 * records. In UpdateContents the grid's selected column decides which button the editor draws
 * (none, ellipsis or drop-down arrow) and which list is active. OpenList fills and places that
 * list. Because the list never takes the focus, keys and mouse drags are forwarded to it.
 * CloseList writes the choice back, either into the lookup's key field or as typed text. The grid
 * hooks at the end decide when the editor may open, which keys it accepts, and how its text is
 * read and stored.
 */
#include "widgets/VnDBGridInplace.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

#include "widgets/VnDBGrids.h"

namespace {

// Money is kept in ten-thousandths.
constexpr int kCurrencyDecimals = 4;

// Floating lists stay above the form without ever taking the activation or the focus from it.
constexpr Qt::WindowFlags kFloatingFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
// Lower bound in pixels for a row of either list; a taller font raises the row height through
// fontMetrics.
constexpr int kMinItemHeight = 11;
// The frame the list draws around its items, on both sides together.
constexpr int kListFrame = 4;

// Turns a list into a hidden, frameless, always-on-top tool window that is never focused; both
// list types call it from their constructors.
void MakeFloating(QListWidget* list) {
    // Window flags make the parented list a top-level window, so its geometry and move() use
    // global screen coordinates, which OpenList and OverList rely on.
    list->setWindowFlags(kFloatingFlags);
    // Showing should not activate the list where the window system honours this;
    // HandBackActivation covers systems that ignore it.
    list->setAttribute(Qt::WA_ShowWithoutActivating);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row gets the same size hint, so the view may skip measuring rows one by one.
    list->setUniformItemSizes(true);
    list->hide();
}

// A window system that activates every window it shows is overruled: the activation goes back to
// the form of the editor, which keeps the keyboard while its list is open.
void HandBackActivation(QWidget* list, QEvent* event) {
    // Only activation matters here; a list without a parent has no form to return to.
    if (event->type() != QEvent::WindowActivate || !list->parentWidget()) return;
    QWidget* form = list->parentWidget()->window();
    // The form must differ from the list itself and be visible before the activation is handed to
    // it.
    if (form && form != list && form->isVisible()) form->activateWindow();
}

// The editor's own list taking the activation is no reason to close it.
bool ListIsActive(const QWidget* list) { return list && QApplication::activeWindow() == list; }

// Milliseconds; the default clock behind TickCount, which times the pick list's type-ahead search.
qint64 SystemTicks() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

// Throws, so a caller never continues past this call.
void RaiseGridError(const QString& message) { throw EInvalidGridOperation(message); }

// ---- pick list -------------------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(QWidget* owner) : QListWidget(owner), TickCount(SystemTicks) {
    // The list starts hidden and floating; the editor shows it in OpenList.
    MakeFloating(this);
}

// Font height, but never below kMinItemHeight. OpenList multiplies it by the visible row count, so
// it must match the size hints set in SetItems.
int TPopupListbox::ItemHeight() const { return std::max(kMinItemHeight, fontMetrics().height()); }

// Replaces all items and gives each one the same explicit height.
void TPopupListbox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
    const int height = ItemHeight();
    // A zero width in the hint leaves the width to the view; only the height is fixed.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(0, height));
}

// Runs for every event; only window activation is acted on.
bool TPopupListbox::event(QEvent* event) {
    HandBackActivation(this, event);
    return QListWidget::event(event);
}

void TPopupListbox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const QChar c = text.isEmpty() ? QChar() : text.front();
    // Backspace and Escape reset the search but still reach the base class below.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) {
        searchText_.clear();
    } else if (!c.isNull() && c.unicode() >= 32 && c.isPrint()) {
        // Every printable character of the station's code page searches, Czech letters included.
        const qint64 now = TickCount();
        // A pause longer than kSearchTimeout starts a new search. For example, "b" then "r" in
        // quick succession searches "br", but a long pause before "r" searches "r" alone.
        if (now - searchTickCount_ > kSearchTimeout) searchText_.clear();
        searchTickCount_ = now;
        // Past kMaxSearchText characters, extra keys are dropped, but the search still runs again
        // with the text kept.
        if (searchText_.size() < kMaxSearchText) searchText_ += c;
        for (int i = 0; i < count(); ++i) {
            // The first item whose text begins with the search text wins, ignoring case; with no
            // match the current row stays as it was.
            if (item(i)->text().startsWith(searchText_, Qt::CaseInsensitive)) {
                setCurrentRow(i);
                break;
            }
        }
        // Printable keys end here, so QListWidget's own keyboard search never sees them.
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event) {
    // The base class runs first so the row under the pointer is current before the owner reads it.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Reports whether the release fell inside the viewport; the editor's ListMouseUp turns that
    // into accept (inside) or cancel (outside).
    if (OnListMouseUp) OnListMouseUp(viewport()->rect().contains(event->position().toPoint()));
}

// ---- lookup list -----------------------------------------------------------------------------------------

TPopupDataList::TPopupDataList(QWidget* owner) : QListWidget(owner) { MakeFloating(this); }

// Same rule as the pick list's ItemHeight; OpenList sizes the lookup list with it.
int TPopupDataList::RowHeight() const { return std::max(kMinItemHeight, fontMetrics().height()); }

// Setting a source refills at once; nullptr empties the list, which CloseList and the destructor
// use.
void TPopupDataList::SetListSource(TDataSource* source) {
    listSource_ = source;
    Fill();
}

void TPopupDataList::Fill() {
    clear();
    TDataSet* ds = listSource_ ? listSource_->DataSet() : nullptr;
    // No dataset, an inactive one or an empty one leaves the list empty.
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    TField* key = ds->FindField(keyField_);
    TField* shown = ds->FindField(listField_);
    // Both the key field and the shown field must exist, or the list stays empty.
    if (!key || !shown) return;
    // The list reads every record; the lookup dataset is left where it stood.
    const TBookmark place = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* row = new QListWidgetItem(shown->DisplayText(), this);
        // Each row keeps its key under UserRole; KeyValue and SetKeyValue compare against it.
        row->setData(Qt::UserRole, key->Value());
        row->setSizeHint(QSize(0, RowHeight()));
    }
    // The dataset returns to its old record only while the bookmark is still valid.
    if (ds->BookmarkValid(place)) ds->GotoBookmark(place);
}

// The key of the current row, or an invalid QVariant when no row is current.
QVariant TPopupDataList::KeyValue() const {
    const QListWidgetItem* chosen = currentItem();
    return chosen ? chosen->data(Qt::UserRole) : QVariant();
}

void TPopupDataList::SetKeyValue(const QVariant& value) {
    // Clearing first means an invalid or unmatched value leaves no row current; with duplicate
    // keys the first row wins.
    setCurrentRow(-1);
    if (!value.isValid()) return;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(Qt::UserRole) == value) {
            setCurrentRow(i);
            return;
        }
    }
}

// Same activation hand-back as the pick list.
bool TPopupDataList::event(QEvent* event) {
    HandBackActivation(this, event);
    return QListWidget::event(event);
}

void TPopupDataList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Same contract as the pick list: inside means accept, outside means cancel.
    if (OnListMouseUp) OnListMouseUp(viewport()->rect().contains(event->position().toPoint()));
}

// ---- the editor ------------------------------------------------------------------------------------------

TDBGridInplaceEdit::TDBGridInplaceEdit(TVnCustomDBGrid* grid)
    : TInplaceEdit(grid),
      grid_(grid),
      buttonWidth_(grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid)),
      lookupSource_(std::make_unique<TDataSource>()) {
    // Tracking delivers moves without a button held, so mouseMoveEvent can switch the cursor over
    // the button.
    setMouseTracking(true);
    // A number cell takes what the program's numeric fields take; the grid judges the text when it
    // stores it (UpdateData), and shows the cell's value again itself.
    const TNumberRuleSource rule = [grid] { return grid->EditNumberRule(); };
    // The validator and the numeric entry share one rule source that asks the grid on each use, so
    // moving to another column changes the rule without rebuilding them.
    setValidator(new TNumberValidator(rule, this));
    numberEntry_ = std::make_unique<TNumericEntry>(this, this, rule, TNumberLeaving::OwnerRefuses, [] {});
    // Listens to focus changes across the whole application, not only this widget's.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Coming from elsewhere than the grid, the grid's current row loses its unfocused look now.
        if (now == this && old != grid_) grid_->InvalidateRow(grid_->Row());
    });
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
    // The lists read through the source, which goes first.
    if (dataList_) dataList_->SetListSource(nullptr);
}

// An empty rect for the simple style, so every contains() test against it fails. Otherwise the
// button takes the full height at the right edge, or the left edge right-to-left: a 120-px editor
// with a 17-px button gets x 103 to 119.
QRect TDBGridInplaceEdit::ButtonRect() const {
    if (editStyle_ == TEditStyle::esSimple) return {};
    if (layoutDirection() == Qt::RightToLeft) return QRect(0, 0, buttonWidth_, height());
    return QRect(width() - buttonWidth_, 0, buttonWidth_, height());
}

// Dot size is the width over 8 (1 when the button is 7 px or narrower); the middle dot is centred
// and the others sit two dot-widths away. A 16x20 button gives w=2, x=left+7, y=top+9, dots at
// x-4, x and x+4. Pressed, all shift one pixel right and down.
std::array<QRect, 3> TDBGridInplaceEdit::EllipsisDots(const QRect& button, bool pressed) {
    const int w = button.width() > 7 ? button.width() / 8 : 1;
    const int shift = pressed ? 1 : 0;
    const int x = button.left() + (button.width() - w) / 2 + shift;
    const int y = button.top() + (button.height() - w) / 2 + shift;
    return {QRect(x - 2 * w, y, w, w), QRect(x, y, w, w), QRect(x + 2 * w, y, w, w)};
}

void TDBGridInplaceEdit::SetEditStyle(TEditStyle value) {
    // An unchanged style returns early, skipping the relayout.
    if (value == editStyle_) return;
    editStyle_ = value;
    switch (value) {
        case TEditStyle::esPickList:
            // Each list is created once, on first need, as a child of the editor; switching styles
            // keeps it and only changes activeList_.
            if (!pickList_) {
                pickList_ = new TPopupListbox(this);
                pickList_->OnListMouseUp = [this](bool inside) { ListMouseUp(inside); };
            }
            activeList_ = pickList_;
            break;
        case TEditStyle::esDataList:
            if (!dataList_) {
                dataList_ = new TPopupDataList(this);
                dataList_->OnListMouseUp = [this](bool inside) { ListMouseUp(inside); };
            }
            activeList_ = dataList_;
            break;
        default:
            activeList_ = nullptr;
            break;
    }
    // Text margins depend on whether a button is shown.
    BoundsChanged();
    update();
}

void TDBGridInplaceEdit::UpdateContents() {
    TColumn* column = grid_->SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    TEditStyle style = TEditStyle::esSimple;
    bool readOnly = false;
    if (column) {
        readOnly = column->ReadOnly();
        switch (column->ButtonStyle()) {
            case TColumnButtonStyle::cbsEllipsis:
                style = TEditStyle::esEllipsis;
                break;
            case TColumnButtonStyle::cbsNone:
                break;
            // Auto picks a lookup list when the field is a lookup whose key field and dataset can
            // be changed, otherwise a pick list when the column has entries.
            case TColumnButtonStyle::cbsAuto: {
                TField* key = field && field->FieldKind() == fkLookup && field->DataSet()
                                  ? field->DataSet()->FindField(field->KeyFields())
                                  : nullptr;
                const bool keyEditable = key && !key->ReadOnly() && key->DataSet()->CanModify();
                if (keyEditable && !column->ReadOnly()) {
                    // Even an editable lookup key gets the plain editor while the grid is
                    // read-only or its data link is inactive.
                    style = grid_->ReadOnly() || !grid_->DataLink()->Active() ? TEditStyle::esSimple
                                                                              : TEditStyle::esDataList;
                } else if (column->HasPickList() && !column->PickList()->isEmpty() && !column->ReadOnly()) {
                    style = TEditStyle::esPickList;
                }
                // No field of ours refers to another record or holds a nested table, the kinds that
                // would take the ellipsis here.
                break;
            }
        }
    }
    // With no column, the style falls back to simple and the editor is writable.
    SetEditStyle(style);
    setReadOnly(readOnly);
    TInplaceEdit::UpdateContents();
    // The column's font, when there is a column, is set after the base update.
    if (column) setFont(column->Font());
}

void TDBGridInplaceEdit::BoundsChanged() {
    // With flat lines the grid draws no line to the right and below: the editor leaves them room.
    if ((grid_->Options() & dgFlatLines) && !shrinking_) {
        shrinking_ = true;
        resize(width() - 1, height() - 1);
        shrinking_ = false;
    }
    // 2 px of text margin on each side, plus the button width on the button's side. Right-to-left,
    // the left margin totals exactly buttonWidth_ (2 + w - 2).
    int left = 2, right = 2;
    if (editStyle_ != TEditStyle::esSimple) {
        if (layoutDirection() == Qt::RightToLeft)
            left += buttonWidth_ - 2;
        else
            right += buttonWidth_;
    }
    setTextMargins(left, 2, right, 0);
    update();
}

void TDBGridInplaceEdit::paintEvent(QPaintEvent* event) {
    // The base edit paints first; the button is drawn over it.
    TInplaceEdit::paintEvent(event);
    if (editStyle_ == TEditStyle::esSimple) return;
    QPainter painter(this);
    PaintButton(painter);
}

void TDBGridInplaceEdit::PaintButton(QPainter& painter) {
    const QRect button = ButtonRect();
    // The button's colours come from the named system colours, not from the widget palette.
    QPalette pal = palette();
    pal.setColor(QPalette::Button, ToQColor(clBtnFace));
    pal.setColor(QPalette::Light, ToQColor(clBtnHighlight));
    pal.setColor(QPalette::Midlight, ToQColor(cl3DLight));
    pal.setColor(QPalette::Dark, ToQColor(clBtnShadow));
    pal.setColor(QPalette::Shadow, ToQColor(cl3DDkShadow));
    if (editStyle_ == TEditStyle::esEllipsis) {
        // Pressed is a flat fill with a one-pixel dark frame; released is a raised bevel.
        if (pressed_) {
            painter.fillRect(button, pal.button());
            qDrawPlainRect(&painter, button, pal.dark().color(), 1);
        } else {
            qDrawWinButton(&painter, button, pal, false, &pal.button());
        }
        for (const QRect& dot : EllipsisDots(button, pressed_)) painter.fillRect(dot, Qt::black);
        return;
    }
    // The drop-down arrow, greyed while the style has no list to drop.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = button;
    option.palette = pal;
    option.state = QStyle::State_Raised;
    // The enabled state follows whether the current style has a list to drop.
    if (activeList_)
        option.state |= QStyle::State_Enabled;
    else
        option.state &= ~QStyle::State_Enabled;
    if (pressed_) option.state = (option.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
    if (pressed_) {
        painter.fillRect(button, pal.button());
        qDrawPlainRect(&painter, button, pal.dark().color(), 1);
    } else {
        qDrawWinButton(&painter, button, pal, false, &pal.button());
    }
    QStyleOption arrow = option;
    // The arrow is inset 3 px on every side and moves one pixel right and down while pressed.
    arrow.rect = button.adjusted(3, 3, -3, -3).translated(pressed_ ? 1 : 0, pressed_ ? 1 : 0);
    // Without a list, the arrow is drawn in the grey text colour.
    if (!activeList_) arrow.palette.setColor(QPalette::ButtonText, ToQColor(clGrayText));
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

// ---- the lists -------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::OpenList() {
    // Does nothing when a list is already open or the style has none.
    if (listVisible_ || !activeList_) return;
    TColumn* column = grid_->SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    // The list starts at the editor's width; the pick list below may widen it.
    activeList_->setFixedWidth(width());
    // The column's row count, at least 1, or 7 rows without a column.
    const int rows = column ? std::max(1, column->DropDownRows()) : 7;
    int height = 0;
    if (activeList_ == dataList_) {
        dataList_->setPalette(palette());
        dataList_->setFont(font());
        dataList_->SetRowCount(rows);
        // The lookup source is attached to the field's lookup dataset on each opening and detached
        // again in CloseList.
        lookupSource_->SetDataSet(field ? field->LookupDataSet() : nullptr);
        dataList_->SetKeyField(field ? field->LookupKeyFields() : QString());
        dataList_->SetListField(field ? field->LookupResultField() : QString());
        dataList_->SetListSource(lookupSource_.get());
        TField* key = field && field->DataSet() ? field->DataSet()->FindField(field->KeyFields()) : nullptr;
        // The row whose key equals the record's current key value becomes current.
        dataList_->SetKeyValue(key ? key->Value() : QVariant());
        // The lookup list is always `rows` tall: 7 rows of 15 px give 7*15+4 = 109.
        height = rows * dataList_->RowHeight() + kListFrame;
    } else {
        pickList_->setPalette(palette());
        pickList_->setFont(font());
        pickList_->SetItems(column && column->HasPickList() ? *column->PickList() : QStringList());
        // The pick list shrinks to its item count: 3 items with 7 rows of 15 px give 3*15+4 = 49.
        height = std::min<int>(pickList_->count(), rows) * pickList_->ItemHeight() + kListFrame;
        // No row is current unless one matches the field's text exactly, case included.
        pickList_->setCurrentRow(-1);
        if (field && !field->IsNull()) {
            const QString current = field->AsString();
            for (int i = 0; i < pickList_->count(); ++i) {
                if (pickList_->item(i)->text() == current) {
                    pickList_->setCurrentRow(i);
                    break;
                }
            }
        }
        // The list grows to show its widest text whole.
        int widest = 0;
        for (int i = 0; i < pickList_->count(); ++i)
            widest = std::max(widest, pickList_->fontMetrics().horizontalAdvance(pickList_->item(i)->text()));
        // Widest text, plus the frame, plus the focus margin on both sides, plus room for a scroll
        // bar when there are more items than visible rows.
        const int needed = widest + kListFrame +
                           2 * pickList_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
                           (pickList_->count() > rows ? buttonWidth_ : 0);
        // The list only ever widens; it is never narrower than the editor.
        if (needed > width()) pickList_->setFixedWidth(needed);
    }
    // At least the frame's height, so an empty pick list still shows its frame.
    activeList_->setFixedHeight(std::max(height, kListFrame));
    // Just below the editor, in global coordinates, because the list is a top-level window.
    QPoint place = mapToGlobal(QPoint(0, this->height()));
    const QScreen* screen = this->screen();
    // If the list would pass the screen's bottom, it goes above the editor. With the bottom at
    // 1079, the editor ending at y 1000 and a 109-px list: 1109 > 1080, so the list is placed at
    // the editor's top minus 109.
    if (screen && place.y() + activeList_->height() > screen->geometry().bottom() + 1)
        place.setY(mapToGlobal(QPoint(0, 0)).y() - activeList_->height());
    activeList_->move(place);
    activeList_->show();
    listVisible_ = true;
    update();
    // The editor keeps the focus, so keys come here and keyPressEvent forwards them to the list.
    setFocus(Qt::OtherFocusReason);
}

void TDBGridInplaceEdit::CloseList(bool accept) {
    if (!listVisible_) return;
    // Any mouse grab still held from a drag is released before the list hides.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    StopTracking();
    listTakesMouse_ = false;
    QVariant value;
    QListWidget* list = activeList_;
    // The choice is read before hiding. The lookup list gives its current key, possibly invalid;
    // the pick list gives text only when its current item is also selected.
    if (list == dataList_) {
        value = dataList_->KeyValue();
    } else if (list == pickList_ && pickList_->currentItem() && pickList_->currentItem()->isSelected()) {
        value = pickList_->currentItem()->text();
    }
    list->hide();
    listVisible_ = false;
    // Between openings the lookup list is emptied and the lookup source detached.
    if (list == dataList_) dataList_->SetListSource(nullptr);
    lookupSource_->SetDataSet(nullptr);
    update();
    // A cancel stops here, after the list is hidden, and writes nothing.
    if (!accept) return;
    TColumn* column = grid_->SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    if (list == dataList_) {
        TField* key = field && field->DataSet() ? field->DataSet()->FindField(field->KeyFields()) : nullptr;
        // The key is written only when it and its dataset can change; Edit() puts that dataset
        // into edit mode first.
        if (key && !key->ReadOnly() && key->DataSet()->CanModify()) {
            key->DataSet()->Edit();
            key->SetValue(value);
        }
    } else if (value.isValid() && grid_->CanEditModify()) {
        // The chosen text goes in as if typed, so that the grid stores it with the record.
        setText(value.toString());
        // CanEditModify, called just above, has already put the grid's dataset into editing and
        // marked the link modified.
        selectAll();
        // SetEditText only stores the text; UpdateRecord then asks the link to write it to the
        // record.
        grid_->SetEditText(grid_->Col(), grid_->Row(), text());
        grid_->DataLink()->UpdateRecord();
    }
}

// ---- keyboard --------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Keypad keys count as their main keys, and the modifier tests below compare exactly, so this
    // flag is removed.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (editStyle_ == TEditStyle::esPickList || editStyle_ == TEditStyle::esDataList) {
        // With the list open, Enter accepts and Escape cancels, unless Alt is held.
        if (listVisible_ && (enter || key == Qt::Key_Escape) && !(mods & Qt::AltModifier)) {
            CloseList(enter);
            event->accept();
            return;
        }
        // Alt+Up or Alt+Down toggles the list; closing this way accepts the current row.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && (mods & Qt::AltModifier)) {
            if (listVisible_)
                CloseList(true);
            else
                OpenList();
            event->accept();
            return;
        }
        if (listVisible_ && activeList_) {
            // Typing searches the list; it never has the focus, so it is handed the key.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(activeList_, &copy);
            event->accept();
            return;
        }
    } else if (editStyle_ == TEditStyle::esEllipsis && enter && mods == Qt::ControlModifier) {
        // Only Ctrl+Enter, with no other modifier, clicks the ellipsis.
        grid_->EditButtonClick();
        event->accept();
        return;
    }
    TInplaceEdit::keyPressEvent(event);
}

// ---- mouse -----------------------------------------------------------------------------------------------

bool TDBGridInplaceEdit::OverList(const QPointF& globalPos) const {
    // The list is a top-level window, so its geometry is already global and compares directly with
    // the global position.
    return listVisible_ && activeList_ && activeList_->geometry().contains(globalPos.toPoint());
}

void TDBGridInplaceEdit::SendMouseToList(QEvent::Type type, QMouseEvent* event) {
    // Synthesised events go to the viewport, where the list handles mouse input.
    QWidget* target = activeList_->viewport();
    const QPointF local = target->mapFromGlobal(event->globalPosition());
    // Always as the left button; a release reports no buttons held, while a press or move reports
    // the left button held.
    QMouseEvent copy(type, local, event->globalPosition(), Qt::LeftButton,
                     type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                     event->modifiers());
    QCoreApplication::sendEvent(target, &copy);
}

void TDBGridInplaceEdit::mousePressEvent(QMouseEvent* event) {
    // A left press on the button toggles the list: it closes an open one without a choice, or
    // starts tracking and opens a closed one.
    if (event->button() == Qt::LeftButton && editStyle_ != TEditStyle::esSimple &&
        ButtonRect().contains(event->position().toPoint())) {
        if (listVisible_) {
            CloseList(false);
        } else {
            // Tracking lets a drag continue into the list and lets a release over the ellipsis
            // count as a click.
            tracking_ = true;
            TrackButton(event->position().toPoint());
            if (activeList_) OpenList();
        }
        event->accept();
        return;
    }
    // A press anywhere else in the editor cancels an open list before normal text handling.
    if (listVisible_) CloseList(false);
    TInplaceEdit::mousePressEvent(event);
}

void TDBGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base editor never sees a double click that lands on the button.
    if (editStyle_ != TEditStyle::esSimple && ButtonRect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    TInplaceEdit::mouseDoubleClickEvent(event);
}

void TDBGridInplaceEdit::TrackButton(const QPoint& pos) {
    const bool over = ButtonRect().contains(pos);
    // The pressed look follows whether the held pointer is over the button; repainting happens
    // only when that changes.
    if (over != pressed_) {
        pressed_ = over;
        update(ButtonRect());
    }
}

void TDBGridInplaceEdit::StopTracking() {
    // Only an active tracking is ended; the flag and the pressed look are cleared together.
    if (!tracking_) return;
    tracking_ = false;
    pressed_ = false;
    update(ButtonRect());
}

void TDBGridInplaceEdit::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Arrow cursor over the button, text cursor everywhere else.
    setCursor(editStyle_ != TEditStyle::esSimple && ButtonRect().contains(pos) ? Qt::ArrowCursor
                                                                               : Qt::IBeamCursor);
    // Once a drag has passed into the list, every move goes there, so its selection follows the
    // pointer.
    if (listTakesMouse_ && listVisible_) {
        SendMouseToList(QEvent::MouseMove, event);
        return;
    }
    if (tracking_) {
        TrackButton(pos);
        // The first move that reaches the open list ends button tracking and sends a press,
        // starting the list's own drag selection.
        if (OverList(event->globalPosition())) {
            StopTracking();
            listTakesMouse_ = true;
            SendMouseToList(QEvent::MouseButtonPress, event);
        }
        return;
    }
    TInplaceEdit::mouseMoveEvent(event);
}

void TDBGridInplaceEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (listTakesMouse_) {
        // The press went to the list: its release does too, and closes it through ListMouseUp.
        listTakesMouse_ = false;
        // The forwarded release reaches the list's mouseReleaseEvent, whose callback closes the
        // list through ListMouseUp.
        if (listVisible_) SendMouseToList(QEvent::MouseButtonRelease, event);
        return;
    }
    const bool wasPressed = pressed_;
    const bool wasTracking = tracking_;
    StopTracking();
    if (wasTracking) {
        // The ellipsis clicks only when the release comes over the button (pressed_ still true). A
        // drop-down button release does nothing more, and the list stays open.
        if (editStyle_ == TEditStyle::esEllipsis && event->button() == Qt::LeftButton && wasPressed)
            grid_->EditButtonClick();
        return;
    }
    TInplaceEdit::mouseReleaseEvent(event);
}

// Release inside the list accepts; release outside it cancels.
void TDBGridInplaceEdit::ListMouseUp(bool inside) { CloseList(inside); }

// ---- focus -----------------------------------------------------------------------------------------------

void TDBGridInplaceEdit::focusOutEvent(QFocusEvent* event) {
    // An open list never holds the focus: losing it means the user went elsewhere.
    if (listVisible_ && event->reason() != Qt::PopupFocusReason && !ListIsActive(activeList_))
        CloseList(false);
    // Runs after any closing, whatever the reason for the focus loss.
    TInplaceEdit::focusOutEvent(event);
    QWidget* focus = QApplication::focusWidget();
    // With whole-row highlighting, the row is repainted when the focus goes anywhere but the grid.
    if ((grid_->Options() & dgHighlightRow) && focus != grid_) grid_->InvalidateRow(grid_->Row());
}

bool TDBGridInplaceEdit::event(QEvent* event) {
    // Another window took the mouse (a menu, a dialog): the drop-down closes without a choice.
    if (event->type() == QEvent::UngrabMouse ||
        (event->type() == QEvent::WindowDeactivate && !ListIsActive(activeList_))) {
        // Closing cancels; StopTracking also clears a pressed button left from the interrupted
        // drag.
        if (listVisible_) CloseList(false);
        StopTracking();
    }
    return TInplaceEdit::event(event);
}

// ---- the grid's editing hooks ----------------------------------------------------------------------------

TDBGridInplaceEdit* TVnCustomDBGrid::InplaceEdit() const {
    // Null when the grid's editor is not this type.
    return qobject_cast<TDBGridInplaceEdit*>(InplaceEditor());
}

// The grid's factory hook; every editor this grid makes is a TDBGridInplaceEdit.
TInplaceEdit* TVnCustomDBGrid::CreateEditor() { return new TDBGridInplaceEdit(this); }

// A non-zero LayoutLock also keeps the editor from opening.
bool TVnCustomDBGrid::CanEditShow() {
    // The windows' grids are read-only: they never open the editor, whatever their options say.
    return !ReadOnly() && LayoutLock() == 0 && TVnCustomGrid::CanEditShow();
}

bool TVnCustomDBGrid::CanEditAcceptKey(QChar key) {
    // Without an active link or a bound field, every key is refused.
    if (!DataLink()->Active()) return false;
    TColumn* column = SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    if (!field) return false;
    const std::optional<TNumberRule> rule = EditNumberRule();
    // Fields with no numeric rule accept any key.
    if (!rule) return true;
    // The key goes where the editor types it: over its selection (all of the old text when it has
    // just opened) or at its cursor.
    const TInplaceEdit* editor = InplaceEditor();
    const QString typed(key);
    // With the editor visible, the key is checked inside the text it would produce. Otherwise the
    // key alone is checked, as when typing is what opens the editor.
    const QString text = editor && editor->isVisible() ? TextAfterTyping(*editor, typed) : typed;
    return TypingFault(text, *rule) == TNumberFault::None;
}

std::optional<TNumberRule> TVnCustomDBGrid::EditNumberRule() {
    TColumn* column = SelectedColumn();
    const TField* field = column ? column->BoundField() : nullptr;
    // Only plain data fields get a rule, so lookups and other kinds accept any text.
    if (!field || field->FieldKind() != fkData) return std::nullopt;
    const TFieldType type = field->DataType();
    // Integers allow no decimals, currency allows kCurrencyDecimals, and floating types allow any
    // count; other types get no rule.
    if (IsIntegerType(type)) return TNumberRule{0, {}, {}};
    if (type == ftCurrency) return TNumberRule{kCurrencyDecimals, {}, {}};
    if (IsFloatType(type)) return TNumberRule{kAnyDecimals, {}, {}};
    return std::nullopt;
}

bool TVnCustomDBGrid::CanEditModify() {
    if (ReadOnly() || !DataLink()->Active()) return false;
    TColumn* column = SelectedColumn();
    // A missing or read-only column refuses before the dataset is touched.
    if (!column || column->ReadOnly()) return false;
    TField* field = column->BoundField();
    TDataSet* ds = DataLink()->DataSet();
    if (!field || !ds || field->ReadOnly() || !ds->CanModify()) return false;
    // A lookup field is edited through its key field, which must exist and be writable; any kind
    // other than data or lookup is refused.
    if (field->FieldKind() == fkLookup) {
        TField* key = ds->FindField(field->KeyFields());
        if (!key || key->ReadOnly()) return false;
    } else if (field->FieldKind() != fkData) {
        return false;
    }
    const TFieldType type = field->DataType();
    // Blob, memo and graphic fields are never edited in the cell.
    if (type == ftBlob || type == ftMemo || type == ftGraphic) return false;
    // Asking also starts editing. If the dataset does not end up in edit or insert state, the
    // answer is no; otherwise the link is marked modified.
    ds->Edit();
    if (ds->State() != dsEdit && ds->State() != dsInsert) return false;
    DataLink()->Modify();
    return true;
}

int TVnCustomDBGrid::GetEditLimit() {
    TColumn* column = SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    if (!field) return 0;
    const TFieldType type = field->DataType();
    // String fields are limited to the field's size; every other type returns 0.
    return type == ftString || type == ftWideString ? field->Size() : 0;
}

QString TVnCustomDBGrid::GetEditText(int col, int) {
    // The grid's raw column is mapped to a data column; an index out of range gives empty text.
    const int index = RawToDataColumn(col);
    TColumn* column = index >= 0 && index < Columns().Count() ? Columns().ColumnAt(index) : nullptr;
    TField* field = column ? column->BoundField() : nullptr;
    // The text is kept in editText_, which RefreshEditor compares with the field later.
    editText_ = field ? field->AsString() : QString();
    return editText_;
}

// Only the text is kept; the row and column are ignored.
void TVnCustomDBGrid::SetEditText(int, int, const QString& value) { editText_ = value; }

void TVnCustomDBGrid::RefreshEditor(TField* changed) {
    if (!EditorMode() || !InplaceEditor()) return;
    TColumn* column = SelectedColumn();
    TField* field = column ? column->BoundField() : nullptr;
    // A null `changed` means any field; a change to another field leaves the editor alone.
    if (!field || (changed && changed != field)) return;
    // A field still matching the editor's text is not reloaded, so typing in progress is kept.
    if (field->AsString() == editText_) return;
    InvalidateEditor();
    // After the reload the text is left unselected, as long as an editor still exists.
    if (InplaceEditor()) InplaceEditor()->Deselect();
}
