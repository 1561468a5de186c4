#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// A money amount as the stored formats keep it: a whole number of ten-thousandths.
// Converting from a float rounds half to even, as the currency type of the original does,
// so 0.00005 becomes 0.0000 and 0.00015 becomes 0.0002.
class Currency {
public:
    static constexpr int64_t kScale = 10000;

    // The largest amount the program holds, of either sign: 99 999 999 999,9999. The firm's
    // database keeps amounts as REAL (a double); below 10^11 a double still tells every
    // ten-thousandth apart, so an amount stored opens again as the same amount, and sums of
    // thousands of such amounts stay far inside the 64-bit integer. Every number that feeds an
    // amount is limited where it is typed so that what it feeds stays inside, and a computation
    // that would leave it (price times quantity, a sum, a discount, a margin, repricing) is refused
    // before anything is written.
    static constexpr int64_t kMaxRaw = 999'999'999'999'999;
    static constexpr long double kMaxValue = 99'999'999'999.9999L;
    static_assert(kMaxRaw <= (int64_t{1} << 53), "every amount in range must survive a double");

    // Whether a value can be held as an amount (not past kMaxValue either way, and a number).
    static bool InRange(long double value);
    // The largest amount in range that has no more than `decimals` places: 99 999 999 999,99 at
    // two, the limit a field of two decimals can name and take.
    static long double MaxValueAt(int decimals);

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) {
        Currency c;
        c.raw_ = raw;
        return c;
    }
    static Currency FromDouble(double value);
    static Currency FromExtended(long double value);

    constexpr int64_t Raw() const { return raw_; }
    constexpr bool InRange() const { return raw_ >= -kMaxRaw && raw_ <= kMaxRaw; }
    constexpr double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    constexpr long double ToExtended() const { return static_cast<long double>(raw_) / kScale; }

    // Sums of stored amounts can pass what the 64-bit count holds (an old file keeps amounts past the
    // range): such a sum is no amount, and it throws EAmountRange rather than wrap round to a number
    // of the other sign. A sum inside the count but past kMaxValue is returned; callers that store
    // or show it judge it with InRange.
    constexpr Currency operator+(Currency other) const;
    constexpr Currency operator-(Currency other) const;
    constexpr Currency operator-() const;
    constexpr Currency& operator+=(Currency other) { return *this = *this + other; }
    constexpr Currency& operator-=(Currency other) { return *this = *this - other; }
    // The sum when both amounts and the sum are ones the program holds; none otherwise. For sums of
    // stored amounts that show a past-range text instead of a figure.
    static constexpr std::optional<Currency> SumInRange(Currency a, Currency b);
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t raw_ = 0;
};

// An amount past what the program holds. Its text is the Czech sentence the user is shown; the
// value is kept so that a message can name what was too large.
class EAmountRange : public std::range_error {
public:
    explicit EAmountRange(long double value);
    long double Value() const { return value_; }
    QString Text() const;

private:
    long double value_;
};

namespace CurrencyDetail {
// An int64 sum or difference past the 64-bit count, as the exact value it would have been.
[[noreturn]] void ThrowPastCount(long double value);
}  // namespace CurrencyDetail

constexpr Currency Currency::operator+(Currency other) const {
    int64_t sum = 0;
    if (__builtin_add_overflow(raw_, other.raw_, &sum))
        CurrencyDetail::ThrowPastCount(ToExtended() + other.ToExtended());
    return FromRaw(sum);
}

constexpr Currency Currency::operator-(Currency other) const {
    int64_t difference = 0;
    if (__builtin_sub_overflow(raw_, other.raw_, &difference))
        CurrencyDetail::ThrowPastCount(ToExtended() - other.ToExtended());
    return FromRaw(difference);
}

constexpr Currency Currency::operator-() const { return Currency() - *this; }

constexpr std::optional<Currency> Currency::SumInRange(Currency a, Currency b) {
    // Two amounts in range never pass the 64-bit count together.
    if (!a.InRange() || !b.InRange()) return std::nullopt;
    const Currency sum = FromRaw(a.raw_ + b.raw_);
    if (!sum.InRange()) return std::nullopt;
    return sum;
}

// The Czech sentence for an amount past the range: "Částka 1 000 000 000 000,00 je větší, než
// program dokáže uložit." (without the number when it is no finite number).
QString AmountRangeText(long double value);
// The same sentence for a number kept as an amount that is no amount of money (a quantity, a
// margin): "Hodnota … je větší, než program dokáže uložit."
QString ValueRangeText(long double value);
