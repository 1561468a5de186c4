#include <gtest/gtest.h>
#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>

#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "common/TestChild.h"
#include "platform/files/ZipArchive.h"

namespace {

const QString kNotWritten = QString::fromUtf8("Archiv ZIP se nepodařilo zapsat.");
const QString kDiskFull =
    QString::fromUtf8("Archiv ZIP se nepodařilo zapsat - na disku není dost volného místa.");

// The second process's own failure, told apart from a machine where nothing can be mounted (the
// mount's refusal, 77, and that of unshare itself, 1).
constexpr int kChildFailed = 3;
constexpr int kCannotMount = 77;
constexpr int kCannotUnshare = 1;

// Bytes that do not deflate: the archive is as large as they are.
QByteArray Incompressible(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(size);
    for (char& byte : bytes) byte = char(random.bounded(256));
    return bytes;
}

// The archives written in a folder that lies on a nearly full file system, one line each: "ok" or
// the message of the failure. Arguments: that folder, then a folder to put the members' files in.
int ZipOntoFullDisk(const QStringList& arguments) {
    const QString full = arguments.value(0) + "/";
    const QString sources = arguments.value(1) + "/";
    for (const int kilobytes : {64, 1024}) {
        const QString source = sources + QString::number(kilobytes);
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) return kChildFailed;
        file.write(Incompressible(qsizetype(kilobytes) * 1024));
        file.close();
        TZipError error;
        const bool made = ZipCreate(full + QString::number(kilobytes) + ".zip", {{"data", source}}, &error);
        std::printf("%s\n", made ? "ok" : error.message.toUtf8().constData());
        QFile::remove(full + QString::number(kilobytes) + ".zip");
    }
    std::fflush(stdout);
    return 0;
}
const TTestChild kZipOntoFullDisk("zip-onto-full-disk", &ZipOntoFullDisk);

}  // namespace

class ZipArchiveTest : public TempDirTest {
protected:
    QString Write(const QString& name, const QByteArray& content) {
        QFile f(PathOf(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return PathOf(name);
    }
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Makes the archive claim another uncompressed size for the member, in its local header and in
    // the central directory, as a hostile sender could.
    void ClaimSize(const QString& archive, const QByteArray& member, quint32 size) {
        QByteArray bytes = Read(archive);
        const auto put = [&](qsizetype at) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = char((size >> (8 * i)) & 0xFF);
        };
        // A local header is "PK\3\4" with the size at 22 and the name at 30; a central directory
        // entry is "PK\1\2" with the size at 24 and the name at 46.
        for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 1))
            if (bytes.mid(at + 30, member.size()) == member) put(at + 22);
        for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 1))
            if (bytes.mid(at + 46, member.size()) == member) put(at + 24);
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // An archive as a hostile sender could make it: our writer would never store these names.
    QString Crafted(const QString& archive, const QStringList& names) {
        int code = 0;
        zip_t* za =
            zip_open(QFile::encodeName(PathOf(archive)).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        EXPECT_NE(za, nullptr);
        static const char kBody[] = "payload";
        for (const QString& name : names) {
            zip_source_t* src = zip_source_buffer(za, kBody, sizeof kBody - 1, 0);
            EXPECT_GE(zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
        }
        EXPECT_EQ(zip_close(za), 0);
        return PathOf(archive);
    }
};

TEST_F(ZipArchiveTest, MembersKeepTheirOrderAndBareNamesAndComeBackWhole) {
    QByteArray big;
    for (int i = 0; i < 20000; ++i) big += QByteArray::number(i) + ";Šroub M8x40 pozink\r\n";
    const QString info = Write("info.ini", "[MAIN]\r\nProgram=VN\r\n");
    const QString firm = Write("DEMO.MDB", big);
    TZipError error;
    const QString archive = PathOf("05-03-2024_DEMO_1.zbf");
    ASSERT_TRUE(ZipCreate(archive, {{"info.ini", info}, {"DEMO.MDB", firm}}, &error))
        << error.message.toStdString();
    EXPECT_EQ(ZipMemberNames(archive, &error), QStringList({"info.ini", "DEMO.MDB"}));

    // Deflated at the highest level: the repetitive database shrinks a lot.
    EXPECT_LT(QFileInfo(archive).size(), big.size() / 4);

    QDir().mkpath(PathOf("out"));
    EXPECT_EQ(ZipExtract(archive, PathOf("out"), {"demo.mdb"}, &error), 1);  // masks ignore case
    EXPECT_EQ(Read(PathOf("out/DEMO.MDB")), big);
    EXPECT_FALSE(QFile::exists(PathOf("out/info.ini")));
    EXPECT_EQ(ZipExtract(archive, PathOf("out"), {}, &error), 2);
    EXPECT_EQ(ZipExtract(archive, PathOf("out"), {"*.frx"}, &error), 0);

    // Another program reads what we write, with the same names.
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty()) GTEST_SKIP() << "unzip is not installed";
    QProcess process;
    process.start(unzip, {"-Z1", archive});
    ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({"info.ini", "DEMO.MDB"}));
    process.start(unzip, {"-tq", archive});
    ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ZipArchiveTest, ArchivesWithNamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
    const QStringList kUnsafe = {"../x", "a/../../x", "/etc/x", "..\\x", "C:x"};
    QDir().mkpath(PathOf("out"));
    for (const QString& bad : kUnsafe) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(ZipMemberNameIsSafe(bad));
        // The harmless member comes first, so a check made member by member would already have written it.
        const QString archive = Crafted("bad.zip", {"ok.txt", bad});
        TZipError error;
        EXPECT_EQ(ZipExtract(archive, PathOf("out"), {}, &error), -1);
        EXPECT_EQ(error.code, kZipErrorUnsafeName);
        EXPECT_FALSE(QFile::exists(PathOf("out/ok.txt")));
        EXPECT_FALSE(QFile::exists(PathOf("x")));
    }
    for (const char* good : {"info.ini", "a..b.frx", "sub/x.xls"}) EXPECT_TRUE(ZipMemberNameIsSafe(good));
}

