/*
 * Turns what a dBase table says of its code page into an iconv name, decodes its text bytes in
 * that page, and checks its header against the file's size before records are read. DbfCodePage's
 * answer is what DecodeDbfText expects, and DbfRecordsFault tells the reader how many records
 * exist to read.
 */
#include "platform/files/DbfText.h"

#include <iconv.h>

#include <algorithm>

#include "platform/text/Cp1250.h"

QByteArray DbfCodePage(const char* described) {
    const QByteArray text = QByteArray(described ? described : "").trimmed().toUpper();
    if (text.startsWith("LDID/")) {
        // The part after "LDID/" is read as a decimal number and matched against hex cases, so
        // "LDID/87" gives 87, which is 0x57, and returns WINDOWS-1252.
        switch (text.mid(5).toInt()) {
            case 0x01:
                return "CP437";
            case 0x02:
                return "CP850";
            case 0x03:
            case 0x57:
                return "WINDOWS-1252";
            // The Central European DOS code page under the names the dBase and FoxPro
            // programs of Czech, Hungarian and Polish users gave it.
            case 0x1F:
            case 0x22:
            case 0x23:
            case 0x40:
            case 0x64:
            case 0x87:
                return "CP852";
            case 0x65:
                return "CP866";
            case 0xC8:
                return "WINDOWS-1250";
            case 0xC9:
                return "WINDOWS-1251";
            default:
                return "WINDOWS-1250";
        }
    }
    if (text.isEmpty()) return "WINDOWS-1250";
    bool number = false;
    const int page = text.toInt(&number);
    // "852" becomes "CP852", but "1250" becomes "WINDOWS-1250" so that DecodeDbfText uses its own
    // decoder rather than iconv; any other name comes back trimmed and upper-cased.
    if (number) return page == 1250 ? "WINDOWS-1250" : "CP" + QByteArray::number(page);
    return text;
}

QString DecodeDbfText(const QByteArray& codePage, const QByteArray& bytes) {
    if (codePage == "WINDOWS-1250") return DecodeCp1250(bytes);
    iconv_t cd = iconv_open("UTF-8", codePage.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) return DecodeCp1250(bytes);
    // The output buffer leaves four UTF-8 bytes for each input byte, plus four more.
    QByteArray in = bytes, out(bytes.size() * 4 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    while (inLeft > 0) {
        // A result other than -1 means the rest of the input was converted; after -1 the loop
        // steps past one byte and converts again.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) break;
        // A byte the code page lacks is skipped rather than ending the text.
        ++inp;
        --inLeft;
    }
    iconv_close(cd);
    // The text's length is the buffer's size minus the room iconv left unused.
    return QString::fromUtf8(out.constData(), out.size() - static_cast<qsizetype>(outLeft));
}

std::optional<QString> DbfRecordsFault(DBFHandle dbf, qint64 fileSize, qint64& readable) {
    readable = 0;
    const int recordLength = dbf->nRecordLength;
    int fieldsEnd = 1;  // the deletion mark before the first column
    for (int f = 0; f < dbf->nFields; ++f)
        fieldsEnd = std::max(fieldsEnd, dbf->panFieldOffset[f] + dbf->panFieldSize[f]);
    if (recordLength <= 0 || fieldsEnd > recordLength)
        return QString::fromUtf8(
                   "hlavička udává délku záznamu %1 bajtů, do které se sloupce tabulky (%2 bajtů) "
                   "nevejdou.")
            .arg(recordLength)
            .arg(fieldsEnd);
    const qint64 stated = dbf->nRecords;
    // Example: header 65, record 10, file 1066 gives a body of 1001 and room for 100 records; the
    // one byte left over is the end mark. A stated count of 120 then yields 100 readable records.
    const qint64 body = std::max<qint64>(0, fileSize - dbf->nHeaderLength);
    const qint64 room = body / recordLength;
    if (stated > 0 && room == 0)
        return QString::fromUtf8(
                   "hlavička udává počet záznamů %1 po %2 bajtech, ale soubor nemá místo ani "
                   "pro jeden záznam.")
            .arg(stated)
            .arg(recordLength);
    // What follows the last whole record is at most the end-of-file mark.
    if (room < stated && body % recordLength > 1)
        return QString::fromUtf8("záznam č. %1 je neúplný, soubor končí uprostřed něj.").arg(room + 1);
    readable = std::max<qint64>(0, std::min(stated, room));
    return std::nullopt;
}
