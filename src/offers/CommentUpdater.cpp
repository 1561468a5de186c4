// The comment editor of offers.

#include "offers/CommentUpdater.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <exception>

#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/DateFormat.h"
#include "platform/text/MemoText.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

TCommentUpdater::TCommentUpdater(TCommentTarget kind, int recordId) : kind_(kind), recordId_(recordId) {}

// Comment and Locked are reset before reading, so a second call never keeps old values. Only
// offers have Zamek; every other target keeps Locked false. A missing row is no error here: the
// comment stays empty and the result is true, and Save then updates no row.
bool TCommentUpdater::Load() {
    const QString table = CommentTargetTable(kind_);
    const QString columns = kind_ == TCommentTarget::Offer ? "TextKomentare, Zamek" : "TextKomentare";
    try {
        TADOQuery q{&MainData().ADOConAgenda};
        q.SetSQL(QString("SELECT %1 FROM %2 WHERE ID = :ID").arg(columns, table));
        q.Parameters().ParamByName("ID")->Value = recordId_;
        q.Open();
        Comment.clear();
        Locked = false;
        if (!q.IsEmpty()) {
            Comment = q.FieldByName("TextKomentare")->AsString();
            if (kind_ == TCommentTarget::Offer) Locked = q.FieldByName("Zamek")->AsBoolean();
        }
        q.Close();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(kCommentLoadFailed) + ErrorCauseText(e));
        return false;
    }
    return true;
}

// Reads Locked, so it needs Load first. The lock is tested before rights, so a locked offer shows
// the lock message to any user. For offers, ReadOnly and every later TAccessLevel value is
// refused.
bool TCommentUpdater::CheckAllowed() {
    if (Locked) {
        ShowInformation(QString::fromUtf8(kCommentLocked));
        return false;
    }
    if (kind_ == TCommentTarget::Offer && Session().CurrentUser.Nabidky_AR >= TAccessLevel::ReadOnly) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    return true;
}

QString CommentStampLine(TDateTime now, const QString& user) {
    return QString("=== %1 (%2 hod) %3 ===").arg(DateToStr(now), FormatDateTime("hh:nn", now), user);
}

// An empty comment gets the stamp as its first line. Otherwise the stamp starts a new line, e.g.
// "Hi" becomes "Hi", CR LF, the stamp, CR LF, and the trailing break leaves the user a line under
// it.
void TCommentUpdater::AppendStamp(TDateTime now) {
    if (!Comment.isEmpty()) Comment += "\r\n";
    Comment += CommentStampLine(now, Session().CurrentUser.Jmeno) + "\r\n";
}

// Zero rows updated counts as the row being gone. An exception's cause follows the message after a
// space. Nothing is shown here, because the caller reads ErrorText.
bool TCommentUpdater::Save() {
    try {
        TADOCommand command;
        command.Connection = &MainData().ADOConAgenda;
        command.SetCommandText(QString("UPDATE %1 SET TextKomentare = :TextKomentare WHERE ID = :ID")
                                   .arg(CommentTargetTable(kind_)));
        command.Parameters.ParamByName("TextKomentare")->Value = Comment;
        command.Parameters.ParamByName("ID")->Value = recordId_;
        if (command.Execute() == 0) {
            ErrorText = QString::fromUtf8(kExecuteFailed);
            return false;
        }
    } catch (const std::exception& e) {
        ErrorText = QString::fromUtf8(kExecuteFailed) + " " + ErrorCauseText(e);
        return false;
    }
    return true;
}

bool TCommentUpdater::Execute() {
    if (!Load() || !CheckAllowed()) return false;
    // The stamp goes in before the window opens, and showEvent puts the cursor at the end, so the
    // user types under it. After OK the result is true even when Save failed, because that failure
    // is already shown here.
    if (FirmSettings().StampOfferComments) AppendStamp();
    TfrmCommentUpdater window;
    // The memo shows lines; the stored text keeps CR LF.
    window.memTextKomentare->setPlainText(MemoToEdit(Comment));
    if (window.exec() != QDialog::Accepted) return false;
    Comment = MemoToStored(window.memTextKomentare->toPlainText());
    if (!Save()) ShowError(QString::fromUtf8(kCommentSaveFailed) + ErrorText);
    return true;
}

TfrmCommentUpdater::TfrmCommentUpdater(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmCommentUpdater");
    setWindowTitle(QString::fromUtf8(kCommentCaption));
    auto* layout = new QVBoxLayout(this);
    memTextKomentare = MemoEntry(this, "memTextKomentare");
    layout->addWidget(memTextKomentare);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 300);
}

void TfrmCommentUpdater::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    memTextKomentare->setFocus();
    memTextKomentare->moveCursor(QTextCursor::End);
}
