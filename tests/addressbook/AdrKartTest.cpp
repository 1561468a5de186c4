// The address card with a firm as another program may have stored it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/AdrKart.h"

namespace {

using AdrKartTest = AddressBookFixture;

TEST_F(AdrKartTest, ANameStoredLongerThanItsColumnIsShownAndStoredWhole) {
    // Written by an older transfer or another program: 60 characters in a 50-character column.
    const QString name = QString("ELMONT ").append(QString(53, u'x'));
    const int id = IdOf("ELMONT Ostrava a.s.");
    ASSERT_NE(id, 0);
    MainData().ADOConAgenda.Execute(
        QString("UPDATE Adresar SET Nazev = '%1' WHERE ID = %2").arg(name).arg(id));
    TScriptedDialogs dialogs;
    List().Close();
    List().SetSQL("SELECT * FROM Adresar");
    List().Open();
    ASSERT_TRUE(List().Locate("ID", id));
    OnWindow<TfrmAdrKart>([&](TfrmAdrKart& card) {
        EXPECT_EQ(card.edtNazev->text(), name);
        // A field whose text fits still takes no more than its column.
        card.edtMisto->clear();
        QTest::keyClicks(card.edtMisto, QString(45, u'm'));
        EXPECT_EQ(card.edtMisto->text(), QString(40, u'm'));
        card.btnOK->click();
    });
    EXPECT_EQ(EditAddress(false, false, false, QString()), 0);
    EXPECT_EQ(Value(QString("SELECT Nazev FROM Adresar WHERE ID = %1").arg(id)).toString(), name);
    EXPECT_EQ(Value(QString("SELECT Misto FROM Adresar WHERE ID = %1").arg(id)).toString(),
              QString(40, u'm'));
}

// A name of blanks names no firm: the card refuses it as it refuses an empty one, the field keeps what
// was typed, and the firm stays as stored until a name is given.
TEST_F(AdrKartTest, ANameOfBlanksIsRefusedAndTheFieldKeepsIt) {
    const int id = IdOf("ELMONT Ostrava a.s.");
    ASSERT_NE(id, 0);
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kAddressNameMissing))
        .ExpectInformation(QString::fromUtf8(kAddressNameMissing));
    List().Close();
    List().SetSQL("SELECT * FROM Adresar");
    List().Open();
    ASSERT_TRUE(List().Locate("ID", id));
    OnWindow<TfrmAdrKart>([&](TfrmAdrKart& card) {
        for (const QString& typed : {QString(" "), QString::fromUtf8("\u00a0 ")}) {
            card.edtNazev->clear();
            QTest::keyClicks(card.edtNazev, typed);
            card.btnOK->click();
            EXPECT_TRUE(card.isVisible());
            EXPECT_EQ(card.edtNazev->text(), typed);
            EXPECT_EQ(Value(QString("SELECT Nazev FROM Adresar WHERE ID = %1").arg(id)).toString(),
                      "ELMONT Ostrava a.s.");
        }
        QTest::keyClicks(card.edtNazev, "ELMONT");
        card.btnOK->click();
    });
    EXPECT_EQ(EditAddress(false, false, false, QString()), 0);
    EXPECT_EQ(Value(QString("SELECT Nazev FROM Adresar WHERE ID = %1").arg(id)).toString(),
              QString::fromUtf8("\u00a0 ELMONT"));
}

}  // namespace
