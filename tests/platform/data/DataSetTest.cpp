/*
 * Tests TMemTable, an in-memory dataset with a cursor, edit states, typed fields with text
 * conversion, bookmarks, Locate, sorting and filters. Most tests share the DataSetTest fixture,
 * whose five rows, built with BuildItems, include one row with NULL Cena, DatVystaveni and Aktivni
 * (ID 3) and one with empty, non-NULL Popis (ID 4). These two rows make null handling and null
 * placement in sorts visible. Ids from the fixture header is compared with the expected IDs in the
 * current order. Standalone tests build their own tables from FieldDefs and CreateTable.
 */
#include <gtest/gtest.h>

#include "DataFixture.h"

namespace {

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each row gives ID, Popis, Cena, DatVystaveni and Aktivni in that order, which matches
        // Popis having field index 1.
        BuildItems(t, {{1, "kabel", 10.5, Day(2024, 1, 5), true},
                       {2, "Čep", 3.0, Day(2024, 2, 1), false},
                       {3, "chránička", QVariant(), QVariant(), QVariant()},
                       {4, "", 7.25, Day(2023, 12, 31), true},
                       {5, "Hadice", 120.0, Day(2024, 3, 1), false}});
    }
    TMemTable t;
};

TEST_F(DataSetTest, MoveByStopsAtTheEndsAndSaysHowFarItWent) {
    struct Case {
        int startRecNo, distance, moved, recNo;
        bool eof, bof;
    };
    // moved is the signed count actually moved. From 4 by 5, the cursor moves 1 to row 5 and sets
    // Eof. From 5 by 1, it moves 0 but still sets Eof. From 5 by -4, it lands on row 1 without
    // Bof, because it never tried to go past the first row.
    const Case cases[] = {
        {1, 2, 2, 3, false, false},   {4, 5, 1, 5, true, false},  {5, 1, 0, 5, true, false},
        {2, -5, -1, 1, false, true},  {1, -1, 0, 1, false, true}, {3, 0, 0, 3, false, false},
        {5, -4, -4, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startRecNo << " by " << c.distance);
        t.SetRecNo(c.startRecNo);
        EXPECT_EQ(t.MoveBy(c.distance), c.moved);
        EXPECT_EQ(t.RecNo(), c.recNo);
        EXPECT_EQ(t.Eof(), c.eof);
        EXPECT_EQ(t.Bof(), c.bof);
    }
}

TEST_F(DataSetTest, WalkingVisitsEveryRecordOnceAndEmptyDatasetIsBothEnds) {
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 2, 3, 4, 5}));
    int seen = 0;
    // Prior from the first record sets Bof, so the backward walk counts all 5.
    for (t.Last(); !t.Bof(); t.Prior()) ++seen;
    EXPECT_EQ(seen, 5);

    TMemTable empty;
    BuildItems(empty, {});
    // An empty dataset is at both ends with RecNo 0, does not move, and reads its fields as NULL
    // rather than throwing.
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.Bof());
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_EQ(empty.MoveBy(3), 0);
    EXPECT_TRUE(empty.FieldByName("Popis")->IsNull());
}

TEST_F(DataSetTest, NullAndEmptyTextStayApart) {
    t.SetRecNo(3);
    EXPECT_TRUE(t.FieldByName("Popis")->AsString() == "chránička");
    EXPECT_TRUE(t.FieldByName("Cena")->IsNull());
    // A NULL number reads as 0.0, so IsNull is the only way to tell it from a stored zero.
    EXPECT_EQ(t.FieldByName("Cena")->AsFloat(), 0.0);
    t.SetRecNo(4);
    EXPECT_FALSE(t.FieldByName("Popis")->IsNull());
    EXPECT_EQ(t.FieldByName("Popis")->AsString(), "");
    t.Edit();
    // Clear in edit state turns the empty text into NULL once it is posted.
    t.FieldByName("Popis")->Clear();
    t.Post();
    EXPECT_TRUE(t.FieldByName("Popis")->IsNull());
}

