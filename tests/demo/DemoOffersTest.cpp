/*
 * Checks the offers the demonstration firm is seeded with. The first test walks the offer list and
 * requires, for each offer, a consecutive NB document number, a customer name, a settlement date
 * exactly when the state is a settled one, at least three items, and stored totals that
 * ComputeOfferTotals reproduces from those items. The second test empties the offer tables, resets
 * every number series and reruns AddDemoOffers. It then checks that a customer already in the
 * address book is linked by its ID, while a typed customer gets kTypedCustomer.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "demo/DemoOffers.h"
#include "offers/NabidkaSoucty.h"
#include "offers/OfferFixture.h"

class DemoOffersTest : public OfferFixture {};

TEST_F(DemoOffersTest, TheDemonstrationFirmHasNumberedOffersWhoseTotalsMatchTheirItems) {
    QSet<int> states;
    int offers = 0;
    for (List().First(); !List().Eof(); List().Next()) {
        ++offers;
        const int id = List().FieldByName("ID")->AsInteger();
        SCOPED_TRACE(id);
        states.insert(List().FieldByName("IDStav")->AsInteger());
        // The running count is the expected serial, so the first offer in list order must carry
        // the number FormatDocumentNumber builds from 1, the second from 2, and so on.
        EXPECT_EQ(List().FieldByName("Doklad")->AsString(), FormatDocumentNumber("NB", offers, 5));
        EXPECT_FALSE(List().FieldByName("AdrNazev")->AsString().isEmpty());
        // A settled offer, and only a settled one, has its date of settlement.
        EXPECT_EQ(!List().FieldByName("DatVyrizeni")->IsNull(),
                  IsSettledOfferState(List().FieldByName("IDStav")->AsInteger()));

        TMemTable items;
        CreateOfferItemTable(items);
        // The items are read through a shared free query and copied into a memory table, so the
        // query can be closed before the totals are computed from the copy.
        TADOQuery& q = MainData().adqAgendaFree2;
        q.SetSQL(QString("SELECT * FROM NabPolozky WHERE CisloNab = %1 ORDER BY Poradi").arg(id));
        q.Open();
        EXPECT_GE(q.RecordCount(), 3);
        items.LoadFromDataSet(&q, false);
        q.Close();
        const TOfferTotals t = ComputeOfferTotals(
            items, List().FieldByName("SazDPHZakl")->AsFloat(), List().FieldByName("SazDPHSniz")->AsFloat(),
            0, TOfferTotalsRounding(List().FieldByName("NabZaok")->AsInteger()), true, nullptr);
        EXPECT_FALSE(t.UnknownVatRate);
        EXPECT_DOUBLE_EQ(List().FieldByName("Celkem")->AsFloat(), t.CelkemZaDokladSDPH);
        EXPECT_DOUBLE_EQ(List().FieldByName("CelkemBDPH")->AsFloat(), t.CelkemZaDokladBDPH);
        // A gross total above the net one shows that VAT was actually added to at least one item.
        EXPECT_GT(t.CelkemZaDokladSDPH, t.CelkemZaDokladBDPH);
    }
    // Four offers numbered 1 to 4 leave the NB series counter at 5.
    EXPECT_EQ(offers, 4);
    EXPECT_GE(states.size(), 3);
    EXPECT_EQ(Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toInt(), 5);
}

TEST_F(DemoOffersTest, CustomersOfTheAddressBookAreLinked) {
    Firm().Execute("DELETE FROM NabPolozky");
    Firm().Execute("DELETE FROM Nabidky");
    // Resetting every series to 1 lets AddDemoOffers number its offers from the start again, as on
    // a fresh firm.
    Firm().Execute("UPDATE CisRady SET Cislo = 1");
    // The demonstration address book has the firm already; the offer links to that one row.
    const int id = Scalar("SELECT ID FROM Adresar WHERE Nazev = 'Stavby Novák s.r.o.'").toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Adresar WHERE Nazev = 'Stavby Novák s.r.o.'").toInt(), 1);
    AddDemoOffers(Firm());
    EXPECT_EQ(Scalar("SELECT AdrCislo FROM Nabidky WHERE AdrNazev = 'Stavby Novák s.r.o.'").toInt(), id);
    EXPECT_EQ(Scalar("SELECT AdrCislo FROM Nabidky WHERE AdrNazev = 'Jan Dvořák'").toInt(), kTypedCustomer);
    EXPECT_EQ(Count("Nabidky"), 4);
}
