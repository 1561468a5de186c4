// The code page a dBase table names, and its text decoded in it.

#include <gtest/gtest.h>

#include "platform/files/DbfText.h"

TEST(DbfTextTest, TheLanguageByteOrTheCodePageFileNamesThePage) {
    struct Case {
        const char* described;
        const char* page;
    };
    const Case kCases[] = {
        {nullptr, "WINDOWS-1250"},    {"", "WINDOWS-1250"},         {"LDID/0", "WINDOWS-1250"},
        {"LDID/200", "WINDOWS-1250"}, {"LDID/31", "CP852"},         {"LDID/34", "CP852"},
        {"LDID/35", "CP852"},         {"LDID/64", "CP852"},         {"LDID/100", "CP852"},
        {"LDID/135", "CP852"},        {"LDID/1", "CP437"},          {"LDID/87", "WINDOWS-1252"},
        {"LDID/201", "WINDOWS-1251"}, {"LDID/255", "WINDOWS-1250"}, {" 852\r\n", "CP852"},
        {"1250", "WINDOWS-1250"},     {"1252", "CP1252"},           {"utf-8", "UTF-8"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.described ? c.described : "(none)");
        EXPECT_EQ(DbfCodePage(c.described), QByteArray(c.page));
    }
}

TEST(DbfTextTest, TextDecodesInItsPageAndSkipsWhatThePageLacks) {
    const QString name = QString::fromUtf8("Žluťoučký kůň");
    // "Žluťoučký kůň" as CP852 and as windows-1250 write it.
    const QByteArray dos("\xA6\x6C\x75\x9C\x6F\x75\x9F\x6B\xEC\x20\x6B\x85\xE5");
    const QByteArray windows("\x8E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD\x20\x6B\xF9\xF2");
    EXPECT_EQ(DecodeDbfText("CP852", dos), name);
    EXPECT_EQ(DecodeDbfText("WINDOWS-1250", windows), name);
    // A page iconv does not know reads as windows-1250, the page of most Czech tables.
    EXPECT_EQ(DecodeDbfText("CP99999", windows), name);
    // A byte that is no character of UTF-8 is left out, the rest of the text kept.
    EXPECT_EQ(DecodeDbfText("UTF-8", QByteArray("k\xFF\xC5\xAF\xC5\x88")), QString::fromUtf8("kůň"));
}
