// The summary reports add up each customer's accepted offers, whatever order the offers come in.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <vector>

#include "common/ModalDriver.h"
#include "core/MainData.h"
#include "offers/OfferFixture.h"
#include "offers/SummaryReportNabidky.h"
#include "platform/data/Field.h"
#include "platform/text/Currency.h"
#include "platform/text/OleDate.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"

namespace {

class SummaryReportNabidkyTest : public OfferFixture {
protected:
    // Accepted offers in the order the report reads them, each of the customer with the given IČ.
    void Offers(const std::vector<std::pair<const char*, double>>& offers) {
        MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");
        int number = 0;
        for (const auto& [ico, turnover] : offers)
            MainData().ADOConAgenda.Execute(
                "INSERT INTO Nabidky (Doklad, AdrNazev, AdrICO, IDStav, Archivovano, CelkemBDPH, Zisk) "
                "VALUES (:Doklad, :Nazev, :ICO, 3, False, :Celkem, :Zisk)",
                {{"Doklad", QString("NB%1").arg(++number, 5, 10, QChar('0'))},
                 {"Nazev", QString("Firma ") + ico},
                 {"ICO", QString::fromUtf8(ico)},
                 {"Celkem", turnover},
                 {"Zisk", turnover / 10}});
    }
};

}  // namespace

TEST_F(SummaryReportNabidkyTest, EveryOfferCountsUnderItsOwnCustomer) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> offers;
        QStringList sums;  // sorted "name=turnover/profit"
    };
    const Case kCases[] = {
        {"a single offer", {{"111", 100}}, {"Firma 111=100/10"}},
        {"one offer per customer",
         {{"111", 100}, {"222", 20}, {"333", 3}},
         {"Firma 111=100/10", "Firma 222=20/2", "Firma 333=3/0.3"}},
        {"consecutive offers of one customer after another's",
         {{"111", 100}, {"222", 20}, {"222", 30}},
         {"Firma 111=100/10", "Firma 222=50/5"}},
        {"runs of offers of each customer",
         {{"111", 100}, {"111", 200}, {"222", 20}, {"222", 30}, {"222", 40}, {"111", 400}},
         {"Firma 111=700/70", "Firma 222=90/9"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Offers(c.offers);
        TSummaryReportNabidky report;
        report.Filter->ReportKind = TSummaryReportKind::ProfitableCustomers;
        report.Filter->CustomerGrouping = TCustomerGrouping::Ico;
        ASSERT_TRUE(report.Compute());
        QStringList sums;
        for (report.Result.First(); !report.Result.Eof(); report.Result.Next())
            sums << report.Result.FieldByName("SumKeyName")->AsString() + "=" +
                        QString::number(report.Result.FieldByName("CelkemBDPH")->AsFloat()) + "/" +
                        QString::number(report.Result.FieldByName("Zisk")->AsFloat());
        sums.sort();
        EXPECT_EQ(sums, c.sums);
    }
}

// A sum past the largest amount is never shown as a number: two stored offers of 5·10^14 once gave a
// turnover of -844 674 407 370 955,12. The row shows no figure in that column and the window names
// the amount; the other sums stay.
TEST_F(SummaryReportNabidkyTest, ASumPastTheRangeShowsNoFigureButTheAmount) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> offers;
        QStringList sums;  // sorted "name=turnover/profit", "-" for no figure
        double past;       // the amount the window names
    };
    const Case kCases[] = {
        {"two stored offers past the range",
         {{"111", 5e14}, {"222", 20}, {"111", 5e14}},
         {"Firma 111=-/-", "Firma 222=20/2"},
         5e14},
        {"offers in range whose sum is not",
         {{"111", 6e10}, {"111", 6e10}, {"222", 20}},
         {"Firma 111=-/12000000000", "Firma 222=20/2"},
         1.2e11},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Offers(c.offers);
        TSummaryReportNabidky report;
        report.Filter->ReportKind = TSummaryReportKind::ProfitableCustomers;
        report.Filter->CustomerGrouping = TCustomerGrouping::Ico;
        ASSERT_TRUE(report.Compute());
        QStringList sums;
        const auto figure = [&](const char* field) {
            const TField* f = report.Result.FieldByName(field);
            return f->IsNull() ? QString("-") : QString::number(f->AsFloat(), 'g', 15);
        };
        for (report.Result.First(); !report.Result.Eof(); report.Result.Next())
            sums << report.Result.FieldByName("SumKeyName")->AsString() + "=" + figure("CelkemBDPH") + "/" +
                        figure("Zisk");
        sums.sort();
        EXPECT_EQ(sums, c.sums);
        ASSERT_TRUE(report.PastRange.has_value());
        EXPECT_DOUBLE_EQ(static_cast<double>(*report.PastRange), c.past);
        TfrmSummaryReportNabidky window(report);
        EXPECT_FALSE(window.lblMimoRozsah->isHidden());
        EXPECT_EQ(window.lblMimoRozsah->text(),
                  AmountRangeText(c.past) + QString::fromUtf8(kSummaryPastRangeNote));
    }
    // A report in range says nothing of it.
    Offers({{"111", 100}});
    TSummaryReportNabidky report;
    ASSERT_TRUE(report.Compute());
    EXPECT_FALSE(report.PastRange.has_value());
    TfrmSummaryReportNabidky window(report);
    EXPECT_TRUE(window.lblMimoRozsah->isHidden());
}

