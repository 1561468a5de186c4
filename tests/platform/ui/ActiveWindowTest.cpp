#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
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

// A window hidden or destroyed while the helper waits for it will never be active: the wait ends at
// once and fails naming it and what became of it, instead of holding the test until the bound. A
// window of no size is shown but never put on the screen, so nothing but its end can end the wait.
TEST(ActiveWindowTest, AWindowHiddenOrDestroyedWhileWaitedForFailsTheWaitAtOnceByName) {
    struct Case {
        const char* name;
        const char* became;
        std::function<void(QWidget*)> end;
    };
    const Case kCases[] = {
        {"frmSkryvane", "hidden", [](QWidget* window) { window->hide(); }},
        {"frmZrusene", "destroyed", [](QWidget* window) { delete window; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.became);
        const QPointer<QWidget> window = new QWidget;
        window->setObjectName(c.name);
        window->resize(0, 0);
        window->show();
        // Ended from the event loop the helper runs, while it waits.
        QTimer::singleShot(0, qApp, [end = c.end, window] {
            if (window) end(window);
        });
        const ::testing::AssertionResult result = MakeActive(window);
        EXPECT_FALSE(result);
        const std::string message = result.message();
        EXPECT_NE(message.find(c.name), std::string::npos) << message;
        EXPECT_NE(message.find(c.became), std::string::npos) << message;
        delete window;
    }
}
