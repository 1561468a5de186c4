#pragma once

// What a stored text may hold, character by character: the one rule that a field the user types
// into and a run that stores texts read from a file keep alike, so that a text is the same whichever
// way it came. Nothing here knows columns or their lengths.

#include <QString>

// A text of one line, or a memo (which keeps its tabs and line breaks).
enum class TTextKind { Line, Memo };

// C0 and C1 control characters and DEL: nothing a field shows, and a NUL ends the text for many a
// reader of a file.
constexpr bool IsControlChar(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The byte-order mark, an invisible character that another program's text may carry along when it
// is pasted or read: readers drop it at a text's start, so a text holding it would not read back as
// it went in, and nothing shows where it stands.
constexpr char16_t kByteOrderMark = 0xFEFF;

// The text with what its kind may not hold left out: a broken character (half of a surrogate pair),
// the byte-order mark and every control character, but a memo's tabs and line breaks. In one line a tab or a
// line break becomes a blank, so that words it kept apart stay apart. `cleaned` (when given) tells whether
// anything was left out or made a blank. The text is read from its start only: the cleaned start of
// a text is the start of the cleaned text.
QString CleanText(const QString& text, TTextKind kind, bool* cleaned = nullptr);
