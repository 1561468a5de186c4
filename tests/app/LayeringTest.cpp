// The layers of the program depend downwards only: platform knows nothing above it, widgets and
// the workbook adapter build on platform alone, the subsystems may use all three, the demonstration
// data may use the subsystems (none of them may use it), and only the programs on top (the entry
// point, the shipped tools) may use everything. An include that
// reaches upwards is reported with its file and line, so the build that adds it fails at once.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QStringList kSubsystems = {"core", "pricelist", "offers", "addressbook", "exchange", "import"};

// Which folders a file of the given top folder may include from; empty means "anything".
QSet<QString> AllowedFrom(const QString& top) {
    if (top == u"platform") return {"platform"};
    if (top == u"widgets") return {"platform", "widgets"};
    if (top == u"XLSAdapter") return {"platform", "XLSAdapter"};
    if (kSubsystems.contains(top)) {
        QSet<QString> allowed = {"platform", "widgets", "XLSAdapter"};
        for (const QString& s : kSubsystems) allowed.insert(s);
        return allowed;
    }
    if (top == u"demo") {
        QSet<QString> allowed = AllowedFrom(kSubsystems.first());
        allowed.insert(top);
        return allowed;
    }
    return {};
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
        const QSet<QString> allowed = AllowedFrom(QDir(srcRoot).relativeFilePath(path).section(u'/', 0, 0));
        if (allowed.isEmpty()) return false;
        const auto m = kInclude.match(line);
        if (!m.hasMatch()) return false;
        const QString target = m.captured(1);
        if (!target.contains(u'/')) return false;  // a system header or one beside the file
        const QString targetTop = target.section(u'/', 0, 0);
        if (!srcFolders.contains(targetTop)) return false;  // a library's own folder, like <QtCore/...>
        return !allowed.contains(targetTop);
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