TEST_F(DataSetTest, FieldConversions) {
    t.First();
    TField* price = t.FieldByName("Cena");
    // Text uses a decimal comma.
    EXPECT_EQ(price->AsString(), "10,5");
    EXPECT_EQ(price->AsInteger(), 11);  // rounded, as whole-number reads of amounts are
    EXPECT_EQ(price->AsCurrency(), Currency::FromRaw(105000));
    // Dates read as day.month.year without leading zeros, and booleans read as True or False.
    EXPECT_EQ(t.FieldByName("DatVystaveni")->AsString(), "5.1.2024");
    EXPECT_EQ(t.FieldByName("Aktivni")->AsString(), "True");
    EXPECT_EQ(price->Alignment(), taRightJustify);
    EXPECT_EQ(t.FieldByName("Popis")->DisplayWidth(), 50);
    EXPECT_EQ(t.FieldByName("popis")->Index(), 1);  // names are found whatever their case
    // FindField returns nullptr for an unknown name, whereas FieldByName throws.
    EXPECT_EQ(t.FindField("Neni"), nullptr);
    EXPECT_THROW(t.FieldByName("Neni"), EDataSetError);

    // Lists show money with a display format; a NULL shows nothing whatever the format.
    price->SetDisplayFormat("# ### ### ##0.00");
    EXPECT_EQ(price->DisplayText(), "10,50");
    t.FieldByName("DatVystaveni")->SetDisplayFormat("dd.mm.yyyy");
    EXPECT_EQ(t.FieldByName("DatVystaveni")->DisplayText(), "05.01.2024");
    t.SetRecNo(3);
    // Row 3's NULL price displays as nothing despite the format.
    EXPECT_EQ(price->DisplayText(), "");
    t.First();

    t.Edit();
    // Typed text may contain space-separated thousands and a comma, and the display format adds
    // the second decimal.
    price->SetAsString("1 234,5");
    EXPECT_DOUBLE_EQ(price->AsFloat(), 1234.5);
    EXPECT_EQ(price->DisplayText(), "1 234,50");
    t.FieldByName("DatVystaveni")->SetAsString("29.2.2024 13:05");
    // A typed time is read back with seconds added.
    EXPECT_EQ(t.FieldByName("DatVystaveni")->AsString(), "29.2.2024 13:05:00");
    // Empty text sets a number field to NULL.
    t.FieldByName("ID")->SetAsString("");
    EXPECT_TRUE(t.FieldByName("ID")->IsNull());
    // Text that is not a number and a date that does not exist are refused. 29.2.2024 above is
    // accepted because 2024 is a leap year.
    EXPECT_THROW(t.FieldByName("ID")->SetAsString("12a"), EDataSetError);
    EXPECT_THROW(t.FieldByName("DatVystaveni")->SetAsString("31.2.2024"), EDataSetError);
    t.Cancel();
    // Cancel drops every change made since Edit, so the price is 10.5 again.
    EXPECT_DOUBLE_EQ(price->AsFloat(), 10.5);
}

TEST(DataSetMoney, AMoneyFieldShowsGroupedThousandsAndTwoDecimalsUnlessItHasAFormat) {
    TMemTable t;
    t.FieldDefs().Add("Celkem", ftCurrency);
    t.FieldDefs().Add("Koeficient", ftFloat);
    t.CreateTable();
    struct Case {
        QVariant value;
        const char* format;
        const char* money;
    };
    // Without a format, money groups thousands with spaces and shows two decimals, so 1234567.891
    // becomes "1 234 567,89". The format "0" rounds 1681.9 to 1682. NULL shows nothing.
    const Case kCases[] = {
        {1681.9, "", "1 681,90"},          {-1681.9, "", "-1 681,90"}, {0.0, "", "0,00"},
        {1234567.891, "", "1 234 567,89"}, {QVariant(), "", ""},       {1681.9, "0", "1682"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.money);
        // Each case appends its own row and the cursor stays on it, so both fields are read from
        // that row.
        t.Append();
        t.FieldByName("Celkem")->SetValue(c.value);
        t.FieldByName("Koeficient")->SetValue(c.value);
        t.Post();
        TField* money = t.FieldByName("Celkem");
        money->SetDisplayFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(money->DisplayText(), QString::fromUtf8(c.money));
        // What is stored and typed stays the plain number; other numbers keep their plain text.
        EXPECT_EQ(money->AsString(), t.FieldByName("Koeficient")->AsString());
        EXPECT_EQ(t.FieldByName("Koeficient")->DisplayText(), t.FieldByName("Koeficient")->AsString());
    }
}

