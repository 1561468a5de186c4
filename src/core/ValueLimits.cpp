// The limits of stored values and the gate every value passes, typed or read from a file. It answers
// questions only: a value is never rounded, clamped or cut here behind its caller's back, except a
// text made fit for its column, which says what it did so that the caller can say it too.
#include "core/ValueLimits.h"

#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>

#include "core/DbSchema.h"
#include "core/FirmSettings.h"
#include "platform/data/VariantType.h"
#include "platform/text/Currency.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/OleDate.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEntry.h"

namespace {

const char* const kNotFiniteText = "Hodnota „%1“ není platné číslo.";
const char* const kInfinite = "nekonečno";
const char* const kNegativeInfinite = "minus nekonečno";
const char* const kIndeterminate = "neurčitá";
const char* const kNoValueText = "Hodnota chybí.";
const char* const kDateOutOfRangeText = "Datum %1 leží mimo rozsah %2 – %3, který program dokáže uložit.";
const char* const kNoDateText = "Hodnota není platné datum.";
const char* const kNotWholeText = "Hodnota není celé číslo.";
const char* const kNotYesNoText = "Hodnota ano/ne se ukládá jen jako 1 (ano) nebo 0 (ne).";
const char* const kCutNote = "zkrácen na %1 znaků";
const char* const kCleanedNote = "vynechány řídicí nebo poškozené znaky";
const char* const kTextTooLongText = "Text má %1 znaků, sloupec jich pojme nejvýše %2.";
const char* const kTextControlText = "Text obsahuje řídicí nebo poškozené znaky.";
const char* const kEmptyValue = "prázdná";
const char* const kTrue = "ano";
const char* const kFalse = "ne";
const char* const kLongTextValue = "„%1…“ (%2 znaků)";
const char* const kTextValue = "„%1“";

// Days from 30.12.1899 that a calendar still names (about the year 10 000 either way); a day past them
// is told by its number alone.
constexpr double kCalendarDays = 3e6;

// A discount or a rabat of the whole price leaves nothing of it.
constexpr long double kWholePercent = 100;

// A long text is named by its start: a refusal must stay readable however long the value is.
constexpr int kShownTextLength = 30;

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
        case TValueKind::Rabat:
            return {-range, kWholePercent};
        case TValueKind::PriceRatio:
            return {-kMaxPriceRatio, kMaxPriceRatio};
    }
    return {-range, range};
}

// What a number that is no number is called in a message.
QString NotFiniteName(long double value) {
    return QString::fromUtf8(std::isnan(value) ? kIndeterminate : value > 0 ? kInfinite : kNegativeInfinite);
}

QString NotFiniteText(long double value) {
    return QString::fromUtf8(kNotFiniteText).arg(NotFiniteName(value));
}

// The refusal of a day outside what the stored formats hold, the day as the user reads it.
QString DateOutOfRangeText(const QString& day) {
    return QString::fromUtf8(kDateOutOfRangeText)
        .arg(day, DateToStr(DateTimeToOle(kEarliestDate)), DateToStr(DateTimeToOle(kLatestDate)));
}

}  // namespace

TNumberRule NumberRuleOf(TValueKind kind, int decimals) {
    const TKindLimits limits = LimitsOf(kind, decimals);
    return TNumberRule{decimals, limits.Minimum, limits.Maximum};
}

void LimitField(TCurrencyEdit& field, TValueKind kind) {
    const TKindLimits limits = LimitsOf(kind, field.DecimalPlaces());
    field.SetMinValue(limits.Minimum);
    field.SetMaxValue(limits.Maximum);
}

void KeepComputed(TCurrencyEdit& field, TValueKind kind) {
    const TKindLimits limits = LimitsOf(kind, field.DecimalPlaces());
    field.SetComputedLimits(limits.Minimum, limits.Maximum);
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
        case TValueKind::PriceRatio:
            if (std::fabs(value) > kMaxPriceRatio) return ValueRangeText(value);
            return std::nullopt;
        case TValueKind::VatRate:
        case TValueKind::Discount:
        case TValueKind::Rabat:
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
    return DateOutOfRangeText(std::fabs(oleDate) < kCalendarDays ? DateToStr(oleDate)
                                                                 : FormatFloat("0", oleDate));
}

std::optional<QString> DateFault(QDate date) {
    if (!date.isValid()) return QString::fromUtf8(kNoDateText);
    if (IsStoredDate(date)) return std::nullopt;
    return DateOutOfRangeText(date.toString(QStringLiteral("d.M.yyyy")));
}

