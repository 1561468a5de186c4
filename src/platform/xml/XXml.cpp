/*
 * Turns a UTF-8 byte stream into XML tokens, one per TXmlReader::Read. TXmlReaderStream decodes
 * characters from a TTextReader and keeps a stack of pushed-back ones, which gives the parser
 * look-ahead through ReadChar(false), Match and PushBack. Read looks at the first characters of
 * the next construct and hands over to one Read* method, which gathers name and value through the
 * scratch block. A start tag leaves its attributes to later calls, and a long text, comment or
 * CDATA section may stop midway. continuation_ records where, so the next Read resumes there,
 * while elements_ stacks the names of open elements for their end tags. Open must precede Read.
 */
#include "platform/xml/XXml.h"

#include <QIODevice>
#include <algorithm>

namespace {

// The library speaks Russian, as it always has; callers show its texts as they stand.
const QString kPrefix = QStringLiteral("Ошибка в XML-документе: ");
// Every message starts with kPrefix; each throw chooses between EXmlReader and the general
// EXmlError.
const QString kPINoName = kPrefix + QStringLiteral("не задано имя в обрабатывающей инструкции");
const QString kPINotClosed = kPrefix + QStringLiteral("ожидается \"?>\"");
const QString kDocTypeNoName = kPrefix + QStringLiteral("не задано имя в типе документа");
const QString kDocTypeNotClosed = kPrefix + QStringLiteral("ожидается \">\" для типа документа");
const QString kCommentNotClosed = kPrefix + QStringLiteral("ожидается \"-->\"");
const QString kCDataNoGt = kPrefix + QStringLiteral("ожидается \"]]>\"");
const QString kCDataNotClosed = kPrefix + QStringLiteral("ожидается \"]]\"");
const QString kStartTagNotClosed = kPrefix + QStringLiteral("ожидается \">\" для открывающего тэга элемента");
const QString kStartTagNoName = kPrefix + QStringLiteral("не задано имя открывающего тэга элемента");
const QString kEndTagMismatch =
    kPrefix + QStringLiteral("несоответствие имени закрывающего тэга имени открывающему");
const QString kEndTagNotClosed = kPrefix + QStringLiteral("ожидается \">\" для закрывающего тэга элемента");
const QString kEndTagNoName = kPrefix + QStringLiteral("не задано имя закрывающего тэга элемента");
const QString kEmptyTagNotClosed = kPrefix + QStringLiteral("ожидается \"/>\"");
const QString kAttrNoEquals = kPrefix + QStringLiteral("ожидается \"=\" для атрибута элемента");
const QString kAttrNoName = kPrefix + QStringLiteral("не задано имя атрибута элемента");
const QString kAttrNoValue = kPrefix + QStringLiteral("не задано значение атрибута элемента");
const QString kAttrNotFinished = kPrefix + QStringLiteral("ожидается атрибут элемента");
const QString kUnexpectedEnd = kPrefix + QStringLiteral("неожидаемое завершение текста");
const QString kUnknownSpecial = kPrefix + QStringLiteral("неизвестная специальная инструкция");
const QString kTextOutside = kPrefix + QStringLiteral("текст вне элемента");

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kByteOrderMark = 0xFEFF;

// Every code point up to 32 counts as blank, control characters included, and so does the 0 that
// ReadChar answers at the end of the text.
bool IsBlank(char32_t ch) { return ch <= 32; }

}  // namespace

// ---- TXmlReaderStream ----

TXmlReaderStream::TXmlReaderStream(QIODevice* stream, bool ownsStream)
    : owned_(ownsStream ? stream : nullptr), reader_(stream, kBufferSize) {
    // A byte-order mark says nothing the reader does not assume already, and left in place it
    // would read as text before the first element.
    if (!reader_.Eof()) {
        // A mark is dropped only here, at the very start; one further into the text is read as a
        // character.
        const char32_t first = Decode();
        if (first != kByteOrderMark) PushBack(first);
    }
}

TXmlReaderStream::~TXmlReaderStream() = default;

