#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <vector>

#include "common/ModalDriver.h"
#include "common/ScriptedFileDialogs.h"
#include "common/TempDir.h"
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

// The real save chooser puts the default suffix after a typed name without one, and a cancel answers
// nothing.
TEST_F(FileDialogsRealTest, TheRealSaveChooserAddsTheSuffixAndCancelAnswersNothing) {
    OnNextModal([&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(PathOf("protokol"));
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
