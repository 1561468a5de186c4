/*
 * Tests saving a TMemTable to a quoted, comma-separated text stream with CR LF line ends, and
 * loading it back. Flags choose which parts are written: an optional definition section, a header
 * of column titles, and one record line per row. The helpers build tables with chosen fields and
 * save into in-memory QBuffers. Lines() then checks the line ends and splits the output, so each
 * test can compare exact bytes or round-tripped values.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <memory>

#include "platform/data/DataSource.h"
#include "platform/data/MemTableStream.h"
#include "platform/text/Cp1250.h"
#include "platform/text/FormatSettings.h"

namespace {

// One field to create; the tests pass size 0 for types that take no size.
struct NewField {
    const char* name;
    TFieldType type;
    int size;
};

// Fields are added in list order before CreateTable, so Fields()[i] follows the list and the
// returned table is active and empty.
std::unique_ptr<TMemTable> MakeTable(std::initializer_list<NewField> fields) {
    auto t = std::make_unique<TMemTable>();
    for (const NewField& f : fields) t->FieldDefs().Add(f.name, f.type, f.size);
    t->CreateTable();
    return t;
}

// Values are set by position, so the list must follow field order; a shorter list leaves the
// remaining fields unset.
void AddRow(TMemTable& t, const QVariantList& values) {
    t.Append();
    for (int i = 0; i < values.size(); ++i) t.Fields()[i]->SetValue(values[i]);
    t.Post();
}

// A fresh write-only buffer starts at offset 0, so the returned bytes are exactly what
// SaveTableToStream wrote.
QByteArray Save(TMemTable& t, TMemTableSaveFlags flags) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveTableToStream(t, buffer, flags);
    return buffer.data();
}

// QBuffer needs a non-const QByteArray pointer, so the const input is copied before the buffer
// wraps it.
void Load(TMemTable& t, const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LoadTableFromStream(t, buffer);
}

// The record lines of a stream (everything after the header line).
QList<QByteArray> Lines(const QByteArray& stream) {
    // A stream ending in a line end splits into an extra empty element, which is checked and
    // dropped; each line must then end in '\r', which is chopped. For kIdNazevData this yields two
    // lines: the title line and the record line.
    QList<QByteArray> lines = stream.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "stream must end with a line end";
    lines.removeLast();
    for (QByteArray& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        l.chop(1);
    }
    return lines;
}

// A one-row table whose exact saved bytes are the two constants below; the display widths 10 and
// 50 appear in its definition lines.
std::unique_ptr<TMemTable> IdNazev() {
    auto t = MakeTable({{"ID", ftInteger, 0}, {"Nazev", ftString, 50}});
    t->FieldByName("ID")->SetDisplayWidth(10);
    t->FieldByName("Nazev")->SetDisplayWidth(50);
    AddRow(*t, {7, "ABC"});
    return t;
}

// The version line and one line per field between the start and end markers; each field line is
// quoted as a whole, so its own quotes come out doubled.
const QByteArray kIdNazevDefinition =
    "\"@@FILE VERSION@@\",\"251\"\r\n"
    "\"@@TABLEDEF START@@\"\r\n"
    "\"ID=Integer,0,\"\"ID\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
    "\"Nazev=String,50,\"\"Nazev\"\",\"\"\"\",50,Data,\"\"\"\"\"\r\n"
    "\"@@TABLEDEF END@@\"\r\n";
// The title line, then one record line; each value is quoted and followed by a comma, the last one
// included.
const QByteArray kIdNazevData =
    "\"ID\",\"Nazev\",\r\n"
    "\"7\",\"ABC\",\r\n";

// With all three flags the stream is the definition followed by the data; mtfSaveData alone writes
// only the data part.
TEST(MemTableStreamTest, SnapshotAndSettingFlagsGiveTheExactBytes) {
    auto t = IdNazev();
    EXPECT_EQ(Save(*t, mtfSaveData | mtfSaveBlobs | mtfSaveDef), kIdNazevDefinition + kIdNazevData);
    EXPECT_EQ(Save(*t, mtfSaveData), kIdNazevData);

    // Loaded back: the definition section builds the fields, the settings form fills given ones.
    TMemTable fromSnapshot;
    // Loading into a table with no fields builds them from the definition section and leaves the
    // table active.
    Load(fromSnapshot, kIdNazevDefinition + kIdNazevData);
    ASSERT_TRUE(fromSnapshot.Active());
    ASSERT_EQ(fromSnapshot.FieldCount(), 2);
    EXPECT_EQ(fromSnapshot.Fields()[0]->DataType(), ftInteger);
    EXPECT_EQ(fromSnapshot.Fields()[1]->DataType(), ftString);
    EXPECT_EQ(fromSnapshot.Fields()[1]->Size(), 50);
    fromSnapshot.First();
    // An integer field loads back as a qint64 variant, so the comparison needs that exact type.
    EXPECT_EQ(fromSnapshot.FieldByName("ID")->Value(), QVariant(qint64(7)));
    EXPECT_EQ(fromSnapshot.FieldByName("Nazev")->Value(), QVariant("ABC"));

    // Without a definition, the target's own fields are filled by matching the header titles.
    auto fromSetting = MakeTable({{"ID", ftInteger, 0}, {"Nazev", ftString, 50}});
    Load(*fromSetting, kIdNazevData);
    ASSERT_EQ(fromSetting->RecordCount(), 1);
    fromSetting->First();
    EXPECT_EQ(fromSetting->FieldByName("ID")->AsInteger(), 7);
    EXPECT_EQ(fromSetting->FieldByName("Nazev")->AsString(), "ABC");

    // The cursor does not move while writing; pending edits are posted first.
    t->Edit();
    t->FieldByName("Nazev")->SetAsString("XYZ");
    EXPECT_EQ(Lines(Save(*t, mtfSaveData)).last(), "\"7\",\"XYZ\",");
    EXPECT_EQ(t->State(), dsBrowse);
}

// One value per case, written in a one-field snapshot: the record line and the value loaded back.
TEST(MemTableStreamTest, ValuesAreEncodedAndLoadBackUnchanged) {
    // The time-only value uses the OLE zero date 1899-12-30, so it holds only the day fraction and
    // is written as a time with no date.
    const double date = DateTimeToOle(QDate(2024, 3, 5));
    const double dateTime = DateTimeToOle(QDate(2024, 3, 5), QTime(9, 5, 7));
    const double time = DateTimeToOle(QDate(1899, 12, 30), QTime(9, 5, 7));
    struct Case {
        TFieldType type;
        QVariant value;
        QByteArray line;
    };
    // Each expected line is the record line. A null is a bare comma while an empty string is "",
    // and memo text escapes CR, LF, NUL and '%' as shown. Blobs are written as six-bit text, and a
    // date-only datetime drops its time part.
    const Case kCases[] = {
        {ftString, QVariant(), ","},
        {ftString, QString(""), "\"\","},
        {ftString, QString("řekl \"ano\""),
         "\"\xF8"
         "ekl \"\"ano\"\"\","},
        {ftMemo, QString("a\r\nb 5%"), "\"a%c%nb 5%%\","},
        {ftMemo, QString("%c is text, %n too"), "\"%%c is text, %%n too\","},
        {ftMemo, QString("x") + QChar(0) + "y\n", "\"x%0y%n\","},
        {ftBlob, QByteArray("\x01\x02\x03", 3), "\"!(P \","},
        {ftBlob, QByteArray("\x02", 1), "\"\"\" \","},
        {ftGraphic, QByteArray("\xFF", 1), "\"_#\","},
        {ftBlob, QByteArray("\x00\xFF\x80", 3), "\" \\/@\","},
        {ftBlob, QByteArray(""), "\"\","},
        {ftBlob, QVariant(), ","},
        {ftBoolean, true, "\"True\","},
        {ftBoolean, false, "\"False\","},
        {ftInteger, -42, "\"-42\","},
        {ftLargeint, qint64(9007199254740993), "\"9007199254740993\","},
        {ftFloat, 1234567.25, "\"1234567.25\","},
        {ftFloat, 0.1, "\"0.1\","},
        {ftCurrency, 12.3456, "\"12.3456\","},
        {ftBCD, -0.5, "\"-0.5\","},
        {ftDate, date, "\"05/03/2024\","},
        {ftDateTime, dateTime, "\"05/03/2024 9:05:07\","},
        {ftDateTime, date, "\"05/03/2024\","},
        {ftTime, time, "\"9:05:07\","},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.line.constData());
        // A fresh one-field table per case; saving with its definition lets the loader rebuild the
        // same type without a prepared table.
        auto t = MakeTable({{"V", c.type, 0}});
        AddRow(*t, {c.value});
        const QByteArray stream = Save(*t, mtfSaveData | mtfSaveBlobs | mtfSaveDef);
        EXPECT_EQ(Lines(stream).last(), c.line);

        TMemTable back;
        Load(back, stream);
        ASSERT_EQ(back.RecordCount(), 1);
        back.First();
        EXPECT_EQ(back.Fields()[0]->DataType(), c.type);
        // The first two string cases differ only in null versus empty text, which IsNull tells
        // apart.
        EXPECT_EQ(back.Fields()[0]->IsNull(), t->Fields()[0]->IsNull());
        EXPECT_EQ(back.Fields()[0]->Value(), t->Fields()[0]->Value());
    }
}

// The slices end at byte 249, so they cover bytes near the top of the range. The length rule gives
// 0 bytes → 0 characters, 1 → 2 and 3 → (12+2)/3 = 4, each character within 32..95. The last line
// checks all 256 byte values together.
TEST(MemTableStreamTest, SixBitLengthsAndEveryByteValue) {
    QByteArray all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    for (int length = 0; length <= 7; ++length) {
        SCOPED_TRACE(length);
        const QByteArray bytes = all.mid(250 - length, length);
        const QString text = EncodeSixBit(bytes);
        EXPECT_EQ(text.size(), (4 * length + 2) / 3);
        for (QChar c : text) EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 95);
        EXPECT_EQ(DecodeSixBit(text), bytes);
    }
    EXPECT_EQ(DecodeSixBit(EncodeSixBit(all)), all);
}

// The local format uses the station's FormatSettings, here a comma decimal and d.M.yyyy. The
// default format writes '.' and dd/MM/yyyy whatever the station uses.
TEST(MemTableStreamTest, LocalFormatWritesTheStationsNumbersAndDates) {
    auto t = MakeTable({{"F", ftFloat, 0}, {"D", ftDateTime, 0}});
    AddRow(*t, {1.5, DateTimeToOle(QDate(2024, 3, 5), QTime(14, 0, 0))});
    EXPECT_EQ(Lines(Save(*t, mtfSaveData | mtfSaveInLocalFormat)).last(), "\"1,5\",\"5.3.2024 14:00:00\",");
    EXPECT_EQ(Lines(Save(*t, mtfSaveData)).last(), "\"1.5\",\"05/03/2024 14:00:00\",");
    // Writing leaves the station's own settings as they were.
    EXPECT_EQ(FormatSettings.DecimalSeparator, QChar(u','));
    EXPECT_EQ(FormatSettings.ShortDateFormat, "d.M.yyyy");
}

// Saves every type that can be loaded from a definition, checks that each field attribute comes
// back, and checks both rows value by value.
TEST(MemTableStreamTest, EveryLoadableTypeRoundTripsWithItsDefinition) {
    const NewField kFields[] = {
        {"S", ftString, 30}, {"SI", ftSmallint, 0}, {"I", ftInteger, 0},   {"W", ftWord, 0},
        {"B", ftBoolean, 0}, {"F", ftFloat, 0},     {"C", ftCurrency, 0},  {"N", ftBCD, 0},
        {"D", ftDate, 0},    {"T", ftTime, 0},      {"DT", ftDateTime, 0}, {"A", ftAutoInc, 0},
        {"BL", ftBlob, 0},   {"M", ftMemo, 0},      {"G", ftGraphic, 0},   {"L", ftLargeint, 0},
    };
    TMemTable t;
    // The fourth argument makes only the ftInteger field "I" required.
    for (const NewField& f : kFields) t.FieldDefs().Add(f.name, f.type, f.size, f.type == ftInteger);
    t.CreateTable();
    TField* s = t.FieldByName("S");
    // A title with quotes and a comma checks that quoting inside a definition line survives the
    // outer quoting.
    s->SetDisplayLabel("Název \"položky\", krátký");
    s->SetEditMask("!>aaa;0;_");
    s->SetDisplayWidth(7);
    s->SetDefaultExpression("'a,b'");
    t.FieldByName("SI")->SetReadOnly(true);
    // A title holding the letters of a marker is no marker.
    t.FieldByName("W")->SetDisplayLabel("Sleva,RO,REQ");

    // Test values: text with quotes, '%' and CR LF; a date before the OLE zero date; a blob
    // holding NUL, quote, '%', CR, LF and 0xFF; and a large negative 64-bit integer.
    const QVariantList full = {"Kč % \"x\"\r\n",
                               3,
                               -8,
                               65535,
                               true,
                               -1.25e-7,
                               1234.5678,
                               0.125,
                               DateTimeToOle(QDate(1899, 12, 29)),
                               DateTimeToOle(QDate(1899, 12, 30), QTime(23, 59, 59)),
                               DateTimeToOle(QDate(2031, 12, 31), QTime(0, 0, 1)),
                               17,
                               QByteArray("\x00\"%\r\n\xFF", 6),
                               "řádek 1\r\nřádek 2",
                               QByteArray("GIF"),
                               qint64(-4611686018427387904)};
    AddRow(t, full);
    QVariantList sparse;
    for (int i = 0; i < full.size(); ++i) sparse << QVariant();
    sparse[2] = 0;  // the required field
    AddRow(t, sparse);

    TMemTable back;
    // Saved with the definition, so the loaded table builds all 16 fields itself before the
    // attribute checks.
    Load(back, Save(t, mtfSaveData | mtfSaveBlobs | mtfSaveDef));
    ASSERT_EQ(back.FieldCount(), t.FieldCount());
    for (int i = 0; i < t.FieldCount(); ++i) {
        const TField* a = t.Fields()[i];
        const TField* b = back.Fields()[i];
        SCOPED_TRACE(a->FieldName().toStdString());
        EXPECT_EQ(b->FieldName(), a->FieldName());
        EXPECT_EQ(b->DataType(), a->DataType());
        EXPECT_EQ(b->Size(), a->Size());
        EXPECT_EQ(b->DisplayLabel(), a->DisplayLabel());
        EXPECT_EQ(b->EditMask(), a->EditMask());
        EXPECT_EQ(b->DisplayWidth(), a->DisplayWidth());
        EXPECT_EQ(b->DefaultExpression(), a->DefaultExpression());
        EXPECT_EQ(b->Required(), a->Required());
        EXPECT_EQ(b->ReadOnly(), a->ReadOnly());
        EXPECT_EQ(b->FieldKind(), fkData);
    }
    ASSERT_EQ(back.RecordCount(), 2);
    t.First();
    back.First();
    // Both cursors advance together, so rows are compared in the order they were added.
    for (int row = 0; row < 2; ++row, t.Next(), back.Next())
        for (int i = 0; i < t.FieldCount(); ++i) {
            SCOPED_TRACE(testing::Message()
                         << "row " << row << " " << t.Fields()[i]->FieldName().toStdString());
            EXPECT_EQ(back.Fields()[i]->Value(), t.Fields()[i]->Value());
        }
}

// The CR LF inside the wide string must not break the record, so the stream has just the title
// line and one record line. Loading goes into a prepared table because a WideString definition
// line is refused (see UnloadableTypesFailWithTheirDefinition).
TEST(MemTableStreamTest, WideStringStaysOnItsLine) {
    auto t = MakeTable({{"W", ftWideString, 40}, {"I", ftInteger, 0}});
    AddRow(*t, {"první\r\ndruhý 100%", 5});
    const QByteArray stream = Save(*t, mtfSaveData);
    EXPECT_EQ(Lines(stream).size(), 2);
    auto back = MakeTable({{"W", ftWideString, 40}, {"I", ftInteger, 0}});
    Load(*back, stream);
    ASSERT_EQ(back->RecordCount(), 1);
    back->First();
    EXPECT_EQ(back->FieldByName("W")->AsString(), "první\r\ndruhý 100%");
    EXPECT_EQ(back->FieldByName("I")->AsInteger(), 5);
}

// Titles are matched to fields regardless of file order, and an unknown "Extra" column is skipped.
// In the first load "id" and "NAZEV" match ID and Nazev. In the second, "POČET" matches nothing
// and there is no ID column, so both stay null. In the third, the empty title at position 0 takes
// ID.
TEST(MemTableStreamTest, HeaderMapsColumnsByTitle) {
    auto t = MakeTable({{"ID", ftInteger, 0}, {"Nazev", ftString, 20}, {"Počet", ftFloat, 0}});
    Load(*t, EncodeCp1250("\"počet\",\"NAZEV\",\"Extra\",\"id\",\r\n"
                          "\"2.5\",\"Kč\",\"skipped\",\"3\",\r\n"));
    // Only a to z match without regard to case: "POČET" is not "Počet".
    Load(*t, EncodeCp1250("\"POČET\",\"Nazev\",\r\n\"9\",\"B\",\r\n"));
    // An unquoted empty title takes the field at its position.
    Load(*t, EncodeCp1250(",\"nazev\",\r\n\"4\",\"C\",\r\n"));
    ASSERT_EQ(t->RecordCount(), 3);
    t->First();
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(t->FieldByName("Nazev")->AsString(), "Kč");
    EXPECT_EQ(t->FieldByName("Počet")->AsFloat(), 2.5);
    t->Next();
    EXPECT_TRUE(t->FieldByName("ID")->IsNull());
    EXPECT_EQ(t->FieldByName("Nazev")->AsString(), "B");
    EXPECT_TRUE(t->FieldByName("Počet")->IsNull());
    t->Next();
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(t->FieldByName("Nazev")->AsString(), "C");
}

// Only the exact text "True" loads as true. "true", "TRUE", "1", "" and "-1" load as false but not
// null, and a bare comma loads as null; that makes seven records.
TEST(MemTableStreamTest, OnlyTrueTextIsTrue) {
    auto t = MakeTable({{"B", ftBoolean, 0}});
    Load(*t, "\"B\",\r\n\"True\",\r\n\"true\",\r\n\"TRUE\",\r\n\"1\",\r\n\"\",\r\n\"-1\",\r\n,\r\n");
    ASSERT_EQ(t->RecordCount(), 7);
    t->First();
    EXPECT_TRUE(t->Fields()[0]->AsBoolean());
    for (int i = 1; i < 6; ++i) {
        t->Next();
        EXPECT_FALSE(t->Fields()[0]->IsNull()) << i;
        EXPECT_FALSE(t->Fields()[0]->AsBoolean()) << i;
    }
    t->Next();
    EXPECT_TRUE(t->Fields()[0]->IsNull());
}

// A definition-only stream replaces the old field and its row, leaving an active table with the
// two defined fields and no records.
TEST(MemTableStreamTest, DefinitionOnlyStreamCreatesFieldsWithoutRows) {
    auto t = MakeTable({{"Old", ftString, 5}});
    AddRow(*t, {"x"});
    Load(*t, kIdNazevDefinition);
    ASSERT_TRUE(t->Active());
    ASSERT_EQ(t->FieldCount(), 2);
    EXPECT_EQ(t->Fields()[0]->FieldName(), "ID");
    EXPECT_EQ(t->RecordCount(), 0);

    // An empty stream changes nothing; reading starts at the stream's position.
    Load(*t, QByteArray());
    EXPECT_EQ(t->FieldCount(), 2);
    QByteArray bytes = "garbage line\r\n" + kIdNazevData;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // "garbage line\r\n" is 12 + 2 = 14 bytes, so reading starts exactly at the title line.
    buffer.seek(14);
    LoadTableFromStream(*t, buffer);
    ASSERT_EQ(t->RecordCount(), 1);
}

// Each bad definition line must raise EDataSetError naming the type text and the unquoted
// definition. "string" fails because type names are matched with their case, and a line without
// '=' names an empty type. Field A, defined before the bad line, remains, and controls are enabled
// again.
TEST(MemTableStreamTest, UnloadableTypesFailWithTheirDefinition) {
    struct Case {
        const char* definition;  // as it stands inside the outer quotes
        const char* typeName;
        const char* text;  // the definition without its quoting
    };
    const Case kCases[] = {
        {"W=WideString,20,\"\"W\"\",\"\"\"\",20,Data,\"\"\"\"", "WideString",
         "W=WideString,20,\"W\",\"\",20,Data,\"\""},
        {"G=Guid,38,\"\"G\"\",\"\"\"\",38,Data,\"\"\"\"", "Guid", "G=Guid,38,\"G\",\"\",38,Data,\"\""},
        {"S=string,5", "string", "S=string,5"},
        {"X=Cursor,0", "Cursor", "X=Cursor,0"},
        {"no equals sign", "", "no equals sign"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.definition);
        TMemTable t;
        // Field A's definition line, then the bad line, then data that is never reached.
        const QByteArray stream = QByteArray("\"@@TABLEDEF START@@\"\r\n\"A=String,10\"\r\n\"") +
                                  c.definition + "\"\r\n\"@@TABLEDEF END@@\"\r\n\"A\",\r\n\"a\",\r\n";
        try {
            Load(t, stream);
            ADD_FAILURE() << "loaded";
        } catch (const EDataSetError& e) {
            EXPECT_EQ(e.Message(),
                      QString::fromUtf8("Neznámý typ pole (%1) v souboru CSV. (%2)").arg(c.typeName, c.text));
        }
        ASSERT_EQ(t.FieldCount(), 1);
        EXPECT_EQ(t.Fields()[0]->FieldName(), "A");
        EXPECT_FALSE(t.ControlsDisabled());
    }
}

// Each bad token raises EConvertError. 31/02/2024 is not a real date, and the ISO form is not a
// datetime this reader accepts.
TEST(MemTableStreamTest, MalformedValueFailsWithItsConversionError) {
    struct Case {
        TFieldType type;
        const char* token;
    };
    const Case kCases[] = {
        {ftInteger, "12a"},         {ftFloat, "abc"}, {ftDate, "31/02/2024"},
        {ftDateTime, "2024-03-05"}, {ftTime, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.token);
        auto t = MakeTable({{"V", c.type, 0}});
        // The title line, a null row, the bad row, then a null row that is never read, so exactly
        // one record remains.
        const QByteArray stream = QByteArray("\"V\",\r\n,\r\n\"") + c.token + "\",\r\n,\r\n";
        EXPECT_THROW(Load(*t, stream), EConvertError);
        // The row before the bad one stays, the bad one is not half-added.
        EXPECT_EQ(t->RecordCount(), 1);
        EXPECT_EQ(t->State(), dsBrowse);
        EXPECT_FALSE(t->ControlsDisabled());
    }
}

// Delta saving is refused before any byte reaches the buffer; a closed table and a read-only
// device are refused too.
TEST(MemTableStreamTest, SavingDeltasFailsBeforeWriting) {
    auto t = IdNazev();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        SaveTableToStream(*t, buffer, mtfSaveData | mtfSaveDeltas);
        ADD_FAILURE() << "saved";
    } catch (const EDataSetError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Změny záznamů lze uložit jen v binárním formátu."));
    }
    EXPECT_TRUE(buffer.data().isEmpty());
    TMemTable closed;
    EXPECT_THROW(SaveTableToStream(closed, buffer, mtfSaveData), EDataSetError);
    // A stream that refuses the bytes is an error, not a quietly lost setting.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(SaveTableToStream(*t, readOnly, mtfSaveData), EDataSetError);
}

// Damaged or cut-off streams load what they hold and never read past their text.
TEST(MemTableStreamTest, DamagedStreamsLoadWhatTheyHold) {
    // Each case gives the stream, the records expected and the value expected in field A of the
    // first record.
    struct Case {
        const char* name;
        QByteArray stream;
        int rows;
        QVariant firstA;
    };
    // The LF/NUL case passes an explicit length of 18 so the embedded NUL is kept; without it,
    // construction would stop at the NUL. "Unquoted text" leaves A null while the quoted "x" still
    // fills B.
    const Case kCases[] = {
        {"unterminated quote", "\"A\",\r\n\"abc", 1, "abc"},
        {"quote alone", "\"A\",\r\n\"", 1, ""},
        {"unquoted text is passed over", "\"A\",\"B\",\r\nabc,\"x\",\r\n", 1, QVariant()},
        {"more tokens than columns", "\"A\",\r\n\"a\",\"b\",\"c\",\r\n", 1, "a"},
        {"LF, NUL and runs of breaks", QByteArray("\"A\",\n\n\"a\",\0\r\r\n\"b\",", 18), 2, "a"},
        {"unknown escape and trailing percent", "\"A\",\r\n\"%x%\",\r\n", 1, "%x%"},
        {"no header at all", "\"@@FILE VERSION@@\",\"251\"\r\n", 0, QVariant()},
        {"bytes above 127", "\"A\",\r\n\"\x80\xFF\",\r\n", 1, DecodeCp1250("\x80\xFF")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto t = MakeTable({{"A", ftString, 10}, {"B", ftBlob, 0}});
        Load(*t, c.stream);
        ASSERT_EQ(t->RecordCount(), c.rows);
        // A stream without records has nothing to move to.
        if (c.rows == 0) continue;
        t->First();
        EXPECT_EQ(t->FieldByName("A")->Value(), c.firstA);
    }

    // Six-bit text holding characters its writer never uses still decodes to its length.
    auto t = MakeTable({{"B", ftBlob, 0}});
    // The characters between the quotes lie outside what EncodeSixBit produces, yet the result
    // still has the length the character count implies: three bytes.
    Load(*t, "\"B\",\r\n\"\x7Fz\x01~\xFF\",\r\n");
    t->First();
    EXPECT_EQ(t->Fields()[0]->Value().toByteArray().size(), 3);

    // A definition section cut off keeps the fields it defined, on a closed table.
    TMemTable cut;
    // The stream breaks off before the end marker: both defined fields remain, but the table is
    // never opened.
    Load(cut, "\"@@TABLEDEF START@@\"\r\n\"A=String,10,\"\"A\"\"\"\r\n\"B=Integer");
    EXPECT_FALSE(cut.Active());
    ASSERT_EQ(cut.FieldCount(), 2);
    EXPECT_EQ(cut.Fields()[1]->DataType(), ftInteger);
}

// Hidden H and calculated C are written empty unless their flags are given. mtfSaveBlobs alone
// writes only the memo M. Without mtfSkipRest the header still names every field.
TEST(MemTableStreamTest, WhichFieldsAreWritten) {
    auto t = MakeTable({{"A", ftString, 5}, {"H", ftString, 5}, {"C", ftInteger, 0}, {"M", ftMemo, 0}});
    t->FieldByName("H")->SetVisible(false);
    t->FieldByName("C")->SetFieldKind(fkCalculated);
    AddRow(*t, {"a", "h", 1, "m"});
    struct Case {
        TMemTableSaveFlags flags;
        QByteArray header;
        QByteArray row;
    };
    const Case kCases[] = {
        {mtfSaveData, "\"A\",\"H\",\"C\",\"M\",", "\"a\",,,,"},
        {mtfSaveData | mtfSaveNonVisible, "\"A\",\"H\",\"C\",\"M\",", "\"a\",\"h\",,,"},
        {mtfSaveData | mtfSaveCalculated, "\"A\",\"H\",\"C\",\"M\",", "\"a\",,\"1\",,"},
        {mtfSaveBlobs, "\"A\",\"H\",\"C\",\"M\",", ",,,\"m\","},
        // The header puts a delimiter after every column but the table's last field.
        {mtfSaveData | mtfSkipRest, "\"A\",,", "\"a\","},
        {mtfSaveData | mtfSaveCalculated | mtfSkipRest, "\"A\",\"C\",,", "\"a\",\"1\","},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        const QList<QByteArray> lines = Lines(Save(*t, c.flags));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], c.header);
        EXPECT_EQ(lines[1], c.row);
    }
    // Skipped fields keep their definition lines only without mtfSkipRest; the kind is named
    // only when asked for and comes back on loading.
    const QByteArray withDefs = Save(*t, mtfSaveData | mtfSaveDef | mtfSaveFieldKind);
    // Even without mtfSaveNonVisible, hidden H keeps its definition line; mtfSaveFieldKind adds
    // the kind name "Calculated".
    EXPECT_TRUE(withDefs.contains("\"H=String,5,"));
    EXPECT_TRUE(withDefs.contains(",Calculated,"));
    EXPECT_FALSE(Save(*t, mtfSaveData | mtfSaveDef).contains(",Calculated,"));
    EXPECT_FALSE(Save(*t, mtfSaveData | mtfSaveDef | mtfSkipRest).contains("\"H="));
    TMemTable back;
    Load(back, withDefs);
    EXPECT_EQ(back.FieldByName("C")->FieldKind(), fkCalculated);
    EXPECT_EQ(back.FieldByName("A")->FieldKind(), fkData);
    // mtfSaveNoHeader leaves only the record line.
    EXPECT_EQ(Lines(Save(*t, mtfSaveData | mtfSaveNoHeader)).size(), 1);
}

// Index definitions are written in their own marked section before the table definition end, with
// options as DESC, UNIQ, CASE and NONMT. Loading replaces the table's existing "stale" index,
// leaving exactly the two saved ones.
TEST(MemTableStreamTest, IndexDefinitionsRoundTrip) {
    auto t = IdNazev();
    t->AddIndex("ixNazev", "Nazev;ID", ixDescending | ixUnique);
    t->AddIndex("ixID", "ID", ixCaseInsensitive | ixNonMaintained);
    const QByteArray stream = Save(*t, mtfSaveData | mtfSaveDef | mtfSaveIndexDef);
    EXPECT_TRUE(
        stream.contains("\"@@INDEXDEF START@@\"\r\n"
                        "\"ixNazev=\"\"Nazev;ID\"\",\"\"ixNazev\"\",DESC,UNIQ\"\r\n"
                        "\"ixID=\"\"ID\"\",\"\"ixID\"\",CASE,NONMT\"\r\n"
                        "\"@@INDEXDEF END@@\"\r\n\"@@TABLEDEF END@@\"\r\n"));
    TMemTable back;
    back.AddIndex("stale", "X");
    Load(back, stream);
    ASSERT_EQ(back.IndexDefs().size(), 2u);
    EXPECT_EQ(back.IndexDefs()[0].Name, "ixNazev");
    EXPECT_EQ(back.IndexDefs()[0].Fields, "Nazev;ID");
    EXPECT_EQ(back.IndexDefs()[0].DisplayName, "ixNazev");
    EXPECT_EQ(back.IndexDefs()[0].Options, unsigned(ixDescending | ixUnique));
    EXPECT_EQ(back.IndexDefs()[1].Options, unsigned(ixCaseInsensitive | ixNonMaintained));
    EXPECT_EQ(back.RecordCount(), 1);
}

// With the filter ID > 1 on, a plain save writes the header and 3 rows (4 lines), while
// mtfSaveFiltered writes all 4 rows (5 lines). Afterwards the filter is still on and the cursor
// still sits on ID 3.
TEST(MemTableStreamTest, FilterAndMasterLinkAreSwitchedOffOnlyWhenAsked) {
    auto t = MakeTable({{"ID", ftInteger, 0}, {"G", ftInteger, 0}});
    for (int i = 1; i <= 4; ++i) AddRow(*t, {i, i % 2});
    t->SetFilter("ID > 1");
    t->SetFiltered(true);
    t->Locate("ID", 3);
    EXPECT_EQ(Lines(Save(*t, mtfSaveData)).size(), 4);
    EXPECT_EQ(Lines(Save(*t, mtfSaveData | mtfSaveFiltered)).size(), 5);
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 3);
    t->SetFiltered(false);

    // The master row G = 1 limits the detail to IDs 1 and 3, which gives a header plus 2 rows.
    // Ignoring the link writes all 4 rows, and the link is set back afterwards.
    auto master = MakeTable({{"G", ftInteger, 0}});
    AddRow(*master, {1});
    master->First();
    TDataSource source(master.get());
    t->SetMasterFields("G");
    t->SetDetailFields("G");
    t->SetMasterSource(&source);
    EXPECT_EQ(Lines(Save(*t, mtfSaveData)).size(), 3);
    EXPECT_EQ(Lines(Save(*t, mtfSaveData | mtfSaveIgnoreMasterDetail)).size(), 5);
    EXPECT_EQ(t->MasterSource(), &source);
    EXPECT_EQ(t->RecordCount(), 2);
}

// The buffer opens at position 0, yet mtfSaveAppend writes after the existing "before\r\n" rather
// than over it.
TEST(MemTableStreamTest, AppendWritesAfterWhatTheStreamHolds) {
    auto t = IdNazev();
    QByteArray bytes = "before\r\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    SaveTableToStream(*t, buffer, mtfSaveData | mtfSaveAppend);
    EXPECT_EQ(bytes, "before\r\n" + kIdNazevData);

    // The string form is the stream's windows-1250 text.
    AddRow(*t, {8, "Čaj"});
    // SaveTableToString returns the same content as text, so "Čaj" reads back unchanged after
    // LoadTableFromString.
    const QString text = SaveTableToString(*t, mtfSaveData);
    EXPECT_TRUE(text.endsWith("\"8\",\"Čaj\",\r\n"));
    auto back = MakeTable({{"ID", ftInteger, 0}, {"Nazev", ftString, 50}});
    LoadTableFromString(*back, text);
    back->Last();
    EXPECT_EQ(back->FieldByName("Nazev")->AsString(), "Čaj");
}

}  // namespace
