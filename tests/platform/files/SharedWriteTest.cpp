#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/FileText.h"
#include "common/FolderSwap.h"
#include "common/SparseFile.h"
#include "common/TempDir.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"

namespace {

// A shared folder "sdilena/" beside the user's own folder "uzivatel/" holding a file of his and an
// empty folder (his autostart folder, say). Another station plants links in the shared folder.
class SharedWriteTest : public TempDirTest {
protected:
    void SetUp() override {
        QDir().mkpath(Shared());
        QDir().mkpath(Own() + "autostart");
        Write(Own() + "id_rsa", "KLIC");
    }
    QString Shared() const { return Folder() + "sdilena/"; }
    QString Own() const { return Folder() + "uzivatel/"; }
    static void Write(const QString& path, const QByteArray& text) { WriteFileText(path, text); }
    static QByteArray Read(const QString& path) { return ReadFileText(path); }
    // The user's files are as they were and nothing new appeared among them.
    void ExpectOwnUntouched() const {
        EXPECT_EQ(Read(Own() + "id_rsa"), "KLIC");
        EXPECT_TRUE(QDir(Own() + "autostart").isEmpty());
        EXPECT_EQ(QDir(Own()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }
    void Plant(const QString& target, const QString& name) const {
        DeleteTree(Shared() + name);
        QDir().mkpath(QFileInfo(Shared() + name).absolutePath());
        ASSERT_TRUE(QFile::link(target, Shared() + name));
    }
};

}  // namespace

// What stands at a name or on the way decides: a link at the name is replaced, a link where a folder
// belongs stops the write, and the user's own files stay as they were in every case.
TEST_F(SharedWriteTest, AWriteReplacesALinkAtItsNameAndEntersNoFolderLink) {
    struct Case {
        const char* name;     // written below the shared folder
        const char* planted;  // a link at this name in the shared folder, to the target below
        const char* target;   // inside the user's folder
        bool makeFolders;
        bool written;  // the write succeeds (and a plain file stands at the name)
    };
    const Case kCases[] = {
        {"LOCK/02FIRMA.tsf", "LOCK/02FIRMA.tsf", "id_rsa", false, true},
        {"LOCK/01FIRMA.tsf", "LOCK/01FIRMA.tsf", "autostart/spust.desktop", false, true},
        {"LOCK/03FIRMA.tsf", "LOCK", "autostart", false, false},
        {"DOKUMENTY/FIRMA/OBRAZKY/a.jpg", "DOKUMENTY/FIRMA/OBRAZKY", "autostart", true, false},
        {"DOKUMENTY/FIRMA/OBRAZKY/a.jpg", "DOKUMENTY", "autostart", true, false},
        {"Dokumenty/FIRMA/7/plan.pdf", "Dokumenty/FIRMA/7", "missing", true, false},
        {"nove/slozky/soubor.txt", nullptr, nullptr, true, true},
        {"../uzivatel/autostart/ven.desktop", nullptr, nullptr, true, false},
        {"a/../../uzivatel/autostart/ven.desktop", nullptr, nullptr, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DeleteTree(Shared());
        QDir().mkpath(Shared() + "LOCK");
        if (c.planted) Plant(Own() + c.target, c.planted);
        EXPECT_EQ(WriteFileUnder(Shared() + c.name, Shared(), "novy", TPlaceMode::Replace, c.makeFolders),
                  c.written);
        if (c.written) {
            EXPECT_EQ(Read(Shared() + c.name), "novy");
            EXPECT_FALSE(QFileInfo(Shared() + c.name).isSymLink());
        }
        ExpectOwnUntouched();
    }
}

TEST_F(SharedWriteTest, NoReplaceLeavesAnythingAtTheNameAlone) {
    Plant(Own() + "autostart/spust.desktop", "FIRMA3.MDB");
    EXPECT_FALSE(WriteFileUnder(Shared() + "FIRMA3.MDB", Shared(), "db", TPlaceMode::NoReplace));
    EXPECT_TRUE(QFileInfo(Shared() + "FIRMA3.MDB").isSymLink());
    Write(Shared() + "FIRMA4.MDB", "stara");
    EXPECT_FALSE(WriteFileUnder(Shared() + "FIRMA4.MDB", Shared(), "db", TPlaceMode::NoReplace));
    EXPECT_EQ(Read(Shared() + "FIRMA4.MDB"), "stara");
    EXPECT_TRUE(WriteFileUnder(Shared() + "FIRMA5.MDB", Shared(), "db", TPlaceMode::NoReplace));
    EXPECT_EQ(Read(Shared() + "FIRMA5.MDB"), "db");
    ExpectOwnUntouched();
    // Nothing was left beside the names.
    EXPECT_EQ(QDir(Shared()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"FIRMA3.MDB", "FIRMA4.MDB", "FIRMA5.MDB"}));
}

TEST_F(SharedWriteTest, AFileIsReadOnlyWhereNoLinkLeads) {
    Write(Shared() + "LOCK/02FIRMA.tsf", "12345678");
    Plant(Own() + "id_rsa", "LOCK/01FIRMA.tsf");
    Plant(Own() + "autostart/nic", "LOCK/03FIRMA.tsf");
    Plant(Own(), "PRINT");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Shared() + "LOCK/roura").constData(), 0600), 0);
    struct Case {
        const char* name;
        const char* content;  // nullptr: not read
    };
    const Case kCases[] = {
        {"LOCK/02FIRMA.tsf", "12345678"}, {"LOCK/01FIRMA.tsf", nullptr},
        {"LOCK/03FIRMA.tsf", nullptr},    {"PRINT/id_rsa", nullptr},
        {"LOCK/roura", nullptr},          {"LOCK/../LOCK/02FIRMA.tsf", nullptr},
        {"LOCK/chybi.tsf", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> read = ReadFileUnder(Shared() + c.name, Shared(), 100);
        ASSERT_EQ(read.has_value(), c.content != nullptr);
        if (read) {
            EXPECT_EQ(*read, c.content);
        }
    }
    EXPECT_FALSE(ReadFileUnder(Shared() + "LOCK/02FIRMA.tsf", Shared(), 7));
    ExpectOwnUntouched();
}

