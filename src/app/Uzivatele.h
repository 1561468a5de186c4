#pragma once

#include "widgets/ListDialog.h"

class QPushButton;
class TVnDBGrid;

// The list of the program's users, through which an administrator adds, edits and removes them.
// It works on the main database's scratch query adqGlobalFree1, which it opens for its showing
// and closes afterwards.

// What the list answers when it closes.
enum TUserListResult { ulrOk = ModalCode(TModalResult::mrOk), ulrClosed = ModalCode(TModalResult::mrCancel) };

class TfrmUzivatele : public TListDialog {
    Q_OBJECT
public:
    // Mode 0 manages the users (no OK button); mode 1 picks one.
    explicit TfrmUzivatele(int mode, QWidget* parent = nullptr);

    int Tag() const { return tag_; }

    TVnDBGrid* grUzivatele = nullptr;
    QPushButton* btnZavrit = nullptr;

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;

private:
    int tag_;
};

// Opens the user list; the main window's "Seznam uživatelů" uses mode 0. The list's answer
// (TUserListResult), or -1 for a user without the administrator's right.
int ShowUserList(int mode);

inline constexpr const char* kDeleteLoggedInUserText = "Aktuálně přihlášeného uživatele nelze mazat.";
inline constexpr const char* kDeleteUserQuestion = "Opravdu chcete vyjmout označeného uživatele ?";
