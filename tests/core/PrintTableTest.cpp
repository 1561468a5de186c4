#include <gtest/gtest.h>

#include "core/PrintTable.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"

namespace {

const TPrintField kFirst[] = {
    {"Doklad", ftString, 10, "Číslo dokladu"},
    {"Celkem", ftFloat, 0, "Celkem s DPH", "# ##0.00"},
};
const TPrintField kSecond[] = {
    {"Poradi", ftInteger, 0, nullptr},
};

}  // namespace

// The parts follow one another, and each field keeps its caption and format; a field without a
// caption is shown by its name and one without a format by the table's own.
TEST(PrintTableTest, MakesTheFieldsOfThePartsInTheirOrder) {
    TMemTable table;
    CreatePrintTable(table, {kFirst, kSecond});
    ASSERT_EQ(table.FieldCount(), 3);
    struct Case {
        const char* name;
        TFieldType type;
        int size;
        const char* label;
        const char* format;
    };
    const Case kCases[] = {
        {"Doklad", ftString, 10, "Číslo dokladu", ""},
        {"Celkem", ftFloat, 0, "Celkem s DPH", "# ##0.00"},
        {"Poradi", ftInteger, 0, "Poradi", ""},
    };
    for (int i = 0; i < 3; ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const TField* field = table.Fields()[i];
        EXPECT_EQ(field->FieldName(), QString::fromUtf8(c.name));
        EXPECT_EQ(field->DataType(), c.type);
        if (c.type == ftString) {
            EXPECT_EQ(field->Size(), c.size);
        }
        EXPECT_EQ(field->DisplayLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(field->DisplayFormat(), QString::fromUtf8(c.format));
    }
}

// A table made again takes only the new fields: a builder that remakes its table never carries the
// fields of an earlier layout.
TEST(PrintTableTest, AMadeTableIsRemadeWithOnlyTheNewFields) {
    TMemTable table;
    CreatePrintTable(table, {kFirst});
    table.Close();
    CreatePrintTable(table, {kSecond});
    ASSERT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.Fields()[0]->FieldName(), QString("Poradi"));
}
