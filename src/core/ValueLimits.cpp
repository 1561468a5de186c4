// The limits of stored values and the gate every value passes, typed or read from a file. It answers
// questions only: a value is never rounded, clamped or cut here behind its caller's back, except a
// text made fit for its column, which says what it did so that the caller can say it too.
#include "core/ValueLimits.h"

#include <QTextBoundaryFinder>
#include <cmath>

#include "core/FirmSettings.h"
#include "platform/text/Currency.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/OleDate.h"
#include "platform/ui/DateEntry.h"

namespace {

const char* const kNotFiniteText = "Hodnota „%1“ není platné číslo.";
const char* const kInfinite = "nekonečno";
const char* const kNegativeInfinite = "minus nekonečno";
const char* const kIndeterminate = "neurčitá";
const char* const kNoValueText = "Hodnota chybí.";
const char* const kDateOutOfRangeText = "Datum %1 leží mimo rozsah %2 – %3, který program dokáže uložit.";
const char* const kNoDateText = "Hodnota není platné datum.";
const char* const kCutNote = "zkrácen na %1 znaků";
const char* const kCleanedNote = "vynechány řídicí nebo poškozené znaky";

// Where a number of each kind may lie, at most the amount range a field of two decimals names: the
// card fields of these kinds hold two decimals or four, and the four-decimal limit is not smaller.
struct TKindLimits {
    long double Minimum;
    long double Maximum;
};

TKindLimits LimitsOf(TValueKind kind, int decimals) {
    const long double range = Currency::MaxValueAt(decimals);
    switch (kind) {
        case TValueKind::Amount:
        case TValueKind::Quantity:
        case TValueKind::Percent:
            return {-range, range};
        case TValueKind::VatRate:
            return {kMinVatRate, kMaxVatRate};
        case TValueKind::Discount:
            return {-range, 100};
    }
    return {-range, range};
}

QString NotFiniteText(long double value) {
    const char* name = std::isnan(value) ? kIndeterminate : value > 0 ? kInfinite : kNegativeInfinite;
    return QString::fromUtf8(kNotFiniteText).arg(QString::fromUtf8(name));
}

bool IsLineBreakOrTab(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }

// C0 and C1 control characters and DEL: nothing a column shows, and a NUL ends the text for many a
// reader of the file.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

TNumberRule NumberRuleOf(TValueKind kind, int decimals) {
    const TKindLimits limits = LimitsOf(kind, decimals);
    return TNumberRule{decimals, limits.Minimum, limits.Maximum};
}

std::optional<QString> NumberFault(TValueKind kind, long double value) {
    if (!std::isfinite(value)) return NotFiniteText(value);
    // Every kind is judged at four decimals, the finest any stored number keeps: a value of a kind
    // whose fields hold two is still taken when it lies within what a four-decimal field names.
    const TNumberRule rule = NumberRuleOf(kind, 4);
    switch (kind) {
        case TValueKind::Amount:
            if (!Currency::InRange(value)) return AmountRangeText(value);
            return std::nullopt;
        case TValueKind::Quantity:
        case TValueKind::Percent:
            if (!Currency::InRange(value)) return ValueRangeText(value);
            return std::nullopt;
        case TValueKind::VatRate:
        case TValueKind::Discount:
            if (value < *rule.Minimum)
                return Currency::InRange(value) ? NumberFaultText(TNumberFault::BelowMinimum, rule, QString())
                                                : ValueRangeText(value);
            if (value > *rule.Maximum)
                return Currency::InRange(value) ? NumberFaultText(TNumberFault::AboveMaximum, rule, QString())
                                                : ValueRangeText(value);
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> NumberFault(TValueKind kind, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString::fromUtf8(kNoValueText);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Read with every decimal it has: the gate judges the value the caller would store.
        constexpr int kEveryDecimal = 18;
        const std::optional<long double> number = NumberOfText(text, kEveryDecimal);
        if (!number) return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, text);
        return NumberFault(kind, *number);
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, value.toString());
    return NumberFault(kind, static_cast<long double>(number));
}

std::optional<QString> DateFault(double oleDate) {
    if (!std::isfinite(oleDate)) return QString::fromUtf8(kNoDateText);
    const double earliest = DateTimeToOle(kEarliestDate);
    // The last day holds until its last moment: a date with a time of day on 31.12.9999 is stored.
    const double latest = DateTimeToOle(kLatestDate) + 1;
    // Before 30.12.1899 the day counts down and the time of day counts up: the first day runs from
    // one day below its number to the number itself.
    if (oleDate > earliest - 1 && oleDate < latest) return std::nullopt;
    // A day far past what a calendar names is told by its number alone.
    const QString day = std::fabs(oleDate) < 3e6 ? DateToStr(oleDate) : FormatFloat("0", oleDate);
    return QString::fromUtf8(kDateOutOfRangeText)
        .arg(day, DateToStr(earliest), DateToStr(DateTimeToOle(kLatestDate)));
}

std::optional<QString> DateFault(QDate date) {
    if (!date.isValid()) return QString::fromUtf8(kNoDateText);
    if (IsStoredDate(date)) return std::nullopt;
    return QString::fromUtf8(kDateOutOfRangeText)
        .arg(date.toString(QStringLiteral("d.M.yyyy")), DateToStr(DateTimeToOle(kEarliestDate)),
             DateToStr(DateTimeToOle(kLatestDate)));
}

TFittedText FitText(const QString& text, int maxLength, TTextKind kind) {
    TFittedText fitted;
    QString& out = fitted.Text;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if (QChar::isSurrogate(c)) {
            fitted.Cleaned = true;
            continue;
        }
        if (IsControl(c)) {
            if (kind == TTextKind::Memo && IsLineBreakOrTab(c)) {
                out += text[i];
                continue;
            }
            fitted.Cleaned = true;
            // Words a line break or a tab kept apart stay apart in one line.
            if (IsLineBreakOrTab(c) && !out.isEmpty() && !out.back().isSpace()) out += QLatin1Char(' ');
            continue;
        }
        out += text[i];
    }
    if (maxLength > 0 && out.size() > maxLength) {
        // The last grapheme boundary at or before the limit: a character and its combining marks,
        // or both halves of a pair, stay together or go together.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, out);
        graphemes.setPosition(maxLength);
        qsizetype at = graphemes.isAtBoundary() ? maxLength : graphemes.toPreviousBoundary();
        if (at < 0) at = 0;
        out.truncate(at);
        fitted.Cut = true;
    }
    return fitted;
}

QString FittedTextNote(const TFittedText& fitted, int maxLength) {
    QStringList notes;
    if (fitted.Cut) notes << QString::fromUtf8(kCutNote).arg(maxLength);
    if (fitted.Cleaned) notes << QString::fromUtf8(kCleanedNote);
    return notes.join(QStringLiteral(", "));
}
