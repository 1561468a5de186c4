// The main window's side of core and the subsystems: requests that reach it only through hooks.

#include "core/ShellHooks.h"

TShellHooks& ShellHooks() {
    // Plain functions hold no resources, so a static is safe here whatever the order at exit.
    static TShellHooks hooks;
    return hooks;
}

void ShellUpdateNoteText() {
    if (ShellHooks().UpdateNoteText) ShellHooks().UpdateNoteText();
}

void ShellUpdateNoteButtons() {
    if (ShellHooks().UpdateNoteButtons) ShellHooks().UpdateNoteButtons();
}

QString ShellFirmCaption() { return ShellHooks().FirmCaption ? ShellHooks().FirmCaption() : QString(); }

void ShellShowUserName(const QString& name) {
    if (ShellHooks().ShowUserName) ShellHooks().ShowUserName(name);
}

QWidget* ShellMainWindow() { return ShellHooks().MainWindow ? ShellHooks().MainWindow() : nullptr; }
