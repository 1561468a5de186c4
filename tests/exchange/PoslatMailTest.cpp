// The e-mail of an offer and the "sent" mark: who gets the message with which files, and which
// offers may be marked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <ctime>

#include "addressbook/AddressBookApi.h"
#include "common/FileSizeLimit.h"
#include "common/FileText.h"
#include "common/LockHolder.h"
#include "common/PlantedLink.h"
#include "common/ScriptedFileDialogs.h"
#include "common/SparseFile.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/Working.h"
#include "exchange/PoslatMail.h"
#include "exchange/PrintFixture.h"
#include "offers/NabidkaData.h"
#include "platform/data/Field.h"
#include "platform/files/FileUtils.h"
#include "platform/files/PrivateFolder.h"
#include "platform/shell/DesktopHelper.h"
#include "platform/shell/OpenUrl.h"
#include "pricelist/PriceListFixture.h"

namespace {

QString NameAndContent(const QString& path) {
    QFile file(path);
    return QFileInfo(path).fileName() + "=" +
           (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<chybi>"));
}

// What the mail program was handed: each file's name and content. A file is handed as a copy in a
// folder of the user's own, made for this mail; anything else shows as its path.
QStringList Handed(const TMailMessage& message) {
    QStringList files;
    for (const QString& path : message.Attachments) {
        const bool copy = !message.Outbox.isEmpty() && path.startsWith(message.Outbox) &&
                          message.Outbox.startsWith(MailOutboxFolder() + kOutboxPrefix) &&
                          IsOwnPrivateFolder(message.Outbox) && !QFileInfo(path).isSymLink();
        files << (copy ? NameAndContent(path) : "nekopie: " + path);
    }
    return files;
}

// The same for the files themselves, as they were when the mail was handed over.
QStringList AsHanded(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) files << NameAndContent(path);
    return files;
}

class PoslatMailTest : public PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");
        MainData().ADOConAgenda.Execute("DELETE FROM DokumentyNab");
        // The mail helper's moment never runs out in these tests: a helper that is to be under way
        // is left so by the user's "<zrušit>".
        MailHandOverMs = kNeverMs;
    }
    void TearDown() override {
        MailHandOverMs = kMailHandOverMs;
        MainData().adqNabidky.Close();
        PrintFixture::TearDown();
    }
    static constexpr int kNeverMs = 10 * 60 * 1000;

    // One offer, the current row of the offer list.
    int OpenOffer(int state, bool locked = false, int customer = 0) {
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Nabidky (Doklad, AdrNazev, IDStav, Zamek, AdrCislo, Celkem, CelkemBDPH) VALUES "
            "('NB00042', 'Odběratel', :IDStav, :Zamek, :AdrCislo, 1210, 1000)",
            {{"IDStav", state}, {"Zamek", locked}, {"AdrCislo", customer}});
        const int id = MainData().ADOConAgenda.LastInsertId();
        TADOQuery& list = MainData().adqNabidky;
        list.Close();
        list.SetSQL("SELECT * FROM Nabidky");
        list.Open();
        list.Locate("ID", id);
        return id;
    }
    int State(int id) { return Firm(QString("SELECT IDStav FROM Nabidky WHERE ID = %1").arg(id)).toInt(); }
    int FirmWithEmail(const QString& email) {
        MainData().ADOConAgenda.Execute("INSERT INTO Adresar (Nazev, Email) VALUES ('Adresát', :Email)",
                                        {{"Email", email}});
        return MainData().ADOConAgenda.LastInsertId();
    }

    // Sends the current offer from the print dialog with the standard offer report; the script
    // fills the e-mail window, and plays the user at the working window while the mail helper is
    // awaited, when asked to.
    void Send(const std::function<void(TfrmPoslatMail&)>& fill,
              const std::function<void(TfrmWorking&)>& whileWaiting = nullptr) {
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) {
            auto& d = *static_cast<TfrmTisk*>(w);
            result_ = SendOfferByEmail(d);
            d.reject();
        });
        if (fill) driver.On("frmPoslatMail", [&](QWidget* w) { fill(*static_cast<TfrmPoslatMail*>(w)); });
        if (whileWaiting)
            driver.OnBusy("frmWorking", [&](QWidget* w) { whileWaiting(*static_cast<TfrmWorking*>(w)); });
        ShowPrintDialog(TPrintModule::Offer);
    }

    // The desktop's mail helper that answers when the test says: it waits for the file "go" and
    // ends with the code written in it.
    void SlowMailHelper() {
        QDir().mkpath(Folder() + "bin");
        const QString helper = Folder() + "bin/xdg-email";
        ProgramFixture::WriteText(
            helper, QString("#!/bin/sh\nPATH=/usr/bin:/bin\ntouch '%1started'\n"
                            "for a in \"$@\"; do echo \"$a\"; done > '%1args'\n"
                            "while [ ! -e '%1go' ]; do [ -d '%1' ] || exit 9; sleep 0.01; done\n"
                            "read code < '%1go'\nexit $code\n")
                        .arg(Folder())
                        .toUtf8());
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void HelperSays(const QString& answer) { HandOverFileText(Folder() + "go", answer.toUtf8()); }

    int result_ = 99;
};

