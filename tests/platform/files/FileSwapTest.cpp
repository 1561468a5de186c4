// Files exchanged all together or not at all: a swap stopped at any step, as a killed program stops,
// is brought to one whole state by the recovery, and what it left beside the files goes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/TempDir.h"
#include "platform/files/FileSwap.h"

namespace {

// What a killed program does at a step: nothing more.
struct TKilled {};

class FileSwapTest : public TempDirTest {
protected:
    void SetUp() override {
        QDir().mkpath(PathOf("data/PRINT"));
        QDir().mkpath(PathOf("new"));
        Write(PathOf("new/a"), "A2");
        Write(PathOf("new/b"), "B2");
        Write(PathOf("new/c"), "C2");
    }
    void TearDown() override { TFileSwap::BeforeStep = nullptr; }

    QString Data(const QString& name) const { return PathOf("data/" + name); }
    QString Journal() const { return Data("~obnova.jrn"); }

    static void Write(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // The old state: two files and no third one; the swap brings all three new.
    void ArrangeOld() {
        Write(Data("firma.mdb"), "A1");
        Write(Data("PRINT/moje.frx"), "B1");
        QFile::remove(Data("PRINT/nova.xls"));
    }
    QString State() const {
        const QByteArray a = Read(Data("firma.mdb")), b = Read(Data("PRINT/moje.frx")),
                         c = Read(Data("PRINT/nova.xls"));
        if (a == "A1" && b == "B1" && c == "<none>") return "old";
        if (a == "A2" && b == "B2" && c == "C2") return "new";
        return QString("mixed %1 %2 %3").arg(a, b, c);
    }
    QStringList Leftovers() const {
        QStringList found;
        for (const QString& folder : {Data(""), Data("PRINT/")})
            for (const QString& name : QDir(folder).entryList({"*~*"}, QDir::Files)) found.append(name);
        return found;
    }

    TFileSwap Swap() const {
        TFileSwap swap(Journal());
        swap.Add(PathOf("new/a"), Data("firma.mdb"));
        swap.Add(PathOf("new/b"), Data("PRINT/moje.frx"));
        swap.Add(PathOf("new/c"), Data("PRINT/nova.xls"));
        return swap;
    }
    // Runs the swap, killed at the step; true when the kill came before the swap was through.
    bool RunKilledAt(int stop, bool& ran) {
        int steps = 0;
        TFileSwap::BeforeStep = [&] {
            if (++steps == stop) throw TKilled{};
        };
        bool killed = false;
        QString failed;
        try {
            ran = Swap().Run(failed) == TSwapResult::Done;
        } catch (const TKilled&) {
            killed = true;
        }
        TFileSwap::BeforeStep = nullptr;
        return killed;
    }
    void RecoverAsTheNextStartDoes(TSwapRecovery expected) {
        EXPECT_EQ(RecoverFileSwap(Journal()), expected);
        for (const QString& folder : {Data(""), Data("PRINT/")}) RemoveFileSwapLeftovers(folder);
    }
};

}  // namespace

TEST_F(FileSwapTest, KilledAtAnyStepIsWhollyOldOrWhollyNewAfterRecovery) {
    int stop = 1;
    for (;; ++stop) {
        SCOPED_TRACE(stop);
        ArrangeOld();
        bool ran = false;
        if (!RunKilledAt(stop, ran)) {
            EXPECT_TRUE(ran);
            EXPECT_EQ(State(), "new");
            EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
            break;
        }
        // Killed before its journal existed, the swap had changed nothing but its copies; from then on
        // every new file was whole, so it is finished.
        const bool journalled = QFile::exists(Journal());
        EXPECT_EQ(journalled, stop > 1);
        RecoverAsTheNextStartDoes(journalled ? TSwapRecovery::Finished : TSwapRecovery::None);
        EXPECT_EQ(State(), journalled ? "new" : "old");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(Journal()));
    }
    // The journal, five renames, two old files removed, the journal removed.
    EXPECT_EQ(stop, 10);
}

