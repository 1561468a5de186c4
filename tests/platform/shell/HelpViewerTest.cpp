/*
 * Checks the help viewer that shows help pages in place of a compiled help file. SetUp builds a
 * temporary program folder whose help/ subfolder holds three pages linking to one another. Each
 * test reaches those pages either directly through HelpFolder() or through a help-file path such
 * as PathOf("Varnobis.chm"), whose "help" sibling is where SplitHelpTarget points. The tests cover
 * following links, refusing pages that are missing or outside the folder, the engine's commands,
 * closing the window, and parenting to a modal dialog. TFakeLauncher collects the addresses handed
 * to the desktop, so the tests can check what left the help.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/FakeUrlLauncher.h"
#include "common/TempDir.h"
#include "platform/shell/HelpViewer.h"
#include "platform/shell/HtmlHelp.h"
#include "platform/shell/OpenUrl.h"

namespace {

// A program folder with a help file name beside a help/ folder of three pages that link each other.
class HelpViewerTest : public TempDirTest {
protected:
    // The links go down into a subfolder, back up with "../", to an anchor in another page, to
    // pgChybi.htm (a page that is never written) and to a web address.
    // ShowsPagesAndFollowsLinksBetweenThem walks these links in order.
    void SetUp() override {
        // mkpath makes help and help/sub in one call, so Write can create files in both.
        QDir(Folder()).mkpath("help/sub");
        Write("help/pgUvod.htm",
              "<h1>Úvod</h1><p>Začátek nápovědy.</p><a href=\"pgSitovyProvoz.htm#slozka\">síť</a>"
              "<a href=\"sub/pgDalsi.htm\">další</a><a href=\"pgChybi.htm\">chybí</a>"
              "<a href=\"https://www.example.cz/\">web</a>");
        Write("help/pgSitovyProvoz.htm",
              "<h1>Síťový provoz</h1><p><a name=\"slozka\">Sdílená složka dat.</a></p>");
        Write("help/sub/pgDalsi.htm", "<p>Další stránka.</p><a href=\"../pgUvod.htm\">zpět</a>");
    }

    // The fragment is wrapped in a page that declares UTF-8, so the Czech text reads back as
    // written. A failing ASSERT_TRUE returns only from Write, not from the test.
    void Write(const QString& name, const char* html) {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head><meta charset=\"utf-8\"></head><body>");
        file.write(html);
        file.write("</body></html>");
    }

    QString HelpFolder() const { return PathOf("help"); }
    // Comparing plain text makes the wrapper and markup added by Write irrelevant to the
    // expectations.
    static QString Text(const THelpViewer& viewer) { return viewer.browser->toPlainText(); }
};

// The part before "::" names the help file, and its folder plus "help" becomes the folder. The
// part after "::/" is the page, with any anchor kept. For example, ".../sub/page.htm#part" gives
// page "sub/page.htm#part". A target without "::" gives an empty page.
TEST(HelpTargetTest, SplitsIntoTheHelpFolderAndThePage) {
    const QString programDir = QCoreApplication::applicationDirPath();
    struct Case {
        QString target, folder, page;
    };
    const Case cases[] = {
        {"/opt/vn/Varnobis.chm::/pgSezNab.htm", "/opt/vn/help", "pgSezNab.htm"},
        {"/opt/vn/Varnobis.chm::/sub/page.htm#part", "/opt/vn/help", "sub/page.htm#part"},
        {"/opt/vn/Varnobis.chm", "/opt/vn/help", ""},
        // A help file without a folder is the one beside the program, wherever it was started from.
        {"Varnobis.chm::/pgUvod.htm", programDir + "/help", "pgUvod.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        QString folder, page;
        SplitHelpTarget(c.target, folder, page);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(page, c.page);
    }
}

// One viewer serves every step, so each relative link resolves against the page left by the step
// before.
TEST_F(HelpViewerTest, ShowsPagesAndFollowsLinksBetweenThem) {
    TFakeLauncher launcher;
    THelpViewer viewer;
    // Showing pgUvod.htm first is needed: without it the relative links in the steps have no page
    // to resolve against.
    ASSERT_TRUE(viewer.ShowPage(HelpFolder(), "pgUvod.htm"));
    EXPECT_TRUE(Text(viewer).contains("Začátek nápovědy."));

    struct Step {
        const char* link;
        const char* page;  // empty: a message stands in for the page
        const char* text;
    };
    // Each link is clicked on the page the step before it left on screen.
    const Step steps[] = {
        {"sub/pgDalsi.htm", "sub/pgDalsi.htm", "Další stránka."},
        {"../pgUvod.htm", "pgUvod.htm", "Začátek nápovědy."},
        {"pgSitovyProvoz.htm#slozka", "pgSitovyProvoz.htm", "Sdílená složka dat."},
        {"pgChybi.htm", "", "pgChybi.htm"},
    };
    // The order matters: "../pgUvod.htm" only reaches pgUvod.htm because the step before left
    // sub/pgDalsi.htm on screen.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.link);
        // Emitting anchorClicked by hand acts as a click would, with no need for a shown window or
        // layout.
        emit viewer.browser->anchorClicked(QUrl(QString::fromUtf8(s.link)));
        // CurrentPage drops the anchor, so "pgSitovyProvoz.htm#slozka" gives "pgSitovyProvoz.htm".
        // A missing page gives an empty name.
        EXPECT_EQ(viewer.CurrentPage(), QString::fromUtf8(s.page));
        EXPECT_TRUE(Text(viewer).contains(QString::fromUtf8(s.text))) << Text(viewer).toStdString();
    }
    // After the missing page, the whole text equals the message; nothing of the page before
    // remains.
    EXPECT_EQ(Text(viewer), MissingHelpPageText("pgChybi.htm"));
    // Every in-help link, the missing one included, stayed inside the viewer.
    EXPECT_TRUE(launcher.opened.isEmpty());

    // Web addresses leave the help for the desktop's browser; the page stays.
    ASSERT_TRUE(viewer.ShowPage(HelpFolder(), "pgUvod.htm"));
    emit viewer.browser->anchorClicked(QUrl("https://www.example.cz/"));
    EXPECT_EQ(launcher.opened, QStringList{"https://www.example.cz/"});
    EXPECT_EQ(viewer.CurrentPage(), "pgUvod.htm");
}

// The secret page is written beside help/, so "../secret.htm" names a file that really exists.
TEST_F(HelpViewerTest, PagesOutsideTheFolderOrMissingGiveTheMessage) {
    QFile outside(PathOf("secret.htm"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("<p>secret</p>");
    outside.close();

    THelpViewer viewer;
    for (const char* page : {"../secret.htm", "pgNeni.htm", "", "sub"}) {
        SCOPED_TRACE(page);
        // Escaping with "..", a missing name, an empty name and a folder name all fail in the same
        // way.
        EXPECT_FALSE(viewer.ShowPage(HelpFolder(), QString::fromUtf8(page)));
        EXPECT_EQ(Text(viewer), MissingHelpPageText(QString::fromUtf8(page)));
        EXPECT_TRUE(viewer.CurrentPage().isEmpty());
    }
    // Page names are found whatever their case.
    EXPECT_TRUE(viewer.ShowPage(HelpFolder(), "PGSITOVYPROVOZ.HTM"));
    EXPECT_EQ(viewer.CurrentPage(), "pgSitovyProvoz.htm");
}

TEST_F(HelpViewerTest, EngineOpensTheViewerWindowOnTheRequestedPage) {
    std::unique_ptr<IHtmlHelp> engine = LoadHelpViewerEngine();
    const QString helpFile = PathOf("Varnobis.chm");
    // The help file itself is never written; only the help folder beside its path holds pages.
    ASSERT_TRUE(engine->HtmlHelp(helpFile + "::/pgSitovyProvoz.htm", HH_DISPLAY_TOPIC, {}));

    // If the viewer is not the active window, the last visible viewer among the top-level widgets
    // is taken instead.
    auto* viewer = qobject_cast<THelpViewer*>(QApplication::activeWindow());
    if (!viewer)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<THelpViewer*>(w); v && v->isVisible()) viewer = v;
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(MakeActive(viewer));
    EXPECT_EQ(viewer->windowTitle(), "Nápověda");
    EXPECT_EQ(viewer->CurrentPage(), "pgSitovyProvoz.htm");
    const QPixmap picture = viewer->grab();
    // A picture of the window is kept as a test artifact.
    EXPECT_TRUE(picture.save(ArtifactPath("help-viewer.png")));

    // The help file alone, contents and index start at the first page.
    for (unsigned command : {HH_DISPLAY_TOPIC, HH_DISPLAY_TOC, HH_DISPLAY_INDEX}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(engine->HtmlHelp(helpFile, command, {}));
        EXPECT_EQ(viewer->CurrentPage(), "pgUvod.htm");
    }
    // A missing page is reported, and the window says so.
    EXPECT_FALSE(engine->HtmlHelp(helpFile + "::/pgNeni.htm", HH_DISPLAY_TOPIC, {}));
    EXPECT_EQ(viewer->browser->toPlainText(), MissingHelpPageText("pgNeni.htm"));
    // Numbered topics and pop-ups need maps the help pages do not have.
    EXPECT_FALSE(engine->HtmlHelp(helpFile, HH_HELP_CONTEXT, 1000));
    THHPopup numbered;
    numbered.idString = 5;
    EXPECT_FALSE(
        engine->HtmlHelp(helpFile + "::/CSHelp.txt", HH_DISPLAY_TEXT_POPUP, QVariant::fromValue(numbered)));

    // HH_CLOSE_ALL hides the viewer without destroying it; the pointer is still used on the next
    // line.
    EXPECT_TRUE(engine->HtmlHelp({}, HH_CLOSE_ALL, {}));
    EXPECT_FALSE(viewer->isVisible());
}

// Escape or the window's own button closes the help, as every window of the program closes, and the
// next request shows it again.
TEST_F(HelpViewerTest, EscapeOrTheCloseButtonClosesTheHelpWindow) {
    std::unique_ptr<IHtmlHelp> engine = LoadHelpViewerEngine();
    const QString target = PathOf("Varnobis.chm") + "::/pgUvod.htm";
    THelpViewer* viewer = nullptr;
    // The same engine serves both rounds, so the second round also checks that a closed viewer is
    // shown again.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Zavřít");
        ASSERT_TRUE(engine->HtmlHelp(target, HH_DISPLAY_TOPIC, {}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<THelpViewer*>(w); v && v->isVisible()) viewer = v;
        ASSERT_NE(viewer, nullptr);
        // The page takes the keys it reads by.
        QTest::keyClick(viewer->browser, Qt::Key_Down);
        ASSERT_TRUE(viewer->isVisible());
        if (escape) {
            QTest::keyClick(viewer->browser, Qt::Key_Escape);
        } else {
            EXPECT_EQ(viewer->btnZavrit->text(), QString::fromUtf8("Zavřít"));
            viewer->btnZavrit->click();
        }
        EXPECT_FALSE(viewer->isVisible());
    }
}

TEST_F(HelpViewerTest, HelpAskedForFromAModalWindowBelongsToIt) {
    std::unique_ptr<IHtmlHelp> engine = LoadHelpViewerEngine();
    const QString target = PathOf("Varnobis.chm") + "::/pgUvod.htm";
    auto findViewer = [] {
        THelpViewer* found = nullptr;
        // Every widget is searched, so a viewer owned by the dialog is found as well.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* v = qobject_cast<THelpViewer*>(w); v && v->isVisible()) found = v;
        return found;
    };
    {
        // The dialog lives on the stack; leaving the block destroys it together with the help
        // window it owns.
        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        ASSERT_TRUE(engine->HtmlHelp(target, HH_DISPLAY_TOPIC, {}));
        THelpViewer* viewer = findViewer();
        ASSERT_NE(viewer, nullptr);
        // The viewer is owned by the dialog yet stays a window of its own.
        EXPECT_EQ(viewer->parentWidget(), &dialog);
        EXPECT_TRUE(viewer->isWindow());
    }
    // The dialog took its help window along; the next request opens a free-standing one.
    EXPECT_EQ(findViewer(), nullptr);
    ASSERT_TRUE(engine->HtmlHelp(target, HH_DISPLAY_TOPIC, {}));
    ASSERT_NE(findViewer(), nullptr);
    // With no modal window, the new viewer has no parent.
    EXPECT_EQ(findViewer()->parentWidget(), nullptr);
}

TEST(DesktopUrlTest, AddressesAsTheDesktopGetsThem) {
    struct Case {
        const char* target;
        const char* url;
    };
    const Case cases[] = {
        {"www.firma.cz", "http://www.firma.cz"},
        {"http://www.firma.cz/cenik", "http://www.firma.cz/cenik"},
        {"mailto:podpora@firma.cz?Subject=Dotaz&Body=a%0A%0Db%0A%0D",
         "mailto:podpora@firma.cz?Subject=Dotaz&Body=a%0A%0Db%0A%0D"},
        {"/tmp/nabidka 1.pdf", "file:///tmp/nabidka%201.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(DesktopUrl(QString::fromUtf8(c.target)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.url));
    }
    TFakeLauncher launcher;
    // An empty target fails and nothing reaches the launcher.
    EXPECT_FALSE(OpenUrl({}));
    EXPECT_TRUE(launcher.opened.isEmpty());
}

}  // namespace
