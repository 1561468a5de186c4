#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "common/ActiveWindow.h"

// The helper hands a test its window only once the platform has made it active, and the focus only
// once the field has it; a window that cannot be made active fails the test by name at once, instead
// of holding it until the bound.
TEST(ActiveWindowTest, TheWindowIsActiveAndTheFieldFocusedWhenTheHelperAnswers) {
    QWidget first;
    first.setObjectName("frmPrvni");
    QWidget second;
    second.setObjectName("frmDruhe");
    auto* layout = new QVBoxLayout(&second);
    auto* field = new QLineEdit(&second);
    auto* other = new QLineEdit(&second);
    layout->addWidget(field);
    layout->addWidget(other);

    ASSERT_TRUE(ShowActive(&first));
    EXPECT_EQ(QApplication::activeWindow(), &first);
    ASSERT_TRUE(ShowActive(&second));
    EXPECT_EQ(QApplication::activeWindow(), &second);
    ASSERT_TRUE(FocusOn(other));
    EXPECT_EQ(QApplication::focusWidget(), other);
    // A field of a window in the background: its window is brought to the front first.
    ASSERT_TRUE(MakeActive(&first));
    EXPECT_FALSE(other->hasFocus());
    ASSERT_TRUE(FocusOn(field));
    EXPECT_EQ(QApplication::activeWindow(), &second);
    EXPECT_EQ(QApplication::focusWidget(), field);

    QWidget hidden;
    hidden.setObjectName("frmSkryte");
    const ::testing::AssertionResult result = MakeActive(&hidden);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("frmSkryte"), std::string::npos) << result.message();
}