TEST_F(PoslatMailTest, OnlyAnOfferInPreparationOrCorrectionIsOfferedTheSentMark) {
    struct Case {
        int state;
        bool locked;
        TAccessLevel level;
        bool asked;
        int result;
    };
    const Case kCases[] = {
        {0, false, TAccessLevel::Full, true, 0},       {2, false, TAccessLevel::NoDelete, true, 0},
        {1, false, TAccessLevel::Full, false, 0},      {3, false, TAccessLevel::Full, false, 0},
        {6, false, TAccessLevel::Full, false, 0},      {0, true, TAccessLevel::Full, false, -1},
        {0, false, TAccessLevel::ReadOnly, false, -1}, {2, false, TAccessLevel::NoAccess, false, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.locked << " " << static_cast<int>(c.level));
        Session().CurrentUser.Nabidky_AR = c.level;
        const int id = OpenOffer(c.state, c.locked);
        TScriptedDialogs dialogs;
        if (c.asked) dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), true);
        EXPECT_EQ(MarkOfferSent(), c.result);
        EXPECT_EQ(State(id), c.asked ? 1 : c.state);
        // The list stays on the offer.
        EXPECT_EQ(MainData().adqNabidky.FieldByName("ID")->AsInteger(), id);
    }
    // Declining keeps the state.
    Session().CurrentUser.Nabidky_AR = TAccessLevel::Full;
    const int id = OpenOffer(2);
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion("NB00042", false);
    EXPECT_EQ(MarkOfferSent(), 0);
    EXPECT_EQ(State(id), 2);
}

TEST_F(PoslatMailTest, AnOfferOpenOnAnotherStationIsNotMarked) {
    const int id = OpenOffer(0);
    LockHolder other(RecordLockPath("Nabidky", id), true);
    ASSERT_TRUE(other.Start());
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
    EXPECT_EQ(MarkOfferSent(), -1);
    EXPECT_EQ(State(id), 0);
    other.Stop();
    // Once the other station let go, the lock is ours for the change and gone again after it.
    dialogs.ExpectQuestion("NB00042", true);
    EXPECT_EQ(MarkOfferSent(), 0);
    EXPECT_EQ(State(id), 1);
    EXPECT_FALSE(QFile::exists(RecordLockPath("Nabidky", id)));
}

TEST_F(PoslatMailTest, TheMailGetsTheCustomersAddressThePdfAndTheLinkedDocumentsInOrder) {
    const int customer = FirmWithEmail("nakup@adresat.cz");
    const int id = OpenOffer(0, false, customer);
    const QString folder = OfferDocumentFolder(id);
    QDir().mkpath(folder);
    ProgramFixture::WriteText(folder + "x.doc", "doc");
    const QString own = Folder() + "vykres.pdf";
    ProgramFixture::WriteText(own, "pdf");
    MainData().ADOConAgenda.Execute(
        "INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, '%SDILENA_SLOZKA%x.doc')", {{"ID", id}});
    MainData().ADOConAgenda.Execute("INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, :S)",
                                    {{"ID", id}, {"S", own}});
    MainData().ADOConAgenda.Execute(
        "INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, '/nikde/neni.txt')", {{"ID", id}});
    TFakeReportProgram program;
    TFakeMailer mailer;
    QString proposed;
    bool attachUnchecked = false;
    TScriptedDialogs dialogs;
    // A document linked by a full path goes along only when the user, asked by name, agrees.
    dialogs.ExpectQuestion(QString::fromUtf8(kOutsideLinkMail).arg(own), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kOutsideLinkMail).arg("/nikde/neni.txt"), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kMissingAttachment).arg("/nikde/neni.txt"), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), true);
    Send([&](TfrmPoslatMail& m) {
        proposed = m.edtEmailAdresa->text();
        attachUnchecked = !m.chckPripojDoc->isChecked();
        m.chckPripojDoc->setChecked(true);
        m.btnOk->click();
    });
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(proposed, "nakup@adresat.cz");
    EXPECT_TRUE(attachUnchecked);
    ASSERT_EQ(program.jobs.size(), 1u);
    EXPECT_EQ(program.jobs[0].Info("OperationType"), "PDFEXPORT");
    EXPECT_EQ(program.jobs[0].Info("ExportFileName"), OfferPdfPath());
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(mailer.messages[0].To, "nakup@adresat.cz");
    EXPECT_EQ(Handed(mailer.messages[0]), AsHanded({OfferPdfPath(), folder + "x.doc", own}));
    EXPECT_EQ(State(id), 1);
}

