/*
 * Checks format-related records: number-format lookup with built-in fallbacks, font and XF field
 * accessors, the default palette and its bounds, and the merging of column-format ranges. Records
 * are built from raw payloads with Words. They are compared through their accessors or byte for
 * byte with Saved. Errors are compared as message text from MessageOf against the library's
 * message constants.
 */
#include <gtest/gtest.h>

#include "XLSAdapter/UXlsColInfo.h"
#include "XLSAdapter/UXlsPalette.h"
#include "XLSAdapter/UXlsXF.h"
#include "XLSAdapter/XlsMessages.h"
#include "XlsTestUtil.h"

using namespace xlstest;

TEST(Formats, FormatStringsComeFromTheWorkbookElseBuiltIn) {
    TFormatRecordList formats;
    // Format index 164, length 8, a zero flag byte, then the 8 characters.
    QByteArray custom = Words({164, 8}) + QByteArray(1, '\0') + "0.000 Kc";
    formats.Add(std::make_unique<TFormatRecord>(0x041E, custom));
    formats.Add(std::make_unique<TFormatRecord>(0x041E, Words({14, 6}) + QByteArray(1, '\0') + "D.M.YY"));
    struct Case {
        int index;
        const char* expected;
    };
    const Case cases[] = {{164, "0.000 Kc"},
                          {14, "D.M.YY"},
                          {5, ""},
                          {0, ""},
                          {13,
                           "# ?"
                           "?/?"
                           "?"},
                          {37, "\"#,##0 _$;-#,##0 _$\""},
                          {49, "@"},
                          {50, ""},
                          {-1, ""}};
    for (const auto& c : cases) EXPECT_EQ(formats.FormatString(c.index), QString(c.expected)) << c.index;
    // BuiltInFormat ignores the workbook, so 14 gives the built-in "DD.MM.YY".
    EXPECT_EQ(BuiltInFormat(14), "DD.MM.YY");
}

TEST(Formats, FontAndXfFields) {
    // Height 200, option bits 0x000A, colour 12, weight 600 and a further word 2. Then comes the
    // underline byte 1, three zero bytes, name length 5, a zero flag byte and "Arial".
    QByteArray font = Words({200, 0x000A, 12, 600, 2}) + QByteArray("\x01\0\0\0", 4) + QByteArray(1, 5) +
                      QByteArray(1, '\0') + "Arial";
    TFontRecord f(0x0031, font);
    EXPECT_EQ(f.Height(), 200);
    // The stored colour 12 is reported as 4.
    EXPECT_EQ(f.ColorIndex(), 4);
    EXPECT_EQ(f.Name(), "Arial");
    EXPECT_EQ(f.Style(), TFontRecord::fsItalic | TFontRecord::fsStrikeOut | TFontRecord::fsSubscript);
    EXPECT_EQ(f.Underline(), TFontRecord::fuSingle);
    // Weight 600 did not count as bold; 700 does.
    SetWord(f.Data, 6, 700);
    EXPECT_TRUE(f.Style() & TFontRecord::fsBold);

    // Font 3, format 14, locked, centred with wrap, thin left and medium bottom borders.
    QByteArray xf =
        Words({3, 14, 0x0001, 0x002A, 0, 0x2001, 8 | (9 << 7), 0, 0x0400 | (10 << 7) | 0, 0x4000, 0x20C0});
    // left(20) keeps ten words and drops the trailing 0x20C0. The alignment word 0x002A yields
    // horizontal 2 from bits 0..2, wrap from bit 3 and vertical 2 from bits 4..6. The border word
    // 0x2001 yields left 1 from its low bits and bottom 2 from its top four. The stored border
    // colours 8 and 9 come back as 1 and 2.
    TXFRecord x(0x00E0, xf.left(20));
    EXPECT_EQ(x.FontIndex(), 3);
    EXPECT_EQ(x.FormatIndex(), 14);
    EXPECT_TRUE(x.Locked());
    EXPECT_EQ(x.HAlignment(), 2);
    EXPECT_TRUE(x.WrapText());
    EXPECT_EQ(x.VAlignment(), 2);
    EXPECT_EQ(x.BorderLeft(), 1);
    EXPECT_EQ(x.BorderBottom(), 2);
    EXPECT_EQ(x.BorderLeftColor(), 1);
    EXPECT_EQ(x.BorderRightColor(), 2);
    // A 12-byte payload is refused with the record id in hex.
    EXPECT_EQ(MessageOf([] { TXFRecord(0x00E0, QByteArray(12, '\0')); }),
              QString::fromUtf8(XlsMessages::ErrInvalidRecordId).arg("e0"));
}

