#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "XLSAdapter/UXlsBaseRecords.h"

// A BIFF8 unicode string: count, option byte, optional rich-text runs and far-east data, and the
// characters as bytes or as 16-bit units. Runs and far-east data are carried unchanged.
// A workbook's string table holds tens of thousands of these, so a string is its counts and one
// byte array with what follows them in the file (characters, runs, far-east data), which may view
// the bytes it was read from instead of copying them.
class TExcelString {
public:
    enum : quint8 { fWide = 0x01, fFarEast = 0x04, fRich = 0x08 };

    // Reads the string at `position` of a record chain; record and position end after it. With
    // `viewBytes` a string that lies whole in one record points into that record's payload, which
    // the caller keeps alive (and unchanged) as long as the string.
    TExcelString(int strLenLength, const TBaseRecord*& record, int& position, bool viewBytes = false);
    // A plain string from text; 16-bit only when some character needs it.
    TExcelString(int strLenLength, const QString& text);

    quint8 StrLenLength = 2;
    quint8 OptionFlags = 0;
    quint16 StrLen = 0;
    quint16 NumberRichTextFormats = 0;

    // The characters as stored: a byte each, or two (low byte first) in a 16-bit string.
    QByteArrayView Chars() const { return QByteArrayView(bytes_).first(CharsSize()); }
    quint32 FarEastDataSize() const;
    // Count width, then options, then characters (8-bit ordinally, 16-bit by length then units);
    // runs and far-east data play no part.
    int Compare(const TExcelString& other) const;
    qint64 TotalSize() const;
    void SaveToStream(QIODevice& stream) const;
    void CopyToBuffer(QByteArray& buffer, int position) const;
    QString Value() const;
    // The whole string as it is stored.
    QByteArray Bytes() const;

private:
    // The characters, then the rich-text runs (4 bytes each), then the far-east data.
    QByteArray bytes_;

    qsizetype CharsSize() const { return qsizetype(StrLen) * ((OptionFlags & fWide) ? 2 : 1); }
    // The size of the option fields between the count and the characters.
    int OptionFieldsSize() const;
    bool ReadInPlace(const TBaseRecord& record, int& position, bool viewBytes);
};

// The byte size of a string starting at `position` of a payload (the count is read there unless
// one is given). A string running past the payload raises "Error reading record".
int GetStrLen(bool twoByteCount, const QByteArray& data, int position, bool useGivenCount,
              quint16 givenCount);
