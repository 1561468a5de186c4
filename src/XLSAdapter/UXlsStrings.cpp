/*
 * Reads and writes the Excel string structure: a 1- or 2-byte character count, an option byte, an
 * optional rich-text run count and far-east size, then 8- or 16-bit characters followed by the run
 * and far-east bytes. A string that fits its record is taken in place, optionally as a view on the
 * record's bytes. Otherwise it is gathered piece by piece across CONTINUE records, where each
 * piece may change character width. Only the bytes after the header are kept; Bytes rebuilds the
 * header from the fields when saving. GetStrLen measures a stored string without building one.
 */
#include "XLSAdapter/UXlsStrings.h"

#include <QIODevice>

#include "XLSAdapter/XlsMessages.h"

namespace {

// Reads the characters, which may go on in the next CONTINUE records. A continuation after the
// first character starts with an option byte of its own: the rest may be 16-bit although the
// start was 8-bit (the whole string then becomes 16-bit) or the other way round.
QString ReadStr(const TBaseRecord*& record, int& position, quint8& options, int count) {
    QString text;
    // The count comes from the file, so the reserve is capped.
    text.reserve(std::min(count, 65535));
    bool segmentWide = options & TExcelString::fWide;
    while (text.size() < count) {
        if (position > record->DataSize()) XlsError(XlsMessages::ErrReadingRecord);
        if (position == record->DataSize()) {
            const TBaseRecord* next = record->Continue.get();
            if (!next) XlsError(XlsMessages::ErrReadingRecord);
            // When no character has been read yet, the next record starts with characters and has
            // no option byte.
            if (text.isEmpty()) {
                position = 0;
            } else {
                if (next->DataSize() < 1) XlsError(XlsMessages::ErrReadingRecord);
                segmentWide = quint8(next->Data[0]) & TExcelString::fWide;
                // Once any piece is 16-bit the whole string is, and setting fWide in `options`
                // makes the caller store it 16-bit.
                if (segmentWide) options |= TExcelString::fWide;
                position = 1;
            }
            record = next;
            continue;
        }
        int unit = segmentWide ? 2 : 1;
        // Example: 7 bytes left in a 16-bit piece give 3 characters; the 1 byte then left gives n
        // = 0 on the next pass.
        int n = std::min(count - int(text.size()), (record->DataSize() - position) / unit);
        // Half of a 16-bit character at the end of a record is not a string.
        if (n == 0) XlsError(XlsMessages::ErrReadingRecord);
        const char* p = record->Data.constData() + position;
        for (int i = 0; i < n; ++i)
            text.append(segmentWide ? QChar(quint16(quint8(p[2 * i]) | (quint8(p[2 * i + 1]) << 8)))
                                    : QChar(quint8(p[i])));
        position += n * unit;
    }
    return text;
}

// The 8-bit or 16-bit (low byte first) form of the characters, as they are stored.
QByteArray StoredChars(const QString& text, bool wide) {
    // 8-bit text goes through WideToAnsi; 16-bit text is written as low byte then high byte.
    if (!wide) return WideToAnsi(text);
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[2 * i] = char(text[i].unicode() & 0xFF);
        out[2 * i + 1] = char(text[i].unicode() >> 8);
    }
    return out;
}

}  // namespace

