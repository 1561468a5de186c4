#pragma once

#include <QString>
#include <stdexcept>

// The library's messages. A failure's text reaches the user as it stands (an export's error box
// quotes it), so every text is Czech; the placeholders are filled with QString::arg.
namespace XlsMessages {
inline constexpr const char* ErrInvalidFile = "Soubor \"%1\" není platný sešit.";
inline constexpr const char* ErrCantReadFile = "Soubor \"%1\" nelze přečíst.";
inline constexpr const char* ErrCantOpenStream = "V sešitu chybí datový proud \"%1\".";
inline constexpr const char* ErrCantFindFile = "Soubor \"%1\" nebyl nalezen.";
inline constexpr const char* ErrExcelInvalid = "Záznamy sešitu nelze přečíst, soubor je poškozený.";
inline constexpr const char* ErrReadingRecord = "Záznam sešitu nelze přečíst.";
inline constexpr const char* ErrFileIsPasswordProtected = "Sešit je chráněný heslem.";
inline constexpr const char* ErrWrongExcelVersion =
    "Šablona je uložená v nepodporované verzi formátu MS Excel.";
inline constexpr const char* ErrTwoContinues = "Záznam sešitu má víc než jedno pokračování.";
inline constexpr const char* ErrInvalidRecordId = "Záznam sešitu s označením 0x%1 není platný.";
inline constexpr const char* ErrTooManyEntries =
    "Příliš mnoho položek jednoho druhu v sešitu (%1, nejvýše %2).";
inline constexpr const char* ErrCantWrite = "Výstupní soubor nelze zapsat.";
inline constexpr const char* ErrInvalidStringRecord = "Text v sešitu není platný.";
inline constexpr const char* ErrStrLenLength = "Délka textu v sešitu musí mít 1 nebo 2 bajty.";
inline constexpr const char* ErrStringTooLarge = "Text je pro buňku sešitu příliš dlouhý.";
inline constexpr const char* ErrRefsShouldBePositive = "Počet odkazů v sešitu musí být kladný.";
inline constexpr const char* ErrInvalidRow = "Neplatný řádek sešitu (%1).";
inline constexpr const char* ErrInvalidColumn = "Neplatný sloupec sešitu (%1).";
inline constexpr const char* ErrDupRow = "Řádek sešitu je zapsán dvakrát.";
inline constexpr const char* ErrMissingRow = "V sešitu chybí záznam řádku %1.";
inline constexpr const char* ErrRowMissing = "Počet záznamů řádků sešitu neodpovídá jeho buňkám.";
inline constexpr const char* ErrInvalidCellValue = "Neplatná hodnota buňky: \"%1\".";
inline constexpr const char* ErrInvalidErrorCode = "Neplatný chybový kód buňky: \"%1\".";
inline constexpr const char* ErrTokenNotSupported = "Vzorec v sešitu obsahuje nepodporovanou část (0x%1).";
inline constexpr const char* ErrFormulaNotSupported =
    "Vzorec na řádku %1, ve sloupci %2 není podporován (část 0x%3).";
inline constexpr const char* ErrBadName = "Chyba v názvu v sešitu: \"%1\" (část 0x%2).";
inline constexpr const char* ErrShrFmlaNotFound = "Sdílený vzorec sešitu nebyl nalezen.";
inline constexpr const char* ErrBadChartFormula = "Chyba ve vzorci grafu (část 0x%1).";
inline constexpr const char* ErrBadCondFmt = "Chyba v podmíněném formátu (část 0x%1).";
inline constexpr const char* ErrInvalidCF = "Podmíněný formát v sešitu není platný.";
inline constexpr const char* ErrTooManyPageBreaks = "List má příliš mnoho ručních zalomení stránek.";
inline constexpr const char* ErrSectionNotLoaded = "Část sešitu není načtena.";
inline constexpr const char* ErrInvalidSheetNo = "Neplatné číslo listu \"%1\", musí být od %2 do %3.";
inline constexpr const char* ErrBadCopyRows = "Řádky sešitu nelze zkopírovat: rozsah leží mimo list.";
inline constexpr const char* ErrDuplicatedSheetName = "List s názvem %1 již v sešitu existuje.";
inline constexpr const char* ErrIndexOutOfRange = "Index \"%1\" vlastnosti \"%2\" není v rozsahu %3-%4.";
// A report longer than one sheet: the rows it would need and the rows a sheet has.
inline constexpr const char* ErrSheetRowLimit =
    "Sestava by na jednom listu sešitu potřebovala %1 řádků, list sešitu MS Excel (XLS) jich však pojme "
    "nejvýše %2. Omezte rozsah exportu (např. na vybrané listy nebo skupiny ceníku).";
}  // namespace XlsMessages

// Every failure of the library is one of these, carrying one of the messages above.
class EExcelException : public std::runtime_error {
public:
    explicit EExcelException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// An unsupported formula token; the library replaces it by a message that names the place.
class ETokenException : public EExcelException {
public:
    ETokenException(const QString& message, int tokenId) : EExcelException(message), TokenId(tokenId) {}
    int TokenId;
};

// A count as the messages show it: "65 536".
QString XlsCountText(qint64 count);

// Raises one of the messages, with its placeholders filled in order.
[[noreturn]] void XlsError(const char* message);
template <typename... Args>
[[noreturn]] void XlsError(const char* message, const Args&... args) {
    QString text = QString::fromUtf8(message);
    ((text = text.arg(args)), ...);
    throw EExcelException(text);
}
