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

// What a function that shows a window answers its caller: how the window ended, or NotShown when it
// did not open at all (a user without the right, nothing to show, a phase that only closes). The
// numbers are those of the modal results above, so a stored or logged answer reads the same.
enum class TShowResult : int {
    NotShown = -1,
    None = ModalCode(TModalResult::mrNone),
    Ok = ModalCode(TModalResult::mrOk),
    Cancel = ModalCode(TModalResult::mrCancel),
};

// The answer of a window that ended with exec()'s code.
constexpr TShowResult ShowResultOf(int modalCode) { return static_cast<TShowResult>(modalCode); }
constexpr TShowResult ShowResultOf(TModalResult result) {
    return static_cast<TShowResult>(ModalCode(result));
}
