// The address card's documents, postal codes and company register, reached as the user reaches them:
// from the main window's "Adresář" button through the address list.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/AdrKart.h"
#include "addressbook/AdrKartDoc.h"
#include "addressbook/Ares.h"
#include "addressbook/AresOvereni.h"
#include "addressbook/Dokumenty.h"
#include "addressbook/Kontakt.h"
#include "addressbook/Odkaz.h"
#include "addressbook/Psc.h"
#include "common/FakeUrlLauncher.h"
#include "common/LoopbackHttpServer.h"
#include "common/ScriptedFileDialogs.h"
#include "core/CommonUtils.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "widgets/VnDBGrids.h"

namespace {

// Every test drives the address list and card through the fixture's window helpers, with the
// register address pointed at a loopback HTTP server that the fixture owns.
class AddressCardServicesTest : public AddressBookFixture {
protected:
    void SetUp() override {
        AddressBookFixture::SetUp();
        // AresAddress is global, so its value is kept here and restored in TearDown; otherwise
        // later tests would keep calling a server that no longer exists.
        savedAddress_ = AresAddress;
        // The URL ends in "ico=", and the company number is appended directly; the register test
        // checks that a request ends with "ico=27074358".
        AresAddress =
            QString::fromLatin1("http://" + server_.HostAndPort() + "/cgi-bin/ares/darv_std.cgi?ico=");
    }
    void TearDown() override {
        AresAddress = savedAddress_;
        AddressBookFixture::TearDown();
    }