TEST_F(DataSetTest, StatesPostAndCancel) {
    EXPECT_EQ(t.State(), dsBrowse);
    // In browse state setting a value throws; Edit or Insert is needed first.
    EXPECT_THROW(t.FieldByName("Popis")->SetAsString("x"), EDataSetError);

    t.SetRecNo(2);
    t.Edit();
    EXPECT_EQ(t.State(), dsEdit);
    t.FieldByName("Popis")->SetAsString("Čep M8");
    t.Cancel();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.FieldByName("Popis")->AsString(), "Čep");

    t.Edit();
    t.FieldByName("Popis")->SetAsString("Čep M8");
    t.Next();  // moving away posts a changed record
    EXPECT_EQ(t.State(), dsBrowse);
    t.Prior();
    EXPECT_EQ(t.FieldByName("Popis")->AsString(), "Čep M8");

    // Insert puts the record before the current one, Append after the last.
    t.SetRecNo(2);
    // Insert at row 2 puts the new record at row 2 and moves the old row 2 down. Append then lands
    // at row 7 of 7.
    t.Insert();
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_TRUE(t.FieldByName("ID")->IsNull());
    t.FieldByName("ID")->SetAsInteger(10);
    t.Post();
    EXPECT_EQ(t.RecNo(), 2);
    t.Append();
    t.FieldByName("ID")->SetAsInteger(11);
    t.Post();
    EXPECT_EQ(t.RecNo(), 7);
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 10, 2, 3, 4, 5, 11}));

    // A cancelled insert leaves nothing behind; Delete in insert state only cancels.
    t.Append();
    t.Cancel();
    t.Insert();
    // Delete during an insert only discards the unposted record, so the count stays 7.
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 7);
}

TEST_F(DataSetTest, DeleteKeepsTheCursorOnTheNextRecordOrTheLast) {
    t.SetRecNo(2);
    // Deleting row 2 moves the cursor onto the next record, ID 3.
    t.Delete();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    t.Last();
    // Deleting the last record, ID 5, moves back to ID 4, leaving IDs 1, 3 and 4.
    t.Delete();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4);
    EXPECT_EQ(t.RecordCount(), 3);
    while (!t.IsEmpty()) t.Delete();
    // Delete on an empty dataset throws.
    EXPECT_THROW(t.Delete(), EDataSetError);
}

TEST_F(DataSetTest, EventsFireInOrder) {
    std::vector<std::string> log;
    auto note = [&log](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
    t.BeforeScroll = note("BeforeScroll");
    t.AfterScroll = note("AfterScroll");
    t.BeforePost = note("BeforePost");
    t.AfterPost = note("AfterPost");
    t.OnNewRecord = [&log](TDataSet* ds) {
        log.push_back("OnNewRecord");
        ds->FieldByName("Cena")->SetAsFloat(1);  // defaults set here do not mark the record changed
    };
    // Next logs one BeforeScroll and AfterScroll pair. Append logs BeforeScroll, then OnNewRecord,
    // then AfterScroll, so the new record is filled before AfterScroll.
    t.Next();
    t.Append();
    EXPECT_FALSE(t.Modified());
    t.FieldByName("ID")->SetAsInteger(6);
    t.Post();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeScroll", "AfterScroll", "BeforeScroll", "OnNewRecord",
                                             "AfterScroll", "BeforePost", "AfterPost"}));
    EXPECT_DOUBLE_EQ(t.FieldByName("Cena")->AsFloat(), 1.0);

    // A BeforePost that throws keeps the record in edit state with its values.
    t.BeforePost = [](TDataSet*) { throw EDataSetError("refused"); };
    t.Edit();
    t.FieldByName("Popis")->SetAsString("x");
    EXPECT_THROW(t.Post(), EDataSetError);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("Popis")->AsString(), "x");
    t.Cancel();
}

