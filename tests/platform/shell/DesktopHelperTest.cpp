// What the desktop's helpers say when they cannot open a thing: the program's log has it, the
// terminal the program was started from does not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "common/FileText.h"
#include "common/LogCapture.h"
#include "platform/shell/DesktopHelper.h"

namespace {

// The process's standard error goes into a file for as long as this lives.
class TStderrInto {
public:
    explicit TStderrInto(const QString& path) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~TStderrInto() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    TStderrInto(const TStderrInto&) = delete;
    TStderrInto& operator=(const TStderrInto&) = delete;

private:
    int saved_ = -1;
};

class DesktopHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = qgetenv("PATH");
        QDir().mkpath(Bin());
        qputenv("PATH", QFile::encodeName(Bin()));
    }
    void TearDown() override { qputenv("PATH", path_); }
    QString Bin() const { return dir_.path() + "/bin/"; }
    // A helper that complains on both of its outputs, as xdg-open does, and ends with the code.
    void Helper(int exitCode) {
        QFile file(Bin() + "xdg-open");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
                           "echo \"gio: $1: unknown\"\nexit %1\n")
                       .arg(exitCode)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A helper that answers when the test says: it waits for the file "go" and ends with the code
    // written in it ("crash": killed instead). It ends too once the test's folder is gone.
    void SlowHelper(const QString& name) {
        const QString dir = dir_.path();
        QFile file(Bin() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("#!/bin/sh\nPATH=/usr/bin:/bin\ntouch '%1/started'\n"
                           "while [ ! -e '%1/go' ]; do [ -d '%1' ] || exit 9; sleep 0.01; done\n"
                           "read code < '%1/go'\n[ \"$code\" = crash ] && kill -KILL $$\n"
                           "{ [ -p /dev/stdout ] || [ -p /dev/stderr ]; } && touch '%1/piped'\n"
                           "echo \"%2: no method available for opening 'mailto:$1'\"\n"
                           "echo \"%2: said on stderr\" >&2\nexit $code\n")
                       .arg(dir, name)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Say(const QString& answer) { HandOverFileText(dir_.path() + "/go", answer.toUtf8()); }
    QByteArray Stderr() const {
        QFile file(dir_.path() + "/stderr");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir dir_;
    QByteArray path_;
};

}  // namespace

TEST_F(DesktopHelperTest, AFileTheDesktopCannotOpenIsLoggedAndNothingReachesTheTerminal) {
    struct Case {
        const char* what;
        int exitCode;  // -1: no helper at all
        TDesktopHandOver result;
        const char* logged;
    };
    const Case kCases[] = {
        {"no program for the type", 3, TDesktopHandOver::NoProgram, "no method available"},
        {"a file that is not there", 2, TDesktopHandOver::FileNotFound, "s kódem 2"},
        {"a program that failed", 4, TDesktopHandOver::Failed, "gio: "},
        {"no helper", -1, TDesktopHandOver::NoHelper, "xdg-open"},
    };
    const QString file = dir_.path() + "/cenik 100%3A.xls";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Bin() + "xdg-open");
        if (c.exitCode >= 0) Helper(c.exitCode);
        TLogCapture log;
        TDesktopHandOver result;
        {
            TStderrInto terminal(dir_.path() + "/stderr");
            result = HandToDesktop("xdg-open", {file});
        }
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(log.Mentions(QString::fromUtf8(c.logged))) << log.Lines().join('\n').toStdString();
        EXPECT_TRUE(log.Mentions(file)) << log.Lines().join('\n').toStdString();
        EXPECT_EQ(Stderr(), QByteArray());
    }
}

