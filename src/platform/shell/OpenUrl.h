#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Opens a web, mail or file address with the desktop's program for it, as the shell's "open" does,
// and does not wait. Answers whether the desktop took the address; when it did not, the user has
// been told in a box.
bool OpenUrl(const QString& target);

// The address as the desktop gets it. One without a scheme ("www.firma.cz") is taken the way a
// user would mean it typed into a browser: a web address, or a file when it is a path.
QUrl DesktopUrl(const QString& target);

// What OpenUrl hands the address to; tests replace it.
extern bool (*UrlLauncher)(const QString& target);

// Addresses that come from stored data (a firm's web or e-mail field, written by any station) reach
// the desktop only in a form that cannot name a file, another protocol, an extra recipient or an
// option of the helper.

// The web address to open for what a web field holds, as it was written: http: or https: only; a
// bare host ("www.firma.cz", "firma.cz/cenik") gets "http://" in front. Nothing for another scheme
// (file:, smb:, javascript:, ...), a local path, or a text that reads as no address
// ("http//www.firma.cz").
[[nodiscard]] std::optional<QString> WebAddressOf(const QString& text);

// The recipients an e-mail field holds: one address local@domain, or several separated by "," or
// ";". Nothing when any of them is no plain address: a scheme ("mailto:"), a header ("?", "&"), a
// leading "-" (an option of the mail helper), blanks inside, characters no address has, or an
// apostrophe or "=" in the part before "@", which the mail helper cannot carry.
[[nodiscard]] std::optional<QStringList> MailRecipientsOf(const QString& text);

// What the user hears when a field's value is refused: the field's name and the value.
inline constexpr const char* kNotWebAddress =
    "Hodnotu „%2“ z pole „%1“ nelze otevřít: otevírají se jen internetové stránky (http:// nebo "
    "https://), ne soubory ani jiné druhy adres.";
inline constexpr const char* kNotMailAddress =
    "Hodnota „%2“ z pole „%1“ není platná e-mailová adresa. Zadejte adresu ve tvaru jmeno@firma.cz "
    "(více adres oddělte čárkou), bez předpony „mailto:“, bez znaků „?“, „&“, „'“ a „=“ a bez pomlčky na "
    "začátku.";
