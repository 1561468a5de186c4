#pragma once

#include <QSpinBox>
#include <memory>

#include "platform/ui/NumericEntry.h"

// Whole-number entry with up and down arrows, limited to [MinValue, MaxValue]. What the user types
// or pastes goes through the numeric entry's one behaviour (NumericEntry.h): a number outside the
// limits is refused with a message naming the limit, and the field goes back to the value it held
// before the typing began, never put back to the last value unseen.
class TRxSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TRxSpinEdit(QWidget* parent = nullptr);

    int Value() const { return value(); }
    void SetValue(int value) { setValue(value); }
    int MinValue() const { return minimum(); }
    int MaxValue() const { return maximum(); }
    void SetMinValue(int value) { setMinimum(value); }
    void SetMaxValue(int value) { setMaximum(value); }

    TNumericEntry& Entry() const { return *entry_; }
    TNumberRule Rule() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;

private:
    // The spin box takes every number the text passes through while it is typed ("1200" on the way
    // to "12000"); what a refusal gives back is the value the user or the program last left in it.
    int held_ = 0;
    // Goes with the spin box's own part: the spin box sends it events while torn down.
    std::unique_ptr<TNumericEntry> entry_;
};
