// Archiving offers in bulk by their date of issue.

#include "offers/MassChangesNabidky.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/Working.h"
#include "platform/db/ADOCommand.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

// Shown word-wrapped under the options, so the user knows archived offers leave only the offer
// list and how to show them again.
const char* const kMassArchiveNote =
    "Doklady spadající do filtru výše budou přesunuty do archivu (nebudou se zobrazovat v seznamu nabídek). "
    "Budete-li chtít v budoucnu archivované doklady znovu zviditelnit, zvolte v seznamu nabídek "
    "Ostatní>Znovu zobrazit seznam nabídek včetně archivovaných.";

}  // namespace

TMassChangesNabidky::TMassChangesNabidky(TMassChangeKind kind) : kind_(kind) {}

bool TMassChangesNabidky::CheckRights() {
    // Any access level ordered at or above ReadOnly refuses the change, so only levels below it in
    // TAccessLevel's order may archive.
    if (Session().CurrentUser.Nabidky_AR >= TAccessLevel::ReadOnly) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    return true;
}

bool TMassChangesNabidky::Execute() {
    if (!CheckRights()) return false;
    TfrmMassChangesNabidky window(*this);
    // The window runs Perform itself from its OK handler, so Accepted means the archiving is
    // already done; Storno or closing the window gives false.
    return window.exec() == QDialog::Accepted;
}

bool TMassChangesNabidky::Perform() {
    // Any other kind does nothing and reports failure, leaving ErrorText as it was.
    if (kind_ == TMassChangeKind::Archiving) return ArchiveOlderThan();
    return false;
}

QString TMassChangesNabidky::ArchiveSql() const {
    // Strictly before the day: offers issued on the chosen day itself stay in the list.
    QString sql = QString("UPDATE Nabidky SET Archivovano = :Archivovano WHERE (DatVystaveni < %1)")
                      .arg(JetDateLiteral(ArchiveDate.value_or(0)));
    // With the option on, offers that have no settlement date stay in the list even when they were
    // issued before the day.
    if (OnlySettled) sql += " AND (DatVyrizeni IS NOT NULL)";
    // The creator prefilter is added last, so the statement changes only the rows AddCreatorFilter
    // lets through for the current user.
    return Session().CurrentUser.AddCreatorFilter(sql);
}

bool TMassChangesNabidky::ArchiveOlderThan() {
    try {
        TADOCommand command;
        command.Connection = &MainData().ADOConAgenda;
        command.SetCommandText(ArchiveSql());
        // The flag goes in as a bound parameter, while the date is written into the text as a
        // literal.
        command.Parameters.ParamByName("Archivovano")->Value = true;
        // One statement for all matching rows; no row count is read, so archiving no offer at all
        // still counts as done.
        command.Execute();
    } catch (const std::exception& e) {
        // btnOKClick shows this text after its own failure heading.
        ErrorText = QString::fromUtf8(kMassArchiveExecuteFailed) + ErrorCauseText(e);
        return false;
    }
    return true;
}

TfrmMassChangesNabidky::TfrmMassChangesNabidky(TMassChangesNabidky& changes, QWidget* parent)
    : TVnDialog(parent), changes_(changes) {
    setObjectName("frmMassChangesNabidky");
    setWindowTitle(QString::fromUtf8(kMassArchiveCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtDatum = new TDateEdit(this);
    edtDatum->setObjectName("edtDatum");
    // Starts empty so that btnOKClick refuses to archive until a date is entered.
    edtDatum->Clear();
    form->addRow(QString::fromUtf8("Hromadně archivovat doklady starší než"), edtDatum);
    layout->addLayout(form);
    chckPouzeVyrizene =
        CheckOption(this, "chckPouzeVyrizene", QString::fromUtf8("pouze již vyřízené či zamítnuté nabídky"));
    chckPouzeVyrizene->setChecked(changes.OnlySettled);
    layout->addWidget(chckPouzeVyrizene);
    auto* note = new QLabel(QString::fromUtf8(kMassArchiveNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMassChangesNabidky::btnOKClick);
}

void TfrmMassChangesNabidky::btnOKClick() {
    // A date still being typed is judged before the offers are archived by it.
    if (!TDateEntry::TakeTexts(this)) return;
    if (edtDatum->IsEmpty()) {
        ShowInformation(QString::fromUtf8(kMassArchiveDateMissing));
        return;
    }
    // Copied into the object only after the checks, so Perform and ArchiveSql read this date.
    changes_.ArchiveDate = edtDatum->Date();
    changes_.OnlySettled = chckPouzeVyrizene->isChecked();
    // Perform catches std::exception itself and returns false, so the working window is closed
    // again on success and failure alike.
    ShowWorking(true, QString::fromUtf8(kMassArchiveWorking));
    const bool done = changes_.Perform();
    ShowWorking(false);
    // On failure the window stays open, so the user can change the date and try again.
    if (!done) {
        ShowError(QString::fromUtf8(kMassArchiveFailed) + changes_.ErrorText);
        return;
    }
    // Accepted only after success, which is what Execute reports as true.
    accept();
}
