#include "platform/text/CleanText.h"

namespace {

bool IsLineBreakOrTab(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }

// Where the first character that the cleaning changes stands; the text's size when there is none.
qsizetype FirstToClean(const QString& text, TTextKind kind) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || c == kByteOrderMark) return i;
        if (IsControlChar(c) && !(kind == TTextKind::Memo && IsLineBreakOrTab(c))) return i;
    }
    return text.size();
}

}  // namespace

QString CleanText(const QString& text, TTextKind kind, bool* cleaned) {
    // Nearly every text is clean already: it is handed back as it is, with no copy made of it, which a
    // file of many thousand rows checked text by text feels. A null text still comes back as an empty
    // one, as it always has: a caller may store it, and a null would be stored as no value.
    const qsizetype first = FirstToClean(text, kind);
    if (first == text.size() && !text.isNull()) {
        if (cleaned) *cleaned = false;
        return text;
    }
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(first));
    bool left = false;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if (QChar::isSurrogate(c) || c == kByteOrderMark) {
            left = true;
            continue;
        }
        if (IsControlChar(c)) {
            if (kind == TTextKind::Memo && IsLineBreakOrTab(c)) {
                out += text[i];
                continue;
            }
            left = true;
            if (IsLineBreakOrTab(c) && !out.isEmpty() && !out.back().isSpace()) out += QLatin1Char(' ');
            continue;
        }
        out += text[i];
    }
    if (cleaned) *cleaned = left;
    return out;
}
