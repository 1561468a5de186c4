#include <gtest/gtest.h>

#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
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

// The window's messages go through as the run starts and then only when their time has come, however
// many rows pass meanwhile; what they bring (a press of "Přerušit") is answered at the row after.
TEST_F(BulkRunTest, MessagesGoThroughByTimeAndAnInterruptionIsAnsweredAtTheNextRow) {
    qint64 now = 1000;
    const auto systemClock = RunElapsedMs;
    const auto restoreClock = qScopeGuard([&] { RunElapsedMs = systemClock; });
    RunElapsedMs = [&now] { return now; };
    int delivered = 0;
    auto post = [&delivered](bool press) {
        QTimer::singleShot(0, [&delivered, press] {
            ++delivered;
            if (press) Session().WorkingCancelled = true;
        });
    };
    QProgressBar bar;
    bar.setMaximum(100);
    bar.setValue(0);

    post(false);
    TRunProgress progress(&bar);
    EXPECT_EQ(delivered, 1);
    // Rows however many, within the interval: nothing goes through, the bar stays.
    post(false);
    for (int row = 1; row <= 50; ++row) {
        now = 1000 + row * (kRunPumpMs - 1) / 50;
        EXPECT_FALSE(progress.Step());
    }
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(bar.value(), 0);
    // Its time come, the messages go through at the next row and the bar shows the rows done.
    now = 1000 + kRunPumpMs;
    EXPECT_FALSE(progress.Step());
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(bar.value(), 51);
    // A press waiting among the messages is answered at the row where they go through.
    post(true);
    EXPECT_FALSE(progress.Step());
    now += kRunPumpMs;
    EXPECT_TRUE(progress.Step());
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(bar.value(), 53);

    // A press among the messages of the run's start stops it after its first row.
    Session().WorkingCancelled = false;
    post(true);
    TRunProgress started(&bar);
    EXPECT_TRUE(started.Step());
}

}  // namespace
