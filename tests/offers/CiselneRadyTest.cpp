/*
 * Tests the number series. FormatDocumentNumber joins a prefix to a zero-padded number, and
 * NextDocumentNumber draws the next number of a series from its CisRady row and stores the raised
 * counter. The fixture rewrites the NB row's prefix, counter and digit count by SQL before each
 * draw, then checks the returned text, the output arguments and the stored counter. A hook,
 * NumberSeriesAfterRead, lets a test change the row between the draw's read and its update.
 */
#include <gtest/gtest.h>

#include "offers/CiselneRady.h"
#include "offers/OfferFixture.h"

TEST(CiselneRadyFormat, PadsToTheDigitCountWithAtMostFiveZeros) {
    struct Case {
        const char* prefix;
        qint64 number;
        int digits;
        const char* text;
    };
    // The cases expect no more than five padding zeros: "AB", 12 and 10 digits give "AB" plus
    // "00000" plus "12". A number longer than the digit count is never cut: 123456 with 5 digits
    // stays whole.
    const Case kCases[] = {
        {"NB", 1, 5, "NB00001"},     {"NB", 123456, 5, "NB123456"}, {"NB", 7, 3, "NB007"},
        {"NB", 99999, 5, "NB99999"}, {"NB", 100000, 5, "NB100000"}, {"", 42, 4, "0042"},
        {"AB", 12, 10, "AB0000012"}, {"AB", 12, 0, "AB12"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDocumentNumber(c.prefix, c.number, c.digits), c.text);
    }
}

class CiselneRadyTest : public OfferFixture {
protected:
    void SetSeries(const QString& prefix, int next, int digits) {
        Firm().Execute(
            QStringLiteral(
                "UPDATE CisRady SET PrefixOzn = '%1', Cislo = %2, PocetMist = %3 WHERE ModulOzn = 'NB'")
                .arg(prefix)
                .arg(next)
                .arg(digits));
    }
    QString Draw(const QString& series = "NB") {
        // Sentinel values show whether a draw wrote its outputs; a refused draw must leave "-" and
        // -7 as they are.
        QString prefix = "-", text = "-";
        int number = -7;
        NextDocumentNumber(series, prefix, number, text);
        lastPrefix_ = prefix;
        lastNumber_ = number;
        return text;
    }
    QString lastPrefix_;
    int lastNumber_ = 0;
};

TEST_F(CiselneRadyTest, DrawsNumbersInTurnAndRaisesTheSeries) {
    SetSeries("AB", 12, 4);
    EXPECT_EQ(Draw(), "AB0012");
    EXPECT_EQ(lastPrefix_, "AB");
    EXPECT_EQ(lastNumber_, 12);
    EXPECT_EQ(Draw(), "AB0013");
    // Two draws of 12 and 13 leave 14, so the stored Cislo is the next number to hand out.
    EXPECT_EQ(Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toInt(), 14);
}

TEST_F(CiselneRadyTest, AMissingSeriesGivesNoNumberAndChangesNothing) {
    // An unknown code returns empty text and leaves both outputs untouched.
    EXPECT_EQ(Draw("XX"), "");
    EXPECT_EQ(lastPrefix_, "-");
    EXPECT_EQ(lastNumber_, -7);
    EXPECT_FALSE(NumberSeriesExists("XX"));
    EXPECT_TRUE(NumberSeriesExists("NB"));
    // A code with a quote is a value, not a piece of the statement.
    EXPECT_EQ(Draw("N\"B"), "");
}

TEST_F(CiselneRadyTest, AStationDrawingMeanwhileNeverGetsTheSameNumber) {
    SetSeries("NB", 50, 5);
    int interruptions = 0;
    // Another station draws 50 between our read and our update.
    NumberSeriesAfterRead = [&] {
        if (interruptions++ == 0)
            Firm().Execute("UPDATE CisRady SET Cislo = Cislo + 1 WHERE ModulOzn = 'NB'");
    };
    EXPECT_EQ(Draw(), "NB00051");
    EXPECT_EQ(Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toInt(), 52);
}

// A series draws only numbers that stay within its range and fit an offer's number field; at its
// end it gives nothing out and stays where it is, so that no number is given twice.
TEST_F(CiselneRadyTest, ASeriesAtItsEndRefusesToDrawAndStaysWhereItIs) {
    struct Case {
        const char* prefix;
        qint64 next;
        int digits;
        TNumberDraw draw;
        const char* text;
    };
    // The cases expect a draw when the prefix and number fit in ten characters and the number is
    // below 1000000000. "NB" with 99999999 fits, "NB" with 999999999 does not, and an empty prefix
    // with 1000000000 is refused.
    const Case kCases[] = {
        {"NB", 99999999, 5, TNumberDraw::Drawn, "NB99999999"},
        {"NB", 999999999, 5, TNumberDraw::UsedUp, ""},
        {"", 999999999, 5, TNumberDraw::Drawn, "999999999"},
        {"", 1000000000, 5, TNumberDraw::UsedUp, ""},
        {"NB", 1000000001, 5, TNumberDraw::UsedUp, ""},
        {"ABCDE", 12345, 5, TNumberDraw::Drawn, "ABCDE12345"},
        {"ABCDE", 123456, 5, TNumberDraw::UsedUp, ""},
        {"ABCDE", 7, 5, TNumberDraw::Drawn, "ABCDE00007"},
        {"NB", 3000000000, 5, TNumberDraw::UsedUp, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.prefix).arg(c.next).toStdString());
        Firm().Execute(
            QStringLiteral(
                "UPDATE CisRady SET PrefixOzn = '%1', Cislo = %2, PocetMist = %3 WHERE ModulOzn = 'NB'")
                .arg(c.prefix)
                .arg(c.next)
                .arg(c.digits));
        QString prefix = "-", text = "-";
        int number = -7;
        // On UsedUp the outputs keep their sentinels and the counter stays at c.next.
        EXPECT_EQ(NextDocumentNumber("NB", prefix, number, text), c.draw);
        EXPECT_EQ(text, c.text);
        const qint64 stored = Scalar("SELECT Cislo FROM CisRady WHERE ModulOzn = 'NB'").toLongLong();
        if (c.draw == TNumberDraw::Drawn) {
            EXPECT_EQ(number, c.next);
            EXPECT_EQ(stored, c.next + 1);
        } else {
            EXPECT_EQ(prefix, "-");
            EXPECT_EQ(number, -7);
            EXPECT_EQ(stored, c.next);
        }
    }
    QString prefix, text;
    int number = 0;
    EXPECT_EQ(NextDocumentNumber("XX", prefix, number, text), TNumberDraw::NoSeries);
}