// One character from UTF-8. Every byte that is not part of a well-formed sequence becomes the
// replacement character, so binary input reads as odd text rather than as something else.
char32_t TXmlReaderStream::Decode() {
    const auto lead = static_cast<unsigned char>(reader_.ReadChar());
    if (lead < 0x80) return lead;
    int more;
    char32_t ch;
    char32_t least;
    // The lead byte gives the count of continuation bytes, its payload bits and the least value
    // that length may encode; for E2 82 AC that is more=2, ch=0x02, least=0x800.
    if ((lead & 0xE0) == 0xC0) {
        more = 1, ch = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, ch = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, ch = lead & 0x07, least = 0x10000;
    } else {
        // A stray continuation byte (80 to BF) or a lead of F8 and above costs one byte and gives
        // one replacement character.
        return kReplacement;
    }
    for (int i = 0; i < more; ++i) {
        // A byte that cannot continue the sequence is left to start the next character.
        if (reader_.Eof()) return kReplacement;
        const auto next = static_cast<unsigned char>(reader_.PeekChar());
        if ((next & 0xC0) != 0x80) return kReplacement;
        reader_.ReadChar();
        // Each continuation byte adds six bits: for E2 82 AC, ch goes from 0x02 to 0x82 to 0x20AC.
        ch = (ch << 6) | (next & 0x3F);
    }
    // Overlong forms (C0 80 decodes to 0, below least 0x80), values past the Unicode range and
    // surrogate halves are all rejected.
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kReplacement;
    return ch;
}

// Pushed-back characters count as input, so the stream is not at its end while any remain, even
// with the device exhausted.
bool TXmlReaderStream::Eof() { return pushedBack_.empty() && reader_.Eof(); }

char32_t TXmlReaderStream::ReadChar(bool consume) {
    if (!pushedBack_.empty()) {
        const char32_t ch = pushedBack_.back();
        if (consume) pushedBack_.pop_back();
        return ch;
    }
    // Nothing is pushed back at the end: the 0 stands for "no character", not for one.
    if (reader_.Eof()) return 0;
    const char32_t ch = Decode();
    // A peeked character is pushed back, so the bytes behind it are taken from the device only
    // once.
    if (!consume) pushedBack_.push_back(ch);
    return ch;
}

void TXmlReaderStream::PushBack(char32_t ch) { pushedBack_.push_back(ch); }

void TXmlReaderStream::PushBackText(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    // The characters go in from the last one, so the first of the text ends on top and is read
    // first.
    for (auto it = chars.crbegin(); it != chars.crend(); ++it) PushBack(*it);
}

void TXmlReaderStream::SkipBlanks() {
    while (!Eof() && IsBlank(ReadChar(false))) ReadChar(true);
}

// Characters are consumed as they are compared; on a mismatch or at the end the ones read are
// pushed back in reverse, leaving the stream as it was. With consume false a match is given back
// too, which makes this a look-ahead of several characters. Example: Match("--") on "-x" reads "-"
// and "x", then pushes "x" and "-" back.
bool TXmlReaderStream::Match(const QString& text, bool consume) {
    const QList<uint> expected = text.toUcs4();
    std::vector<char32_t> read;
    read.reserve(expected.size());
    auto giveBack = [&] {
        for (auto it = read.crbegin(); it != read.crend(); ++it) PushBack(*it);
    };
    for (const uint want : expected) {
        if (Eof()) {
            giveBack();
            return false;
        }
        read.push_back(ReadChar(true));
        if (read.back() != want) {
            giveBack();
            return false;
        }
    }
    if (!consume) giveBack();
    return true;
}

// ---- TXmlReader ----

void TXmlReader::TScratch::Add(char32_t ch, QString& target) {
    // The block is flushed when it holds kSize - 1 characters, so the write index stays below
    // kSize however long the token is.
    chars_[count_++] = ch;
    if (count_ == kSize - 1) FlushTo(target);
}

void TXmlReader::TScratch::Clear() { count_ = 0; }

void TXmlReader::TScratch::FlushTo(QString& target) {
    // A second flush in a row appends nothing.
    if (count_ == 0) return;
    target.append(QString::fromUcs4(chars_, count_));
    count_ = 0;
}

// The block of 8192 characters (32 KiB) is allocated on the heap rather than inside the reader.
TXmlReader::TXmlReader() : scratch_(std::make_unique<TScratch>()) {}

TXmlReader::~TXmlReader() { Close(); }

void TXmlReader::Open(QIODevice* stream, bool ownsStream) {
    // Close comes first, so a stream the previous Open owned is destroyed with its source; an
    // empty stream leaves eof_ set at once.
    Close();
    source_ = std::make_unique<TXmlReaderStream>(stream, ownsStream);
    continuation_ = ctNone;
    tokenKind_ = xtNone;
    eof_ = source_->Eof();
    elements_.clear();
}

