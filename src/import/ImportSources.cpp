// The import sources. Everything a source gives is read into memory at once and the file let go,
// so a source held open elsewhere is never locked by the import and a run never sees it change.
// Text files are the exception: they may be far larger than memory, so their rows are read from
// the file as the run asks for them, and a file that changed meanwhile ends the run with an error
// instead of being read half old, half new.
#include "import/ImportSources.h"

#include <shapefil.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "XLSAdapter/UExcelAdapter.h"
#include "XLSAdapter/XLSAdapter.h"
#include "core/CommonUtils.h"
#include "core/ValueLimits.h"
#include "import/ImportDefinition.h"
#include "platform/files/DbfText.h"
#include "platform/text/Cp1250.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/SharedText.h"

qint64 TextReadBlockSize = qint64(1) << 20;

namespace {

const char* const kColumnMissing = "Sloupec \"%1\" ve zdrojové tabulce neexistuje.";
const char* const kNotANumber = "Hodnota \"%1\" není platné číslo.";
const char* const kFileUnreadable = "Soubor \"%1\" nelze otevřít pro čtení.";
const char* const kTableMissing = "Tabulka \"%1\" ve zdroji neexistuje.";
const char* const kMdbToolFailed = "Program %1 nedokázal přečíst databázi \"%2\".";
const char* const kMemoFileMissing = "K tabulce \"%1\" chybí soubor poznámek (.dbt nebo .fpt).";
const char* const kMemoDamaged = "Soubor poznámek \"%1\" je poškozený.";
const char* const kFileChanged = "Soubor \"%1\" se během importu změnil.";
const char* const kFileDamaged = "Soubor \"%1\" je poškozený: %2";
const char* const kUnclosedQuote = "uvozovky otevřené ve zdroj. řádku č. %1 se do konce souboru neuzavřou.";
const char* const kUnclosedQuoteHeader = "uvozovky otevřené v řádku nadpisů se do konce souboru neuzavřou.";
const char* const kDbfNoTable = "jeho hlavička nepopisuje tabulku dBase.";
const char* const kCellDate = "zdroj. řádek č. %1, sloupec \"%2\": %3";

[[noreturn]] void Fail(const char* text, const QString& arg) {
    throw EImportSourceError(QString::fromUtf8(text).arg(arg));
}
[[noreturn]] void Fail(const char* text, const QString& arg1, const QString& arg2) {
    throw EImportSourceError(QString::fromUtf8(text).arg(arg1, arg2));
}
[[noreturn]] void Damaged(const QString& path, const QString& what) {
    throw EImportSourceDamaged(QString::fromUtf8(kFileDamaged).arg(QDir::toNativeSeparators(path), what));
}

// --- text files

// A text file is read block by block and never held whole: a price list of millions of lines
// needs no more memory than one of a few lines.
//
// The rules stay those of the whole text: it is UTF-8 when all its bytes are valid UTF-8, else
// windows-1250, so a first pass checks the bytes before a field is read; a byte-order mark at its
// start is no text. The characters that shape the records (quotes, separators, line ends) are ASCII,
// which both encodings keep as they are and which no UTF-8 sequence of several bytes contains, so
// the first pass counts the records of the text in whichever encoding it turns out to be.
enum class TTextEncoding { Utf8, Cp1250 };

// Where a block of bytes may end without cutting a UTF-8 sequence in two: before a lead byte among
// its last three bytes whose sequence runs past the end. Each block then decodes on its own, and a
// sequence broken in the file is still broken in its block.
qsizetype Utf8CutPoint(const QByteArray& block) {
    const qsizetype n = block.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(block[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// The bytes of a text file, from its start, block by block.
class TTextBlocks {
public:
    explicit TTextBlocks(const QString& path) : file_(path) {
        // Read in blocks already: a buffer of the file's own would only copy them once more.
        if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            Fail(kFileUnreadable, QDir::toNativeSeparators(path));
    }
    // The next block into `block`, whose memory is reused; empty when all its bytes begin a
    // sequence that goes on in the next block. False at the end of the file.
    bool Next(QByteArray& block) {
        // The mark is judged on the first three bytes, however small the blocks.
        const qint64 want = std::max<qint64>(TextReadBlockSize, started_ ? 1 : 3);
        const qsizetype had = carry_.size();
        block.resize(had + want);
        std::copy(carry_.cbegin(), carry_.cend(), block.data());
        carry_.clear();
        const qint64 got = file_.read(block.data() + had, want);
        if (got < 0) Fail(kFileUnreadable, QDir::toNativeSeparators(file_.fileName()));
        block.resize(had + got);
        if (!started_) {
            started_ = true;
            if (block.startsWith("\xEF\xBB\xBF")) block.remove(0, 3);
            if (block.isEmpty()) return got > 0 && Next(block);
        }
        if (block.isEmpty()) return false;
        if (!file_.atEnd()) {
            const qsizetype cut = Utf8CutPoint(block);
            carry_ = block.sliced(cut);
            block.truncate(cut);
        }
        return true;
    }

private:
    QFile file_;
    QByteArray carry_;  // the start of a sequence that the last block cut
    bool started_ = false;
};

// Decodes blocks in the text's encoding; a UTF-8 decoder remembers whether any block was invalid.
class TTextDecoder {
public:
    explicit TTextDecoder(TTextEncoding encoding)
        : encoding_(encoding), utf8_(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless) {}
    QString Decode(const QByteArray& block) {
        return encoding_ == TTextEncoding::Utf8 ? utf8_.decode(block) : DecodeCp1250(block);
    }
    bool Valid() const { return !utf8_.hasError(); }

private:
    TTextEncoding encoding_;
    QStringDecoder utf8_;
};

// RFC 4180 records of a text, read one at a time from the pieces that `more` hands on: quoted
// fields may hold the delimiter, doubled quotes and line breaks, a quote within a field that has
// begun is a character like any other, and a blank line is no record. A record's fields, quotes
// resolved, stand one after another in one text with the places (start, length) of each, so a
// record of any number of fields costs two buffers that the next record reuses. Records that are
// only counted keep no text: their fields are all empty.
using TFieldPlace = std::pair<uint32_t, uint32_t>;
enum class TRecordText { Kept, Counted };
class TTextRecords {
public:
    // Puts the next piece of the text into its argument; false when the text has ended.
    using TMore = std::function<bool(QString&)>;
    TTextRecords(QChar delimiter, TMore more, TRecordText text = TRecordText::Kept)
        : delimiter_(delimiter), more_(std::move(more)), keepText_(text == TRecordText::Kept) {}

    // Reads the next record; false at the end of the text.
    bool Next() {
        // Emptied, not cleared: a cleared text would let its memory go, and the next record
        // would take it again, piece by piece.
        record_.resize(0);
        fields_.clear();
        fieldAt_ = 0;
        // At the end the last piece stays read to its end, so that asking again finds nothing.
        while (!Scan()) {
            if (!more_(text_)) return EndOfText();
            at_ = 0;
        }
        return true;
    }
    const QString& RecordText() const { return record_; }
    const std::vector<TFieldPlace>& Fields() const { return fields_; }
    // Whether the text ended inside a quoted field: the rest of the file went into that one field.
    bool UnclosedQuote() const { return unclosed_; }
    QStringList FieldTexts() const {
        QStringList texts;
        for (const auto& [at, size] : fields_) texts << record_.sliced(at, size);
        return texts;
    }

private:
    // Characters of the current field, quotes resolved.
    void Take(const QChar* from, qsizetype count) {
        fieldText_ = true;
        if (keepText_) record_.append(from, count);
    }
    void EndField() {
        fields_.emplace_back(static_cast<uint32_t>(fieldAt_),
                             static_cast<uint32_t>(record_.size() - fieldAt_));
        fieldAt_ = record_.size();
        fieldText_ = false;
    }
    bool EndRecord() {
        EndField();
        fieldStarted_ = any_ = false;
        return true;
    }
    // A record begun at the end of the text ends there; a quote still open is told by UnclosedQuote.
    bool EndOfText() {
        // A quote seen last closes the field; an open one at the end never closed.
        if (quoted_ && !quoteSeen_) unclosed_ = true;
        quoted_ = quoteSeen_ = false;
        return (any_ || fieldText_) && EndRecord();
    }

    // Reads on in the current piece; true when a record has ended in it.
    bool Scan() {
        const QChar* const t = text_.constData();
        const qsizetype n = text_.size();
        for (qsizetype i = at_; i < n; ++i) {
            const QChar c = t[i];
            if (quoteSeen_) {
                // The quote before was either a doubled one or the end of the quoted text: only
                // this character tells, and it may stand in the next piece.
                quoteSeen_ = false;
                if (c == u'"') {
                    Take(&c, 1);
                    continue;
                }
                quoted_ = false;
            } else if (quoted_) {
                if (c == u'"') {
                    quoteSeen_ = true;
                    continue;
                }
                // The quoted text up to the next quote goes in at once.
                qsizetype j = i + 1;
                while (j < n && t[j] != u'"') ++j;
                Take(t + i, j - i);
                i = j - 1;
                continue;
            }
            if (c == u'"' && !fieldStarted_) {
                quoted_ = fieldStarted_ = any_ = true;
            } else if (c == delimiter_) {
                EndField();
                fieldStarted_ = false;
                any_ = true;
            } else if (c == u'\r' || c == u'\n') {
                // The LF of a CR LF is a blank line of its own, which ends nothing.
                if (any_ || fieldText_) {
                    at_ = i + 1;
                    return EndRecord();
                }
            } else {
                // The plain text up to the next delimiter or line end goes in at once.
                qsizetype j = i + 1;
                while (j < n && t[j] != delimiter_ && t[j] != u'\r' && t[j] != u'\n') ++j;
                Take(t + i, j - i);
                i = j - 1;
                fieldStarted_ = any_ = true;
            }
        }
        at_ = n;
        return false;
    }

    const QChar delimiter_;
    TMore more_;
    const bool keepText_;
    QString text_;  // the current piece
    qsizetype at_ = 0;
    QString record_;
    std::vector<TFieldPlace> fields_;
    qsizetype fieldAt_ = 0;
    bool fieldText_ = false;  // the current field has characters
    bool quoted_ = false, quoteSeen_ = false, fieldStarted_ = false, any_ = false;
    bool unclosed_ = false;
};

// The records of a text file, its blocks decoded in the given encoding.
class TTextFileRecords : public TTextRecords {
public:
    TTextFileRecords(const QString& path, TTextEncoding encoding, QChar delimiter,
                     TRecordText text = TRecordText::Kept)
        : TTextRecords(
              delimiter, [this](QString& piece) { return More(piece); }, text),
          blocks_(path),
          decoder_(encoding) {}
    // Whether every block decoded so far was valid (meaningful for UTF-8 only).
    bool Valid() const { return decoder_.Valid(); }

private:
    bool More(QString& text) {
        if (!blocks_.Next(block_)) return false;
        text = decoder_.Decode(block_);
        return true;
    }
    TTextBlocks blocks_;
    TTextDecoder decoder_;
    QByteArray block_;
};

// The records of a text in memory.
class TStringRecords : public TTextRecords {
public:
    TStringRecords(const QString& text, QChar delimiter)
        : TTextRecords(delimiter, [this](QString& piece) { return More(piece); }), text_(text) {}

private:
    bool More(QString& piece) {
        if (given_) return false;
        given_ = true;
        piece = text_;
        return true;
    }
    QString text_;
    bool given_ = false;
};

// The separator that splits the first record into the most fields: ";" before "," before tab.
template <class FirstRecordFields>
QChar ChooseDelimiter(FirstRecordFields&& firstRecordFields) {
    QChar best = u';';
    qsizetype most = -1;
    for (QChar d : {QChar(u';'), QChar(u','), QChar(u'\t')}) {
        const qsizetype count = firstRecordFields(d);
        if (count > most) {
            most = count;
            best = d;
        }
    }
    return best;
}

// What the first pass learns of a text file.
struct TTextShape {
    TTextEncoding encoding = TTextEncoding::Utf8;
    QChar delimiter = u';';
    qint64 records = 0;  // the header included
};

TTextShape ShapeOfTextFile(const QString& path) {
    TTextShape shape;
    shape.delimiter = ChooseDelimiter([&path](QChar d) {
        TTextFileRecords records(path, TTextEncoding::Utf8, d);
        return records.Next() ? static_cast<qsizetype>(records.Fields().size()) : 0;
    });
    TTextFileRecords records(path, TTextEncoding::Utf8, shape.delimiter, TRecordText::Counted);
    while (records.Next()) ++shape.records;
    // The quote opened in the last record, which then swallowed every line after it: read on, the
    // file would give a name holding the next columns and line breaks, and no prices.
    if (records.UnclosedQuote())
        Damaged(path, shape.records <= 1 ? QString::fromUtf8(kUnclosedQuoteHeader)
                                         : QString::fromUtf8(kUnclosedQuote).arg(shape.records - 1));
    shape.encoding = records.Valid() ? TTextEncoding::Utf8 : TTextEncoding::Cp1250;
    return shape;
}

TTextEncoding EncodingOfTextFile(const QString& path) {
    TTextBlocks blocks(path);
    TTextDecoder decoder(TTextEncoding::Utf8);
    QByteArray block;
    while (blocks.Next(block)) decoder.Decode(block);
    return decoder.Valid() ? TTextEncoding::Utf8 : TTextEncoding::Cp1250;
}

}  // namespace

QChar TextDelimiter(const QString& text) {
    return ChooseDelimiter([&text](QChar d) {
        TStringRecords records(text, d);
        return records.Next() ? static_cast<qsizetype>(records.Fields().size()) : 0;
    });
}

namespace {

// Columns without a name get the names the text and spreadsheet drivers give them: F1, F2, ...
QStringList NamedColumns(const QStringList& header) {
    QStringList names;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header[i].trimmed();
        names << (name.isEmpty() ? "F" + QString::number(i + 1) : name);
    }
    return names;
}

// --- text files: the connection is the folder, each file in it a table

class TTextSource : public TImportSource {
public:
    explicit TTextSource(const QString& folder) : folder_(folder) {}
    QStringList TableNames() override {
        QStringList names;
        for (const QFileInfo& f : QDir(folder_).entryInfoList({"*.csv", "*.txt"}, QDir::Files))
            names << TextTableName(f.fileName());
        return names;
    }
    QStringList ColumnNames(const QString& table) override { return ReadTable(table)->Columns; }
    std::unique_ptr<TImportRows> ReadTable(const QString& table) override {
        return ReadTextFile(TableFileName(folder_, table, TImportSourceKind::Text));
    }

private:
    QString folder_;
};

// --- dBase tables through shapelib

// The memo file of a dBase table, which holds the text of its memo columns: dBase III and IV keep
// it in "name.dbt", FoxPro in "name.fpt". A memo column of a record holds only the number of the
// memo's first block, as ten digits, or in a Visual FoxPro table as four bytes. Every place and
// length read from the file is checked against its size: the file comes from outside.
class TDbfMemoFile {
public:
    explicit TDbfMemoFile(const QString& tablePath) {
        const QFileInfo table(tablePath);
        const QString base = table.completeBaseName();
        QString dbt, fpt;
        for (const QString& entry : table.dir().entryList(QDir::Files)) {
            if (entry.compare(base + ".dbt", Qt::CaseInsensitive) == 0) dbt = table.dir().filePath(entry);
            if (entry.compare(base + ".fpt", Qt::CaseInsensitive) == 0) fpt = table.dir().filePath(entry);
        }
        // Should both stand beside the table, its version byte says whose it is.
        const bool foxTable = IsFoxProTable(tablePath);
        fox_ = !fpt.isEmpty() && (foxTable || dbt.isEmpty());
        file_.setFileName(fox_ ? fpt : dbt);
        if (file_.fileName().isEmpty()) Fail(kMemoFileMissing, QDir::toNativeSeparators(tablePath));
        if (!file_.open(QIODevice::ReadOnly))
            Fail(kFileUnreadable, QDir::toNativeSeparators(file_.fileName()));
        const QByteArray header = file_.read(kHeaderSize);
        if (header.size() < kHeaderSize) Damaged();
        // FoxPro keeps its numbers big-endian, dBase little-endian; dBase III has no block size
        // and always uses 512 bytes.
        blockSize_ = fox_ ? Big16(header, 6) : Little16(header, 20);
        if (blockSize_ == 0) blockSize_ = kDbaseBlock;
    }

    // The text that a memo column's bytes point to, in the table's code page; no value when they
    // point to none.
    QVariant Text(const QByteArray& field, const QByteArray& codePage) {
        quint32 block = 0;
        if (field.size() == 4) {
            block = Little32(field, 0);
        } else {
            const QByteArray digits = field.trimmed();
            if (digits.isEmpty()) return QVariant();
            bool ok = false;
            block = digits.toUInt(&ok);
            if (!ok) Damaged();
        }
        if (block == 0) return QVariant();
        QByteArray bytes = Memo(qint64(block) * blockSize_);
        while (bytes.endsWith('\0')) bytes.chop(1);
        if (bytes.isEmpty()) return QVariant();
        return DecodeDbfText(codePage, bytes);
    }

private:
    static constexpr int kHeaderSize = 512;
    static constexpr int kDbaseBlock = 512;
    // The end of a dBase III memo; dBase IV and FoxPro give the length instead.
    static constexpr char kEndOfMemo = '\x1A';

    static bool IsFoxProTable(const QString& path) {
        QFile table(path);
        char version = 0;
        if (!table.open(QIODevice::ReadOnly) || !table.getChar(&version)) return false;
        const auto v = static_cast<unsigned char>(version);
        return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
    }
    static quint32 Byte(const QByteArray& b, int at) { return static_cast<unsigned char>(b[at]); }
    static quint32 Little16(const QByteArray& b, int at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
    static quint32 Big16(const QByteArray& b, int at) { return Byte(b, at) << 8 | Byte(b, at + 1); }
    static quint32 Little32(const QByteArray& b, int at) {
        return Little16(b, at) | Little16(b, at + 2) << 16;
    }
    static quint32 Big32(const QByteArray& b, int at) { return Big16(b, at) << 16 | Big16(b, at + 2); }

    [[noreturn]] void Damaged() const { Fail(kMemoDamaged, QDir::toNativeSeparators(file_.fileName())); }

    QByteArray ReadAt(qint64 at, qint64 size) {
        if (at < 0 || size < 0 || at + size > file_.size() || !file_.seek(at)) Damaged();
        QByteArray bytes = file_.read(size);
        if (bytes.size() != size) Damaged();
        return bytes;
    }

    QByteArray Memo(qint64 at) {
        if (fox_) {
            // Its type (text, picture, object), then its length.
            const QByteArray head = ReadAt(at, 8);
            return ReadAt(at + 8, Big32(head, 4));
        }
        if (at + 8 <= file_.size()) {
            const QByteArray head = ReadAt(at, 8);
            // A dBase IV memo: its mark and its length, the 8 bytes of both included.
            if (head.startsWith(QByteArray("\xFF\xFF\x08\x00", 4))) {
                const quint32 length = Little32(head, 4);
                if (length < 8) Damaged();
                return ReadAt(at + 8, length - 8);
            }
        }
        // A dBase III memo runs to its end mark, whole blocks at a time.
        if (at >= file_.size()) Damaged();
        QByteArray bytes;
        for (qint64 next = at; next < file_.size(); next += kDbaseBlock) {
            const QByteArray block = ReadAt(next, std::min<qint64>(kDbaseBlock, file_.size() - next));
            const qsizetype end = block.indexOf(kEndOfMemo);
            if (end >= 0) return bytes + block.left(end);
            bytes += block;
        }
        return bytes;
    }

    QFile file_;
    bool fox_ = false;
    qint64 blockSize_ = kDbaseBlock;
};

class TDbfSource : public TImportSource {
public:
    explicit TDbfSource(const QString& folder) : folder_(folder) {}
    QStringList TableNames() override {
        QStringList names;
        for (const QFileInfo& f : QDir(folder_).entryInfoList({"*.dbf", "*.DBF"}, QDir::Files))
            names << DbfTableName(f.fileName());
        names.removeDuplicates();
        return names;
    }
    QStringList ColumnNames(const QString& table) override { return Read(table, false)->Columns; }
    std::unique_ptr<TImportRows> ReadTable(const QString& table) override { return Read(table, true); }

private:
    std::unique_ptr<TImportRows> Read(const QString& table, bool withRows) {
        const QString path = TableFileName(folder_, table, TImportSourceKind::DBase);
        if (!QFileInfo::exists(path)) Fail(kTableMissing, table);
        DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
        if (!dbf) {
            // A file that opens for reading but not as a table has a header no table has.
            if (QFile file(path); file.open(QIODevice::ReadOnly))
                Damaged(path, QString::fromUtf8(kDbfNoTable));
            Fail(kFileUnreadable, QDir::toNativeSeparators(path));
        }
        struct TCloser {
            DBFHandle h;
            ~TCloser() { DBFClose(h); }
        } closer{dbf};
        const QByteArray codePage = DbfCodePage(DBFGetCodePage(dbf));
        auto rows = std::make_unique<TImportRows>();
        const int fields = DBFGetFieldCount(dbf);
        std::vector<DBFFieldType> types;
        std::vector<bool> memos;
        for (int f = 0; f < fields; ++f) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            types.push_back(DBFGetFieldInfo(dbf, f, name, &width, &decimals));
            memos.push_back(DBFGetNativeFieldType(dbf, f) == 'M');
            rows->Columns << DecodeDbfText(codePage, QByteArray(name));
        }
        if (!withRows) return rows;
        std::unique_ptr<TDbfMemoFile> memoFile;
        if (std::find(memos.begin(), memos.end(), true) != memos.end())
            memoFile = std::make_unique<TDbfMemoFile>(path);
        // The header's count is believed only as far as the file holds records. Past its end every
        // record reads as all empty, so a damaged count made millions of empty rows out of a
        // small file, and a file cut short an empty row in place of its last record.
        // A damaged header is named so instead of giving no rows, or a row of what follows.
        qint64 readable = 0;
        if (const std::optional<QString> fault = DbfRecordsFault(dbf, QFileInfo(path).size(), readable))
            Damaged(path, *fault);
        const int count = static_cast<int>(readable);
        for (int r = 0; r < count; ++r) {
            if (DBFIsRecordDeleted(dbf, r)) continue;
            std::vector<QVariant> values(fields);
            for (int f = 0; f < fields; ++f) {
                if (memos[f]) {
                    // A memo column's bytes are taken from the record as they stand, where the
                    // table's header puts them; a header that puts them past the record is damaged.
                    const int at = dbf->panFieldOffset[f], size = dbf->panFieldSize[f];
                    const char* record = DBFReadTuple(dbf, r);
                    if (!record || at < 0 || size < 0 || at + size > dbf->nRecordLength)
                        Fail(kFileUnreadable, QDir::toNativeSeparators(path));
                    values[f] = memoFile->Text(QByteArray(record + at, size), codePage);
                    continue;
                }
                if (DBFIsAttributeNULL(dbf, r, f)) continue;
                if (types[f] == FTInteger || types[f] == FTDouble)
                    values[f] = DBFReadDoubleAttribute(dbf, r, f);
                else
                    values[f] =
                        DecodeDbfText(codePage, QByteArray(DBFReadStringAttribute(dbf, r, f))).trimmed();
            }
            rows->AddRow(std::move(values));
        }
        return rows;
    }
    QString folder_;
};

// --- Excel workbooks through the spreadsheet library

// Whether a cell's number format shows a date or a time: one of the letters d, m, y, h and s
// stands outside quoted text, escaped characters and brackets, or the brackets hold elapsed hours,
// minutes or seconds ("[h]:mm").
bool IsDateTimeFormat(const QString& format) {
    static const QRegularExpression elapsed("^\\[(h+|m+|s+)\\]", QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i].toLower();
        if (c == '"') {
            i = format.indexOf('"', i + 1);
            if (i < 0) return false;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            if (elapsed.match(QStringView(format).sliced(i)).hasMatch()) return true;
            i = format.indexOf(']', i);
            if (i < 0) return false;
        } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
            return true;
        }
    }
    return false;
}

class TExcelSource : public TImportSource {
public:
    explicit TExcelSource(const QString& path) : path_(path) {
        adapter_ = std::make_unique<TXLSAdapter>();
        book_ = adapter_->CreateWorkbook();
        book_->Connect();
        book_->OpenFile(path);
    }
    ~TExcelSource() override {
        try {
            book_->CloseFile();
            book_->Disconnect();
        } catch (...) {
        }
    }
    QStringList TableNames() override {
        QStringList names;
        for (int s = 1; s <= book_->SheetCount(); ++s) {
            book_->SetActiveSheet(s);
            names << book_->GetActiveSheetName() + "$";
        }
        return names;
    }
    QStringList ColumnNames(const QString& table) override { return Read(table, false)->Columns; }
    std::unique_ptr<TImportRows> ReadTable(const QString& table) override { return Read(table, true); }

private:
    // Sheets are named as the workbook names them with "$" after the name; the name may also
    // stand in single quotes, as when it holds blanks.
    int SheetOf(const QString& table) {
        QString name = table;
        if (name.size() >= 2 && name.startsWith('\'') && name.endsWith('\''))
            name = name.mid(1, name.size() - 2);
        if (name.endsWith('$')) name.chop(1);
        for (int s = 1; s <= book_->SheetCount(); ++s) {
            book_->SetActiveSheet(s);
            if (book_->GetActiveSheetName().compare(name, Qt::CaseInsensitive) == 0) return s;
        }
        Fail(kTableMissing, table);
    }
    static QVariant CellValue(const QVariant& v) {
        if (!v.isValid() || v.isNull()) return QVariant();
        switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                return v.toDouble();
            case QMetaType::Bool:
                return v.toBool() ? QString("True") : QString("False");
            default: {
                // Mixed columns are read as text, as the workbook stores them.
                const QString text = v.toString();
                return text.isEmpty() ? QVariant() : QVariant(text);
            }
        }
    }
    // A workbook keeps a date as the number of days since 30.12.1899 and only its format makes
    // it a date; read as that number it would be imported as "45657". It is read as the program's
    // date (and time) text instead, as the spreadsheet program shows it.
    // A date cell past the calendar the program stores (before 1.1.100 or after 31.12.9999) is
    // refused with its row and column, as a typed date would be; it is no text to import.
    QVariant DataValue(int row, int col, int dataRow, const QString& column) {
        const TXlsCellValue cell = book_->GetCellValueX(row, col);
        const QVariant value = CellValue(cell.Value);
        if (value.typeId() != QMetaType::Double || cell.XF < 0) return value;
        QString format;
        try {
            format = book_->GetFormat(cell.XF).NumberFormat;
        } catch (const std::exception&) {
            // A cell whose format the workbook lacks is read as its number.
            return value;
        }
        if (!IsDateTimeFormat(format)) return value;
        const TDateTime when = value.toDouble();
        if (const std::optional<QString> fault = DateFault(when))
            Damaged(path_, QString::fromUtf8(kCellDate).arg(QString::number(dataRow), column, *fault));
        return when >= 0 && when < 1 ? TimeToStr(when) : DateTimeToStr(when);
    }
    std::unique_ptr<TImportRows> Read(const QString& table, bool withRows) {
        book_->SetActiveSheet(SheetOf(table));
        auto rows = std::make_unique<TImportRows>();
        const int lastRow = book_->GetMaxRow();
        const int lastCol = book_->GetMaxCol();
        QStringList header;
        for (int c = 1; c <= lastCol; ++c) {
            const QVariant v = CellValue(book_->GetCellValue(1, c));
            header << (v.typeId() == QMetaType::Double ? FloatToStr(v.toDouble()) : v.toString());
        }
        rows->Columns = NamedColumns(header);
        if (!withRows) return rows;
        for (int r = 2; r <= lastRow; ++r) {
            std::vector<QVariant> values(lastCol);
            bool any = false;
            for (int c = 1; c <= lastCol; ++c) {
                values[c - 1] = DataValue(r, c, rows->RecordCount() + 1, rows->Columns[c - 1]);
                any = any || values[c - 1].isValid();
            }
            // Rows the sheet only formats, without a value, are no data.
            if (any) rows->AddRow(std::move(values));
        }
        return rows;
    }
    QString path_;
    std::unique_ptr<TXLSAdapter> adapter_;
    std::unique_ptr<TExcelFile> book_;
};

