// The documents page of the offer card: links to files kept with the offer
// until it is saved. Nothing here writes to the database or copies a file; the
// offer document does both on saving.

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "addressbook/AddressBookApi.h"
#include "core/CommonUtils.h"
#include "core/Session.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// Widths of the grid's three columns: the frozen icon column, the description and the file link.
constexpr int kIconColumnWidth = 16;
constexpr int kDescriptionWidth = 290;
constexpr int kLinkWidth = 251;

}  // namespace

// Builds the documents page: a button bar, a read-only grid over dsTmpDokumenty and a hidden find
// panel under it. The grid's rows change only through EditOfferDocument and btnSmazatDocClick, and
// the returned page is added as a tab of the header by BuildWindow.
QWidget* TfrmNabidkaKart::BuildDocumentsPage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    btnOtevritDoc = AddButton(page, bar, "btnOtevritDoc", QString::fromUtf8("Otevřít dokument"));
    btnPridatDoc = AddButton(page, bar, "btnPridatDoc", QString::fromUtf8("Přidat odkaz"));
    btnOpravitDoc = AddButton(page, bar, "btnOpravitDoc", "Opravit odkaz");
    btnSmazatDoc = AddButton(page, bar, "btnSmazatDoc", "Vyjmout odkaz");
    bar->addStretch();
    // Without auto-default, Enter pressed in the dialog does not press one of these buttons; Enter
    // on the grid reaches btnOtevritDocClick through OnEnterKey instead.
    for (QPushButton* b : {btnOtevritDoc, btnPridatDoc, btnOpravitDoc, btnSmazatDoc})
        b->setAutoDefault(false);

    grDokumenty = new TVnDBGrid(page);
    grDokumenty->setObjectName("grDokumenty");
    grDokumenty->SetReadOnly(true);
    // Whole-row selection and no in-place editing: a link is changed only through the link card,
    // never typed into a cell; title clicks are kept for SortDocumentsByColumn.
    grDokumenty->SetOptions((grDokumenty->Options() | dgRowSelect | dgTitleClicked) & ~dgEditing);
    grDokumenty->SetDataSource(&dsTmpDokumenty);
    // Only the three columns added below show, not any the grid would make for the table's other
    // fields such as ID, CopyFile or SmallIcon.
    grDokumenty->Columns().Clear();
    auto add = [this](const char* field, const QString& title, int width, bool indexed) {
        TColumn* c = grDokumenty->Columns().AddColumn();
        c->SetFieldName(field);
        c->Title()->SetCaption(title);
        c->SetWidth(width);
        c->SetIndexed(indexed);
        return c;
    };
    // The icon column is not indexed, so a click on its title is ignored by SortDocumentsByColumn;
    // description and link can both become the sort key.
    add("Empty", "I", kIconColumnWidth, false)->Title()->SetAlignment(taCenter);
    add("Popis", "Popis", kDescriptionWidth, true)->SetIndexStyle(TColumnIndexStyle::idxAscending);
    add("File", "Odkaz na soubor", kLinkWidth, true);
    // The icon column stays in place; SortDocumentsByColumn moves the column it sorts by to
    // position 1, right after it.
    grDokumenty->SetFrozenCols(1);
    // With default drawing off, every cell goes through DrawDocumentCell, which paints the icon
    // itself and hands the text columns back to the grid's default drawing.
    grDokumenty->SetDefaultDrawing(false);
    grDokumenty->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                           TColumn* c, TGridDrawState state) {
        DrawDocumentCell(canvas, rect, dataColumn, c, state);
    };
    grDokumenty->OnTitleClick = [this](TColumn* c) { SortDocumentsByColumn(c); };
    grDokumenty->OnDblClick = [this](QObject*) { btnOtevritDocClick(); };
    OnEnterKey(grDokumenty, [this] { btnOtevritDocClick(); });
    grDokumenty->OnKeyPress = [this](QObject*, QChar& key) {
        // Printable characters (codes above 31) open the find panel with the character as the
        // search's start and are consumed; Enter, Tab, arrows and other control keys still reach
        // the grid.
        if (key.unicode() > 31) {
            OpenDocumentFind(key);
            key = QChar();
        }
    };

    panDokumentyFind = new QFrame(page);
    panDokumentyFind->setObjectName("panDokumentyFind");
    auto* find = new QHBoxLayout(panDokumentyFind);
    find->setContentsMargins(0, 0, 0, 0);
    edtDokumentyFind = TextEntry(panDokumentyFind, "edtDokumentyFind");
    find->addWidget(edtDokumentyFind);
    find->addStretch();
    panDokumentyFind->hide();
    connect(edtDokumentyFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Ignored while the panel is hidden, for an empty text and before an offer is attached, so
        // that clearing or filling the field moves no row.
        if (!panDokumentyFind->isVisible() || text.isEmpty() || document_ == nullptr) return;
        TMemTable& docs = Documents();
        // FindNearest works on the table's current index; with none set there is no order to
        // search in.
        if (docs.IndexName().isEmpty()) return;
        docs.FindNearest({text});
    });
    // Return closes the panel here; leaving the field closes it too, through the event filter
    // installed below.
    connect(edtDokumentyFind, &QLineEdit::returnPressed, this, &TfrmNabidkaKart::CloseDocumentFind);
    edtDokumentyFind->installEventFilter(this);

    column->addLayout(bar);
    column->addWidget(grDokumenty, 1);
    column->addWidget(panDokumentyFind);

    connect(btnOtevritDoc, &QPushButton::clicked, this, &TfrmNabidkaKart::btnOtevritDocClick);
    connect(btnPridatDoc, &QPushButton::clicked, this, [this] { EditOfferDocument(true); });
    // The edit acts only while rows exist, as UpdateOfferDocButtons enables the button.
    connect(btnOpravitDoc, &QPushButton::clicked, this, [this] {
        if (btnOpravitDoc->isEnabled()) EditOfferDocument(false);
    });
    connect(btnSmazatDoc, &QPushButton::clicked, this, &TfrmNabidkaKart::btnSmazatDocClick);
    return page;
}

