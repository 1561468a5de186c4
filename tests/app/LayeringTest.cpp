// The layers of the program depend downwards only: platform knows nothing above it, widgets and
// the workbook adapter build on platform alone, core (session and data) on those three, and the
// subsystems follow in their order, price list, address book, offers, then exchange and import side
// by side. A subsystem reaches an earlier one only through that one's Api header, never the reverse,
// and exchange and import never each other. The demonstration data may use the subsystems (none of
// them may use it), and only the programs on top (the entry point, the shipped tools) may use
// everything. An include against the order is reported with its file and line, so the build that
// adds it fails at once.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The floors below the subsystems, which core and every subsystem may include from.
QSet<QString> BaseFloors() { return {"platform", "widgets", "XLSAdapter", "core"}; }

// The subsystems in their order; exchange and import stand side by side at the top.
const QStringList kSubsystems = {"pricelist", "addressbook", "offers", "exchange", "import"};

// The one header through which later subsystems may use a subsystem.
QString ApiHeader(const QString& subsystem) {
    static const QMap<QString, QString> kApis = {{"pricelist", "PriceListApi.h"},
                                                 {"addressbook", "AddressBookApi.h"},
                                                 {"offers", "OffersApi.h"},
                                                 {"exchange", "ExchangeApi.h"},
                                                 {"import", "ImportApi.h"}};
    return subsystem + "/" + kApis.value(subsystem);
}

// Whether from may use to: to comes earlier in the order. Exchange and import share the top.
bool EarlierSubsystem(const QString& to, const QString& from) {
    const qsizetype toIndex = kSubsystems.indexOf(to), fromIndex = kSubsystems.indexOf(from);
    if (toIndex < 0 || fromIndex < 0 || to == from) return false;
    const qsizetype top = kSubsystems.indexOf(QStringLiteral("exchange"));
    return toIndex < std::min(fromIndex, top);
}

// Which folders a file of the given top folder may include from; empty means "anything". The
// subsystems' own rule (an earlier one, through its Api header only) is IncludeAllowed's.
QSet<QString> AllowedFrom(const QString& top) {
    if (top == u"platform") return {"platform"};
    if (top == u"widgets") return {"platform", "widgets"};
    if (top == u"XLSAdapter") return {"platform", "XLSAdapter"};
    if (top == u"core") return BaseFloors();
    if (kSubsystems.contains(top)) {
        QSet<QString> allowed = BaseFloors();
        allowed.insert(top);
        for (const QString& s : kSubsystems)
            if (EarlierSubsystem(s, top)) allowed.insert(s);
        return allowed;
    }
    if (top == u"demo") {
        QSet<QString> allowed = BaseFloors();
        for (const QString& s : kSubsystems) allowed.insert(s);
        allowed.insert(top);
        return allowed;
    }
    return {};
}

// Whether a file of the top folder may include the project header target (a path under src/).
bool IncludeAllowed(const QString& top, const QString& target) {
    const QSet<QString> allowed = AllowedFrom(top);
    if (allowed.isEmpty()) return true;
    const QString targetTop = target.section(u'/', 0, 0);
    if (!allowed.contains(targetTop)) return false;
    // A subsystem sees of another only the Api header; its windows and units stay private.
    if (kSubsystems.contains(top) && targetTop != top && kSubsystems.contains(targetTop))
        return target == ApiHeader(targetTop);
    return true;
}

// The source tree, found from this file's own path (the build may hand it in relative to the
// build folder, where the tests run).
QString SourceRoot() {
    const QString base = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath());
    QDir dir(QFileInfo(QDir(base).absoluteFilePath(QString::fromUtf8(__FILE__))).absolutePath());
    dir.cdUp();  // tests/app -> tests
    dir.cdUp();  // tests -> root
    return dir.absolutePath();
}

struct Violation {
    QString file;
    int line;
    QString text;
};

// Calls judge with every line of every source file under root; a file that cannot be read is
// reported as a violation of its own. judge answers whether the line is one.
std::vector<Violation> FindLines(const QString& root,
                                 const std::function<bool(const QString& path, const QString& line)>& judge) {
    std::vector<Violation> found;
    QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found.push_back({path, 0, QStringLiteral("cannot be read")});
            continue;
        }
        QTextStream in(&file);
        for (int lineNo = 1; !in.atEnd(); ++lineNo) {
            const QString line = in.readLine();
            if (judge(path, line)) found.push_back({path, lineNo, line.trimmed()});
        }
    }
    return found;
}