TEST_F(DataSetTest, BookmarksNameRecordsAcrossReorderingAndDeletes) {
    t.SetRecNo(3);
    const TBookmark third = t.GetBookmark();
    t.SetRecNo(5);
    const TBookmark fifth = t.GetBookmark();
    EXPECT_EQ(t.CompareBookmarks(third, fifth), -1);
    EXPECT_EQ(t.CompareBookmarks(fifth, third), 1);
    EXPECT_EQ(t.CompareBookmarks(third, third), 0);

    t.SetSort("Popis DESC");
    t.GotoBookmark(third);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(t.CompareBookmarks(third, fifth),
              -1);  // chránička sorts after Hadice, so first when descending

    // GotoBookmark left the cursor on ID 3, so this deletes the record the bookmark names.
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(third));
    EXPECT_THROW(t.GotoBookmark(third), EDataSetError);
    // A default bookmark and arbitrary text are both invalid.
    EXPECT_FALSE(t.BookmarkValid(TBookmark()));
    EXPECT_FALSE(t.BookmarkValid("garbage"));
    EXPECT_EQ(t.CompareBookmarks(third, fifth), -1);  // a stale mark sorts first
}

TEST_F(DataSetTest, BookmarksWithoutAnIdFieldStillWork) {
    TMemTable m;
    m.FieldDefs().Add("Kod", ftString, 10);
    m.CreateTable();
    for (const char* code : {"b", "a", "c"}) {
        m.Append();
        m.FieldByName("Kod")->SetAsString(code);
        m.Post();
    }
    m.First();
    const TBookmark b = m.GetBookmark();
    m.SetSort("Kod");
    // b is second in a, b, c and its position is 1, so positions count from 0.
    EXPECT_EQ(m.BookmarkPosition(b), 1);
    m.GotoBookmark(b);
    EXPECT_EQ(m.FieldByName("Kod")->AsString(), "b");
}

TEST_F(DataSetTest, LocateOptionsAndSeveralFields) {
    struct Case {
        const char* fields;
        QVariant values;
        TLocateOptions options;
        int id;  // 0: not found
    };
    // By default, matching is exact and case-sensitive; loPartialKey matches a prefix. Accents are
    // not folded. "" finds the empty text and QVariant() finds NULL. Text such as "7,25" or "4" is
    // compared as a number. Several fields are separated by ';' and take a QVariantList of values.
    const Case cases[] = {
        {"Popis", "Hadice", 0, 5},
        {"Popis", "hadice", 0, 0},
        {"Popis", "hadice", loCaseInsensitive, 5},
        {"Popis", "HAD", loCaseInsensitive | loPartialKey, 5},
        {"Popis", "Had", loPartialKey, 5},
        {"Popis", "had", loPartialKey, 0},
        {"Popis", "cep", loCaseInsensitive, 0},  // accents matter
        {"Popis", "čep", loCaseInsensitive, 2},
        {"Popis", "", 0, 4},  // the empty text, not the NULL
        {"Cena", QVariant(), 0, 3},
        {"Cena", "7,25", 0, 4},
        {"ID", 4, 0, 4},
        {"ID", "4", 0, 4},
        {"ID", 99, 0, 0},
        {"Aktivni;Cena", QVariantList{false, 120}, 0, 5},
        {"Aktivni;Cena", QVariantList{true, 120}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields << " = " << c.values.toString().toStdString());
        t.First();
        EXPECT_EQ(t.Locate(c.fields, c.values, c.options), c.id != 0);
        EXPECT_EQ(t.FieldByName("ID")->AsInteger(), c.id != 0 ? c.id : 1);  // a miss leaves the cursor
    }
    // An unknown field throws, and so do two fields given a single value.
    EXPECT_THROW(t.Locate("Neni", 1), EDataSetError);
    EXPECT_THROW(t.Locate("ID;Popis", 1), EDataSetError);
}

