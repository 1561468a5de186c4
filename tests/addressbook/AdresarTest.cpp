/*
 * Tests the address list window and its helpers on the demonstration firm. Each test that opens
 * the window does so through WithList, which clicks the main window's button, runs the handler and
 * closes the list afterward; results are read straight from the agenda database through the
 * fixture's Count, Value and IdOf. The tests cover the export table built from marked rows,
 * incremental search, sorting by a column title with the stored sort, buttons on an empty address
 * book, the register entry against a loopback HTTP server, row colours in the grid, ValidIco, and
 * the demonstration data.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "addressbook/AddressBookFixture.h"
#include "addressbook/AdrKart.h"
#include "addressbook/Adresar.h"
#include "addressbook/Ares.h"
#include "addressbook/AresOvereni.h"
#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "common/LoopbackHttpServer.h"
#include "core/Session.h"
#include "demo/DemoAddresses.h"
#include "widgets/VnDBGrids.h"

namespace {

using AdresarTest = AddressBookFixture;

TEST_F(AdresarTest, TheExportTableTakesTheMarkedFirmsInListOrderOrEveryFirmWhenNoneIsMarked) {
    TScriptedDialogs dialogs;
    QStringList all;
    QStringList marked;
    QString standsOn;
    WithList([&](TfrmAdresar& list) {
        // With nothing marked, the table takes every firm; 13 are expected below.
        BuildAddressExportTable();
        TMemTable& table = list.mtSeznamAdres;
        for (table.First(); !table.Eof(); table.Next()) all << table.FieldByName("Nazev")->AsString();
        EXPECT_EQ(table.FieldByName("Nazev")->DisplayLabel(), QString::fromUtf8("Název firmy"));

        // Marked out of order; the table keeps the list's order, and the list its row.
        for (const char* name : {"Zahradnictví Horák", "Autoservis Dvořák", "Kavárna Arkáda s.r.o."}) {
            ASSERT_TRUE(List().Locate("Nazev", QString::fromUtf8(name)));
            list.grAdresar->MarkedRows().SetCurrentRowMarked(true);
        }
        // Stands on an unmarked firm so the test can show that building the table does not move
        // the list's row.
        List().Locate("Nazev", QString::fromUtf8("Pekárna U Mlýna s.r.o."));
        BuildAddressExportTable();
        standsOn = CurrentName();
        for (table.First(); !table.Eof(); table.Next()) {
            marked << table.FieldByName("Nazev")->AsString();
            // Each exported ID must be the database ID of the firm with that Nazev.
            EXPECT_EQ(table.FieldByName("ID")->AsInteger(), IdOf(table.FieldByName("Nazev")->AsString()));
        }
    });
    EXPECT_EQ(all.size(), 13);
    EXPECT_EQ(marked,
              (QStringList{QString::fromUtf8("Autoservis Dvořák"), QString::fromUtf8("Kavárna Arkáda s.r.o."),
                           QString::fromUtf8("Zahradnictví Horák")}));
    EXPECT_EQ(standsOn, QString::fromUtf8("Pekárna U Mlýna s.r.o."));
}

TEST_F(AdresarTest, TypingInTheGridSearchesTheSortFieldFromItsStartIgnoringCase) {
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        struct Case {
            const char* typed;
            const char* standsOn;
        };
        // The cases run in sequence on the same panel, so a failed search leaves the row where the
        // previous case put it.
        const Case kCases[] = {
            {"h", "Hotel Zlatá Hvězda s.r.o."},
            {"ka", "Kavárna Arkáda s.r.o."},
            {"ELM", "ELMONT Ostrava a.s."},
            // Nothing begins with it: the row stays where the search left it.
            {"elx", "ELMONT Ostrava a.s."},
            // Inside a name is no match either.
            {"Arkáda", "ELMONT Ostrava a.s."},
        };
        ASSERT_TRUE(FocusOn(list.grAdresar));
        // The first key typed into the grid opens the search panel, with that key already in the
        // field.
        QTest::keyClick(list.grAdresar, 'h');
        ASSERT_TRUE(list.panHledat->isVisible());
        EXPECT_EQ(list.edtHledat->text(), "h");
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.typed);
            list.edtHledat->setText(QString::fromUtf8(c.typed));
            EXPECT_EQ(CurrentName(), QString::fromUtf8(c.standsOn));
        }
        // Return closes the panel and clears its text.
        QTest::keyClick(list.edtHledat, Qt::Key_Return);
        EXPECT_FALSE(list.panHledat->isVisible());
        EXPECT_TRUE(list.edtHledat->text().isEmpty());
    });
}

TEST_F(AdresarTest, SortingByATitleMovesTheColumnToTheFrontAndKeepsTheRow) {
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        TVnDBGrid* grid = list.grAdresar;
        ASSERT_TRUE(List().Locate("Nazev", QString::fromUtf8("Penzion Pod Sněžkou")));
        TColumn* town = nullptr;
        TColumn* country = nullptr;
        for (int i = 0; i < grid->Columns().Count(); ++i) {
            if (grid->Columns().ColumnAt(i)->FieldName() == "Misto") town = grid->Columns().ColumnAt(i);
            if (grid->Columns().ColumnAt(i)->FieldName() == "Stat") country = grid->Columns().ColumnAt(i);
        }
        ASSERT_TRUE(town && country);
        // "Stát" is no sort column: its title does nothing.
        list.SortByColumn(country);
        EXPECT_EQ(grid->Columns().ColumnAt(0)->FieldName(), "Nazev");

        // After sorting by Misto, that column moves to index 0 and shows ascending, the next
        // column shows no index, the grid's current data column is 1, and the row stays on the
        // same firm.
        list.SortByColumn(town);
        EXPECT_EQ(grid->Columns().ColumnAt(0), town);
        EXPECT_EQ(town->IndexStyle(), TColumnIndexStyle::idxAscending);
        EXPECT_EQ(grid->Columns().ColumnAt(1)->IndexStyle(), TColumnIndexStyle::idxNone);
        EXPECT_EQ(grid->CurrentDataColumn(), 1);
        EXPECT_EQ(CurrentName(), QString::fromUtf8("Penzion Pod Sněžkou"));
        List().First();
        // The first row after sorting is the firm whose Misto is Brno.
        EXPECT_EQ(List().FieldByName("Misto")->AsString(), "Brno");
    });
    // The next opening (and the next start) sorts by town.
    EXPECT_EQ(Session().AddressListSort, "MISTO");
}

TEST_F(AdresarTest, AnEmptyAddressBookOffersOnlyAddingAndTheListOpensOnItsFirstFirmWhenTheLastIsGone) {
    TScriptedDialogs dialogs;
    // An ID that no firm has, so the list must open on its first firm instead.
    Session().LastAddressID = 987654;
    WithList([&](TfrmAdresar&) { EXPECT_EQ(CurrentName(), QString::fromUtf8("Autoservis Dvořák")); });

    // With every firm deleted, the checked buttons btnAdrOpravit, btnAdrVyjmout, btnAdrKopirovat,
    // btnAdrTisk and btnOstatni are disabled; btnAdrPridat, btnObnovit and btnAdrStorno stay
    // enabled.
    MainData().ADOConAgenda.Execute("DELETE FROM Adresar");
    WithList([&](TfrmAdresar& list) {
        for (QPushButton* b :
             {list.btnAdrOpravit, list.btnAdrVyjmout, list.btnAdrKopirovat, list.btnAdrTisk, list.btnOstatni})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        for (QPushButton* b : {list.btnAdrPridat, list.btnObnovit, list.btnAdrStorno})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    });
}

TEST_F(AdresarTest, TheRegisterEntryAsksForAnIcAndOpensANewCardWithIt) {
    // A register that does not know the firm: the card opens with only the IČ, after the message.
    TLoopbackHttpServer server;
    // The server answers 404 with a JSON body, so the lookup fails and the card opens with only
    // the number.
    server.SetReply(
        "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 20\r\n\r\n"
        "{\"kod\":\"NENALEZENO\"}");
    const QString savedAddress = AresAddress;
    AresAddress = QString::fromLatin1("http://" + server.HostAndPort() + "/ekonomicke-subjekty/");
    TScriptedDialogs dialogs;
    // The first trigger's prompt is cancelled and opens no card; the second receives the number,
    // shows the not-found message and then opens the card.
    dialogs.Expect(TExpectedDialog::InputCancelled(QString::fromUtf8(kRegisterPrompt)));
    dialogs.ExpectInput(QString::fromUtf8(kRegisterPrompt), "27184595");
    dialogs.ExpectInformation(
        QString::fromUtf8(kAresCannotLoad).arg(QString::fromUtf8(kAresNotFound).arg("27184595")));
    QString ico;
    WithList([&](TfrmAdresar& list) {
        list.miPridatAdresuARES->trigger();
        OnWindow<TfrmAdrKart>([&](TfrmAdrKart& card) {
            ico = card.edtICO->text();
            card.btnStorno->click();
        });
        list.miPridatAdresuARES->trigger();
    });
    AresAddress = savedAddress;
    EXPECT_EQ(ico, "27184595");
    // One request in total shows that the cancelled prompt sent nothing to the server.
    EXPECT_EQ(server.Requests().size(), 1);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().front().caption, QString::fromUtf8(kRegisterCaption));
}

TEST_F(AdresarTest, MarkedFirmsAreDrawnWhiteOnGreyAndTheSelectedOneWhiteOnNavy) {
    TScriptedDialogs dialogs;
    WithList([&](TfrmAdresar& list) {
        TVnDBGrid* grid = list.grAdresar;
        List().First();
        // Marks the third row, then the first, and leaves the current row on the first, which is
        // both marked and selected.
        List().MoveBy(2);
        grid->MarkedRows().SetCurrentRowMarked(true);
        List().First();
        grid->MarkedRows().SetCurrentRowMarked(true);
        QApplication::processEvents();
        const QImage image = grid->viewport()->grab().toImage();
        image.save(ArtifactPath("AddressListMarks.png"));
        // The grid's first data column, counted past any indicator column.
        const int column = grid->IndicatorOffset() + 1;
        // A spot of each row's background, below the text and clear of the lines.
        auto background = [&](int row) {
            const TRect r = grid->CellRect(column, row);
            // Sampled 3 pixels from the cell's right edge and 2 from its bottom, away from the
            // text and the grid lines.
            return image.pixelColor(r.Right - 3, r.Bottom - 2);
        };
        // Row 1 is selected and navy; row 2 is unmarked and neither grey nor navy; row 3 is marked
        // and grey.
        EXPECT_EQ(background(1), QColor(0, 0, 128));
        EXPECT_NE(background(2), QColor(128, 128, 128));
        EXPECT_NE(background(2), QColor(0, 0, 128));
        EXPECT_EQ(background(3), QColor(128, 128, 128));
    });
}

TEST(DemoAddressesTest, IdentificationNumbersAreCheckedByTheirLastDigit) {
    struct Case {
        const char* ico;
        bool valid;
    };
    // Valid numbers are paired with copies whose last digit alone differs, so the check digit is
    // what decides; wrong lengths, a letter and the empty string are refused.
    const Case kCases[] = {
        {"27184595", true},
        {"05362911", true},
        {"27184596", false},
        {"2718459", false},
        {"271845950", false},
        {"2718459x", false},
        {"", false},
        // A remainder of 1 gives the check digit 0; remainders of 0 and 10 give 1.
        {"00003000", true},
        {"00003001", false},
        {"25596641", true},
        {"25596640", false},
        {"00000051", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ico);
        EXPECT_EQ(ValidIco(c.ico), c.valid);
    }
}

TEST_F(AdresarTest, TheDemonstrationFirmsHaveValidNumbersAndAtMostOnePrimaryContact) {
    const auto firms = MainData().ADOConAgenda.OpenRowset("SELECT ID, ICO, DIC, Psc FROM Adresar");
    // Each firm needs a ValidIco number, a DIC that is empty or "CZ" plus the IČ, a Psc of exactly
    // five digits, and at most one contact with Zobrazit true.
    ASSERT_GE(firms->RowCount(), 12u);
    for (size_t row = 0; row < firms->RowCount(); ++row) {
        const QString ico = firms->Value(row, 1).toString();
        SCOPED_TRACE(ico.toStdString());
        EXPECT_TRUE(ValidIco(ico.toLatin1().constData()));
        const QString dic = firms->Value(row, 2).toString();
        EXPECT_TRUE(dic.isEmpty() || dic == "CZ" + ico);
        // Postal codes are kept as the postal-code table keeps them: without blanks.
        EXPECT_TRUE(QRegularExpression("^\\d{5}$").match(firms->Value(row, 3).toString()).hasMatch());
        const int id = firms->Value(row, 0).toInt();
        EXPECT_LE(Count(QString("SELECT * FROM Kontakty WHERE CisloAdr = %1 AND Zobrazit = True").arg(id)),
                  1u);
    }
}

}  // namespace
