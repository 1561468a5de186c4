#include "platform/ui/CurrencyEdit.h"

#include <QFocusEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

#include "platform/text/Currency.h"
#include "platform/text/NumberFormat.h"

namespace {

// The plain number with exactly the decimals held, the form a value is rounded through.
QString HeldFormat(int decimals) {
    QString format = QStringLiteral("0");
    if (decimals > 0) format += QStringLiteral(".") + QString(decimals, QLatin1Char('0'));
    return format;
}

// The largest value in the amount range a field of `decimals` places takes: the number its own
// text of that limit reads as, so that the limit typed is taken and one unit more refused.
long double RangeLimit(int decimals) {
    const long double limit = Currency::MaxValueAt(decimals);
    return NumberOfText(FormatFloat(HeldFormat(decimals), limit), decimals).value_or(limit);
}

// FormatFloat writes 1E18 and more in exponent form, which the field would then refuse as no
// number; such a value (only ever one stored before the range was kept) is written in digits.
constexpr long double kExponentFrom = 1e18L;

QString LongDigits(long double value, int decimals, bool grouped) {
    QString text = QString::asprintf("%.*Lf", decimals, value);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0) text[point] = FormatSettings.DecimalSeparator;
    if (grouped) {
        const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        for (qsizetype at = (point >= 0 ? point : text.size()) - 3; at > first; at -= 3)
            text.insert(at, FormatSettings.ThousandSeparator);
    }
    return text;
}

// The blank the line edit keeps on either side of its text, inside its text margins.
constexpr int kLineEditMargin = 2;

}  // namespace

TNumberRule TCurrencyEdit::Rule() const {
    const long double limit = RangeLimit(decimalPlaces_);
    TNumberRule rule{decimalPlaces_, minValue_, maxValue_};
    rule.Maximum = maxValue_ ? qMin(*maxValue_, limit) : limit;
    // No minimum still means negative numbers are taken, down to the range.
    rule.Minimum = minValue_ ? qMax(*minValue_, -limit) : -limit;
    return rule;
}

TNumberRule TCurrencyEdit::ComputedRule() const {
    if (!computedLimits_) return Rule();
    return TNumberRule{decimalPlaces_, computedLimits_->first, computedLimits_->second};
}

TNumberRule TCurrencyEdit::JudgedRule() const { return typing_ ? Rule() : ComputedRule(); }

void TCurrencyEdit::SetComputedLimits(long double minimum, long double maximum) {
    computedLimits_.emplace(minimum, maximum);
}

TCurrencyEdit::TCurrencyEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const TNumberRuleSource rule = [this]() -> std::optional<TNumberRule> { return JudgedRule(); };
    setValidator(new TNumberValidator(rule, this));
    // A refused text gives back the value held before the typing began, not the last number the
    // text passed through on its way ("10000000000" on the way to a number past the limit).
    entry_ = std::make_unique<TNumericEntry>(this, this, rule, TNumberLeaving::FieldRefuses, [this] {
        const bool typed = typing_;
        ShowHeld();
        if (typed) emit Refused();
    });
    // Connected before any window's own reaction to the key, so that the window keeps what it shows
    // before it recalculates from the first key.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (typing_) return;
        typing_ = true;
        emit TypingBegun();
    });
    // The layout hears of a text that needs another width: a wider one gets its room.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const int needed = WholeTextWidth();
        if (needed == wholeTextWidth_) return;
        wholeTextWidth_ = needed;
        updateGeometry();
    });
    setText(DisplayText());
}

QSize TCurrencyEdit::minimumSizeHint() const {
    QSize hint = QLineEdit::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), wholeTextWidth_));
    return hint;
}

QSize TCurrencyEdit::sizeHint() const {
    QSize hint = QLineEdit::sizeHint();
    hint.setWidth(std::max(hint.width(), wholeTextWidth_));
    return hint;
}

int TCurrencyEdit::WholeTextWidth() const {
    // As the line edit measures itself: its text margins inside the frame the style draws.
    const QMargins text = textMargins() + contentsMargins();
    const int inner = fontMetrics().horizontalAdvance(this->text()) + 2 * kLineEditMargin + text.left() +
                      text.right() + cursorRect().width();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, height()), this).width();
}

long double TCurrencyEdit::Value() const {
    // The field re-reads its own text, so what the user typed counts before the field is left.
    const TNumberReading reading = ReadNumber(text(), JudgedRule());
    return reading.Fault == TNumberFault::None ? reading.Value : value_;
}