// A full path in a link may name any file of the user's: declined, it stays at home and the mail
// goes without it.
TEST_F(PoslatMailTest, ADocumentLinkedByAFullPathIsAttachedOnlyWhenTheUserAgrees) {
    const int customer = FirmWithEmail("nakup@adresat.cz");
    const int id = OpenOffer(0, false, customer);
    const QString key = Folder() + "id_rsa";
    ProgramFixture::WriteText(key, "secret");
    MainData().ADOConAgenda.Execute("INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, :S)",
                                    {{"ID", id}, {"S", key}});
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kOutsideLinkMail).arg(key), false);
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([&](TfrmPoslatMail& m) {
        m.chckPripojDoc->setChecked(true);
        m.btnOk->click();
    });
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(Handed(mailer.messages[0]), AsHanded({OfferPdfPath()}));
}

// A stored link that climbs out of the offer's folder, or a document replaced by a link to a file
// of the user's, is not attached: the user is asked whether to go on without it.
TEST_F(PoslatMailTest, ALinkOutOfTheOffersFolderIsNotAttached) {
    const int id = OpenOffer(0, false, FirmWithEmail("nakup@adresat.cz"));
    const QString folder = OfferDocumentFolder(id);
    QDir().mkpath(folder);
    ProgramFixture::WriteText(Folder() + "id_rsa", "KLIC");
    ProgramFixture::WriteText(folder + "x.doc", "doc");
    ASSERT_TRUE(QFile::link(Folder() + "id_rsa", folder + "smlouva.pdf"));
    const QString climbing = "%SDILENA_SLOZKA%" + QDir(folder).relativeFilePath(Folder() + "id_rsa");
    for (const QString& link :
         {climbing, QString("%SDILENA_SLOZKA%smlouva.pdf"), QString("%SDILENA_SLOZKA%x.doc")})
        MainData().ADOConAgenda.Execute("INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, :S)",
                                        {{"ID", id}, {"S", link}});
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kLinkLeavesMail).arg(climbing, folder), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kLinkLeavesMail).arg("%SDILENA_SLOZKA%smlouva.pdf", folder),
                           true);
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([&](TfrmPoslatMail& m) {
        m.chckPripojDoc->setChecked(true);
        m.btnOk->click();
    });
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(Handed(mailer.messages[0]), AsHanded({OfferPdfPath(), folder + "x.doc"}));
}

