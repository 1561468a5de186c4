#include "platform/shell/DesktopHelper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtGlobal>

namespace {

// Most desktops pass the thing on and the helper ends within a fraction of a second.
constexpr int kHandOverMs = 2000;
// How often a wait for a helper's answer asks whether the caller still waits.
constexpr int kStopCheckMs = 100;

// The helpers' own exit codes.
constexpr int kXdgFileNotFound = 2;
constexpr int kXdgNoMethod = 3;

// The program's log lines (the helper's name, what it was given, what came of it).
const char* const kLogSays = "%1: %2";
const char* const kLogNoHelper = "%1 se nepodařilo spustit, %2 nebylo předáno.";
const char* const kLogCrashed = "%1 %2 skončil chybou.";
const char* const kLogNotAwaited = "%1 %2: na odpověď se už nečeká, běží dál sám.";
const char* const kLogRefused = "%1 %2 skončil s kódem %3: %4";
const char* const kLogFileNotFound = "soubor nebyl nalezen.";
const char* const kLogNoProgram = "v systému není program, který by to otevřel.";
const char* const kLogFailed = "otevření se nezdařilo.";

void Log(const QString& line) { qInfo().noquote() << line; }

// The helper, and the program it starts, say in English on the terminal what went wrong; the user
// has been told in Czech already, so it goes to the log for whoever looks into it.
void LogOutput(QProcess& process, const QString& helper) {
    const QString text = QString::fromLocal8Bit(process.readAll());
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        Log(QString::fromUtf8(kLogSays).arg(helper, line.trimmed()));
}

const char* RefusalText(TDesktopHandOver result) {
    switch (result) {
        case TDesktopHandOver::FileNotFound:
            return kLogFileNotFound;
        case TDesktopHandOver::NoProgram:
            return kLogNoProgram;
        default:
            return kLogFailed;
    }
}

TDesktopHandOver ByExitCode(int code) {
    switch (code) {
        case 0:
            return TDesktopHandOver::Taken;
        case kXdgFileNotFound:
            return TDesktopHandOver::FileNotFound;
        case kXdgNoMethod:
            return TDesktopHandOver::NoProgram;
        default:
            return TDesktopHandOver::Failed;
    }
}

// The helper started, its output going to the log; null (and logged) when it is not there or would
// not start. A helper left to run on is a child of the application and ends with it at the latest.
QProcess* StartHelper(const QString& helper, const QStringList& arguments) {
    const QString given = arguments.join(' ');
    const QString program = QStandardPaths::findExecutable(helper);
    if (program.isEmpty()) {
        Log(QString::fromUtf8(kLogNoHelper).arg(helper, given));
        return nullptr;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::readyRead, process,
                     [process, helper] { LogOutput(*process, helper); });
    process->start(program, arguments);
    if (!process->waitForStarted()) {
        Log(QString::fromUtf8(kLogNoHelper).arg(helper, given));
        delete process;
        return nullptr;
    }
    return process;
}

// Nobody listens any more; the helper's last words still reach the log.
void LetRunOn(QProcess* process) {
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

// How the helper that has ended went, from its exit; the process is gone afterwards.
TDesktopHandOver Ended(QProcess* process, const QString& helper, const QString& given) {
    LogOutput(*process, helper);
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int code = process->exitCode();
    delete process;
    if (!normal) {
        Log(QString::fromUtf8(kLogCrashed).arg(helper, given));
        return TDesktopHandOver::Failed;
    }
    const TDesktopHandOver result = ByExitCode(code);
    if (result != TDesktopHandOver::Taken)
        // One pass: a web address given may hold "%3" of its own.
        Log(QString::fromUtf8(kLogRefused)
                .arg(helper, given, QString::number(code), QString::fromUtf8(RefusalText(result))));
    return result;
}

}  // namespace

TDesktopHandOver HandToDesktop(const QString& helper, const QStringList& arguments) {
    const QString given = arguments.join(' ');
    QProcess* process = StartHelper(helper, arguments);
    if (!process) return TDesktopHandOver::NoHelper;
    if (!process->waitForFinished(kHandOverMs)) {
        LetRunOn(process);
        return TDesktopHandOver::Taken;
    }
    return Ended(process, helper, given);
}

TDesktopHandOver HandToDesktopAndWait(const QString& helper, const QStringList& arguments,
                                      const std::function<bool()>& stopWaiting) {
    const QString given = arguments.join(' ');
    QProcess* process = StartHelper(helper, arguments);
    if (!process) return TDesktopHandOver::NoHelper;
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop, &stopWaiting] {
        if (stopWaiting()) loop.quit();
    });
    check.start(kStopCheckMs);
    // An end that came before the loop runs is still only announced through the loop.
    if (process->state() != QProcess::NotRunning) loop.exec();
    if (process->state() != QProcess::NotRunning) {
        Log(QString::fromUtf8(kLogNotAwaited).arg(helper, given));
        LetRunOn(process);
        return TDesktopHandOver::NotAnswered;
    }
    return Ended(process, helper, given);
}

QString DesktopFileArgument(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/') || path.startsWith(QLatin1String("./"))) return path;
    return "./" + path;
}
