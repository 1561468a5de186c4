#pragma once

#include <QString>
#include <functional>

// Document numbers of the open firm's number series (table `CisRady`): a prefix, the next number
// and a minimum count of digits. Offers draw theirs from the series "NB" when they are first
// saved. Nothing here shows a message: a missing series is answered with an empty number, a series
// at its end with none and the reason, for the caller to tell.

// The series of offers.
inline constexpr const char* kOfferNumberSeries = "NB";

// The largest next number a series may hold, and the characters of an offer's number (`Doklad`):
// a number past either is never given out, as it would be cut or repeated.
inline constexpr int kMaxSeriesNumber = 999999999;
inline constexpr int kDocumentNumberLength = 10;

// What the user is told when a new offer's number cannot be drawn because its series is at its end.
inline constexpr const char* kNumberSeriesUsedUpText =
    "Číselná řada nabídek je vyčerpaná, nabídku nelze uložit s automatickým číslem: další číslo řady "
    "by bylo delší než 10 znaků nebo větší než 999 999 999.\r\rNastavte prefix, další číslo nebo počet míst "
    "řady v nabídce Ostatní / Nastavení programu, na kartě Globální nastavení (Číselná řada nabídek), "
    "nebo na kartě nabídky zrušte automatické číslo a zadejte číslo ručně.";

// How a draw ended.
enum class TNumberDraw { Drawn, NoSeries, UsedUp };

// Prefix, then the number padded with zeros to `digits`, but never more than five zeros: the
// numbers stored by earlier versions were made that way.
QString FormatDocumentNumber(const QString& prefix, qint64 number, int digits);

// Draws the next number of the series: text is the formatted number, prefix the series' prefix and
// number the value taken. When the series does not exist, text is empty and prefix and number are
// left alone. Two stations drawing at the same moment never get the same number. A series at its end
// (the number past kMaxSeriesNumber or the text longer than kDocumentNumberLength) gives no number,
// stays as it is and answers UsedUp; `text` is then empty too.
TNumberDraw NextDocumentNumber(const QString& series, QString& prefix, int& number, QString& text);

// Whether the open firm has the series, so that a document can be numbered from it.
[[nodiscard]] bool NumberSeriesExists(const QString& series);

// Runs between reading the series and raising its number; tests let another station draw there.
extern std::function<void()> NumberSeriesAfterRead;