TEST_F(DesktopHelperTest, AFileNamedLikeAnOptionReachesTheHelperAsAFile) {
    struct Case {
        const char* path;
        const char* argument;
    };
    const Case kCases[] = {
        {"--help", "./--help"},
        {"-v.doc", "./-v.doc"},
        {"dokumenty/x.doc", "./dokumenty/x.doc"},
        {"./x.doc", "./x.doc"},
        {"/data/Dokumenty/x.doc", "/data/Dokumenty/x.doc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopFileArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.argument));
    }
}

// The mail's helper runs the mail program in its own foreground and ends only with it. What it
// says within its moment is its answer; one running on is under way at once, and watched: its end,
// however late, is told to the caller, who has gone on meanwhile. Its output goes through a file, so
// that a mail program outliving us never writes into a pipe nobody reads.
TEST_F(DesktopHelperTest, AHelperRunningOnIsUnderWayAtOnceAndItsLateEndIsTold) {
    struct Case {
        const char* answer;  // null: the caller stops waiting, and the helper then ends well
        bool late;           // the helper answers only after its moment is over
        TDesktopHandOver result;
        TDesktopHandOver lateEnd;  // how the end is told when it comes late
    };
    const Case kCases[] = {
        {"0", false, TDesktopHandOver::Taken, {}},
        {"3", false, TDesktopHandOver::NoProgram, {}},
        {"crash", false, TDesktopHandOver::Failed, {}},
        {"0", true, TDesktopHandOver::UnderWay, TDesktopHandOver::Taken},
        {"3", true, TDesktopHandOver::UnderWay, TDesktopHandOver::NoProgram},
        {"4", true, TDesktopHandOver::UnderWay, TDesktopHandOver::Failed},
        {"crash", true, TDesktopHandOver::UnderWay, TDesktopHandOver::Failed},
        {nullptr, true, TDesktopHandOver::UnderWay, TDesktopHandOver::Taken},
    };
    // A moment that never runs out before the helper answers, and one already over.
    constexpr int kLongMs = 10 * 60 * 1000;
    SlowHelper("xdg-email");
    const QString started = dir_.path() + "/started";
    const QString output = dir_.path() + "/output";
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.answer ? c.answer : "stopped") << (c.late ? " late" : ""));
        for (const char* name : {"started", "go", "piped", "output"}) QFile::remove(dir_.path() + "/" + name);
        std::vector<TDesktopHandOver> told;
        TLogCapture log;
        TDesktopWatch watch;
        watch.GraceMs = c.late && c.answer ? 0 : kLongMs;
        watch.OutputFile = output;
        watch.LateEnd = [&told](TDesktopHandOver end) { told.push_back(end); };
        // Asked by the wait while it lasts: the helper answers from here when it is to answer in time.
        watch.StopWaiting = [&] {
            if (!QFile::exists(started)) return false;
            if (c.late) return true;
            if (!QFile::exists(dir_.path() + "/go")) Say(QString::fromUtf8(c.answer));
            return false;
        };
        const TDesktopHandOver result = HandToDesktopAndWatch("xdg-email", {"info@firma.cz"}, watch);
        EXPECT_EQ(result, c.result);
        if (c.late) {
            EXPECT_EQ(HandOversUnderWay(), 1);
            EXPECT_TRUE(told.empty());
            Say(QString::fromUtf8(c.answer ? c.answer : "0"));
            QTRY_COMPARE_WITH_TIMEOUT(HandOversUnderWay(), 0, kLongMs);
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], c.lateEnd);
        }
        EXPECT_TRUE(told.size() == (c.late ? 1u : 0u));
        EXPECT_EQ(HandOversUnderWay(), 0);
        EXPECT_TRUE(log.Mentions("info@firma.cz")) << log.Lines().join('\n').toStdString();
        if (std::string(c.answer ? c.answer : "") != "crash") {
            EXPECT_TRUE(log.Mentions("said on stderr")) << log.Lines().join('\n').toStdString();
            EXPECT_FALSE(QFile::exists(dir_.path() + "/piped"));
        }
    }
}

// Without a file for its output the helper talks through a pipe, and what it says still reaches the
// log when it answers in its moment.
TEST_F(DesktopHelperTest, AWatchedHelperWithoutAnOutputFileIsLoggedThroughItsPipe) {
    Helper(4);
    QFile::rename(Bin() + "xdg-open", Bin() + "xdg-email");
    TLogCapture log;
    TDesktopWatch watch;
    watch.GraceMs = 10 * 60 * 1000;
    bool told = false;
    watch.LateEnd = [&told](TDesktopHandOver) { told = true; };
    EXPECT_EQ(HandToDesktopAndWatch("xdg-email", {"info@firma.cz"}, watch), TDesktopHandOver::Failed);
    EXPECT_TRUE(log.Mentions("gio: info@firma.cz")) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(told);
    QFile::remove(Bin() + "xdg-email");
    EXPECT_EQ(HandToDesktopAndWatch("xdg-email", {"info@firma.cz"}, watch), TDesktopHandOver::NoHelper);
}
