/*
 * Checks the identifier lists that keep codes between underscore separators, and the modal editor
 * that changes them. The parse, build and merge functions are called directly. The fixture tests
 * queue TModalDriver presses and callbacks and register the expected dialogs on dialogs_ before
 * the call to EditIdentifierList, because that call blocks while the editor window is open.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "PriceListFixture.h"
#include "platform/data/Field.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/SezIdentif.h"
#include "widgets/VnDBGrids.h"

TEST(IdentifierList, ParseFindsTheCodesBetweenSeparators) {
    struct Case {
        const char* list;
        QStringList codes;
    };
    // A list with no separator, like "AB", gives no codes. The last case shows a twelve-character
    // code cut to its first ten, "ABCDEFGHIJ".
    const Case kCases[] = {
        {"", {}},
        {"AB", {}},
        {"_A_B_", {"A", "B"}},
        {"_A_BC_D_", {"A", "BC", "D"}},
        // Text before the first separator is no code, nor is a code that nothing closes.
        {"X_A_B", {"A"}},
        // Two separators in a row end the list after an empty code.
        {"_A__B_", {"A", ""}},
        {"_ABCDEFGHIJKL_", {"ABCDEFGHIJ"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(ParseIdentifierList(c.list), c.codes);
    }
}

TEST(IdentifierList, BuildClosesTheListAndLeavesNoCodesEmpty) {
    EXPECT_EQ(BuildIdentifierList({"A", "BC", "D"}), "_A_BC_D_");
    // Codes of 1, 2 and 1 characters plus four separators make 8 characters.
    EXPECT_EQ(BuildIdentifierList({"A", "BC", "D"}).size(), 8);
    // No codes give the empty string, not a lone separator.
    EXPECT_EQ(BuildIdentifierList({}), "");
}

TEST(IdentifierList, MergeAddsAndRemovesWholeCodesInUpperCase) {
    struct Case {
        const char* list;
        const char* changes;
        TIdentifierMergeMode mode;
        int result;
        const char* merged;
    };
    // Add upper-cases the existing codes as well as the added ones, and appends only codes not yet
    // listed. Remove matches regardless of case, including č, and a list it empties becomes ""
    // rather than "_". Empty changes return -1 but still hand back the list upper-cased.
    const Case kCases[] = {
        {"_a_B_", "_c_b_", TIdentifierMergeMode::Add, 0, "_A_B_C_"},
        {"", "_x_", TIdentifierMergeMode::Add, 0, "_X_"},
        {"_A_", "_a_", TIdentifierMergeMode::Remove, 0, ""},
        {"_A_B_C_", "_B_", TIdentifierMergeMode::Remove, 0, "_A_C_"},
        // "A" is a code of its own: it must not match inside "AB".
        {"_AB_", "_A_", TIdentifierMergeMode::Remove, 0, "_AB_"},
        {"_AB_", "_A_", TIdentifierMergeMode::Add, 0, "_AB_A_"},
        {"_a_", "", TIdentifierMergeMode::Add, -1, "_A_"},
        {"_čaj_", "_ČAJ_", TIdentifierMergeMode::Remove, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.list) + " / " + c.changes);
        QString merged;
        EXPECT_EQ(MergeIdentifierList(c.list, c.changes, c.mode, merged), c.result);
        EXPECT_EQ(merged, c.merged);
    }
}

namespace {

class EditorIdentifTest : public PriceListTest {
protected:
    // A list of the codes "C01".."Cnn", each of three characters and its separator.
    static QString ListOf(int codes, int lastLength = 3) {
        QStringList list;
        // The number is zero-padded to two digits, so the codes run C00, C01 and so on, and 63
        // codes end at C62.
        for (int i = 0; i < codes; ++i) list << QString("C%1").arg(i, 2, 10, QChar('0'));
        // Only the last code is padded with X. For example, lastLength 5 turns C62 into C62XX,
        // which adds two characters.
        if (!list.isEmpty()) list.last() = list.last().leftJustified(lastLength, 'X');
        return BuildIdentifierList(list);
    }
};

}  // namespace

TEST_F(EditorIdentifTest, OkOnAnEmptyEditorGivesTheEmptyList) {
    TModalDriver driver;
    driver.Press("frmEditorIdentif", "btnOK");
    // Starts non-empty to show that Ok overwrites the output even with the empty list.
    QString edited = "stale";
    EXPECT_EQ(EditIdentifierList("", edited, TIdentifierEdit::Interactive), TShowResult::Ok);
    EXPECT_EQ(edited, "");
}

TEST_F(EditorIdentifTest, ParseOnlyFillsTheEditorsTable) {
    QString edited = "stale";
    // ParseOnly shows no window: the output is cleared and the codes reach only the editor's
    // singleton instance.
    EXPECT_EQ(EditIdentifierList("_A_BC_", edited, TIdentifierEdit::ParseOnly), TShowResult::NotShown);
    EXPECT_EQ(edited, "");
    EXPECT_EQ(TfrmEditorIdentif::Instance()->Codes(), QStringList({"A", "BC"}));
}

TEST_F(EditorIdentifTest, A255CharacterListIsAcceptedAnd256IsRefusedUntilShortened) {
    // 63 codes of 3 characters and their separators make 253; a longer last code sets the total.
    const QString exact = ListOf(63, 5);
    ASSERT_EQ(exact.size(), 255);
    {
        TModalDriver driver;
        driver.Press("frmEditorIdentif", "btnOK");
        QString edited;
        EXPECT_EQ(EditIdentifierList(exact, edited, TIdentifierEdit::Interactive), TShowResult::Ok);
        EXPECT_EQ(edited, exact);
    }
    const QString tooLong = ListOf(63, 6);
    ASSERT_EQ(tooLong.size(), 256);
    dialogs_.ExpectWarning(QString::fromUtf8("Maximální délka řetězce (včetně separátorů) může být 255."));
    TModalDriver driver;
    driver.Press("frmEditorIdentif", "btnOK")
        .On("frmEditorIdentif",
            [](QWidget* w) {
                // The editor is back with every row; the user removes the last code.
                auto* editor = static_cast<TfrmEditorIdentif*>(w);
                EXPECT_EQ(editor->mtIdentif.RecordCount(), 63);
                // Removing the six-character C62XXX leaves 62 plain codes, 62 × 4 + 1 = 249
                // characters, which is under the limit.
                editor->mtIdentif.Last();
                TModalDriver::Click(w, "btnVyjmout");
            })
        .Press("frmEditorIdentif", "btnOK");
    QString edited;
    EXPECT_EQ(EditIdentifierList(tooLong, edited, TIdentifierEdit::Interactive), TShowResult::Ok);
    EXPECT_EQ(edited, ListOf(62));
}

TEST_F(EditorIdentifTest, StornoLeavesTheCallersList) {
    TModalDriver driver;
    driver.On("frmEditorIdentif", [](QWidget* w) {
        auto* editor = static_cast<TfrmEditorIdentif*>(w);
        // Delete on the grid removes the only row, and with no rows the remove button is disabled.
        QTest::keyClick(editor->grIdentif, Qt::Key_Delete);
        EXPECT_TRUE(editor->mtIdentif.IsEmpty());
        EXPECT_FALSE(editor->btnVyjmout->isEnabled());
        TModalDriver::Click(w, "btnStorno");
    });
    QString edited;
    // Cancel hands back nothing, so the output keeps the caller's value instead of the emptied
    // list.
    EXPECT_EQ(EditIdentifierList("_A_", edited, TIdentifierEdit::Interactive), TShowResult::Cancel);
    EXPECT_EQ(edited, "");
}

TEST_F(EditorIdentifTest, AddingPicksFromTheCatalogueAndRefusesACodeAlreadyListed) {
    Exec("INSERT INTO SezIdentif (Zkratka, Popis, Nepouzivat) VALUES ('KABEL', 'Kabely', 0)");
    Exec("INSERT INTO SezIdentif (Zkratka, Popis, Nepouzivat) VALUES ('PRACE', 'Práce', 0)");
    dialogs_.ExpectInformation(QString::fromUtf8("Zkratka \"KABEL\" již v seznamu existuje."));
    TModalDriver driver;
    const auto pick = [](const char* code) {
        return [code](QWidget* w) {
            EXPECT_TRUE(MainData().adqAgendaFree1.Locate("Zkratka", code));
            TModalDriver::Click(w, "btnOK");
        };
    };
    driver.Press("frmEditorIdentif", "btnPridat")
        .On("frmSezIdentif", pick("KABEL"))
        .Press("frmEditorIdentif", "btnPridat")
        .On("frmSezIdentif", pick("PRACE"))
        .Press("frmEditorIdentif", "btnOK");
    QString edited;
    // The list holds the code in another letter case: still the same code.
    EXPECT_EQ(EditIdentifierList("_kabel_", edited, TIdentifierEdit::Interactive), TShowResult::Ok);
    // The listed code keeps its lowercase spelling, while the picked PRACE is appended as the
    // catalogue holds it.
    EXPECT_EQ(edited, "_kabel_PRACE_");
    // The catalogue dataset that the picker used is closed again once the editor returns.
    EXPECT_FALSE(MainData().adqAgendaFree1.Active());
}