TEST_F(SharedWriteTest, APlacedFileCarriesItsDateAndModeAndLeavesNothingWhenDropped) {
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8, 9));
    {
        TPlacedFile file(Shared() + "a.frx", Shared());
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("vzor"));
        file.SetModified(old);
        file.SetMode(0640);
        file.SetDurable(true);
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(QFileInfo(Shared() + "a.frx").lastModified(), old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Shared() + "a.frx").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    {
        TPlacedFile dropped(Shared() + "a.frx", Shared());
        ASSERT_TRUE(dropped.Open());
        ASSERT_TRUE(dropped.Write("rozepsany"));
    }
    EXPECT_EQ(Read(Shared() + "a.frx"), "vzor");
    EXPECT_EQ(QDir(Shared()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

// The copies of the file kit write as placed files: a link at the target's name is replaced, and a
// copy that must not follow a link at its source does not.
TEST_F(SharedWriteTest, CopiesReplaceALinkAtTheTargetAndKeepTheirSourceRule) {
    Write(Folder() + "vzor.res", "sablona");
    Plant(Own() + "id_rsa", "Global.MDB");
    ASSERT_TRUE(CopyFileKeepDate(Folder() + "vzor.res", Shared() + "Global.MDB"));
    EXPECT_EQ(Read(Shared() + "Global.MDB"), "sablona");
    EXPECT_FALSE(QFileInfo(Shared() + "Global.MDB").isSymLink());

    Plant(Own() + "autostart/x.desktop", "FIRMA1.MDB");
    EXPECT_FALSE(CopyFileKeepDate(Folder() + "vzor.res", Shared() + "FIRMA1.MDB", true));

    // A copy read without following links keeps its date as well.
    const QDateTime old(QDate(2021, 2, 3), QTime(4, 5, 6));
    {
        QFile source(Folder() + "vzor.res");
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(CopyRegularFile(Folder() + "vzor.res", Shared() + "vzor.mdb"));
    EXPECT_EQ(QFileInfo(Shared() + "vzor.mdb").lastModified(), old);

    Plant(Own() + "id_rsa", "plan.pdf");
    EXPECT_FALSE(CopyRegularFile(Shared() + "plan.pdf", Folder() + "kopie.pdf"));
    EXPECT_FALSE(QFileInfo::exists(Folder() + "kopie.pdf"));

    TCopyOptions options;
    options.SourceRoot = Shared();
    options.FollowSourceLink = false;
    Plant(Own(), "Dokumenty");
    EXPECT_FALSE(CopyFileSafely(Shared() + "Dokumenty/id_rsa", Folder() + "kopie.pdf", options));
    EXPECT_FALSE(QFileInfo::exists(Folder() + "kopie.pdf"));
    ExpectOwnUntouched();
}

// A folder reached by the walk and then swapped for a link to the user's folder: whatever is read,
// written or removed through what was reached stays in the folder that was reached, the folder
// knows it is no longer the one at its path, and a new walk refuses the link.
TEST_F(SharedWriteTest, WhatIsDoneInAReachedFolderStaysThereAfterASwap) {
    Write(Shared() + "LOCK/stary.lck", "stary");
    Write(Own() + "stary.lck", "uzivateluv");
    TSharedFolder folder;
    ASSERT_TRUE(folder.Open(Shared() + "LOCK/", Shared()));
    EXPECT_TRUE(folder.StillReached());
    ASSERT_TRUE(SwapFolderForLink(Shared() + "LOCK", Own()));
    EXPECT_FALSE(folder.StillReached());

    const int file = folder.OpenFile("stary.lck");
    ASSERT_GE(file, 0);
    char bytes[16] = {};
    EXPECT_EQ(::read(file, bytes, sizeof bytes), 5);
    EXPECT_EQ(QByteArray(bytes), "stary");
    EXPECT_TRUE(SameFileAt(folder, "stary.lck", file));
    EXPECT_TRUE(folder.Remove("stary.lck"));
    EXPECT_FALSE(SameFileAt(folder, "stary.lck", file));
    TPlacedFile placed(folder, "novy.tsf");
    ASSERT_TRUE(placed.Open());
    ASSERT_TRUE(placed.Write("novy"));
    ASSERT_TRUE(placed.Commit());
    EXPECT_EQ(Read(Shared() + "LOCK.stranou/novy.tsf"), "novy");
    EXPECT_EQ(Read(Own() + "stary.lck"), "uzivateluv");
    EXPECT_FALSE(QFile::exists(Own() + "novy.tsf"));
    Write(Own() + "dalsi.tsf", "uzivateluv");
    EXPECT_TRUE(folder.Rename("novy.tsf", "dalsi.tsf"));
    EXPECT_EQ(Read(Shared() + "LOCK.stranou/dalsi.tsf"), "novy");
    EXPECT_EQ(Read(Own() + "dalsi.tsf"), "uzivateluv");
    EXPECT_FALSE(folder.Rename("dalsi.tsf", "../dalsi.tsf"));

    // Handed on to another program, the opened file goes as a private copy only its owner reads.
    QDir().mkpath(Folder() + "soukroma");
    const std::optional<QString> copy = PrivateCopyOf(file, Folder() + "soukroma", "kopie.lck");
    ::close(file);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Read(*copy), "stary");
    EXPECT_EQ(QFileInfo(*copy).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    TSharedFolder again;
    EXPECT_FALSE(again.Open(Shared() + "LOCK/", Shared()));
    EXPECT_FALSE(again.Remove("stary.lck"));
    EXPECT_EQ(OpenFileUnder(Shared() + "LOCK/stary.lck", Shared()), -1);
}

// One rule says what a name inside a folder is, for every name the program takes from stored data, a
// journal or a listing.
TEST(PlainNameTest, OneNameInsideAFolder) {
    struct Case {
        QString name;
        bool plain;
    };
    const Case kCases[] = {
        {"Moje.frx", true},
        {".skryty", true},
        {QString(255, 'x'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"PRINT/Moje.frx", false},
        {"..\\Moje.frx", false},
        {QString("a") + QChar(0) + "b", false},
        // Longer than a folder takes, counted in the bytes the name is stored in.
        {QString(256, 'x'), false},
        {QString(128, QChar(0x010D)), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        EXPECT_EQ(IsPlainName(c.name), c.plain);
    }
}

// A file another station left may claim any size: its size is asked of what was opened, and a file
// over the limit is not read (one of 50 GB costs nothing); one of exactly the limit is read whole.
TEST_F(SharedWriteTest, AFileOverItsLimitIsNotReadAndANameIsFoundWhateverItsCase) {
    Write(Shared() + "PRINT/Logo.png", QByteArray(100, 'x'));
    ASSERT_TRUE(MakeSparseFile(Shared() + "PRINT/obri.png", "\x89PNG"));
    Plant(Own() + "id_rsa", "PRINT/odkaz.png");
    struct Case {
        const char* name;
        qint64 limit;
        bool read;
    };
    const Case kCases[] = {
        {"PRINT/Logo.png", 100, true},
        {"PRINT/Logo.png", 99, false},
        {"PRINT/obri.png", kPictureMaxSize, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TFd file(OpenFileUnder(Shared() + c.name, Shared()));
        ASSERT_GE(file.Get(), 0);
        EXPECT_EQ(ReadOpenFile(file.Get(), c.limit).has_value(), c.read);
    }
    EXPECT_EQ(OpenFileSize(TFd(OpenFileUnder(Shared() + "PRINT/obri.png", Shared())).Get()), kSparseHugeSize);
    EXPECT_FALSE(OpenFileSize(-1));

    TSharedFolder print;
    ASSERT_TRUE(print.Open(Shared() + "PRINT", Shared()));
    struct Name {
        const char* asked;
        const char* found;
    };
    const Name kNames[] = {{"Logo.png", "Logo.png"}, {"LOGO.PNG", "Logo.png"}, {"odkaz.png", "odkaz.png"},
                           {"chybi.png", ""},        {"../PRINT", ""},         {"", ""}};
    for (const Name& n : kNames) {
        SCOPED_TRACE(n.asked);
        EXPECT_EQ(NameInFolder(print, QString::fromUtf8(n.asked)), QString::fromUtf8(n.found));
    }
    ExpectOwnUntouched();
}
