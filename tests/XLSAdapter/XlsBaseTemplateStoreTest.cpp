/*
 * Tests the XLS template storage. TXlsStorageList loads a compound file's top-level entries,
 * FindStream returns a stream's bytes by name, and SaveToStorage writes each entry back into a
 * TOle2Storage, which targets either a path or a caller's QIODevice. Test files are built as
 * TCompoundEntry trees with CreateCompoundFile or WriteCompoundFile and read back with
 * ReadCompoundFileFromPath, so results are compared on the decoded tree. Further tests cover
 * refused templates and targets, TXlsDataTemplateStore serving a template from bytes,
 * FindWorkbookOnPath, and stream handles kept open while later entries are added, checked with the
 * olefile Python reader.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "XLSAdapter/WOLE2Stream.h"
#include "XLSAdapter/XlsBaseTemplateStore.h"
#include "XLSAdapter/XlsMessages.h"
#include "XlsTestUtil.h"
#include "common/TempDir.h"
#include "platform/storage/CompoundFile.h"

using xlstest::MessageOf;

namespace {

// An entry becomes a stream only with no children and non-null data, so a null QByteArray or any
// child makes it a storage; Entry("VBA", {}, {...}) is a storage, Entry("dir", QByteArray(90,
// 'v')) a stream.
TCompoundEntry Entry(const QString& name, QByteArray data, std::vector<TCompoundEntry> children = {}) {
    TCompoundEntry e;
    e.Name = name;
    e.Type = children.empty() && !data.isNull() ? TCompoundEntryType::Stream : TCompoundEntryType::Storage;
    e.Data = std::move(data);
    e.Children = std::move(children);
    return e;
}

// A template with a macro project, property streams, an empty stream and an empty storage.
TCompoundEntry Template(const QString& workbookName = "Workbook") {
    // The children's order matters: indexes 4 and 5 are patched below, and the first test erases
    // from index 4 on.
    TCompoundEntry root;
    root.Type = TCompoundEntryType::Root;
    root.Children = {
        Entry(workbookName, QByteArray(5000, 'w')),
        Entry(QString(QChar(5)) + "SummaryInformation", QByteArray(300, 's')),
        Entry(QString(QChar(5)) + "DocumentSummaryInformation", QByteArray(5000, 'd')),
        Entry("_VBA_PROJECT_CUR", {},
              {Entry("PROJECT", "ID=\"{0}\""), Entry("VBA", {}, {Entry("dir", QByteArray(90, 'v'))})}),
        Entry("Empty", QByteArray("")),
        Entry("NoChildren", QByteArray()),
    };
    // Sets both types outright, so "Empty" is a zero-length stream and "NoChildren" a storage
    // without children, whatever Entry's null-data rule gives.
    root.Children[4].Type = TCompoundEntryType::Stream;
    root.Children[5].Type = TCompoundEntryType::Storage;
    return root;
}

// Saves a template list the way a workbook is saved: every other entry copied, then Workbook.
void SaveLike(const TXlsStorageList& list, TOle2Storage& storage, const QByteArray& workbook) {
    // Every list entry except "Workbook" is copied, and a fresh Workbook stream is written after
    // them.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].Name != "Workbook") list[i].SaveToStorage(storage);
    {
        // The inner scope destroys the stream before Commit, so its bytes are in place when the
        // storage is committed.
        TOle2Stream stream(storage, "Workbook");
        stream.write(workbook);
    }
    storage.Commit();
}

class TemplateStoreTest : public TempDirTest {};

}  // namespace

TEST_F(TemplateStoreTest, EveryOtherEntryIsCopiedUnchangedAndEmptyOnesAreDropped) {
    QString source = PathOf("template.xls");
    CreateCompoundFile(source, Template());
    TXlsStorageList list;
    list.LoadFromFile(source);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list[i].Name;
    // The storage's own order: shorter names first.
    EXPECT_EQ(names, (QStringList{"Empty", "Workbook", "NoChildren", "_VBA_PROJECT_CUR",
                                  QString(QChar(5)) + "SummaryInformation",
                                  QString(QChar(5)) + "DocumentSummaryInformation"}));
    // The loaded list still serves the template's own workbook bytes, even though saving replaces
    // them.
    EXPECT_EQ(list.FindStream("Workbook"), QByteArray(5000, 'w'));

    QString target = PathOf("out.xls");
    {
        // The scope destroys the storage after SaveLike has committed, so the file is complete
        // before it is read back.
        TOle2Storage storage(target, nullptr, TOle2Storage::Create);
        SaveLike(list, storage, "new workbook");
    }
    TCompoundEntry saved = ReadCompoundFileFromPath(target);
    TCompoundEntry expected = Template();
    // Only Workbook, the two property streams and _VBA_PROJECT_CUR are expected; the empty stream
    // and the empty storage must not appear, hence exactly 4 saved children.
    expected.Children.erase(expected.Children.begin() + 4, expected.Children.end());
    ASSERT_EQ(saved.Children.size(), 4u);
    for (const auto& want : expected.Children) {
        SCOPED_TRACE(want.Name.toStdString());
        auto it = std::find_if(saved.Children.begin(), saved.Children.end(),
                               [&](const TCompoundEntry& e) { return e.Name == want.Name; });
        ASSERT_NE(it, saved.Children.end());
        if (want.Name == "Workbook") {
            EXPECT_EQ(it->Data, QByteArray("new workbook"));
        } else if (want.Type == TCompoundEntryType::Stream) {
            EXPECT_EQ(it->Data, want.Data);
        } else {
            // Inside the macro storage the saved order is again shorter names first: VBA (3
            // characters) before PROJECT (7).
            ASSERT_EQ(it->Children.size(), 2u);
            EXPECT_EQ(it->Children[0].Name, "VBA");
            EXPECT_EQ(it->Children[0].Children[0].Data, QByteArray(90, 'v'));
            EXPECT_EQ(it->Children[1].Data, QByteArray("ID=\"{0}\""));
        }
    }

    // The same into memory, for a caller's stream.
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    {
        // An empty path with a device writes through the QBuffer instead of a file.
        TOle2Storage storage(QString(), &memory, TOle2Storage::Create);
        SaveLike(list, storage, "new workbook");
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows that the file target and the memory target produce identical
    // output for the same list.
    EXPECT_EQ(memory.data(), file.readAll());
}

TEST_F(TemplateStoreTest, RefusedTemplatesAndTargets) {
    // Neither "WORKBOOK" nor "Book" is accepted for the name "Workbook", so the lookup matches the
    // exact name and falls back to no other.
    for (QString name : {"WORKBOOK", "Book"}) {
        QString path = PathOf(name + ".xls");
        CreateCompoundFile(path, Template(name));
        TXlsStorageList list;
        list.LoadFromFile(path);
        EXPECT_EQ(MessageOf([&] { list.FindStream("Workbook"); }),
                  QString::fromUtf8(XlsMessages::ErrCantOpenStream).arg("Workbook"));
    }

    QString text = PathOf("plain.xls");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 2000 bytes of 'x' are no compound file, so loading fails with ErrInvalidFile naming the
    // path.
    f.write(QByteArray(2000, 'x'));
    f.close();
    TXlsStorageList list;
    EXPECT_EQ(MessageOf([&] { list.LoadFromFile(text); }),
              QString::fromUtf8(XlsMessages::ErrInvalidFile).arg(text));
    // A damaged container is the library's error too, not a crash or a platform error.
    QByteArray damaged = WriteCompoundFile(Template());
    // Cutting the valid file to 1024 bytes must yield the same ErrInvalidFile, with the name
    // passed to LoadFromData.
    damaged.truncate(1024);
    EXPECT_EQ(MessageOf([&] { list.LoadFromData(damaged, "x.xls"); }),
              QString::fromUtf8(XlsMessages::ErrInvalidFile).arg("x.xls"));

    // Saving never replaces a file, and a failed save leaves nothing of its own behind.
    EXPECT_THROW(TOle2Storage(text, nullptr, TOle2Storage::Create), EOleError);
    EXPECT_TRUE(QFile::exists(text));
    QString abandoned = PathOf("abandoned.xls");
    { TOle2Storage storage(abandoned, nullptr, TOle2Storage::Create); }
    // A storage destroyed without Commit leaves no file at its path.
    EXPECT_FALSE(QFile::exists(abandoned));
}

// A template whose bytes the caller read from a file it opened itself: the workbook comes from those
// bytes alone, whatever stands at its name on disk, and a name it was not given is not looked up.
TEST_F(TemplateStoreTest, ATemplateInMemoryComesFromItsBytesAlone) {
    const QString name = PathOf("sablona.xls");
    // The file on disk at this name has no Workbook stream, while the bytes handed to the store
    // do; a successful FindStream therefore proves the bytes were used.
    CreateCompoundFile(name, Template("Book"));
    TXlsDataTemplateStore store(WriteCompoundFile(Template()), name);
    TXlsStorageList* list = store.GetStorages(name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FindStream("Workbook"), QByteArray(5000, 'w'));
    // A second request for the same name returns the same list pointer.
    EXPECT_EQ(store.GetStorages(name), list);
    EXPECT_EQ(MessageOf([&] { store.GetStorages(PathOf("jina.xls")); }),
              QString::fromUtf8(XlsMessages::ErrCantFindFile).arg(PathOf("jina.xls")));
    // Construction with invalid bytes does not throw, because it runs outside MessageOf; the
    // failure comes only at GetStorages.
    TXlsDataTemplateStore text(QByteArray(2000, 'x'), "x.xls");
    EXPECT_EQ(MessageOf([&] { text.GetStorages("x.xls"); }),
              QString::fromUtf8(XlsMessages::ErrInvalidFile).arg("x.xls"));
}

TEST_F(TemplateStoreTest, FindWorkbookOnPathAddsTheExtension) {
    CreateCompoundFile(PathOf("Sablona.xls"), Template());
    QString saved = QDir::currentPath();
    // A bare name resolves against the current directory, so the test switches into the temporary
    // folder; "Sablona" gets ".xls" added and comes back as an absolute path.
    QDir::setCurrent(tempDir_.path());
    EXPECT_EQ(FindWorkbookOnPath("Sablona"), QFileInfo(PathOf("Sablona.xls")).absoluteFilePath());
    EXPECT_EQ(FindWorkbookOnPath("Sablona.xls"), QFileInfo(PathOf("Sablona.xls")).absoluteFilePath());
    EXPECT_EQ(MessageOf([] { FindWorkbookOnPath("Nothing"); }),
              QString::fromUtf8(XlsMessages::ErrCantFindFile).arg("Nothing"));
    // The directory is restored before the last check; the EXPECT calls above do not abort, so
    // this line is always reached. An absolute path without extension also gets ".xls".
    QDir::setCurrent(saved);
    EXPECT_EQ(FindWorkbookOnPath(PathOf("Sablona")), QFileInfo(PathOf("Sablona.xls")).absoluteFilePath());
}

// Streams and storages created while another stream is still open keep every stream's bytes;
// olefile, an independent reader, sees them all.
TEST_F(TemplateStoreTest, StreamsOpenAcrossNewEntriesKeepTheirData) {
    QString path = PathOf("handles.xls");
    {
        TOle2Storage storage(path, nullptr, TOle2Storage::Create);
        // First stays open while 20 more streams, a sub-storage holding Inner, and Last are
        // created after it.
        auto first = std::make_unique<TOle2Stream>(storage, "First");
        first->write(QByteArray(5000, 'a'));
        std::vector<std::unique_ptr<TOle2Stream>> more;
        for (int i = 0; i < 20; ++i) {
            more.push_back(std::make_unique<TOle2Stream>(storage, QString("More%1").arg(i)));
            // More i gets 10 + i bytes of the character 'b' + i % 20, so More19 holds 29 copies of
            // 'b' + 19, as the final check expects.
            more.back()->write(QByteArray(10 + i, char('b' + i % 20)));
        }
        // Inner is created inside Sub; CloseSubStorage returns to the root before Last is created.
        storage.OpenSubStorage("Sub");
        auto inner = std::make_unique<TOle2Stream>(storage, "Inner");
        inner->write("inner");
        storage.CloseSubStorage();
        TOle2Stream last(storage, "Last");
        last.write("last");
        // The handles are released in an order different from their creation, before Commit.
        inner.reset();
        first.reset();
        more.clear();
        last.close();
        storage.Commit();
    }
    QString read = xlstest::Python(
        "import sys, olefile\n"
        "f = olefile.OleFileIO(sys.argv[1])\n"
        "print(len(f.openstream('First').read()), f.openstream('More19').read().decode(),\n"
        "      f.openstream('Sub/Inner').read().decode(), f.openstream('Last').read().decode())\n",
        {path});
    // olefile must see all 5000 bytes of First and the exact contents of More19, Sub/Inner and
    // Last.
    EXPECT_EQ(read, QString("5000 %1 inner last\n").arg(QString(29, QChar('b' + 19))));
}
