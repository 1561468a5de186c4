/*
 * Lists, searches, sorts and edits the postal-code table Mista through one shared query,
 * MainData().adqGlobalFree1, which the list dialog, the picker and the town look-up all reuse.
 * ShowPostalCodeList fills that query and restores the sort and row kept in Session. It then moves
 * to the code typed on the card and runs the dialog, and afterwards stores the current ID and sort
 * back in Session. Codes are compared with spaces removed, so a code typed with a blank finds the
 * same row.
 */
#include "addressbook/Psc.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "addressbook/PscDetail.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Seznam PSČ";
constexpr int kPscColumnWidth = 60;
constexpr int kMistoColumnWidth = 360;

// Each function here works on this one query, so opening the list or looking up a town closes and
// refills whatever it held.
TADOQuery& PostalCodes() { return MainData().adqGlobalFree1; }

}  // namespace

TfrmPsc::TfrmPsc(QWidget* parent)
    : TListDialog(PostalCodes(),
                  {.name = "frmPsc",
                   .caption = QString::fromUtf8(kCaption),
                   .gridName = "grPsc",
                   .columns = {{"PSC", QString::fromUtf8("PSČ"), kPscColumnWidth},
                               {"Misto", QString::fromUtf8("Místo"), kMistoColumnWidth}},
                   .buttons = CodeListButtons(),
                   .enter = TListEnter::AsDoubleClick,
                   .focusGridAfterCard = true,
                   .width = 560,
                   .height = 420},
                  parent) {
    grList->SetOptions(grList->Options() | dgTitleClicked);
    // Both columns sort the list.
    for (int i = 0; i < 2; ++i) grList->Columns().ColumnAt(i)->SetIndexed(true);

    const TSearchPanel search = MakeSearchPanel(this, "panHledat", "edtHledat", "lblHledat",
                                                QString::fromUtf8(kPostalCodeSearchHint));
    panHledat = search.panel;
    edtHledat = search.edit;
    lblHledat = search.hint;
    // Each keystroke moves the grid to the typed text within the field the list is sorted by; when
    // there is no field to search, nothing moves.
    connect(edtHledat, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString field = SearchField();
        if (!field.isEmpty()) LocateTyped(grList, field, text);
    });
    GridColumn()->insertWidget(0, panHledat);
    // The search edit comes right after the grid, as it stands above it.
    setTabOrder(grList, edtHledat);

    AttachSearchPanel(grList, search, 0);
    grList->OnTitleClick = [this](TColumn* column) { SortByColumn(column); };
    AddPurchasePriceAction(this);
}

int TfrmPsc::AddRecord() {
    EditPostalCode(true);
    return 0;
}

bool TfrmPsc::EditRecord(int) {
    EditPostalCode(false);
    return false;
}

void TfrmPsc::DeleteCurrent() {
    TADOQuery& list = PostalCodes();
    // PrepareRecordDelete is handed standOn, and after the delete and requery the list moves to
    // that ID.
    const int id = CurrentID();
    int standOn = -1;
    // The table is everybody's, but deleting one code is no bulk change: it goes without a question.
    if (PrepareRecordDelete(list, GlobalRecordLockPath("Mista", id), standOn)) {
        TADOCommand& command = MainData().adcGlobal1;
        command.SetCommandText("DELETE FROM Mista WHERE ID = :ID");
        command.Parameters.ParamByName("ID")->Value = id;
        command.Execute();
        RequeryAndLocate(list);
        list.Locate("ID", standOn);
    }
}

bool TfrmPsc::MarkSortColumn(const QString& sortField) { return grList->Columns().MarkSortField(sortField); }

void TfrmPsc::SortByColumn(TColumn* column) {
    TADOQuery& list = PostalCodes();
    if (!list.Active()) return;
    // The ID is taken before sorting so the same row stays current afterwards; an empty list gives
    // 0, which skips the final Locate.
    const int id = list.IsEmpty() ? 0 : list.FieldByName("ID")->AsInteger();
    const QString field = column->FieldName();
    column->SetIndex(0);
    list.SetSort(field);
    // Fields are marked in upper case, the form Session keeps the sort in: "Misto" is marked as
    // "MISTO".
    MarkSortColumn(field.toUpper());
    if (id != 0) list.Locate("ID", id);
}

