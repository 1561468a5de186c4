/*
 * Checks the compound-file writer and reader by building trees of streams and storages in memory,
 * writing them to bytes or to a new file, and reading them back. Flatten turns a tree into sorted
 * "path size md5" lines. OlefileListing gets the same lines from the Python olefile package run on
 * the written file, so both our reader and an independent one are held to the written content.
 * Damaged inputs are made by patching header, FAT and directory fields of a good file.
 * Version4File builds a minimal 4096-byte-sector file by hand. Every damage must end in EOleError.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include "common/OtherProgram.h"
#include "common/TempDir.h"
#include "platform/storage/CompoundFile.h"

namespace {

// A stream entry with the given name and contents and no children.
TCompoundEntry Stream(const QString& name, QByteArray data) {
    TCompoundEntry e;
    e.Name = name;
    e.Type = TCompoundEntryType::Stream;
    e.Data = std::move(data);
    return e;
}

// A storage entry that holds only the given children.
TCompoundEntry Storage(const QString& name, std::vector<TCompoundEntry> children) {
    TCompoundEntry e;
    e.Name = name;
    e.Type = TCompoundEntryType::Storage;
    e.Children = std::move(children);
    return e;
}

QByteArray Pattern(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    // The i/251 term shifts the sequence every 251 bytes, so it does not repeat with period 256:
    // with seed 0, byte 0 is 0 and byte 256 is 1. Two 512-byte sectors of one stream therefore
    // differ, and a sector read from the wrong place changes the MD5. Different seeds keep
    // different streams apart.
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

// Lists every stream of a file as the independent reader sees it: "path size md5" per line.
QStringList OlefileListing(const QString& path) {
    // The script prints one line per stream, its path joined with "/" as Flatten does; storages
    // get no line of their own.
    QProcess p;
    // The Debian interpreter, which the checker packages are installed for.
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
            {"-c",
             "import sys, olefile, hashlib\n"
             "o = olefile.OleFileIO(sys.argv[1])\n"
             "for e in o.listdir(streams=True, storages=False):\n"
             "    d = o.openstream(e).read()\n"
             "    print('/'.join(e), len(d), hashlib.md5(d).hexdigest())\n",
             path});
    // A failure or a run past kOtherProgramLimitMs marks the test failed, but whatever output was
    // read is still returned.
    EXPECT_TRUE(p.waitForFinished(kOtherProgramLimitMs));
    // The checker's standard error is printed with the failure, showing why it refused the file.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted, because olefile's listing order need not match the order in which the tree was
    // built.
    lines.sort();
    return lines;
}

// Recurses through storages and adds one line per stream, with its "/"-joined path from below the
// given entry. The entry itself never appears, and an empty storage adds nothing.
void Flatten(const TCompoundEntry& e, const QString& prefix, QStringList& out) {
    for (const auto& c : e.Children) {
        QString path = prefix.isEmpty() ? c.Name : prefix + "/" + c.Name;
        if (c.Type == TCompoundEntryType::Stream)
            out << QString("%1 %2 %3")
                       .arg(path)
                       .arg(c.Data.size())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(c.Data, QCryptographicHash::Md5).toHex()));
        else
            Flatten(c, path, out);
    }
}

class CompoundFileTest : public TempDirTest {};

}  // namespace

// Streams on both sides of the mini-stream limit, nested storages and non-ASCII names come back
// unchanged from our reader and from an independent one.
TEST_F(CompoundFileTest, TreeRoundTripsAndIndependentReaderAgrees) {
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children.push_back(Stream("Workbook", Pattern(5000, 1)));
    // The stream of 4095 bytes is one under the 4096 cutoff and the next one is exactly at it, so
    // the two are stored on opposite sides of the mini-stream limit. QChar(5) makes a name that
    // starts with a control character.
    root.Children.push_back(Stream(QString(QChar(5)) + "SummaryInformation", Pattern(4095, 2)));
    root.Children.push_back(Stream("Exactly4096", Pattern(4096, 3)));
    root.Children.push_back(Stream("Tiny", Pattern(1, 4)));
    root.Children.push_back(Stream("Empty", {}));
    root.Children.push_back(
        Storage("_VBA_PROJECT_CUR",
                {Stream("PROJECT", Pattern(700, 5)),
                 Storage("VBA", {Stream("dir", Pattern(64, 6)), Stream("Module1", Pattern(9000, 7)),
                                 Stream("ThisWorkbook", Pattern(65, 8))})}));
    root.Children.push_back(Stream(QString::fromUtf8("Přílohy žluťoučký"), Pattern(100, 9)));
    // Twenty more streams, S0 to S19, of 0, 10, … 190 bytes, each with its own seed.
    for (int i = 0; i < 20; ++i) root.Children.push_back(Stream(QString("S%1").arg(i), Pattern(10 * i, i)));

    QString path = PathOf("tree.cfb");
    CreateCompoundFile(path, root);
    // Reads back from the file that CreateCompoundFile wrote, not from bytes in memory.
    TCompoundEntry back = ReadCompoundFileFromPath(path);

    QStringList expected, ours;
    Flatten(root, {}, expected);
    Flatten(back, {}, ours);
    expected.sort();
    ours.sort();
    EXPECT_EQ(ours, expected);
    // olefile does not list empty streams differently; it must see the same set.
    EXPECT_EQ(OlefileListing(path), expected);
}

// The enumeration gives children in the directory's name order: shorter names first, then
// case-insensitively, whatever order they were written in.
TEST_F(CompoundFileTest, ChildrenComeInDirectoryOrder) {
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    // The one-character names "A", "b" and "C" come first, in case-insensitive order. Then come
    // "aa" before "Ab", and then the two eight-character names, where "\x01" sorts before "W".
    for (QString n : {"Workbook", "b", "A", "aa", "C",
                      "\x01"
                      "CompObj",
                      "Ab"})
        root.Children.push_back(Stream(n, QByteArray("x")));
    // Written to and read from memory, with no file involved.
    TCompoundEntry back = ReadCompoundFile(WriteCompoundFile(root));
    QStringList names;
    for (const auto& c : back.Children) names << c.Name;
    EXPECT_EQ(names, (QStringList{"A", "b", "C", "aa", "Ab",
                                  "\x01"
                                  "CompObj",
                                  "Workbook"}));
}

// Past 109 FAT sectors the sector table needs DIFAT sectors of its own.
TEST_F(CompoundFileTest, LargeStreamUsesDifatSectors) {
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    // 8 MiB + 17 bytes fill 16385 sectors of 512 bytes. At 128 FAT entries per 512-byte sector,
    // that takes at least 129 FAT sectors, past the 109 that the header lists.
    root.Children.push_back(Stream("Big", Pattern(8 * 1024 * 1024 + 17, 11)));
    root.Children.push_back(Stream("Small", Pattern(300, 12)));
    QByteArray bytes = WriteCompoundFile(root);
    // Reads the little-endian FAT and DIFAT sector counts from the header; only their low 16 bits
    // are taken, which is enough for these sizes.
    quint32 fatSectors = quint8(bytes[0x2C]) | (quint8(bytes[0x2D]) << 8);
    quint32 difatSectors = quint8(bytes[0x48]) | (quint8(bytes[0x49]) << 8);
    EXPECT_GT(fatSectors, 109u);
    EXPECT_GE(difatSectors, 1u);

    QString path = PathOf("big.cfb");
    CreateCompoundFile(path, root);
    TCompoundEntry back = ReadCompoundFileFromPath(path);
    ASSERT_EQ(back.Children.size(), 2u);
    // Compares the large stream byte for byte, beyond the MD5 lines.
    EXPECT_EQ(back.Children[0].Data, root.Children[0].Data);
    QStringList expected;
    Flatten(root, {}, expected);
    expected.sort();
    EXPECT_EQ(OlefileListing(path), expected);
}

TEST_F(CompoundFileTest, NeverReplacesAnExistingFile) {
    QString path = PathOf("there.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    // Creating over an existing path must throw, and the existing bytes must stay as they were.
    EXPECT_THROW(CreateCompoundFile(path, root), EOleError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// Damaged files end in EOleError, never in a crash or a read beyond the data.
TEST_F(CompoundFileTest, DamagedFilesAreRefused) {
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children.push_back(Stream("Workbook", Pattern(6000, 1)));
    root.Children.push_back(Stream("Mini", Pattern(200, 2)));
    root.Children.push_back(Storage("Sub", {Stream("Inner", Pattern(100, 3))}));
    const QByteArray good = WriteCompoundFile(root);
    // The unpatched file must read, so any throw below comes from the damage alone.
    ASSERT_NO_THROW(ReadCompoundFile(good));

    auto put32 = [](QByteArray& b, int pos, quint32 v) {
        for (int i = 0; i < 4; ++i) b[pos + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto get32 = [](const QByteArray& b, int pos) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | quint8(b[pos + i]);
        return v;
    };
    // The header's first FAT sector. After the 512-byte header, sector n starts at byte 512 +
    // 512·n, so sector 3 would start at 2048.
    const int fatSector = int(get32(good, 0x4C));
    const int fatOffset = 512 + fatSector * 512;
    // The directory's first sector. Its entries are 128 bytes each, and entry 0 is the root.
    const int dirOffset = 512 + int(get32(good, 0x30)) * 512;
    // The first directory entry after the root is a child of the root tree (the sorted median).
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    // Each damage patches one thing in a copy of good. The cases are a 300-byte header, major
    // version 7, a FAT count or first FAT sector past the file, and entry 1 naming the root as its
    // left sibling. They also include a root child index of 5000, stream sizes of 0x7FFFFFFF, a
    // root size past its chain, and a name length of 65 bytes where UTF-16 needs an even count.
    const Case cases[] = {
        {"cut header", [](QByteArray& b) { b.truncate(300); }},
        {"bad version", [](QByteArray& b) { b[0x1A] = 7; }},
        {"fat count beyond file", [&](QByteArray& b) { put32(b, 0x2C, 100000); }},
        {"fat sector out of file", [&](QByteArray& b) { put32(b, 0x4C, 0x00FFFFFF); }},
        {"loop in the fat",
         [&](QByteArray& b) {
             // The Workbook stream's first sector points to itself.
             for (int i = 0; i < 6; ++i) {
                 // Names are UTF-16 little-endian, so the entry of "Workbook" starts with the byte
                 // 'W'. Offset 116 holds its first sector, and that sector's FAT slot is set to
                 // the sector itself.
                 int e = dirOffset + 128 * i;
                 if (b[e] == 'W') put32(b, fatOffset + 4 * int(get32(b, e + 116)), get32(b, e + 116));
             }
         }},
        {"directory loop", [&](QByteArray& b) { put32(b, dirOffset + 128 + 68, 0); }},
        {"child out of range", [&](QByteArray& b) { put32(b, dirOffset + 76, 5000); }},
        {"size beyond chain",
         [&](QByteArray& b) {
             // Entries 1 to 5 of type 2 are the streams; each gets a size far past its sector
             // chain.
             for (int i = 1; i < 6; ++i)
                 if (b[dirOffset + 128 * i + 66] == 2) put32(b, dirOffset + 128 * i + 120, 0x7FFFFFFF);
         }},
        {"mini stream size beyond chain", [&](QByteArray& b) { put32(b, dirOffset + 120, 0x00FFFFFF); }},
        {"odd name length", [&](QByteArray& b) { b[dirOffset + 128 + 64] = 65; }},
        {"difat loop",
         [&](QByteArray& b) {
             // A FAT count of 200 needs DIFAT sectors beyond the header's 109 entries.
             put32(b, 0x2C, 200);
             // The DIFAT chain starts at sector 0 and is said to have one sector.
             put32(b, 0x44, 0);
             put32(b, 0x48, 1);
             // The last four bytes of a DIFAT sector link to the next one. Pointing sector 0 at
             // itself makes the chain endless.
             put32(b, 512 + 508, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so damages never add up across cases.
        QByteArray bad = good;
        c.damage(bad);
        EXPECT_THROW(ReadCompoundFile(bad), EOleError);
    }
}

// A version 4 file (4096-byte sectors, 64-bit stream sizes) with one stream "Workbook" of the
// given size in sector 2; sector 0 is the FAT, sector 1 the directory.
QByteArray Version4File(quint64 streamSize, const QByteArray& data) {
    // The header fills a whole 4096-byte sector, so sector n begins at byte 4096·(n+1): the FAT at
    // 4096, the directory at 8192 and the stream at 12288.
    constexpr int kSector = 4096;
    QByteArray b(4 * kSector, '\0');
    auto put16 = [&](int pos, quint16 v) {
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char(v >> 8);
    };
    auto put32 = [&](int pos, quint32 v) {
        put16(pos, quint16(v & 0xFFFF));
        put16(pos + 2, quint16(v >> 16));
    };
    auto put64 = [&](int pos, quint64 v) {
        put32(pos, quint32(v));
        put32(pos + 4, quint32(v >> 32));
    };
    auto name = [&](int entry, const QString& text) {
        for (int i = 0; i < text.size(); ++i) put16(entry + 2 * i, text[i].unicode());
        put16(entry + 64, quint16(2 * (text.size() + 1)));
    };
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    for (int i = 0; i < 8; ++i) b[i] = signature[i];
    put16(0x18, 0x3E);
    // Major version 4. The sector shift of 12 below gives 2^12 = 4096-byte sectors, and the mini
    // shift of 6 gives 64-byte mini sectors.
    put16(0x1A, 4);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 12);
    put16(0x20, 6);
    put32(0x2C, 1);           // one FAT sector ...
    put32(0x30, 1);           // the directory in sector 1
    put32(0x38, 4096);        // the mini-stream cutoff
    put32(0x3C, 0xFFFFFFFE);  // no mini FAT
    put32(0x44, 0xFFFFFFFE);  // no DIFAT sectors
    put32(0x4C, 0);           // ... sector 0
    // The other 108 FAT slots in the header stay unused.
    for (int i = 1; i < 109; ++i) put32(0x4C + 4 * i, 0xFFFFFFFF);
    const int fat = kSector, dir = 2 * kSector, stream = 3 * kSector;
    // All FAT entries start free. Sector 0 is then marked as a FAT sector, and sectors 1 and 2 are
    // each a chain of one sector.
    for (int i = 0; i < kSector / 4; ++i) put32(fat + 4 * i, 0xFFFFFFFF);
    put32(fat, 0xFFFFFFFD);
    put32(fat + 4, 0xFFFFFFFE);
    put32(fat + 8, 0xFFFFFFFE);
    // The root entry: type 5, no siblings, entry 1 as its only child, and no mini stream sector.
    name(dir, "Root Entry");
    b[dir + 66] = 5;
    put32(dir + 68, 0xFFFFFFFF);
    put32(dir + 72, 0xFFFFFFFF);
    put32(dir + 76, 1);
    put32(dir + 116, 0xFFFFFFFE);
    // Entry 1 is the stream: type 2, no links, start in sector 2, and a 64-bit size that may claim
    // more than that one sector.
    const int entry = dir + 128;
    name(entry, "Workbook");
    b[entry + 66] = 2;
    put32(entry + 68, 0xFFFFFFFF);
    put32(entry + 72, 0xFFFFFFFF);
    put32(entry + 76, 0xFFFFFFFF);
    put32(entry + 116, 2);
    put64(entry + 120, streamSize);
    // Entries 2 to 31 of the directory sector get no left, right or child links.
    for (int e = 2; e < kSector / 128; ++e)
        for (int link = 68; link < 80; link += 4) put32(dir + 128 * e + link, 0xFFFFFFFF);
    // The data fills sector 2 from its start; any bytes after it stay zero.
    b.replace(stream, data.size(), data);
    return b;
}

// A version 4 file states its stream sizes in 64 bits: a size far beyond the file is refused as
// damage before anything is set aside for it, rather than asking the system for a terabyte.
TEST(CompoundFileVersion4, StreamSizeBeyondTheFileIsRefusedBeforeItIsReserved) {
    const QByteArray data = Pattern(4096, 4);
    // A size of exactly one sector reads back whole.
    const TCompoundEntry root = ReadCompoundFile(Version4File(4096, data));
    ASSERT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(root.Children[0].Name, "Workbook");
    EXPECT_EQ(root.Children[0].Data, data);

    // A size of 2^40 bytes, about a terabyte, must be refused by the size check itself.
    EXPECT_THROW(ReadCompoundFile(Version4File(quint64(1) << 40, data)), EOleError);
    // One byte more than the single sector in its chain is refused as well.
    EXPECT_THROW(ReadCompoundFile(Version4File(4097, data)), EOleError);
}

TEST(CompoundFileNames, InvalidOrDuplicateNamesAreRefusedOnWrite) {
    // An empty name, names with "/" or "!", and 32 characters are refused. A name of 32 characters
    // plus its terminator needs 66 bytes, but the length field sits at byte 64 of the entry.
    for (QString name : {QString(), QString(32, 'x'), QString("a/b"), QString("a!b")}) {
        TCompoundEntry root;
        root.Type = TCompoundEntryType::Root;
        root.Children.push_back(Stream(name, "x"));
        EXPECT_THROW(WriteCompoundFile(root), EOleError) << name.toStdString();
    }
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children.push_back(Stream("Book", "x"));
    // Names that differ only in case count as duplicates, in line with the case-insensitive
    // directory order.
    root.Children.push_back(Stream("BOOK", "y"));
    EXPECT_THROW(WriteCompoundFile(root), EOleError);
}
