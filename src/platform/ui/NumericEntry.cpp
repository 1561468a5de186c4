#include "platform/ui/NumericEntry.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>

#include "platform/text/DecimalDigits.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RefusedClick.h"

namespace {

const char* const kNotANumberText = "\"%1\" není číslo.";
const char* const kWholeNumberText = "Zadejte celé číslo.";
const char* const kTooManyDecimalsText = "Číslo smí mít nejvýše %1.";
const char* const kOneDecimalPlaceText = "1 desetinné místo";
const char* const kFewDecimalPlacesText = "%1 desetinná místa";
const char* const kManyDecimalPlacesText = "%1 desetinných míst";
const char* const kBelowMinimumText = "Hodnota musí být nejméně %1.";
const char* const kAboveMaximumText = "Hodnota smí být nejvýše %1.";
const char* const kComputedBelowText =
    "Tuto změnu nelze přijmout: pole \"%1\" by pak mělo hodnotu %2, ale musí mít nejméně %3.";
const char* const kComputedAboveText =
    "Tuto změnu nelze přijmout: pole \"%1\" by pak mělo hodnotu %2, ale smí mít nejvýše %3.";

// The caption Qt gives the paste command of an edit's own menu, before its translation.
const char* const kPasteCaption = "&Paste";
// The captions of a spin box's step commands, before their translation.
const char* const kStepUpCaption = "&Step up";
const char* const kStepDownCaption = "Step &down";

// A field that holds any number of decimals still rounds somewhere: at the digits the extended type
// carries.
constexpr int kMostDecimals = 18;
// Czech counts "místa" up to four and "míst" from five.
constexpr int kFewestManyPlaces = 5;

bool IsBlank(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsDecimalMark(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('.'); }

QString DecimalPlacesText(int decimals) {
    if (decimals == 1) return QString::fromUtf8(kOneDecimalPlaceText);
    return QString::fromUtf8(decimals < kFewestManyPlaces ? kFewDecimalPlacesText : kManyDecimalPlacesText)
        .arg(decimals);
}

// A limit as the field would show it, without trailing zeros: "0,0001", "999 999 999".
QString LimitText(long double limit, const TNumberRule& rule) {
    const int decimals = rule.Decimals == kAnyDecimals ? kMostDecimals : rule.Decimals;
    QString format = QStringLiteral(",0");
    if (decimals > 0) format += QLatin1Char('.') + QString(decimals, QLatin1Char('#'));
    return FormatFloat(format, limit);
}

// A pasted line comes with what surrounded it where it was copied (a table cell's line break, the
// blanks before it); the field keeps the number alone, with the Czech decimal mark.
QString InFieldForm(const QString& text, int& cursor) {
    QString form;
    form.reserve(text.size());
    int kept = cursor;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dropped = c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
                             (form.isEmpty() && IsBlank(c));
        if (dropped) {
            if (i < cursor) --kept;
            continue;
        }
        form += c == QLatin1Char('.') ? QChar(QLatin1Char(',')) : c;
    }
    cursor = qBound(0, kept, static_cast<int>(form.size()));
    return form;
}

// Whether a press goes to a window's Storno: a user leaving the card drops what he typed with it,
// so the refused text is nothing to tell him about.
bool IsStornoButton(const QObject* watched) {
    const auto* button = qobject_cast<const QAbstractButton*>(watched);
    return button && QString(button->text()).remove(QLatin1Char('&')) == QString::fromUtf8(kButtonCancel);
}

// Swallows the press that took the focus from a field refusing its text, and that press's release:
// the click must not reach what was clicked (OK would take the value the field just refused). A
// press on Storno goes through, and the user is not told about a text he is throwing away.
class TClickEater : public QObject {
public:
    TClickEater(QObject* application, std::shared_ptr<bool> tellUser)
        : QObject(application), tellUser_(std::move(tellUser)) {
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's own handling of the mouse goes on, so that it does not take the button for held.
        if (done_ || !watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (!pressEaten_) {
                    if (IsStornoButton(watched)) {
                        *tellUser_ = false;
                        Finish();
                        return false;
                    }
                    pressEaten_ = true;
                    return true;
                }
                // The release went elsewhere (the message box took it): this press is the user's next.
                Finish();
                return false;
            case QEvent::MouseButtonRelease:
                Finish();
                return true;
            default:
                return false;
        }
    }

private:
    void Finish() {
        done_ = true;
        deleteLater();
    }
    std::shared_ptr<bool> tellUser_;
    bool pressEaten_ = false;
    bool done_ = false;
};

}  // namespace

