#include <gtest/gtest.h>

#include "platform/text/MemoText.h"

namespace {

// A memo goes to the edit control and back without its line ends multiplying, whatever mix of line
// ends it was stored with.
TEST(MemoTextTest, LineEndsSurviveTheWayThroughAWindow) {
    struct Case {
        const char* stored;
        const char* shown;
        const char* storedAgain;
    };
    const Case kCases[] = {
        {"", "", ""},
        {"jeden", "jeden", "jeden"},
        {"a\r\nb", "a\nb", "a\r\nb"},
        {"a\r\n\r\nb\r\n", "a\n\nb\n", "a\r\n\r\nb\r\n"},
        // A lone line break, as an import may have left it, is stored as CR LF once it was edited.
        {"a\nb\r\nc", "a\nb\nc", "a\r\nb\r\nc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        const QString shown = MemoToEdit(QString::fromLatin1(c.stored));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(MemoToStored(shown), QString::fromLatin1(c.storedAgain));
        // Text handed in already stored is not doubled.
        EXPECT_EQ(MemoToStored(QString::fromLatin1(c.storedAgain)), QString::fromLatin1(c.storedAgain));
    }
}

}  // namespace