TExcelString::TExcelString(int strLenLength, const TBaseRecord*& record, int& position, bool viewBytes)
    : StrLenLength(quint8(strLenLength)) {
    // The piecewise path below runs only when ReadInPlace finds that part of the string lies past
    // this record.
    if (ReadInPlace(*record, position, viewBytes)) return;
    // A string that goes on in the next records is gathered piece by piece.
    QByteArray buf;
    // Each header field is read into `buf` through ReadMem, and `buf` is cleared before the next,
    // so its first bytes always hold the field just read.
    ReadMem(record, position, strLenLength, &buf);
    StrLen = strLenLength == 1 ? quint8(buf[0]) : GetWord(buf, 0);
    buf.clear();
    ReadMem(record, position, 1, &buf);
    OptionFlags = quint8(buf[0]);
    if (OptionFlags & fRich) {
        buf.clear();
        ReadMem(record, position, 2, &buf);
        NumberRichTextFormats = GetWord(buf, 0);
    }
    quint32 farEastDataSize = 0;
    if (OptionFlags & fFarEast) {
        buf.clear();
        ReadMem(record, position, 4, &buf);
        farEastDataSize = GetLongWord(buf, 0);
    }
    // ReadStr may add fWide to OptionFlags, so StoredChars uses the final width; an 8-bit start
    // with a 16-bit continuation is stored entirely 16-bit.
    QString text = ReadStr(record, position, OptionFlags, StrLen);
    bytes_ = StoredChars(text, OptionFlags & fWide);
    if (OptionFlags & fRich) ReadMem(record, position, 4 * NumberRichTextFormats, &bytes_);
    // The size comes from the file; ReadMem only grows the buffer by what the records hold.
    if (OptionFlags & fFarEast) {
        // The file's far-east size is capped before it is cast to int.
        if (farEastDataSize > 0x7FFFFFF0u) XlsError(XlsMessages::ErrReadingRecord);
        ReadMem(record, position, int(farEastDataSize), &bytes_);
    }
}

bool TExcelString::ReadInPlace(const TBaseRecord& record, int& position, bool viewBytes) {
    // Other count widths are left to the piecewise path.
    if (StrLenLength != 1 && StrLenLength != 2) return false;
    const QByteArray& data = record.Data;
    const qint64 size = data.size();
    qint64 p = position;
    // Every check returns false before any member or `position` changes, so the caller can fall
    // back cleanly; sizes are qint64 so a large far-east size cannot overflow.
    if (p < 0 || p + StrLenLength + 1 > size) return false;
    const quint16 count = StrLenLength == 1 ? quint8(data[int(p)]) : GetWord(data, int(p));
    const quint8 options = quint8(data[int(p + StrLenLength)]);
    p += StrLenLength + 1;
    quint16 runs = 0;
    qint64 farEast = 0;
    if (options & fRich) {
        if (p + 2 > size) return false;
        runs = GetWord(data, int(p));
        p += 2;
    }
    if (options & fFarEast) {
        if (p + 4 > size) return false;
        farEast = GetLongWord(data, int(p));
        p += 4;
    }
    // Example: 5 16-bit characters with 2 runs and no far-east data need 5 * 2 + 4 * 2 = 18 bytes.
    const qint64 stored = qint64(count) * ((options & fWide) ? 2 : 1) + 4 * qint64(runs) + farEast;
    if (p + stored > size) return false;
    StrLen = count;
    OptionFlags = options;
    NumberRichTextFormats = runs;
    const char* at = data.constData() + p;
    // An empty body leaves bytes_ empty; a view shares the record's bytes without copying, so the
    // record must outlive the string.
    if (stored > 0) bytes_ = viewBytes ? QByteArray::fromRawData(at, stored) : QByteArray(at, stored);
    position = int(p + stored);
    return true;
}

TExcelString::TExcelString(int strLenLength, const QString& text) : StrLenLength(quint8(strLenLength)) {
    // A 1-byte count allows at most 255 characters, a 2-byte count at most 65535.
    if ((strLenLength == 1 && text.size() > 255) || text.size() > 0xFFFF)
        XlsError(XlsMessages::ErrInvalidStringRecord);
    StrLen = quint16(text.size());
    // The text is stored 16-bit only when IsWide says it needs to be.
    const bool wide = IsWide(text);
    if (wide) OptionFlags = fWide;
    bytes_ = StoredChars(text, wide);
}

quint32 TExcelString::FarEastDataSize() const {
    // The far-east size is whatever bytes_ holds beyond the characters and the 4-byte runs.
    return (OptionFlags & fFarEast) ? quint32(bytes_.size() - CharsSize() - 4 * NumberRichTextFormats) : 0;
}

int TExcelString::OptionFieldsSize() const {
    return ((OptionFlags & fRich) ? 2 : 0) + ((OptionFlags & fFarEast) ? 4 : 0);
}