TEST_F(DataSetTest, LocateByIdFollowsEditsAndDeletes) {
    ASSERT_TRUE(t.Locate("ID", 2));
    t.Edit();
    t.FieldByName("ID")->SetAsInteger(20);
    t.Post();
    // Locate follows the ID as edited, so the old value 2 is no longer found.
    EXPECT_FALSE(t.Locate("ID", 2));
    EXPECT_TRUE(t.Locate("ID", 20));
    t.Delete();
    EXPECT_FALSE(t.Locate("ID", 20));
    t.Append();
    t.FieldByName("ID")->SetAsInteger(20);
    t.Post();
    t.First();
    EXPECT_TRUE(t.Locate("ID", 20));
    // The re-added ID 20 is the fifth of IDs 1, 3, 4, 5 and 20.
    EXPECT_EQ(t.RecNo(), 5);
    // A second record with the same ID: the first in the current order is the one found.
    t.Append();
    t.FieldByName("ID")->SetAsInteger(20);
    t.FieldByName("Popis")->SetAsString("druhý");
    t.Post();
    t.First();
    EXPECT_TRUE(t.Locate("ID", 20));
    EXPECT_EQ(t.RecNo(), 5);
    t.SetSort("Popis DESC");  // the other one has no text, so now comes last
    EXPECT_TRUE(t.Locate("ID", 20));
    EXPECT_EQ(t.FieldByName("Popis")->AsString(), "druhý");
    // The sort is removed and the duplicate, now last again, is deleted before filtering.
    t.SetSort("");
    t.Last();
    t.Delete();

    // Hidden by a filter: not found, though the record exists.
    t.SetFilter("ID < 10");
    t.SetFiltered(true);
    // Only ID 20 fails the filter, and Locate does not find it.
    EXPECT_FALSE(t.Locate("ID", 20));
}

// The first search by ID after the records came passes over them; later ones use the index it
// leaves to be built. Both find the same record: the first in the current order, a text ID as a
// number, and nothing that the order or a filter hides.
TEST(DataSetIdSearchTest, FirstAndLaterSearchesFindTheSameRecord) {
    // Runs with 0, 1 and 2 earlier searches, so the search for 7 is sometimes the first one and
    // sometimes a later one.
    for (const int searchesBefore : {0, 1, 2}) {
        SCOPED_TRACE(searchesBefore);
        TMemTable t;
        BuildItems(t, {{7, "b", 1.0, QVariant(), true},
                       {3, "c", 2.0, QVariant(), true},
                       {7, "a", 3.0, QVariant(), true},
                       {9, "d", 4.0, QVariant(), true}});
        // Sorted by Popis, the ID 7 row with "a" comes before the one with "b".
        t.SetSort("Popis");
        for (int i = 0; i < searchesBefore; ++i) t.Locate("ID", 9);
        t.First();
        ASSERT_TRUE(t.Locate("ID", "7"));
        EXPECT_EQ(t.FieldByName("Popis")->AsString(), "a");
        // A miss leaves the cursor on the record found before.
        EXPECT_FALSE(t.Locate("ID", 8));
        EXPECT_EQ(t.FieldByName("Popis")->AsString(), "a");
    }
}

TEST_F(DataSetTest, SortsInCzechOrderWithNullsFirst) {
    t.SetSort("Popis");
    // "ch" comes after "h", "č" after "c"; the empty text and upper case sort as the database does.
    EXPECT_EQ(Ids(t), (std::vector<qint64>{4, 2, 5, 3, 1}));
    t.SetSort("Popis DESC");
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 3, 5, 2, 4}));
    // NULL sorts first, then 3.0, 7.25, 10.5 and 120.
    t.SetSort("Cena");
    EXPECT_EQ(Ids(t), (std::vector<qint64>{3, 2, 4, 1, 5}));
    // The true rows come first, by date (4 in 2023, then 1). The false rows follow (2, then 5).
    // NULL is last because the order is descending.
    t.SetSort("Aktivni DESC, DatVystaveni");
    EXPECT_EQ(Ids(t), (std::vector<qint64>{4, 1, 2, 5, 3}));
    t.SetSort("");
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 2, 3, 4, 5}));
    // An unknown sort field throws.
    EXPECT_THROW(t.SetSort("Neni"), EDataSetError);
}