TEST(Formats, PaletteDefaultsAndBounds) {
    // Default colours exist for indexes 0..55, so 56 is out of range.
    EXPECT_EQ(DefaultColor(0), 0x000000u);
    EXPECT_EQ(DefaultColor(2), 0x0000FFu);  // red, with red in the low byte
    EXPECT_EQ(DefaultColor(4), 0xFF0000u);
    EXPECT_EQ(DefaultColor(55), 0x333333u);
    EXPECT_EQ(MessageOf([] { DefaultColor(56); }), QString::fromUtf8(XlsMessages::ErrIndexOutOfRange)
                                                       .arg(56)
                                                       .arg(QString::fromUtf8("index palety"))
                                                       .arg(0)
                                                       .arg(55));

    TPaletteRecord palette;
    // 226 bytes is 2 + 56 × 4.
    EXPECT_EQ(palette.DataSize(), 226);
    palette.SetColor(2, 0x00FF00);
    EXPECT_EQ(palette.GetColor(2), 0x00FF00u);
    // Colours never set fall back to the defaults.
    EXPECT_EQ(palette.GetColor(3), DefaultColor(3));
    EXPECT_EQ(MessageOf([&] { palette.GetColor(56); }), QString::fromUtf8(XlsMessages::ErrIndexOutOfRange)
                                                            .arg(56)
                                                            .arg(QString::fromUtf8("index barvy palety"))
                                                            .arg(0)
                                                            .arg(55));
    EXPECT_EQ(MessageOf([&] { palette.SetColor(-1, 0); }),
              QString::fromUtf8(XlsMessages::ErrTooManyEntries).arg(-1).arg(55));
    // A count larger than the colours the record holds is not believed.
    TPaletteRecord lying(0x0092, Words({56, 0x1234, 0}));
    EXPECT_EQ(lying.Count(), 1);
    EXPECT_THROW(lying.GetColor(1), EExcelException);
}

TEST(Formats, ColumnFormatsMergeRunsOfEqualColumns) {
    TColInfoList list;
    // One record covering columns 2..5 counts as four columns yet saves back as the same single
    // record.
    list.AddRecord(std::make_unique<TColInfoRecord>(0x007D, Words({2, 5, 3000, 15, 0, 0})));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(Saved(list), Rec(0x007D, Words({2, 5, 3000, 15, 0, 0})));

    int index;
    // Column 7 has no entry, so Find returns false and leaves the insert position in index.
    EXPECT_FALSE(list.Find(7, index));
    list.Insert(index, TColInfo{7, 3000, 15, 0});
    // Column 6 has no entry, so 7 does not join the 2..5 run and gets its own record. Two records
    // of 4 + 12 bytes make the 32 below.
    EXPECT_EQ(Saved(list),
              Rec(0x007D, Words({2, 5, 3000, 15, 0, 0})) + Rec(0x007D, Words({7, 7, 3000, 15, 0, 0})));
    EXPECT_EQ(list.TotalSize(), 32);

    // A range over the whole sheet (and beyond it) gives one entry per real column, no more.
    list.AddRecord(std::make_unique<TColInfoRecord>(0x007D, Words({0, 0xFFFF, 100, 0, 0, 0})));
    // The range 0..0xFFFF is cut to the 256 columns 0..255, replacing the earlier entries. Since
    // all columns are then equal, they save as one record.
    EXPECT_EQ(list.Count(), 256);
    EXPECT_EQ(Saved(list), Rec(0x007D, Words({0, 255, 100, 0, 0, 0})));
}