// Add stays enabled at all times; open, edit and remove need a current row. Called after every
// add, edit and removal and when the card is filled.
void TfrmNabidkaKart::UpdateOfferDocButtons() {
    const bool rows = document_ != nullptr && !Documents().IsEmpty();
    for (QPushButton* b : {btnOtevritDoc, btnOpravitDoc, btnSmazatDoc}) b->setEnabled(rows);
}

// Gives no value when ResolveDocumentLink does not accept the link for the offer's folder;
// btnOtevritDocClick then warns instead of opening. Needs document_ set.
std::optional<TDocumentLink> TfrmNabidkaKart::ResolveLink(const QString& link) const {
    // The folder is always the card's own offer's. A new offer has no folder
    // before it is saved, so a token link of a new offer names a file in no
    // existing folder (offer numbers start at 1), never in the folder of whatever
    // offer the list stands on.
    return ResolveDocumentLink(link, OfferDocumentFolder(document_->EditedOfferID));
}

// Adds a link (isNew) or edits the current one through the link card; the table row is written
// only when the card is confirmed. A new link is offered a browse at once and the copy option; an
// edited one comes prefilled, without either.
void TfrmNabidkaKart::EditOfferDocument(bool isNew) {
    TMemTable& docs = Documents();
    // The session is told the folder belongs to an offer before the card is shown.
    Session().DocumentFolderMode = TDocumentFolderMode::Offer;
    TLinkCardData card;
    card.DocumentFolder = OfferDocumentFolder(document_->EditedOfferID);
    card.Caption = QString::fromUtf8(kOfferAddLinkCaption);
    card.BrowseEnabled = true;
    card.BrowseAtOnce = true;
    card.CopyVisible = true;
    if (!isNew) {
        card.Description = docs.FieldByName("Popis")->AsString();
        card.Link = docs.FieldByName("File")->AsString();
        card.Caption = QString::fromUtf8(kOfferEditLinkCaption);
        card.BrowseAtOnce = false;
        card.CopyVisible = false;
    }
    // A link into a shared folder turns browsing off and gives the card the offer's folder as the
    // shared one.
    if (IsSharedFolderPath(card.Link)) {
        card.BrowseEnabled = false;
        card.SharedFolder = card.DocumentFolder;
    }
    // A set LinkCardHandler takes the place of the dialog; a refused card leaves the table and the
    // modified flag as they were.
    const bool ok = LinkCardHandler ? LinkCardHandler(card) : ShowOfferLinkCard(card);
    if (ok) {
        SetModified();
        // The scope object lives to the end of the block, so the append or edit and the post run
        // under the index it names, and the grid does not reorder the row while it is being
        // written.
        const TIndexScope unindexed(docs, QString());
        if (isNew) {
            docs.Append();
            // A row not yet in the database is marked by this ID; the offer document decides on
            // saving what to do with it.
            docs.FieldByName("ID")->SetAsInteger(kNotStored);
        } else {
            docs.Edit();
        }
        docs.FieldByName("Popis")->SetAsString(card.Description);
        docs.FieldByName("File")->SetAsString(card.Link);
        // The copy flag is kept with the row for saving, and the icon bytes are stored so
        // DrawDocumentCell can paint them without looking at the file again.
        docs.FieldByName("CopyFile")->SetAsBoolean(card.CopyFile);
        docs.FieldByName("SmallIcon")
            ->SetAsVariant(DocumentLinkIconBytes(card.Link, OfferDocumentFolder(document_->EditedOfferID)));
        docs.Post();
    }
    // Runs whether the card was confirmed or not, so the buttons and the focus are right in both
    // cases.
    UpdateOfferDocButtons();
    grDokumenty->setFocus();
}