    // Opens the list from the main window, stands on the firm and opens its card with "Opravit".
    void EditFirm(const QString& name, const std::function<void(TfrmAdrKart&)>& handle) {
        WithList([&](TfrmAdresar& list) {
            // Locate makes the firm the list's current record; if the name is not found, the
            // assertion ends the lambda before the card opens.
            ASSERT_TRUE(List().Locate("Nazev", name));
            // The handler is registered before the click because the card opens modally from that
            // click, and the handler runs while the card is up.
            OnWindow<TfrmAdrKart>(handle);
            list.btnAdrOpravit->click();
        });
    }
    static QPushButton* Button(QWidget* window, const char* name) {
        auto* button = window->findChild<QPushButton*>(name);
        // EXPECT is used rather than ASSERT because a fatal assertion cannot return a value; a
        // missing button is reported by name and null is returned.
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    static void Leave(QLineEdit* edit) {
        // A synthetic focus-out event, like the one tabbing away would send, triggers the field's
        // leave handling without moving real focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }
    QString FirmValue(int id, const char* column) {
        // The column name and id are formatted straight into the SQL, so callers pass fixed column
        // names only; the value comes back as text, for example Psc "37001".
        return Value(QString("SELECT %1 FROM Adresar WHERE ID = %2").arg(column).arg(id)).toString();
    }

    // Gives the firm a contract, "smlouva.pdf", kept in its shared folder and linked by the token.
    // The folder; empty when the file could not be written.
    QString ShareContract(int firmId) {
        // The folder is the same one the card copies linked documents into, for example
        // ".../Dokumenty/DEMO/7/" for firm 7.
        const QString folder = Session().DataFolder + QString("Dokumenty/DEMO/%1/").arg(firmId);
        QDir().mkpath(folder);
        QFile file(folder + "smlouva.pdf");
        // If the open or the write fails, an empty string is returned and no row is inserted,
        // which callers catch with ASSERT_FALSE(isEmpty()).
        if (!file.open(QIODevice::WriteOnly) || file.write("smlouva") < 0) return QString();
        // The stored path starts with the %SDILENA_SLOZKA% placeholder, in the same form the card
        // stores for copied documents.
        MainData().ADOConAgenda.Execute(QString("INSERT INTO Dokumenty (CisloAdr, Popis, Soubor) VALUES (%1, "
                                                "'Smlouva', '%SDILENA_SLOZKA%smlouva.pdf')")
                                            .arg(firmId));
        return folder;
    }

    TLoopbackHttpServer server_;

private:
    QString savedAddress_;
};

const char* const kFirm = "Stavby Novák s.r.o.";

// A one-record register answer. Street and house number combine into Ulice, so "Žerotínova" and
// "12" become "Žerotínova 12" on the card and in Adresar.
QByteArray RegisterReply() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<are:Ares_odpovedi xmlns:are=\"http://example.invalid/are\" "
           "xmlns:dtt=\"http://example.invalid/dtt\">"
           "<are:Odpoved><are:Pocet_zaznamu>1</are:Pocet_zaznamu><are:Zaznam>"
           "<are:Obchodni_firma>Kovárna Říha s.r.o.</are:Obchodni_firma><are:ICO>27074358</are:ICO>"
           "<are:Identifikace><are:Adresa_ARES><dtt:Nazev_obce>Šumperk</dtt:Nazev_obce>"
           "<dtt:Nazev_ulice>Žerotínova</dtt:Nazev_ulice><dtt:Cislo_domovni>12</dtt:Cislo_domovni>"
           "<dtt:PSC>78701</dtt:PSC></are:Adresa_ARES></are:Identifikace>"
           "</are:Zaznam></are:Odpoved></are:Ares_odpovedi>";
}

}  // namespace

TEST_F(AddressCardServicesTest, ALinkedDocumentIsCopiedIntoTheFirmsSharedFolderOnSave) {
    // The name contains diacritics and a space, so the checks on the copy and on the stored link
    // show the name survives unchanged.
    const QString source = Folder() + "podklady/Nabídka střechy.pdf";
    QDir().mkpath(Folder() + "podklady");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    // The scripted file dialog returns this path when the card asks for a file to link.
    TScriptedFileDialogs chooser(source);
    const int id = IdOf(QString::fromUtf8(kFirm));
    TScriptedDialogs dialogs;
    EditFirm(QString::fromUtf8(kFirm), [&](TfrmAdrKart& card) {
        // Page 1 of the attachments holds the document buttons; the open button stays disabled
        // until a document exists.
        card.pgcPrilohy->setCurrentIndex(1);
        EXPECT_FALSE(Button(&card, "btnOtevritDoc2")->isEnabled());
        OnWindow<TfrmOdkaz>([](TfrmOdkaz& link_) {
            auto* link = &link_;
            // Events are processed first so the description, taken from the file name without its
            // extension, is already filled in.
            QCoreApplication::processEvents();
            EXPECT_EQ(link->edtPopis->text(), QString::fromUtf8("Nabídka střechy"));
            // Checking this box makes the save copy the file into the firm's shared folder,
            // instead of linking it where it lies.
            link->chckZkopirovat->setChecked(true);
            link->btnOK->click();
        });
        Button(&card, "btnPridatDoc2")->click();
        EXPECT_TRUE(Button(&card, "btnOtevritDoc2")->isEnabled());
        card.btnOK->click();
    });
    const QString copy = Session().DataFolder + QString("Dokumenty/DEMO/%1/").arg(id) +
                         QString::fromUtf8("Nabídka střechy.pdf");
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_TRUE(QFile::exists(source)) << "the original stays where it was";
    EXPECT_EQ(Value(QString("SELECT Soubor FROM Dokumenty WHERE CisloAdr = %1").arg(id)).toString(),
              QString::fromUtf8("%SDILENA_SLOZKA%Nabídka střechy.pdf"));

    // Opened again, the document opens from the shared folder.
    static QStringList opened;
    opened.clear();
    // The launcher is global, so the saved one is put back once the card closes; the replacement
    // records the path instead of opening it.
    const auto savedShell = ShellOpenLauncher;
    ShellOpenLauncher = [](const QString& path) {
        opened << path;
        return 42;
    };
    EditFirm(QString::fromUtf8(kFirm), [&](TfrmAdrKart& card) {
        card.pgcPrilohy->setCurrentIndex(1);
        Button(&card, "btnOtevritDoc2")->click();
        card.btnStorno->click();
    });
    ShellOpenLauncher = savedShell;
    // The placeholder resolves to the firm's shared folder, so the opened path equals the copy's
    // full path.
    EXPECT_EQ(opened, QStringList{copy});
}

TEST_F(AddressCardServicesTest, TheDocumentGridShowsTheIconColumnFrozenBeforeTheLinks) {
    struct Case {
        const char* field;
        const char* title;
        int width;
    };
    const Case kCases[] = {{"Empty", "I", 16}, {"Popis", "Popis", 290}, {"File", "Odkaz na soubor", 248}};
    TScriptedDialogs dialogs;
    EditFirm(QString::fromUtf8(kFirm), [&](TfrmAdrKart& card) {
        TDBGridColumns& columns = card.grDokumenty->Columns();
        ASSERT_EQ(columns.Count(), 3);
        // The loop runs a fixed three times, guarded by the count assertion so ColumnAt never goes
        // past the last column.
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kCases[i].field);
            EXPECT_EQ(columns.ColumnAt(i)->FieldName(), kCases[i].field);
            EXPECT_EQ(columns.ColumnAt(i)->Title()->Caption(), QString::fromUtf8(kCases[i].title));
            EXPECT_EQ(columns.ColumnAt(i)->Width(), kCases[i].width);
        }
        // One frozen column keeps the icon column in place when the grid scrolls sideways.
        EXPECT_EQ(card.grDokumenty->FrozenCols(), 1);
        card.btnStorno->click();
    });
}

