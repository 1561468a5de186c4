#include "platform/ui/RxSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "platform/ui/RefusedClick.h"

namespace {

// Numbers such as an order position run up to 999999999; the spin box's own limit of 99 would
// cut them.
constexpr int kLargestValue = 999999999;

}  // namespace

TRxSpinEdit::TRxSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(0, kLargestValue);
    setAlignment(Qt::AlignRight);
    held_ = value();
    // A value set by the program or by the arrows comes with the edit's text replaced (not modified);
    // one taken on the way through the user's typing leaves the edit modified until he leaves it.
    connect(this, &QSpinBox::valueChanged, this, [this](int changed) {
        if (!lineEdit()->isModified()) held_ = changed;
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        held_ = value();
        lineEdit()->setModified(false);
    });
    entry_ = std::make_unique<TNumericEntry>(
        this, lineEdit(), [this]() -> std::optional<TNumberRule> { return Rule(); },
        TNumberLeaving::FieldRefuses,
        [this] {
            setValue(held_);
            lineEdit()->setText(textFromValue(held_));
            lineEdit()->setModified(false);
        });
}

void TRxSpinEdit::keyPressEvent(QKeyEvent* event) {
    // Typing over the whole text begins a new number: the one shown until then, if it may be taken,
    // is the one a refusal comes back to.
    if (!TypedText(*event).isEmpty() && lineEdit()->selectedText() == lineEdit()->text() &&
        hasAcceptableInput())
        held_ = value();
    QSpinBox::keyPressEvent(event);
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