void TfrmNabidkaKart::btnOtevritDocClick() {
    // The guard matters for the double click and the Enter key, which reach here even on an empty
    // grid.
    if (!btnOtevritDoc->isEnabled() || Documents().IsEmpty()) return;
    const QString link = Documents().FieldByName("File")->AsString();
    const std::optional<TDocumentLink> resolved = ResolveLink(link);
    if (!resolved) {
        // The warning names both the link and the folder it was judged against; nothing is opened.
        ShowWarning(
            QString::fromUtf8(kLinkLeavesOpen).arg(link, OfferDocumentFolder(document_->EditedOfferID)));
        grDokumenty->setFocus();
        return;
    }
    // The very path that was checked is the one opened.
    const QString& path = resolved->Path;
    // A set OpenDocumentHandler takes the place of opening the file with its program.
    if (OpenDocumentHandler)
        OpenDocumentHandler(path);
    else
        OpenOfferDocument(path);
    grDokumenty->setFocus();
}

void TfrmNabidkaKart::btnSmazatDocClick() {
    // Only the table row goes, after confirmation; no file is touched, and saving carries the
    // removal to the database.
    if (!btnSmazatDoc->isEnabled() || Documents().IsEmpty()) return;
    if (AskQuestion(QString::fromUtf8(kConfirmRemoveLink))) {
        Documents().Delete();
        SetModified();
    }
    UpdateOfferDocButtons();
    grDokumenty->setFocus();
}

// Sorts the documents by a clicked indexed column and moves that column next to the icon. Example:
// a click on "Odkaz na soubor" (index 2) moves it to index 1, the description goes to 2, and the
// table is indexed by File.
void TfrmNabidkaKart::SortDocumentsByColumn(TColumn* column) {
    if (column == nullptr || !column->Indexed()) return;
    TMemTable& docs = Documents();
    // An empty table has no row to bookmark; otherwise the current row is found again after the
    // index changes.
    const TBookmark here = docs.IsEmpty() ? TBookmark() : docs.GetBookmark();
    grDokumenty->Columns().Move(column->Index(), 1);
    grDokumenty->Columns().MarkSortColumn(column);
    docs.SetIndexName(column->FieldName());
    if (!here.isEmpty()) docs.GotoBookmark(here);
    // The cursor goes to the moved column, the first one after the frozen icon column.
    grDokumenty->SetCol(grDokumenty->DataToRawColumn(1));
}

// The find field searches in the description, the column after the icon.
void TfrmNabidkaKart::OpenDocumentFind(QChar typed) {
    // Column 1 is the first column after the frozen icon one, which holds whichever column
    // SortDocumentsByColumn last moved there.
    OpenSearchPanel({panDokumentyFind, edtDokumentyFind, nullptr}, grDokumenty, 1, QString(typed));
}

void TfrmNabidkaKart::CloseDocumentFind() {
    // The grid takes the focus back only when CloseSearchPanel reports that it closed something.
    if (CloseSearchPanel({panDokumentyFind, edtDokumentyFind, nullptr})) grDokumenty->setFocus();
}

void TfrmNabidkaKart::DrawDocumentCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                                       TGridDrawState state) {
    // Default drawing is off, so the background is filled here before anything is drawn on it.
    canvas.fillRect(rect.ToQRect(), canvas.brush());
    if (column->FieldName() == "Empty") {
        QImage icon;
        // The bytes EditOfferDocument stored; missing or unreadable bytes give a null image and
        // leave the cell blank. The icon is drawn unscaled at the cell's top-left corner.
        icon.loadFromData(Documents().FieldByName("SmallIcon")->AsVariant().toByteArray());
        if (!icon.isNull()) canvas.drawImage(rect.Left, rect.Top, icon);
        return;
    }
    grDokumenty->DrawCellDefault(canvas, rect, dataColumn, column, state);
}