// --- Access databases through the mdbtools programs

class TAccessSource : public TImportSource {
public:
    explicit TAccessSource(const QString& path) : path_(path) {
        // Listing the tables proves the file is a database the tools can read.
        TableNames();
    }
    QStringList TableNames() override {
        QByteArray out;
        if (!MdbToolRunner("mdb-tables", {"-1", path_}, out)) Fail(kMdbToolFailed, "mdb-tables", path_);
        QStringList names;
        for (const QString& line : QString::fromUtf8(out).split('\n')) {
            const QString name = line.trimmed();
            if (!name.isEmpty()) names << name;
        }
        return names;
    }
    QStringList ColumnNames(const QString& table) override { return Export(table, true)->Columns; }
    std::unique_ptr<TImportRows> ReadTable(const QString& table) override { return Export(table, false); }

private:
    // mdb-export writes a header line and one CSV record per row; text-like values stand in
    // quotes, numbers without them, and an empty unquoted value is no value.
    std::unique_ptr<TImportRows> Export(const QString& table, bool headerOnly) {
        if (!TableNames().contains(table, Qt::CaseInsensitive)) Fail(kTableMissing, table);
        QByteArray out;
        if (!MdbToolRunner("mdb-export", {"-D", "%d.%m.%Y", "-T", "%d.%m.%Y %H:%M:%S", path_, table}, out))
            Fail(kMdbToolFailed, "mdb-export", path_);
        return ParseExport(QString::fromUtf8(out), headerOnly);
    }
    static std::unique_ptr<TImportRows> ParseExport(const QString& text, bool headerOnly) {
        auto rows = std::make_unique<TImportRows>();
        const qsizetype n = text.size();
        qsizetype i = 0;
        std::vector<QVariant> record;
        QString field;
        bool quoted = false, wasQuoted = false;
        bool header = true;
        QStringList headerNames;
        auto endField = [&] {
            if (header) {
                headerNames << field;
            } else if (wasQuoted) {
                record.push_back(field);
            } else if (field.isEmpty()) {
                record.push_back(QVariant());
            } else {
                bool ok = false;
                const double d = field.toDouble(&ok);
                record.push_back(ok ? QVariant(d) : QVariant(field));
            }
            field.clear();
            wasQuoted = false;
        };
        auto endRecord = [&] {
            endField();
            if (header) {
                rows->Columns = NamedColumns(headerNames);
                header = false;
            } else {
                rows->AddRow(std::move(record));
                record = {};
            }
        };
        bool any = false;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == '"' && i + 1 < n && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
                continue;
            }
            if (c == '"') {
                quoted = wasQuoted = any = true;
            } else if (c == ',') {
                endField();
                any = true;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
                if (any || !field.isEmpty()) endRecord();
                any = false;
                if (headerOnly && !header) return rows;
            } else {
                field += c;
                any = true;
            }
        }
        if (any || !field.isEmpty()) endRecord();
        return rows;
    }
    QString path_;
};

}  // namespace

