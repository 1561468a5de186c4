#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The desktop's own helpers (xdg-open for files and web addresses, xdg-email for mail) find the
// program the user chose for a thing. They say by their exit code when there is none, and that is
// the one thing the program must not pass over in silence: the user would only see nothing happen.

enum class TDesktopHandOver {
    Taken,         // a program has it, or is showing it now
    NoHelper,      // the helper itself is not installed or would not start
    NoProgram,     // no program for this kind of thing
    FileNotFound,  // the file named is not there
    Failed,        // the helper or the program it chose failed
    NotAnswered,   // the caller stopped waiting before the helper said how it went
};

// Runs the helper with the arguments and gives it a moment to say how it went. One still running
// by then is showing the thing itself (without a desktop the helper runs the program in its own
// foreground); it lives on beside us and cleans up after itself.
TDesktopHandOver HandToDesktop(const QString& helper, const QStringList& arguments);

// Runs the helper with the arguments and takes only its own answer: its exit says whether the thing
// was handed over, however long it takes to say so (one that finds no program may look for a good
// while on a busy computer). The caller's events go on meanwhile. stopWaiting, asked every moment,
// ends the wait when it answers true: the result is then NotAnswered, and the helper runs on by
// itself.
TDesktopHandOver HandToDesktopAndWait(const QString& helper, const QStringList& arguments,
                                      const std::function<bool()>& stopWaiting);

// A file's path as a helper gets it among its arguments. The helpers read anything that begins with
// "-" as an option (and "--help" anywhere as a request for help), and they take no "--" to end
// their options: a relative path therefore begins with "./", so that a document named "--help"
// stays a document.
[[nodiscard]] QString DesktopFileArgument(const QString& path);

inline constexpr const char* kDesktopNoMailProgram =
    "V systému není nainstalován žádný poštovní program, e-mail nelze připravit.";
inline constexpr const char* kDesktopCannotOpen =
    "Adresu %1 se nepodařilo otevřít: v systému není program, který by ji zobrazil.";
