#pragma once

#include <memory>

// Swallows the click that took the focus from a field refusing the text it was left with, and
// that click's release: what was clicked (OK) must not act on the value just refused. A press on
// Storno goes through, and `tellUser` turns false: the user is throwing the text away. Every entry
// field that refuses on leaving (numbers, dates) shares it.
void SwallowRefusedClick(std::shared_ptr<bool> tellUser);
