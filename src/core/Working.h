#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

// The one cancel flag of the program is Session().WorkingCancelled.

// The borderless window a long operation shows while it runs.
class TfrmWorking : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWorking(QWidget* parent = nullptr);
    ~TfrmWorking() override;

    // The window made at start-up (or by the first ShowWorking when there is none yet).
    static TfrmWorking* Instance();

    QLabel* lblInfo = nullptr;
    QLabel* lblPrerusit = nullptr;

    // What a click on the interrupt label does.
    void lblPrerusitClick();

    // Puts the text into lblInfo, with the window as high as its lines need.
    void SetInfo(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* frame_ = nullptr;
};

// Shows the working window with the text ("\r" breaks a line) and, when interruptible, the
// interrupt label; show false hides it. Pending events are processed first, and after showing
// once more so that the window is painted before the caller goes on.
void ShowWorking(bool show, const QString& text = QString(), bool interruptible = false);

// The working window for as long as the object lives, hidden again on every way out.
class TWorkingShown {
public:
    // Interruptible: with the interrupt label, whose click sets the cancel flag.
    explicit TWorkingShown(const QString& text, bool interruptible = false);
    ~TWorkingShown() { Hide(); }
    TWorkingShown(const TWorkingShown&) = delete;
    TWorkingShown& operator=(const TWorkingShown&) = delete;
    void Hide();

private:
    bool shown_ = true;
};

// The working window over a wait that lets events go on (a program that answers in its own time),
// for as long as the object lives: with the interrupt label, and the one window that takes clicks
// meanwhile, so that nothing is started behind it. The cancel flag is clear when the wait begins
// and again when it ends; a click on "<zrušit>" sets it, which the waiting code takes as "stop".
class TWorkingWait {
public:
    explicit TWorkingWait(const QString& text);
    ~TWorkingWait();
    TWorkingWait(const TWorkingWait&) = delete;
    TWorkingWait& operator=(const TWorkingWait&) = delete;
};

// The working window's text while a statement waits for another station's write.
inline constexpr const char* kWaitingForStationText = "Probíhá zápis jiné stanice, čekám…";

// Makes every database connection of the program wait for another station's write instead of
// failing, and show after a few seconds that it waits: the working window says so over every
// other window, and its "<zrušit>" stops the wait (the statement then fails and its caller
// reports it). What the window showed before comes back when the wait ends. Installed once at
// start-up; UninstallDatabaseWait takes it away again (for tests).
void InstallDatabaseWait();
void UninstallDatabaseWait();
