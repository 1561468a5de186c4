/*
 * Lists the rows of `Zakazka` in a TListDialog and uses that list to pick an order's code.
 * ShowDialog refuses users without access, reopens the query and stands on SelectedZkratka if it
 * is set, or otherwise on SelectedID. KeepChoice records both the ID and the code of the current
 * row. PickOrderCode and ShowOrderDetail work through order codes: one returns the chosen code,
 * the other finds an order by its code and opens its card.
 */
#include "offers/ZakazkaList.h"

#include <QApplication>

#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "offers/Zakazka.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr const char* kCaption = "Seznam zakázek";
constexpr int kCodeWidth = 92;
constexpr int kNameWidth = 426;
constexpr int kDateWidth = 95;
constexpr int kRowHeight = 17;

}  // namespace

TZakazkaList::TZakazkaList() : query_(std::make_unique<TADOQuery>(&MainData().ADOConAgenda)) {}

TZakazkaList::~TZakazkaList() = default;

bool TZakazkaList::ShowDialog() {
    // Without access the user gets a message and the list is not opened.
    if (Session().CurrentUser.Zakazky_AR == TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    query_->Close();
    query_->SetSQL("SELECT ID, Zkratka, Nazev, DatumZahajeni FROM Zakazka");
    query_->Open();
    // A code takes precedence over an ID, and it is located without regard to case.
    if (!SelectedZkratka.isEmpty())
        query_->Locate("Zkratka", SelectedZkratka, loCaseInsensitive);
    else if (SelectedID != 0)
        query_->Locate("ID", SelectedID);
    TfrmZakazkaList window(*this, ApplicationMainWindow());
    return window.exec() == kResultOk;
}

TfrmZakazkaList::TfrmZakazkaList(TZakazkaList& list, QWidget* parent)
    : TListDialog(list.Query(),
                  {.name = "frmZakazkaList",
                   .caption = QString::fromUtf8(kCaption),
                   .columns = {{"Zkratka", "Zkratka", kCodeWidth},
                               {"Nazev", QString::fromUtf8("Název zakázky"), kNameWidth},
                               {"DatumZahajeni", QString::fromUtf8("Datum zahájení"), kDateWidth}},
                   .rowHeight = kRowHeight,
                   .buttons = RecordListButtons(QString::fromUtf8("Přidat novou zakázku")),
                   .busy = TListBusy::Hourglass,
                   .width = 780,
                   .height = 420},
                  parent),
      list_(list) {
    AddPurchasePriceAction(this);
}

void TfrmZakazkaList::KeepChoice() {
    list_.SelectedID = CurrentID();
    // The code is read from the query's current row, the same row that CurrentID reports.
    list_.SelectedZkratka = list_.Query().FieldByName("Zkratka")->AsString();
}

int TfrmZakazkaList::AddRecord() {
    TZakazka order;
    // Returns the new order's ID when the card closed with OK, and 0 when it was cancelled or
    // refused.
    return order.Add() ? order.ID : 0;
}

bool TfrmZakazkaList::EditRecord(int id) {
    TZakazka order;
    return order.Edit(id);
}

int TfrmZakazkaList::CopyRecord(int id) {
    TZakazka order;
    return order.Copy(id) ? order.ID : 0;
}

// Only a Full level may delete; any other level gets the no-rights message and false.
bool TfrmZakazkaList::MayDelete() {
    if (Session().CurrentUser.Zakazky_AR == TAccessLevel::Full) return true;
    TUser::ShowNoRightsMessage();
    return false;
}

bool TfrmZakazkaList::DeleteRecord(int id) {
    TZakazka order;
    // Offers of the deleted order keep its code.
    if (order.Delete(id)) return true;
    // When ErrorShown is set, Delete has already shown a message, so it is not shown a second
    // time.
    if (!order.ErrorShown) ShowError(order.ErrorText);
    return false;
}

std::optional<QString> PickOrderCode(const QString& current) {
    TZakazkaList list;
    list.SelectedZkratka = current;
    // nullopt when the user lacks access or cancelled; otherwise the code of the row kept by
    // KeepChoice.
    if (!list.ShowDialog()) return std::nullopt;
    return list.SelectedZkratka;
}

std::optional<QString> ShowOrderDetail(const QString& code) {
    // A wait cursor is shown only while the code is looked up, and it is restored before any
    // message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int id = TZakazka::FindIdByZkratka(code);
    QApplication::restoreOverrideCursor();
    if (id == 0) {
        ShowError(QString::fromUtf8(kOrderGone));
        return std::nullopt;
    }
    TZakazka order;
    // The card must close with OK for a code to come back; a cancelled card, or a read-only view
    // with its OK hidden, gives nullopt.
    if (!order.Edit(id)) return std::nullopt;
    // The code as Validate stored it after trimming.
    return order.Zkratka;
}