// Every include of a project header in the files under src/, checked against the layer of the
// file that holds it. Includes without a folder name the including file's own folder.
std::vector<Violation> FindViolations(const QString& srcRoot, const QSet<QString>& srcFolders) {
    static const QRegularExpression kInclude(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"));
    return FindLines(srcRoot, [&](const QString& path, const QString& line) {
        const QString top = QDir(srcRoot).relativeFilePath(path).section(u'/', 0, 0);
        const auto m = kInclude.match(line);
        if (!m.hasMatch()) return false;
        const QString target = m.captured(1);
        if (!target.contains(u'/')) return false;  // a system header or one beside the file
        const QString targetTop = target.section(u'/', 0, 0);
        if (!srcFolders.contains(targetTop)) return false;  // a library's own folder, like <QtCore/...>
        return !IncludeAllowed(top, target);
    });
}

// Every line under src/ that brings in the test framework: its headers, or a macro or name of its
// own (a friend declaration for a test, an assertion). The program is built without the framework,
// so such a line compiles only in the test build, and whatever it pulls in ends up in the program.
std::vector<Violation> FindTestFrameworkUses(const QString& srcRoot) {
    static const QRegularExpression kFramework(QStringLiteral(
        R"(#\s*include\s*[<"](gtest|gmock)/|\b(FRIEND_TEST|TEST|TEST_F|TEST_P|TYPED_TEST|MOCK_METHOD)\s*\()"
        R"(|\b(EXPECT|ASSERT)_[A-Z_]+\s*\(|\bGTEST_|\b(testing|gmock)::)"));
    return FindLines(srcRoot,
                     [](const QString&, const QString& line) { return kFramework.match(line).hasMatch(); });
}

QSet<QString> FoldersOf(const QString& srcRoot) {
    QSet<QString> folders;
    for (const QString& name : QDir(srcRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders.insert(name);
    return folders;
}

TEST(Layering, NoSourceFileIncludesFromALayerAboveIt) {
    const QString srcRoot = SourceRoot() + "/src";
    ASSERT_TRUE(QFileInfo(srcRoot + "/platform").isDir())
        << "source tree not found at " << srcRoot.toStdString();
    const QSet<QString> folders = FoldersOf(srcRoot);
    for (const Violation& v : FindViolations(srcRoot, folders))
        ADD_FAILURE_AT(v.file.toStdString().c_str(), v.line)
            << "include from a layer above this file's: " << v.text.toStdString();
}

// The check itself must catch what it is there for: a small tree with one include of each kind.
TEST(Layering, WrongIncludesAreFoundWithTheirLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    auto write = [&](const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(root + "/" + name).absolutePath());
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(
        "platform/db/A.cpp",
        "#include \"platform/db/A.h\"\n#include <QString>\n#include \"A.h\"\n  #  include \"offers/N.h\"\n");
    write("widgets/W.cpp", "#include \"platform/ui/Dialogs.h\"\n#include <XLSAdapter/X.h>\n");
    write("XLSAdapter/X.cpp", "#include \"widgets/W.h\"\n#include \"platform/data/MemTable.h\"\n");
    write("offers/N.cpp", "#include \"offers/N.h\"\n#include \"XLSAdapter/X.h\"\n#include \"app/x.h\"\n");
    write("core/C.cpp", "#include \"platform/xml/XXml.h\"\n#include \"demo/D.h\"\n");
    write("demo/D.cpp", "#include \"demo/D.h\"\n#include \"core/C.h\"\n#include \"app/x.h\"\n");
    write("platform/xml/P.cpp", "#include \"platform/text/T.h\"\n#include \"demo/D.h\"\n");
    write("app/main.cpp", "#include \"offers/N.h\"\n#include \"demo/D.h\"\n");
    write("tools/mkres/main.cpp", "#include \"core/DbTemplates.h\"\n");

    std::vector<Violation> found = FindViolations(root, FoldersOf(root));
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return a.file < b.file; });
    std::string listed;
    for (const Violation& v : found) listed += v.file.toStdString() + ":" + std::to_string(v.line) + " ";
    ASSERT_EQ(found.size(), 7u) << listed;
    EXPECT_TRUE(found[0].file.endsWith("XLSAdapter/X.cpp"));
    EXPECT_EQ(found[0].line, 1);
    EXPECT_TRUE(found[1].file.endsWith("core/C.cpp"));
    EXPECT_EQ(found[1].line, 2);
    EXPECT_TRUE(found[2].file.endsWith("demo/D.cpp"));
    EXPECT_EQ(found[2].line, 3);
    EXPECT_TRUE(found[3].file.endsWith("offers/N.cpp"));
    EXPECT_EQ(found[3].line, 3);
    EXPECT_TRUE(found[4].file.endsWith("platform/db/A.cpp"));
    EXPECT_EQ(found[4].line, 4);
    EXPECT_EQ(found[4].text, "#  include \"offers/N.h\"");
    EXPECT_TRUE(found[5].file.endsWith("platform/xml/P.cpp"));
    EXPECT_EQ(found[5].line, 2);
    EXPECT_TRUE(found[6].file.endsWith("widgets/W.cpp"));
    EXPECT_EQ(found[6].line, 2);
}

