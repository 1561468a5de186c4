/*
 * Lists the rows of `VolnyText` in a TListDialog and uses that list as the picker for text fields.
 * TVolnyTextList owns the query; ShowDialog reopens it, stands on SelectedID and runs
 * TfrmVolnyTextList over it. Each add, edit, copy or delete in the window works on a fresh
 * TVolnyText that receives the list's PlainTarget. KeepChoice writes the current row's ID back
 * into the list. PickFreeText and PutFreeText then load the chosen text and put it into a rich or
 * a plain editor.
 */
#include "offers/VolnyTextList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "offers/VolnyText.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr const char* kCaption = "Volné texty";
constexpr int kNameWidth = 624;
constexpr int kRowHeight = 17;

}  // namespace

TVolnyTextList::TVolnyTextList() : query_(std::make_unique<TADOQuery>(&MainData().ADOConAgenda)) {}

TVolnyTextList::~TVolnyTextList() = default;

bool TVolnyTextList::ShowDialog() {
    // Closing and reopening on every showing makes the list reflect texts added or deleted since
    // it was last shown.
    query_->Close();
    query_->SetSQL("SELECT ID, Nazev FROM VolnyText");
    query_->Open();
    // 0 means no row to preselect.
    if (SelectedID != 0) query_->Locate("ID", SelectedID);
    TfrmVolnyTextList window(*this, ApplicationMainWindow());
    return window.exec() == kResultOk;
}

TfrmVolnyTextList::TfrmVolnyTextList(TVolnyTextList& list, QWidget* parent)
    : TListDialog(list.Query(),
                  {.name = "frmVolnyTextList",
                   .caption = QString::fromUtf8(kCaption),
                   .columns = {{"Nazev", QString::fromUtf8("Název"), kNameWidth}},
                   .rowHeight = kRowHeight,
                   .buttons = RecordListButtons(QString::fromUtf8("Přidat nový volný text")),
                   .busy = TListBusy::Hourglass,
                   .help = QString::fromUtf8(kFreeTextListHelp),
                   .width = 820,
                   .height = 420},
                  parent),
      list_(list) {
    AddPurchasePriceAction(this);
}

// Copies the current row's ID into the list object, where the caller reads it after the window has
// closed.
void TfrmVolnyTextList::KeepChoice() { list_.SelectedID = CurrentID(); }

int TfrmVolnyTextList::AddRecord() {
    TVolnyText text;
    text.PlainTarget = list_.PlainTarget;
    // Returns the text's ID when the card closed with OK, and 0 when it was cancelled.
    return text.Add() ? text.ID : 0;
}

bool TfrmVolnyTextList::EditRecord(int id) {
    TVolnyText text;
    text.PlainTarget = list_.PlainTarget;
    return text.Edit(id);
}

int TfrmVolnyTextList::CopyRecord(int id) {
    TVolnyText text;
    text.PlainTarget = list_.PlainTarget;
    return text.Copy(id) ? text.ID : 0;
}

bool TfrmVolnyTextList::DeleteRecord(int id) {
    TVolnyText text;
    if (text.Delete(id)) return true;
    // When ErrorShown is set, Delete has already shown a message, so it is not shown a second
    // time.
    if (!text.ErrorShown) ShowError(text.ErrorText);
    return false;
}

bool PickFreeText(bool plainTarget, TVolnyText& chosen) {
    TVolnyTextList list;
    list.PlainTarget = plainTarget;
    if (!list.ShowDialog()) return false;
    // The text is loaded again after it was picked, because it may have been deleted in the
    // meantime; ErrorText then explains why.
    if (chosen.Load(list.SelectedID)) return true;
    ShowError(chosen.ErrorText);
    return false;
}

bool PutFreeText(QTextEdit* edit, bool append) {
    TVolnyText chosen;
    // A rich editor picks with PlainTarget false, so the card shows no warning about lost
    // formatting.
    if (!PickFreeText(false, chosen)) return false;
    if (!append) {
        LoadRichText(chosen.MemoText, edit);
        return true;
    }
    // The stored text keeps its own formatting where it lands.
    QTextEdit loaded;
    LoadRichText(chosen.MemoText, &loaded);
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // The appended text starts on a new paragraph after the existing content, and the editor's
    // cursor is moved to its end.
    cursor.insertBlock();
    cursor.insertFragment(QTextDocumentFragment(loaded.document()));
    edit->setTextCursor(cursor);
    return true;
}

bool PutFreeText(QPlainTextEdit* edit, bool append) {
    TVolnyText chosen;
    // A plain editor picks with PlainTarget true, so the card warns that formatting will be lost,
    // and only the plain text is inserted.
    if (!PickFreeText(true, chosen)) return false;
    if (append)
        edit->appendPlainText(chosen.GetPlainText());
    else
        edit->setPlainText(chosen.GetPlainText());
    return true;
}
