#pragma once

// What the user types, pastes or drops into a one-line entry keeps to what a one-line column holds:
// a tab or a line break becomes a blank and the other control characters are left out, by the same
// rule the runs that read files keep (CleanText), so that a name pasted with a tab never shows a gap
// in a list. A text the program puts in (a stored value shown by a card) stays as it is, and so does
// every part of it the user does not change: one letter typed after a stored tab keeps the tab, so
// that OK never writes a change the user did not make. A multi-line editor (a memo) is no line entry and
// keeps its tabs and line breaks.

#include <QString>

class QLineEdit;

// Gives the entry the one-line rule, unless it has a validator of its own (a number or a date entry
// judges its whole text itself). After each change of the user's (textEdited) the part he put in is
// cleaned, the cursor kept after the same characters, and the entry still counted as changed by the
// user; a handler of textEdited connected later sees the cleaned text.
void KeepOneLine(QLineEdit* edit);

// Whether the entry keeps the one-line rule.
bool KeepsOneLine(const QLineEdit* edit);

// Gives every line entry of the application the rule as it is first shown, whoever made it (a
// window, a list's search line, Qt's own input and file dialogs). Called once, after the
// application object exists.
void InstallOneLineEntries();
