/*
 * Tests how the main window sets up help and how core code reaches that window through the shell
 * hooks. MainHelpTest swaps LoadHtmlHelpLibrary for TRecordingEngine::Load and puts the saved
 * loader back in TearDown, so each file path the router passes to the engine is collected in
 * targets. The tests build TMainData before TfrmMain, so at scope end the window is destroyed
 * first and the data outlives it. The help test checks that the router is reachable through
 * THelpRouter::Instance only while the window exists. The shell-hook test checks the same lifetime
 * rule for the note text, the note buttons, the user name and the firm caption.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include "app/Main.h"
#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "platform/shell/HelpViewer.h"
#include "platform/shell/HtmlHelp.h"
#include "widgets/HelpRouter.h"

namespace {

// Help engine that opens nothing: each HtmlHelp call appends the requested file to targets and
// reports success, so a test can read back the exact paths the router built.
struct TRecordingEngine final : IHtmlHelp {
    // Static because the engine is created through Load, where the test cannot reach it; inline
    // static state carries over between tests, so tests clear it before use.
    static inline QStringList targets;
    bool HtmlHelp(const QString& file, unsigned, const QVariant&) override {
        targets << file;
        return true;
    }
    static std::unique_ptr<IHtmlHelp> Load() { return std::make_unique<TRecordingEngine>(); }
};

class MainHelpTest : public ::testing::Test {
protected:
    void TearDown() override { LoadHtmlHelpLibrary = savedLoad_; }

private:
    // Captured when the fixture is constructed, before a test body replaces the loader, so
    // TearDown can restore it and later tests do not record into this engine.
    std::unique_ptr<IHtmlHelp> (*savedLoad_)() = LoadHtmlHelpLibrary;
};

TEST_F(MainHelpTest, HelpRequestsOfTheWindowsOpenPagesOfTheProgramsHelpFile) {
    LoadHtmlHelpLibrary = TRecordingEngine::Load;
    TRecordingEngine::targets.clear();
    // The folder ends in a slash; the expected targets show the path built as folder plus
    // Varnobis.chm, then "::/" and the page.
    Session().ProgramFolder = "/opt/varnobis/";
    {
        TMainData data;
        TfrmMain frmMain;
        ASSERT_NE(frmMain.HelpRouter1, nullptr);
        EXPECT_EQ(THelpRouter::Instance(), frmMain.HelpRouter1);
        EXPECT_EQ(frmMain.HelpRouter1->HelpType, THelpType::htHTMLhelp);
        EXPECT_EQ(frmMain.HelpRouter1->CHMPopupTopics, "CSHelp.txt");
        EXPECT_FALSE(frmMain.HelpRouter1->ValidateID);
        ShowHelpTopic("pgSitovyProvoz.htm");
        // A topic given without an extension gets ".htm" appended, as the second expected target
        // shows.
        ShowHelpTopic("pgUvod");
    }
    EXPECT_EQ(TRecordingEngine::targets, (QStringList{"/opt/varnobis/Varnobis.chm::/pgSitovyProvoz.htm",
                                                      "/opt/varnobis/Varnobis.chm::/pgUvod.htm"}));
    // Gone with the main window, the router takes no more requests.
    EXPECT_EQ(THelpRouter::Instance(), nullptr);
    // A request made after the window is gone must not reach the engine, so the count stays at 2.
    ShowHelpTopic("pgUvod.htm");
    EXPECT_EQ(TRecordingEngine::targets.size(), 2);
}

TEST_F(MainHelpTest, ShippedPageOfTheDataFolderDialogIsShown) {
    // The program folder as the build lays it out, with the help pages copied from the sources.
    Session().ProgramFolder = qEnvironmentVariable("VN_BUILD_DIR", QDir::currentPath()) + "/bin/";
    TMainData data;
    TfrmMain frmMain;
    ShowHelpTopic("pgSitovyProvoz.htm");
    THelpViewer* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<THelpViewer*>(w); v && v->isVisible()) viewer = v;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->CurrentPage(), "pgSitovyProvoz.htm");
    // Checks that the page really loaded from the build's bin folder, not only that a viewer
    // opened.
    EXPECT_TRUE(viewer->browser->toPlainText().contains("Síťový provoz"));
}

// Core and the subsystems reach the main window only while it stands. The data layer outlives it, so
// nothing of the data may call back into a window that is gone (a note added after it went would
// otherwise repaint a dead window).
TEST(MainShellHooks, TheWindowIsReachedWhileItStandsAndNeverAfter) {
    TMainData data;
    auto addNote = [&](const QString& text) {
        data.mtPoznSeznam.Append();
        data.mtPoznSeznam.FieldByName("Nazev")->SetAsString(text);
        data.mtPoznSeznam.FieldByName("Detail")->SetAsString(text);
        data.mtPoznSeznam.Post();
    };
    auto askEverything = [] {
        ShellUpdateNoteText();
        ShellUpdateNoteButtons();
        ShellShowUserName(QString::fromUtf8("Novák"));
    };
    // Called while no main window exists: each hook must do nothing rather than fail.
    askEverything();
    EXPECT_EQ(ShellMainWindow(), nullptr);
    EXPECT_EQ(ShellFirmCaption(), QString());
    {
        TfrmMain window;
        EXPECT_EQ(ShellMainWindow(), &window);
        window.lblAgendaName->setText("FIRMA s.r.o.");
        EXPECT_EQ(ShellFirmCaption(), "FIRMA s.r.o.");
        // The table is opened here, while the window stands, and stays open for the note added
        // after the window is gone.
        data.mtPoznSeznam.Open();
        addNote("Zavolat dodavateli");
        askEverything();
        EXPECT_EQ(window.rePoznPlocha->toPlainText(), "Zavolat dodavateli");
        EXPECT_EQ(window.lblUserName->text(), QString::fromUtf8("Novák"));
        EXPECT_TRUE(window.btnOpravitPozn->isEnabled());
    }
    // Scope end destroyed the window, and the hooks must no longer return it.
    EXPECT_EQ(ShellMainWindow(), nullptr);
    EXPECT_EQ(ShellFirmCaption(), QString());
    askEverything();
    addNote("Po zavření okna");
    // Both notes are stored: appending after the window is gone still works and makes no call into
    // the dead window.
    EXPECT_EQ(data.mtPoznSeznam.RecordCount(), 2);
}

}  // namespace
