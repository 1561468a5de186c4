/*
 * A label that stands for a link: the kind's prefix from kPrefixes, or the custom prefix for
 * utCustom, plus the URL make the address, and for utMail the subject, body, Bcc and Cc follow as
 * query fields. Every setter of a part of that address refreshes the tooltip while the hint is
 * shown. A left press and a left release inside the label open the address through OpenUrl. With
 * DetectMouse on, entering recolours the text to ActiveColor (and underlines it with
 * UnderlineOnEnter), and leaving recolours it to InactiveColor and clears bold, italic, strike-out
 * and underline.
 */
#include "widgets/UrlLabel.h"

#include <QFontDatabase>
#include <QMouseEvent>

#include "platform/shell/OpenUrl.h"

namespace {

const char* const kPrefixes[] = {"",         "file://", "ftp://", "gopher://", "http://",
                                 "https://", "mailto:", "news:",  "telnet:",   "wais:"};
// One prefix per kind, in the kinds' order.
static_assert(std::size(kPrefixes) == static_cast<size_t>(TUrlType::utWais) + 1);

// Mail clients read the line breaks of a mail body from the address in this form.
const char* const kMailLineBreak = "%0A%0D";

// A mail field goes into the address as it stands, except for the two characters that would end
// it there: "&" starts the next field and "#" the address's fragment.
QString MailField(const QString& value) {
    QString field = value;
    // A subject "Hi & bye" goes in as "Hi %26 bye"; every other character stays as it is.
    field.replace('&', QLatin1String("%26")).replace('#', QLatin1String("%23"));
    return field;
}

}  // namespace

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent) {
    QFont f = font();
    // Tahoma when the system has it, Arial otherwise.
    f.setFamily(QFontDatabase::hasFamily("Tahoma") ? "Tahoma" : "Arial");
    setFont(f);
    SetFontColor(clNavy);
    setCursor(Qt::PointingHandCursor);
}

QString TUrlLabel::LinkAddress() const {
    QString address =
        (urlType_ == TUrlType::utCustom ? customUrlType_
                                        : QString::fromLatin1(kPrefixes[static_cast<size_t>(urlType_)])) +
        url_;
    if (urlType_ != TUrlType::utMail) return address;
    QStringList fields;
    // Fields come in the order Subject, Body, Bcc, Cc, each only when it is not empty.
    if (!mailSubject_.isEmpty()) fields << "Subject=" + MailField(mailSubject_);
    if (!mailBody_.isEmpty()) {
        QString body;
        // Every line, the last included, ends in a break: lines "x" and "y" give "x%0A%0Dy%0A%0D".
        for (const QString& line : mailBody_) body += MailField(line) + "\r\n";
        body.replace(QLatin1String("\r\n"), QLatin1String(kMailLineBreak), Qt::CaseInsensitive);
        fields << "Body=" + body;
    }
    if (!bcc_.isEmpty()) fields << "Bcc=" + MailField(bcc_);
    if (!cc_.isEmpty()) fields << "Cc=" + MailField(cc_);
    // Without any field no "?" is added, so a plain "mailto:" address stays plain.
    if (!fields.isEmpty()) address += '?' + fields.join('&');
    return address;
}

TColor TUrlLabel::FontColor() const { return FromQColor(palette().color(QPalette::WindowText)); }

void TUrlLabel::SetFontColor(TColor color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

void TUrlLabel::UpdateHint() {
    if (showUrlHint_) setToolTip(LinkAddress());
}

void TUrlLabel::SetURLType(TUrlType type) {
    urlType_ = type;
    UpdateHint();
}

void TUrlLabel::SetURL(const QString& url) {
    url_ = url;
    UpdateHint();
}

void TUrlLabel::SetCustomURLType(const QString& prefix) {
    customUrlType_ = prefix;
    // The prefix is part of the address a click opens, so the hint follows it as well.
    UpdateHint();
}

void TUrlLabel::SetMailSubject(const QString& subject) {
    mailSubject_ = subject;
    UpdateHint();
}

void TUrlLabel::SetMailBody(const QStringList& lines) {
    mailBody_ = lines;
    UpdateHint();
}

void TUrlLabel::SetCc(const QString& cc) {
    cc_ = cc;
    UpdateHint();
}

void TUrlLabel::SetBcc(const QString& bcc) {
    bcc_ = bcc;
    UpdateHint();
}

void TUrlLabel::SetShowUrlHint(bool on) {
    // Turning the hint on overwrites whatever tooltip the label had.
    if (on)
        setToolTip(LinkAddress());
    else if (toolTip() == LinkAddress())
        // A hint of the window's own making stays.
        setToolTip({});
    showUrlHint_ = on;
}

void TUrlLabel::SetDetectMouse(bool on) {
    detectMouse_ = on;
    QFont f = font();
    // Without mouse tracking the text stays underlined all the time; with it, only entering can
    // underline it.
    f.setUnderline(!on);
    setFont(f);
}

void TUrlLabel::enterEvent(QEnterEvent* event) {
    if (detectMouse_) {
        SetFontColor(ActiveColor);
        if (UnderlineOnEnter) {
            QFont f = font();
            f.setBold(false);
            f.setItalic(false);
            f.setStrikeOut(false);
            f.setUnderline(true);
            setFont(f);
        }
    }
    QLabel::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter();
}

void TUrlLabel::leaveEvent(QEvent* event) {
    if (detectMouse_) {
        SetFontColor(InactiveColor);
        QFont f = font();
        f.setBold(false);
        f.setItalic(false);
        f.setStrikeOut(false);
        f.setUnderline(false);
        setFont(f);
    }
    QLabel::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave();
}

void TUrlLabel::mousePressEvent(QMouseEvent* event) {
    // Any other button cancels a left press still pending.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button pressed and released here, with the release inside the label.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Opened after the base handler has run and pressed_ is cleared.
    if (click) OpenUrl(LinkAddress());
}