// Between the subsystems: an earlier one through its Api header only, never a later one, never a
// side neighbour; core below them all.
TEST(Layering, SubsystemsMeetOnlyThroughTheApiOfAnEarlierOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file;
        const char* include;
        bool violation;
    };
    const Case kCases[] = {
        {"offers/N.cpp", "pricelist/PriceListApi.h", false},
        {"offers/N.cpp", "addressbook/AddressBookApi.h", false},
        {"offers/N.cpp", "offers/NabidkaData.h", false},
        {"offers/N.cpp", "core/PrintSource.h", false},
        {"offers/N.cpp", "pricelist/Zasoby.h", true},
        {"offers/N.cpp", "exchange/ExchangeApi.h", true},
        {"addressbook/A.cpp", "pricelist/PriceListApi.h", false},
        {"addressbook/A.cpp", "offers/OffersApi.h", true},
        {"pricelist/P.cpp", "addressbook/AddressBookApi.h", true},
        {"pricelist/P.cpp", "exchange/TiskExpCeniku.h", true},
        {"exchange/E.cpp", "offers/OffersApi.h", false},
        {"exchange/E.cpp", "pricelist/PriceListApi.h", false},
        {"exchange/E.cpp", "offers/Nabidky.h", true},
        {"exchange/E.cpp", "import/ImportApi.h", true},
        {"import/I.cpp", "offers/OffersApi.h", false},
        {"import/I.cpp", "exchange/ExchangeApi.h", true},
        {"core/C.cpp", "widgets/FormKit.h", false},
        {"core/C.cpp", "pricelist/PriceListApi.h", true},
        {"widgets/W.cpp", "core/PrintSource.h", true},
        {"demo/D.cpp", "offers/NabidkaData.h", false},
        {"app/Main.cpp", "offers/Nabidky.h", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        QDir(dir.path()).removeRecursively();
        const QString path = dir.path() + "/" + c.file;
        QDir().mkpath(QFileInfo(path).absolutePath());
        for (const char* folder : {"platform", "widgets", "XLSAdapter", "core", "pricelist", "addressbook",
                                   "offers", "exchange", "import", "demo", "app"})
            QDir().mkpath(dir.path() + "/" + folder);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("// first line\n#include \"") + c.include + "\"\n");
        f.close();
        const std::vector<Violation> found = FindViolations(dir.path(), FoldersOf(dir.path()));
        ASSERT_EQ(found.size(), c.violation ? 1u : 0u);
        if (c.violation) {
            EXPECT_TRUE(found[0].file.endsWith(c.file));
            EXPECT_EQ(found[0].line, 2);
        }
    }
}

TEST(Layering, NoSourceFileUsesTheTestFramework) {
    const QString srcRoot = SourceRoot() + "/src";
    ASSERT_TRUE(QFileInfo(srcRoot + "/platform").isDir())
        << "source tree not found at " << srcRoot.toStdString();
    for (const Violation& v : FindTestFrameworkUses(srcRoot))
        ADD_FAILURE_AT(v.file.toStdString().c_str(), v.line)
            << "the test framework in the program: " << v.text.toStdString();
}

TEST(Layering, TestFrameworkUsesAreFoundWithTheirLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* line;
        bool found;
    };
    // The framework's own words, and the program's words that only look like them.
    const Case kCases[] = {
        {"#include <gtest/gtest.h>", true},
        {"  #  include \"gmock/gmock.h\"", true},
        {"    FRIEND_TEST(NabidkyTest, Saves);", true},
        {"    ASSERT_TRUE(ok);", true},
        {"    EXPECT_EQ (a, b);", true},
        {"#ifdef GTEST_HAS_PTHREAD", true},
        {"    ::testing::Test* t;", true},
        {"    Q_ASSERT(ok);", false},
        {"    Q_ASSERT_X(ok, \"where\", \"what\");", false},
        {"    static_assert(sizeof(long double) == 16);", false},
        {"    bool TESTED = IsTest(x);  // testing the lock", false},
        {"#include \"platform/files/FileLock.h\"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        QFile f(dir.path() + "/A.cpp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("// first line\n") + c.line + "\n");
        f.close();
        const std::vector<Violation> found = FindTestFrameworkUses(dir.path());
        ASSERT_EQ(found.size(), c.found ? 1u : 0u);
        if (c.found) {
            EXPECT_EQ(found[0].line, 2);
        }
    }
}

}  // namespace
