#pragma once

#include <QString>
#include <memory>

class QKeyEvent;

// Swallows the click that took the focus from a field refusing the text it was left with, and
// that click's release: what was clicked (OK) must not act on the value just refused. A press on
// Storno goes through, and `tellUser` turns false: the user is throwing the text away. Every entry
// field that refuses on leaving (numbers, dates) shares it.
void SwallowRefusedClick(std::shared_ptr<bool> tellUser);

// The keys that leave such a field, so that it judges its text first: Tab, Backtab and Enter.
bool IsLeavingKey(const QKeyEvent& key);
// The text a key types into such a field; empty for a key that types nothing there (a movement,
// a shortcut with Ctrl, Alt or Meta).
QString TypedText(const QKeyEvent& key);
