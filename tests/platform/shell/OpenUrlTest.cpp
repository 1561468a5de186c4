// Web and mail addresses handed to the desktop's helpers, and what the user hears when the desktop
// has no program for them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ScriptedDialogs.h"
#include "platform/shell/DesktopHelper.h"
#include "platform/shell/OpenUrl.h"

namespace {

// A PATH of the test's own, holding only the helpers it writes, for as long as it lives.
class OpenUrlTest : public ::testing::Test {
protected:
    // Saves the caller's PATH and replaces it with the test's own bin directory alone. The desktop
    // helpers are then found only when Helper has written them, so a missing helper is staged by
    // not writing it.
    void SetUp() override {
        path_ = qgetenv("PATH");
        bin_ = dir_.path() + "/bin/";
        QDir().mkpath(bin_);
        qputenv("PATH", QFile::encodeName(bin_));
    }
    // Puts back the PATH saved in SetUp, so later tests in the same process see the system's
    // helpers again.
    void TearDown() override { qputenv("PATH", path_); }
    // A helper that writes its arguments, one a line, and ends with the code.
    void Helper(const char* name, int exitCode) {
        // Each call rewrites the script of that name from scratch. Every helper writes to the same
        // args file, so Arguments shows only the last helper that ran.
        QFile file(bin_ + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\nexit %2\n")
                       .arg(dir_.path() + "/args")
                       .arg(exitCode)
                       .toUtf8());
        file.close();
        // Owner-execute permission is what lets the shell run the script when it is found through
        // PATH.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Arguments() const {
        QFile file(dir_.path() + "/args");
        // Gives an empty string when no helper has run yet, since the args file then does not
        // exist.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Holds both the bin directory and the args file, and is removed together with the fixture.
    QTemporaryDir dir_;
    QString bin_;
    // The PATH in force before SetUp, restored by TearDown.
    QByteArray path_;
};

}  // namespace

TEST_F(OpenUrlTest, MailGoesToTheMailHelperAndTheRestToTheOpener) {
    Helper("xdg-email", 0);
    Helper("xdg-open", 0);
    TScriptedDialogs dialogs;
    EXPECT_TRUE(OpenUrl("mailto:nakup@firma.cz"));
    // The mail address reaches xdg-email unchanged, as a single argument.
    EXPECT_EQ(Arguments(), "mailto:nakup@firma.cz\n");
    EXPECT_TRUE(OpenUrl("www.firma.cz"));
    EXPECT_EQ(Arguments(), "http://www.firma.cz\n");
}

TEST_F(OpenUrlTest, ADesktopWithoutAProgramForTheAddressIsToldInCzech) {
    struct Case {
        const char* what;
        const char* helper;  // written with the exit code, or none at all
        int exitCode;
        const char* address;
        QString told;
    };
    const Case kCases[] = {
        {"no mail helper", nullptr, 0, "mailto:nakup@firma.cz", QString::fromUtf8(kDesktopNoMailProgram)},
        {"no mail program", "xdg-email", 3, "mailto:nakup@firma.cz",
         QString::fromUtf8(kDesktopNoMailProgram)},
        {"no browser", "xdg-open", 3, "https://www.firma.cz",
         QString::fromUtf8(kDesktopCannotOpen).arg("https://www.firma.cz")},
        {"a browser that failed", "xdg-open", 4, "https://www.firma.cz",
         QString::fromUtf8(kDesktopCannotOpen).arg("https://www.firma.cz")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Both helpers are removed before each case, so a helper written for an earlier case
        // cannot answer this one.
        for (const char* name : {"xdg-email", "xdg-open"}) QFile::remove(bin_ + name);
        // With no helper name the case has neither program on PATH; otherwise only the named one
        // is present, and it ends with the given code.
        if (c.helper) Helper(c.helper, c.exitCode);
        TScriptedDialogs dialogs;
        // The message expected for a web address carries the address itself in place of its %1.
        dialogs.ExpectError(c.told);
        EXPECT_FALSE(OpenUrl(QString::fromLatin1(c.address)));
    }
}

TEST_F(OpenUrlTest, AWebFieldOpensOnlyAWebPage) {
    struct Case {
        const char* text;
        const char* opened;  // nullptr: refused
    };
    const Case kCases[] = {
        {"www.firma.cz", "http://www.firma.cz"},
        {"firma.cz/cenik?rok=2024", "http://firma.cz/cenik?rok=2024"},
        {"firma.cz:8080/cenik", "http://firma.cz:8080/cenik"},
        {"  https://www.firma.cz/  ", "https://www.firma.cz/"},
        {"HTTP://WWW.FIRMA.CZ", "HTTP://WWW.FIRMA.CZ"},
        {"www.kůň.cz/cenik", "http://www.kůň.cz/cenik"},
        {"file:///home/uzivatel/.ssh/id_rsa", nullptr},
        {"smb://evil.example/share/x.desktop", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:spy@evil.example", nullptr},
        {"ftp://ftp.firma.cz", nullptr},
        {"/home/uzivatel/http://x", nullptr},
        {"./http://x", nullptr},
        {"~/.ssh/id_rsa", nullptr},
        {"C:\\Windows\\x.exe", nullptr},
        {"http//www.firma.cz", nullptr},
        {"http:/www.firma.cz", nullptr},
        {"http://", nullptr},
        {"--help", nullptr},
        {"www.firma.cz --help", nullptr},
        {"www.firma.cz\nfile:///etc/passwd", nullptr},
        {"localhost", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::optional<QString> address = WebAddressOf(QString::fromUtf8(c.text));
        // ASSERT stops at the first case whose acceptance differs, before the optional is
        // dereferenced.
        ASSERT_EQ(address.has_value(), c.opened != nullptr);
        if (c.opened) {
            EXPECT_EQ(*address, QString::fromUtf8(c.opened));
        }
    }
}

TEST_F(OpenUrlTest, AnEmailFieldGivesPlainAddressesOnly) {
    struct Case {
        const char* text;
        QStringList recipients;  // empty: refused
    };
    const Case kCases[] = {
        {"info@firma.cz", {"info@firma.cz"}},
        {" jan.novak+nabidky@obchod.firma.cz ", {"jan.novak+nabidky@obchod.firma.cz"}},
        {"info@firma.cz; obchod@firma.cz", {"info@firma.cz", "obchod@firma.cz"}},
        {"info@firma.cz,obchod@firma.cz", {"info@firma.cz", "obchod@firma.cz"}},
        {"jiří@dvořák.cz", {QString::fromUtf8("jiří@dvořák.cz")}},
        {"mailto:info@firma.cz", {}},
        {"info@firma.cz?attach=/home/uzivatel/.ssh/id_rsa", {}},
        {"info@firma.cz?bcc=spy@evil.example", {}},
        {"info@firma.cz&bcc=spy@evil.example", {}},
        {"--help", {}},
        {"--version", {}},
        {"-x@firma.cz", {}},
        {"info@firma.cz, --help", {}},
        {"info@firma.cz;", {}},
        {"info@firma", {}},
        {"info firma@firma.cz", {}},
        {"info@firma.cz\nBcc: spy@evil.example", {}},
        {"\"info\"@firma.cz", {}},
        {"info@@firma.cz", {}},
        {"info@firma.cz%3Fattach=x", {}},
        {"$(id)@firma.cz", {}},
        {"`id`@firma.cz", {}},
        // The desktop's mail helper cannot carry an apostrophe or "=" before the "@": for one mail
        // program they would close its quoting and add a recipient.
        {"jan.o'neil@firma.cz", {}},
        {"x'@firma.cz", {}},
        {"bcc=spy@firma.cz", {}},
        {"info@firma.cz, a'b=c@firma.cz", {}},
        {"jan_novak~1@firma.cz", {"jan_novak~1@firma.cz"}},
        {"", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Recipients are split at "," or ";" and trimmed. One refused piece refuses the whole
        // field, such as "--help" after a good address or the empty piece after a trailing ";".
        const std::optional<QStringList> recipients = MailRecipientsOf(QString::fromUtf8(c.text));
        // An empty expected list stands for refusal, so no accepted field in this table yields an
        // empty list.
        ASSERT_EQ(recipients.has_value(), !c.recipients.isEmpty());
        if (recipients) {
            EXPECT_EQ(*recipients, c.recipients);
        }
    }
}
