#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/TableRows.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Rowset.h"

namespace {

class TableRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath("FIRMA.MDB");
        TADOConnection::CreateDatabase(path);
        con_.Open(path);
        con_.Execute(
            "CREATE TABLE Kontakty (ID AUTOINCREMENT CONSTRAINT ID PRIMARY KEY, Jmeno STRING(50), "
            "Zobrazit BIT, CisloAdr INTEGER)");
    }

    // The rows as "ID Jmeno Zobrazit CisloAdr", in key order.
    QStringList Rows() {
        const auto rows = con_.OpenRowset("SELECT ID, Jmeno, Zobrazit, CisloAdr FROM Kontakty ORDER BY ID");
        QStringList out;
        for (size_t i = 0; i < rows->RowCount(); ++i) {
            QStringList row;
            row << rows->Value(i, 0).toString() << rows->Value(i, 1).toString()
                << QString::number(rows->Value(i, 2).toBool()) << rows->Value(i, 3).toString();
            out << row.join(' ');
        }
        return out;
    }

    QTemporaryDir dir_;
    TADOConnection con_;
};

TEST_F(TableRowsTest, RowsAreWrittenByTheNamesOfTheirValues) {
    // A name with a quote goes in as a value, never as text of the statement.
    EXPECT_EQ(InsertRow(con_, "Kontakty", {{"Jmeno", "O'Brien"}, {"Zobrazit", true}, {"CisloAdr", 7}}), 1);
    const int id = con_.LastInsertId();
    EXPECT_EQ(UpdateRow(con_, "Kontakty", {{"Jmeno", "Novák"}, {"Zobrazit", false}}, id), 1);
    EXPECT_EQ(Rows(), QStringList{QString("%1 Novák 0 7").arg(id)});
    // A row that is gone is told by no row written.
    EXPECT_EQ(UpdateRow(con_, "Kontakty", {{"Jmeno", "Nikdo"}}, id + 1), 0);
}

TEST_F(TableRowsTest, AChildRowNotStoredYetGoesUnderItsParentAndAStoredOneKeepsIt) {
    ASSERT_EQ(WriteChildRow(con_, "Kontakty", {{"Jmeno", "Alfa"}, {"Zobrazit", true}}, -1, "CisloAdr", 3), 1);
    const int id = con_.LastInsertId();
    // Rewriting the stored row leaves its parent as it is, whatever parent the caller names.
    ASSERT_EQ(WriteChildRow(con_, "Kontakty", {{"Jmeno", "Beta"}, {"Zobrazit", true}}, id, "CisloAdr", 9), 1);
    EXPECT_EQ(Rows(), QStringList{QString("%1 Beta 1 3").arg(id)});
    EXPECT_EQ(WriteChildRow(con_, "Kontakty", {{"Jmeno", "Gama"}}, id + 5, "CisloAdr", 3), 0);
}

}  // namespace
