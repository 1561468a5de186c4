#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/text/CleanText.h"
#include "platform/ui/NumericEntry.h"

class TCurrencyEdit;

// The limits of what the firm stores, said once, and the one gate a value passes before it is
// written: a field a user types into takes its rule from here, and a run that reads values from a
// file (an import, a transfer, the accounting import) asks the same questions of every value before
// it writes anything. Nothing here writes, shows a window or changes a value: a value is taken as it
// is or refused with the Czech sentence that says why.

// What a stored number is, as far as its limits go.
enum class TValueKind {
    Amount,    // money: a price, a total, a line: a finite number within the amount range
    Quantity,  // a count of units: kept as amounts are, so within the same range
    VatRate,   // a VAT rate: from none of the base to the whole of it, 0–100 %
    Percent,   // a margin or a level's percentage: any finite number a two-decimal field can name
    Discount,  // an item's discount: up to the whole price, 100 %
    // A rabat typed or set: the share of the sale price that is not purchase price, up to the whole
    // of it, 100 % (which gives a sale price of 0); more would price the item below nothing.
    Rabat,
    // A margin or a rabat the program computes from a purchase and a sale price: as far from 0 as
    // the ratio of two amounts in range, whatever a user may type.
    PriceRatio,
};

// The farthest from 0 a margin or rabat computed from two amounts in range lies: the largest amount
// over the smallest (99 999 999 999,9999 over 0,0001) in per cent, and the 100 a rabat adds.
inline constexpr long double kMaxPriceRatio = 1e17L;

// The rule of a field that holds a number of `kind` with `decimals` places.
TNumberRule NumberRuleOf(TValueKind kind, int decimals);

// Gives a number field the limits of `kind` at its decimals: what the user may type there.
void LimitField(TCurrencyEdit& field, TValueKind kind);
// Lets a number field keep what the program computes into it within the limits of `kind`, though
// the user could not type it there (a margin of two prices far apart).
void KeepComputed(TCurrencyEdit& field, TValueKind kind);

// Why a number of `kind` cannot be stored, in a Czech sentence that names the number, or nothing
// when it can. A number that is no number at all (NaN, infinity) is refused whatever its kind.
std::optional<QString> NumberFault(TValueKind kind, long double value);

// The same for a value as it comes from a source: a number, a text that must read as a number, or
// NULL. NULL is refused: a run that meant "no value" decides that before it asks.
std::optional<QString> NumberFault(TValueKind kind, const QVariant& value);

// Why a date cannot be stored (an OLE date, days since 30.12.1899), or nothing when it can: it must
// be a finite number of a day between 1.1.100 and 31.12.9999.
std::optional<QString> DateFault(double oleDate);
std::optional<QString> DateFault(QDate date);

// A text made fit for a column. A one-line text holds no control characters (a tab or a line break
// becomes a blank, the others are left out); a memo keeps its tabs and line breaks. A broken
// character (half of a surrogate pair) is left out. A text longer than its column is cut at the
// last whole character that fits: never inside a surrogate pair or before a combining mark, so what
// is stored is always text the column can give back as it went in.
struct TFittedText {
    QString Text;
    bool Cut = false;      // characters past the column were left out
    bool Cleaned = false;  // control or broken characters were left out or made blanks
    bool Changed() const { return Cut || Cleaned; }
};
// `maxLength` is the column's length in characters (UTF-16 units, as the column counts them); 0 or
// less for a text of no limit.
TFittedText FitText(const QString& text, int maxLength, TTextKind kind);

// What was done to a text, for a protocol line: "zkrácen na 50 znaků", "vynechány řídicí znaky", or
// both joined; empty when nothing was.
QString FittedTextNote(const TFittedText& fitted, int maxLength);

// ---- the columns of the firm database ------------------------------------------------------------

// What a column of the firm database holds, as far as the gate goes: its length from the declared
// type of the firm's structure, and the kind of a number column from the table below it. A run that
// writes rows read from a file (the transfer, the accounting import) asks this of every value.
enum class TColumnContent {
    Other,   // a key, a count, a yes/no, a picture: the engine's own types keep them
    Number,  // Kind says which
    // A whole number: a choice, an order, a count or a link, as a Long Integer holds it. The engine
    // keeps a fraction or an infinity given to such a column as it is, and a reader by the declared
    // type turns it into a whole number silently, so the gate must see the value as stored.
    Whole,
    Date,  // an OLE date
    Text,  // TextKind and MaxLength say how long and what it may hold
    // A yes/no, which the program stores as 1 or 0. The engine keeps any number given to such a
    // column, and a reader by the declared type makes yes or no of it silently (0,5 reads as no, 2 as
    // yes), so the gate must see the value as stored.
    YesNo,
};
struct TColumnLimit {
    TColumnContent Content = TColumnContent::Other;
    TValueKind Kind = TValueKind::Amount;
    TTextKind TextKind = TTextKind::Line;
    int MaxLength = 0;  // characters of a one-line text column; 0 for a memo
    // The column holds numbers only: an amount, a date, a key, a count or a yes/no. The engine keeps
    // a text given to such a column as the text, and a reader that converts by the declared type
    // makes 0 of it, so the gate must be asked with the value as the file stores it.
    bool Numeric = false;
};
// The limit of a column of the firm's structure; Other for a column it does not know.
TColumnLimit FirmColumnLimit(const QString& table, const QString& column);

// Whether the value is a number as the data layer reads one (a yes/no too), not a text or bytes.
bool IsNumberValue(const QVariant& value);

// Why the value cannot be stored in the column, in a Czech sentence, or nothing when it can. NULL
// can: every column of the firm may be empty. A text is refused, never cut: longer than its column,
// or holding control characters a one-line column never holds (a memo keeps tabs and line breaks),
// or a broken character; a mark U+FEFF inside it is kept, as the firm's own texts may hold one. A text or
// binary value in a column of numbers is refused as no number.
std::optional<QString> ColumnValueFault(const TColumnLimit& limit, const QVariant& value);

// Whether a card's name (of an address, a contact, a sheet, a group, an item) is given: blanks
// alone name nothing, so they are refused as an empty name is. Only what a card is about to save is
// asked; a name the firm already holds, however it came there, is kept and carried as it stands.
bool NameGiven(const QString& name);

// A value as a refusal names it: a number as the program writes it ("1E20", "1E308", "nekonečno"),
// a text in quotes, its start only when it is long ("„AAAA…“ (304 znaků)"), a date as a date.
QString ValueText(const QVariant& value, TColumnContent content = TColumnContent::Other);
