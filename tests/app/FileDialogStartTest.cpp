// Where the program's file choosers start: the first of each kind in the user's documents, the next
// in the folder the last one was answered in, and never in the folder the program was started from.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "app/Main.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "common/UserFolders.h"
#include "core/MainData.h"
#include "exchange/PoslatMail.h"
#include "exchange/PrintFixture.h"
#include "exchange/Synchronization.h"
#include "exchange/Tisk.h"
#include "import/ImportNastaveni.h"
#include "import/ImportSources.h"
#include "widgets/SchemeButton.h"

namespace {

// Fixture for checking where file choosers open. HOME points to Folder() + "home/", so the user's
// documents are Folder() + "home/Documents", and the process runs from a separate working folder,
// so a chooser that falls back to the current folder shows up there.
class FileDialogStartTest : public PrintFixture {
protected:
    // The old current folder is saved before it is changed so TearDown can go back to it.
    // Remembered chooser folders are cleared so the first request of each kind finds no earlier
    // answer.
    void SetUp() override {
        PrintFixture::SetUp();
        QDir().mkpath(Documents());
        QDir().mkpath(Working());
        env_.Set("HOME", Folder() + "home/");
        startedIn_ = QDir::currentPath();
        QDir::setCurrent(Working());
        ForgetFileDialogFolders();
    }
    // Goes back to the starting folder and clears the remembered chooser folders again, so the
    // next test also starts without earlier answers. The offer list and the import connection are
    // closed before the base fixture tears down.
    void TearDown() override {
        QDir::setCurrent(startedIn_);
        ForgetFileDialogFolders();
        MainData().adqNabidky.Close();
        ImportConnection().Close();
        PrintFixture::TearDown();
    }
    QString Documents() const { return Folder() + "home/Documents"; }
    QString Working() const { return Folder() + "pracovni"; }

    // The folder a chooser opened in, whether it was given a folder or a file to propose.
    static QString StartFolder(const TFileDialogRequest& r) {
        // A proposed file gives its folder: Folder() + "pdf/NB00042.pdf" gives Folder() + "pdf".
        // cleanPath strips a trailing slash so the text matches Documents() exactly.
        const QFileInfo start(r.Start);
        return QDir::cleanPath(start.isDir() ? r.Start : start.absolutePath());
    }

    // The offer the e-mail sends: the first of the demonstration firm's.
    static void OfferInTheList() {
        // The offer e-mail needs an offer in this list, so it is reopened on all of Nabidky and
        // must not be empty.
        TADOQuery& list = MainData().adqNabidky;
        list.Close();
        list.SetSQL("SELECT * FROM Nabidky");
        list.Open();
        ASSERT_FALSE(list.IsEmpty());
    }

    TScopedEnv env_;
    QString startedIn_;
};

// Opens the price list export, clicks its browse button so the scripted chooser records one
// request, then rejects the dialog so nothing is exported.
void ChooseExportFile() {
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On("frmTisk", [](QWidget* w) {
        auto& d = *static_cast<TfrmTisk*>(w);
        d.btnProchazet->click();
        d.reject();
    });
    ShowPrintDialog(TPrintModule::PriceListExport);
}

// The mail program is missing, so the offer's PDF is saved instead.
void SaveOfferPdf(const QString& target) {
    // The fake mailer reports no mail program. The scripted question must be answered yes, and the
    // information that follows must name the target path; the chooser's request is recorded in
    // between.
    TFakeReportProgram program;
    TFakeMailer mailer;
    mailer.result = TMailResult::NoMailProgram;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kNoMailProgram) + QString::fromUtf8(kSavePdfInstead), true);
    dialogs.ExpectInformation(QString::fromUtf8(kPdfSaved).arg(target));
    TModalDriver driver;
    driver
        .On("frmTisk",
            [](QWidget* w) {
                auto& d = *static_cast<TfrmTisk*>(w);
                SendOfferByEmail(d);
                d.reject();
            })
        .On("frmPoslatMail", [](QWidget* w) {
            auto& m = *static_cast<TfrmPoslatMail*>(w);
            m.edtEmailAdresa->setText("nakup@firma.cz");
            m.btnOk->click();
        });
    ShowPrintDialog(TPrintModule::Offer);
}

// Starts through the given menu action. Browse records the export file request, and Cancel closes
// the dialog without a transfer.
void ChooseTransferFile(QAction* command) {
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver.On("frmSynchronization", [](QWidget* w) {
        auto& d = *static_cast<TfrmSynchronization*>(w);
        d.btnExportFileNameSelect->click();
        d.btnCancel->click();
    });
    command->trigger();
}

// The combo index is the enum value itself, so the order of the kinds must match the combo's
// items.
void ChooseImportSource() {
    TScriptedDialogs dialogs;
    TfrmImportNastaveni editor;
    editor.PrepareForType(TImportType::Items);
    editor.cbxTypSouboru->setCurrentIndex(int(TImportSourceKind::Text));
    editor.btnNazevSouboru->click();
}

TEST_F(FileDialogStartTest, EachKindOfFileStartsInTheDocumentsAndThenWhereItsLastOneWent) {
    // The offer case needs a row in the offer list before it runs.
    OfferInTheList();
    QDir().mkpath(Folder() + "zdroje");
    // The import case's answer must be a file that exists, so a small CSV is written there first.
    ProgramFixture::WriteText(Folder() + "zdroje/cenik.csv", "Kód;Název\nA1;Kabel\n");
    struct Case {
        const char* purpose;
        QString answer;
        std::function<void()> choose;
    };
    const Case kCases[] = {
        {"the price list's export", Folder() + "exporty/cenik.xls", ChooseExportFile},
        {"an offer's PDF", Folder() + "pdf/NB00042.pdf", [&] { SaveOfferPdf(Folder() + "pdf/NB00042.pdf"); }},
        {"a transfer file", Folder() + "prenos/demo.dat",
         [&] { ChooseTransferFile(main_->Exportovatnajinypocitac1); }},
        {"an import source", Folder() + "zdroje/cenik.csv", ChooseImportSource},
    };
    // Each kind runs twice with the same answer. The first must open in Documents, the second in
    // the answer's folder: for Folder() + "exporty/cenik.xls" that is Folder() + "exporty". The
    // folder is created first so it exists when the second run opens there.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.purpose);
        QDir().mkpath(QFileInfo(c.answer).path());
        TScriptedFileDialogs chooser(c.answer);
        c.choose();
        c.choose();
        ASSERT_EQ(chooser.asked.size(), 2u);
        EXPECT_EQ(StartFolder(chooser.asked[0]), Documents()) << chooser.asked[0].Start.toStdString();
        EXPECT_EQ(StartFolder(chooser.asked[1]), QFileInfo(c.answer).path())
            << chooser.asked[1].Start.toStdString();
        // No request may open in the working folder, which is the process's current folder.
        for (const TFileDialogRequest& r : chooser.asked)
            EXPECT_FALSE(StartFolder(r).startsWith(Working())) << r.Start.toStdString();
    }
}

}  // namespace
