/*
 * Loads, checks, saves and deletes one row of the `Zakazka` table and builds the card that edits
 * it. Every operation is gated by the user's `Zakazky_AR` level: Edit turns a read-only level into
 * a view, and ShowDialog refuses no access at all, or a new order at a read-only level. The card
 * fills its fields from the TZakazka and, on OK, writes every field back and calls Save, which
 * validates, then inserts or updates. A date of 0 stands for an empty date and is stored as null,
 * and a null read back becomes 0 again.
 */
#include "offers/Zakazka.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Rowset.h"
#include "platform/text/MemoText.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

constexpr const char* kDateDialogTitle = "Vyberte datum";
constexpr const char* kRatingHint = "(F9)";
constexpr const char* kSelectOrder =
    "SELECT ID, Zkratka, Nazev, Poznamka, Uzavrena, DatumPlanZahajeni, DatumZahajeni, DatumPlanPredani, "
    "DatumPredani, Hodnoceni FROM Zakazka WHERE ID = %1";

// A date of 0 becomes a null QVariant, so an unset date is stored as SQL NULL rather than as a
// zero date.
QVariant DateParam(TDateTime date) { return date != 0 ? QVariant(date) : QVariant(); }

// The inverse of DateParam: a null column reads back as 0, and the card shows it as an empty edit.
TDateTime DateOf(const TField* field) { return field->IsNull() ? 0 : field->AsDateTime(); }

// The current user's level for orders, read fresh on each call.
TAccessLevel OrderLevel() { return Session().CurrentUser.Zakazky_AR; }

}  // namespace

// On failure, OpenRecordRow receives the messages for a failed read and for a missing row, each
// with the ID put into it.
bool TZakazka::Load(int id) {
    TADOQuery query(&MainData().ADOConAgenda);
    if (!OpenRecordRow(query, QString::fromLatin1(kSelectOrder).arg(id), id, kOrderLoadFailed,
                       kOrderNotFound))
        return false;
    ID = query.FieldByName("ID")->AsInteger();
    Zkratka = query.FieldByName("Zkratka")->AsString();
    Nazev = query.FieldByName("Nazev")->AsString();
    Poznamka = query.FieldByName("Poznamka")->AsString();
    Uzavrena = query.FieldByName("Uzavrena")->AsBoolean();
    DatumPlanZahajeni = DateOf(query.FieldByName("DatumPlanZahajeni"));
    DatumZahajeni = DateOf(query.FieldByName("DatumZahajeni"));
    DatumPlanPredani = DateOf(query.FieldByName("DatumPlanPredani"));
    DatumPredani = DateOf(query.FieldByName("DatumPredani"));
    Hodnoceni = query.FieldByName("Hodnoceni")->AsInteger();
    return true;
}

// Returns 0 when no row has the code, and the first row's ID otherwise.
int TZakazka::FindIdByZkratka(const QString& code) {
    // The code is bound: a quote in it cannot end the literal, and Jet compares it without case.
    TADOQuery query(&MainData().ADOConAgenda);
    query.SetSQL("SELECT ID FROM Zakazka WHERE Zkratka = :Zkratka");
    query.Parameters().ParamByName("Zkratka")->Value = code;
    query.Open();
    return query.IsEmpty() ? 0 : query.FieldByName("ID")->AsInteger();
}

bool TZakazka::Validate() {
    // The code is trimmed into the object, so " AB1 " is checked and stored as "AB1".
    Zkratka = Zkratka.trimmed();
    if (Zkratka.isEmpty()) {
        ErrorText = QString::fromUtf8(kOrderNoCode);
        return false;
    }
    if (Nazev.isEmpty()) {
        ErrorText = QString::fromUtf8(kOrderNoName);
        return false;
    }
    // The code is checked for duplicates only for a new order, because an existing order's code
    // cannot be edited on the card.
    if (IsNew && FindIdByZkratka(Zkratka) != 0) {
        ErrorText = QString::fromUtf8(kOrderCodeTaken).arg(Zkratka);
        return false;
    }
    return true;
}