// --- a text file's rows

// The records of a text file after its header, read in order as the rows are asked for.
class TTextRowStream {
public:
    TTextRowStream(const QString& path, const TTextShape& shape) : path_(path), shape_(shape) { Restart(); }
    QStringList Header() const { return header_; }
    // The record of a row, read on to it. An earlier row than the last one is read again from
    // the start of the file: the runs never ask for one, so it need not be quick.
    const TTextRecords& Row(int row) {
        if (row < row_) Restart();
        for (; row_ < row; ++row_)
            // The first pass counted the rows: a file that has fewer now was changed meanwhile.
            if (!records_->Next()) Fail(kFileChanged, QDir::toNativeSeparators(path_));
        return *records_;
    }

private:
    void Restart() {
        records_ = std::make_unique<TTextFileRecords>(path_, shape_.encoding, shape_.delimiter);
        header_ = records_->Next() ? records_->FieldTexts() : QStringList();
        row_ = -1;
    }
    const QString path_;
    const TTextShape shape_;
    std::unique_ptr<TTextFileRecords> records_;
    QStringList header_;
    int row_ = -1;  // the row whose record records_ holds; -1 for the header
};

// --- rows

int TImportRows::ColumnIndex(const QString& name) const {
    for (const TFoundColumn& f : found_)
        if (SharesText(f.name, name) && f.index < Columns.size() && SharesText(f.column, Columns[f.index]))
            return f.index;
    // The editor lists a text header's names as they stand between its separators, blanks and all,
    // while the columns are named without them: a name is found whatever blanks surround it.
    const QStringView wanted = QStringView(name).trimmed();
    for (qsizetype i = 0; i < Columns.size(); ++i) {
        if (QStringView(Columns[i]).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (found_.size() < 32) found_.push_back({name, Columns[i], static_cast<int>(i)});
        return static_cast<int>(i);
    }
    Fail(kColumnMissing, name);
}

void TImportRows::AddRow(std::vector<QVariant> values) {
    values.resize(static_cast<size_t>(Columns.size()));
    values_.insert(values_.end(), std::make_move_iterator(values.begin()),
                   std::make_move_iterator(values.end()));
    ++count_;
}

TImportRows::TImportRows() = default;
TImportRows::~TImportRows() = default;

void TImportRows::SetTextStream(std::unique_ptr<TTextRowStream> stream, int count) {
    stream_ = std::move(stream);
    values_.clear();
    count_ = Columns.isEmpty() ? 0 : count;
}

QStringView TImportRows::TextField(int row, int column) const {
    const TTextRecords& record = stream_->Row(row);
    // A short record's missing fields are empty, a long record's extra ones never read.
    const auto& fields = record.Fields();
    if (static_cast<size_t>(column) >= fields.size()) return {};
    const auto& [at, size] = fields[static_cast<size_t>(column)];
    return QStringView(record.RecordText()).sliced(at, size);
}

QString TImportRows::Text(int row, int column) const {
    if (stream_) return TextField(row, column).toString();
    const QVariant& v = values_[At(row, column)];
    if (!v.isValid()) return QString();
    if (v.typeId() == QMetaType::Double) return FloatToStr(v.toDouble());
    return v.toString();
}

double TImportRows::Number(int row, int column) const {
    QString text;
    if (stream_) {
        // Read in place; the text goes no further than this function.
        const QStringView field = TextField(row, column);
        text = QString::fromRawData(field.data(), field.size());
    } else {
        const QVariant& v = values_[At(row, column)];
        if (!v.isValid()) return 0;
        if (v.typeId() == QMetaType::Double) {
            // A workbook or a dBase table can hold an infinite or undefined number where a text
            // can only name one: both are refused alike, never taken as a price or as no value.
            const double number = v.toDouble();
            if (!std::isfinite(number)) throw EImportSourceError(*NumberFault(TValueKind::Amount, number));
            return number;
        }
        text = v.toString();
    }
    text = text.trimmed();
    if (text.isEmpty()) return 0;
    long double value = 0;
    // A text may write a number no double holds; it would be stored as an infinite price.
    if (!ReadDefinitionNumber(text, value) || !std::isfinite(static_cast<double>(value)))
        Fail(kNotANumber, text);
    return static_cast<double>(value);
}

// --- mdbtools

bool RunMdbTool(const QString& program, const QStringList& args, QByteArray& out) {
    QProcess process;
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) return false;
    process.closeWriteChannel();
    // Reading as it comes keeps a large table from filling the pipe and stalling the program.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TMdbToolRunner MdbToolRunner = RunMdbTool;

// --- the connection

void TImportConnection::Open(const QString& fileName, TImportSourceKind kind) {
    Close();
    // A kind read from a stored definition may be one this version does not know.
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) >= kImportSourceKindCount)
        Fail(kFileUnreadable, fileName);
    const QFileInfo info(fileName);
    switch (kind) {
        case TImportSourceKind::Access:
            if (!info.isFile()) Fail(kFileUnreadable, fileName);
            source_ = std::make_unique<TAccessSource>(info.absoluteFilePath());
            break;
        case TImportSourceKind::Excel:
            if (!info.isFile()) Fail(kFileUnreadable, fileName);
            try {
                source_ = std::make_unique<TExcelSource>(info.absoluteFilePath());
            } catch (const std::exception& e) {
                throw EImportSourceError(ErrorCauseText(e));
            }
            break;
        case TImportSourceKind::DBase:
            if (!info.absoluteDir().exists()) Fail(kFileUnreadable, fileName);
            source_ = std::make_unique<TDbfSource>(info.absolutePath());
            break;
        case TImportSourceKind::Text:
            if (!info.absoluteDir().exists()) Fail(kFileUnreadable, fileName);
            source_ = std::make_unique<TTextSource>(info.absolutePath());
            break;
    }
    kind_ = TImportSourceKind(kind);
    fileName_ = fileName;
}

