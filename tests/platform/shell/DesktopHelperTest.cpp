// What the desktop's helpers say when they cannot open a thing: the program's log has it, the
// terminal the program was started from does not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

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
                           "echo \"%2: no method available for opening 'mailto:$1'\"\nexit $code\n")
                       .arg(dir, name)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void Say(const QString& answer) {
        QFile go(dir_.path() + "/go");
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.write(answer.toUtf8());
    }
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

// The helper of the mail answers in its own time: only its end says how it went, however late, and
// the caller's events go on until then. A caller that stops waiting learns nothing.
TEST_F(DesktopHelperTest, AWaitForTheHelperTakesItsAnswerWhenItComes) {
    struct Case {
        const char* answer;  // null: the caller stops waiting instead
        TDesktopHandOver result;
    };
    const Case kCases[] = {
        {"0", TDesktopHandOver::Taken},           {"3", TDesktopHandOver::NoProgram},
        {"4", TDesktopHandOver::Failed},          {"crash", TDesktopHandOver::Failed},
        {nullptr, TDesktopHandOver::NotAnswered},
    };
    SlowHelper("xdg-email");
    const QString started = dir_.path() + "/started";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer ? c.answer : "stopped");
        QFile::remove(started);
        QFile::remove(dir_.path() + "/go");
        int askedWhileRunning = 0;
        TLogCapture log;
        // Asked by the wait while it lasts: the helper is told to answer only from here.
        const TDesktopHandOver result = HandToDesktopAndWait("xdg-email", {"info@firma.cz"}, [&] {
            if (!QFile::exists(started)) return false;
            if (++askedWhileRunning == 1 && c.answer) Say(QString::fromUtf8(c.answer));
            return !c.answer;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_GE(askedWhileRunning, 1);
        EXPECT_TRUE(log.Mentions("info@firma.cz")) << log.Lines().join('\n').toStdString();
        // The helper a caller stopped waiting for runs on, and ends when it is through.
        if (!c.answer) {
            EXPECT_FALSE(QFile::exists(dir_.path() + "/go"));
            Say("0");
        }
    }
}
