// Archiving offers in bulk when the database refuses it: the user is told the cause in Czech.

#include <gtest/gtest.h>

#include <QDate>
#include <QPushButton>

#include "common/ModalDriver.h"
#include "offers/MassChangesNabidky.h"
#include "offers/OfferFixture.h"
#include "platform/text/OleDate.h"
#include "platform/ui/DateEdit.h"

namespace {
class MassChangesNabidkyTest : public OfferFixture {};
}  // namespace

// The message names the cause in Czech, the engine's own English words at most in brackets after
// it, and the window stays for another try.
TEST_F(MassChangesNabidkyTest, BulkArchivingTheDatabaseRefusesIsToldByItsCause) {
    const QString cause = TakeOffersTableAway();
    const QString expected =
        QString::fromUtf8(kMassArchiveFailed) + QString::fromUtf8(kMassArchiveExecuteFailed) + cause;
    TScriptedDialogs dialogs;
    bool stayed = false;
    TModalDriver driver;
    driver.On<TfrmMassChangesNabidky>([&](TfrmMassChangesNabidky& window) {
        window.edtDatum->SetDate(DateTimeToOle(QDate(2026, 3, 1)));
        dialogs.ExpectError(expected);
        window.btnOK->click();
        dialogs.Verify();
        stayed = window.isVisible();
        window.btnStorno->click();
    });
    TMassChangesNabidky changes(TMassChangeKind::Archiving);
    EXPECT_FALSE(changes.Execute());
    driver.Verify();
    EXPECT_TRUE(stayed);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].text.toStdString(), expected.toStdString());
}
