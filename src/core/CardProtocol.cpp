/*
 * Handles a record card from opening to save. Begin checks the right and refreshes the list. Lock
 * takes the record's lock, and when someone else holds it the card opens read-only. SaveRecord
 * writes the row and checks it through SaveFailure, rolling back before showing any error.
 * TCardTransaction requeries the list after a rollback. RunCardSave and SaveKeepingCardOpen wrap a
 * save: the first keeps the card from taking input, the second turns a database error into a
 * message while the card stays open.
 */
#include "core/CardProtocol.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/TableRows.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/Dialogs.h"
#include "widgets/VnScopeGuard.h"

bool TCardSession::Begin(bool hasRight, TADOQuery* list, const QString& stampedTable, bool newRecord) {
    if (!hasRight) {
        ShowInformation(QString::fromUtf8(kAccessDeniedText));
        return false;
    }
    // Without a list there is nothing to refresh. A stamped table whose stamp has not changed also
    // skips the requery.
    if (!list) return true;
    if (!stampedTable.isEmpty() && !ChangeStampDiffers(stampedTable)) return true;
    // A record that has vanished stops only an existing card; a new-record card goes on.
    if (RequeryAndLocate(*list) != 0 && !newRecord) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return false;
    }
    return true;
}

bool TCardSession::Lock(const QString& lockPath) {
    // Reset on every call, so a session reused for another lock does not stay read-only.
    readOnly_ = false;
    switch (lock_.Take(lockPath)) {
        case TRecordLock::Taken:
            return true;
        case TRecordLock::InUse:
            ShowInformation(QString::fromUtf8(kRecordInUseText));
            readOnly_ = true;
            return true;
        // Failed answers false without a message from this code.
        case TRecordLock::Failed:
            break;
    }
    return false;
}

bool TCardSession::AfterSave(TADOQuery& list, int rowsAffected, int newId) {
    const QString failure = SaveFailure(list, rowsAffected, newId);
    if (failure.isEmpty()) return true;
    ShowError(failure);
    return false;
}

QString TCardSession::SaveFailure(TADOQuery& list, int rowsAffected, int newId) {
    // Checked first: with no row affected the list is not requeried at all.
    if (rowsAffected == 0) return QString::fromUtf8(kSaveFailedText);
    RequeryAndLocate(list);
    // For an update newId is 0, so the list is only requeried. For example, updating ID 12 with 1
    // row affected gives an empty answer.
    if (newId != 0 && !list.Locate("ID", newId)) return QString::fromUtf8(kNewRecordNotFoundText);
    return QString();
}

TCardTransaction::TCardTransaction(TADOQuery& list) : TTransaction(*list.Connection()) {
    // Captures the list by reference, so the list must outlive the transaction. An inactive list
    // is left alone.
    AfterRollback = [&list] {
        if (list.Active()) RequeryAndLocate(list);
    };
}

int TCardSession::SaveRecord(TTransaction& transaction, TADOQuery& list, const QString& table,
                             const TParamValues& values, bool add, int id) {
    TADOConnection& con = *list.Connection();
    const int rows = add ? InsertRow(con, table, values) : UpdateRow(con, table, values, id);
    // LastInsertId is read only after an insert that affected a row.
    const int newId = add && rows > 0 ? con.LastInsertId() : 0;
    const QString failure = SaveFailure(list, rows, newId);
    if (failure.isEmpty()) return add ? newId : id;
    // Rolled back before the message, so no other station waits while the user reads it.
    transaction.Rollback();
    ShowError(failure);
    return 0;
}

bool PrepareRecordDelete(TADOQuery& list, const QString& lockPath, int& standOnId) {
    // Set to -1 first, so every refusal leaves it at -1.
    standOnId = -1;
    if (RequeryAndLocate(list) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return false;
    }
    if (TestRecordLock(lockPath)) {
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return false;
    }
    standOnId = GetIDAfterDelete(list, "ID");
    return true;
}

void ShowSaveFailure(const EDatabaseError& error) {
    ShowError(QString::fromUtf8(kSaveNotDoneText).arg(DatabaseFailureText(error)));
}

bool RunCardSave(QWidget* card, const std::function<bool()>& save) {
    // No save means the card simply closes.
    if (!save) return true;
    // Held by a QPointer, so a focus widget destroyed during the save is not touched.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    card->setEnabled(false);
    // The guard re-enables the card and restores focus on every exit, including an exception
    // thrown by save.
    const TScopeGuard enable([&] {
        card->setEnabled(true);
        if (focused) focused->setFocus();
    });
    return save();
}

bool SaveKeepingCardOpen(const std::function<void()>& save) {
    // Only EDatabaseError is caught here; any other exception propagates.
    try {
        save();
        return true;
    } catch (const EDatabaseError& error) {
        // The save is over: its working window must not stand over the message. Hidden without
        // pumping messages, so nothing else runs between the failure and the card coming back.
        TfrmWorking::Instance()->hide();
        ShowSaveFailure(error);
        return false;
    }
}
