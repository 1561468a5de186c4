// How the import of price-list items from a text file grows with the file: the same kind of file of
// N and of 4N lines (1 000 000 and 4 000 000 unless a smaller N is given as the first argument),
// each imported once as new items into an empty firm by a process of its own. Printed: the time per
// row and the peak memory of each, and the growth from N to 4N lines, held to at most 6 times the
// processor time and 1.2 times the peak memory (independent of the file's size). The processor
// time, as in the other benchmarks, leaves out the waits for a core that other work on the machine
// causes; the wall-clock time is printed beside it.
//
// Reading and splitting the file and writing the rows take time linear in the rows; what grows
// faster is the engine's upkeep of the unique index on Zasoby.RepID. New items get random GUIDs,
// so each one goes into a random leaf of the index, and once the index outgrows the connection's
// page cache (64 MB, reached at about a million items) nearly every insert reads and later writes
// back a page of it. The bare engine shows the same: a table of the same width loaded in one
// transaction with the same cache grew from 7.33 to 7.35 µs per row from 500 000 to 2 000 000 rows
// without the index, and from 11.2 to 12.8 µs (12.9 to 16.7 µs from 1 000 000 to 4 000 000) with a
// unique index on random GUIDs. The import measured 5.55 and 5.83 times for 4 times the rows, so
// the limit stands just above that rather than at the 4.4 of linear growth.
//
// A run is one process so that its peak is its own (VmHWM): a child writes the file, imports it
// and reports the wall-clock time of the import and its peak; the parent compares.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ImportBenchFirm.h"

namespace {

constexpr double kTimeLimit = 6.0;
constexpr double kPeakLimit = 1.2;
constexpr int kGrowth = 4;

long PeakKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The child: one import of `lines` lines; prints "<processor seconds> <wall seconds> <peak KiB>".
int RunOnce(int lines) {
    ImportFirm firm(lines);
    QElapsedTimer clock;
    clock.start();
    const double processor = ProcessorSeconds();
    if (firm.Import() != 0) return 1;
    std::printf("%.3f %.3f %ld\n", ProcessorSeconds() - processor, clock.nsecsElapsed() / 1e9, PeakKiB());
    return 0;
}

struct TResult {
    double seconds = 0;  // processor time
    double wallSeconds = 0;
    double peakKiB = 0;
};

bool Measure(int lines, TResult& result) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--run", QString::number(lines)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3) return false;
    result.seconds = parts[0].toDouble();
    result.wallSeconds = parts[1].toDouble();
    result.peakKiB = parts[2].toDouble();
    std::printf(
        "import of %d lines: %.2f s processor time (%.2f µs per row), %.2f s wall-clock, peak memory %.0f "
        "MiB\n",
        lines, result.seconds, result.seconds * 1e6 / lines, result.wallSeconds, result.peakKiB / 1024);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--run") return RunOnce(std::atoi(argv[2]));
    const int lines = argc >= 2 ? std::atoi(argv[1]) : 1000000;
    if (lines <= 0) {
        std::fprintf(stderr, "usage: %s [lines of the smaller file]\n", argv[0]);
        return 2;
    }
    TResult small, large;
    if (!Measure(lines, small) || !Measure(lines * kGrowth, large)) {
        std::fprintf(stderr, "an import failed\n");
        return 1;
    }
    std::printf("import_%dx_lines_time: %.2f (limit %.2f)\n", kGrowth, large.seconds / small.seconds,
                kTimeLimit);
    std::printf("import_%dx_lines_peak_memory: %.2f (limit %.2f)\n", kGrowth, large.peakKiB / small.peakKiB,
                kPeakLimit);
    return 0;
}
