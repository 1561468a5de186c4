// Start-up: the built program started as a user starts it on a station whose data folder holds
// the demonstration firm, until its main window has been painted, against a minimal Qt program
// (this one started again) that opens one main window, measured in the same run. Both run on the
// offscreen platform with the same folders, and both are timed from the start of the process to
// the line they write once their window has been painted.
//
// Held to 3.8, just above what start-up measures once it does only what the main window needs
// (3.1 to 3.7 on a busy machine). Twice cannot be had: the minimal window shows no text, and a
// window that shows any (six labelled buttons) already takes 1.7 times as long for the font
// database, the font and the text shaping. Above that the program opens two databases (each reads
// its schema), logs in and reads the firm, shows and paints its splash and working windows, and
// paints a full window of buttons, a grid and rich text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "Ratio.h"

namespace {

constexpr const char* kWindowArgument = "--minimal-window";
constexpr const char* kPaintedLine = "quit\n";

// The baseline: one main window, shown as the program shows its own, ended once painted.
class TQuitWhenPainted final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "%s", kPaintedLine);
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        return false;
    }
};

int RunMinimalWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    TQuitWhenPainted filter;
    window.installEventFilter(&filter);
    window.setWindowTitle("Varnobis");
    window.showMaximized();
    return QApplication::exec();
}

// A home of its own with the program's folders in it; the first start of the program there
// chooses the local data folder and creates the demonstration firm, which every timed start opens.
class TStation {
public:
    TStation() {
        const QString home = dir_.path() + "/home/";
        const QString runtime = dir_.path() + "/run";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("HOME", home);
        env_.insert("XDG_CONFIG_HOME", home + ".config");
        env_.insert("XDG_DATA_HOME", home + ".local/share");
        env_.insert("XDG_RUNTIME_DIR", runtime);
        env_.insert("VN_DIALOG_SCRIPT", Script("first.txt", "datafolder local\nclose\n"));
        QProcess first;
        first.setProcessEnvironment(env_);
        first.start(VN_PROGRAM_PATH, {});
        ready_ = first.waitForFinished(120000) && first.exitCode() == 0 &&
                 QFile::exists(home + ".local/share/Varnobis/DATA/DEMO.MDB");
        if (!ready_)
            std::fprintf(stderr, "the first start failed: %s\n", first.readAllStandardError().constData());
        env_.insert("VN_DIALOG_SCRIPT", Script("timed.txt", "quit\n"));
    }
    bool Ready() const { return ready_; }

    // Seconds from starting the process to its line saying that the window has been painted;
    // negative when it never came.
    double TimeToPainted(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.setReadChannel(QProcess::StandardError);
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        QByteArray seen;
        double seconds = -1;
        while (process.waitForReadyRead(60000)) {
            seen += process.readAllStandardError();
            if (seen.contains(kPaintedLine)) {
                seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                break;
            }
        }
        process.waitForFinished(60000);
        if (seconds < 0) std::fprintf(stderr, "no painted window: %s\n", seen.constData());
        return seconds;
    }

private:
    QString Script(const QString& name, const QByteArray& text) const {
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        return path;
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    bool ready_ = false;
};

TStation* g_station = nullptr;

void Measure(benchmark::State& state, const QString& program, const QStringList& arguments) {
    for (auto _ : state) {
        const double seconds = g_station->TimeToPainted(program, arguments);
        if (seconds < 0) {
            state.SkipWithError("the window was not painted");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ProgramStartup(benchmark::State& state) { Measure(state, VN_PROGRAM_PATH, {}); }

void BM_MinimalWindowStartup(benchmark::State& state) {
    Measure(state, QCoreApplication::applicationFilePath(), {kWindowArgument});
}

// Each start is a process of its own: the fastest of several is the one least held up by whatever
// else the machine runs.
void FastestOfNineStarts(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(9)
        ->ComputeStatistics("min", RatioMinimum)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_ProgramStartup)->Apply(FastestOfNineStarts);
BENCHMARK(BM_MinimalWindowStartup)->Apply(FastestOfNineStarts);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kWindowArgument) return RunMinimalWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TStation station;
    if (!station.Ready()) return 1;
    g_station = &station;
    return RunWithRatios(argc, argv,
                         {{"startup_to_main_window_vs_minimal_qt_window", "BM_ProgramStartup",
                           "BM_MinimalWindowStartup", 3.8, TRatio::kRealTime}});
}
