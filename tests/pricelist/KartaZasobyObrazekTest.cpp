#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "PriceListFixture.h"
#include "common/FilePermissions.h"
#include "common/FileText.h"
#include "common/FolderSwap.h"
#include "common/LogCapture.h"
#include "common/SparseFile.h"
#include "core/FirmSettings.h"
#include "core/Session.h"
#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/KartaZasobyObrazek.h"
#include "pricelist/PriceListApi.h"

namespace {

class KartaZasobyObrazekTest : public PriceListTest {
protected:
    void SetUp() override {
        PriceListTest::SetUp();
        FirmSettings().PictureFolder = Folder() + "DOKUMENTY/FIRMA/OBRAZKY/";
        QDir().mkpath(Folder() + "src");
    }
    // A small picture file in the source folder.
    QString Picture(const QString& name, Qt::GlobalColor colour = Qt::red) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = Folder() + "src/" + name;
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    static QColor PixelOf(const QString& path) { return QImage(path).pixelColor(1, 1); }
};

}  // namespace

TEST_F(KartaZasobyObrazekTest, LongNamesAreCutBeforeTheirExtension) {
    struct Case {
        QString name, stored;
    };
    const Case kCases[] = {
        {QString(31, 'a') + ".jpg", QString(26, 'a') + ".jpg"},
        {QString(26, 'b') + ".jpg", QString(26, 'b') + ".jpg"},
        {QString(35, 'c'), QString(30, 'c')},
        {QString(28, 'd') + ".jpeg", QString(25, 'd') + ".jpeg"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(CutPictureName(c.name), c.stored);
    }
}

TEST_F(KartaZasobyObrazekTest, APictureIsCopiedIntoTheStoreUnderItsCutName) {
    const QString longName = QString(31, 'k') + ".jpg";
    const QString source = Picture(longName);
    const QString stored = QString(26, 'k') + ".jpg";
    dialogs_.ExpectWarning("\"" + stored + "\".");
    EXPECT_EQ(StorePicture(source, PictureStoreFolder()), stored);
    EXPECT_TRUE(QFile::exists(PictureStoreFolder() + stored)) << "the store folder is made with its parents";
    EXPECT_TRUE(QFile::exists(source)) << "the chosen file stays";

    // The file that already is the stored one is neither asked about nor copied.
    EXPECT_EQ(StorePicture(PictureStoreFolder() + stored, PictureStoreFolder()), stored);
    dialogs_.Verify();

    // Another file of the same name: No keeps the stored one, Yes replaces it.
    const QString other = Picture("zasuvka.jpg", Qt::blue);
    EXPECT_EQ(StorePicture(other, PictureStoreFolder()), "zasuvka.jpg");
    const QString newer = Folder() + "zasuvka.jpg";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(newer, "JPG"));
    dialogs_.ExpectQuestion("zasuvka.jpg", false);
    EXPECT_EQ(StorePicture(newer, PictureStoreFolder()), "");
    EXPECT_GT(PixelOf(PictureStoreFolder() + "zasuvka.jpg").blue(), 200);
    dialogs_.ExpectQuestion("zasuvka.jpg", true);
    EXPECT_EQ(StorePicture(newer, PictureStoreFolder()), "zasuvka.jpg");
    EXPECT_GT(PixelOf(PictureStoreFolder() + "zasuvka.jpg").green(), 200);
}

TEST_F(KartaZasobyObrazekTest, AReplacementThatCannotBeCopiedLeavesTheStoredPictureAsItWas) {
    // Other items and the price-list print may show the stored picture: it must survive a failed
    // overwrite whole.
    EXPECT_EQ(StorePicture(Picture("zasuvka.jpg", Qt::blue), PictureStoreFolder()), "zasuvka.jpg");
    const QString unreadable = Folder() + "zasuvka.jpg";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(unreadable, "JPG"));
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
    const QString target = PictureStoreFolder() + "zasuvka.jpg";
    // The chosen file is opened before anything is asked: one that cannot be read is told at once.
    dialogs_.ExpectError(QString::fromUtf8(kPictureCopyFailed).arg(unreadable, target));
    {
        TFilePermissionsApply asUser;
        EXPECT_EQ(StorePicture(unreadable, PictureStoreFolder()), "");
    }
    QFile::setPermissions(unreadable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_GT(PixelOf(target).blue(), 200);
    EXPECT_EQ(QDir(PictureStoreFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"zasuvka.jpg"})
        << "nothing half-copied is left in the store";
}

