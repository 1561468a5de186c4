#pragma once

#include <QClipboard>
#include <QObject>
#include <QString>
#include <QValidator>
#include <functional>
#include <optional>

#include "platform/text/FormatSettings.h"

class QContextMenuEvent;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

// What a numeric field takes from the user, and how it refuses what it does not take: the one
// behaviour of every numeric entry of the program (the numeric edit, the spin edit, a grid cell on
// a number). It never changes a number behind the user's back: a key that cannot make a number is
// not taken, a pasted text or a text left in the field that is no number the field may hold is
// refused with a message, and the field goes on showing the value it holds.

// The numbers a field may hold.
struct TNumberRule {
    // Decimal places the field holds; kAnyDecimals for one that holds as many as are typed.
    int Decimals = 2;
    std::optional<long double> Minimum;
    std::optional<long double> Maximum;

    bool TakesNegative() const { return !Minimum || *Minimum < 0; }
};
inline constexpr int kAnyDecimals = -1;

// Why a text is not a number the field may hold.
enum class TNumberFault { None, NotANumber, TooManyDecimals, BelowMinimum, AboveMaximum };

// The number a numeric field's text stands for, rounded to `decimals` on its decimal digits
// (so "1,005" gives 1.01, which rounding the binary number would miss), or nothing when the text
// is not a number. Accepts "," or "." as the decimal mark, blanks between digit groups and a
// leading sign; an empty text is 0.
std::optional<long double> NumberOfText(const QString& text, int decimals);

// A text the user is typing: None while it is a number the field may hold or one still being
// typed ("", "-", ",", "12,"). A minus where the field takes no negative number is BelowMinimum,
// a decimal digit more than the field holds (or a decimal mark in a whole-number field)
// TooManyDecimals; anything else that cannot make a number is NotANumber. The limits are not
// judged here: "0" may still become "0,5".
TNumberFault TypingFault(const QString& text, const TNumberRule& rule);

// A text taken as the field's value: the number rounded to the field's decimals, or why it cannot
// be taken. An empty text is 0, as an emptied field has always read.
struct TNumberReading {
    TNumberFault Fault = TNumberFault::None;
    long double Value = 0;
};
TNumberReading ReadNumber(const QString& text, const TNumberRule& rule);

// What the user is told when the text is refused (the text is named when it is no number).
QString NumberFaultText(TNumberFault fault, const TNumberRule& rule, const QString& text);

// What the user is told when a change of his would make the program put into another field, named by
// its caption, a value (as that field would show it) past that field's limit: the change is refused
// where he made it, never in the field he did not touch.
QString ComputedFaultText(TNumberFault fault, const TNumberRule& rule, const QString& caption,
                          const QString& shown);

// A typed number refused where it is stored (a grid cell): its message is NumberFaultText, Czech
// and meant for the user, unlike the conversion errors of the format functions.
class ENumberRefused : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// The text of the edit after `typed` replaces its selection, or goes in at the cursor.
QString TextAfterTyping(const QLineEdit& edit, const QString& typed);

// The state of a numeric text for a Qt validator: Invalid when it cannot make a number the field
// may hold, Intermediate while it is being typed, Acceptable when it can be taken. The text is
// brought into the field's form first: the Czech decimal mark for a typed point, a pasted line
// without its line breaks, tabs and leading blanks. No rule means the field takes any text.
QValidator::State ValidateNumberText(QString& text, int& cursor, const std::optional<TNumberRule>& rule);

// Where a field's rule comes from at the moment it is asked: its decimals and limits may change
// while it lives; none means it takes any text now (a grid editor over a text cell).
using TNumberRuleSource = std::function<std::optional<TNumberRule>()>;

// The validator of a numeric line edit, on ValidateNumberText.
class TNumberValidator : public QValidator {
    Q_OBJECT
public:
    TNumberValidator(TNumberRuleSource rule, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    TNumberRuleSource rule_;
};

// Who judges the text when the user leaves the field: the field itself (Tab, Enter, a click
// elsewhere, a window closing with OK), or its owner (a grid stores its cell's text and refuses it
// there).
enum class TNumberLeaving { FieldRefuses, OwnerRefuses };

// The behaviour attached to one field. `field` is the widget that holds the focus and gets the
// keys, `edit` the line edit its text is typed in (the same widget, or a spin box's own edit, whose
// validator then is the spin box's). `showHeld` puts the value the field holds back into its text.
class TNumericEntry : public QObject {
    Q_OBJECT
public:
    TNumericEntry(QWidget* field, QLineEdit* edit, TNumberRuleSource rule, TNumberLeaving leaving,
                  std::function<void()> showHeld);

    // The field's text read as its value; no fault when the field takes any text now.
    TNumberReading Reading() const;
    // Whether the field's text may be taken. When not, the user is told why, the field shows the
    // value it holds again and has the focus: false. A field the user cannot type in is not asked.
    bool TakeText();
    // Tells the user why a number is refused; the field's text stays as it is.
    void Tell(TNumberFault fault, const QString& text) const;
    // The owner's word on a number the field may hold, asked when the field is left with it: a
    // sentence refusing it (a value computed from it would be past its own field), or empty.
    void SetOwnerCheck(std::function<QString()> check) { ownerCheck_ = std::move(check); }

    // Asks every numeric field of the window that judges its own text (TakeText): false, with the
    // user told, at the first one refused. The fields the user has typed in are asked first.
    static bool TakeTexts(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key typed into the field: true when it is not taken.
    bool KeyRefused(const QKeyEvent& key);
    // The focus goes elsewhere while the text cannot be taken: true when the field keeps it.
    bool LeavingRefused(const QFocusEvent& focus);
    // A paste of the clipboard (or of the selection, the middle button's): true, with the user
    // told, when it would make no number the field may hold.
    bool PasteRefused(QClipboard::Mode mode) const;
    // The edit's own menu, whose paste is judged as the paste key is.
    void ShowMenu(const QContextMenuEvent& event);
    // Why the field's text cannot be taken as it stands: its own rule, then its owner's word; empty
    // when it can.
    QString Refusal() const;

    QWidget* field_;
    QLineEdit* edit_;
    TNumberRuleSource rule_;
    TNumberLeaving leaving_;
    std::function<void()> showHeld_;
    std::function<QString()> ownerCheck_;
};