// The documents are judged when the draft is made and read when the mail is handed over: a
// document another station swaps for a link meanwhile is not read through it. What the mail
// program gets are copies made at the hand-over, which no station can swap any more.
TEST_F(PoslatMailTest, ADocumentSwappedForALinkBeforeTheHandOverIsNotSent) {
    const int id = OpenOffer(0, false, FirmWithEmail("nakup@adresat.cz"));
    const QString folder = OfferDocumentFolder(id);
    QDir().mkpath(folder + "vykresy");
    ProgramFixture::WriteText(Folder() + "id_rsa", "KLIC");
    ProgramFixture::WriteText(folder + "x.doc", "doc");
    ProgramFixture::WriteText(folder + "vykresy/plan.pdf", "plan");
    ProgramFixture::WriteText(folder + "y.doc", "y");
    for (const char* link :
         {"%SDILENA_SLOZKA%x.doc", "%SDILENA_SLOZKA%vykresy/plan.pdf", "%SDILENA_SLOZKA%y.doc"})
        MainData().ADOConAgenda.Execute("INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, :S)",
                                        {{"ID", id}, {"S", QString::fromLatin1(link)}});
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kAttachmentNotCopied).arg(folder + "x.doc"), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kAttachmentNotCopied).arg(folder + "vykresy/plan.pdf"), true);
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([&](TfrmPoslatMail& m) {
        // While the user types: one document becomes a link to his key, the folder of another a link
        // to his own folder.
        QFile::remove(folder + "x.doc");
        ASSERT_TRUE(QFile::link(Folder() + "id_rsa", folder + "x.doc"));
        DeleteTree(folder + "vykresy");
        QDir().mkpath(Folder() + "moje");
        ProgramFixture::WriteText(Folder() + "moje/plan.pdf", "moje");
        ASSERT_TRUE(QFile::link(Folder() + "moje", folder + "vykresy"));
        m.chckPripojDoc->setChecked(true);
        m.btnOk->click();
    });
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(Handed(mailer.messages[0]), AsHanded({OfferPdfPath(), folder + "y.doc"}));
    // A station that swaps the document after the hand-over swaps nothing the mail program reads.
    QFile::remove(folder + "y.doc");
    ASSERT_TRUE(QFile::link(Folder() + "id_rsa", folder + "y.doc"));
    EXPECT_EQ(Handed(mailer.messages[0])[1], "y.doc=y");
}

// A document of the offer that claims 50 GB (a sparse file costs another station nothing) would fill
// the user's disk in the mail's folder, and no mail server takes such a mail. It is refused by its name
// before anything is copied; the mail goes with the PDF and the other documents, or not at all when
// the user says so.
TEST_F(PoslatMailTest, ADocumentTooLargeForAMailIsLeftOutByNameAndTheRestGoes) {
    const int id = OpenOffer(0, false, FirmWithEmail("nakup@adresat.cz"));
    const QString folder = OfferDocumentFolder(id);
    QDir().mkpath(folder);
    ASSERT_TRUE(MakeSparseFile(folder + "velky.pdf", "%PDF-1.4\n"));
    ProgramFixture::WriteText(folder + "x.doc", "doc");
    for (const char* link : {"%SDILENA_SLOZKA%velky.pdf", "%SDILENA_SLOZKA%x.doc"})
        MainData().ADOConAgenda.Execute("INSERT INTO DokumentyNab (CisloNab, Soubor) VALUES (:ID, :S)",
                                        {{"ID", id}, {"S", QString::fromLatin1(link)}});
    const QString tooLarge =
        QString::fromUtf8(kAttachmentTooLarge)
            .arg(folder + "velky.pdf", QString::number(kMailAttachmentMaxSize / kMegabyte));
    // Were the bound not kept, the copy would fail at twice the bound rather than fill the disk.
    const TFileSizeLimit disk(rlim_t(2 * kMailAttachmentMaxSize));
    TFakeReportProgram program;
    TFakeMailer mailer;
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(tooLarge, goOn);
        if (goOn) dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
        Send([&](TfrmPoslatMail& m) {
            m.chckPripojDoc->setChecked(true);
            m.btnOk->click();
        });
        EXPECT_EQ(result_, goOn ? 0 : -1);
    }
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(Handed(mailer.messages[0]), AsHanded({OfferPdfPath(), folder + "x.doc"}));
}

TEST_F(PoslatMailTest, ALinkPlantedAsTheOffersPdfIsReplacedAndWhatItPointsToStays) {
    const int id = OpenOffer(0, false, FirmWithEmail("nakup@adresat.cz"));
    const TPlantedLink planted(Folder() + "cizi dokumenty", OfferPdfPath());
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([&](TfrmPoslatMail& m) { m.btnOk->click(); });
    EXPECT_EQ(result_, 0);
    EXPECT_TRUE(planted.Intact());
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_TRUE(QFileInfo(OfferPdfPath()).isFile());
    EXPECT_EQ(State(id), 0);
}

