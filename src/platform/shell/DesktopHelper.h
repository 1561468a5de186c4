#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The desktop's own helpers (xdg-open for files and web addresses, xdg-email for mail) find the
// program the user chose for a thing. They say by their exit code when there is none, and that is
// the one thing the program must not pass over in silence: the user would only see nothing happen.

enum class TDesktopHandOver {
    Taken,         // a program has it, or is showing it now
    UnderWay,      // the helper still runs the program it started: how that ends is told later
    NoHelper,      // the helper itself is not installed or would not start
    NoProgram,     // no program for this kind of thing
    FileNotFound,  // the file named is not there
    Failed,        // the helper or the program it chose failed
};

// Runs the helper with the arguments and gives it a moment to say how it went. One still running
// by then is showing the thing itself (without a desktop the helper runs the program in its own
// foreground); it lives on beside us and cleans up after itself.
TDesktopHandOver HandToDesktop(const QString& helper, const QStringList& arguments);

// What a hand-over watched beyond its first moments needs besides the helper and its arguments.
struct TDesktopWatch {
    // How long the helper may take to say how it went before the hand-over is taken as under way.
    int GraceMs = 0;
    // Asked every moment of that wait: true ends it at once, as if the time had passed.
    std::function<bool()> StopWaiting;
    // Told once how a hand-over under way ended at last (Taken or a failure); never when this
    // program ends first.
    std::function<void(TDesktopHandOver)> LateEnd;
    // Where the output of the helper, and of the program it starts, is written before it reaches the
    // log. Empty: through a pipe. A program that may outlive this one needs a file: once nobody reads
    // the pipe, its next line of output would end it.
    QString OutputFile;
};

// Runs the helper with the arguments and waits for its answer no longer than the grace, the
// caller's events going on meanwhile. A helper that has ended by then gives its answer. One that
// runs on has started the program the user works in (a helper runs a program that was not running
// yet in its own foreground, and ends with it): the answer is UnderWay at once, nothing waits for
// it any more, and the program watches the helper to tell LateEnd how it ended. A helper still
// running when this program ends is stopped; the program it started runs on.
TDesktopHandOver HandToDesktopAndWatch(const QString& helper, const QStringList& arguments,
                                       const TDesktopWatch& watch);

// Hand-overs under way that the program still watches.
[[nodiscard]] int HandOversUnderWay();

// A file's path as a helper gets it among its arguments. The helpers read anything that begins with
// "-" as an option (and "--help" anywhere as a request for help), and they take no "--" to end
// their options: a relative path therefore begins with "./", so that a document named "--help"
// stays a document.
[[nodiscard]] QString DesktopFileArgument(const QString& path);

inline constexpr const char* kDesktopNoMailProgram =
    "V systému není nainstalován žádný poštovní program, e-mail nelze připravit.";
inline constexpr const char* kDesktopCannotOpen =
    "Adresu %1 se nepodařilo otevřít: v systému není program, který by ji zobrazil.";