TEST_F(KartaZasobyObrazekTest, AFileInAFolderNamedLikeTheStoreInOtherLetterCaseIsCopied) {
    // Folder names differ by letter case only: on this system they are two folders, so the chosen
    // file is not the stored one and must be copied, or the item would point at nothing.
    const QString lower = Folder() + "dokumenty/firma/obrazky/";
    QDir().mkpath(lower);
    const QString source = lower + "lampa.jpg";
    ASSERT_TRUE(QFile::copy(Picture("lampa.jpg"), source));
    EXPECT_EQ(StorePicture(source, PictureStoreFolder()), "lampa.jpg");
    EXPECT_TRUE(QFile::exists(PictureStoreFolder() + "lampa.jpg"));
}

TEST_F(KartaZasobyObrazekTest, AStoreThatCannotBeMadeIsReported) {
    const QString source = Picture("a.jpg");
    QFile blocker(Folder() + "blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = Folder() + "blocked/OBRAZKY/";
    dialogs_.ExpectError(QString::fromUtf8(kPictureFolderFailed) + folder);
    EXPECT_EQ(StorePicture(source, folder), "");
}

TEST_F(KartaZasobyObrazekTest, ThePicturePageShowsTheFileOrThatItIsMissing) {
    TfrmKartaZasoby* card = TfrmKartaZasoby::Instance();
    card->ResetCard();
    card->ChoosePictureFile = [this](QWidget*) { return Picture("svitidlo.jpg"); };
    card->btnObrazek->click();
    EXPECT_EQ(card->btnObrazek->text(), QString::fromUtf8("Zpět (F2)"));
    EXPECT_FALSE(card->btnObrazekZrus->isEnabled());

    card->btnObrazekVyber->click();
    EXPECT_EQ(card->edtObrazek->text(), "svitidlo.jpg");
    EXPECT_FALSE(card->imgObrazek->pixmap().isNull());
    EXPECT_TRUE(card->btnObrazekZobraz->isEnabled());
    EXPECT_FALSE(card->lblObrazekChybi->isVisibleTo(card));

    // The file was removed from the store: the warning shows and only the link can go.
    QFile::remove(PictureStoreFolder() + "svitidlo.jpg");
    card->ShowPicture();
    EXPECT_TRUE(card->lblObrazekChybi->isVisibleTo(card));
    EXPECT_TRUE(card->btnObrazekZrus->isEnabled());
    EXPECT_FALSE(card->btnObrazekZobraz->isEnabled());
    dialogs_.ExpectQuestion(QString::fromUtf8(kPictureUnlink), true);
    card->btnObrazekZrus->click();
    EXPECT_EQ(card->edtObrazek->text(), "");
    EXPECT_FALSE(card->lblObrazekChybi->isVisibleTo(card));

    dialogs_.ExpectInformation(PictureStoreFolder());
    card->lblUlozisteClick();
    card->btnObrazek->click();
    EXPECT_EQ(card->btnObrazek->text(), QString::fromUtf8("Obrázek (F2)"));
}

// Another station plants links in the store: a picture's name made a link to a file of the user's,
// a name dangling into his autostart folder, the store itself a link to one of his folders. Storing
// a picture asks before a name that leads to a file goes, as before any stored picture, and replaces
// the link itself; it never writes into his files.
TEST_F(KartaZasobyObrazekTest, AStoreWithPlantedLinksNeverWritesIntoTheUsersFiles) {
    const QString own = Folder() + "uzivatel/";
    QDir().mkpath(own + ".config/autostart");
    WriteFileText(own + "id_rsa", "KLIC");
    const QString store = PictureStoreFolder();
    QDir().mkpath(store);
    ASSERT_TRUE(QFile::link(own + "id_rsa", store + "zasuvka.jpg"));
    ASSERT_TRUE(QFile::link(own + ".config/autostart/spust.desktop", store + "lampa.jpg"));
    for (const char* name : {"zasuvka.jpg", "lampa.jpg"}) {
        SCOPED_TRACE(name);
        const QString source = Picture(QString::fromLatin1(name), Qt::green);
        // A dangling link names no file: nothing to ask about, and nothing lost when it goes.
        if (QFileInfo::exists(store + name))
            dialogs_.ExpectQuestion(QString::fromUtf8(kPictureOverwrite).arg(QString::fromLatin1(name)),
                                    true);
        EXPECT_EQ(StorePicture(source, store), QString::fromLatin1(name));
        EXPECT_FALSE(QFileInfo(store + name).isSymLink());
        EXPECT_GT(PixelOf(store + name).green(), 200);
    }
    // A link at the chosen file's own name is no stored picture: it is asked about and replaced too.
    dialogs_.ExpectQuestion(QString::fromUtf8(kPictureOverwrite).arg("id_rsa"), true);
    QFile::remove(store + "id_rsa");
    ASSERT_TRUE(QFile::link(own + "id_rsa", store + "id_rsa"));
    EXPECT_EQ(StorePicture(own + "id_rsa", store), "id_rsa");
    EXPECT_FALSE(QFileInfo(store + "id_rsa").isSymLink());

    // The store swapped for a link to the user's folder while the user is asked about a stored
    // picture: the picture goes nowhere.
    TExpectedDialog question =
        TExpectedDialog::Question(QString::fromUtf8(kPictureOverwrite).arg("zasuvka.jpg"), true);
    question.meanwhile = [&] { EXPECT_TRUE(SwapFolderForLink(store, own + ".config/autostart")); };
    dialogs_.Expect(question);
    dialogs_.ExpectError(QString::fromUtf8(kPictureFolderFailed) + store);
    EXPECT_EQ(StorePicture(Picture("zasuvka.jpg", Qt::red), store), "");
    ASSERT_TRUE(QFile::remove(QDir::cleanPath(store)));
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(store) + ".stranou", store));

    // The store folder swapped for a link to the user's folder.
    ASSERT_TRUE(DeleteTree(QDir::cleanPath(store)));
    ASSERT_TRUE(QFile::link(own + ".config/autostart", QDir::cleanPath(store)));
    dialogs_.ExpectError(QString::fromUtf8(kPictureFolderFailed) + store);
    EXPECT_EQ(StorePicture(Picture("vypinac.jpg"), store), "");
    dialogs_.Verify();

    QFile key(own + "id_rsa");
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll(), "KLIC");
    EXPECT_TRUE(QDir(own + ".config/autostart").isEmpty());
}

