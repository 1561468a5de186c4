// Puts Session() and FirmSettings() back after every test and every suite, in each test program that
// links it: the state a suite's SetUpTestSuite makes lasts for its tests, and nothing lasts longer.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/SessionSnapshot.h"

namespace {

class TSessionRestorer : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { suite_.emplace(); }
    void OnTestStart(const ::testing::TestInfo&) override { test_.emplace(); }
    // Runs after the fixture is gone, so whatever its windows did on closing is put back too.
    void OnTestEnd(const ::testing::TestInfo&) override { test_.reset(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { suite_.reset(); }

    std::optional<TSessionSnapshot> suite_;
    std::optional<TSessionSnapshot> test_;
};

// Registered before main runs: the listener list is the framework's own and outlives every test.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TSessionRestorer);
    return true;
}();

}  // namespace
