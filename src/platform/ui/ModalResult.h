#pragma once

#include <QDialog>

// How a modal window ended, as the window and its caller agree on it. The values are the ones the
// windows have always handed their callers (1 OK, 2 Cancel), so a caller that still compares the
// number reads the same answer. Qt's own accept() gives mrOk and reject() gives mrNone: a window
// whose Esc must count as Cancel ends itself with mrCancel instead.
enum class TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

static_assert(static_cast<int>(TModalResult::mrOk) == QDialog::Accepted);
static_assert(static_cast<int>(TModalResult::mrNone) == QDialog::Rejected);

// The number exec() answers for the result, for callers that pass it on as an integer.
constexpr int ModalCode(TModalResult result) { return static_cast<int>(result); }

// Ends the modal window with the result.
inline void EndModal(QDialog& window, TModalResult result) { window.done(ModalCode(result)); }