bool TZakazka::Save() {
    // Reset first, so that after a refusal the caller knows the message in ErrorText has not yet
    // been shown.
    ErrorShown = false;
    // A refused order returns false before any statement is built, with ErrorText already set by
    // Validate.
    if (!Validate()) return false;
    TADOCommand command;
    command.Connection = &MainData().ADOConAgenda;
    // IsNew chooses INSERT or UPDATE; only the UPDATE uses the ID, put into the WHERE clause as an
    // integer.
    command.SetCommandText(
        IsNew ? QStringLiteral(
                    "INSERT INTO Zakazka (Zkratka, Nazev, Poznamka, Uzavrena, DatumPlanZahajeni, "
                    "DatumZahajeni, DatumPlanPredani, DatumPredani, Hodnoceni) VALUES (:Zkratka, :Nazev, "
                    ":Poznamka, :Uzavrena, :DatumPlanZahajeni, :DatumZahajeni, :DatumPlanPredani, "
                    ":DatumPredani, :Hodnoceni)")
              : QStringLiteral(
                    "UPDATE Zakazka SET Zkratka = :Zkratka, Nazev = :Nazev, Poznamka = :Poznamka, "
                    "Uzavrena = :Uzavrena, DatumPlanZahajeni = :DatumPlanZahajeni, DatumZahajeni = "
                    ":DatumZahajeni, DatumPlanPredani = :DatumPlanPredani, DatumPredani = :DatumPredani, "
                    "Hodnoceni = :Hodnoceni WHERE ID = %1")
                    .arg(ID));
    TParameters& p = command.Parameters;
    p.ParamByName("Zkratka")->Value = Zkratka;
    p.ParamByName("Nazev")->Value = Nazev;
    p.ParamByName("Poznamka")->Value = Poznamka;
    p.ParamByName("Uzavrena")->Value = Uzavrena;
    // Each date goes through DateParam, so 0 is written as NULL.
    p.ParamByName("DatumPlanZahajeni")->Value = DateParam(DatumPlanZahajeni);
    p.ParamByName("DatumZahajeni")->Value = DateParam(DatumZahajeni);
    p.ParamByName("DatumPlanPredani")->Value = DateParam(DatumPlanPredani);
    p.ParamByName("DatumPredani")->Value = DateParam(DatumPredani);
    p.ParamByName("Hodnoceni")->Value = Hodnoceni;
    // Stays 0 unless Execute returns, because every path out of the catch either rethrows or
    // returns.
    int rows = 0;
    try {
        rows = command.Execute();
    } catch (const EDatabaseError& e) {
        // Another station took the code between the check and the insert, and the unique index
        // refused it: the user hears what the check would have told him a moment later. Any other
        // failure is the caller's to tell with its cause.
        if (!IsNew || e.Failure() != TDatabaseFailure::Constraint || FindIdByZkratka(Zkratka) == 0) throw;
        ErrorText = QString::fromUtf8(kOrderCodeTaken).arg(Zkratka);
        return false;
    }
    // The row count and the save-failure message go to RecordWritten, which gives the final
    // result.
    return RecordWritten(command, rows, kOrderSaveFailed);
}

bool TZakazka::Delete(int id) { return DeleteRow("Zakazka", id, kOrderDeleteFailed); }

bool TZakazka::Add() { return ShowDialog(); }

// The read-only fallback applies only when the caller did not already ask for a view, and its
// message appears before the order is loaded.
bool TZakazka::Edit(int id) {
    if (!ReadOnly && OrderLevel() == TAccessLevel::ReadOnly) {
        ReadOnly = true;
        TUser::ShowReadOnlyMessage();
    }
    return LoadOrTell(id) && ShowDialog();
}

bool TZakazka::Copy(int id) {
    if (!LoadOrTell(id)) return false;
    // The copy is saved as a new row, so the duplicate-code check in Validate applies to it.
    IsNew = true;
    // The copy needs a code of its own.
    Zkratka.clear();
    return ShowDialog();
}

bool TZakazka::ShowDialog() {
    // A read-only user may view an existing order but may neither add one nor copy one, since a
    // copy is new too.
    if (OrderLevel() == TAccessLevel::NoAccess || (OrderLevel() == TAccessLevel::ReadOnly && IsNew)) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    TfrmZakazka card(*this, ApplicationMainWindow());
    // Accepted is reached only through btnOKClick after a successful save.
    return card.exec() == QDialog::Accepted;
}