TEST_F(PoslatMailTest, AnAddressIsRequiredAndCancelSendsNothing) {
    // A typed customer, and a customer deleted meanwhile, both start with an empty address.
    for (int customer : {0, 99999}) {
        SCOPED_TRACE(customer);
        const int id = OpenOffer(0, false, customer);
        TFakeReportProgram program;
        TFakeMailer mailer;
        QString proposed = "?";
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kEnterEmail));
        Send([&](TfrmPoslatMail& m) {
            proposed = m.edtEmailAdresa->text();
            m.btnOk->click();
            EXPECT_TRUE(m.isVisible());
            m.btnStorno->click();
        });
        EXPECT_EQ(proposed, "");
        EXPECT_EQ(result_, -1);
        EXPECT_TRUE(mailer.messages.empty());
        EXPECT_EQ(State(id), 0);
    }
}

TEST_F(PoslatMailTest, AFailedPdfOrRefusedMessageLeavesTheOfferAsItWas) {
    const int id = OpenOffer(0, false, FirmWithEmail("a@b.cz"));
    {
        TFakeReportProgram program;
        program.startable = false;
        TFakeMailer mailer;
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kProgramStartFailed).arg(Session().ProgramFolder + "zelvorn"));
        Send(nullptr);
        EXPECT_EQ(result_, -1);
        EXPECT_TRUE(mailer.messages.empty());
    }
    {
        // A client that does not take the message is said so; declining the PDF leaves it there.
        TFakeReportProgram program;
        TFakeMailer mailer;
        mailer.result = TMailResult::Failed;
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kMailProgramFailed) + QString::fromUtf8(kSavePdfInstead),
                               false);
        Send([](TfrmPoslatMail& m) { m.btnOk->click(); });
        EXPECT_EQ(result_, 0);
        EXPECT_EQ(mailer.messages.size(), 1u);
        EXPECT_EQ(State(id), 0);
    }
}

TEST_F(PoslatMailTest, WithoutAMailProgramTheOfferMaySaveItsPdfUnderItsNumber) {
    const int id = OpenOffer(0, false, FirmWithEmail("a@b.cz"));
    TFakeReportProgram program;
    TFakeMailer mailer;
    mailer.result = TMailResult::NoMailProgram;
    const QString target = Folder() + "moje/NB00042.pdf";
    QDir().mkpath(Folder() + "moje");
    TScriptedFileDialogs chooser(target);
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kNoMailProgram) + QString::fromUtf8(kSavePdfInstead), true);
        dialogs.ExpectInformation(QString::fromUtf8(kPdfSaved).arg(target));
        Send([](TfrmPoslatMail& m) { m.btnOk->click(); });
    }
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Save);
    EXPECT_EQ(QFileInfo(chooser.asked[0].Start).fileName(), "NB00042.pdf");
    EXPECT_EQ(chooser.asked[0].Title, QString::fromUtf8(kSavePdfTitle));
    EXPECT_EQ(chooser.asked[0].Filter, "Soubory PDF (*.pdf);;" + QString::fromUtf8("Všechny soubory (*.*)"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    // Not sent, so not marked.
    EXPECT_EQ(State(id), 0);

    // A place that cannot be written is told, not passed over.
    chooser.answer = Folder() + "neni/x.pdf";
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kNoMailProgram), true);
        dialogs.ExpectError(QString::fromUtf8(kPdfNotSaved).arg(Folder() + "neni/x.pdf"));
        Send([](TfrmPoslatMail& m) { m.btnOk->click(); });
    }
}

