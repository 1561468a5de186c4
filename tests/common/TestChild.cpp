/*
 * Keeps a registry from names to child entry points and drives one child process from the parent.
 * Start relaunches this executable with --vn-child and the name, ReadLine and WriteLine exchange
 * newline-ended UTF-8 lines, and Finish or Kill ends the child. Every wait is bounded by
 * kOtherProgramLimitMs.
 */
#include "common/TestChild.h"

#include <QCoreApplication>
#include <map>
#include <string>

namespace {

// A function-local static is built on first use, so TTestChild objects defined at static
// initialization in other files find it ready.
std::map<std::string, TTestChildMain>& Children() {
    static std::map<std::string, TTestChildMain> children;
    return children;
}

}  // namespace

// Registering the same name twice keeps the later function.
TTestChild::TTestChild(const char* name, TTestChildMain main) { Children()[name] = std::move(main); }

int RunTestChild(const QString& name, const QStringList& arguments) {
    const auto it = Children().find(name.toStdString());
    return it == Children().end() ? 2 : it->second(arguments);
}

bool TTestChildProcess::Start(const QString& name, const QStringList& arguments) {
    // The child's error output goes to the parent's, so its diagnostics reach the test log; only
    // standard output is read here.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QCoreApplication::applicationFilePath(), QStringList{"--vn-child", name} + arguments);
    return process_.waitForStarted(kOtherProgramLimitMs);
}

QString TTestChildProcess::ReadLine() {
    while (!process_.canReadLine()) {
        // Once the child has ended, any partial line left over is returned, which is empty when
        // there is none.
        if (process_.state() == QProcess::NotRunning) return process_.readLine().trimmed();
        // A timeout while the child still runs gives an empty line; if the child ended during the
        // wait, the loop checks again.
        if (!process_.waitForReadyRead(kOtherProgramLimitMs) && process_.state() != QProcess::NotRunning)
            return QString();
    }
    return QString::fromUtf8(process_.readLine().trimmed());
}

void TTestChildProcess::WriteLine(const QString& line) {
    process_.write((line + "\n").toUtf8());
    process_.waitForBytesWritten(kOtherProgramLimitMs);
}

int TTestChildProcess::Finish() {
    if (!process_.waitForFinished(kOtherProgramLimitMs)) {
        Kill();
        return -1;
    }
    // A crash exit gives -1 in place of the exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void TTestChildProcess::Kill() {
    // If the child has already ended there is nothing to kill, so the destructor can call this
    // after Finish.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(kOtherProgramLimitMs);
}