QString TfrmPsc::SearchField() const {
    // Takes the first sort field without its direction: a sort of "Misto DESC;PSC" gives "Misto".
    // With no sort it uses the first column's field, or an empty field when there are no columns.
    const QString sort = PostalCodes().Sort();
    if (!sort.isEmpty()) return sort.section(u';', 0, 0).section(u' ', 0, 0);
    return grList->Columns().Count() > 0 ? grList->Columns().ColumnAt(0)->FieldName() : QString();
}

namespace {

// Moves the list to the first code, in the list's order, that begins with the typed one; stays where
// it is when there is none.
void LocatePostalCode(TADOQuery& list, const QString& typed) {
    const QString code = RemoveBlanks(typed.trimmed());
    if (code.isEmpty() || list.IsEmpty()) return;
    // A typed "602 00" matches a stored "60200" or "602 00", and the first match in the current
    // sort order wins; with no match the bookmark puts the list back where it stood.
    const TBookmark here = list.GetBookmark();
    list.DisableControls();
    list.First();
    while (!list.Eof() && !RemoveBlanks(list.FieldByName("PSC")->AsString()).startsWith(code)) list.Next();
    if (list.Eof()) list.GotoBookmark(here);
    list.EnableControls();
}

}  // namespace

TShowResult ShowPostalCodeList(TListUse use, bool closeAfter, const QString& postalCode) {
    TWorkingShown working(QString::fromUtf8(kPostalCodeListLoading));
    TfrmPsc window(ApplicationMainWindow());
    // A stored sort that no column shows is dropped, so SetSort below gets an empty sort rather
    // than an unknown field.
    if (!window.MarkSortColumn(Session().LastPostalCodeSort)) Session().LastPostalCodeSort.clear();
    TADOQuery& list = PostalCodes();
    list.Close();
    list.SetSQL("SELECT * FROM Mista");
    list.Open();
    // The sort is set before both Locates, and the prefix search overrides the remembered row only
    // when postalCode matches some code.
    list.SetSort(Session().LastPostalCodeSort);
    list.Locate("ID", Session().LastPostalCodeID);
    LocatePostalCode(list, postalCode);
    window.SetUse(use);
    working.Hide();
    const TShowResult result = ShowResultOf(window.exec());
    if (!list.IsEmpty()) Session().LastPostalCodeID = list.FieldByName("ID")->AsInteger();
    Session().LastPostalCodeSort = list.Sort().toUpper();
    // Left open, the query still stands on the chosen row, which PickPostalCode reads before
    // closing it.
    if (closeAfter) list.Close();
    return result;
}

QString RemoveBlanks(const QString& text) {
    QString plain = text;
    // Only U+0020 is removed: "602 00" becomes "60200", while tabs stay.
    plain.remove(u' ');
    return plain;
}

QString LookupTownByPostalCode(const QString& postalCode) {
    const QString code = RemoveBlanks(postalCode.trimmed());
    if (code.isEmpty()) return {};
    TADOQuery& query = PostalCodes();
    // Closing here drops whatever the shared query held, an open list's rows included.
    query.Close();
    // The code is bound: a quote typed into the field must not end the statement's text. Codes are
    // kept without blanks; one written with a blank by an older version is found all the same.
    query.SetSQL("SELECT * FROM Mista WHERE Replace(PSC, ' ', '') = :PSC");
    query.Parameters().ParamByName("PSC")->Value = code;
    query.Open();
    const QString town = query.IsEmpty() ? QString() : query.FieldByName("Misto")->AsString();
    query.Close();
    return town;
}

void PickPostalCode(QLineEdit* postalCode, QLineEdit* town) {
    if (ShowPostalCodeList(TListUse::Pick, false, postalCode->text()) == TShowResult::Ok) {
        postalCode->setText(PostalCodes().FieldByName("PSC")->AsString());
        town->setText(PostalCodes().FieldByName("Misto")->AsString());
    }
    PostalCodes().Close();
}

void FillTownFromPostalCode(QLineEdit* postalCode, QLineEdit* town) {
    // A town the user typed is never overwritten; only an empty one is filled, and an unknown code
    // leaves it empty.
    if (!postalCode->text().isEmpty() && town->text().isEmpty())
        town->setText(LookupTownByPostalCode(postalCode->text()));
}