TEST_F(PoslatMailTest, TheDesktopMailHelperIsAskedAndItsFailuresAreToldApart) {
    const QByteArray path = qgetenv("PATH");
    const QString bin = Folder() + "bin/";
    QDir().mkpath(bin);
    qputenv("PATH", bin.toLocal8Bit());
    const TMailMessage message{"nakup@firma.cz", {Folder() + "nabidka s mezerou.pdf"}, {}};
    EXPECT_EQ(MailSender(message, nullptr), TMailResult::NoMailProgram);
    struct Case {
        int exitCode;
        TMailResult result;
    };
    const Case kCases[] = {
        {0, TMailResult::Handed},
        {3, TMailResult::NoMailProgram},
        {4, TMailResult::Failed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.exitCode);
        ProgramFixture::WriteText(
            bin + "xdg-email", QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\nexit %2\n")
                                   .arg(Folder() + "args")
                                   .arg(c.exitCode)
                                   .toUtf8());
        QFile::setPermissions(bin + "xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(MailSender(message, nullptr), c.result);
    }
    QFile args(Folder() + "args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
              "--attach\n" + Folder() + "nabidka s mezerou.pdf\nnakup@firma.cz\n");
    qputenv("PATH", path);
}

// A refusal comes within the helper's moment and is told at once, with the PDF offered, and the
// offer is not asked about. A helper still running has the mail program open: the user gets his
// program back at once and is asked about the offer, the attachments stay where the mail program
// reads them, and a failure that comes later names the offer whose e-mail did not go.
TEST_F(PoslatMailTest, AMailProgramLeftOpenGivesTheProgramBackAndALateFailureNamesTheOffer) {
    struct Case {
        const char* answer;
        bool late;         // the user is back at work before the helper answers
        const char* told;  // what is said when the helper answers; null: nothing
    };
    const Case kCases[] = {
        {"0", false, nullptr}, {"3", false, kNoMailProgram},    {"4", false, kMailProgramFailed},
        {"0", true, nullptr},  {"3", true, kLateNoMailProgram}, {"4", true, kLateMailFailed},
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Folder() + "bin"));
    SlowMailHelper();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.late ? " late" : ""));
        for (const char* name : {"started", "go", "args"}) QFile::remove(Folder() + name);
        const int id = OpenOffer(0, false, FirmWithEmail("nakup@adresat.cz"));
        TFakeReportProgram program;
        const bool handedOver = c.late || !c.told;
        TScriptedDialogs dialogs;
        if (handedOver)
            dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), true);
        else
            dialogs.ExpectQuestion(QString::fromUtf8(c.told) + QString::fromUtf8(kSavePdfInstead), false);
        Send([](TfrmPoslatMail& m) { m.btnOk->click(); },
             [&](TfrmWorking& working) {
                 if (c.late)
                     QTest::mouseClick(working.lblPrerusit, Qt::LeftButton);
                 else
                     HelperSays(QString::fromUtf8(c.answer));
             });
        EXPECT_EQ(result_, 0);
        EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
        EXPECT_FALSE(Session().WorkingCancelled);
        EXPECT_EQ(State(id), handedOver ? 1 : 0);
        // The mail program had the offer's PDF as a copy of the user's own, away from the folder
        // that goes when the program ends.
        const QStringList args =
            QString::fromUtf8(ReadFileText(Folder() + "args")).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(args.size(), 3);
        const QString attachment = args[1];
        EXPECT_FALSE(attachment.startsWith(Session().PrivateTempFolder)) << attachment.toStdString();
        EXPECT_TRUE(attachment.startsWith(MailOutboxFolder())) << attachment.toStdString();
        if (c.late) {
            // Back at work while the mail program is open: the mail is written there.
            EXPECT_EQ(HandOversUnderWay(), 1);
            EXPECT_EQ(dialogs.PendingCount(), 0u);
            if (c.told) dialogs.ExpectError(QString::fromUtf8(c.told).arg("NB00042"));
            HelperSays(QString::fromUtf8(c.answer));
            QTRY_COMPARE_WITH_TIMEOUT(HandOversUnderWay(), 0, kNeverMs);
        }
        EXPECT_EQ(dialogs.PendingCount(), 0u);
        // Handed over, the files stay for the mail program; refused, nothing of the mail is left.
        EXPECT_EQ(QFileInfo(attachment).isFile(), handedOver);
        if (handedOver) {
            EXPECT_EQ(ReadFileText(attachment).left(4), "%PDF");
        }
        EXPECT_EQ(State(id), handedOver ? 1 : 0);
    }
    qputenv("PATH", path);
}

