#include <gtest/gtest.h>

#include "core/FirmSettings.h"
#include "core/Session.h"

namespace {

// What one test leaves in the run's state or the firm's settings must not reach the next. The
// second test finds nothing of the first, in whichever order they run.
const char* const kLeftFirm = "LEFT_BY_A_TEST";

TEST(SessionRestoreTest, ATestChangesTheRunAndTheFirm) {
    Session().CurrentFirm = kLeftFirm;
    Session().CurrentUser.Jmeno = kLeftFirm;
    Session().WorkingCancelled = true;
    FirmSettings().FirmName = kLeftFirm;
    FirmSettings().VatBasicRate = 99;
    SUCCEED();
}

TEST(SessionRestoreTest, TheNextTestFindsThemAsTheyWere) {
    EXPECT_NE(Session().CurrentFirm, kLeftFirm);
    EXPECT_NE(Session().CurrentUser.Jmeno, kLeftFirm);
    EXPECT_FALSE(Session().WorkingCancelled);
    EXPECT_NE(FirmSettings().FirmName, kLeftFirm);
    EXPECT_NE(FirmSettings().VatBasicRate, 99);
}

}  // namespace
