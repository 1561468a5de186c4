#include <gtest/gtest.h>

#include <QProgressBar>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/Session.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "pricelist/BulkRun.h"
#include "widgets/VnDBGrids.h"

namespace {

// Items numbered 1..6 in a grid whose rows the user marks.
class BulkRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        table_.FieldDefs().Add("ID", ftInteger);
        table_.CreateTable();
        for (int id = 1; id <= 6; ++id) {
            table_.Append();
            table_.FieldByName("ID")->SetAsInteger(id);
            table_.Post();
        }
        grid_ = new TVnDBGrid(&window_);
        grid_->SetDataSource(&source_);
    }
    void TearDown() override { Session().WorkingCancelled = false; }

    void Mark(int id) {
        ASSERT_TRUE(table_.Locate("ID", id));
        grid_->MarkedRows().SetCurrentRowMarked(true);
    }
    // The items and mark indexes the walk stood on, until visit's answer for the item stops it.
    std::vector<std::pair<int, int>> Walk(int stopAt = 0) {
        std::vector<std::pair<int, int>> visited;
        ForEachMarkedRow(table_, grid_->MarkedRows(), [&](int mark) {
            const int id = table_.FieldByName("ID")->AsInteger();
            visited.emplace_back(id, mark);
            return id == stopAt;
        });
        return visited;
    }

    QWidget window_;
    TMemTable table_;
    TDataSource source_{&table_};
    TVnDBGrid* grid_ = nullptr;
};

TEST_F(BulkRunTest, TheWalkStandsOnEveryMarkStillListedInMarkOrderAndStopsWhenAsked) {
    for (int id : {2, 5, 4, 3}) Mark(id);
    using Visits = std::vector<std::pair<int, int>>;
    EXPECT_EQ(Walk(), (Visits{{3, 0}, {4, 1}, {5, 2}, {2, 3}}));
    EXPECT_EQ(Walk(5), (Visits{{3, 0}, {4, 1}, {5, 2}}));

    // An item the filter no longer lets through keeps its mark but is passed over, and the marks
    // keep their indexes.
    table_.SetFilter("ID <> 4");
    table_.SetFiltered(true);
    EXPECT_EQ(Walk(), (Visits{{3, 0}, {5, 2}, {2, 3}}));
}

TEST_F(BulkRunTest, TheProgressMovesAndTheInterruptionIsReadOnlyEverySoManyRows) {
    QProgressBar bar;
    bar.setMaximum(100);
    TRunProgress progress(&bar, 3);
    // Set before the run: it is seen at the third row, not sooner.
    Session().WorkingCancelled = true;
    EXPECT_FALSE(progress.Step());
    EXPECT_FALSE(progress.Step());
    EXPECT_EQ(bar.value(), -1);
    EXPECT_TRUE(progress.Step());
    EXPECT_EQ(bar.value(), 3);
    Session().WorkingCancelled = false;
    for (int row = 4; row <= 6; ++row) EXPECT_FALSE(progress.Step());
    EXPECT_EQ(bar.value(), 6);
}

}  // namespace