// A mail's folder outlives the program; the next e-mail clears the outbox of mails old enough to
// have been sent, and of nothing else.
TEST_F(PoslatMailTest, TheNextMailClearsTheOutboxOfOldMailsOnly) {
    const QString outbox = MailOutboxFolder();
    ASSERT_FALSE(outbox.isEmpty());
    EXPECT_TRUE(IsOwnPrivateFolder(outbox));
    const QString kept = Folder() + "moje/";
    QDir().mkpath(kept);
    ProgramFixture::WriteText(kept + "smlouva.pdf", "moje");
    struct Entry {
        const char* name;
        int daysOld;
        bool stays;
    };
    const Entry kEntries[] = {
        {"e-mail-stary", kOutboxKeepDays + 1, false},
        {"e-mail-nedavny", kOutboxKeepDays - 1, true},
        {"e-mail-dnesni", 0, true},
        {"jine", kOutboxKeepDays + 30, true},
        {"e-mail-odkaz", kOutboxKeepDays + 1, false},
    };
    for (const Entry& e : kEntries) {
        const QString entry = outbox + e.name;
        if (QString(e.name) == "e-mail-odkaz") {
            ASSERT_TRUE(QFile::link(kept, entry));
        } else {
            ASSERT_TRUE(QDir().mkpath(entry));
            ProgramFixture::WriteText(entry + "/nabidka.pdf", "stara");
        }
        const time_t when = time(nullptr) - static_cast<time_t>(e.daysOld) * 24 * 3600 - 60;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    OpenOffer(0, false, FirmWithEmail("a@b.cz"));
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([](TfrmPoslatMail& m) { m.btnOk->click(); });
    ASSERT_EQ(mailer.messages.size(), 1u);
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(QFileInfo(outbox + e.name).exists() || QFileInfo(outbox + e.name).isSymLink(), e.stays);
    }
    EXPECT_EQ(ReadFileText(kept + "smlouva.pdf"), "moje");
    EXPECT_TRUE(QFileInfo(mailer.messages[0].Attachments[0]).isFile());
}

// The outbox is the user's own: a link or an open folder in its place is no outbox, and nothing is
// written through it.
TEST_F(PoslatMailTest, AnOutboxThatIsNotTheUsersOwnSendsNothing) {
    const QString outbox = MailOutboxFolder();
    ASSERT_FALSE(outbox.isEmpty());
    const QString elsewhere = Folder() + "cizi/";
    QDir().mkpath(elsewhere);
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "open");
        DeleteTree(outbox);
        if (link) {
            ASSERT_TRUE(QFile::link(elsewhere, QDir::cleanPath(outbox)));
        } else {
            ASSERT_TRUE(QDir().mkpath(outbox));
            QFile::setPermissions(outbox, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        }
        const int id = OpenOffer(0, false, FirmWithEmail("a@b.cz"));
        TFakeReportProgram program;
        TFakeMailer mailer;
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kOutboxNotMade).arg(QDir::cleanPath(outbox)));
        Send([](TfrmPoslatMail& m) { m.btnOk->click(); });
        EXPECT_EQ(result_, -1);
        EXPECT_TRUE(mailer.messages.empty());
        EXPECT_EQ(State(id), 0);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    DeleteTree(outbox);
}

TEST_F(PoslatMailTest, AStoredAddressThatIsNoPlainAddressIsRefusedNamingTheCustomersField) {
    const char* const kHostile[] = {
        "--help",
        "--version",
        "mailto:info@firma.cz?attach=/home/uzivatel/.ssh/id_rsa",
        "info@firma.cz?attach=/home/uzivatel/.ssh/id_rsa",
        "info@firma.cz?bcc=spy@evil.example",
        "info@firma.cz&bcc=spy@evil.example",
        // The desktop's mail helper puts the recipients between apostrophes for one mail program
        // and separates its fields with "=": either in the address adds a recipient.
        "a',bcc='spy@evil.example",
        "x'@firma.cz",
        "bcc=spy@firma.cz",
        "jan.o'neil@firma.cz",
    };
    for (const char* address : kHostile) {
        SCOPED_TRACE(address);
        const int id = OpenOffer(0, false, FirmWithEmail(QString::fromUtf8(address)));
        TFakeReportProgram program;
        TFakeMailer mailer;
        TScriptedDialogs dialogs;
        dialogs.ExpectWarning(QString::fromUtf8(kNotMailAddress)
                                  .arg(QString::fromUtf8(kCustomerEmailField), QString::fromUtf8(address)));
        Send([&](TfrmPoslatMail& m) {
            m.btnOk->click();
            EXPECT_TRUE(m.isVisible());
            m.btnStorno->click();
        });
        EXPECT_EQ(result_, -1);
        EXPECT_TRUE(mailer.messages.empty());
        EXPECT_EQ(State(id), 0);
    }
    // The user may mend the address in the window and send: the offer goes to what he typed.
    OpenOffer(0, false, FirmWithEmail("info@firma.cz?bcc=spy@evil.example"));
    TFakeReportProgram program;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    dialogs.ExpectWarning(QString::fromUtf8(kNotMailAddress)
                              .arg(QString::fromUtf8(kTypedEmailField), "info@firma.cz?cc=x@y.cz"));
    dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
    Send([&](TfrmPoslatMail& m) {
        m.edtEmailAdresa->clear();
        QTest::keyClicks(m.edtEmailAdresa, "info@firma.cz?cc=x@y.cz");
        m.btnOk->click();
        m.edtEmailAdresa->clear();
        QTest::keyClicks(m.edtEmailAdresa, "info@firma.cz");
        m.btnOk->click();
    });
    ASSERT_EQ(mailer.messages.size(), 1u);
    EXPECT_EQ(mailer.messages[0].To, "info@firma.cz");
}

