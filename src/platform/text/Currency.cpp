#include "platform/text/Currency.h"

#include <cmath>
#include <stdexcept>

#include "platform/text/NumberFormat.h"

namespace {

// Scaling in extended precision keeps values such as 0.1 * 10000 exactly on the tie or off it
// as the original's FPU would see them; nearbyint uses the default round-half-to-even mode.
int64_t ScaleHalfEven(long double value) {
    long double scaled = value * static_cast<long double>(Currency::kScale);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18L) throw EAmountRange(value);
    return static_cast<int64_t>(std::nearbyintl(scaled));
}

}  // namespace

Currency Currency::FromDouble(double value) { return FromRaw(ScaleHalfEven(value)); }

Currency Currency::FromExtended(long double value) { return FromRaw(ScaleHalfEven(value)); }

bool Currency::InRange(long double value) { return std::isfinite(value) && std::fabs(value) <= kMaxValue; }

long double Currency::MaxValueAt(int decimals) {
    int64_t unit = 1;
    for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i) unit *= 10;
    const int64_t whole = kMaxRaw / unit;
    return static_cast<long double>(whole) * static_cast<long double>(unit) / kScale;
}

namespace {

// A number past this is told in the exponent form rather than in its digits.
constexpr long double kLongestDigits = 1e21L;

// "<subject> 1 000 000 000 000,00 je větší, než program dokáže uložit." (without the number when it
// is no finite number).
QString PastRangeText(const char* subject, long double value) {
    const QString who = QString::fromUtf8(subject);
    if (!std::isfinite(value)) return who + QStringLiteral(" je větší, než program dokáže uložit.");
    // A negative amount past the range is too large on the other side: "menší" keeps it true.
    const QString text = value < 0 ? who + QStringLiteral(" %1 je menší, než program dokáže uložit.")
                                   : who + QStringLiteral(" %1 je větší, než program dokáže uložit.");
    // FormatFloat writes 1E18 and more in exponent form; the user reads the digits while they stay
    // readable, and a number of more digits in the exponent form the program writes numbers in: 1E308
    // as its 309 digits tells nobody anything.
    if (std::fabs(value) < 1e18L) return text.arg(FormatFloat(",0.00", value));
    if (std::fabs(value) >= kLongestDigits) return text.arg(FloatToStr(value));
    QString digits = QString::asprintf("%.0Lf", std::fabs(value));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, FormatSettings.ThousandSeparator);
    return text.arg((value < 0 ? QStringLiteral("-") : QString()) + digits + FormatSettings.DecimalSeparator +
                    QStringLiteral("00"));
}

}  // namespace

QString AmountRangeText(long double value) { return PastRangeText("Částka", value); }

QString ValueRangeText(long double value) { return PastRangeText("Hodnota", value); }

EAmountRange::EAmountRange(long double value)
    : std::range_error(AmountRangeText(value).toStdString()), value_(value) {}

void CurrencyDetail::ThrowPastCount(long double value) { throw EAmountRange(value); }

QString EAmountRange::Text() const { return AmountRangeText(value_); }