// A data folder shared by the stations' group, or a file its owner keeps private: the file put in
// place keeps the access of the one it replaces, also when a kill left the swap to the next start.
TEST_F(FileSwapTest, ReplacedFilesKeepTheAccessOfTheFilesTheyReplace) {
    using P = QFileDevice;
    const QFileDevice::Permissions kShared = P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup;
    const QFileDevice::Permissions kPrivate = P::ReadOwner | P::WriteOwner;
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "finished by the next start" : "run through");
        ArrangeOld();
        ASSERT_TRUE(QFile::setPermissions(Data("firma.mdb"), kShared));
        ASSERT_TRUE(QFile::setPermissions(Data("PRINT/moje.frx"), kPrivate));
        bool ran = false;
        // Killed at its third step the journal stands and the first old file is set aside.
        EXPECT_EQ(RunKilledAt(killed ? 3 : 0, ran), killed);
        if (killed) RecoverAsTheNextStartDoes(TSwapRecovery::Finished);
        EXPECT_EQ(State(), "new");
        const auto mode = [](const QString& path) {
            return QFile::permissions(path) & ~(P::ReadUser | P::WriteUser | P::ExeUser);
        };
        EXPECT_EQ(mode(Data("firma.mdb")), kShared);
        EXPECT_EQ(mode(Data("PRINT/moje.frx")), kPrivate);
    }
}

TEST_F(FileSwapTest, RefusedRenameIsUndoneAndSoIsAKillDuringTheUndo) {
    // A folder standing where the old file would be set aside makes that rename fail.
    const QString blocker = Data("PRINT/moje.frx") + kSwapKeptSuffix;
    QDir().mkpath(blocker + "/x");
    ArrangeOld();
    int steps = 0;
    TFileSwap::BeforeStep = [&] { ++steps; };
    QString failed;
    QStringList notBack;
    EXPECT_EQ(Swap().Run(failed, &notBack), TSwapResult::Unchanged);
    TFileSwap::BeforeStep = nullptr;
    EXPECT_EQ(failed, Data("PRINT/moje.frx"));
    EXPECT_TRUE(notBack.isEmpty());
    EXPECT_EQ(State(), "old");
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(Journal()));

    // The journal, the first file aside and in place, the refused rename; the undo follows.
    constexpr int kRefusedAt = 4;
    ASSERT_GT(steps, kRefusedAt);
    for (int stop = kRefusedAt + 1; stop <= steps; ++stop) {
        SCOPED_TRACE(stop);
        ArrangeOld();
        bool ran = true;
        ASSERT_TRUE(RunKilledAt(stop, ran));
        // The folder where the old file goes aside is nothing a swap leaves: while it stands, the next
        // start touches nothing and keeps the journal. Once it is gone, a start finishes the swap when
        // it was killed before the journal was turned round, and undoes it afterwards.
        QString refused;
        EXPECT_EQ(RecoverFileSwap(Journal(), nullptr, &refused), TSwapRecovery::Obstructed);
        EXPECT_EQ(refused, "PRINT/moje.frx");
        EXPECT_TRUE(QFile::exists(Journal()));
        QDir(blocker).removeRecursively();
        const bool finished = stop == kRefusedAt + 1;
        RecoverAsTheNextStartDoes(finished ? TSwapRecovery::Finished : TSwapRecovery::Undone);
        EXPECT_EQ(State(), finished ? "new" : "old");
        QDir().mkpath(blocker + "/x");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(Journal()));
    }
    QDir(blocker).removeRecursively();
}

// A refused rename whose undo cannot put every file back as it was either: an old file that will not
// go back to its name, or a new one that will not go from where no file stood. The swap says which,
// keeps its journal, and a start puts them back once the cause is gone.
TEST_F(FileSwapTest, AFileTheUndoCannotPutBackIsNamedAndKeepsTheJournalUntilAStartPutsItBack) {
    struct Case {
        const char* name;
        QString blocked;  // the target that cannot be put back; it goes first, the refused one second
        // The step of the undo that handles it: the journal, the first file (aside and) in place, the
        // refused rename, the journal turned round, the second file put back, then the first.
        int undoStep;
    };
    const Case kCases[] = {
        {"an old file that will not go back", Data("firma.mdb"), 7},
        {"a new file that will not go away", Data("PRINT/nova.xls"), 6},
    };
    const QString blocker = Data("PRINT/moje.frx") + kSwapKeptSuffix;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(blocker + "/x");
        ArrangeOld();
        TFileSwap swap(Journal());
        const bool isNew = c.blocked == Data("PRINT/nova.xls");
        swap.Add(PathOf(isNew ? "new/c" : "new/a"), c.blocked);
        swap.Add(PathOf("new/b"), Data("PRINT/moje.frx"));
        int steps = 0;
        // A folder standing at the file's name as it is to go back (or away) makes that fail.
        TFileSwap::BeforeStep = [&] {
            if (++steps != c.undoStep) return;
            QFile::remove(c.blocked);
            QDir().mkpath(c.blocked + "/x");
        };
        QString failed;
        QStringList notBack;
        EXPECT_EQ(swap.Run(failed, &notBack), TSwapResult::Pending);
        TFileSwap::BeforeStep = nullptr;
        EXPECT_EQ(failed, Data("PRINT/moje.frx"));
        EXPECT_EQ(notBack, QStringList{c.blocked});
        EXPECT_TRUE(QFile::exists(Journal()));
        if (!isNew) {
            EXPECT_EQ(Read(c.blocked + kSwapKeptSuffix), "A1");
        }

        QDir(c.blocked).removeRecursively();
        QDir(blocker).removeRecursively();
        RecoverAsTheNextStartDoes(TSwapRecovery::Undone);
        EXPECT_EQ(State(), "old");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    }
}

