#include "platform/ui/RxSpinEdit.h"

#include <QLineEdit>
#include <cmath>

namespace {

// Numbers such as an order position run up to 999999999; the spin box's own limit of 99 would
// cut them.
constexpr int kLargestValue = 999999999;

}  // namespace

TRxSpinEdit::TRxSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(0, kLargestValue);
    setAlignment(Qt::AlignRight);
    entry_ = std::make_unique<TNumericEntry>(
        this, lineEdit(), [this]() -> std::optional<TNumberRule> { return Rule(); },
        TNumberLeaving::FieldRefuses, [this] { lineEdit()->setText(textFromValue(value())); });
}

TNumberRule TRxSpinEdit::Rule() const {
    return {0, static_cast<long double>(minimum()), static_cast<long double>(maximum())};
}

QValidator::State TRxSpinEdit::validate(QString& input, int& pos) const {
    return ValidateNumberText(input, pos, Rule());
}

int TRxSpinEdit::valueFromText(const QString& text) const {
    // The validator lets through only whole numbers within the limits (an empty field is 0).
    return static_cast<int>(std::lround(NumberOfText(text, 0).value_or(value())));
}

QString TRxSpinEdit::textFromValue(int value) const { return QString::number(value); }