std::optional<long double> NumberOfText(const QString& text, int decimals) {
    QString compact;
    for (QChar c : text)
        if (!IsBlank(c)) compact += c;
    if (compact.isEmpty()) return 0.0L;

    bool negative = false;
    qsizetype pos = 0;
    if (compact[0] == QLatin1Char('-') || compact[0] == QLatin1Char('+')) {
        negative = compact[0] == QLatin1Char('-');
        pos = 1;
    }
    QString whole, fraction;
    bool mark = false;
    for (; pos < compact.size(); ++pos) {
        const QChar c = compact[pos];
        if (IsDigit(c)) {
            (mark ? fraction : whole) += c;
        } else if (IsDecimalMark(c) && !mark) {
            mark = true;
        } else {
            return std::nullopt;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;

    // Round on the digits as typed: the half is exact here, as it is to the user reading them.
    TDecimalDigits d;
    const std::string all = (whole + fraction).toStdString();
    const size_t first = all.find_first_not_of('0');
    if (first != std::string::npos) {
        const size_t last = all.find_last_not_of('0');
        d.digits = all.substr(first, last - first + 1);
        d.exponent = static_cast<int>(whole.size()) - static_cast<int>(first);
        d.negative = negative;
    }
    RoundDecimalsHalfAway(d, qMax(0, decimals));
    // A value that rounds to zero has no sign; "-0,00" would be shown otherwise.
    if (d.IsZero()) d.negative = false;
    return DigitsToExtended(d);
}

TNumberFault TypingFault(const QString& text, const TNumberRule& rule) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && text[i] == QLatin1Char('-')) {
        if (!rule.TakesNegative()) return TNumberFault::BelowMinimum;
        ++i;
    }
    // The whole part: digits, a blank after a digit parting the groups ("1 234").
    bool afterDigit = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i]))
            afterDigit = true;
        else if (IsBlank(text[i]) && afterDigit)
            afterDigit = false;
        else
            break;
    }
    if (i == n) return TNumberFault::None;
    if (!IsDecimalMark(text[i])) return TNumberFault::NotANumber;
    if (rule.Decimals == 0) return TNumberFault::TooManyDecimals;
    int places = 0;
    for (++i; i < n; ++i, ++places)
        if (!IsDigit(text[i])) return TNumberFault::NotANumber;
    if (rule.Decimals != kAnyDecimals && places > rule.Decimals) return TNumberFault::TooManyDecimals;
    return TNumberFault::None;
}

TNumberReading ReadNumber(const QString& text, const TNumberRule& rule) {
    const std::optional<long double> number =
        NumberOfText(text, rule.Decimals == kAnyDecimals ? kMostDecimals : rule.Decimals);
    if (!number) return {TNumberFault::NotANumber, 0};
    if (rule.Minimum && *number < *rule.Minimum) return {TNumberFault::BelowMinimum, *number};
    if (rule.Maximum && *number > *rule.Maximum) return {TNumberFault::AboveMaximum, *number};
    return {TNumberFault::None, *number};
}

QString NumberFaultText(TNumberFault fault, const TNumberRule& rule, const QString& text) {
    switch (fault) {
        case TNumberFault::None:
            return {};
        case TNumberFault::NotANumber:
            return QString::fromUtf8(kNotANumberText).arg(text.trimmed());
        case TNumberFault::TooManyDecimals:
            if (rule.Decimals == 0) return QString::fromUtf8(kWholeNumberText);
            return QString::fromUtf8(kTooManyDecimalsText).arg(DecimalPlacesText(rule.Decimals));
        case TNumberFault::BelowMinimum:
            return QString::fromUtf8(kBelowMinimumText).arg(LimitText(rule.Minimum.value_or(0), rule));
        case TNumberFault::AboveMaximum:
            return QString::fromUtf8(kAboveMaximumText).arg(LimitText(rule.Maximum.value_or(0), rule));
    }
    return {};
}

