#pragma once

// Every one-line entry of the program holds what a one-line column holds, however the text comes
// in: typed, pasted, dropped or put in by the program. A tab or a line break becomes a blank and
// the other control characters are left out, by the same rule the runs that read files keep
// (CleanText), so that a name pasted with a tab never shows a gap in a list. A text a card shows as
// stored (ShowStoredText) is the one exception: it stays as stored until the user changes the entry.
// A multi-line editor (a memo) is no line entry and keeps its tabs and line breaks.

#include <QValidator>

class QLineEdit;

// The text of a one-line entry as it may stand, the cursor kept after the same characters.
void CleanLineText(QString& text, int& cursor);

// A validator that cleans its entry's text with CleanLineText.
class TOneLineValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Gives the entry the one-line rule, unless it has a validator of its own: a number or a date entry
// judges its whole text itself, and keeps to the same rule where it takes any text.
void KeepOneLine(QLineEdit* edit);

// Gives every line entry of the application the rule as it is first shown, whoever made it (a
// window, a list's search line, Qt's own input and file dialogs). Called once, after the
// application object exists.
void InstallOneLineEntries();
