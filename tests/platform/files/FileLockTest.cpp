#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/LockHolder.h"
#include "common/TempDir.h"
#include "platform/files/FileLock.h"

class FileLockTest : public TempDirTest {};

TEST_F(FileLockTest, LockOfAnotherProcessIsSeenAsInUse) {
    const QString path = PathOf("~Firma~Adresar~7.lck");
    LockHolder other(path, true);
    ASSERT_TRUE(other.Start());
    EXPECT_FALSE(TestFileLockFree(path));
    TFileLock mine;
    EXPECT_FALSE(mine.Open(path, true, true));
    EXPECT_FALSE(mine.Open(path, false, true));
    EXPECT_FALSE(mine.IsHeld());
    other.Stop();
    EXPECT_TRUE(TestFileLockFree(path));
    EXPECT_TRUE(mine.Open(path, true, false));
}

TEST_F(FileLockTest, LeftOverFileOfACrashedHolderIsFreeAndCanBeDeleted) {
    const QString path = PathOf("~Global~Poznamky~3.lck");
    LockHolder crashed(path, true);
    ASSERT_TRUE(crashed.Start());
    crashed.Kill();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(TestFileLockFree(path));
    EXPECT_TRUE(QFile::remove(path));
    EXPECT_TRUE(TestFileLockFree(path));  // missing is free too
}

TEST_F(FileLockTest, SharedHoldersCoexistAndBlockTheExclusiveProbe) {
    const QString path = PathOf("Global.ldb");
    LockHolder first(path, false), second(path, false);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(TPresenceFile::InUse(path));
    TPresenceFile mine;
    EXPECT_TRUE(mine.Open(path));
    first.Stop();
    second.Stop();
    // Our own connection still counts until it is closed.
    EXPECT_TRUE(TPresenceFile::InUse(path));
    mine.Close();
    EXPECT_FALSE(TPresenceFile::InUse(path));
    // A station that holds the file exclusively keeps new connections out.
    LockHolder alone(path, true);
    ASSERT_TRUE(alone.Start());
    EXPECT_FALSE(mine.Open(path));
}

TEST_F(FileLockTest, LocksInsideOneProgramConflictAndEndWithTheirObject) {
    const QString path = PathOf("rec.lck");
    {
        TFileLock a;
        ASSERT_TRUE(a.Open(path, true, true));
        EXPECT_EQ(a.Path(), path);
        TFileLock b;
        EXPECT_FALSE(b.Open(path, true, false));
        EXPECT_FALSE(TestFileLockFree(path));
        TFileLock moved = std::move(a);
        EXPECT_FALSE(a.IsHeld());
        EXPECT_TRUE(moved.IsHeld());
        EXPECT_FALSE(TestFileLockFree(path));
    }
    EXPECT_TRUE(TestFileLockFree(path));
    TFileLock c;
    EXPECT_FALSE(c.Open(PathOf("missing.lck"), true, false));
    EXPECT_FALSE(c.Open(PathOf("no/such/folder.lck"), true, true));
    EXPECT_FALSE(QFile::exists(PathOf("missing.lck")));
    // A refused holder reports it and does not hang.
    TFileLock d;
    ASSERT_TRUE(d.Open(path, true, true));
    LockHolder refused(path, false);
    EXPECT_FALSE(refused.Start());
}

// The lock folder is shared: a link planted at a lock's name is replaced by a lock file of our own,
// and nothing is made or opened where it points.
TEST_F(FileLockTest, ALinkAtTheLocksNameIsReplacedNotFollowed) {
    QDir().mkpath(PathOf("jinde"));
    const QString kept = PathOf("jinde/soubor");
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("obsah");
    }
    struct Case {
        const char* what;
        QString target;
    };
    const Case kCases[] = {
        {"a dangling link", PathOf("jinde/novy")},
        {"a link to a file", kept},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString path = PathOf("~Firma~Adresar~9.lck");
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(c.target, path));
        TFileLock lock;
        EXPECT_TRUE(lock.Open(path, true, true));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_FALSE(QFile::exists(PathOf("jinde/novy")));
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "obsah");
        EXPECT_TRUE(lock.RemoveAndRelease());
    }
    // Without leave to make a file, a link is no lock file to open.
    ASSERT_TRUE(QFile::link(kept, PathOf("odkaz.lck")));
    TFileLock probe;
    EXPECT_FALSE(probe.Open(PathOf("odkaz.lck"), true, false));
    EXPECT_TRUE(QFileInfo(PathOf("odkaz.lck")).isSymLink());
}
