#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/ScriptedFileDialogs.h"
#include "common/TempDir.h"
#include "common/UserFolders.h"
#include "platform/ui/DirectoryEdit.h"
#include "platform/ui/FileDialogs.h"

namespace {

TEST(FileDialogsTest, AHandlerAnswersEveryKindOfChooserWithWhatItWasAsked) {
    {
        TScriptedFileDialogs chooser("/tmp/vybrano.TXT");
        EXPECT_EQ(OpenFileDialog(nullptr, "Otevřít", "/srv/", "Vše (*.*)"), "/tmp/vybrano.TXT");
        EXPECT_EQ(SaveFileDialog(nullptr, "Uložit", "/srv/a.TXT", "Text (*.TXT)", "TXT"), "/tmp/vybrano.TXT");
        EXPECT_EQ(FolderDialog(nullptr, "Složka", "/srv/"), "/tmp/vybrano.TXT");
        ASSERT_EQ(chooser.asked.size(), 3u);
        EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Open);
        EXPECT_EQ(chooser.asked[0].Filter, "Vše (*.*)");
        EXPECT_EQ(chooser.asked[1].Kind, TFileDialogKind::Save);
        EXPECT_EQ(chooser.asked[1].Start, "/srv/a.TXT");
        EXPECT_EQ(chooser.asked[1].DefaultSuffix, "TXT");
        EXPECT_EQ(chooser.asked[2].Kind, TFileDialogKind::Folder);
        EXPECT_EQ(chooser.asked[2].Title, "Složka");
    }
    EXPECT_FALSE(SetFileDialogHandler({})) << "the real choosers are back";
}

// A window that keeps its own way of choosing still chooses through the one seam by default.
TEST(FileDialogsTest, AFolderFieldBrowsesThroughTheSeam) {
    TScriptedFileDialogs chooser("/srv/DATA");
    TDirectoryEdit edit;
    edit.SetDialogTitle("Vyberte datovou složku");
    edit.BrowseAction()->trigger();
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Folder);
    EXPECT_EQ(chooser.asked[0].Title, "Vyberte datovou složku");
    EXPECT_EQ(edit.text(), "/srv/DATA/");
}

class FileDialogsRealTest : public TempDirTest {};

// A user of the test's own (home "home/", maybe with a documents folder) and a working folder
// apart from both, for as long as it lives.
class FileDialogsStartTest : public TempDirTest {
protected:
    void SetUp() override {
        QDir().mkpath(Home());
        QDir().mkpath(PathOf("pracovni"));
        env_.Set("HOME", Home());
        env_.Set("XDG_CONFIG_HOME", Home() + ".config");
        working_ = QDir::currentPath();
        QDir::setCurrent(PathOf("pracovni"));
        ForgetFileDialogFolders();
    }
    void TearDown() override {
        QDir::setCurrent(working_);
        ForgetFileDialogFolders();
    }
    QString Home() const { return Folder() + "home/"; }
    QString Documents() const { return Folder() + "home/Documents"; }

    TScopedEnv env_;
    QString working_;
};

// The real save chooser puts the default suffix after a typed name without one, and a cancel answers
// nothing.
TEST_F(FileDialogsRealTest, TheRealSaveChooserAddsTheSuffixAndCancelAnswersNothing) {
    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Typed where the user types it: the chooser never overwrites a name field being typed in
        // with a selection, and on the screen that field has the focus.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(FocusOn(name));
        QTest::keyClicks(name, "protokol");
        // Through the base, as the dialog's own OK button does: the file dialog hides its accept().
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(SaveFileDialog(nullptr, "Uložit", Folder(), "Text (*.TXT)", "TXT"), PathOf("protokol.TXT"));

    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->reject();
    });
    TFileDialogRequest readOnlyOpen;
    readOnlyOpen.Start = Folder();
    readOnlyOpen.ReadOnly = true;
    EXPECT_EQ(RunFileDialog(readOnlyOpen), QString());
}