TFittedText FitText(const QString& text, int maxLength, TTextKind kind) {
    TFittedText fitted;
    fitted.Text = CleanText(text, kind, &fitted.Cleaned);
    QString& out = fitted.Text;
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

// ---- the columns of the firm database ------------------------------------------------------------

namespace {

// The number columns whose values are not amounts of money; every other number column of the firm
// holds an amount (a price, a total, a line's sum) and is judged as one.
struct TNumberColumn {
    const char* Table;
    const char* Column;
    TValueKind Kind;
};
const TNumberColumn kNumberColumns[] = {
    {"Zasoby", "SazbaDPH", TValueKind::VatRate},
    {"Zasoby", "Marze", TValueKind::Percent},
    {"Zasoby", "Rabat", TValueKind::Rabat},
    // A level's value is a percentage or an amount as its type says; both have the one range.
    {"CenHlad", "Hodnota", TValueKind::Percent},
    {"CenSkup", "Marze", TValueKind::Percent},
    {"CenSkup", "Rabat", TValueKind::Rabat},
    {"CenSkupPol", "Hodnota", TValueKind::Percent},
    {"Nabidky", "SazDPHZakl", TValueKind::VatRate},
    {"Nabidky", "SazDPHSniz", TValueKind::VatRate},
    {"Nabidky", "SazDPHDalsiSniz", TValueKind::VatRate},
    {"NabPolozky", "SazbaDPH", TValueKind::VatRate},
    {"NabPolozky", "Sleva", TValueKind::Discount},
    {"NabPolozky", "PocetMJ", TValueKind::Quantity},
    // An item's margin and rabat follow from its prices, however far apart they lie.
    {"NabPolozky", "Marze", TValueKind::PriceRatio},
    {"NabPolozky", "Rabat", TValueKind::PriceRatio},
};

// A GUID is kept as its text in braces.
constexpr int kGuidLength = 38;

bool SameName(const QString& name, const char* other) {
    return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
}

TValueKind NumberKindOf(const QString& table, const QString& column) {
    for (const TNumberColumn& n : kNumberColumns)
        if (SameName(table, n.Table) && SameName(column, n.Column)) return n.Kind;
    return TValueKind::Amount;
}

// The declared types of columns that hold numbers of any sort (the base word of the type).
bool IsNumericDeclared(const QString& base) {
    static const char* const kNumeric[] = {"INTEGER", "LONG",  "SHORT",   "BYTE",          "COUNTER",
                                           "BIT",     "YESNO", "DECIMAL", "MONEY",         "DOUBLE",
                                           "SINGLE",  "FLOAT", "REAL",    "AUTOINCREMENT", "DATETIME"};
    for (const char* numeric : kNumeric)
        if (base == QLatin1String(numeric)) return true;
    return false;
}

// The limit a declared type of the firm's structure gives ("STRING(50)", "MEMO", "DECIMAL", ...).
TColumnLimit LimitOfDeclared(const QString& declared, const QString& table, const QString& column) {
    const QString upper = declared.trimmed().toUpper();
    const qsizetype paren = upper.indexOf(u'(');
    const QString base =
        (paren < 0 ? upper : upper.left(paren)).section(u' ', 0, 0, QString::SectionSkipEmpty);
    TColumnLimit limit;
    limit.Numeric = IsNumericDeclared(base);
    if (base == u"STRING" || base == u"TEXT") {
        limit.Content = TColumnContent::Text;
        limit.MaxLength = paren < 0 ? 255 : upper.mid(paren + 1).section(u')', 0, 0).toInt();
    } else if (base == u"GUID") {
        limit.Content = TColumnContent::Text;
        limit.MaxLength = kGuidLength;
    } else if (base == u"MEMO") {
        limit.Content = TColumnContent::Text;
        limit.TextKind = TTextKind::Memo;
    } else if (base == u"DECIMAL" || base == u"MONEY" || base == u"DOUBLE") {
        limit.Content = TColumnContent::Number;
        limit.Kind = NumberKindOf(table, column);
    } else if (base == u"DATETIME") {
        limit.Content = TColumnContent::Date;
    } else if (base == u"BIT" || base == u"YESNO") {
        limit.Content = TColumnContent::YesNo;
    } else if (base == u"INTEGER" || base == u"LONG" || base == u"SHORT" || base == u"SMALLINT" ||
               base == u"BYTE") {
        limit.Content = TColumnContent::Whole;
    }
    return limit;
}

std::optional<QString> TextFault(const TColumnLimit& limit, const QString& text) {
    // A mark U+FEFF inside a text is what cards of earlier versions stored of a name pasted from
    // another program; it reads back as it was stored, so a text the firm holds keeps it and travels
    // with it. Only what is typed, pasted or read anew leaves it out (CleanText).
    const bool marked = text.contains(kByteOrderMark);
    const TFittedText fitted =
        FitText(marked ? QString(text).remove(kByteOrderMark) : text, limit.MaxLength, limit.TextKind);
    if (fitted.Cleaned) return QString::fromUtf8(kTextControlText);
    if (fitted.Cut || (limit.MaxLength > 0 && text.size() > limit.MaxLength))
        return QString::fromUtf8(kTextTooLongText).arg(text.size()).arg(limit.MaxLength);
    return std::nullopt;
}

// A whole-number column of the firm is read as a Long Integer: a fraction would be cut off and a
// number past its range would wrap.
std::optional<QString> WholeNumberFault(double value) {
    if (!std::isfinite(value)) return NotFiniteText(value);
    if (value != std::trunc(value)) return QString::fromUtf8(kNotWholeText);
    const TNumberRule rule{0, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    if (value < *rule.Minimum) return NumberFaultText(TNumberFault::BelowMinimum, rule, QString());
    if (value > *rule.Maximum) return NumberFaultText(TNumberFault::AboveMaximum, rule, QString());
    return std::nullopt;
}

std::optional<QString> StoredDateFault(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return DateFault(value.toDate());
        case QMetaType::QDateTime:
            return DateFault(value.toDateTime().date());
        default:
            return IsNumberValue(value) ? DateFault(value.toDouble()) : DateFault(QDate());
    }
}

}  // namespace

bool IsNumberValue(const QVariant& value) {
    return IsNumberVariant(value) || value.typeId() == QMetaType::Bool;
}

TColumnLimit FirmColumnLimit(const QString& table, const QString& column) {
    const TTableDef* def = FindTableDef(FirmDbTables(), table);
    if (def == nullptr) return {};
    for (const TColumnDef& c : def->Columns)
        if (SameName(column, c.Name)) return LimitOfDeclared(QString::fromLatin1(c.JetType), table, column);
    return {};
}

std::optional<QString> ColumnValueFault(const TColumnLimit& limit, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    switch (limit.Content) {
        case TColumnContent::Other:
            if (limit.Numeric && !IsNumberValue(value))
                return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, value.toString());
            return std::nullopt;
        case TColumnContent::Number:
            // A text in a number column would be stored as the text: the engine converts only what
            // reads as a number its own way.
            if (!IsNumberValue(value))
                return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, value.toString());
            return NumberFault(limit.Kind, static_cast<long double>(value.toDouble()));
        case TColumnContent::Whole:
            if (!IsNumberValue(value))
                return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, value.toString());
            return WholeNumberFault(value.toDouble());
        case TColumnContent::Date:
            return StoredDateFault(value);
        case TColumnContent::YesNo:
            if (!IsNumberValue(value))
                return NumberFaultText(TNumberFault::NotANumber, TNumberRule{}, value.toString());
            // A yes/no is stored as 1 or 0, and only so.
            if (value.typeId() == QMetaType::Bool || value.toDouble() == 0 || value.toDouble() == 1)
                return std::nullopt;
            return QString::fromUtf8(kNotYesNoText);
        case TColumnContent::Text:
            return TextFault(limit, value.toString());
    }
    return std::nullopt;
}

QString ValueText(const QVariant& value, TColumnContent content) {
    if (!value.isValid() || value.isNull()) return QString::fromUtf8(kEmptyValue);
    if (value.typeId() == QMetaType::Bool) return QString::fromUtf8(value.toBool() ? kTrue : kFalse);
    if (IsNumberValue(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) return NotFiniteName(number);
        if (content == TColumnContent::Date && std::fabs(number) < kCalendarDays) return DateToStr(number);
        return FloatToStr(number);
    }
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("d.M.yyyy"));
    const QString text = value.toString();
    const TFittedText shown = FitText(text, kShownTextLength, TTextKind::Line);
    if (shown.Cut) return QString::fromUtf8(kLongTextValue).arg(shown.Text).arg(text.size());
    return QString::fromUtf8(kTextValue).arg(shown.Text);
}

bool NameGiven(const QString& name) { return !name.trimmed().isEmpty(); }