TfrmZakazka::TfrmZakazka(TZakazka& order, QWidget* parent) : TVnDialog(parent), order_(order) {
    setObjectName("frmZakazka");
    setWindowTitle(QString::fromUtf8(kOrderCardCaption));
    auto* layout = new QVBoxLayout(this);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false, TOkStornoPlace::TopBar);
    connect(btnOK, &QPushButton::clicked, this, &TfrmZakazka::btnOKClick);

    edtZkratka = TextEntry(this, "edtZkratka");
    MakeCodeEdit(edtZkratka, kOrderCodeLength);
    edtNazev = TextEntry(this, "edtNazev", kOrderNameLength);
    // Every date edit is built the same way, differing only in its object name.
    auto date = [this](const char* name) {
        auto* edit = new TDateEdit(this);
        edit->setObjectName(name);
        edit->SetDialogTitle(QString::fromUtf8(kDateDialogTitle));
        return edit;
    };
    edtDatumPlanZahajeni = date("edtDatumPlanZahajeni");
    edtDatumPlanPredani = date("edtDatumPlanPredani");
    edtDatumZahajeni = date("edtDatumZahajeni");
    edtDatumPredani = date("edtDatumPredani");
    chckUzavrena = CheckOption(this, "chckUzavrena", QString::fromUtf8("uzavřená zakázka"));
    curHodnoceni = new TCurrencyEdit(this);
    curHodnoceni->setObjectName("curHodnoceni");
    curHodnoceni->SetDecimalPlaces(0);
    curHodnoceni->setToolTip(QString::fromUtf8(kRatingHint));
    memPoznamka = MemoEntry(this, "memPoznamka");
    memPoznamka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* form = new QFormLayout;
    form->addRow("Zkratka", edtZkratka);
    form->addRow(QString::fromUtf8("Název zakázky"), edtNazev);
    form->addRow(QString::fromUtf8("Plánované zahájení"), edtDatumPlanZahajeni);
    form->addRow(QString::fromUtf8("Plánované předání"), edtDatumPlanPredani);
    form->addRow(QString::fromUtf8("Datum zahájení"), edtDatumZahajeni);
    form->addRow(QString::fromUtf8("Datum předání"), edtDatumPredani);
    form->addRow(QString(), chckUzavrena);
    form->addRow(QString::fromUtf8("Hodnocení"), curHodnoceni);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QString::fromUtf8("Poznámka"), this));
    layout->addWidget(memPoznamka, 1);
    AddPurchasePriceAction(this);
    resize(460, 460);

    ShowStoredText(edtZkratka, order_.Zkratka);
    // The code is editable only while the order is new, so an existing order's code stays fixed.
    edtZkratka->setEnabled(order_.IsNew);
    ShowStoredText(edtNazev, order_.Nazev);
    const std::pair<TDateEdit*, TDateTime> dates[] = {{edtDatumPlanZahajeni, order_.DatumPlanZahajeni},
                                                      {edtDatumPlanPredani, order_.DatumPlanPredani},
                                                      {edtDatumZahajeni, order_.DatumZahajeni},
                                                      {edtDatumPredani, order_.DatumPredani}};
    // A 0 date clears the edit instead of showing the zero date.
    for (const auto& [edit, value] : dates) {
        if (value != 0)
            edit->SetDate(value);
        else
            edit->Clear();
    }
    chckUzavrena->setChecked(order_.Uzavrena);
    // The rating is shown with no decimal places.
    curHodnoceni->SetValue(order_.Hodnoceni);
    memPoznamka->setPlainText(MemoToEdit(order_.Poznamka));
    // A view hides OK and marks its title, so nothing can be saved from it.
    if (order_.ReadOnly) {
        btnOK->setEnabled(false);
        btnOK->hide();
        setWindowTitle(windowTitle() + QString::fromUtf8(kOrderViewSuffix));
    }
}

// Focus goes to the code for a new order, and to the name otherwise, because the code edit is
// disabled for an existing order.
void TfrmZakazka::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    (order_.IsNew ? edtZkratka : edtNazev)->setFocus();
}

void TfrmZakazka::btnOKClick() {
    // Stops a save from a read-only card, where OK is disabled, even when this handler is called
    // directly.
    if (!btnOK->isEnabled()) return;
    // A date still being typed is judged before the order is saved.
    if (!TDateEntry::TakeTexts(this)) return;
    order_.Zkratka = edtZkratka->text();
    order_.Nazev = edtNazev->text();
    // An empty date edit is taken as 0, which DateParam then stores as null.
    auto date = [](const TDateEdit* edit) { return edit->IsEmpty() ? TDateTime(0) : edit->Date(); };
    order_.DatumPlanZahajeni = date(edtDatumPlanZahajeni);
    order_.DatumPlanPredani = date(edtDatumPlanPredani);
    order_.DatumZahajeni = date(edtDatumZahajeni);
    order_.DatumPredani = date(edtDatumPredani);
    order_.Uzavrena = chckUzavrena->isChecked();
    // The value is truncated to an int; with zero decimal places an entered 3 stays 3.
    order_.Hodnoceni = static_cast<int>(curHodnoceni->Value());
    // The note is converted back to its stored form with MemoToStored, the counterpart of
    // MemoToEdit used when it was shown.
    order_.Poznamka = MemoToStored(memPoznamka->toPlainText());
    // A database error the save cannot wait out is told with its cause, and the card stays open with
    // what was typed, as for a refused code.
    bool saved = false;
    if (!SaveKeepingCardOpen([&] { saved = order_.Save(); })) return;
    // A refusal by Save itself, such as an empty or duplicate code, is shown from ErrorText while
    // everything typed stays in place.
    if (!saved) {
        ShowError(order_.ErrorText);
        return;
    }
    // Puts the saved code, trimmed by Validate, back into the field before the card closes.
    ShowStoredText(edtZkratka, order_.Zkratka);
    accept();
}
