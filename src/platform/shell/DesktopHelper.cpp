#include "platform/shell/DesktopHelper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtGlobal>
#include <utility>

namespace {

// Most desktops pass the thing on and the helper ends within a fraction of a second.
constexpr int kHandOverMs = 2000;
// How often a wait for a helper's answer asks whether the caller still waits.
constexpr int kStopCheckMs = 100;
// What of a helper's output file reaches the log: its first lines say what went wrong, and a program
// that talks on for hours must not fill the log.
constexpr qint64 kOutputLogLimit = 64 * 1024;
// A helper stopped as the program ends is gone at once; this only bounds a wait that cannot last.
constexpr int kStopHelperMs = 1000;

// The helpers' own exit codes.
constexpr int kXdgFileNotFound = 2;
constexpr int kXdgNoMethod = 3;

// The program's log lines (the helper's name, what it was given, what came of it).
const char* const kLogSays = "%1: %2";
const char* const kLogNoHelper = "%1 se nepodařilo spustit, %2 nebylo předáno.";
const char* const kLogCrashed = "%1 %2 skončil chybou.";
const char* const kLogUnderWay = "%1 %2: stále běží, předání se bere jako probíhající.";
const char* const kLogStoppedAtExit = "%1 %2: při ukončení programu ještě běžel a byl zastaven.";
const char* const kLogRefused = "%1 %2 skončil s kódem %3: %4";
const char* const kLogFileNotFound = "soubor nebyl nalezen.";
const char* const kLogNoProgram = "v systému není program, který by to otevřel.";
const char* const kLogFailed = "otevření se nezdařilo.";

void Log(const QString& line) { qInfo().noquote() << line; }

// The helper, and the program it starts, say in English on the terminal what went wrong; the user
// has been told in Czech already, so it goes to the log for whoever looks into it.
void LogText(const QByteArray& output, const QString& helper) {
    const QString text = QString::fromLocal8Bit(output);
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        Log(QString::fromUtf8(kLogSays).arg(helper, line.trimmed()));
}

void LogOutput(QProcess& process, const QString& helper) { LogText(process.readAll(), helper); }

void LogOutputFile(const QString& path, const QString& helper) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) LogText(file.read(kOutputLogLimit), helper);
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

// The helper started, its output going to the log (through the file when one is named); null (and
// logged) when it is not there or would not start. A helper left to run on is a child of the
// application and ends with it at the latest.
QProcess* StartHelper(const QString& helper, const QStringList& arguments, const QString& outputFile = {}) {
    const QString given = arguments.join(' ');
    const QString program = QStandardPaths::findExecutable(helper);
    if (program.isEmpty()) {
        Log(QString::fromUtf8(kLogNoHelper).arg(helper, given));
        return nullptr;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (outputFile.isEmpty()) {
        QObject::connect(process, &QProcess::readyRead, process,
                         [process, helper] { LogOutput(*process, helper); });
    } else {
        // Nothing of ours stays open in the program the helper starts, which may outlive us.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(outputFile, QIODevice::Truncate);
    }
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

// How the helper that has ended went, from its exit; its output is in the log afterwards.
TDesktopHandOver Outcome(QProcess& process, const QString& helper, const QString& given,
                         const QString& outputFile) {
    if (outputFile.isEmpty())
        LogOutput(process, helper);
    else
        LogOutputFile(outputFile, helper);
    if (process.exitStatus() != QProcess::NormalExit) {
        Log(QString::fromUtf8(kLogCrashed).arg(helper, given));
        return TDesktopHandOver::Failed;
    }
    const int code = process.exitCode();
    const TDesktopHandOver result = ByExitCode(code);
    if (result != TDesktopHandOver::Taken)
        // One pass: a web address given may hold "%3" of its own.
        Log(QString::fromUtf8(kLogRefused)
                .arg(helper, given, QString::number(code), QString::fromUtf8(RefusalText(result))));
    return result;
}

TDesktopHandOver Ended(QProcess* process, const QString& helper, const QString& given,
                       const QString& outputFile = {}) {
    const TDesktopHandOver result = Outcome(*process, helper, given, outputFile);
    delete process;
    return result;
}

int g_underWay = 0;

// A helper that runs on after its caller went on: the program the user works in is its child. Owned
// by the application, so that it outlives the window that handed the thing over; gone once the
// helper has ended and its end has been told.
class THelperWatch : public QObject {
public:
    THelperWatch(QProcess* process, QString helper, QString given, const TDesktopWatch& watch)
        : QObject(QCoreApplication::instance()),
          process_(process),
          helper_(std::move(helper)),
          given_(std::move(given)),
          lateEnd_(watch.LateEnd),
          outputFile_(watch.OutputFile) {
        ++g_underWay;
        process_->setParent(this);
        QObject::connect(process_, &QProcess::finished, this, [this] { OnFinished(); });
        Log(QString::fromUtf8(kLogUnderWay).arg(helper_, given_));
    }
    ~THelperWatch() override {
        --g_underWay;
        if (process_->state() == QProcess::NotRunning) return;
        // The program ends: nobody is left to tell, and a helper killed here only leaves its child,
        // the program the user works in, to run on by itself.
        process_->disconnect(this);
        Log(QString::fromUtf8(kLogStoppedAtExit).arg(helper_, given_));
        process_->kill();
        process_->waitForFinished(kStopHelperMs);
    }
    THelperWatch(const THelperWatch&) = delete;
    THelperWatch& operator=(const THelperWatch&) = delete;

private:
    void OnFinished() {
        const TDesktopHandOver result = Outcome(*process_, helper_, given_, outputFile_);
        // Told from the event loop, not from inside the process's signal: the caller may well open a
        // message box.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                if (lateEnd_) lateEnd_(result);
                deleteLater();
            },
            Qt::QueuedConnection);
    }

    QProcess* process_;
    QString helper_;
    QString given_;
    std::function<void(TDesktopHandOver)> lateEnd_;
    QString outputFile_;
};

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

TDesktopHandOver HandToDesktopAndWatch(const QString& helper, const QStringList& arguments,
                                       const TDesktopWatch& watch) {
    const QString given = arguments.join(' ');
    QProcess* process = StartHelper(helper, arguments, watch.OutputFile);
    if (!process) return TDesktopHandOver::NoHelper;
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
    grace.start(watch.GraceMs);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop, &watch] {
        if (watch.StopWaiting && watch.StopWaiting()) loop.quit();
    });
    check.start(kStopCheckMs);
    // An end that came before the loop runs is still only announced through the loop.
    if (process->state() != QProcess::NotRunning) loop.exec();
    if (process->state() == QProcess::NotRunning) return Ended(process, helper, given, watch.OutputFile);
    new THelperWatch(process, helper, given, watch);
    return TDesktopHandOver::UnderWay;
}

int HandOversUnderWay() { return g_underWay; }

QString DesktopFileArgument(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/') || path.startsWith(QLatin1String("./"))) return path;
    return "./" + path;
}