TEST_F(AddressCardServicesTest, ThePostalCodeFieldFindsItsTownAndThePickerFillsBoth) {
    TScriptedDialogs dialogs;
    EditFirm(QString::fromUtf8(kFirm), [&](TfrmAdrKart& card) {
        card.edtMisto->clear();
        card.edtPsc->setText("779 00");
        Leave(card.edtPsc);
        EXPECT_EQ(card.edtMisto->text(), "Olomouc");
        // With a town typed nothing is looked up.
        card.edtPsc->setText("60200");
        Leave(card.edtPsc);
        EXPECT_EQ(card.edtMisto->text(), "Olomouc");

        OnWindow<TfrmPsc>([](TfrmPsc& list_) {
            auto* list = &list_;
            // The picker's rows live in the shared query adqGlobalFree1; locating 37001 makes it
            // the row that OK takes.
            ASSERT_TRUE(MainData().adqGlobalFree1.Locate("PSC", "37001"));
            list->btnOK->click();
        });
        card.btnVyberPsc->click();
        EXPECT_EQ(card.edtPsc->text(), "37001");
        EXPECT_EQ(card.edtMisto->text(), QString::fromUtf8("České Budějovice"));

        // The contact card finds a town the same way.
        OnWindow<TfrmKontakt>([](TfrmKontakt& contact_) {
            auto* contact = &contact_;
            contact->edtPSC->setText("530 02");
            AddressCardServicesTest::Leave(contact->edtPSC);
            EXPECT_EQ(contact->edtMisto->text(), "Pardubice");
            contact->btnStorno->click();
        });
        // The contact window opens modally from this click; it is cancelled, so no contact is
        // added.
        card.btnPridatKont->click();
        card.btnOK->click();
    });
    const int id = IdOf(QString::fromUtf8(kFirm));
    EXPECT_EQ(FirmValue(id, "Psc"), "37001");
    EXPECT_EQ(FirmValue(id, "Misto"), QString::fromUtf8("České Budějovice"));
    // The picker closes the shared query after use, so it is left inactive for other windows.
    EXPECT_FALSE(MainData().adqGlobalFree1.Active());
}

TEST_F(AddressCardServicesTest, AFirmAddedFromTheRegisterIsSavedWithExactlyTheRegistersValues) {
    server_.SetBody(RegisterReply());
    TScriptedDialogs dialogs;
    // The prompt's answer has spaces around and inside the number; the request check shows they
    // are stripped down to "27074358".
    dialogs.ExpectInput("", " 270 743 58 ");
    WithList([&](TfrmAdresar& list) {
        OnWindow<TfrmAdrKart>([](TfrmAdrKart& card) {
            EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8("Kovárna Říha s.r.o."));
            card.btnOK->click();
        });
        list.miPridatAdresuARES->trigger();
    });
    // Exactly one request was made, so saving the card does not look the firm up again.
    ASSERT_EQ(server_.Requests().size(), 1);
    EXPECT_TRUE(server_.Requests()[0].endsWith("ico=27074358"));
    const int id = IdOf(QString::fromUtf8("Kovárna Říha s.r.o."));
    ASSERT_GT(id, 0);
    EXPECT_EQ(FirmValue(id, "Ulice"), QString::fromUtf8("Žerotínova 12"));
    EXPECT_EQ(FirmValue(id, "Psc"), "78701");
    EXPECT_EQ(FirmValue(id, "Misto"), QString::fromUtf8("Šumperk"));
    EXPECT_EQ(FirmValue(id, "ICO"), "27074358");
}

