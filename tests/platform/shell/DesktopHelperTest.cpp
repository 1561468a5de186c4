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
