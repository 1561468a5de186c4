#include <gtest/gtest.h>

#include "platform/files/SharedLibrary.h"

// A library opened on first use hands out working functions, and one that is missing, or lacks a
// function, answers null with the system's reason instead of stopping the program.
TEST(SharedLibraryTest, BindsFunctionsOfAnInstalledLibraryAndReportsWhatIsMissing) {
    TSharedLibrary libm("libm.so.6");
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(libm.Bind(cosine, "cos"));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(libm.Error().isEmpty());

    double (*missing)(double) = cosine;
    EXPECT_FALSE(libm.Bind(missing, "vn_no_such_function"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(libm.Error().contains("vn_no_such_function"));
    // A missing function does not close the library for the others.
    EXPECT_TRUE(libm.Bind(cosine, "cos"));

    TSharedLibrary absent("libvn-not-installed.so.0");
    int (*function)() = nullptr;
    EXPECT_FALSE(absent.Bind(function, "anything"));
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(absent.Error().contains("libvn-not-installed.so.0"));
}