// A chooser given no folder, or a bare file name, starts in the user's documents (the home folder
// when there is none), never in the working folder; a purpose's next chooser starts where its last
// one was answered, and a path the window gives is left as it is.
TEST_F(FileDialogsStartTest, AChooserStartsInTheUsersFoldersAndThenWhereItsPurposeWasLastAnswered) {
    EXPECT_EQ(DefaultFileDialogFolder(), QDir::cleanPath(Home()));
    QDir().mkpath(Documents());
    EXPECT_EQ(DefaultFileDialogFolder(), Documents());

    const QString chosen = Folder() + "vystupy/cenik.xls";
    QDir().mkpath(Folder() + "vystupy");
    struct Case {
        const char* what;
        TFileDialogPurpose purpose;
        QString start;
        QString expected;
    };
    // In order: each case sees the answers of the cases before it.
    const Case kCases[] = {
        {"nothing given", TFileDialogPurpose::PrintExport, "", Documents()},
        {"a bare name", TFileDialogPurpose::OfferPdf, "NB00042.pdf", Documents() + "/NB00042.pdf"},
        {"a folder of the window's own", TFileDialogPurpose::PrintExport, "/srv/", "/srv/"},
        {"the purpose answered before", TFileDialogPurpose::PrintExport, "", Folder() + "vystupy"},
        {"a bare name after an answer", TFileDialogPurpose::PrintExport, "a.xls", Folder() + "vystupy/a.xls"},
        {"another purpose", TFileDialogPurpose::TransferFile, "", Documents()},
        {"no purpose remembers nothing", TFileDialogPurpose::None, "", Documents()},
    };
    TScriptedFileDialogs chooser(chosen);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TFileDialogRequest request;
        request.Kind = TFileDialogKind::Save;
        request.Start = c.start;
        request.Purpose = c.purpose;
        EXPECT_EQ(RunFileDialog(request), chosen);
        EXPECT_EQ(chooser.asked.back().Start, c.expected);
        EXPECT_FALSE(chooser.asked.back().Start.startsWith(PathOf("pracovni")));
    }
    // A cancelled chooser leaves the last folder as it was; a chosen folder is remembered itself.
    chooser.answer.clear();
    EXPECT_EQ(OpenFileDialog(nullptr, "", "", "", TFileDialogPurpose::PrintExport), QString());
    EXPECT_EQ(SaveFileDialog(nullptr, "", "", "", {}, TFileDialogPurpose::PrintExport), QString());
    EXPECT_EQ(chooser.asked.back().Start, Folder() + "vystupy");
}

// The real chooser never shows the working folder: a start folder that is gone gives the user's
// documents, with the proposed file name kept.
TEST_F(FileDialogsStartTest, ARealChooserWhoseFolderIsGoneStartsInTheDocuments) {
    QDir().mkpath(Documents());
    struct Case {
        const char* what;
        TFileDialogKind kind;
        QString start;
        QString file;  // the name the dialog proposes, if any
    };
    const Case kCases[] = {
        {"a save into a folder that is gone", TFileDialogKind::Save, Folder() + "odpojeny/prenos.dat",
         "prenos.dat"},
        {"an open in a folder that is gone", TFileDialogKind::Open, Folder() + "odpojeny/", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QString shownFolder, shownFile;
        OnNextModal([&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            shownFolder = dialog->directory().absolutePath();
            const QStringList selected = dialog->selectedFiles();
            shownFile = selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName();
            dialog->reject();
        });
        TFileDialogRequest request;
        request.Kind = c.kind;
        request.Start = c.start;
        EXPECT_EQ(RunFileDialog(request), QString());
        EXPECT_EQ(shownFolder, Documents());
        if (!c.file.isEmpty()) {
            EXPECT_EQ(shownFile, c.file);
        }
    }
}

TEST(FileDialogsTest, PipeFiltersBecomeTheDialogsFilters) {
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case kCases[] = {
        {"Textové soubory (*.TXT)|*.TXT|Všechny soubory (*.*)|*.*",
         "Textové soubory (*.TXT);;Všechny soubory (*.*)"},
        // The patterns, not the text's own bracket, are what the dialog matches.
        {"Obrázky (*.bmp)|*.bmp;*.jpg", "Obrázky (*.bmp *.jpg)"},
        {"Obrázky|*.png", "Obrázky (*.png)"},
        // A text without its patterns is left out.
        {"Sešity (*.xls)|*.xls|Zbytek", "Sešity (*.xls)"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FileDialogFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.expected));
    }
}

}  // namespace