TEST_F(ZipArchiveTest, FailuresAndCancelsLeaveAnExistingArchiveAsItWas) {
    const QString archive = Write("old.zbf", "earlier backup");
    const QString data = Write("DEMO.MDB", QByteArray(100000, 'a'));
    TZipError error;
    EXPECT_FALSE(ZipCreate(archive, {{"DEMO.MDB", data}}, &error, [](int) { return false; }));
    EXPECT_EQ(error.code, kZipErrorCancelled);
    EXPECT_EQ(Read(archive), "earlier backup");

    // A file to be put into the archive that is gone is named; the library would only say that a
    // read failed, as though the archive were being read.
    EXPECT_FALSE(ZipCreate(archive, {{"DEMO.MDB", data}, {"gone.MDB", PathOf("missing.MDB")}}, &error));
    EXPECT_EQ(error.code, kZipErrorSource);
    EXPECT_EQ(error.message, QString::fromUtf8("Soubor %1 neexistuje.").arg(PathOf("missing.MDB")));
    EXPECT_EQ(Read(archive), "earlier backup");

    // Not an archive at all: reading reports the library's error, told in Czech as every message
    // the user reads.
    EXPECT_EQ(ZipExtract(archive, Folder(), {}, &error), -1);
    EXPECT_EQ(error.code, ZIP_ER_NOZIP);
    EXPECT_EQ(error.message, QString::fromUtf8("Soubor není archivem ZIP."));
    EXPECT_TRUE(ZipMemberNames(archive, &error).isEmpty());
}

// A backup killed while the library writes its archive leaves the library's own unfinished file beside
// it, which the next start removes by its name: the name the library really gives, seen while it
// writes, and no other name, nor a link standing under such a name.
TEST_F(ZipArchiveTest, TheWritersUnfinishedFileIsRemovedAndNothingElseBesideTheArchive) {
    const QString archive = PathOf("05-03-2024_DEMO_1.zbf");
    const QString data = Write("DEMO.MDB", Incompressible(4 << 20));
    QStringList unfinished;
    TZipError error;
    ASSERT_TRUE(ZipCreate(archive, {{"DEMO.MDB", data}}, &error, [&](int) {
        if (unfinished.isEmpty())
            unfinished = QDir(Folder()).entryList({"05-03-2024_DEMO_1.zbf.*"}, QDir::Files | QDir::Hidden);
        return true;
    })) << error.message.toStdString();
    ASSERT_EQ(unfinished.size(), 1);
    Write(unfinished.first(), "PK half");
    const QStringList stay = {"05-03-2024_DEMO_1.zbf.backup7", "05-03-2024_DEMO_1.zbf.ABCDEF",
                              "05-03-2024_DEMO_1.zbf.ab-cde", "05-03-2024_DEMO_2.zbf.abcdef", "smlouva.pdf"};
    for (const QString& name : stay) Write(name, name.toUtf8());
    ASSERT_TRUE(QFile::link(PathOf("smlouva.pdf"), archive + ".lnk123"));

    EXPECT_EQ(RemoveUnfinishedArchives(archive), QStringList{PathOf(unfinished.first())});
    EXPECT_FALSE(QFile::exists(PathOf(unfinished.first())));
    for (const QString& name : stay) EXPECT_EQ(Read(PathOf(name)), name.toUtf8()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(archive + ".lnk123").isSymLink());
    TZipError unused;
    EXPECT_EQ(ZipMemberNames(archive, &unused), QStringList{"DEMO.MDB"}) << "the archive itself stays";
}

