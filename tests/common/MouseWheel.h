#pragma once

// The mouse wheel turned over a widget as the user's mouse turns it: the window system's event comes
// to the widget's window at the point under the pointer, and the application hands it to the widget
// it finds there and, while that one leaves it ignored, on to its parents. An event sent straight to
// a widget would go to that widget alone.

#include <gtest/gtest.h>

#include <QPoint>

class QWidget;

// Turns the wheel by notches (one notch is 120 eighths of a degree; a negative number turns it
// towards the user, down the content) with the pointer at `at` in the widget, its middle when
// none is given. Fails when the window would hand the event to another widget there (one covering
// it, or the widget out of view).
::testing::AssertionResult TurnWheel(QWidget* over, int notches, QPoint at = QPoint(-1, -1));