// Offers that cannot be read are told by the cause, in Czech; the engine's own English words, if
// any, stand only in brackets after it.
TEST_F(SummaryReportNabidkyTest, OffersThatCannotBeReadAreToldByTheirCause) {
    const QString cause = TakeOffersTableAway();
    TScriptedDialogs dialogs;
    dialogs.ExpectError(QString::fromUtf8(kSummaryLoadFailed) + cause);
    TModalDriver driver;
    driver.Press("frmSummaryReportFilterNabidky", "btnOK");
    TSummaryReportNabidky report;
    EXPECT_FALSE(report.Execute());
    dialogs.Verify();
    driver.Verify();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].text.toStdString(),
              (QString::fromUtf8(kSummaryLoadFailed) + cause).toStdString());
}

// A bound the engine could not read as a date literal (a year past 9999, kept from before the date
// fields knew their years) still gives the report; such a bound is refused where it is typed.
TEST_F(SummaryReportNabidkyTest, ABoundOutsideTheStoredYearsNeverFailsTheReport) {
    Offers({{"111", 100}, {"222", 20}});
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET DatVystaveni = :Datum WHERE Doklad = 'NB00001'",
                                    {{"Datum", DateTimeToOle(QDate(2026, 1, 5))}});
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET DatVystaveni = :Datum WHERE Doklad = 'NB00002'",
                                    {{"Datum", DateTimeToOle(QDate(10000, 1, 1))}});
    TSummaryReportNabidky report;
    report.Filter->ReportKind = TSummaryReportKind::CustomersByTurnover;
    report.Filter->CustomerGrouping = TCustomerGrouping::Ico;
    report.Filter->UseIssueDate = true;
    report.Filter->IssueDateFrom = DateTimeToOle(QDate(100, 1, 1));
    report.Filter->IssueDateTo = DateTimeToOle(QDate(10000, 1, 1));
    ASSERT_TRUE(report.Compute()) << report.ErrorText.toStdString();
    EXPECT_EQ(report.Result.RecordCount(), 2);

    // Typed into the choice, the same bound is refused there and the report waits for a date it
    // can read.
    TScriptedDialogs dialogs;
    dialogs.ExpectError(DateFaultText(TDateFault::OutOfRange, "1.1.10000"));
    TModalDriver driver;
    driver.On("frmSummaryReportFilterNabidky", [](QWidget* window) {
        auto* choice = static_cast<TfrmSummaryReportFilterNabidky*>(window);
        choice->rbKind[1]->setChecked(true);
        choice->chckDatum->setChecked(true);
        choice->edtDatumOd->setText("1.1.0100");
        choice->edtDatumDo->setText("1.1.10000");
        choice->btnOK->click();
        EXPECT_TRUE(choice->isVisible());
        EXPECT_EQ(choice->edtDatumDo->text(), "");
        choice->edtDatumDo->setText("31.12.9999");
        choice->btnOK->click();
    });
    TSummaryReportNabidky typed;
    ASSERT_TRUE(typed.Filter->Execute());
    driver.Verify();
    dialogs.Verify();
    EXPECT_EQ(*typed.Filter->IssueDateFrom, DateTimeToOle(QDate(100, 1, 1)));
    EXPECT_EQ(*typed.Filter->IssueDateTo, DateTimeToOle(QDate(9999, 12, 31)));
    ASSERT_TRUE(typed.Compute()) << typed.ErrorText.toStdString();
    EXPECT_EQ(typed.Result.RecordCount(), 1);
}
