#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;

// The base of every dialog window of the program (lists, cards, the information window...).
// Minimising a dialog minimises the whole application instead: a modal window left on its own in
// the task bar would hide the window it blocks. A dialog closing with an answer other than Storno
// takes what its numeric fields show: one holding a text it cannot take refuses it first, and the
// dialog stays open. Every dialog opens inside the screen's free area (see FitIntoWindowArea): one
// whose content cannot shrink to it shows that content scrolled, its buttons below it in reach. So it
// stays while it is open: content that grows (a choice shows a panel, a list gains its rows) and takes
// the window past the area brings it back inside, scrolled where it must be.
class TVnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TVnDialog(QWidget* parent = nullptr);
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Brings the window back inside the area after its layout has grown it past there.
    void KeepInsideAfterGrowth();

    bool scrolls_ = false;
    // The least size the content needed when the window last looked: the window acts on growth only,
    // so that a window the user has moved or sized his own way stays as he left it.
    QSize least_;
    bool refitting_ = false;
};

// The part of the screen a window of the program may take, its frame included: the free area of its
// screen, the desktop's panels left out. Tests put an area of a given screen in its place; the
// previous source is answered, to be put back.
using TWindowAreaSource = std::function<QRect(const QWidget* window)>;
QRect WindowArea(const QWidget* window);
TWindowAreaSource SetWindowAreaSource(TWindowAreaSource source);

// The frame the window manager puts round a top-level window: its own once it has been shown, else
// the frame of another shown window of the program, never less than a usual title bar and border.
QMargins WindowFrame(const QWidget* window);

// Makes the window tall enough for the lines of its texts that break, and, frame included, lie inside
// WindowArea (none when the area is empty): no larger than the area (never below its minimum size)
// and moved in where it stands out, whether it was placed by the program or restored from a stored
// geometry. A maximised or full-screen window is the window manager's.
void FitIntoWindowArea(QWidget* window);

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
