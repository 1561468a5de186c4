#pragma once

#include <shapefil.h>

#include <QByteArray>
#include <QString>
#include <optional>

// The text of dBase tables: the code page a table keeps it in, and its decoding. Every reader of
// dBase tables decodes through here, so a table reads the same wherever the program opens it. The
// page is taken from what the table says of itself, never guessed from its bytes.

// The iconv name of a table's code page from what shapelib reports of it: its language byte
// ("LDID/200"), or the text of the code-page file beside it, a name or a bare number ("852");
// windows-1250 when it names neither, as the tables of Czech programs mostly are.
[[nodiscard]] QByteArray DbfCodePage(const char* described);

// The bytes read in the code page given (an iconv name, as DbfCodePage gives it). A byte the page
// lacks is skipped; a page iconv does not know reads as windows-1250.
[[nodiscard]] QString DecodeDbfText(const QByteArray& codePage, const QByteArray& bytes);

// The records of a dBase table that can be read, from what its header says (the length of a record,
// where its columns end, the count of records) and the size of the file: a count larger than the
// whole records the file holds is only a count not brought up to date, and the records there are
// read. A header whose record cannot hold its columns, a count where the file has room for no
// record, or a file that ends inside a record is damaged: the Czech reason, which names the record
// where it shows, is given instead, and `readable` is then 0.
[[nodiscard]] std::optional<QString> DbfRecordsFault(DBFHandle dbf, qint64 fileSize, qint64& readable);
