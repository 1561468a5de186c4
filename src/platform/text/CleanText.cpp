#include "platform/text/CleanText.h"

namespace {

bool IsLineBreakOrTab(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

QString CleanText(const QString& text, TTextKind kind, bool* cleaned) {
    QString out;
    out.reserve(text.size());
    bool left = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if (QChar::isSurrogate(c)) {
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
