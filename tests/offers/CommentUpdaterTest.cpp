// The comment of an offer whose database fails under it: the user is told the cause in Czech.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "common/ModalDriver.h"
#include "offers/CommentUpdater.h"
#include "offers/OfferFixture.h"

namespace {

class CommentUpdaterTest : public OfferFixture {
protected:
    int FirstOffer() { return Scalar("SELECT MIN(ID) FROM Nabidky WHERE Zamek = False").toInt(); }
};

}  // namespace

// Whether the comment cannot be read or cannot be written back, the message names the cause in
// Czech; the engine's own English words stand at most in brackets after it.
TEST_F(CommentUpdaterTest, ACommentTheDatabaseFailsOnIsToldByItsCause) {
    struct Case {
        const char* name;
        bool failOnSave;  // the table goes while the window is open, else before it opens
        const char* prefix;
    };
    const Case kCases[] = {
        {"reading", false, kCommentLoadFailed},
        {"writing", true, kCommentSaveFailed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TCommentUpdater updater(TCommentTarget::Offer, FirstOffer());
        QString cause;
        TModalDriver driver;
        if (c.failOnSave) {
            driver.On("frmCommentUpdater", [&](QWidget* window) {
                cause = TakeOffersTableAway();
                window->findChild<QPlainTextEdit*>("memTextKomentare")->insertPlainText("Volat v pondělí");
                TModalDriver::Click(window, "btnOK");
            });
        } else {
            cause = TakeOffersTableAway();
        }
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString());
        EXPECT_EQ(updater.Execute(), c.failOnSave);
        dialogs.Verify();
        driver.Verify();
        const QString detail = c.failOnSave ? QString::fromUtf8(kExecuteFailed) + " " + cause : cause;
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].text.toStdString(),
                  (QString::fromUtf8(c.prefix) + detail).toStdString());
        BringOffersTableBack();
    }
}