// The real helper prints its help and ends with success for "--help" anywhere among its arguments
// (and takes no "--" to stop reading options): such a run starts no mail program.
TEST_F(PoslatMailTest, ARecipientThatIsAnOptionNeverReachesTheHelperAndIsNoHandOver) {
    const QByteArray path = qgetenv("PATH");
    const QString bin = Folder() + "bin/";
    QDir().mkpath(bin);
    qputenv("PATH", bin.toLocal8Bit());
    ProgramFixture::WriteText(
        bin + "xdg-email", QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                                   "for a in \"$@\"; do [ \"$a\" = --help ] && echo usage && exit 0; done\n"
                                   "echo started > '%2'\nexit 0\n")
                               .arg(Folder() + "args", Folder() + "started")
                               .toUtf8());
    QFile::setPermissions(bin + "xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString pdf = Folder() + "nabidka.pdf";
    for (const char* to : {"--help", "info@firma.cz,--help", "mailto:a@b.cz?attach=/etc/passwd"}) {
        SCOPED_TRACE(to);
        EXPECT_NE(MailSender({QString::fromUtf8(to), {pdf}, {}}, nullptr), TMailResult::Handed);
        EXPECT_FALSE(QFile::exists(Folder() + "args"));
    }
    // A document linked by a relative name that reads like an option goes as a file.
    EXPECT_EQ(MailSender({"info@firma.cz", {pdf, "--help"}, {}}, nullptr), TMailResult::Handed);
    EXPECT_TRUE(QFile::exists(Folder() + "started"));
    QFile args(Folder() + "args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()),
              "--attach\n" + pdf + "\n--attach\n./--help\ninfo@firma.cz\n");
    qputenv("PATH", path);
}

TEST_F(PoslatMailTest, APrintThatFailedIsNoPrintAndOnlyTheUntoldFailureIsShown) {
    struct Case {
        int exitCode;
        const char* errorText;
        bool asked;
        bool errorShown;
    };
    const Case kCases[] = {
        {kReportProgramDone, "", true, false},
        // The report program has shown the reason itself (no printer, say).
        {kReportProgramFailed, "Tiskárna \"\" není k dispozici.", false, false},
        // It could not take the job over and showed nothing: its reason reaches the user here.
        {kReportProgramNotTaken, "Datový soubor /tmp/x nelze přečíst: není", false, true},
        {134, "", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.exitCode);
        const int id = OpenOffer(0);
        TFakeReportProgram program;
        program.exitCode = c.exitCode;
        program.errorText = QString::fromUtf8(c.errorText);
        TScriptedDialogs dialogs;
        if (c.asked) dialogs.ExpectQuestion(QString::fromUtf8(kMarkSentQuestion).arg("NB00042"), false);
        if (c.errorShown) {
            QString text = QString::fromUtf8(kProgramEndedWithError).arg(Session().ProgramFolder + "zelvorn");
            if (!program.errorText.isEmpty()) text += "\r" + program.errorText;
            dialogs.ExpectError(text);
        }
        TModalDriver driver;
        driver.On("frmTisk", [&](QWidget* w) { static_cast<TfrmTisk*>(w)->btnTisk->click(); });
        ShowPrintDialog(TPrintModule::Offer);
        EXPECT_EQ(program.jobs.size(), 1u);
        EXPECT_EQ(State(id), 0);
    }
    // Nor does an e-mail go out without its PDF.
    OpenOffer(0, false, FirmWithEmail("a@b.cz"));
    TFakeReportProgram program;
    program.exitCode = kReportProgramFailed;
    TFakeMailer mailer;
    TScriptedDialogs dialogs;
    Send(nullptr);
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(mailer.messages.empty());
}

}  // namespace
