// The per-user choices of the offer windows: what a stored text reads as, and what a missing or
// damaged one falls back to.

#include <gtest/gtest.h>

#include "offers/OfferFixture.h"
#include "offers/StoredSettings.h"

namespace {

// The items-by-keys source kind: a choice among three entries.
constexpr int kSetting = 45;

class StoredSettingsTest : public OfferFixture {};

}  // namespace

TEST_F(StoredSettingsTest, AStoredTextReadsAsItsChoiceAndFlagOrFallsBack) {
    EXPECT_TRUE(StoredSetting(kSetting).isEmpty());
    EXPECT_EQ(StoredChoice(kSetting, 3), 0);
    EXPECT_TRUE(StoredFlag(kSetting, true));
    EXPECT_FALSE(StoredFlag(kSetting, false));

    struct Case {
        const char* stored;
        int choice;
        // The flag with each fallback: the same twice when the text reads as a yes or no.
        bool flagFallingBackToYes, flagFallingBackToNo;
    };
    const Case kCases[] = {
        {"2", 2, true, true},    {"0", 0, false, false},     {"3", 0, true, true},    {"-1", 0, true, true},
        {"True", 0, true, true}, {"false", 0, false, false}, {"dva", 0, true, false}, {"", 0, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        StoreSetting(kSetting, QString::fromUtf8(c.stored));
        EXPECT_EQ(StoredSetting(kSetting), QString::fromUtf8(c.stored));
        EXPECT_EQ(StoredChoice(kSetting, 3), c.choice);
        EXPECT_EQ(StoredFlag(kSetting, true), c.flagFallingBackToYes);
        EXPECT_EQ(StoredFlag(kSetting, false), c.flagFallingBackToNo);
    }
}