void TXmlReader::Close() {
    // Destroying the TXmlReaderStream also destroys the device when Open was told to own it.
    source_.reset();
    continuation_ = ctNone;
    tokenKind_ = xtNone;
    eof_ = true;
    elements_.clear();
}

TXmlTokenKind TXmlReader::Read() {
    name_.clear();
    value_.clear();
    // Tokens that are not pieces of a longer one report both FirstChunk and LastChunk true.
    firstChunk_ = true;
    lastChunk_ = true;
    // Whatever a failed Read had gathered belongs to no token.
    scratch_->Clear();
    TXmlTokenKind result = xtNone;
    // A continuation met at the end of the input ends in xtNone too, like a tag cut off after a
    // blank.
    if (!eof_ && source_ && !source_->Eof()) {
        TXmlReaderStream& src = *source_;
        if (continuation_ != ctNone) {
            switch (continuation_) {
                case ctText:
                    firstChunk_ = false;
                    result = ReadText();
                    break;
                case ctComment:
                    firstChunk_ = false;
                    result = ReadComment();
                    break;
                case ctCData:
                    firstChunk_ = false;
                    result = ReadCData();
                    break;
                // ctTag has no case of its own: an open start tag goes on with its next attribute
                // or with "/>", and FirstChunk stays true for it.
                default:
                    result = ReadAttribute();
                    break;
            }
        } else {
            // Blanks between top-level constructs carry nothing; inside an element they are text.
            if (Depth() == 0) src.SkipBlanks();
            if (!src.Eof()) {
                char32_t ch = src.ReadChar();
                if (ch == '<') {
                    if (src.Eof()) throw EXmlError(kUnexpectedEnd);
                    ch = src.ReadChar();
                    if (ch == '!') {
                        // Match consumes the keyword on success, so each Read* method starts right
                        // after it; a failed test consumes nothing before the next one.
                        if (src.Match(QStringLiteral("--"), true))
                            result = ReadComment();
                        else if (src.Match(QStringLiteral("[CDATA["), true))
                            result = ReadCData();
                        else if (src.Match(QStringLiteral("DOCTYPE"), true))
                            result = ReadDocumentType();
                        else
                            throw EXmlError(kUnknownSpecial);
                    } else if (ch == '/') {
                        result = ReadEndTag();
                    } else if (ch == '?') {
                        result = ReadProcessingInstruction();
                    } else {
                        // The first character of the name is given back, since ReadStartTag reads
                        // the name whole.
                        src.PushBack(ch);
                        result = ReadStartTag();
                    }
                } else {
                    src.PushBack(ch);
                    // A character other than "<" before the first element or after the last is an
                    // error, blanks having been skipped just before.
                    if (Depth() == 0) throw EXmlError(kTextOutside);
                    // Example: "<a> <b/></a>" gives an xtText token holding one blank between the
                    // two start tags.
                    result = ReadText();
                }
            }
        }
    }
    // Once a Read finds nothing, eof_ stays set and later Reads answer xtNone without touching the
    // stream until the next Open.
    if (result == xtNone) eof_ = true;
    tokenKind_ = result;
    return result;
}

// Example with limit 3 and text "abcde<": the first Read gives "abc" with LastChunk false and
// continuation ctText, the next gives "de" with FirstChunk false and LastChunk true, stopping
// before "<".
bool TXmlReader::ChunkFull(int gathered, TContinuation continuation) {
    if (chunkLimit_ <= 0 || gathered < chunkLimit_) return false;
    lastChunk_ = false;
    continuation_ = continuation;
    return true;
}

TXmlTokenKind TXmlReader::ReadProcessingInstruction() {
    TXmlReaderStream& src = *source_;
    src.SkipBlanks();
    while (!src.Eof()) {
        const char32_t ch = src.ReadChar(false);
        // The name ends at a blank, "?" or ">": <?xml version="1.0"?> gives the name "xml" and the
        // value version="1.0".
        if (IsBlank(ch) || ch == '?' || ch == '>') break;
        scratch_->Add(src.ReadChar(), name_);
    }
    scratch_->FlushTo(name_);
    if (name_.isEmpty()) throw EXmlReader(kPINoName);
    src.SkipBlanks();
    for (;;) {
        if (src.Eof()) throw EXmlReader(kPINotClosed);
        const char32_t ch = src.ReadChar();
        // A "?" not followed by ">" stays in the value; the failed Match consumed nothing.
        if (ch == '?' && src.Match(QStringLiteral(">"), true)) break;
        scratch_->Add(ch, value_);
    }
    scratch_->FlushTo(value_);
    continuation_ = ctNone;
    return xtProcessingInstruction;
}

