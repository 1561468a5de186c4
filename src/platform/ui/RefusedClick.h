#pragma once

#include <QString>
#include <memory>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

// Swallows the click that took the focus from a field refusing the text it was left with, and
// that click's release: what was clicked (OK) must not act on the value just refused. A press on
// Storno goes through, and `tellUser` turns false: the user is throwing the text away. Every entry
// field that refuses on leaving (numbers, dates) shares it.
void SwallowRefusedClick(std::shared_ptr<bool> tellUser);

// Refuses the text a field is being left with, once the field shows what it holds again: the user
// is told `message` when the focus is back (a box opened in the middle of the move would take it
// once more), the click that took the focus is swallowed, and the field keeps the focus: true. A
// field whose page was hidden cannot keep it: false, the message still comes.
bool RefuseLeaving(QObject* owner, QWidget* field, QLineEdit* edit, const QString& message,
                   const QFocusEvent& focus);

// The keys that leave such a field, so that it judges its text first: Tab, Backtab and Enter.
bool IsLeavingKey(const QKeyEvent& key);
// Refuses a key that would leave the field a text it can never take: the key types nothing, and
// `reason` stands beside the field for a few seconds. A beep alone tells nobody at a computer
// without sound, and a message box for each key would stop the typing.
void RefuseKey(QWidget* field, const QString& reason);
// The text a key types into such a field; empty for a key that types nothing there (a movement,
// a shortcut with Ctrl, Alt or Meta).
QString TypedText(const QKeyEvent& key);
