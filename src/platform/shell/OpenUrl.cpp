#include "platform/shell/OpenUrl.h"

#include <QRegularExpression>

#include "platform/shell/DesktopHelper.h"
#include "platform/ui/Dialogs.h"

namespace {

bool IsMailAddress(const QUrl& url) { return url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0; }

// The desktop's helpers are asked directly, so that a desktop without a program for the address
// says so instead of leaving the user to wonder.
bool DesktopOpen(const QString& target) {
    const QUrl url = DesktopUrl(target);
    const QString helper = IsMailAddress(url) ? QStringLiteral("xdg-email") : QStringLiteral("xdg-open");
    return HandToDesktop(helper, {url.toString(QUrl::FullyEncoded)}) == TDesktopHandOver::Taken;
}

}  // namespace

bool (*UrlLauncher)(const QString& target) = DesktopOpen;

bool OpenUrl(const QString& target) {
    if (target.isEmpty()) return false;
    if (UrlLauncher(target)) return true;
    if (IsMailAddress(DesktopUrl(target)))
        ShowError(QString::fromUtf8(kDesktopNoMailProgram));
    else
        ShowError(QString::fromUtf8(kDesktopCannotOpen).arg(target));
    return false;
}

QUrl DesktopUrl(const QString& target) {
    const QUrl url(target, QUrl::TolerantMode);
    // A one-letter "scheme" is a drive letter of a path written the Windows way, not a scheme.
    if (url.isValid() && url.scheme().size() > 1) return url;
    return QUrl::fromUserInput(target);
}

namespace {

// A host name as a web or mail address has it: letters and digits in labels joined by dots, a
// hyphen only inside a label, at least two labels.
const char* const kHostPattern =
    "[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
    ")+";

bool IsWebScheme(const QString& scheme) {
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

std::optional<QString> ReadableWebUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !IsWebScheme(url.scheme()) || url.host().isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<QString> WebAddressOf(const QString& text) {
    static const QRegularExpression kBlank(QStringLiteral("\\s"));
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kBareHost(
        QStringLiteral("^%1(?::[0-9]{1,5})?(?:[/?#].*)?$").arg(kHostPattern),
        QRegularExpression::DotMatchesEverythingOption);
    const QString address = text.trimmed();
    if (address.isEmpty() || address.contains(kBlank)) return std::nullopt;
    const QRegularExpressionMatch scheme = kScheme.match(address);
    if (scheme.hasMatch() && scheme.captured(2).startsWith(QLatin1String("//")))
        return ReadableWebUrl(address);
    // "firma.cz:8080/cenik" names a port, not a scheme; anything else before a colon does
    // ("mailto:", "file:", a drive letter "C:").
    if (!kBareHost.match(address).hasMatch()) return std::nullopt;
    return ReadableWebUrl("http://" + address);
}

std::optional<QStringList> MailRecipientsOf(const QString& text) {
    static const QRegularExpression kSeparator(QStringLiteral("[,;]"));
    // The local part takes only what the desktop's mail helper carries through to every mail
    // program: for one of them it puts the recipients between apostrophes and separates its fields
    // with "=", so an apostrophe or "=" in an address would end the quoting and add a recipient
    // the user never saw.
    static const QRegularExpression kAddress(
        QStringLiteral("^[\\p{L}\\p{N}_+~-]+(?:\\.[\\p{L}\\p{N}_+~-]+)*@%1$").arg(kHostPattern));
    // The longest address mail systems carry.
    constexpr int kMaxAddress = 254;
    QStringList recipients;
    for (const QString& part : text.split(kSeparator)) {
        const QString address = part.trimmed();
        // A hyphen first would make the mail helper read the address as one of its options.
        if (address.size() > kMaxAddress || address.startsWith(u'-') || !kAddress.match(address).hasMatch())
            return std::nullopt;
        recipients << address;
    }
    return recipients;
}
