/*
 * Manages the offer templates in NabSablony. It provides a list over the shared query
 * adqNabSablony, a detail card for adding and editing, deletion, and applying a template to an
 * offer card. PickOfferTemplate opens the query and shows the list, whose add and edit go to
 * EditOfferTemplate. That function locks an existing row and re-shows the card until the code is
 * free and the write succeeds, then passes the row count and new ID to the card session.
 * ChooseOfferTemplate takes a template from the list and asks once per opening before overwriting
 * texts. It then copies the template from the query's current row into the card.
 */
#include "offers/Sablony.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "offers/NabidkaKart.h"
#include "offers/SablonyDetail.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/text/OleDate.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RxSpinEdit.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

constexpr const char* kCaption = "Šablony";
constexpr const char* kTemplateTable = "NabSablony";
constexpr const char* kTemplateSql = "SELECT * FROM NabSablony";
constexpr int kCodeWidth = 79;
constexpr int kNameWidth = 274;
constexpr int kRowHeight = 17;
// The card's "Šablony" asks before overwriting texts at most once per opening of the offer.
constexpr const char* kQuestionAskedProperty = "templateTag";

// The list, the card and ApplyOfferTemplate all work on the current row of this one shared query.
TADOQuery& Templates() { return MainData().adqNabSablony; }

QString RichTextOf(const QTextEdit* edit) { return QString::fromLatin1(DocumentToRtf(*edit->document())); }

// Another template with the code. The code is bound, so a quote in it reaches no other row.
bool TemplateCodeTaken(const QString& code, int ownId) {
    // Reuses the shared free query, which is closed again before returning.
    TADOQuery& q = MainData().adqAgendaFree1;
    q.Close();
    // The row's own ID is left out, so an existing template keeps its code without a conflict. For
    // a new template the ID is 0.
    q.SetSQL("SELECT ID FROM NabSablony WHERE Zkratka = :Zkratka AND ID <> :ID");
    q.Parameters().ParamByName("Zkratka")->Value = code;
    q.Parameters().ParamByName("ID")->Value = ownId;
    q.Open();
    const bool taken = !q.IsEmpty();
    q.Close();
    return taken;
}

void FillCard(TfrmSablonyDetail& card, const TADOQuery& row) {
    card.edtZkratka->setText(row.FieldByName("Zkratka")->AsString());
    card.edtNazev->setText(row.FieldByName("Nazev")->AsString());
    card.edtNadpis->setText(row.FieldByName("Nadpis")->AsString());
    LoadRichText(row.FieldByName("TextPred")->AsString(), card.reTextPred);
    LoadRichText(row.FieldByName("TextZa")->AsString(), card.reTextZa);
    card.chckAutoPlatnostDo->setChecked(row.FieldByName("AutoPlatnostDo")->AsBoolean());
    // The days field can be edited only while automatic validity is checked.
    card.edtAutoPlatnostPocet->setEnabled(card.chckAutoPlatnostDo->isChecked());
    card.edtAutoPlatnostPocet->SetValue(row.FieldByName("AutoPlatnostPocet")->AsInteger());
}

// Writes the card; the rows affected, and the new ID after an insert.
int WriteTemplate(const TfrmSablonyDetail& card, bool isNew, int id, int& newId) {
    const TParamValues values = {
        {"Zkratka", card.edtZkratka->text()},
        {"Nazev", card.edtNazev->text()},
        {"TextPred", RichTextOf(card.reTextPred)},
        {"TextZa", RichTextOf(card.reTextZa)},
        {"Nadpis", card.edtNadpis->text()},
        {"AutoPlatnostDo", card.chckAutoPlatnostDo->isChecked()},
        // The days are kept whether or not the box is checked.
        {"AutoPlatnostPocet", card.edtAutoPlatnostPocet->Value()},
    };
    // Only the ID is written into the SQL, as a number; every entered value is bound as a
    // parameter.
    if (!isNew)
        return MainData().ADOConAgenda.Execute(
            QStringLiteral("UPDATE NabSablony SET Zkratka = :Zkratka, Nazev = :Nazev, TextPred = "
                           ":TextPred, TextZa = :TextZa, Nadpis = :Nadpis, AutoPlatnostDo = "
                           ":AutoPlatnostDo, AutoPlatnostPocet = :AutoPlatnostPocet WHERE ID = %1")
                .arg(id),
            values);
    const int rows = MainData().ADOConAgenda.Execute(
        "INSERT INTO NabSablony (Zkratka, Nazev, TextPred, TextZa, Nadpis, AutoPlatnostDo, "
        "AutoPlatnostPocet) "
        "VALUES (:Zkratka, :Nazev, :TextPred, :TextZa, :Nadpis, :AutoPlatnostDo, :AutoPlatnostPocet)",
        values);
    // The new ID is read only when the insert affected a row; otherwise newId keeps the value it
    // had.
    if (rows != 0) newId = MainData().ADOConAgenda.LastInsertId();
    return rows;
}

}  // namespace

TShowResult PickOfferTemplate(TTemplateListMode mode, bool closeAfter, bool show) {
    TfrmSablony window(ApplicationMainWindow());
    TADOQuery& templates = Templates();
    templates.Close();
    templates.SetSQL(kTemplateSql);
    templates.Open();
    window.SetUse(mode == TTemplateListMode::Pick ? TListUse::Pick : TListUse::Manage);
    // With show false the list is only prepared, and the result is None.
    const TShowResult result = show ? ShowResultOf(window.exec()) : TShowResult::None;
    // Leaving the query open lets the caller read the chosen row; ChooseOfferTemplate closes it
    // itself.
    if (closeAfter) templates.Close();
    return result;
}

