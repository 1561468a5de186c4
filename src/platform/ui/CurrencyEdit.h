#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ui/Dialogs.h"
#include "platform/ui/NumericEntry.h"

// Numeric entry. Without the focus it shows its value in DisplayFormat (",0.00;-,0.00" gives
// "1 234,50"); with the focus it shows the plain number for typing. The value read back is always
// the number of its text rounded to DecimalPlaces, half away from zero: the calculators pass their
// amounts through such fields and rely on getting the rounded amount back. What the user types or
// pastes goes through the numeric entry's one behaviour (NumericEntry.h): a text that is no number
// the field may hold is refused where he sees it, and the field shows again the value it held
// before he began typing; a window that computed from the typed number puts its values back on
// Refused.
class TCurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* parent = nullptr);

    // The number of the text while it is one the field may hold, else the value the field held
    // before the user began typing: a number past the limits never reaches a calculator.
    long double Value() const;
    // A value the program gives, rounded to the decimals. One past the limits (a record stored
    // before they were kept) is shown as it is, in digits, never changed: the field refuses it
    // when asked to take it, so the user sees which value to correct.
    void SetValue(long double value);
    // A step of the user's (the arrow keys of a card): refused with a message naming the limit when
    // it would leave the limits, and then false.
    bool StepBy(long double delta);

    int DecimalPlaces() const { return decimalPlaces_; }
    void SetDecimalPlaces(int places);
    // Empty means grouped digits with DecimalPlaces decimals.
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    // Limits of the value; a field without a minimum below 0 takes no minus. Whatever the limits
    // set, the field takes no number past the largest amount the program holds (Currency), either
    // way: every number typed feeds an amount or a percentage of one.
    std::optional<long double> MinValue() const { return minValue_; }
    void SetMinValue(long double value);
    std::optional<long double> MaxValue() const { return maxValue_; }
    void SetMaxValue(long double value);
    // What the user may type into the field.
    TNumberRule Rule() const;
    // Limits of a value the program computes into the field (a margin of two prices far apart):
    // such a value is shown and kept as it is, while the user has not typed over it, though he could
    // not type it. What he types is judged by Rule; a value past these limits too (a record stored
    // before they were kept) is refused as any other.
    void SetComputedLimits(long double minimum, long double maximum);
    // Why the field could not hold `value`, were the program to compute it into the field, in a
    // sentence naming the field by `caption` (ComputedFaultText); empty when it could.
    QString ComputedFault(const QString& caption, long double value) const;

    TNumericEntry& Entry() const { return *entry_; }

    // Never narrower than the text it shows: a line edit scrolled to the end of a long number
    // shows its last digits only, which read as another number. Its layout gives it the room.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The user's first key into the field since it last took or was given a value: a window that
    // recalculates while he types keeps here what it shows, for Refused to put back.
    void TypingBegun();
    // What the user typed since TypingBegun was refused, and the field shows again the value it held
    // before. A text the field was given (a stored value past its limit) is refused without it.
    void Refused();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What the program may compute into the field: the computed limits, or else what may be typed.
    TNumberRule ComputedRule() const;
    // The rule the field's text is judged by now: what the user may type, or, while the text is the
    // program's, what the program may compute there.
    TNumberRule JudgedRule() const;
    // The width the field needs to show its whole text.
    int WholeTextWidth() const;
    // The value as the field holds it: rounded to its decimals.
    long double Held(long double value) const;
    QString DisplayText() const { return DisplayTextOf(value_); }
    QString DisplayTextOf(long double value) const;
    QString EditText() const;
    // Shows the value held, as the field shows it now (for typing or for reading).
    void ShowHeld();
    // Takes the number of the text as the value and shows it in the display format. A text the
    // field cannot take is left for the numeric entry to refuse.
    void Commit();

    int decimalPlaces_ = 2;
    QString displayFormat_;
    std::optional<long double> minValue_;
    std::optional<long double> maxValue_;
    std::optional<std::pair<long double, long double>> computedLimits_;
    long double value_ = 0;
    bool editing_ = false;
    int wholeTextWidth_ = 0;
    // The user has typed since the field last took or was given a value.
    bool typing_ = false;
    // Goes with the field's own part: the line edit it watches sends it events while torn down.
    std::unique_ptr<TNumericEntry> entry_;
};

// What a window that recalculates at every key keeps of one typing into its number fields: what it
// showed before the first key, put back whole when the typing is refused, and the question whether
// the typed number would push a value computed from it past that value's own field.
template <class TShown>
class TTypingUndo {
public:
    struct TWindow {
        std::function<TShown()> Shown;
        std::function<void(const TShown&)> PutBack;
        // Why the typed number cannot be taken, given what was shown before; empty when it can.
        std::function<QString(const TCurrencyEdit*, const TShown&)> Fault;
    };
    explicit TTypingUndo(TWindow window) : window_(std::move(window)) {}

    void Watch(QObject* owner, TCurrencyEdit* field) {
        QObject::connect(field, &TCurrencyEdit::TypingBegun, owner, [this, field] {
            before_ = window_.Shown();
            field_ = field;
        });
        QObject::connect(field, &TCurrencyEdit::Refused, owner, [this, field] {
            if (field_ != field || !before_) return;
            window_.PutBack(*before_);
            Forget();
        });
        field->Entry().SetOwnerCheck([this, field] {
            if (field_ != field || !before_ || !field->isModified()) return QString();
            return window_.Fault(field, *before_);
        });
    }
    // Makes a change that is no typing (a choice, an arrow, a calculator): refused, with the user told
    // and the window as it was, when it would compute a value past its field.
    void ChangeOrRefuse(const std::function<void()>& change) {
        const TShown before = window_.Shown();
        change();
        const QString fault = window_.Fault(nullptr, before);
        if (fault.isEmpty()) return;
        window_.PutBack(before);
        ShowError(fault);
    }
    // Nothing typed before (into another record the window showed) is put back.
    void Forget() {
        before_.reset();
        field_ = nullptr;
    }

private:
    TWindow window_;
    std::optional<TShown> before_;
    const TCurrencyEdit* field_ = nullptr;
};
