/*
 * Tests `MakePrivateFolder` and `IsOwnPrivateFolder`. Each test starts with TMPDIR pointing at a
 * "tmp" folder inside the test's own folder and with XDG_RUNTIME_DIR unset. `Runtime` then sets up
 * a runtime folder with a chosen mode when a case needs one. The cases check where each new folder
 * is placed, that it is distinct and closed to others, what counts as privately owned, the
 * fallback from a bad TMPDIR, and the failure reported when no folder can be made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/FilePermissions.h"
#include "common/TempDir.h"
#include "common/UserFolders.h"
#include "platform/files/FileUtils.h"
#include "platform/files/PrivateFolder.h"

namespace {

// The folder's permission bits and owner, as the system has them (a link is not followed).
struct TStat {
    mode_t mode = 0;
    uid_t uid = 0;
};
// Masking with 07777 drops the file-type bits, so a directory made with mode 0700 compares equal
// to 0700u; if lstat fails, the zeroed struct yields mode 0 and uid 0.
TStat StatOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st);
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid};
}

// XDG_RUNTIME_DIR and TMPDIR as the test sets them; both are put back afterwards.
class PrivateFolderTest : public TempDirTest {
protected:
    void SetUp() override {
        QDir().mkpath(PathOf("tmp"));
        env_.Set("TMPDIR", PathOf("tmp"));
        env_.Unset("XDG_RUNTIME_DIR");
    }
    // The mode is set by chmod after mkpath, since the mode mkpath gives depends on the umask; the
    // trailing slash lets the result serve directly as the "varnobis-" prefix.
    QString Runtime(mode_t mode) {
        const QString folder = PathOf("run");
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), mode);
        env_.Set("XDG_RUNTIME_DIR", folder);
        return folder + "/";
    }
    TScopedEnv env_;
};

TEST_F(PrivateFolderTest, EachCallMakesAFreshFolderOnlyItsUserCanEnter) {
    struct Case {
        const char* name;
        bool runtimeSet;
        mode_t runtimeMode;
        bool underRuntime;
    };
    const Case kCases[] = {
        {"the session's runtime folder", true, 0700, true},
        {"no runtime folder", false, 0, false},
        // A runtime folder others may write into is no place for private files.
        {"a runtime folder open to everyone", true, 0777, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Unset on each pass so a runtime folder from the previous case does not carry over;
        // `Runtime` reuses the same "run" folder and only changes its mode.
        env_.Unset("XDG_RUNTIME_DIR");
        const QString runtime = c.runtimeSet ? Runtime(c.runtimeMode) : QString();
        const QString first = MakePrivateFolder("varnobis");
        const QString second = MakePrivateFolder("varnobis");
        ASSERT_FALSE(first.isEmpty());
        // Two calls with the same prefix must yield two different folders.
        EXPECT_NE(first, second);
        EXPECT_TRUE(first.endsWith('/'));
        EXPECT_TRUE(first.startsWith((c.underRuntime ? runtime : PathOf("tmp/")) + "varnobis-"))
            << first.toStdString();
        EXPECT_EQ(StatOf(first).mode, 0700u);
        EXPECT_EQ(StatOf(first).uid, ::geteuid());
        EXPECT_TRUE(IsOwnPrivateFolder(first));
    }
}

TEST_F(PrivateFolderTest, OnlyAFolderOfThisUserClosedToOthersCountsAsPrivate) {
    const QString own = MakePrivateFolder("varnobis");
    QDir().mkpath(PathOf("otevrena"));
    ::chmod(QFile::encodeName(PathOf("otevrena")).constData(), 0755);
    // The link points at the cleaned path of the private folder, so only the link, and not the
    // folder it leads to, makes "odkaz" fail.
    QFile::link(QDir::cleanPath(own), PathOf("odkaz"));
    EXPECT_TRUE(IsOwnPrivateFolder(own));
    EXPECT_FALSE(IsOwnPrivateFolder(PathOf("otevrena")));
    EXPECT_FALSE(IsOwnPrivateFolder(PathOf("odkaz")));
    EXPECT_FALSE(IsOwnPrivateFolder(PathOf("neni")));
    EXPECT_FALSE(IsOwnPrivateFolder(QString()));
    // Only the administrator can give a folder away, so only then can a stranger's folder be tried.
    if (::geteuid() == 0) {
        QDir().mkpath(PathOf("cizi"));
        ::chmod(QFile::encodeName(PathOf("cizi")).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(PathOf("cizi")).constData(), 65534, 65534), 0);
        EXPECT_FALSE(IsOwnPrivateFolder(PathOf("cizi")));
    }
}

// A TMPDIR that names no folder, or a relative one, must not put the private folder under the
// folder the program was started in.
TEST_F(PrivateFolderTest, AMissingOrRelativeTemporaryFolderFallsBackToAnAbsoluteOne) {
    const QString started = QDir::currentPath();
    QDir().mkpath(PathOf("start"));
    // With "start" as the current folder, a relative TMPDIR would resolve inside it, and the
    // emptiness check below would catch that.
    QDir::setCurrent(PathOf("start"));
    // The three cases are a nonexistent absolute path, a relative path and an unset variable.
    for (const QString& temp : {PathOf("neni"), QString("relativni"), QString()}) {
        SCOPED_TRACE(temp.toStdString());
        if (temp.isEmpty())
            env_.Unset("TMPDIR");
        else
            env_.Set("TMPDIR", temp);
        const QString folder = MakePrivateFolder("varnobis");
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
        EXPECT_FALSE(folder.startsWith(PathOf("start"))) << folder.toStdString();
        EXPECT_EQ(StatOf(folder).mode, 0700u);
        EXPECT_TRUE(QDir(PathOf("start")).isEmpty());
        QDir().rmdir(folder);
    }
    QDir::setCurrent(started);
}

TEST_F(PrivateFolderTest, NoFolderWhereNoneCanBeMade) {
    const QString closed = PathOf("zavrena");
    QDir().mkpath(closed);
    ::chmod(QFile::encodeName(closed).constData(), 0555);
    env_.Set("TMPDIR", closed);
    QString error;
    {
        TFilePermissionsApply asAUser;
        EXPECT_TRUE(MakePrivateFolder("varnobis", &error).isEmpty());
    }
    EXPECT_TRUE(error.contains(closed)) << error.toStdString();
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}

}  // namespace
