/*
 * Tests the core helper functions one behaviour at a time, mostly through tables of cases, each
 * run under SCOPED_TRACE so that a failure names its input. Some tests swap a global hook
 * (ShellOpenLauncher), the PATH environment variable or the current folder for the length of the
 * test, then put them back so later tests see the real ones. The shell-open tests place a shell
 * script named xdg-open in a temporary bin folder that is alone on PATH, which controls what the
 * opener exits with. The last test throws one error of each kind and checks two things: the Czech
 * sentence ErrorCauseText returns, and what reaches the log.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <new>
#include <stdexcept>

#include "XLSAdapter/XlsMessages.h"
#include "common/LogCapture.h"
#include "core/CommonUtils.h"
#include "platform/data/DataSetError.h"
#include "platform/data/MemTable.h"
#include "platform/db/DatabaseError.h"
#include "platform/files/IniFile.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/Currency.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/UserError.h"
#include "platform/xml/XUtils.h"
#include "widgets/VnDBGrids.h"

// States without a name give an empty string rather than failing; this covers 7 and a -1 that has
// wrapped to the largest unsigned value.
TEST(CommonUtilsTest, OfferStateNames) {
    EXPECT_EQ(OfferStateName(0), QString::fromUtf8("rozpracovaná (zatím neodeslaná)"));
    EXPECT_EQ(OfferStateName(3), QString::fromUtf8("uzavřená (odběratel nabídku akceptoval)"));
    EXPECT_EQ(OfferStateName(6), QString::fromUtf8("stornovaná"));
    EXPECT_EQ(OfferStateName(7), QString());
    // A negative state stored by mistake arrives as a huge unsigned value.
    EXPECT_EQ(OfferStateName(static_cast<unsigned>(-1)), QString());
}

// Each case gives the delimiter, the text and the parts expected. A trailing delimiter yields a
// trailing empty part, empty text yields no parts at all, and an empty delimiter leaves the text
// whole.
TEST(CommonUtilsTest, SplitToStringList) {
    struct Case {
        const char* delimiter;
        const char* text;
        QStringList parts;
    };
    const Case kCases[] = {
        {";", "a;b;", {"a", "b", ""}},
        {";", ";a", {"", "a"}},
        {";", "", {}},
        {";", "abc", {"abc"}},
        {"::", "a::b", {"a", "b"}},
        {";", "a;;b", {"a", "", "b"}},
        {"", "a;b", {"a;b"}},
        // Matches do not overlap: ":::" holds one "::" and a ":" left over.
        {"::", "x:::y", {"x", ":y"}},
        {"ab", "a", {"a"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.delimiter) + " | " + c.text);
        // SplitToStringList hands back an owned list through unique_ptr; dereferencing it compares
        // the list against the expected parts element by element.
        const std::unique_ptr<QStringList> parts = SplitToStringList(c.delimiter, c.text);
        EXPECT_EQ(*parts, c.parts);
    }
}

// ParseWindowsVersion needs both a major and a minor number. On any rejected form it still writes
// 0 to both outputs, which the starting values of -1 make visible.
TEST(CommonUtilsTest, WindowsVersion) {
    struct Case {
        const char* value;
        bool ok;
        int major, minor;
    };
    const Case kCases[] = {
        {"6.3", true, 6, 3},  {"10", false, 0, 0}, {"6.x", false, 0, 0},
        {"a.1", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        int major = -1, minor = -1;
        EXPECT_EQ(ParseWindowsVersion(c.value, major, minor), c.ok);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    int major = -1, minor = -1;
    // GetWindowsVersion fails on the system these tests run on and zeroes both outputs in the same
    // way.
    EXPECT_FALSE(GetWindowsVersion(major, minor));
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
}

TEST(CommonUtilsTest, TextHelpers) {
    // JetDateLiteral keeps only the date, wrapped in # signs with month and day unpadded:
    // 2024-03-05 becomes #2024-3-5#, and a time of 23:59 is dropped.
    EXPECT_EQ(JetDateLiteral(DateTimeToOle(QDate(2024, 3, 5))), "#2024-3-5#");
    EXPECT_EQ(JetDateLiteral(DateTimeToOle(QDate(2024, 12, 31), QTime(23, 59))), "#2024-12-31#");
    // FormatMoney groups thousands with a space and uses a decimal comma with two places, so
    // 1234567.5 reads 1 234 567,50. A minus sign stays in front of a zero whole part.
    EXPECT_EQ(FormatMoney(Currency::FromDouble(1234567.5)), "1 234 567,50");
    EXPECT_EQ(FormatMoney(Currency::FromDouble(-0.5)), "-0,50");
    // CapitalizeFirst upper-cases a first letter outside ASCII too and leaves an empty string
    // empty.
    EXPECT_EQ(CapitalizeFirst(QString::fromUtf8("čtvrtek je")), QString::fromUtf8("Čtvrtek je"));
    EXPECT_EQ(CapitalizeFirst(""), "");
    // Only some comment targets map to a table name; the value 1 maps to an empty name.
    EXPECT_EQ(CommentTargetTable(TCommentTarget::Offer), "Nabidky");
    EXPECT_EQ(CommentTargetTable(static_cast<TCommentTarget>(1)), "");

    QTextEdit edit;
    // Text that is not RTF is shown as plain lines, with each CR LF pair becoming a single line
    // break.
    LoadRichText("a\r\nb", &edit);
    EXPECT_EQ(edit.toPlainText(), "a\nb");
}

TEST(CommonUtilsTest, LoadRichTextShowsRtfFormattedAndOtherTextAsLines) {
    QTextEdit edit;
    // Text that begins with {\rtf is parsed as RTF; the code-page keyword turns the escaped bytes
    // into letters, and \par becomes a line break.
    LoadRichText("{\\rtf1\\ansi\\ansicpg1250 {\\b Tu\\'e8n\\'fd} text\\par druh\\'fd}", &edit);
    EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("Tučný text\ndruhý"));
    // Position 2 falls inside the bold group and position 8 in the text after it, so the two
    // weights show the group's formatting ending where its brace closes.
    QTextCursor cursor(edit.document());
    cursor.setPosition(2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(8);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);

    // Text that only looks like RTF further on is shown as it stands.
    LoadRichText("pozn. {\\rtf1 x}\r\ndalší", &edit);
    EXPECT_EQ(edit.toPlainText(), "pozn. {\\rtf1 x}\ndalší");
}

// A note written in a font of its own (size 999, underlined) keeps it to itself: the text shown after
// it in the same pane, a plain one, another note's RTF or the pane emptied, shows in the pane's font.
TEST(CommonUtilsTest, LoadRichTextLeavesNothingOfTheFormerTextsFontToTheNext) {
    QTextEdit edit;
    auto formatAt = [&](int position) {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        return cursor.charFormat();
    };
    // The note sets its size with \fs1998, which the check below reads as 999 points, and it is
    // underlined.
    const QString large = "{\\rtf1\\ansi {\\fs1998\\ul Velk\\'e1 pozn\\'e1mka}}";
    struct Case {
        const char* name;
        QString next;
    };
    const Case kCases[] = {
        {"a plain note", QString::fromUtf8("Programová poznámka")},
        {"a note in RTF without a font", "{\\rtf1\\ansi Jin\\'e1 pozn\\'e1mka}"},
        {"the pane emptied and a plain note", QString::fromUtf8("Programová poznámka")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoadRichText(large, &edit);
        ASSERT_TRUE(formatAt(2).fontUnderline());
        ASSERT_EQ(formatAt(2).font().pointSize(), 999);
        // Moving the cursor to the end leaves the edit's current character format as that of the
        // large underlined text. The last check therefore catches a format carried over through
        // the cursor, not only through the document.
        edit.moveCursor(QTextCursor::End);
        // Only the third case clears the pane before loading; the next text must still come out in
        // the pane's own font.
        if (QString(c.name).contains("emptied")) edit.clear();
        LoadRichText(c.next, &edit);
        EXPECT_FALSE(formatAt(2).fontUnderline());
        EXPECT_NE(formatAt(2).font().pointSize(), 999);
        EXPECT_FALSE(edit.currentCharFormat().fontUnderline());
    }
}

TEST(CommonUtilsTest, ShellOpenOfMissingFileIsFileNotFound) {
    // A local path that does not exist gives 2.
    EXPECT_EQ(ShellOpen("/nonexistent/folder/file.pdf"), 2);

    int (*previous)(const QString&) = ShellOpenLauncher;
    // The launcher is a plain function pointer, so the replacement lambda must capture nothing;
    // the static variable is how it reports the target it received.
    static QString opened;
    ShellOpenLauncher = [](const QString& target) {
        opened = target;
        return 42;
    };
    // A web address goes straight to the launcher, whose return value ShellOpen passes on
    // unchanged.
    EXPECT_EQ(ShellOpen("http://www.varnobis.cz"), 42);
    EXPECT_EQ(opened, "http://www.varnobis.cz");
    // Restored so that later tests reach the real launcher again.
    ShellOpenLauncher = previous;
}

TEST(CommonUtilsTest, ShellOpenTellsWhenNoProgramTakesTheFile) {
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin/";
    QDir().mkpath(bin);
    const QString file = dir.path() + "/cenik.xls";
    QFile(file).open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the empty bin folder, so no opener can be found until the loop writes one.
    qputenv("PATH", bin.toLocal8Bit());
    // No desktop helper at all, then one that finds a program, one that finds none, one that fails.
    EXPECT_EQ(ShellOpen(file), 31);
    struct Case {
        int exitCode;
        int result;
    };
    // Each exit code of the script paired with the result ShellOpen must give: 0 gives 42, 3 and 4
    // give 31, and 2 gives 2, the same value as a missing file.
    const Case kCases[] = {{0, 42}, {3, 31}, {4, 31}, {2, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.exitCode);
        QFile opener(bin + "xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncate lets each case overwrite the previous script; owner-execute permission is what
        // lets the PATH lookup run it.
        opener.write(QString("#!/bin/sh\nexit %1\n").arg(c.exitCode).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(ShellOpen(file), c.result);
    }
    // PATH is put back for the tests that follow.
    qputenv("PATH", path);
}

// The opener reads anything beginning with "-" as its option ("--help" prints its help and ends
// with success): a document named so reaches it as a file.
TEST(CommonUtilsTest, ShellOpenHandsARelativeFileNamedLikeAnOptionAsAFile) {
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin/";
    QDir().mkpath(bin);
    QFile opener(bin + "xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script writes each argument it receives on its own line into the args file, so the test
    // sees exactly what ShellOpen passed.
    opener.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                     .arg(dir.path() + "/args")
                     .toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString started = QDir::currentPath();
    // The temporary folder becomes the current folder so that the relative name --help refers to
    // the file created next.
    QDir::setCurrent(dir.path());
    QFile(dir.path() + "/--help").open(QIODevice::WriteOnly);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    // The script exits with 0, which ShellOpen reports as 42.
    EXPECT_EQ(ShellOpen("--help"), 42);
    qputenv("PATH", path);
    QDir::setCurrent(started);
    QFile args(dir.path() + "/args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // ShellOpen prefixes the relative name with ./, so the opener sees a path rather than an
    // option; the single line shows that no other argument was passed.
    EXPECT_EQ(args.readAll(), "./--help\n");
}

TEST(CommonUtilsTest, GridColumnIndexMatchesFieldNamesExactly) {
    TMemTable table;
    table.FieldDefs().Add("ID", ftInteger);
    table.FieldDefs().Add("Nazev", ftString, 20);
    table.CreateTable();
    TDataSource source(&table);
    TVnDBGrid grid;
    grid.SetDataSource(&source);
    TDBGridColumns& columns = grid.Columns();
    columns.Clear();
    // Three columns at indexes 0, 1 and 2, with Nazev shown twice.
    for (const char* name : {"Nazev", "ID", "Nazev"}) columns.AddColumn()->SetFieldName(name);

    struct Case {
        const char* name;
        int index;
    };
    const Case kCases[] = {
        {"Nazev", 0},                 // the first of two columns showing the field
        {"ID", 1},    {"nazev", -1},  // the dataset would find it, the grid's columns do not
        {"Id", -1},   {"Cena", -1},  {"", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // GridColumnIndex compares the grid's own column field names exactly, including case,
        // returns the first match, and gives -1 when nothing matches, the empty name included.
        EXPECT_EQ(GridColumnIndex(&grid, c.name), c.index);
    }
}

// Every error an operation can end in reaches the window as a Czech sentence; the words of the
// library or engine that raised it go to the program's log.
TEST(CommonUtilsTest, ErrorCauseTextIsCzechForEveryErrorAndLogsTheLibrarysWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The chybi folder is never created, so any write under it fails.
    const QString nowhere = dir.path() + "/chybi/soubor.xls";
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString cause;   // the whole sentence, or a part of it where it names a path
        QString logged;  // what the log must keep, empty when nothing is logged
    };
    const Case kCases[] = {
        {"number", [] { (void)StrToFloat("12a"); }, QString::fromUtf8("Text \"12a\" není platné číslo."), {}},
        {"integer",
         [] { (void)StrToInt("1,5"); },
         QString::fromUtf8("Text \"1,5\" není platné celé číslo."),
         {}},
        {"date",
         [] { (void)StrToDate("31.2.x"); },
         QString::fromUtf8("Text \"31.2.x\" není platné datum."),
         {}},
        {"date and time",
         [] { (void)StrToDateTime("zítra"); },
         QString::fromUtf8("Text \"zítra\" není platné datum a čas."),
         {}},
        {"a format the grid refuses",
         [] { throw EConvertError(QStringLiteral("Format '%x' invalid or incompatible with argument")); },
         QString::fromUtf8("Hodnotu nelze převést na požadovaný typ."), "Format '%x' invalid"},
        {"compound file not written",
         [&] {
             // Creating a file inside the missing folder fails; the Czech sentence names the path,
             // and the system's reason reaches the log.
             CreateCompoundFile(nowhere, TCompoundEntry{"Root Entry", TCompoundEntryType::Root, {}, {}});
         },
         QString::fromUtf8("Soubor \"%1\" nelze vytvořit.").arg(nowhere), "No such file"},
        {"compound file damaged",
         [] { (void)ReadCompoundFile(QByteArray(600, 'x')); },
         QString::fromUtf8("Soubor je poškozený, nelze ho přečíst."),
         {}},
        {"settings file", [&] { TIniFile(dir.path() + "/chybi/a.ini").WriteString("A", "b", "c"); },
         QString::fromUtf8("Soubor s nastavením nelze přečíst ani zapsat."), "Unable to write"},
        {"missing export table", [] { throw std::runtime_error("missing export table mtPolozky"); },
         QString::fromUtf8("V programu došlo k neočekávané chybě."), "missing export table mtPolozky"},
        {"grid", [] { throw EInvalidGridOperation(QStringLiteral("List index out of bounds (3)")); },
         QString::fromUtf8("V programu došlo k neočekávané chybě."), "List index out of bounds (3)"},
        {"XML", [] { throw EXmlError(QStringLiteral("XML: неправильная конструкция")); },
         QString::fromUtf8("Text XML nelze přečíst, není správně zapsán."), "XML:"},
        {"memory", [] { throw std::bad_alloc(); }, QString::fromUtf8("Pro operaci nezbývá dost paměti."),
         "bad_alloc"},
        // The program's own errors say it in Czech already.
        {"amount", [] { throw EAmountRange(1e20L); }, EAmountRange(1e20L).Text(), {}},
        {"data set",
         [] { throw EDataSetError(QString::fromUtf8("Pole 'X' nebylo nalezeno.")); },
         QString::fromUtf8("Pole 'X' nebylo nalezeno."),
         {}},
        {"workbook",
         [] { throw EExcelException(QString::fromUtf8("List s názvem A již v sešitu existuje.")); },
         QString::fromUtf8("List s názvem A již v sešitu existuje."),
         {}},
        {"own",
         [] { throw EUserError(QString::fromUtf8("Sloupec \"Kód\" v souboru chybí.")); },
         QString::fromUtf8("Sloupec \"Kód\" v souboru chybí."),
         {}},
        {"database", [] { throw EDatabaseError(QStringLiteral("near \"x\": syntax error"), "x"); },
         QString::fromUtf8("Databáze příkaz nepřijala."), "syntax error"},
    };
    // Words of the libraries' English texts that no Czech sentence holds.
    const QRegularExpression english(QStringLiteral("\\b(is|not|valid|value|cannot|file|the|missing|table|"
                                                    "unable|invalid|out|of|bounds|error|format)\\b"),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the log check looks only at that case's lines.
        TLogCapture log;
        QString cause;
        try {
            c.fail();
            // Reached only when the case throws nothing; cause then stays empty, and the
            // comparison below fails as well.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            // Only std::exception is caught, so every case's error must derive from it for the
            // test to get a sentence at all.
            cause = ErrorCauseText(e);
        }
        EXPECT_EQ(cause, c.cause);
        QString words = cause;
        // The path is removed before the English check because it is the one part of a sentence
        // the program does not write, and it could hold any word.
        words.remove(nowhere);
        EXPECT_FALSE(words.contains(english)) << cause.toStdString();
        // Cases with an empty logged value, the conversion errors and the program's own Czech
        // errors, are not checked against the log.
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.Mentions(c.logged)) << log.Lines().join('\n').toStdString();
        }
    }
}