TXmlTokenKind TXmlReader::ReadDocumentType() {
    TXmlReaderStream& src = *source_;
    src.SkipBlanks();
    while (!src.Eof()) {
        const char32_t ch = src.ReadChar(false);
        if (IsBlank(ch) || ch == '>') break;
        scratch_->Add(src.ReadChar(), name_);
    }
    scratch_->FlushTo(name_);
    if (name_.isEmpty()) throw EXmlReader(kDocTypeNoName);
    src.SkipBlanks();
    // The internal subset holds declarations in angle brackets of its own.
    int nesting = 1;
    for (;;) {
        if (src.Eof()) throw EXmlReader(kDocTypeNotClosed);
        const char32_t ch = src.ReadChar();
        if (ch == '<') {
            ++nesting;
        } else if (ch == '>' && --nesting == 0) {
            break;
        }
        scratch_->Add(ch, value_);
    }
    scratch_->FlushTo(value_);
    continuation_ = ctNone;
    return xtDocumentType;
}

TXmlTokenKind TXmlReader::ReadComment() {
    TXmlReaderStream& src = *source_;
    continuation_ = ctNone;
    int gathered = 0;
    for (;;) {
        if (src.Eof()) throw EXmlReader(kCommentNotClosed);
        const char32_t ch = src.ReadChar();
        // A "-" ends the comment only when "->" follows; otherwise it is text and the characters
        // after it are read again, so "a--b-->" gives the value "a--b".
        if (ch == '-' && src.Match(QStringLiteral("->"), true)) break;
        scratch_->Add(ch, value_);
        if (ChunkFull(++gathered, ctComment)) break;
    }
    scratch_->FlushTo(value_);
    return xtComment;
}

TXmlTokenKind TXmlReader::ReadCData() {
    TXmlReaderStream& src = *source_;
    continuation_ = ctNone;
    int gathered = 0;
    for (;;) {
        if (src.Eof()) throw EXmlReader(kCDataNotClosed);
        const char32_t ch = src.ReadChar();
        // "]]" ends the section; blanks may stand between it and ">", and anything else after it
        // is an error rather than content.
        if (ch == ']' && src.Match(QStringLiteral("]"), true)) {
            src.SkipBlanks();
            if (src.Eof() || src.ReadChar() != '>') throw EXmlError(kCDataNoGt);
            break;
        }
        scratch_->Add(ch, value_);
        if (ChunkFull(++gathered, ctCData)) break;
    }
    scratch_->FlushTo(value_);
    return xtCData;
}

TXmlTokenKind TXmlReader::ReadStartTag() {
    TXmlReaderStream& src = *source_;
    src.SkipBlanks();
    for (;;) {
        if (src.Eof()) throw EXmlReader(kStartTagNotClosed);
        const char32_t ch = src.ReadChar(false);
        if (IsBlank(ch) || ch == '/' || ch == '>') break;
        scratch_->Add(src.ReadChar(), name_);
    }
    scratch_->FlushTo(name_);
    if (name_.isEmpty()) throw EXmlReader(kStartTagNoName);
    // The name joins elements_ before the attributes are read, so Depth already counts the element
    // while its attributes are delivered.
    elements_.append(name_);
    // The character that stopped the name is consumed here and judged by AfterTagItem: for "<a/>"
    // the "/" is pushed back, so this Read gives xtStartTag "a" and the next gives xtEndTag "a"
    // through ReadAttribute.
    AfterTagItem(src.ReadChar());
    return xtStartTag;
}

void TXmlReader::AfterTagItem(char32_t reached) {
    TXmlReaderStream& src = *source_;
    if (IsBlank(reached)) {
        src.SkipBlanks();
        // A text cut off inside a tag ends there; the next Read reports the end of input.
        if (src.Eof()) {
            continuation_ = ctTag;
            return;
        }
        reached = src.ReadChar();
    }
    // Anything but ">" is given back for the next Read, which ReadAttribute takes as another
    // attribute or as "/>".
    if (reached == '>') {
        continuation_ = ctNone;
    } else {
        src.PushBack(reached);
        continuation_ = ctTag;
    }
}