TEST_F(AddressCardServicesTest, TheRegisterButtonVerifiesAFilledCardAndTheWebButtonsOpenTheDesktop) {
    server_.SetBody(RegisterReply());
    TFakeLauncher launcher;
    TScriptedDialogs dialogs;
    EditFirm(QString::fromUtf8(kFirm), [&](TfrmAdrKart& card) {
        card.edtICO->setText("27074358");
        const QString phone = card.edtTelefon->text();
        OnWindow<TfrmAresOvereni>([](TfrmAresOvereni& window_) {
            auto* window = &window_;
            // Answering yes takes the register's name and address; the phone is not in the reply,
            // so it keeps its value.
            window->btnAno->click();
        });
        card.btnARES->click();
        EXPECT_EQ(card.edtNazev->text(), QString::fromUtf8("Kovárna Říha s.r.o."));
        EXPECT_EQ(card.edtUlice->text(), QString::fromUtf8("Žerotínova 12"));
        EXPECT_EQ(card.edtTelefon->text(), phone);

        card.edtEmail->setText("info@kovarna-riha.cz");
        card.btnGoEmail->click();
        card.edtInternet->setText("www.kovarna-riha.cz");
        card.btnGoWWW->click();
        card.btnStorno->click();
    });
    EXPECT_EQ(TFakeLauncher::opened,
              (QStringList{"mailto:info@kovarna-riha.cz", "http://www.kovarna-riha.cz"}));
    // Cancelled: nothing of it was stored.
    EXPECT_GT(IdOf(QString::fromUtf8(kFirm)), 0);
}

TEST_F(AddressCardServicesTest, ACopiedFirmGetsItsOwnCopyOfTheDocumentsInTheSourceFirmsFolder) {
    const QString sourceFolder = ShareContract(IdOf(QString::fromUtf8(kFirm)));
    ASSERT_FALSE(sourceFolder.isEmpty());
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("Nazev", QString::fromUtf8(kFirm)));
        OnWindow<TfrmAdrKart>([](TfrmAdrKart& card) {
            card.edtNazev->setText(QString::fromUtf8("Stavby Novák - pobočka"));
            card.btnOK->click();
        });
        // Copy opens a card prefilled from the current firm; OK stores the new firm and copies its
        // documents into the new firm's folder.
        list.btnAdrKopirovat->click();
    });
    const int copy = IdOf(QString::fromUtf8("Stavby Novák - pobočka"));
    ASSERT_GT(copy, 0);
    QFile copied(Session().DataFolder + QString("Dokumenty/DEMO/%1/smlouva.pdf").arg(copy));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "smlouva");
    // The source file stays in place, so each firm keeps its own copy.
    EXPECT_TRUE(QFile::exists(sourceFolder + "smlouva.pdf"));
    EXPECT_EQ(Value(QString("SELECT Soubor FROM Dokumenty WHERE CisloAdr = %1").arg(copy)).toString(),
              "%SDILENA_SLOZKA%smlouva.pdf");
}

// The documents are copied into the firm's folder once the firm is stored. A link that cannot then
// be pointed at its copy keeps the source path and is reported; the firm stays saved and the card
// closes, so no second OK stores the firm twice.
TEST_F(AddressCardServicesTest, ALinkNotWrittenAfterTheFirmIsStoredLeavesTheFirmSavedOnce) {
    const QString sourceFolder = ShareContract(IdOf(QString::fromUtf8(kFirm)));
    ASSERT_FALSE(sourceFolder.isEmpty());
    // The trigger aborts every update on Dokumenty, so pointing the link at the copy fails after
    // the firm has already been stored.
    MainData().ADOConAgenda.Execute(
        "CREATE TRIGGER Odmitnout BEFORE UPDATE ON Dokumenty BEGIN SELECT RAISE(ABORT, 'odmitnuto'); END");
    // Counted before the copy, so the check below can require exactly one new firm.
    const size_t firms = Count("SELECT * FROM Adresar");
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kDocumentSaveFailed));
    bool closed = false;
    WithList([&](TfrmAdresar& list) {
        ASSERT_TRUE(List().Locate("Nazev", QString::fromUtf8(kFirm)));
        OnWindow<TfrmAdrKart>([&](TfrmAdrKart& card) {
            card.edtNazev->setText(QString::fromUtf8("Stavby Novák - pobočka"));
            card.btnOK->click();
            // The card being hidden right after OK shows that it closed; if it is still open, it
            // is cancelled so the modal card is not left up.
            closed = !card.isVisible();
            if (!closed) card.btnStorno->click();
        });
        list.btnAdrKopirovat->click();
    });
    dialogs.Verify();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Count("SELECT * FROM Adresar"), firms + 1);
    const int copy = IdOf(QString::fromUtf8("Stavby Novák - pobočka"));
    ASSERT_GT(copy, 0);
    EXPECT_TRUE(QFile::exists(Session().DataFolder + QString("Dokumenty/DEMO/%1/smlouva.pdf").arg(copy)));
    // The failed update leaves the link holding the source firm's resolved path, not the
    // placeholder form.
    EXPECT_EQ(Value(QString("SELECT Soubor FROM Dokumenty WHERE CisloAdr = %1").arg(copy)).toString(),
              sourceFolder + "smlouva.pdf");
}