// A member asked for by its name is that member alone, whatever wildcard characters the name holds.
TEST_F(ZipArchiveTest, AMemberPickedByItsNameIsThatMemberOnly) {
    const QStringList names = {"STARA [2019].MDB", "STARA 2.MDB", "K*.MDB", "KX.MDB", "A?.MDB", "AB.MDB"};
    QList<TZipMember> members;
    for (const QString& name : names)
        members.append({name, Write(QString::number(members.size()), name.toUtf8())});
    TZipError error;
    const QString archive = PathOf("firmy.zbf");
    ASSERT_TRUE(ZipCreate(archive, members, &error)) << error.message.toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString out = PathOf("out-" + QString::number(names.indexOf(name)) + "/");
        EXPECT_EQ(ZipExtract(archive, out, {ZipNameMask(name)}, &error), 1) << error.message.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{name});
        EXPECT_EQ(Read(out + name), name.toUtf8());
    }
}

// A member larger than the caller allows is refused before anything of the archive is written; one
// of exactly that size is unpacked. An archive may state a smaller size than its member has (the
// library reads on regardless): unpacking stops at the limit all the same.
TEST_F(ZipArchiveTest, AMemberBeyondTheAllowedSizeIsNeverUnpacked) {
    constexpr qint64 kLimit = 1000;
    struct Case {
        const char* name;
        qint64 size;
        quint32 stated;  // the size the archive claims; 0: the true one
        bool extracted;
    };
    const Case kCases[] = {
        {"just the limit", kLimit, 0, true},
        {"one byte more", kLimit + 1, 0, false},
        {"a megabyte that claims a hundred bytes", 1024 * 1024, 100, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString archive = PathOf("limit.zip");
        const QString out = PathOf(QString("out-%1/").arg(c.size));
        // The small member comes first, so a check made member by member would already have written
        // it; a size the archive misstates is found out only while the member is unpacked, and its
        // file does not appear.
        ASSERT_TRUE(ZipCreate(
            archive,
            {{"small.txt", Write("small", "abc")}, {"info.ini", Write("big", QByteArray(c.size, 'x'))}},
            nullptr));
        if (c.stated) ClaimSize(archive, "info.ini", c.stated);
        TZipError error;
        const int extracted = ZipExtract(archive, out, {}, &error, {}, kLimit);
        if (c.extracted) {
            EXPECT_EQ(extracted, 2);
            EXPECT_EQ(QFileInfo(out + "info.ini").size(), kLimit);
        } else {
            EXPECT_EQ(extracted, -1);
            EXPECT_EQ(error.code, kZipErrorTooLarge);
            EXPECT_TRUE(error.message.contains("info.ini")) << error.message.toStdString();
            EXPECT_TRUE(QDir(out).entryList({"info.ini*"}, QDir::Files | QDir::Hidden).isEmpty());
            // Refused on the size it states, nothing of the archive is written.
            if (!c.stated) {
                EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
            }
        }
    }
}

// A write of the archive that fails says so, whether the library finds out while it writes or when
// it moves back to complete a header (the buffered part goes out then, and the library calls the
// failure one of seeking); never that something could not be read, nor that the disk is full when
// the system gives another cause. An archive of the name stays as it was.
TEST_F(ZipArchiveTest, AFailedWriteOfTheArchiveSaysThatWritingFailed) {
    const QString archive = Write("old.zbf", "earlier backup");
    struct Case {
        const char* name;
        qsizetype size;
    };
    // The limit is far below either archive; the small one stays in the library's buffer until it
    // moves back to complete the header.
    const Case kCases[] = {{"found out on moving back", 2000}, {"found out while writing", 1024 * 1024}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString data = Write("DEMO.MDB", Incompressible(c.size));
        TZipError error;
        bool made = true;
        {
            const TFileSizeLimit limit(QFileInfo(archive).size());
            made = ZipCreate(archive, {{"DEMO.MDB", data}}, &error);
        }
        EXPECT_FALSE(made);
        EXPECT_EQ(error.message, kNotWritten);
        EXPECT_EQ(Read(archive), "earlier backup");
        EXPECT_EQ(QDir(Folder()).entryList({"old.zbf.*"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// Onto a file system that is really full, the message says that the disk is full, wherever the
// library finds it out. A small file system of its own is mounted for a second process where the
// machine lets a process have one; elsewhere there is nothing to test this on.
TEST_F(ZipArchiveTest, AnArchiveOntoAFullDiskSaysThatTheDiskIsFull) {
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) GTEST_SKIP() << "unshare is not installed";
    QDir().mkpath(PathOf("full"));
    QDir().mkpath(PathOf("sources"));
    // The smaller archive runs just beyond the end of the file system, the larger one far beyond it.
    const QString script = QString(
                               "mount -t tmpfs -o size=64k vn-full \"$1\" || exit %1; "
                               "exec \"$3\" --vn-child zip-onto-full-disk \"$1\" \"$2\"")
                               .arg(kCannotMount);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(unshare, {"--mount", "--map-root-user", "sh", "-c", script, "sh", PathOf("full"),
                            PathOf("sources"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(process.waitForFinished(kOtherProgramLimitMs));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    if (process.exitCode() == kCannotMount || process.exitCode() == kCannotUnshare)
        GTEST_SKIP() << "no file system of its own can be mounted here";
    ASSERT_EQ(process.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({kDiskFull, kDiskFull}));
}
