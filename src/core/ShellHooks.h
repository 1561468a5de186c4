#pragma once

#include <QString>
#include <functional>

class QWidget;

// What core and the subsystems ask of the main window. The window lives in app/, above everything
// that asks, so it registers these hooks when it is made and takes them back when it goes. Without
// a window (a test of a subsystem alone, start-up before the window) each request does nothing and
// new top-level windows have no parent.
struct TShellHooks {
    // The desktop shows the current note's text; asked after the note list moved or changed.
    std::function<void()> UpdateNoteText;
    // The note buttons follow the note list: editing, deleting and printing need a note.
    std::function<void()> UpdateNoteButtons;
    // The firm's name as the status panel shows it, which is what a backup is labelled with.
    std::function<QString()> FirmCaption;
    // Shows who is logged in.
    std::function<void(const QString&)> ShowUserName;
    // The window that the program's own top-level windows belong to.
    std::function<QWidget*()> MainWindow;
};

// The hooks of the run; empty until the main window registers its own.
TShellHooks& ShellHooks();

// Each asks its hook when one is registered.
void ShellUpdateNoteText();
void ShellUpdateNoteButtons();
[[nodiscard]] QString ShellFirmCaption();
void ShellShowUserName(const QString& name);
// Null without a main window, which makes a window a top-level one of its own.
[[nodiscard]] QWidget* ShellMainWindow();
