/*
 * Checks the workbook record layer: how a byte stream is split into records, how CONTINUE chains
 * and formula-owned TABLE and STRING records are kept, the bounds helpers, a few small record
 * accessors, and a full load and save of a workbook written by xlwt. Streams are built by hand
 * with Rec, Words and kBof, loaded through LoadAll, and compared byte for byte with what Saved
 * writes back. The typed suite runs each of its tests once with QBuffer and once with
 * TSharedPayloadBuffer, so both readers must produce the same records and the same errors. Errors
 * are compared as message text obtained through MessageOf.
 */
#include <gtest/gtest.h>

#include "XLSAdapter/UXlsBaseRecordLists.h"
#include "XLSAdapter/UXlsBaseRecords.h"
#include "XLSAdapter/UXlsCellRecords.h"
#include "XLSAdapter/UXlsFormula.h"
#include "XLSAdapter/UXlsOtherRecords.h"
#include "XLSAdapter/XlsBaseTemplateStore.h"
#include "XLSAdapter/XlsMessages.h"
#include "XlsTestUtil.h"
#include "common/TempDir.h"

using namespace xlstest;

namespace {

// A BOF record whose version word is 0x0600. The "old version" case below shows that 0x0500 in the
// same place is refused.
const QByteArray kBof = Rec(0x0809, Words({0x0600, 0x0005, 0, 0, 0, 0, 0, 0}));

}  // namespace

// A workbook loaded from memory shares its bytes with the records and looks at the next header in
// place; a file stream reads it. Both must make the same records and refuse the same damage.
template <typename Buffer>
class RecordLayer : public ::testing::Test {};
using StreamKinds = ::testing::Types<QBuffer, TSharedPayloadBuffer>;
// Every RecordLayer test below runs twice, once per buffer type in StreamKinds, and TypeParam
// names the buffer that LoadAll reads from.
TYPED_TEST_SUITE(RecordLayer, StreamKinds);

TYPED_TEST(RecordLayer, ContinueChainIsKeptInOrderAndWrittenBack) {
    // BOF, then a record with id 0x1234 followed by three CONTINUE records (0x003C), then an empty
    // closing record. The continues fold into the record they follow, which is why only three
    // records come back.
    QByteArray stream = kBof + Rec(0x1234, "head") + Rec(0x003C, "one") + Rec(0x003C, "two") +
                        Rec(0x003C, "three") + Rec(0x000A, "");
    auto records = LoadAll<TypeParam>(stream);
    ASSERT_EQ(records.size(), 3u);
    const TBaseRecord& r = *records[1];
    ASSERT_TRUE(r.Continue && r.Continue->Continue && r.Continue->Continue->Continue);
    EXPECT_EQ(r.Continue->Continue->Continue->Data, QByteArray("three"));
    // Four 4-byte headers plus payloads of 4 + 3 + 3 + 5 bytes give 31. Without the headers the
    // size is the 15 payload bytes.
    EXPECT_EQ(r.TotalSize(), 4 * 4 + 4 + 3 + 3 + 5);
    EXPECT_EQ(r.TotalSizeNoHeaders(), 4 + 3 + 3 + 5);

    TBaseRecordList list;
    for (auto& rec : records) list.Add(std::move(rec));
    // Saving must reproduce the input exactly, and the size the list computes must match what was
    // written.
    EXPECT_EQ(Saved(list), stream);
    EXPECT_EQ(list.TotalSize(), stream.size());
    // A clone carries its own copy of the chain.
    EXPECT_EQ(Saved(*list[1]->Clone()), Saved(*list[1]));
}

TYPED_TEST(RecordLayer, TableIsOwnedByTheFormulaBeforeIt) {
    QByteArray formula = Rec(0x0006, QByteArray(22, '\1')) + Rec(0x003C, "c");
    QByteArray table = Rec(0x0236, QByteArray(16, '\2'));
    QByteArray string = Rec(0x0207, Words({1, 0x4100}));
    const QByteArray stream = formula + table + string;
    // The formula carries a continue "c", and the 16-byte record after it holds 0x02 bytes. Only
    // the formula and the string come back, because the table is attached to the formula as
    // TableRecord.
    auto records = LoadAll<TypeParam>(stream);
    ASSERT_EQ(records.size(), 2u);
    auto* f = dynamic_cast<TFormulaRecord*>(records[0].get());
    ASSERT_TRUE(f && f->TableRecord);
    // The stored result gives way to "recalculate": a placeholder and the calculate-on-load bit.
    QByteArray loaded =
        Rec(0x0006, QByteArray(6, '\1') + Words({2, 0, 0, 0xFFFF, 0x0103, 0, 0, 0x0101})) + Rec(0x003C, "c");
    // Worked from the 22 input bytes: the first 6 stay, bytes 6..13 become the words 2, 0, 0,
    // 0xFFFF, and the flag word 0x0101 gains 0x0002 to read 0x0103. The next 4 bytes are zeroed
    // and the last word 0x0101 stays. The formula then writes its table right after itself.
    EXPECT_EQ(Saved(*f), loaded + table);
    EXPECT_EQ(Saved(*f->Clone()), loaded + table);
    // STRING belongs to its formula and is never written itself.
    EXPECT_EQ(Saved(*records[1]), QByteArray());
}