// The name an item keeps is a plain file name in the store, wherever the picture is shown or opened.
TEST_F(KartaZasobyObrazekTest, APictureNameThatIsNoPlainFileOfTheStoreNamesNoPicture) {
    const QString store = PictureStoreFolder();
    QDir().mkpath(store + "podslozka");
    QFile::copy(Picture("lampa.jpg"), store + "lampa.jpg");
    ASSERT_TRUE(QFile::link(Folder() + "src/lampa.jpg", store + "odkaz.jpg"));
    ASSERT_TRUE(QFile::link(Folder() + "src/nic.jpg", store + "visi.jpg"));
    using enum TItemPicture::TState;
    struct Case {
        const char* name;
        TItemPicture::TState state;
    };
    const Case kCases[] = {
        {"lampa.jpg", Opened},
        {"dosud-neni.jpg", Missing},
        {"..lampa.jpg", Missing},
        {"../src/lampa.jpg", Refused},
        {"podslozka/x.jpg", Refused},
        {"..\\src\\lampa.jpg", Refused},
        {"..", Refused},
        {"odkaz.jpg", Refused},
        {"visi.jpg", Refused},
        {"", Refused},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TItemPicture picture = OpenItemPicture(QString::fromUtf8(c.name));
        EXPECT_EQ(picture.State(), c.state);
        EXPECT_EQ(picture.Read().isEmpty(), c.state != Opened);
    }
    // The store reached through a link planted in the data folder holds no picture.
    ASSERT_TRUE(DeleteTree(Folder() + "DOKUMENTY/FIRMA"));
    ASSERT_TRUE(QFile::link(Folder() + "src", Folder() + "DOKUMENTY/FIRMA"));
    EXPECT_EQ(OpenItemPicture("lampa.jpg").State(), Refused);

    // The card shows why, opens nothing and lets the name go.
    TfrmKartaZasoby* card = TfrmKartaZasoby::Instance();
    card->ResetCard();
    card->edtObrazek->setText("../src/lampa.jpg");
    card->btnObrazek->click();
    EXPECT_TRUE(card->imgObrazek->pixmap().isNull());
    EXPECT_TRUE(card->lblObrazekChybi->isVisibleTo(card));
    EXPECT_EQ(card->lblObrazekChybi->text(), QString::fromUtf8(kPictureRefused).arg("../src/lampa.jpg"));
    EXPECT_FALSE(card->btnObrazekZobraz->isEnabled());
    EXPECT_TRUE(card->btnObrazekZrus->isEnabled());
    card->btnObrazek->click();
}

