#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/ValueLimits.h"
#include "platform/text/Currency.h"
#include "platform/text/OleDate.h"
#include "platform/ui/DateEntry.h"

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

}  // namespace

TEST(ValueLimitsTest, NumbersAtAndPastTheirLimits) {
    struct Case {
        TValueKind kind;
        long double value;
        bool taken;
    };
    const Case kCases[] = {
        {TValueKind::Amount, Currency::kMaxValue, true},
        {TValueKind::Amount, -Currency::kMaxValue, true},
        {TValueKind::Amount, 1e11L, false},
        {TValueKind::Amount, -1e20L, false},
        {TValueKind::Amount, kInf, false},
        {TValueKind::Amount, -kInf, false},
        {TValueKind::Amount, kNaN, false},
        {TValueKind::Quantity, 2e9L, true},
        {TValueKind::Quantity, 1e12L, false},
        {TValueKind::VatRate, 0, true},
        {TValueKind::VatRate, 100, true},
        {TValueKind::VatRate, 100.0001L, false},
        {TValueKind::VatRate, -50, false},
        {TValueKind::VatRate, 1e12L, false},
        {TValueKind::VatRate, -kInf, false},
        {TValueKind::Percent, -99.5L, true},
        {TValueKind::Percent, 1e12L, false},
        {TValueKind::Discount, 100, true},
        {TValueKind::Discount, 150, false},
        {TValueKind::Discount, -20, true},
        // A rabat of the whole sale price prices it at 0; more would price it below nothing.
        {TValueKind::Rabat, 100, true},
        {TValueKind::Rabat, 100.0001L, false},
        {TValueKind::Rabat, 150, false},
        {TValueKind::Rabat, -250, true},
        // A margin of a price a billion times its purchase price is still one an item holds.
        {TValueKind::PriceRatio, 9999999999900.0L, true},
        {TValueKind::PriceRatio, -9999999999900.0L, true},
        {TValueKind::PriceRatio, 2e17L, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        const std::optional<QString> fault = NumberFault(c.kind, c.value);
        EXPECT_EQ(!fault.has_value(), c.taken) << (fault ? fault->toStdString() : std::string());
        // A refusal is a Czech sentence, never an empty one.
        if (fault) {
            EXPECT_TRUE(fault->endsWith(QLatin1Char('.')));
        }
    }
}

TEST(ValueLimitsTest, RefusalsNameTheValueInCzech) {
    EXPECT_EQ(NumberFault(TValueKind::Amount, 1e20L), AmountRangeText(1e20L));
    EXPECT_EQ(NumberFault(TValueKind::Quantity, 1e12L), ValueRangeText(1e12L));
    EXPECT_TRUE(ValueRangeText(1e12L).startsWith(QString::fromUtf8("Hodnota 1 000 000 000 000,00 je větší")));
    EXPECT_EQ(NumberFault(TValueKind::VatRate, kInf),
              QString::fromUtf8("Hodnota „nekonečno“ není platné číslo."));
    EXPECT_EQ(NumberFault(TValueKind::Amount, kNaN),
              QString::fromUtf8("Hodnota „neurčitá“ není platné číslo."));
    EXPECT_EQ(NumberFault(TValueKind::VatRate, 150), QString::fromUtf8("Hodnota smí být nejvýše 100."));
}

TEST(ValueLimitsTest, ValuesAsASourceGivesThem) {
    EXPECT_FALSE(NumberFault(TValueKind::Amount, QVariant(12.5)));
    EXPECT_FALSE(NumberFault(TValueKind::Amount, QVariant(QStringLiteral("1 234,5"))));
    EXPECT_TRUE(NumberFault(TValueKind::Amount, QVariant(QStringLiteral("1e400"))));
    EXPECT_TRUE(NumberFault(TValueKind::Amount, QVariant(QStringLiteral("abc"))));
    EXPECT_TRUE(NumberFault(TValueKind::Amount, QVariant(std::numeric_limits<double>::infinity())));
    // NULL is no value at all: never taken for 0.
    EXPECT_TRUE(NumberFault(TValueKind::Amount, QVariant()));
}

TEST(ValueLimitsTest, DatesTheStoredFormatsHold) {
    EXPECT_FALSE(DateFault(DateTimeToOle(kEarliestDate)));
    EXPECT_FALSE(DateFault(DateTimeToOle(kLatestDate, QTime(23, 59))));
    EXPECT_FALSE(DateFault(0.0));
    EXPECT_TRUE(DateFault(DateTimeToOle(kEarliestDate) - 1));
    EXPECT_TRUE(DateFault(DateTimeToOle(kLatestDate) + 1));
    EXPECT_TRUE(DateFault(1e10));
    EXPECT_TRUE(DateFault(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(DateFault(QDate(2026, 12, 13)));
    EXPECT_TRUE(DateFault(QDate(29279, 1, 1)));
    EXPECT_TRUE(DateFault(QDate(99, 12, 31)));
    EXPECT_TRUE(DateFault(QDate()));
}

TEST(ValueLimitsTest, TextsFitTheirColumnAtACharacterBoundary) {
    const QString emoji = QString::fromUtf8("😀");           // two UTF-16 units
    const QString combined = QString::fromUtf8("e\u0301");  // e and a combining acute accent
    struct Case {
        QString text;
        int maxLength;
        TTextKind kind;
        QString fitted;
        bool cut, cleaned;
    };
    const Case kCases[] = {
        {QString(49, 'a') + emoji, 50, TTextKind::Line, QString(49, 'a'), true, false},
        {QString(48, 'a') + emoji, 50, TTextKind::Line, QString(48, 'a') + emoji, false, false},
        {QString(49, 'a') + combined, 50, TTextKind::Line, QString(49, 'a'), true, false},
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("c"), 10, TTextKind::Line, "abc", false, true},
        {QStringLiteral("a\r\nb\tc"), 0, TTextKind::Line, "a b c", false, true},
        {QStringLiteral("a\r\nb\tc"), 0, TTextKind::Memo, "a\r\nb\tc", false, false},
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"), 0, TTextKind::Line, "ab", false, true},
        {QStringLiteral("Žluťoučký"), 9, TTextKind::Line, QStringLiteral("Žluťoučký"), false, false},
        // What is left out at either end, after a clean start as well as at once.
        {QStringLiteral("\tab"), 0, TTextKind::Line, "ab", false, true},
        {QStringLiteral("ab") + QChar(0xDC00), 0, TTextKind::Line, "ab", false, true},
        {QStringLiteral("a\x7f") + emoji, 0, TTextKind::Memo, QStringLiteral("a") + emoji, false, true},
        // The byte-order mark another program's text carries along goes wherever it stands.
        {QChar(0xFEFF) + QStringLiteral("Kovář"), 0, TTextKind::Line, QStringLiteral("Kovář"), false, true},
        {QStringLiteral("Ko") + QChar(0xFEFF) + QStringLiteral("vář"), 10, TTextKind::Memo,
         QStringLiteral("Kovář"), false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        const TFittedText fitted = FitText(c.text, c.maxLength, c.kind);
        EXPECT_EQ(fitted.Text, c.fitted);
        EXPECT_EQ(fitted.Cut, c.cut);
        EXPECT_EQ(fitted.Cleaned, c.cleaned);
        if (c.maxLength > 0) {
            EXPECT_LE(fitted.Text.size(), c.maxLength);
        }
        // Nothing half of a character is ever left.
        EXPECT_EQ(QString::fromUtf8(fitted.Text.toUtf8()), fitted.Text);
    }
    // No text is stored as an empty one, never as no value.
    EXPECT_FALSE(FitText(QString(), 10, TTextKind::Line).Text.isNull());
    EXPECT_EQ(FittedTextNote(FitText(QString(60, 'x'), 50, TTextKind::Line), 50),
              QString::fromUtf8("zkrácen na 50 znaků"));
}

// The columns of the firm as the gate sees them: lengths from the declared types of the firm's
// structure, kinds of the number columns, and what a value each column refuses.
TEST(ValueLimitsTest, FirmColumnsJudgeTheirValuesByTheirDeclaredTypeAndKind) {
    struct Case {
        const char* table;
        const char* column;
        QVariant value;
        bool taken;
    };
    const double kInfinity = std::numeric_limits<double>::infinity();
    const Case kCases[] = {
        {"Zasoby", "Katalog", QString(20, 'K'), true},
        {"zasoby", "katalog", QString(21, 'K'), false},  // names as Jet finds them, whatever their case
        {"Adresar", "Psc", QString(10, '7'), true},
        {"Adresar", "Psc", QString(200, '7'), false},
        {"Adresar", "Nazev", QStringLiteral("Nov") + QChar(0) + QStringLiteral("ák"), false},
        {"Adresar", "Poznamka", QString(100000, 'p') + QStringLiteral("\r\n\t"), true},  // a memo
        {"Adresar", "Poznamka", QStringLiteral("a") + QChar(7), false},
        // A mark inside a text the firm holds (an earlier card stored it) is kept as it reads back;
        // the text's length still counts it.
        {"Adresar", "Nazev", QStringLiteral("Ko") + QChar(0xFEFF) + QStringLiteral("vář"), true},
        {"Zasoby", "Katalog", QString(19, 'K') + QChar(0xFEFF), true},
        {"Zasoby", "Katalog", QString(20, 'K') + QChar(0xFEFF), false},
        {"Zasoby", "Katalog", QString(19, 'K') + QChar(0xFEFF) + QChar(7), false},
        {"Adresar", "RepID", QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), true},
        {"Adresar", "RepID", QString(39, 'G'), false},
        {"Adresar", "Znacka", DateTimeToOle(QDate(2026, 12, 13)), true},
        {"Adresar", "Znacka", DateTimeToOle(QDate(29279, 1, 1)), false},
        {"Nabidky", "DatVystaveni", QDate(99, 12, 31), false},
        {"Zasoby", "PrCenaSDPH", 1e11, false},
        {"Zasoby", "PrCenaSDPH", -kInfinity, false},
        {"Zasoby", "PrCenaSDPH", QStringLiteral("12,5"), false},  // a text in a number column
        {"Zasoby", "SazbaDPH", 100.0, true},
        {"Zasoby", "SazbaDPH", 100.5, false},
        {"Zasoby", "Marze", 1e12, false},
        {"Zasoby", "Marze", 250.0, true},
        {"NabPolozky", "Sleva", 100.0, true},
        {"NabPolozky", "Sleva", 101.0, false},
        {"Nabidky", "SazDPHDalsiSniz", -1.0, false},
        {"Zasoby", "PrCenaSDPH", QVariant(), true},  // every column may be empty
        {"Zasoby", "Sklad", 1e300, false},           // a link holds a whole ID
        {"Neznama", "Sloupec", QString(1000, 'x'), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column + " " + c.value.toString().left(40).toStdString());
        const TColumnLimit limit = FirmColumnLimit(QLatin1String(c.table), QLatin1String(c.column));
        const std::optional<QString> fault = ColumnValueFault(limit, c.value);
        EXPECT_EQ(!fault.has_value(), c.taken) << (fault ? fault->toStdString() : std::string());
    }
    EXPECT_EQ(ColumnValueFault(FirmColumnLimit("Zasoby", "Katalog"), QString(304, 'K')),
              QString::fromUtf8("Text má 304 znaků, sloupec jich pojme nejvýše 20."));
}

TEST(ValueLimitsTest, AValueIsNamedShortlyWhateverItIs) {
    EXPECT_EQ(ValueText(1e20), "1E20");
    EXPECT_EQ(ValueText(-std::numeric_limits<double>::infinity()), QString::fromUtf8("minus nekonečno"));
    EXPECT_EQ(ValueText(QStringLiteral("Jistič")), QString::fromUtf8("„Jistič“"));
    EXPECT_EQ(ValueText(QString(100002, 'P')),
              QString::fromUtf8("„") + QString(30, 'P') + QString::fromUtf8("…“ (100002 znaků)"));
    EXPECT_EQ(ValueText(DateTimeToOle(QDate(2026, 12, 13)), TColumnContent::Date), "13.12.2026");
    EXPECT_EQ(ValueText(1e7, TColumnContent::Date), "10000000");
}

TEST(ValueLimitsTest, TheRabatAndTheComputedRatiosOfTheFirmsColumns) {
    EXPECT_TRUE(ColumnValueFault(FirmColumnLimit("Zasoby", "Rabat"), QVariant(150.0)));
    EXPECT_TRUE(ColumnValueFault(FirmColumnLimit("CenSkup", "Rabat"), QVariant(100.5)));
    EXPECT_FALSE(ColumnValueFault(FirmColumnLimit("Zasoby", "Rabat"), QVariant(100.0)));
    // An offer item's margin and rabat follow from its prices, however far apart.
    EXPECT_FALSE(ColumnValueFault(FirmColumnLimit("NabPolozky", "Marze"), QVariant(9999999999900.0)));
    EXPECT_FALSE(ColumnValueFault(FirmColumnLimit("NabPolozky", "Rabat"), QVariant(-9999999999900.0)));
}
