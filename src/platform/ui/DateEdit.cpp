/*
 * A line edit for a date that may be empty, with a calendar button at its end; held_ keeps the
 * date beside the text. The TDateEntry made in the constructor judges the user's text and calls
 * back into Hold, either with the reading it took or with held_ to show again after a refusal.
 * Hold alone changes held_ and writes the short date form; Date reads the text first and falls
 * back to held_.
 */
#include "platform/ui/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/Clock.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/VnDialog.h"

namespace {

const char* const kDefaultDialogTitle = "Vyberte datum";

// A small calendar sheet for the button; drawn so that it looks the same under every theme.
QIcon CalendarIcon() {
    // A transparent 16 by 16 pixmap with an outlined white sheet, a red band across its top and a
    // 3 by 4 grid of dark day marks.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, QColor(180, 40, 40));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            painter.fillRect(3 + col * 3, 7 + row * 2, 2, 1, QColor(64, 64, 64));
    return QIcon(pixmap);
}

}  // namespace

TDateEdit::TDateEdit(QWidget* parent)
    : QLineEdit(parent), dialogTitle_(QString::fromUtf8(kDefaultDialogTitle)) {
    calendarAction_ = addAction(CalendarIcon(), QLineEdit::TrailingPosition);
    calendarAction_->setObjectName("acKalendar");
    connect(calendarAction_, &QAction::triggered, this, [this] { PopupCalendar(); });
    entry_ = std::make_unique<TDateEntry>(
        this, [this] { return zeroIsDate_; }, [this] { Hold(held_); },
        [this](const std::optional<QDate>& date) { Hold(date); });
}

TDateEdit::~TDateEdit() = default;

QString TDateEdit::DateText(QDate date) { return DateToStr(DateTimeToOle(date)); }

TDateTime TDateEdit::Date() const {
    if (IsEmpty()) return 0;
    const TDateReading reading = ReadDateText(text(), zeroIsDate_);
    if (reading.Fault == TDateFault::None && reading.Date) return DateTimeToOle(*reading.Date);
    return held_ ? DateTimeToOle(*held_) : 0;
}

void TDateEdit::SetDate(TDateTime date) {
    // Date 0 empties the field unless zeroIsDate_ is set; then it is held and shown as 30.12.1899
    // like any other date.
    if (date == 0 && !zeroIsDate_) {
        Clear();
        return;
    }
    Hold(OleToDate(date));
}

bool TDateEdit::IsEmpty() const { return text().trimmed().isEmpty(); }

void TDateEdit::Clear() { Hold(std::nullopt); }

void TDateEdit::Hold(const std::optional<QDate>& date) {
    held_ = date;
    const QString shown = date ? DateText(*date) : QString();
    // Skipped when the text already matches, so a text typed in the short form and then taken
    // keeps its cursor and selection.
    if (text() != shown) setText(shown);
}

bool TDateEdit::PopupCalendar() {
    if (isReadOnly() || !isEnabled()) return false;
    TVnDialog dialog(this);
    dialog.setObjectName("dlgKalendar");
    dialog.setWindowTitle(dialogTitle_);
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName("calKalendar");
    calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    calendar->setDateRange(kEarliestDate, kLatestDate);
    // Read with zero allowed, so any date in the text, 30.12.1899 too, opens the calendar there;
    // an unreadable text falls back to held_, then to today.
    const TDateReading current = ReadDateText(text(), true);
    calendar->setSelectedDate(current.Date ? *current.Date : held_.value_or(ClockToday()));
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QString::fromUtf8(kButtonOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromUtf8(kButtonCancel), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter or a double click on a day takes it as OK does.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) return false;
    Hold(calendar->selectedDate());
    return true;
}