// The store is swapped for a link to the user's own folder, holding a file of the picture's name,
// right after the program reached it: what is shown, printed or handed to the viewer is the store's
// picture as it was opened, and the copy handed on lies in the program's private folder.
TEST_F(KartaZasobyObrazekTest, AStoreSwappedAfterItWasReachedShowsAndHandsOnOnlyTheStoresPicture) {
    const QString store = PictureStoreFolder();
    QDir().mkpath(store);
    QFile::copy(Picture("lampa.jpg", Qt::blue), store + "lampa.jpg");
    const QByteArray stored = ReadFileText(store + "lampa.jpg");
    const TOutsideFolder own(Folder() + "uzivatel/Dokumenty", {"lampa.jpg"});
    const QString privateFolder = Folder() + "soukroma/";
    QDir().mkpath(privateFolder);
    const QString keptPrivate = Session().PrivateTempFolder;
    Session().PrivateTempFolder = privateFolder;
    {
        const TSwapOnReach swap(store, own.Path());
        const TItemPicture picture = OpenItemPicture("lampa.jpg");
        EXPECT_TRUE(swap.Done());
        ASSERT_EQ(picture.State(), TItemPicture::TState::Opened);
        EXPECT_EQ(picture.Read(), stored);
        const std::optional<QString> copy = picture.PrivateCopy("lampa.jpg");
        ASSERT_TRUE(copy);
        EXPECT_EQ(*copy, privateFolder + "lampa.jpg");
        EXPECT_EQ(ReadFileText(*copy), stored);
    }
    // Once swapped, the store is a link: nothing more is read through it.
    EXPECT_EQ(OpenItemPicture("lampa.jpg").State(), TItemPicture::TState::Refused);
    EXPECT_FALSE(ItemPictureForPrint("lampa.jpg"));
    EXPECT_TRUE(own.Untouched());
    Session().PrivateTempFolder = keptPrivate;
}

