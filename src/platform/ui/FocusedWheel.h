#pragma once

// The mouse wheel scrolls what the user looks at. A choice box or a number field under the pointer
// changes with it only once the user has put the focus in that control himself, by a click or the
// keys; over any other such control the wheel goes on to the window round it, which scrolls, and a
// choice the user only scrolled past stays as it was. Nor does the wheel give such a control the
// focus: a turn that only scrolled would otherwise leave the next turn changing the control. A
// read-only number field never changes with the wheel, focused or not, and so never holds it back
// from the window. An open list of choices is a window of its own and keeps scrolling with the
// wheel, and so does every control that only shows more of itself (a grid, a memo).

// Gives every such control of the application the rule, whoever made it (a window, Qt's own
// dialogs), as it is first polished. Called once, after the application object exists.
void InstallFocusedWheel();