int EditOfferTemplate(bool isNew) {
    TADOQuery& templates = Templates();
    TCardSession session;
    // Returns -1 when the session or the lock refuses, and 0 after a cancel or a save.
    if (!session.Begin(true, &templates, QString(), isNew)) return -1;
    TfrmSablonyDetail card(ApplicationMainWindow());
    card.btnOK->setEnabled(true);
    int id = 0;
    QString storedCode;
    if (!isNew) {
        id = templates.FieldByName("ID")->AsInteger();
        if (!session.Lock(RecordLockPath(kTemplateTable, id))) return -1;
        // A read-only session leaves the card viewable, with OK disabled.
        card.btnOK->setEnabled(!session.ReadOnly());
        FillCard(card, templates);
        // The stored code lets an edit that keeps its code skip the uniqueness check.
        storedCode = templates.FieldByName("Zkratka")->AsString();
    }
    int newId = 0;
    int rows = 0;
    for (;;) {
        // A cancel returns without AfterSave, so nothing is written.
        if (card.exec() != QDialog::Accepted) return 0;
        const QString code = card.edtZkratka->text();
        if (isNew || code != storedCode) {
            if (TemplateCodeTaken(code, id)) {
                ShowInformation(QString::fromUtf8(kTemplateCodeTaken).arg(code));
                // The card is shown again with the user's entries kept.
                continue;
            }
        }
        // A database error the write cannot wait out brings the card back as the user left it,
        // like a refused code does.
        if (!SaveKeepingCardOpen([&] { rows = WriteTemplate(card, isNew, id, newId); })) continue;
        break;
    }
    // AfterSave gets the affected row count and, after an insert, the new ID.
    if (!session.AfterSave(templates, rows, newId)) return -1;
    return 0;
}

void ApplyOfferTemplate(TfrmNabidkaKart& card) {
    const TADOQuery& row = Templates();
    LoadRichText(row.FieldByName("TextPred")->AsString(), card.reTextPred);
    LoadRichText(row.FieldByName("TextZa")->AsString(), card.reTextZa);
    card.edtNadpis->setText(row.FieldByName("Nadpis")->AsString());
    if (row.FieldByName("AutoPlatnostDo")->AsBoolean()) {
        // The validity date is the issue date (today if none) plus the stored days. For example,
        // an issue date of the 3rd plus 14 days gives the 17th.
        const TDateTime issued = card.edtDatVystaveni->IsEmpty() ? Date() : card.edtDatVystaveni->Date();
        card.edtDatPlatnost->SetDate(issued + row.FieldByName("AutoPlatnostPocet")->AsInteger());
    }
}

void ResetOfferTemplateQuestion(TfrmNabidkaKart& card) {
    // The value 0 means the overwrite question has not yet been asked in this opening.
    card.btnVyberSablony->setProperty(kQuestionAskedProperty, 0);
}

void ChooseOfferTemplate(TfrmNabidkaKart& card) {
    struct TCloseTemplates {
        // The destructor closes the templates on every way out, since the pick leaves the query
        // open.
        ~TCloseTemplates() { Templates().Close(); }
    } closeAfter;
    // Only OK in the list goes on to apply a template.
    if (PickOfferTemplate(TTemplateListMode::Pick, false, true) != TShowResult::Ok) return;
    QPushButton* button = card.btnVyberSablony;
    const bool textsEmpty =
        card.reTextPred->toPlainText().isEmpty() && card.reTextZa->toPlainText().isEmpty();
    // Asks only when the question has not been asked yet and at least one of the two texts is
    // non-empty.
    if (button->property(kQuestionAskedProperty).toInt() == 0 && !textsEmpty) {
        // Whatever the answer, the question is not asked again in this opening.
        button->setProperty(kQuestionAskedProperty, 1);
        if (!AskQuestion(QString::fromUtf8(kConfirmTemplateOverwrite))) return;
    }
    ApplyOfferTemplate(card);
}

TfrmSablony::TfrmSablony(QWidget* parent)
    : TListDialog(
          Templates(),
          {.name = "frmSablony",
           .caption = QString::fromUtf8(kCaption),
           .gridName = "grSablony",
           .columns = {{"Zkratka", "Zkratka", kCodeWidth}, {"Nazev", QString::fromUtf8("Název"), kNameWidth}},
           .rowHeight = kRowHeight,
           .buttons = {{TStandardButton::OK},
                       {TStandardButton::Vyjmout},
                       {TStandardButton::Storno},
                       {.kind = TStandardButton::Pridat, .gapBefore = true},
                       {TStandardButton::Opravit}},
           .focusGridAfterCard = true,
           .width = 480,
           .height = 360},
          parent) {
    SetUse(TListUse::Manage);
    AddPurchasePriceAction(this);
}

// Always returns 0, whatever the card did.
int TfrmSablony::AddRecord() {
    EditOfferTemplate(true);
    return 0;
}

// Always returns false, whatever the card did.
bool TfrmSablony::EditRecord(int) {
    EditOfferTemplate(false);
    return false;
}

void TfrmSablony::DeleteCurrent() {
    TADOQuery& templates = Templates();
    int standOn = -1;
    const int id = CurrentID();
    // The delete runs only when PrepareRecordDelete agrees. That call also supplies the ID to
    // stand on afterwards.
    if (PrepareRecordDelete(templates, RecordLockPath(kTemplateTable, id), standOn)) {
        // The row is deleted by its ID, the query is requeried, and the cursor moves to the row
        // chosen before the delete.
        MainData().ADOConAgenda.Execute(QStringLiteral("DELETE FROM NabSablony WHERE ID = %1").arg(id));
        RequeryAndLocate(templates);
        templates.Locate("ID", standOn);
    }
}