// A picture in the store that claims 50 GB (a sparse file, as another station may leave) is larger
// than any photograph: the card shows it as missing and the print takes no copy of it, without
// reading it, and the log says why. The control, an ordinary picture, shows and prints.
TEST_F(KartaZasobyObrazekTest, APictureLargerThanAnyPhotographShowsAsMissingAndIsNeverCopied) {
    const QString store = PictureStoreFolder();
    QDir().mkpath(store);
    ASSERT_TRUE(QFile::copy(Picture("lampa.jpg"), store + "lampa.jpg"));
    ASSERT_TRUE(MakeSparseFile(store + "obri.jpg", ReadFileText(store + "lampa.jpg")));
    const QString privateFolder = Folder() + "soukroma/";
    QDir().mkpath(privateFolder);
    const QString keptPrivate = Session().PrivateTempFolder;
    Session().PrivateTempFolder = privateFolder;
    {
        TLogCapture log;
        EXPECT_EQ(OpenItemPicture("obri.jpg").State(), TItemPicture::TState::Missing);
        EXPECT_FALSE(ItemPictureForPrint("obri.jpg"));
        EXPECT_EQ(log.Lines().size(), 2);
        EXPECT_TRUE(log.Mentions(QString::fromUtf8(kPictureTooLargeLog)
                                     .arg(store + "obri.jpg")
                                     .arg(kSparseHugeSize)
                                     .arg(kPictureMaxSize / (1024 * 1024))));
    }
    EXPECT_FALSE(QFile::exists(privateFolder + "obri.jpg"));
    const std::optional<QString> copy = ItemPictureForPrint("lampa.jpg");
    ASSERT_TRUE(copy);
    EXPECT_EQ(ReadFileText(*copy), ReadFileText(store + "lampa.jpg"));

    TfrmKartaZasoby* card = TfrmKartaZasoby::Instance();
    card->ResetCard();
    card->edtObrazek->setText("obri.jpg");
    card->btnObrazek->click();
    EXPECT_TRUE(card->imgObrazek->pixmap().isNull());
    EXPECT_TRUE(card->lblObrazekChybi->isVisibleTo(card));
    EXPECT_EQ(card->lblObrazekChybi->text(), QString::fromUtf8(kPictureMissing));
    EXPECT_TRUE(card->btnObrazekZrus->isEnabled());
    card->btnObrazek->click();
    card->edtObrazek->setText("lampa.jpg");
    card->btnObrazek->click();
    EXPECT_FALSE(card->imgObrazek->pixmap().isNull());
    EXPECT_FALSE(card->lblObrazekChybi->isVisibleTo(card));
    card->btnObrazek->click();
    Session().PrivateTempFolder = keptPrivate;
}

// The picture chosen to be stored is taken only as a file of its own: a link planted in the store
// under the name the copy takes, or a link anywhere else, would put the file of the user's it points
// to into the store every station reads. A file far larger than any picture is not copied either.
TEST_F(KartaZasobyObrazekTest, AChosenPictureIsTakenOnlyAsAFileOfItsOwn) {
    const QString store = PictureStoreFolder();
    QDir().mkpath(store);
    const TOutsideFolder own(Folder() + "uzivatel", {"tajne.jpg"});
    ASSERT_TRUE(QFile::link(own.Path() + "/tajne.jpg", store + "lampa.jpg"));
    ASSERT_TRUE(QFile::link(own.Path() + "/tajne.jpg", Folder() + "src/odkaz.jpg"));
    ASSERT_TRUE(QDir().mkpath(Folder() + "src/slozka.jpg"));
    ASSERT_TRUE(MakeSparseFile(Folder() + "src/obri.jpg", "\xff\xd8\xff"));
    struct Case {
        QString chosen;
        QString told;
    };
    const Case kCases[] = {
        {store + "lampa.jpg", QString::fromUtf8(kPictureNotRegular).arg(store + "lampa.jpg")},
        {Folder() + "src/odkaz.jpg", QString::fromUtf8(kPictureNotRegular).arg(Folder() + "src/odkaz.jpg")},
        {Folder() + "src/slozka.jpg", QString::fromUtf8(kPictureNotRegular).arg(Folder() + "src/slozka.jpg")},
        {Folder() + "src/obri.jpg", QString::fromUtf8(kPictureTooLarge)
                                        .arg(Folder() + "src/obri.jpg")
                                        .arg(kPictureMaxSize / (1024 * 1024))},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.chosen.toStdString());
        dialogs_.ExpectError(c.told);
        EXPECT_EQ(StorePicture(c.chosen, store), "");
        dialogs_.Verify();
    }
    EXPECT_TRUE(own.Untouched());
    EXPECT_TRUE(QFileInfo(store + "lampa.jpg").isSymLink());
    EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"lampa.jpg"});
    // The control: a picture of its own replaces the planted link (asked first), never written
    // through it.
    const QString chosen = Picture("lampa.jpg", Qt::blue);
    dialogs_.ExpectQuestion("lampa.jpg", true);
    EXPECT_EQ(StorePicture(chosen, store), "lampa.jpg");
    EXPECT_FALSE(QFileInfo(store + "lampa.jpg").isSymLink());
    EXPECT_EQ(ReadFileText(store + "lampa.jpg"), ReadFileText(chosen));
    EXPECT_TRUE(own.Untouched());
}