// The program finds files without regard to case, so two names that differ only in case are one
// target to it, as are two paths that lead to one file. Run as it stood, such a set put the old
// file aside twice, the second time over the first copy of it, and the old file was lost.
TEST_F(FileSwapTest, TwoFilesForOneTargetAreRefusedBeforeAnythingIsTouched) {
    ASSERT_TRUE(QFile::link(Data("PRINT"), Data("tisk")));
    struct Case {
        const char* name;
        QString second;
    };
    const Case kCases[] = {
        {"the same name twice", Data("PRINT/moje.frx")},
        {"a name that differs in case", Data("PRINT/MOJE.FRX")},
        {"a path through \"..\"", Data("PRINT/../PRINT/moje.frx")},
        {"a path through a link", Data("tisk/moje.frx")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ArrangeOld();
        // What an earlier swap left stays too: the refusal comes before anything else.
        Write(Data("firma.mdb") + kSwapFreshSuffix, "stale");
        TFileSwap swap(Journal());
        swap.Add(PathOf("new/a"), Data("firma.mdb"));
        swap.Add(PathOf("new/b"), Data("PRINT/moje.frx"));
        swap.Add(PathOf("new/c"), c.second);
        int steps = 0;
        TFileSwap::BeforeStep = [&] { ++steps; };
        QString failed;
        EXPECT_EQ(swap.Run(failed), TSwapResult::Collision);
        TFileSwap::BeforeStep = nullptr;
        EXPECT_EQ(failed, c.second);
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(State(), "old");
        EXPECT_FALSE(QFile::exists(Data("PRINT/MOJE.FRX")));
        EXPECT_EQ(Leftovers(), QStringList{QString("firma.mdb") + kSwapFreshSuffix});
        QFile::remove(Data("firma.mdb") + kSwapFreshSuffix);
        EXPECT_FALSE(QFile::exists(Journal()));
    }
}

TEST_F(FileSwapTest, LeftoversWithoutAJournalAreRemovedAndAnOnlyCopyIsPutBackOrKept) {
    Write(Data("firma.mdb"), "A1");
    Write(Data("firma.mdb") + kSwapFreshSuffix, "A2");
    Write(Data("firma.mdb") + kSwapFreshSuffix + ".Xy12Ab", "A2 half");  // a copy still being written
    Write(Data("PRINT/moje.frx"), "B2");
    Write(Data("PRINT/moje.frx") + kSwapKeptSuffix, "B1");
    Write(Data("PRINT/nova.xls") + kSwapKeptSuffix, "C1");  // its target is gone: the only copy
    EXPECT_TRUE(HasFileSwapLeftovers(Data("")));
    EXPECT_TRUE(HasFileSwapLeftovers(Data("PRINT/")));

    EXPECT_EQ(RemoveFileSwapLeftovers(Data("")).size(), 2);
    EXPECT_EQ(RemoveFileSwapLeftovers(Data("PRINT/")).size(), 2);
    EXPECT_FALSE(HasFileSwapLeftovers(Data("")));
    EXPECT_FALSE(HasFileSwapLeftovers(Data("PRINT/")));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_EQ(Read(Data("firma.mdb")), "A1");
    EXPECT_EQ(Read(Data("PRINT/moje.frx")), "B2");
    EXPECT_EQ(Read(Data("PRINT/nova.xls")), "C1");

    // An old file set aside whose target is taken by a folder may be the only copy: it stays, and so
    // does the folder.
    QDir().mkpath(Data("zz.mdb/x"));
    Write(Data("zz.mdb") + kSwapKeptSuffix, "E1");
    EXPECT_TRUE(RemoveFileSwapLeftovers(Data("")).isEmpty());
    EXPECT_EQ(Read(Data("zz.mdb") + kSwapKeptSuffix), "E1");
    EXPECT_TRUE(QFileInfo(Data("zz.mdb/x")).isDir());

    // Reached from the data folder, a layouts' folder swapped for a link is not cleaned through it.
    ASSERT_TRUE(QDir(Data("PRINT")).removeRecursively());
    QDir().mkpath(PathOf("uzivatel"));
    Write(PathOf("uzivatel/dopis.odt") + kSwapKeptSuffix, "D1");
    Write(PathOf("uzivatel/dopis.odt") + kSwapFreshSuffix, "D2");
    ASSERT_TRUE(QFile::link(PathOf("uzivatel"), Data("PRINT")));
    EXPECT_TRUE(RemoveFileSwapLeftovers(Data("PRINT/"), Data("")).isEmpty());
    EXPECT_EQ(Read(PathOf("uzivatel/dopis.odt") + kSwapKeptSuffix), "D1");
    EXPECT_EQ(Read(PathOf("uzivatel/dopis.odt") + kSwapFreshSuffix), "D2");
    EXPECT_FALSE(QFile::exists(PathOf("uzivatel/dopis.odt")));
}

// A restore puts files into the shared data folder, where another station may have planted links:
// a link at a target's name is replaced by the new file, and a target folder that is a link stops
// the swap before anything is touched.
TEST_F(FileSwapTest, ASwapBelowItsRootFollowsNoPlantedLink) {
    QDir().mkpath(PathOf("uzivatel/autostart"));
    Write(PathOf("uzivatel/id_rsa"), "KLIC");
    ASSERT_TRUE(QFile::link(PathOf("uzivatel/id_rsa"), Data("firma.mdb")));
    QString failed;
    {
        TFileSwap swap(Journal());
        swap.Add(PathOf("new/a"), Data("firma.mdb"));
        ASSERT_EQ(swap.Run(failed), TSwapResult::Done);
    }
    EXPECT_EQ(Read(Data("firma.mdb")), "A2");
    EXPECT_FALSE(QFileInfo(Data("firma.mdb")).isSymLink());

    ASSERT_TRUE(QDir(Data("PRINT")).removeRecursively());
    ASSERT_TRUE(QFile::link(PathOf("uzivatel/autostart"), Data("PRINT")));
    TFileSwap swap(Journal());
    swap.Add(PathOf("new/a"), Data("firma.mdb"));
    swap.Add(PathOf("new/b"), Data("PRINT/moje.frx"));
    EXPECT_EQ(swap.Run(failed), TSwapResult::Unchanged);
    EXPECT_EQ(failed, Data("PRINT/moje.frx"));
    EXPECT_EQ(Read(Data("firma.mdb")), "A2");
    EXPECT_EQ(Read(PathOf("uzivatel/id_rsa")), "KLIC");
    EXPECT_TRUE(QDir(PathOf("uzivatel/autostart")).isEmpty());
    EXPECT_FALSE(QFile::exists(Journal()));
}

// Any station that can write the shared folder can write a journal into it. One that names a file
// outside the data folder (by its full path, by climbing out, or through a folder link planted in
// the data folder) is refused whole: the start touches no file of it, inside the folder or out.
TEST_F(FileSwapTest, AJournalNamingAFileOutsideItsFolderIsRefusedWholeAndTouchesNothing) {
    QDir().mkpath(PathOf("uzivatel/Dokumenty"));
    const QString contract = PathOf("uzivatel/Dokumenty/smlouva.pdf");
    ASSERT_TRUE(QFile::link(PathOf("uzivatel/Dokumenty"), Data("odkaz")));
    struct Case {
        const char* name;
        const char* direction;
        QStringList targets;
        QString refused;
    };
    const Case kCases[] = {
        {"full path, undone", "undo", {contract}, contract},
        {"full path, finished", "finish", {contract}, contract},
        {"climbing out", "undo", {"../uzivatel/Dokumenty/smlouva.pdf"}, "../uzivatel/Dokumenty/smlouva.pdf"},
        {"climbing out below a folder",
         "undo",
         {"PRINT/../../uzivatel/Dokumenty/smlouva.pdf"},
         "PRINT/../../uzivatel/Dokumenty/smlouva.pdf"},
        {"through a planted folder link", "undo", {"odkaz/smlouva.pdf"}, "odkaz/smlouva.pdf"},
        {"a fitting entry before one that does not",
         "undo",
         {"firma.mdb", "odkaz/smlouva.pdf"},
         "odkaz/smlouva.pdf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write(contract, "SMLOUVA");
        // What a finishing start would put in the contract's place, had it followed the journal.
        Write(contract + kSwapFreshSuffix, "CIZI");
        Write(Data("firma.mdb"), "A1");
        QJsonArray files;
        for (const QString& target : c.targets)
            files.append(QJsonObject{{"target", target}, {"existed", false}});
        Write(Journal(), QJsonDocument(QJsonObject{{"direction", c.direction}, {"files", files}}).toJson());

        QStringList done;
        QString refused;
        EXPECT_EQ(RecoverFileSwap(Journal(), &done, &refused), TSwapRecovery::Refused);
        EXPECT_EQ(refused, c.refused);
        EXPECT_TRUE(done.isEmpty());
        EXPECT_EQ(Read(contract), "SMLOUVA");
        EXPECT_EQ(Read(contract + kSwapFreshSuffix), "CIZI");
        EXPECT_EQ(Read(Data("firma.mdb")), "A1");
        EXPECT_FALSE(QFileInfo::exists(Journal())) << "a refused journal is not played again at each start";
    }

    // A swap itself takes only targets its journal can name.
    QString failed;
    TFileSwap outside(Journal());
    outside.Add(PathOf("new/a"), contract);
    EXPECT_EQ(outside.Run(failed), TSwapResult::Unchanged);
    EXPECT_EQ(failed, contract);
    EXPECT_EQ(Read(contract), "SMLOUVA");

    // The journal of a swap of the folder's own files, killed halfway, is still played back.
    ArrangeOld();
    bool ran = false;
    ASSERT_TRUE(RunKilledAt(3, ran));
    RecoverAsTheNextStartDoes(TSwapRecovery::Finished);
    EXPECT_EQ(State(), "new");
}

// The owner of a swap says which targets it writes, and the swap and the recovery of its journal
// take the same rule: the swap writes no journal that the next start would refuse, and the start
// plays no journal naming anything else, nor a name too long for the files a swap puts beside it.
TEST_F(FileSwapTest, TheSwapAndItsRecoveryTakeOnlyTheTargetsOfTheOwnersRule) {
    const TSwapTargetRule rule = [](const QString& target) {
        return target == QLatin1String("firma.mdb") || target.startsWith(QLatin1String("PRINT/"));
    };
    ArrangeOld();
    Write(Data("archiv.mdb"), "ARCHIV");
    {
        TFileSwap swap(Journal(), rule);
        swap.Add(PathOf("new/a"), Data("firma.mdb"));
        swap.Add(PathOf("new/b"), Data("archiv.mdb"));
        int steps = 0;
        TFileSwap::BeforeStep = [&] { ++steps; };
        QString failed;
        EXPECT_EQ(swap.Run(failed), TSwapResult::Unchanged);
        TFileSwap::BeforeStep = nullptr;
        EXPECT_EQ(failed, Data("archiv.mdb"));
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(State(), "old");
        EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(Journal()));
    }

    struct Case {
        const char* name;
        QString target;
        bool withRule;
    };
    const Case kCases[] = {
        {"a target outside the rule", "archiv.mdb", true},
        {"a name longer than the folder takes", QString(300, 'x'), false},
        {"a name the files beside it would make too long", QString(250, 'y'), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A swap put nothing where "archiv.mdb" stood: undone, it would be removed.
        const QJsonArray files{QJsonObject{{"target", "firma.mdb"}, {"existed", true}},
                               QJsonObject{{"target", c.target}, {"existed", false}}};
        Write(Journal(), QJsonDocument(QJsonObject{{"direction", "undo"}, {"files", files}}).toJson());
        Write(Data("firma.mdb") + kSwapKeptSuffix, "A0");
        if (c.target.size() < 255) Write(Data(c.target), "ZUSTAVA");
        QStringList done;
        QString refused;
        EXPECT_EQ(RecoverFileSwap(Journal(), &done, &refused, c.withRule ? rule : TSwapTargetRule()),
                  TSwapRecovery::Refused);
        EXPECT_EQ(refused, c.target);
        EXPECT_TRUE(done.isEmpty());
        EXPECT_EQ(Read(Data("firma.mdb")), "A1");
        if (c.target.size() < 255) {
            EXPECT_EQ(Read(Data(c.target)), "ZUSTAVA");
        }
        EXPECT_FALSE(QFileInfo::exists(Journal()));
        QFile::remove(Data("firma.mdb") + kSwapKeptSuffix);
    }
}
