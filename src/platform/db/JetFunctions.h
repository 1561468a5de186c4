#pragma once

struct sqlite3;

// Registers on a connection what Jet SQL needs beyond the engine: the Jet functions under
// their "jet_" names (see the translator), a Unicode LIKE and the collation JET.
// Returns an SQLite result code.
int RegisterJetFunctions(sqlite3* db);

// What the SQL function text_fault(x) answers for a text, by its bytes as the file stores them
// (NULL for a value that is no text): whether they are UTF-8 as a converter writes it, and whether
// they begin with the invisible mark U+FEFF, which readers drop there.
enum class TTextFault { None = 0, NotUtf8 = 1, ByteOrderMark = 2 };
