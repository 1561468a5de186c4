#pragma once

#include "platform/ui/ModalResult.h"
#include "widgets/ListDialog.h"

class QPushButton;
class TVnDBGrid;

// The list of the program's users, through which an administrator adds, edits and removes them.
// It works on the main database's scratch query adqGlobalFree1, which it opens for its showing
// and closes afterwards.

class TfrmUzivatele : public TListDialog {
    Q_OBJECT
public:
    // Managed, the list has no OK button; picking, OK takes the user on the row.
    explicit TfrmUzivatele(TListUse use, QWidget* parent = nullptr);

    TVnDBGrid* grUzivatele = nullptr;
    QPushButton* btnZavrit = nullptr;

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;
};

// Opens the user list; the main window's "Seznam uživatelů" manages the users with it. How it closed,
// or NotShown to a user without the administrator's right, who is told that it is the right he lacks.
TShowResult ShowUserList(TListUse use);

// %1 the administrator's right as the user card captions it.
inline constexpr const char* kUserListRefusedText =
    "Seznam uživatelů může otevřít jen uživatel s právem \"%1\".";

inline constexpr const char* kDeleteLoggedInUserText = "Aktuálně přihlášeného uživatele nelze mazat.";
inline constexpr const char* kDeleteUserQuestion = "Opravdu chcete vyjmout označeného uživatele ?";