TEST_F(DataSetTest, SortKeepsTheCurrentRecordAndPlacesPostedRecords) {
    t.SetRecNo(2);  // Čep
    // Sorting keeps the cursor on the same record, ID 2.
    t.SetSort("Cena");
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    t.Edit();
    t.FieldByName("Cena")->SetAsFloat(1000);
    // The posted record moves to its place in the sort, so Cena 1000 makes it row 5 of 5.
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(t.RecNo(), 5);
    t.Append();
    t.FieldByName("ID")->SetAsInteger(6);
    t.FieldByName("Cena")->SetAsFloat(8);
    // The appended Cena 8 falls between 7.25 and 10.5.
    t.Post();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 6);
    EXPECT_EQ(Ids(t), (std::vector<qint64>{3, 4, 6, 1, 5, 2}));
}

TEST_F(DataSetTest, FilterOnOffAndErrors) {
    t.SetFilter("Cena > 5");
    EXPECT_EQ(t.RecordCount(), 5);  // not applied while Filtered is off
    t.SetFiltered(true);
    // The NULL price fails the comparison, so only 10.5, 7.25 and 120 pass.
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 4, 5}));
    t.SetFilter("Popis LIKE '*e*'");
    // * is the wildcard, so kabel, Čep and Hadice pass and chránička does not.
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 2, 5}));

    // A text that cannot be read keeps the previous filter; an unknown field cannot be switched on.
    EXPECT_THROW(t.SetFilter("Popis LIKE"), EFilterError);
    EXPECT_EQ(t.Filter(), "Popis LIKE '*e*'");
    EXPECT_EQ(t.RecordCount(), 3);
    // With filtering on, an unknown field is rejected when the filter text is set. With filtering
    // off, the text is taken, and switching on then throws and leaves Filtered false.
    EXPECT_THROW(t.SetFilter("Neni = 1"), EFilterError);
    t.SetFiltered(false);
    t.SetFilter("Neni = 1");
    EXPECT_THROW(t.SetFiltered(true), EFilterError);
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 5);

    // An empty filter with filtering on shows everything.
    t.SetFilter("");
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 5);

    // The filter survives closing and reopening.
    t.SetFilter("Aktivni = True");
    // Close and Open keep both the filter text and the filtered state.
    t.Close();
    t.Open();
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(t.Filter(), "Aktivni = True");
}

TEST_F(DataSetTest, FilterRecordEventSeesEachRecord) {
    t.OnFilterRecord = [](TDataSet* ds, bool& accept) {
        // The event and the filter text must both accept a record, so ID > 1 together with odd IDs
        // leaves 3 and 5.
        accept = ds->FieldByName("ID")->AsInteger() % 2 == 1;
    };
    t.SetFiltered(true);
    EXPECT_EQ(Ids(t), (std::vector<qint64>{1, 3, 5}));
    t.SetFilter("ID > 1");
    EXPECT_EQ(Ids(t), (std::vector<qint64>{3, 5}));
}

TEST_F(DataSetTest, PostedRecordHiddenByFilterMovesTheCursorOn) {
    t.SetFilter("Cena > 5");
    t.SetFiltered(true);
    t.First();
    t.Edit();
    // Row 1 drops below the filter when it is posted, so it disappears and the cursor moves to the
    // next visible record, ID 4.
    t.FieldByName("Cena")->SetAsFloat(1);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 4);
}

}  // namespace

// Controls keep field pointers; the version tells them when those fields are gone.
TEST(DataSetFieldsTest, FieldsVersionRisesOnlyWhenTheFieldListIsReplaced) {
    TMemTable t;
    BuildItems(t, {{1, "kabel", 1.0, QVariant(), true}});
    TField* name = t.FieldByName("Popis");
    EXPECT_EQ(name->Tag(), 0);
    // The tag is set so the check can show that the same TField object survives Close and Open.
    name->SetTag(-1);
    const uint64_t version = t.FieldsVersion();

    // Closing and opening keeps the fields with their settings.
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldsVersion(), version);
    EXPECT_EQ(t.FieldByName("Popis"), name);
    EXPECT_EQ(name->Tag(), -1);

    t.FieldDefs().Clear();
    t.FieldDefs().Add("Kod", ftString, 10);
    // A new field list raises the version, and its fields start with tag 0.
    t.CreateTable();
    EXPECT_GT(t.FieldsVersion(), version);
    EXPECT_EQ(t.FieldByName("Kod")->Tag(), 0);
}