TYPED_TEST(RecordLayer, MalformedStreamsRaiseTheLibraryMessages) {
    struct Case {
        const char* what;
        QByteArray stream;
        const char* message;
    };
    // A truncated payload declares 3 bytes but carries 2, since left(6) cuts the 4-byte header
    // plus 3 bytes. A truncated continue carries 3 of its 6 bytes. Cell, row and window records
    // too short for their fixed fields get a message naming their id in hex.
    const Case cases[] = {
        {"password", kBof + Rec(0x002F, QByteArray(54, '\0')), XlsMessages::ErrFileIsPasswordProtected},
        {"short payload", kBof + Rec(0x1234, "abc").left(6), XlsMessages::ErrExcelInvalid},
        {"short continue", kBof + Rec(0x1234, "abc") + Rec(0x003C, "abcdef").left(7),
         XlsMessages::ErrExcelInvalid},
        {"table after a number", Rec(0x0203, QByteArray(14, '\0')) + Rec(0x0236, QByteArray(16, '\0')),
         XlsMessages::ErrExcelInvalid},
        {"string after a label", Rec(0x00FD, QByteArray(10, '\0')) + Rec(0x0207, Words({0, 0})),
         XlsMessages::ErrExcelInvalid},
        {"old version", Rec(0x0809, Words({0x0500, 5, 0, 0})), XlsMessages::ErrWrongExcelVersion},
        {"short cell", Rec(0x0203, "abc"), "Záznam sešitu s označením 0x203 není platný."},
        {"short row", Rec(0x0208, QByteArray(8, '\0')), "Záznam sešitu s označením 0x208 není platný."},
        {"short window1", Rec(0x003D, QByteArray(4, '\0')), "Záznam sešitu s označením 0x3d není platný."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Expected texts go through fromUtf8 because some of them hold non-ASCII characters.
        EXPECT_EQ(MessageOf([&] { LoadAll<TypeParam>(c.stream); }), QString::fromUtf8(c.message));
    }
}

TEST(RecordChain, ReadMemWalksIntoContinueRecords) {
    auto records = LoadAll(Rec(0x1234, "abc") + Rec(0x003C, "de") + Rec(0x003C, "fgh"));
    const TBaseRecord* r = records[0].get();
    int pos = 1;
    QByteArray got;
    // Reading 6 bytes from offset 1 takes "bc" from the first record, "de" from the second and
    // "fg" from the third. ReadMem advances r along the chain and leaves pos at 2 inside "fgh",
    // which is why r->Data is checked afterwards.
    ReadMem(r, pos, 6, &got);
    EXPECT_EQ(got, QByteArray("bcdefg"));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(r->Data, QByteArray("fgh"));
    // Only "h" remains and no record follows, so asking for 2 more bytes raises ErrReadingRecord.
    EXPECT_EQ(MessageOf([&] { ReadMem(r, pos, 2, nullptr); }), QString(XlsMessages::ErrReadingRecord));
}

TEST(RecordChain, IncWordStopsAtItsBounds) {
    QByteArray d = Words({10});
    // 10 + 5 reaches the maximum 15 exactly and is accepted.
    IncWord(d, 0, 5, 15);
    EXPECT_EQ(GetWord(d, 0), 15);
    // Both 16 and -1 fall outside the range. The error reports the would-be value and the limit,
    // and the stored word keeps 15.
    EXPECT_EQ(MessageOf([&] { IncWord(d, 0, 1, 15); }),
              QString::fromUtf8(XlsMessages::ErrTooManyEntries).arg(16).arg(15));
    EXPECT_EQ(MessageOf([&] { IncWord(d, 0, -16, 15); }),
              QString::fromUtf8(XlsMessages::ErrTooManyEntries).arg(-1).arg(15));
    EXPECT_EQ(GetWord(d, 0), 15);
    quint16 v = 3;
    // 3 - 10 = -7 comes out as 1 instead of raising.
    IncWordClamp(v, -10, 100, 1);
    EXPECT_EQ(v, 1);
}

TEST(RecordChain, SmallRecordAccessors) {
    TBoundSheetRecord sheet(0, QString::fromUtf8("Ceník"));
    EXPECT_EQ(sheet.SheetName(), QString::fromUtf8("Ceník"));
    sheet.SetSheetName(QString::fromUtf8("Nabídka č. 1"));
    EXPECT_EQ(sheet.SheetName(), QString::fromUtf8("Nabídka č. 1"));
    // The 12 characters at 2 bytes each follow 8 bytes that come before the name, giving 32.
    EXPECT_EQ(sheet.DataSize(), 6 + 2 + 12 * 2);  // "č" makes the name 16-bit
    // A 300-character name is refused when the record is constructed.
    EXPECT_EQ(MessageOf([] { TBoundSheetRecord(0, QString(300, 'x')); }),
              QString(XlsMessages::ErrInvalidStringRecord));

    TWindow2Record w2(0x023E, Words({0x0602, 0, 0}));
    // The option word 0x0602 has the selected flag set. The clone drops that flag but keeps the
    // grid-line flag.
    EXPECT_TRUE(w2.Selected());
    auto copy = w2.Clone();
    EXPECT_FALSE(static_cast<TWindow2Record&>(*copy).Selected());
    EXPECT_TRUE(static_cast<TWindow2Record&>(*copy).ShowGridLines());

    TWindow1Record w1(0x003D, QByteArray(18, '\7'));
    w1.SetActiveSheet(2);
    // On an 18-byte payload of 7s, making sheet 2 active writes the words 2, 0 and 1 into bytes
    // 10..15.
    EXPECT_EQ(w1.Data.mid(10, 6), Words({2, 0, 1}));
}

namespace {

// The input is produced by a Python script using xlwt, so these tests need Python with xlwt
// installed. The script receives the target path as argv[1].
class XlwtWorkbookTest : public TempDirTest {
protected:
    // A workbook written by an independent writer: text (Czech too), numbers of both kinds,
    // blanks, a date, a formula and enough strings to need CONTINUE records in the SST.
    QString MakeWorkbook() {
        QString path = PathOf("xlwt.xls");
        Python(
            "import sys, xlwt, datetime\n"
            "wb = xlwt.Workbook(encoding='utf-8')\n"
            "ws = wb.add_sheet(u'Ceník')\n"
            "ws.write(0, 0, u'Položka'); ws.write(0, 1, 12.5); ws.write(0, 2, 3)\n"
            "ws.write(1, 0, u'Žluťoučký kůň'); ws.write(1, 1, 1e300); ws.write(1, 4, xlwt.Formula('B1*2'))\n"
            "st = xlwt.easyxf('font: bold on; pattern: pattern solid, fore_colour red')\n"
            "for c in range(2, 7): ws.write(2, c, None, st)\n"
            "ws.write(3, 0, datetime.date(2024, 2, 29), xlwt.easyxf(num_format_str='DD.MM.YYYY'))\n"
            "ws.col(3).width = 5000\n"
            "for i in range(3000): ws.write(5 + i, 0, u'text number %d with some length' % i)\n"
            "wb.add_sheet('Second').write(0, 0, 'x')\n"
            "wb.save(sys.argv[1])\n",
            {path});
        return path;
    }
};

}  // namespace

// Loading and saving the record stream keeps every record we do not interpret byte for byte and
// in place; only the records that are always rebuilt or obsolete disappear.
TEST_F(XlwtWorkbookTest, RecordsSurviveLoadAndSaveInPlace) {
    TXlsStorageList storages;
    storages.LoadFromFile(MakeWorkbook());
    // The records under test are those of the stream named "Workbook" in the compound file.
    const QByteArray stream = storages.FindStream("Workbook");

    auto records = LoadAll(stream);
    TBaseRecordList list;
    for (auto& r : records) list.Add(std::move(r));
    const QByteArray saved = Saved(list);
    EXPECT_EQ(list.TotalSize(), saved.size());

    // Ids that the saved stream never contains. They are removed from the expectation here, and
    // the last loop checks that none of them was written.
    const std::set<quint16> dropped{0x00D7, 0x020B, 0x0200, 0x00FF, 0x01C1, 0x0059, 0x005A, 0x00ED, 0x0207};
    std::vector<std::pair<quint16, QByteArray>> expected;
    for (auto& [id, payload] : Split(stream)) {
        if (dropped.count(id)) continue;
        if (id == 0x0208) payload.replace(8, 2, QByteArray(2, '\0'));  // ROW's reserved word is cleared
        if (id == 0x0006) {
            // A formula's stored result gives way to a placeholder and "calculate on load".
            payload.replace(6, 8, Words({2, 0, 0, 0xFFFF}));
            SetWord(payload, 14, GetWord(payload, 14) | 0x0002);
            payload.replace(16, 4, QByteArray(4, '\0'));
        }
        expected.push_back({id, payload});
    }
    // Comparing record by record lets SCOPED_TRACE name the failing position instead of printing
    // one long byte array.
    auto actual = Split(saved);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_EQ(actual[i].second, expected[i].second);
    }
    for (auto& [id, payload] : actual) EXPECT_FALSE(dropped.count(id)) << id;
}