QString ComputedFaultText(TNumberFault fault, const TNumberRule& rule, const QString& caption,
                          const QString& shown) {
    switch (fault) {
        case TNumberFault::BelowMinimum:
            return QString::fromUtf8(kComputedBelowText)
                .arg(caption, shown, LimitText(rule.Minimum.value_or(0), rule));
        case TNumberFault::AboveMaximum:
            return QString::fromUtf8(kComputedAboveText)
                .arg(caption, shown, LimitText(rule.Maximum.value_or(0), rule));
        default:
            return {};
    }
}

QString TextAfterTyping(const QLineEdit& edit, const QString& typed) {
    QString text = edit.text();
    if (edit.hasSelectedText())
        text.replace(edit.selectionStart(), edit.selectionLength(), typed);
    else
        text.insert(edit.cursorPosition(), typed);
    return text;
}

QValidator::State ValidateNumberText(QString& text, int& cursor, const std::optional<TNumberRule>& rule) {
    if (!rule) return QValidator::Acceptable;
    text = InFieldForm(text, cursor);
    if (TypingFault(text, *rule) != TNumberFault::None) return QValidator::Invalid;
    return ReadNumber(text, *rule).Fault == TNumberFault::None ? QValidator::Acceptable
                                                               : QValidator::Intermediate;
}

TNumberValidator::TNumberValidator(TNumberRuleSource rule, QObject* parent)
    : QValidator(parent), rule_(std::move(rule)) {}

QValidator::State TNumberValidator::validate(QString& input, int& pos) const {
    return ValidateNumberText(input, pos, rule_());
}

TNumericEntry::TNumericEntry(QWidget* field, QLineEdit* edit, TNumberRuleSource rule, TNumberLeaving leaving,
                             std::function<void()> showHeld)
    : QObject(field),
      field_(field),
      edit_(edit),
      rule_(std::move(rule)),
      leaving_(leaving),
      showHeld_(std::move(showHeld)) {
    field->installEventFilter(this);
    // The mouse (its menu, its middle button) is the edit's own even where the keys are the field's.
    if (edit != field) edit->installEventFilter(this);
    // A dropped text would land where the mouse lets go, out of sight of the checks of a paste.
    edit->setAcceptDrops(false);
}

TNumberReading TNumericEntry::Reading() const {
    const std::optional<TNumberRule> rule = rule_();
    if (!rule) return {};
    return ReadNumber(edit_->text(), *rule);
}

void TNumericEntry::Tell(TNumberFault fault, const QString& text) const {
    const std::optional<TNumberRule> rule = rule_();
    if (rule && fault != TNumberFault::None) ShowError(NumberFaultText(fault, *rule, text));
}

QString TNumericEntry::Refusal() const {
    const std::optional<TNumberRule> rule = rule_();
    if (!rule) return {};
    const TNumberReading reading = ReadNumber(edit_->text(), *rule);
    if (reading.Fault != TNumberFault::None) return NumberFaultText(reading.Fault, *rule, edit_->text());
    return ownerCheck_ ? ownerCheck_() : QString();
}

bool TNumericEntry::TakeText() {
    if (edit_->isReadOnly() || !field_->isEnabled()) return true;
    const QString refusal = Refusal();
    if (refusal.isEmpty()) return true;
    showHeld_();
    if (field_->isVisible() && !field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
    ShowError(refusal);
    // The message box took the focus for a while; the user types the number anew over the old one.
    if (field_->hasFocus()) edit_->selectAll();
    return false;
}

bool TNumericEntry::TakeTexts(const QWidget* window) {
    QList<TNumericEntry*> entries = window->findChildren<TNumericEntry*>();
    // What the user typed is judged before what the program computed from it: a computed value past
    // its field is refused at the field he typed in, not in one he never touched.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const TNumericEntry* entry) { return entry->edit_->isModified(); });
    for (TNumericEntry* entry : entries) {
        if (entry->leaving_ != TNumberLeaving::FieldRefuses || !entry->field_->isVisibleTo(window)) continue;
        if (!entry->TakeText()) return false;
    }
    return true;
}

bool TNumericEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ && watched != edit_) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            return watched == field_ && KeyRefused(*static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
            return watched == field_ && leaving_ == TNumberLeaving::FieldRefuses &&
                   LeavingRefused(*static_cast<QFocusEvent*>(event));
        case QEvent::ContextMenu:
            // A field without a menu of its own (a grid's editor) leaves the event to its owner.
            if (static_cast<QWidget*>(watched)->contextMenuPolicy() != Qt::DefaultContextMenu || !rule_())
                return false;
            ShowMenu(*static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            return watched == edit_ && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                   QGuiApplication::clipboard()->supportsSelection() && PasteRefused(QClipboard::Selection);
        default:
            return false;
    }
}

