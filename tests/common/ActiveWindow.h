#pragma once

// Where a test meets the window a user works in. The platform makes a window active when it gets
// round to it: the offscreen one a round of events after the window is shown or asked to, a desktop
// when its window manager has answered, and on a busy machine that is later than the next line of a
// test. Keys, clicks and the focus go where a user's would only in the active window, so every test
// that clicks, types or looks at the focus has its window made active here first and waits until
// it is. The waits are for the condition, never for a number of rounds or a time, and each has a
// bound far beyond any load that fails the test instead of hanging it; a test never asserts a time.

#include <gtest/gtest.h>

#include <functional>

class QWidget;

// Lets events through until done answers true; false when it still answers false at the bound.
bool WaitUntil(const std::function<bool()>& done);

// Asks the platform to make the widget's window active, as a user's click on it does, and waits until
// it is, and shown on the screen: the failure names the window. A window hidden or destroyed while it
// is waited for can never get there, so that fails at once.
::testing::AssertionResult MakeActive(QWidget* widget);

// Shows the window and makes it active.
::testing::AssertionResult ShowActive(QWidget* window);

// Puts the focus into the field as a user's click does: its window made active first. A field hidden
// or destroyed meanwhile fails it at once, as a window does.
::testing::AssertionResult FocusOn(QWidget* field);
