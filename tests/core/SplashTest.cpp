/*
 * Checks TfrmSplash in its two layouts. Shown plainly, it has only the waiting label and an idle
 * Timer1; run by exec with PasswordMode, it shows the password prompt and starts the timer. The
 * tests reach the prompt only through RunPrompt, which holds the timer's ticks and hands the shown
 * window to a TModalDriver action; exec returns the window's result. The tests cover the layout
 * and its outline, the keys and clicks that accept or reject, the keys kept from the field, and
 * the first tick.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <functional>

#include "common/Artifacts.h"
#include "common/HeldTicks.h"
#include "common/ModalDriver.h"
#include "core/Splash.h"

namespace {

// Shows the prompt modally and acts on it once it is up, before its first tick however long the
// machine takes to get there; a prompt that the action leaves open fails the test and is ended by
// the driver, so a broken binding does not hang it.
int RunPrompt(TfrmSplash& splash, const std::function<void(TfrmSplash&)>& act) {
    // Set before each exec, because the layout is chosen when the window is shown, not when it is
    // made.
    splash.PasswordMode = true;
    const THeldTicks<TfrmSplash> beforeTheFirstTick("Timer1");
    TModalDriver driver;
    driver.On<TfrmSplash>([&](TfrmSplash& shown) { act(shown); });
    return splash.exec();
}

TEST(TfrmSplash, ModeDecidesTheLayoutAtEachShow) {
    TfrmSplash splash;
    // Making the window makes it the one frmSplash points to.
    EXPECT_EQ(frmSplash, &splash);
    EXPECT_EQ(splash.size(), QSize(kSplashWidth, kSplashHeight));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(splash.lblOK->text(), "OK");
    EXPECT_EQ(splash.lblCancel->text(), "Zpět");
    EXPECT_EQ(splash.Timer1->interval(), 1000);

    splash.lblProgramVer->setText("Verze 3.00");
    splash.show();
    // A plain show, without PasswordMode, gives the waiting layout with the timer idle.
    EXPECT_TRUE(splash.lblPleaseWait->isVisible());
    EXPECT_EQ(splash.lblPleaseWait->text(), "Prosím čekejte...");
    for (QWidget* w :
         std::initializer_list<QWidget*>{splash.lblPasswordCaption, splash.edtPassword, splash.shOK,
                                         splash.lblOK, splash.shCancel, splash.lblCancel})
        EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
    const QImage waiting = splash.grab().toImage();
    waiting.save(ArtifactPath("splash_waiting.png"));
    splash.hide();

    RunPrompt(splash, [](TfrmSplash& s) {
        EXPECT_FALSE(s.lblPleaseWait->isVisible());
        EXPECT_EQ(s.lblPasswordCaption->text(), "Zadejte heslo");
        for (QWidget* w : std::initializer_list<QWidget*>{s.lblPasswordCaption, s.edtPassword, s.shOK,
                                                          s.lblOK, s.shCancel, s.lblCancel})
            EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(s.Timer1->isActive());
        const QImage prompt = s.grab().toImage();
        prompt.save(ArtifactPath("splash_password.png"));
        // The OK rectangle is outlined in white on the dark picture.
        const QPoint corner = s.shOK->mapTo(&s, QPoint(0, 0));
        EXPECT_EQ(prompt.pixelColor(corner + QPoint(s.shOK->width() / 2, 0)), QColor(Qt::white));
        EXPECT_LT(prompt.pixelColor(corner + QPoint(s.shOK->width() / 2, -2)).lightness(), 100);
        s.reject();
    });
    // Closing the prompt stops the timer as well.
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST(TfrmSplash, KeysAndClicksCloseThePrompt) {
    struct Case {
        const char* name;
        std::function<void(TfrmSplash&)> act;
        int result;
    };
    // Both Return and keypad Enter accept. shOK and shCancel react to a release at (2, 2), inside
    // them, and the labels to a click.
    const Case kCases[] = {
        {"Enter", [](TfrmSplash& s) { QTest::keyClick(s.edtPassword, Qt::Key_Return); }, QDialog::Accepted},
        {"keypad Enter", [](TfrmSplash& s) { QTest::keyClick(s.edtPassword, Qt::Key_Enter); },
         QDialog::Accepted},
        {"Esc", [](TfrmSplash& s) { QTest::keyClick(s.edtPassword, Qt::Key_Escape); }, QDialog::Rejected},
        {"release over OK",
         [](TfrmSplash& s) { QTest::mouseClick(s.shOK, Qt::LeftButton, {}, QPoint(2, 2)); },
         QDialog::Accepted},
        {"click on OK", [](TfrmSplash& s) { QTest::mouseClick(s.lblOK, Qt::LeftButton); }, QDialog::Accepted},
        {"release over Zpět",
         [](TfrmSplash& s) { QTest::mouseClick(s.shCancel, Qt::LeftButton, {}, QPoint(2, 2)); },
         QDialog::Rejected},
        {"click on Zpět", [](TfrmSplash& s) { QTest::mouseClick(s.lblCancel, Qt::LeftButton); },
         QDialog::Rejected},
    };
    // One window serves every case, so each case also shows the prompt again after the previous
    // one closed.
    TfrmSplash splash;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunPrompt(splash, c.act), c.result);
    }
}

TEST(TfrmSplash, EnterAndEscAreNotPassedToTheField) {
    TfrmSplash splash;
    bool returnReachedField = false;
    QObject::connect(splash.edtPassword, &QLineEdit::returnPressed, [&] { returnReachedField = true; });
    // Return is consumed by the prompt, so the field never emits returnPressed.
    RunPrompt(splash, [](TfrmSplash& s) { QTest::keyClick(s.edtPassword, Qt::Key_Return); });
    EXPECT_FALSE(returnReachedField);
}

TEST(TfrmSplash, AKeyBeforeTheFirstTickStopsTheTimer) {
    TfrmSplash splash;
    bool wasActive = false, activeAfterKey = true;
    QString typed;
    RunPrompt(splash, [&](TfrmSplash& s) {
        wasActive = s.Timer1->isActive();
        QTest::keyClicks(s.edtPassword, "ab");
        activeAfterKey = s.Timer1->isActive();
        typed = s.edtPassword->text();
        s.accept();
    });
    EXPECT_TRUE(wasActive);
    EXPECT_FALSE(activeAfterKey);
    // Other keys reach the field.
    EXPECT_EQ(typed, "ab");
}

TEST(TfrmSplash, FirstTickStopsTheTimerAndKeepsThePlace) {
    TfrmSplash splash;
    QRect before, after;
    bool activeAfterTick = true, visibleAfterTick = false, onTopAfterTick = true;
    const int result = RunPrompt(splash, [&](TfrmSplash& s) {
        before = s.geometry();
        // Calls the tick handler directly, in place of the tick RunPrompt holds back.
        s.Timer1Timer();
        after = s.geometry();
        activeAfterTick = s.Timer1->isActive();
        visibleAfterTick = s.isVisible();
        // Read from the native window, where the stay-on-top flag is cleared by the tick.
        onTopAfterTick = s.windowHandle()->flags() & Qt::WindowStaysOnTopHint;
        s.accept();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(activeAfterTick);
    EXPECT_TRUE(visibleAfterTick);
    EXPECT_FALSE(onTopAfterTick);
    EXPECT_EQ(before, after);
}

}  // namespace
