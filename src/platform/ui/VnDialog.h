#pragma once

#include <QDialog>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;

// The base of every dialog window of the program (lists, cards, the information window...).
// Minimising a dialog minimises the whole application instead: a modal window left on its own in
// the task bar would hide the window it blocks. A dialog closing with an answer other than Storno
// takes what its numeric fields show: one holding a text it cannot take refuses it first, and the
// dialog stays open.
class TVnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TVnDialog(QWidget* parent = nullptr);
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
};

// The application's main window: the first visible top-level main window, else the first one.
QWidget* ApplicationMainWindow();

// Enables the main window again and minimises every visible top-level window of the program.
void MinimizeApplication();

// Adds the OK and Storno buttons of a card or choice window to `row`, named as the program's tests
// find them ("btnOK", "btnStorno"), Storno closing the dialog as cancelled; what OK does is the
// window's own. With `okTakesEnter` Enter presses OK; without it neither button takes Enter, for
// windows whose editors want Enter for themselves.
void AddOkStornoButtons(QDialog* dialog, QBoxLayout* row, QPushButton*& ok, QPushButton*& storno,
                        bool okTakesEnter);

// Where a window keeps its OK and Storno: at its foot, pushed to the right, as the cards and choice
// windows do; or over its editor, from the left, where the text editors have their toolbar.
enum class TOkStornoPlace { Foot, TopBar };

// Adds a row of its own with the OK and Storno buttons (as AddOkStornoButtons makes them) at the end
// of `layout`, and returns it for the windows that put a button of theirs at its start.
QHBoxLayout* AddOkStornoRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& storno,
                            bool okTakesEnter, TOkStornoPlace place = TOkStornoPlace::Foot);
