#pragma once

#include "platform/ui/VnDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The choice of what to restore from a backup archive. It only asks: the restore itself is the
// backup window's, and nothing is touched before this window has been confirmed.
class TfrmZalObnov : public TVnDialog {
    Q_OBJECT
public:
    // The open firm's name, the name of the firm in the archive, and which parts the archive holds
    // besides the firm database.
    TfrmZalObnov(const QString& activeFirm, const QString& backupFirm, bool hasGlobal, bool hasLayouts,
                 QWidget* parent = nullptr);

    QLabel* lblAktivniFirma = nullptr;
    QLabel* lblFirmaZeZalohy = nullptr;
    QCheckBox* chckObnovitAgendu = nullptr;
    QCheckBox* chckObnovitGlobal = nullptr;
    QCheckBox* chckObnovitFRM = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnNapoveda = nullptr;

    // What the confirmed choice restores: a part is restored when its box is ticked and the archive
    // holds it.
    bool RestoresFirm() const;
    bool RestoresGlobal() const;
    bool RestoresLayouts() const;

    // Refuses an empty choice, and the parts the user may not restore (the firm database to one who
    // may not set purchase pricing, the main database to one who may not edit users' rights), all
    // in one message; then asks once more, and closes with OK on Yes.
    void btnOkClick();
};

// How every refusal of a restore ends, before anything was touched and after a failure that put
// everything back: the user knows that the restore did not happen, not only why.
inline constexpr const char* kRestoreNotDoneText =
    "Obnova ze záložní kopie nebyla provedena, stávající data zůstala beze změny.";
// %1 the administrator's right as the user card captions it.
inline constexpr const char* kGlobalRestoreRefusedText =
    "Obnova globální databáze ze zálohy přepíše seznam uživatelů i jejich přístupová práva, proto ji může "
    "provést jen uživatel s právem \"%1\".";
