/*
 * Reads and judges a date field's text, and applies that judging to one QLineEdit through an event
 * filter. ReadDateText runs its checks in a fixed order, DateFaultText words the fault, and
 * CanBecomeDate screens keys and pastes by character. TDateEntry is parented to its edit and
 * swallows a key or paste that cannot belong to a date. On a leaving key or focus loss it either
 * takes the text through take_ or refuses it with a message after showHeld_ puts the held date
 * back. TakeTexts asks every visible field of a window.
 */
#include "platform/ui/DateEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "platform/text/DateFormat.h"
#include "platform/text/OleDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NumericEntry.h"
#include "platform/ui/RefusedClick.h"

namespace {

const char* const kNotADateText = "\"%1\" není platné datum.";
const char* const kOutOfRangeText = "Datum musí ležet mezi %1 a %2.";
const char* const kZeroDateText = "Datum %1 zde zadat nelze: uložilo by se jako prázdné datum.";

// ASCII only; QChar::isDigit would let digits of other scripts through.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A pasted line comes with what surrounded it where it was copied (a table cell's line break).
QString WithoutLineBreaks(QString text) {
    // Example: "5.3.2025\r\n" copied from a cell screens as "5.3.2025".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\t'));
    return text;
}

}  // namespace

TDateReading ReadDateText(const QString& text, bool zeroIsDate) {
    // Blank text is no fault and no date, which the field takes as empty.
    if (text.trimmed().isEmpty()) return {};
    TDateTime value = 0;
    // A text that parses but lies outside the stored years is OutOfRange before the zero check is
    // reached; only value 0 can be ZeroDate.
    if (!TryStrToDate(text, value)) return {TDateFault::NotADate, std::nullopt};
    const QDate date = OleToDate(value);
    if (!IsStoredDate(date)) return {TDateFault::OutOfRange, std::nullopt};
    if (value == 0 && !zeroIsDate) return {TDateFault::ZeroDate, std::nullopt};
    return {TDateFault::None, date};
}

QString DateFaultText(TDateFault fault, const QString& text) {
    switch (fault) {
        case TDateFault::None:
            return {};
        case TDateFault::NotADate:
            return QString::fromUtf8(kNotADateText).arg(text.trimmed());
        case TDateFault::OutOfRange:
            return QString::fromUtf8(kOutOfRangeText)
                .arg(DateToStr(DateTimeToOle(kEarliestDate)), DateToStr(DateTimeToOle(kLatestDate)));
        case TDateFault::ZeroDate:
            return QString::fromUtf8(kZeroDateText).arg(DateToStr(0));
    }
    return {};
}

bool CanBecomeDate(const QString& text) {
    for (QChar c : text)
        if (!IsDigit(c) && c != FormatSettings.DateSeparator && !c.isSpace()) return false;
    return true;
}

TDateEntry::TDateEntry(QLineEdit* edit, std::function<bool()> holdsZero, std::function<void()> showHeld,
                       std::function<void(const std::optional<QDate>&)> take)
    : QObject(edit),
      edit_(edit),
      holdsZero_(std::move(holdsZero)),
      showHeld_(std::move(showHeld)),
      take_(std::move(take)) {
    edit->installEventFilter(this);
    // A dropped text would land where the mouse lets go, out of sight of the checks of a paste.
    edit->setAcceptDrops(false);
}

// The zero rule is asked at every reading, so a change of the owner's setting counts from the next
// check.
TDateReading TDateEntry::Reading() const { return ReadDateText(edit_->text(), holdsZero_()); }

bool TDateEntry::Typable() const { return !edit_->isReadOnly() && edit_->isEnabled(); }

bool TDateEntry::TakeText() {
    if (!Typable()) return true;
    // Copied before showHeld_ replaces it, so the message quotes what the user left in the field.
    const QString text = edit_->text();
    const TDateReading reading = Reading();
    if (reading.Fault == TDateFault::None) {
        take_(reading.Date);
        return true;
    }
    showHeld_();
    if (edit_->isVisible() && !edit_->hasFocus()) edit_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
    ShowError(DateFaultText(reading.Fault, text));
    // The message box took the focus for a while; the user types the date anew over the old one.
    if (edit_->hasFocus()) edit_->selectAll();
    return false;
}

bool TDateEntry::TakeTexts(const QWidget* window) {
    const QList<TDateEntry*> entries = window->findChildren<TDateEntry*>();
    for (TDateEntry* entry : entries) {
        // Fields hidden within the window are skipped; the walk stops at the first refusal, so
        // only one message shows.
        if (!entry->edit_->isVisibleTo(window)) continue;
        if (!entry->TakeText()) return false;
    }
    return true;
}

bool TDateEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            return KeyRefused(*static_cast<QKeyEvent*>(event));
        case QEvent::FocusOut:
            return LeavingRefused(*static_cast<QFocusEvent*>(event));
        case QEvent::MouseButtonRelease:
            // A middle-button release pastes the selection where the platform has one; returning
            // true swallows the release when that paste is refused.
            return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                   QGuiApplication::clipboard()->supportsSelection() && PasteRefused(QClipboard::Selection);
        default:
            return false;
    }
}

bool TDateEntry::KeyRefused(const QKeyEvent& key) {
    if (!Typable()) return false;
    // A leaving key whose text is refused is swallowed, so the focus stays in the field.
    if (IsLeavingKey(key)) return !TakeText();
    if (key.matches(QKeySequence::Paste)) return PasteRefused(QClipboard::Clipboard);
    const QString typed = TypedText(key);
    // Keys with no text, such as arrows and Backspace, pass unjudged.
    if (typed.isEmpty()) return false;
    if (CanBecomeDate(typed)) return false;
    // The message quotes the text as it would read with the key in it.
    RefuseKey(edit_, DateFaultText(TDateFault::NotADate, TextAfterTyping(*edit_, typed)));
    return true;
}

bool TDateEntry::LeavingRefused(const QFocusEvent& focus) {
    // Another window in front (a message, the calendar, another program) or the field's own menu
    // is no leaving: the user comes back to the field as he left it.
    if (focus.reason() == Qt::PopupFocusReason || focus.reason() == Qt::ActiveWindowFocusReason) return false;
    if (!Typable()) return false;
    const QString text = edit_->text();
    const TDateReading reading = Reading();
    if (reading.Fault == TDateFault::None) {
        take_(reading.Date);
        return false;
    }
    showHeld_();
    // What RefuseLeaving returns decides whether this focus loss is swallowed.
    return RefuseLeaving(this, edit_, edit_, DateFaultText(reading.Fault, text), focus);
}

bool TDateEntry::PasteRefused(QClipboard::Mode mode) const {
    if (!Typable()) return false;
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    // Line breaks are dropped only for the screening; the message quotes the paste as it came.
    if (CanBecomeDate(WithoutLineBreaks(pasted))) return false;
    ShowError(DateFaultText(TDateFault::NotADate, pasted));
    return true;
}