bool TNumericEntry::KeyRefused(const QKeyEvent& key) {
    const std::optional<TNumberRule> rule = rule_();
    if (!rule || edit_->isReadOnly()) return false;
    if (leaving_ == TNumberLeaving::FieldRefuses && IsLeavingKey(key)) return !TakeText();
    if (key.matches(QKeySequence::Paste)) return PasteRefused(QClipboard::Clipboard);
    const QString typed = TypedText(key);
    if (typed.isEmpty()) return false;
    const TNumberFault fault = TypingFault(TextAfterTyping(*edit_, typed), *rule);
    if (fault == TNumberFault::None) return false;
    // A minus is the user asking for a value below what the field holds: he is told the limit.
    // Other keys simply make no number.
    if (fault == TNumberFault::BelowMinimum)
        Tell(fault, typed);
    else
        RefuseKey(field_, NumberFaultText(fault, *rule, TextAfterTyping(*edit_, typed)));
    return true;
}

bool TNumericEntry::LeavingRefused(const QFocusEvent& focus) {
    // Another window in front (a message, another program) or a menu of the field's own is no
    // leaving: the user comes back to the field as he left it.
    if (focus.reason() == Qt::PopupFocusReason || focus.reason() == Qt::ActiveWindowFocusReason) return false;
    // A field the program made read-only or disabled holds what the program puts there.
    if (edit_->isReadOnly() || !field_->isEnabled()) return false;
    const QString refusal = Refusal();
    if (refusal.isEmpty()) return false;
    showHeld_();
    return RefuseLeaving(this, field_, edit_, refusal, focus);
}

bool TNumericEntry::PasteRefused(QClipboard::Mode mode) const {
    const std::optional<TNumberRule> rule = rule_();
    if (!rule || edit_->isReadOnly()) return false;
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    int cursor = 0;
    const TNumberFault fault = TypingFault(TextAfterTyping(*edit_, InFieldForm(pasted, cursor)), *rule);
    if (fault == TNumberFault::None) return false;
    Tell(fault, pasted);
    return true;
}

void TNumericEntry::ShowMenu(const QContextMenuEvent& event) {
    QMenu* menu = edit_->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Qt names the command by its (translated) caption, the shortcut shown after a tab.
    const QString pasteCaption = QCoreApplication::translate("QLineEdit", kPasteCaption);
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) != pasteCaption) continue;
        action->disconnect();
        connect(action, &QAction::triggered, edit_, [this] {
            if (!PasteRefused(QClipboard::Clipboard)) edit_->paste();
        });
    }
    // A spin box's own menu also steps its value; this one keeps those commands.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field_); spin && !spin->isReadOnly()) {
        menu->addSeparator();
        connect(menu->addAction(QCoreApplication::translate("QAbstractSpinBox", kStepUpCaption)),
                &QAction::triggered, spin, &QAbstractSpinBox::stepUp);
        connect(menu->addAction(QCoreApplication::translate("QAbstractSpinBox", kStepDownCaption)),
                &QAction::triggered, spin, &QAbstractSpinBox::stepDown);
    }
    menu->popup(event.globalPos());
}

bool IsLeavingKey(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
    }
}

void RefuseKey(QWidget* field, const QString& reason) {
    QApplication::beep();
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), reason, field);
}

QString TypedText(const QKeyEvent& key) {
    const QString typed = key.text();
    if (typed.isEmpty() || !typed.front().isPrint() ||
        (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    return typed;
}

void SwallowRefusedClick(std::shared_ptr<bool> tellUser) {
    new TClickEater(QCoreApplication::instance(), std::move(tellUser));
}

bool RefuseLeaving(QObject* owner, QWidget* field, QLineEdit* edit, const QString& message,
                   const QFocusEvent& focus) {
    auto tellUser = std::make_shared<bool>(true);
    QMetaObject::invokeMethod(
        owner,
        [field, edit, message, tellUser] {
            if (!*tellUser) return;
            ShowError(message);
            if (field->hasFocus()) edit->selectAll();
        },
        Qt::QueuedConnection);
    if (!field->isVisible()) return false;
    if (focus.reason() == Qt::MouseFocusReason) SwallowRefusedClick(tellUser);
    field->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return true;
}
