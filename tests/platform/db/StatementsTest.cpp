/*
 * Checks that the generated insert and update statements bind each column to the parameter of the
 * same name. Each test gets a new database file in its own temporary folder, holding one table,
 * Kontakty, whose ID the database fills. Params builds the parameters that both statements take.
 */
#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Rowset.h"
#include "platform/db/Statements.h"

namespace {

class StatementsTest : public TempDirTest {
protected:
    TADOConnection con;

    void SetUp() override {
        TADOConnection::CreateDatabase(PathOf("t.MDB"));
        con.Open(PathOf("t.MDB"), "heslo");
        con.Execute(
            "CREATE TABLE Kontakty (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Jmeno TEXT(50), Funkce "
            "TEXT(50), Zobrazit BIT)");
    }

    TParameters Params(const QString& jmeno, const QString& funkce, bool zobrazit) {
        TParameters params;
        params.AddParameter("Jmeno")->Value = jmeno;
        params.AddParameter("Funkce")->Value = funkce;
        params.AddParameter("Zobrazit")->Value = zobrazit;
        return params;
    }
};

// The statements run as made: every column takes the parameter of its name, and an update touches
// only the rows of its condition.
TEST_F(StatementsTest, WriteEveryColumnFromItsParameter) {
    const QStringList columns = {"Jmeno", "Funkce", "Zobrazit"};
    con.Execute(InsertStatement("Kontakty", columns), Params("Petr", "Jednatel", true));
    con.Execute(InsertStatement("Kontakty", columns), Params("Jana", "Účetní", false));
    TParameters changed = Params("Jana", "Ekonomka", true);
    // AUTOINCREMENT numbers the rows 1 and 2 in insert order, so ID 2 is Jana's row and the update
    // must leave Petr's alone.
    changed.AddParameter("ID")->Value = 2;
    EXPECT_EQ(con.Execute(UpdateStatement("Kontakty", columns, "ID = :ID"), changed), 1);

    const auto rows = con.OpenRowset("SELECT Jmeno, Funkce, Zobrazit FROM Kontakty ORDER BY ID");
    ASSERT_EQ(rows->RowCount(), 2u);
    // Value takes a zero-based row and column; row 0 is Petr, since ORDER BY ID keeps insert
    // order.
    EXPECT_EQ(rows->Value(0, 1).toString(), "Jednatel");
    EXPECT_TRUE(rows->Value(0, 2).toBool());
    EXPECT_EQ(rows->Value(1, 0).toString(), "Jana");
    EXPECT_EQ(rows->Value(1, 1).toString(), QString::fromUtf8("Ekonomka"));
    EXPECT_TRUE(rows->Value(1, 2).toBool());
}

}  // namespace