// The order is by count width, then option byte, then characters, not by any locale. 16-bit
// strings compare length first, so "b" sorts before "aa"; 8-bit strings compare bytes, with a
// prefix first.
int TExcelString::Compare(const TExcelString& other) const {
    if (StrLenLength != other.StrLenLength) return StrLenLength < other.StrLenLength ? -1 : 1;
    if (OptionFlags != other.OptionFlags) return OptionFlags < other.OptionFlags ? -1 : 1;
    const QByteArrayView a = Chars(), b = other.Chars();
    if (OptionFlags & fWide) {
        if (StrLen != other.StrLen) return StrLen < other.StrLen ? -1 : 1;
        for (qsizetype i = 0; i < a.size(); i += 2) {
            const quint16 x = quint16(quint8(a[i]) | (quint8(a[i + 1]) << 8));
            const quint16 y = quint16(quint8(b[i]) | (quint8(b[i + 1]) << 8));
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

qint64 TExcelString::TotalSize() const {
    // Example: a 1-byte count, 3 8-bit characters and no options give 1 + 1 + 3 = 5.
    qint64 size = StrLenLength + 1 + qint64(StrLen) * ((OptionFlags & fWide) ? 2 : 1);
    if (OptionFlags & fRich) size += 2 + 4 * qint64(NumberRichTextFormats);
    if (OptionFlags & fFarEast) size += 4 + qint64(FarEastDataSize());
    return size;
}

QByteArray TExcelString::Bytes() const {
    if (StrLenLength != 1 && StrLenLength != 2) XlsError(XlsMessages::ErrStrLenLength);
    // The zero-filled header is sized for the count, the option byte and whichever option fields
    // the flags call for; bytes_ follows it.
    QByteArray out(StrLenLength + 1 + OptionFieldsSize(), '\0');
    if (StrLenLength == 1)
        out[0] = char(StrLen);
    else
        SetWord(out, 0, StrLen);
    out[StrLenLength] = char(OptionFlags);
    int pos = StrLenLength + 1;
    if (OptionFlags & fRich) {
        SetWord(out, pos, NumberRichTextFormats);
        pos += 2;
    }
    if (OptionFlags & fFarEast) SetLongWord(out, pos, FarEastDataSize());
    out.append(bytes_);
    return out;
}

void TExcelString::SaveToStream(QIODevice& stream) const {
    QByteArray bytes = Bytes();
    WriteBytes(stream, bytes.constData(), bytes.size());
}

void TExcelString::CopyToBuffer(QByteArray& buffer, int position) const {
    QByteArray bytes = Bytes();
    // The buffer must already have room; only debug builds check it.
    Q_ASSERT(position + bytes.size() <= buffer.size());
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + position);
}

QString TExcelString::Value() const {
    const QByteArrayView chars = Chars();
    // 8-bit characters are Latin-1 code points, matching how ReadStr turns each byte into a QChar.
    if (!(OptionFlags & fWide)) return QString::fromLatin1(chars);
    QString text(StrLen, Qt::Uninitialized);
    for (int i = 0; i < StrLen; ++i)
        text[i] = QChar(quint16(quint8(chars[2 * i]) | (quint8(chars[2 * i + 1]) << 8)));
    return text;
}

// Returns the full stored size from `position`, raising an error if it runs past `data`; with
// `useGivenCount` there is no count field and `givenCount` is used. Example: a 2-byte count of 3,
// option byte 0: 2 + 1 + 3 = 6.
int GetStrLen(bool twoByteCount, const QByteArray& data, int position, bool useGivenCount,
              quint16 givenCount) {
    auto need = [&](qint64 end) {
        if (position < 0 || end > data.size()) XlsError(XlsMessages::ErrReadingRecord);
    };
    qint64 p = position;
    quint16 count = givenCount;
    if (!useGivenCount) {
        need(p + (twoByteCount ? 2 : 1));
        count = twoByteCount ? GetWord(data, int(p)) : quint8(data[int(p)]);
        p += twoByteCount ? 2 : 1;
    }
    need(p + 1);
    quint8 options = quint8(data[int(p)]);
    p += 1;
    qint64 tail = 0;
    if (options & TExcelString::fRich) {
        need(p + 2);
        tail += 4 * qint64(GetWord(data, int(p)));
        p += 2;
    }
    if (options & TExcelString::fFarEast) {
        need(p + 4);
        tail += GetLongWord(data, int(p));
        p += 4;
    }
    p += qint64(count) * ((options & TExcelString::fWide) ? 2 : 1) + tail;
    need(p);
    return int(p - position);
}