void TImportConnection::Close() {
    source_.reset();
    fileName_.clear();
}

TImportConnection& ImportConnection() {
    static TImportConnection connection;
    return connection;
}

int OpenImportSource(const QString& fileName, TImportSourceKind kind) {
    try {
        ImportConnection().Open(fileName, kind);
        return 0;
    } catch (const std::exception&) {
        ImportConnection().Close();
        return -1;
    }
}

QString DbfTableName(const QString& fileName) {
    const QString name = QFileInfo(QString(fileName).replace('\\', '/')).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

QString TextTableName(const QString& fileName) {
    return QFileInfo(QString(fileName).replace('\\', '/')).fileName().replace('.', '#');
}

QString TableFileName(const QString& folder, const QString& table, TImportSourceKind kind) {
    QString name = table;
    if (name.startsWith('[') && name.endsWith(']')) name = name.mid(1, name.size() - 2);
    name.replace('#', '.');
    if (kind == TImportSourceKind::DBase && !name.contains('.')) name += ".dbf";
    // File names on this system are case-sensitive; the table names of the drivers are not.
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

QStringList SplitTextHeader(const QString& line) {
    // The separator is the run's own choice, so the editor offers the columns the run will find.
    const QChar separator = TextDelimiter(line);
    QStringList names;
    QString rest = line;
    while (true) {
        const qsizetype sep = rest.indexOf(separator);
        QString name = sep < 0 ? rest : rest.left(sep);
        // Emptiness is judged before the quotes go: a lone quote mark still names a column,
        // an empty one, while nothing between two separators ends the list.
        if (name.isEmpty()) break;
        if (name.startsWith('"') && name.endsWith('"'))
            name = name.size() >= 2 ? name.mid(1, name.size() - 2) : QString();
        names << name;
        if (sep < 0) break;
        rest = rest.mid(sep + 1);
    }
    return names;
}

QString ReadTextFirstLine(const QString& path) {
    TTextBlocks blocks(path);
    TTextDecoder decoder(EncodingOfTextFile(path));
    QByteArray block;
    QString line;
    while (blocks.Next(block)) {
        const QString text = decoder.Decode(block);
        const auto end =
            std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
        line += QStringView(text.begin(), end);
        if (end != text.end()) break;
    }
    return line;
}

std::unique_ptr<TImportRows> ReadTextFile(const QString& path) {
    const TTextShape shape = ShapeOfTextFile(path);
    auto stream = std::make_unique<TTextRowStream>(path, shape);
    auto rows = std::make_unique<TImportRows>();
    rows->Columns = NamedColumns(stream->Header());
    rows->SetTextStream(std::move(stream), static_cast<int>(std::max<qint64>(shape.records - 1, 0)));
    return rows;
}
