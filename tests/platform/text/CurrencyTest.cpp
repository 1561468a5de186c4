/*
 * Checks that Currency arithmetic on its 64-bit raw count throws EAmountRange instead of wrapping,
 * and that a refused += leaves its left side unchanged. Raw values at the very ends of int64_t
 * test one step inside and one step past the edge. SumInRange must give no sum once either amount
 * or the sum passes kMaxRaw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/text/Currency.h"

namespace {

// The ends of the raw count, where one more step would wrap.
constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();

}  // namespace

// Amounts read from an old file may lie past the range; their sums past the 64-bit count must not
// wrap round to a number of the other sign (two offers of 5·10^14 once summed to -844 674 407 370
// 955,12) but refuse, naming the amount.
TEST(Currency, ArithmeticPastTheCountRefusesInsteadOfWrapping) {
    // The next test maps 1.25 to raw 12500, so the scale is 10 000 and 5·10^14 is raw 5·10^18. The
    // sum of two, 10^19, is past the int64_t maximum of about 9.22·10^18.
    const Currency half = Currency::FromDouble(5e14);
    try {
        const Currency sum = half + half;
        // Reached only if the sum did not throw; the failure then shows the wrapped raw value.
        ADD_FAILURE() << "wrapped to " << sum.Raw();
    } catch (const EAmountRange& e) {
        // The exception carries the amount the sum would have had, 10^15, not a wrapped value.
        EXPECT_DOUBLE_EQ(static_cast<double>(e.Value()), 1e15);
        EXPECT_TRUE(e.Text().contains(QString::fromUtf8("1 000 000 000 000 000,00 je větší"))) << e.what();
    }
    struct Case {
        const char* name;
        int64_t a, b;
    };
    const Case kPast[] = {{"top plus one", kTop, 1}, {"bottom minus one", kBottom, -1}};
    for (const Case& c : kPast) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Currency::FromRaw(c.a) + Currency::FromRaw(c.b), EAmountRange);
        Currency sum = Currency::FromRaw(c.a);
        EXPECT_THROW(sum += Currency::FromRaw(c.b), EAmountRange);
        EXPECT_EQ(sum.Raw(), c.a) << "a refused sum leaves the amount as it was";
    }
    EXPECT_THROW(Currency::FromRaw(kBottom) - Currency::FromRaw(1), EAmountRange);
    EXPECT_THROW(Currency::FromRaw(kTop) - Currency::FromRaw(-1), EAmountRange);
    Currency difference = Currency::FromRaw(kBottom);
    EXPECT_THROW(difference -= Currency::FromRaw(1), EAmountRange);
    // The minimum cannot be negated, because its magnitude is one more than the maximum.
    EXPECT_THROW(-Currency::FromRaw(kBottom), EAmountRange);
    // Up to the edge of the count everything still adds.
    EXPECT_EQ((Currency::FromRaw(kTop - 1) + Currency::FromRaw(1)).Raw(), kTop);
    EXPECT_EQ((Currency::FromRaw(kBottom + 1) - Currency::FromRaw(1)).Raw(), kBottom);
    EXPECT_EQ((-Currency::FromRaw(kTop)).Raw(), -kTop);
}

TEST(Currency, ASumInRangeIsNoneOnceAnAmountOrTheSumPassesIt) {
    const Currency max = Currency::FromRaw(Currency::kMaxRaw);
    const Currency one = Currency::FromRaw(Currency::kScale);
    struct Case {
        const char* name;
        Currency a, b;
        std::optional<int64_t> sum;
    };
    const Case kCases[] = {
        {"inside", Currency::FromDouble(1.5), Currency::FromDouble(-0.25), int64_t{12500}},
        {"up to the largest amount", max - one, one, Currency::kMaxRaw},
        {"down to the smallest", -max + one, -one, -Currency::kMaxRaw},
        {"the sum past the largest", max, one, std::nullopt},
        {"the sum past the smallest", -max, -one, std::nullopt},
        {"an amount past it, the sum back inside", Currency::FromDouble(5e14), Currency::FromDouble(-5e14),
         std::nullopt},
        {"an amount at the end of the count", Currency::FromRaw(kTop), Currency::FromRaw(kTop), std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each amount is judged as well as the sum. 5·10^14 and -5·10^14 sum to 0, yet they are
        // refused because each amount is past kMaxRaw.
        const std::optional<Currency> sum = Currency::SumInRange(c.a, c.b);
        ASSERT_EQ(sum.has_value(), c.sum.has_value());
        if (sum) {
            EXPECT_EQ(sum->Raw(), *c.sum);
        }
    }
}