TXmlTokenKind TXmlReader::ReadAttribute() {
    TXmlReaderStream& src = *source_;
    src.SkipBlanks();
    // "/>" closes the element its start tag opened; the name comes from elements_, so the token is
    // the same as for a separate end tag.
    if (!src.Eof() && src.ReadChar(false) == '/') {
        src.ReadChar();
        if (src.Eof() || src.ReadChar() != '>') throw EXmlReader(kEmptyTagNotClosed);
        if (elements_.isEmpty()) throw EXmlError(kEndTagMismatch);
        name_ = elements_.takeLast();
        continuation_ = ctNone;
        return xtEndTag;
    }
    char32_t reached = 0;
    // ended stays true only when the input ran out inside the name.
    bool ended = true;
    while (!src.Eof()) {
        reached = src.ReadChar();
        if (IsBlank(reached) || reached == '=' || reached == '>') {
            ended = false;
            break;
        }
        scratch_->Add(reached, name_);
    }
    scratch_->FlushTo(name_);
    // Blanks may stand on either side of "=".
    if (!ended && IsBlank(reached)) {
        src.SkipBlanks();
        ended = src.Eof();
        if (!ended) reached = src.ReadChar();
    }
    // A ">" met where the name should end also lands here, so an attribute without "=" and a value
    // is rejected.
    if (ended || reached != '=') throw EXmlReader(kAttrNoEquals);
    if (name_.isEmpty()) throw EXmlReader(kAttrNoName);

    src.SkipBlanks();
    if (src.Eof()) throw EXmlReader(kAttrNoValue);
    const char32_t first = src.ReadChar();
    // Either quote may open the value and only the same one closes it, so the other kind can stand
    // inside; entity references stay as written.
    if (first == '"' || first == '\'') {
        for (;;) {
            if (src.Eof()) throw EXmlReader(kAttrNotFinished);
            const char32_t ch = src.ReadChar();
            if (ch == first) break;
            scratch_->Add(ch, value_);
        }
        scratch_->FlushTo(value_);
        // With nothing after the closing quote the tag is left open, and the next Read reports the
        // end of input.
        if (src.Eof())
            continuation_ = ctTag;
        else
            AfterTagItem(src.ReadChar());
    } else {
        // An unquoted value runs up to a blank, "/" or ">", and that character goes to
        // AfterTagItem: "x=1/>" gives the value "1" and leaves "/" for the next Read.
        scratch_->Add(first, value_);
        for (;;) {
            if (src.Eof()) throw EXmlReader(kAttrNotFinished);
            const char32_t ch = src.ReadChar();
            if (IsBlank(ch) || ch == '/' || ch == '>') {
                scratch_->FlushTo(value_);
                AfterTagItem(ch);
                break;
            }
            scratch_->Add(ch, value_);
        }
    }
    return xtAttribute;
}

TXmlTokenKind TXmlReader::ReadEndTag() {
    TXmlReaderStream& src = *source_;
    src.SkipBlanks();
    char32_t reached;
    for (;;) {
        if (src.Eof()) throw EXmlReader(kEndTagNotClosed);
        reached = src.ReadChar();
        if (IsBlank(reached) || reached == '>') break;
        scratch_->Add(reached, name_);
    }
    scratch_->FlushTo(name_);
    // Blanks may follow the name before ">", but "</a b>" fails because "b" is not ">".
    if (IsBlank(reached)) {
        src.SkipBlanks();
        if (src.Eof() || src.ReadChar() != '>') throw EXmlReader(kEndTagNotClosed);
    }
    if (name_.isEmpty()) throw EXmlReader(kEndTagNoName);
    // Only the innermost open element may be closed; a mismatch is raised as the general
    // EXmlError.
    if (elements_.isEmpty() || elements_.last() != name_) throw EXmlError(kEndTagMismatch);
    elements_.removeLast();
    continuation_ = ctNone;
    return xtEndTag;
}

TXmlTokenKind TXmlReader::ReadText() {
    TXmlReaderStream& src = *source_;
    continuation_ = ctNone;
    int gathered = 0;
    while (!src.Eof()) {
        // The "<" is only peeked, so it starts the next Read; text that runs to the end of the
        // input ends there without an error.
        if (src.ReadChar(false) == '<') break;
        scratch_->Add(src.ReadChar(), value_);
        if (ChunkFull(++gathered, ctText)) break;
    }
    scratch_->FlushTo(value_);
    return xtText;
}