long double TCurrencyEdit::Held(long double value) const {
    // Through the field's own text, so that the value kept is exactly the one read back.
    return NumberOfText(FormatFloat(HeldFormat(decimalPlaces_), value), decimalPlaces_).value_or(value);
}

void TCurrencyEdit::SetValue(long double value) {
    value_ = Held(value);
    ShowHeld();
}

QString TCurrencyEdit::ComputedFault(const QString& caption, long double value) const {
    const TNumberRule rule = ComputedRule();
    const long double held = Held(value);
    const TNumberFault fault = rule.Maximum && held > *rule.Maximum   ? TNumberFault::AboveMaximum
                               : rule.Minimum && held < *rule.Minimum ? TNumberFault::BelowMinimum
                                                                      : TNumberFault::None;
    return ComputedFaultText(fault, rule, caption, DisplayTextOf(held));
}

bool TCurrencyEdit::StepBy(long double delta) {
    const long double next = Value() + delta;
    const TNumberReading reading = ReadNumber(FormatFloat(HeldFormat(decimalPlaces_), next), Rule());
    if (reading.Fault != TNumberFault::None) {
        entry_->Tell(reading.Fault, QString());
        return false;
    }
    SetValue(reading.Value);
    return true;
}

void TCurrencyEdit::SetDecimalPlaces(int places) {
    decimalPlaces_ = qMax(0, places);
    SetValue(value_);
}

void TCurrencyEdit::SetDisplayFormat(const QString& format) {
    displayFormat_ = format;
    if (!editing_) setText(DisplayText());
}

void TCurrencyEdit::SetMinValue(long double value) {
    minValue_ = value;
    SetValue(value_);
}

void TCurrencyEdit::SetMaxValue(long double value) {
    maxValue_ = value;
    SetValue(value_);
}

QString TCurrencyEdit::DisplayTextOf(long double value) const {
    QString format = displayFormat_;
    if (format.isEmpty()) {
        format = QStringLiteral(",0");
        if (decimalPlaces_ > 0) format += QStringLiteral(".") + QString(decimalPlaces_, QLatin1Char('0'));
    }
    if (std::fabs(value) >= kExponentFrom) return LongDigits(value, decimalPlaces_, format.contains(','));
    return FormatFloat(format, value);
}

QString TCurrencyEdit::EditText() const {
    // No group separators and no trailing zeros while typing: the user edits the number itself.
    QString format = QStringLiteral("0");
    if (decimalPlaces_ > 0) format += QStringLiteral(".") + QString(decimalPlaces_, QLatin1Char('#'));
    if (std::fabs(value_) >= kExponentFrom) return LongDigits(value_, decimalPlaces_, false);
    return FormatFloat(format, value_);
}

void TCurrencyEdit::ShowHeld() {
    typing_ = false;
    setText(editing_ && !isReadOnly() ? EditText() : DisplayText());
}

void TCurrencyEdit::Commit() {
    const TNumberReading reading = ReadNumber(text(), JudgedRule());
    if (reading.Fault != TNumberFault::None) return;
    value_ = reading.Value;
    typing_ = false;
    setText(DisplayText());
}

void TCurrencyEdit::focusInEvent(QFocusEvent* event) {
    if (!editing_) {
        // A text set while the field was not focused is taken over first; one the field cannot
        // take stays as it is, for the user to see and correct.
        const bool taken = entry_->Reading().Fault == TNumberFault::None;
        if (taken) Commit();
        editing_ = true;
        if (taken && !isReadOnly()) setText(EditText());
    }
    QLineEdit::focusInEvent(event);
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event) {
    // Popups (a context menu) take the focus without the user leaving the field. A text the field
    // cannot take stays for the numeric entry to refuse.
    if (event->reason() != Qt::PopupFocusReason && entry_->Reading().Fault == TNumberFault::None) {
        editing_ = false;
        Commit();
    }
    QLineEdit::focusOutEvent(event);
}

void TCurrencyEdit::hideEvent(QHideEvent* event) {
    // The window closed without taking a text the field cannot take (OK refuses it first): shown
    // again, the field shows the value it holds.
    if (!window()->isVisible() && entry_->Reading().Fault != TNumberFault::None) {
        editing_ = false;
        typing_ = false;
        setText(DisplayText());
    }
    QLineEdit::hideEvent(event);
}
