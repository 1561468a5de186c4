/*
 * Tests the popup window, its shadow, the message window and the move-and-size tracker on real Qt
 * widgets. The placement table calls the static CalcPlacement against a fixed 1024 x 768 desktop.
 * The fixtures build an owner on screen first and then check geometry, focus, masks and the events
 * sent to the owner. The message window tests inject ManualTimer, so show delays and auto-hide run
 * on a clock the test advances by hand. OwnerEvents answers the owner's show event with a delay
 * and counts hide notices. Two tests also save PNG pictures through ArtifactPath.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "widgets/VnPopupWindow.h"

namespace {

// Builds an owner's geometry as the outer rectangle plus a client rectangle inset by 2 on each
// side; Owner(100, 200, 80, 20) gives the client rectangle (102, 202, 76, 16).
TVnOwnerGeometry Owner(int left, int top, int width, int height) {
    // A control with a two-pixel frame around its client area.
    return {QRect(left, top, width, height), QRect(left + 2, top + 2, width - 4, height - 4)};
}

// TRect values here are left, top, right and bottom, so {5, 7, 125, 67} is a 120 x 60 rectangle.
// Judging by the corner case, the result adds 1 when the popup moved vertically and 2 when it was
// shifted sideways; -1 belongs to the cases without owner-relative placement.
TEST(PopupPlacement, PlacesBesideTheOwnerAndKeepsTheDesktop) {
    const TRect desktop{0, 0, 1024, 768};
    struct Case {
        const char* name;
        TVnPopupPlacement placement;
        bool hasOwner;
        TVnOwnerGeometry owner;
        TRect popup;  // the requested rectangle (size 120 x 60 unless said)
        bool fit;
        QPoint expected;
        int result;
    };
    // With Owner(100, 720, 80, 20) this size does not fit below, because 740 + 60 exceeds 768, so
    // it opens above at 720 - 60 = 660. Near the right, 980 + 120 exceeds 1024, so x becomes 1024
    // - 120 = 904.
    const TRect size{0, 0, 120, 60};
    // More worked numbers: BelowRight aligns the right edges (100 + 80 - 120 = 60) and clamps a
    // negative x to 0. ClientPoint adds the request to the client origin (102 + 5, 202 + 7). Right
    // starts at the client's right edge (102 + 76 = 178), or at 950 - 120 = 830 when that
    // overflows. A case that does not fit is returned unchanged.
    const Case cases[] = {
        {"below", TVnPopupPlacement::Below, true, Owner(100, 200, 80, 20), size, true, {100, 220}, 0},
        {"below, near the bottom: opens above",
         TVnPopupPlacement::Below,
         true,
         Owner(100, 720, 80, 20),
         size,
         true,
         {100, 660},
         1},
        {"below, near the right: shifted left",
         TVnPopupPlacement::Below,
         true,
         Owner(980, 200, 40, 20),
         size,
         true,
         {904, 220},
         2},
        {"below, in the corner",
         TVnPopupPlacement::Below,
         true,
         Owner(980, 720, 40, 20),
         size,
         true,
         {904, 660},
         3},
        {"below, not fitted",
         TVnPopupPlacement::Below,
         true,
         Owner(100, 720, 80, 20),
         size,
         false,
         {100, 740},
         0},
        {"below right",
         TVnPopupPlacement::BelowRight,
         true,
         Owner(100, 200, 80, 20),
         size,
         true,
         {60, 220},
         0},
        {"below right, off the left edge",
         TVnPopupPlacement::BelowRight,
         true,
         Owner(10, 200, 80, 20),
         size,
         true,
         {0, 220},
         0},
        {"below right, near the bottom",
         TVnPopupPlacement::BelowRight,
         true,
         Owner(300, 740, 80, 20),
         size,
         true,
         {260, 680},
         1},
        {"client point",
         TVnPopupPlacement::ClientPoint,
         true,
         Owner(100, 200, 80, 20),
         {5, 7, 125, 67},
         true,
         {107, 209},
         0},
        {"client point, near the bottom: flush with it",
         TVnPopupPlacement::ClientPoint,
         true,
         Owner(100, 700, 80, 20),
         {0, 40, 120, 100},
         true,
         {102, 708},
         1},
        {"client point above the desktop",
         TVnPopupPlacement::ClientPoint,
         true,
         Owner(100, 10, 80, 20),
         {0, -50, 120, 10},
         true,
         {102, 0},
         0},
        {"right", TVnPopupPlacement::Right, true, Owner(100, 200, 80, 20), size, true, {178, 200}, 0},
        {"right, near the right: to the owner's left",
         TVnPopupPlacement::Right,
         true,
         Owner(950, 200, 60, 20),
         size,
         true,
         {830, 200},
         2},
        {"right, near the bottom: flush with it",
         TVnPopupPlacement::Right,
         true,
         Owner(100, 740, 80, 20),
         size,
         true,
         {178, 708},
         1},
        {"absolute stays where asked",
         TVnPopupPlacement::Absolute,
         true,
         Owner(100, 200, 80, 20),
         {2000, 2000, 2120, 2060},
         true,
         {2000, 2000},
         -1},
        {"no owner: kept on the primary screen",
         TVnPopupPlacement::Below,
         false,
         {},
         {2000, -5, 2120, 55},
         true,
         {904, 0},
         -1},
        {"no owner, not fitted",
         TVnPopupPlacement::Below,
         false,
         {},
         {2000, -5, 2120, 55},
         false,
         {2000, -5},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint position;
        // The same rectangle goes to both area arguments, so each case is judged against the one
        // 1024 x 768 area.
        const int result = TVnPopupWindow::CalcPlacement(c.placement, c.hasOwner ? &c.owner : nullptr,
                                                         c.popup, c.fit, desktop, desktop, position);
        EXPECT_EQ(position, c.expected);
        EXPECT_EQ(result, c.result);
    }
}

// The table matches an offset of (-cos(angle) * distance, sin(angle) * distance), rounded. For
// example, 30 and 4 give (-3.46, 2.0), which becomes (-3, 2), and 225 and 10 give (7, -7).
TEST(PopupShadow, OffsetFollowsAngleAndDistance) {
    TVnPopupWindow popup(nullptr);
    TVnControlShadow& shadow = popup.Shadow();
    EXPECT_EQ(shadow.ShadowOffset(), QPoint(0, 0));  // invisible
    shadow.SetShadowVisible(true);
    struct Case {
        int angle;
        unsigned distance;
        QPoint expected;
    };
    const Case cases[] = {
        {135, 4, {3, 3}}, {90, 4, {0, 4}},    {180, 5, {5, 0}}, {0, 5, {-5, 0}},
        {45, 1, {-1, 1}}, {225, 10, {7, -7}}, {30, 4, {-3, 2}},
    };
    for (const Case& c : cases) {
        // Tags each case with one number, such as 13504 for angle 135 and distance 4.
        SCOPED_TRACE(c.angle * 100 + static_cast<int>(c.distance));
        shadow.SetAngle(c.angle);
        shadow.SetDistance(c.distance);
        EXPECT_EQ(shadow.ShadowOffset(), c.expected);
    }
}

// A form with an edit field that has the focus, and a popup owned by the field.
class PopupOnForm : public ::testing::Test {
protected:
    // The form is shown and its edit focused before the popup exists, so the later focus checks
    // prove the popup did not take the focus. A failed ASSERT here ends the test before the body
    // runs.
    void SetUp() override {
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("frmTest"));
        auto* layout = new QVBoxLayout(form.get());
        edit = new QLineEdit(form.get());
        layout->addWidget(edit);
        form->setGeometry(100, 100, 240, 120);
        ASSERT_TRUE(ShowActive(form.get()));
        ASSERT_TRUE(FocusOn(edit));
        popup = new TVnPopupWindow(edit);
        // Makes the popup watch its parent form; PressOnTheFormsCaption relies on this.
        popup->SetHookParentForm(true);
        popup->SetPopupBounds(0, 0, 120, 60);
        popup->SetPlacement(TVnPopupPlacement::Below);
    }

    // Sends a non-client press at y = -10, above the client area where the caption lies, directly
    // and synchronously to the form.
    void PressCaption() {
        QMouseEvent e(QEvent::NonClientAreaMouseButtonPress, QPointF(10, -10),
                      form->mapToGlobal(QPointF(10, -10)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &e);
    }

    // The form is deleted when the fixture ends. The edit is its child, so Qt deletes the edit
    // along with it.
    std::unique_ptr<QWidget> form;
    QLineEdit* edit = nullptr;
    TVnPopupWindow* popup = nullptr;
};

TEST_F(PopupOnForm, ShowsBelowItsOwnerWithoutTakingTheFocus) {
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // Watches the edit for the popup's placement notice and records its position and flag. It
    // returns false, so the edit still receives the event.
    struct PlacementSpy : QObject {
        int count = 0;
        QPoint at;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == TVnPopupPlacementEvent::EventType()) {
                const auto* p = static_cast<TVnPopupPlacementEvent*>(e);
                ++count;
                at = {p->Left, p->Top};
                EXPECT_EQ(p->Flag, 1);
            }
            return false;
        }
    } spy;
    edit->installEventFilter(&spy);
    popup->Shadow().SetShadowVisible(true);
    popup->ShowPopup();
    // Delivers any posted notice to the spy before the spy is removed.
    QApplication::processEvents();
    edit->removeEventFilter(&spy);

    EXPECT_TRUE(popup->Shown());
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isWindow());
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    // This is the edit's bottom-left corner in global coordinates, where Below puts a popup that
    // fits (result 0).
    const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
    EXPECT_EQ(popup->geometry().topLeft(), below);
    EXPECT_EQ(popup->PlacementResult(), 0);
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(spy.at, below);

    // Neither showing nor a click on the popup moves the focus away from the form's field.
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Flushes the click's consequences before focus and activation are read.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), form.get());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(edit->hasFocus());

    popup->HidePopup();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->Shown());
}

// A caption press closes a shown popup while the form is normal. The second block shows the popup
// hidden again before the press, and the last block shows that a minimised form leaves the popup
// up.
TEST_F(PopupOnForm, PressOnTheFormsCaptionHidesItUnlessTheFormIsMinimised) {
    popup->ShowPopup();
    PressCaption();
    EXPECT_FALSE(popup->Shown());
    EXPECT_FALSE(popup->isVisible());

    // Hidden, the popup no longer watches the form.
    popup->ShowPopup();
    // Hides the popup before the press, so this press finds the popup already hidden.
    popup->HidePopup();
    PressCaption();
    EXPECT_FALSE(popup->Shown());

    // Processing events lets the minimise take effect before isMinimized is asserted.
    form->showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(form->isMinimized());
    popup->ShowPopup();
    PressCaption();
    EXPECT_TRUE(popup->Shown());
}

// The shadow sits at (303, 203), an offset of (3, 3), the same offset angle 135 and distance 4
// give in the table above. Its mask is in shadow-local coordinates, where the popup covers x up to
// 116 and y up to 56. Points (118, 30) and (50, 58) lie in the right and bottom strips, while (0,
// 0) and (116, 56) lie under the popup.
TEST_F(PopupOnForm, ShadowLiesOffsetUnderThePopupAndMovesWithIt) {
    TVnControlShadow& shadow = popup->Shadow();
    shadow.SetShadowVisible(true);
    popup->SetPlacement(TVnPopupPlacement::Absolute);
    popup->SetPopupBounds(300, 200, 120, 60);
    popup->ShowPopup();
    QApplication::processEvents();
    EXPECT_TRUE(shadow.isVisible());
    EXPECT_TRUE(shadow.windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(shadow.geometry(), QRect(303, 203, 120, 60));
    // Only the part that sticks out from under the popup is the shadow's.
    const QRegion mask = shadow.mask();
    EXPECT_TRUE(mask.contains(QPoint(118, 30)));
    EXPECT_TRUE(mask.contains(QPoint(50, 58)));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(116, 56)));

    // Moving the popup moves the shadow by the same offset. After that, distance 8 gives 8 *
    // 0.707, about 5.66, which rounds to 6 on each axis, so the shadow goes to (206, 156).
    popup->SetBounds(200, 150, 80, 40);
    EXPECT_EQ(popup->geometry(), QRect(200, 150, 80, 40));
    EXPECT_EQ(shadow.geometry(), QRect(203, 153, 80, 40));
    shadow.SetDistance(8);
    EXPECT_EQ(shadow.geometry().topLeft(), QPoint(206, 156));

    // The shadow darkens next to the popup and fades away from it.
    const QImage look = shadow.RenderShadow();
    EXPECT_GT(qAlpha(look.pixel(79, 20)), 0);
    EXPECT_GT(qAlpha(look.pixel(79, 20)), qAlpha(look.pixel(79, 39)));

    // Hiding the popup hides its shadow, and a switched-off shadow stays hidden on the next show.
    popup->HidePopup();
    EXPECT_FALSE(shadow.isVisible());
    shadow.SetShadowVisible(false);
    popup->ShowPopup();
    EXPECT_FALSE(shadow.isVisible());
}

// ClientPoint treats the requested bounds as an offset from the edit's contents rectangle. Calling
// SetPopupBounds or SetPlacement on a shown popup places it again at once.
TEST_F(PopupOnForm, RequestedBoundsOfAShownPopupPlaceItAgain) {
    popup->SetPlacement(TVnPopupPlacement::ClientPoint);
    popup->SetPopupBounds(5, 5, 100, 40);
    popup->ShowPopup();
    const QPoint client = edit->mapToGlobal(edit->contentsRect().topLeft());
    EXPECT_EQ(popup->geometry(), QRect(client + QPoint(5, 5), QSize(100, 40)));
    popup->SetPopupBounds(10, 0, 90, 30);
    EXPECT_EQ(popup->geometry(), QRect(client + QPoint(10, 0), QSize(90, 30)));
    popup->SetPlacement(TVnPopupPlacement::Below);
    EXPECT_EQ(popup->geometry().topLeft(), edit->mapToGlobal(QPoint(0, edit->height())));
}

// Treats the image as global coordinates from (0, 0). The shadow is drawn only inside its
// translated mask, then the popup is painted over it. drawRect gets a rectangle shortened by 1 so
// the 1-pixel outline stays inside the geometry.
TEST_F(PopupOnForm, PictureOfAPopupWithItsShadow) {
    popup->Shadow().SetShadowVisible(true);
    popup->SetPlacement(TVnPopupPlacement::Absolute);
    popup->SetPopupBounds(40, 30, 120, 60);
    popup->ShowPopup();
    QApplication::processEvents();
    // The desktop under it: a white page with a chequered band, so the shadow's blending shows.
    QImage desk(220, 130, QImage::Format_RGB32);
    desk.fill(Qt::white);
    QPainter p(&desk);
    for (int x = 0; x < 220; x += 10) p.fillRect(x, 70, 5, 20, QColor(0, 120, 215));
    const QRect s = popup->Shadow().geometry();
    p.setClipRegion(popup->Shadow().mask().translated(s.topLeft()));
    p.drawImage(s.topLeft(), popup->Shadow().RenderShadow());
    p.setClipping(false);
    p.fillRect(popup->geometry(), QColor(255, 255, 239));
    p.setPen(Qt::black);
    p.drawRect(popup->geometry().adjusted(0, 0, -1, -1));
    p.end();
    // The test stops if the picture cannot be saved.
    ASSERT_TRUE(desk.save(ArtifactPath(QStringLiteral("popup-shadow.png"))));
    // Right of the popup, within the shadow, the page is darker than the untouched page.
    EXPECT_LT(qGray(desk.pixel(161, 50)), 255);
    EXPECT_EQ(qGray(desk.pixel(170, 50)), 255);
}

}  // namespace

namespace {

// Measures marked-up text by drawing it into a 1 x 1 scratch image within a 100000-pixel square,
// so nothing wraps. The size comes back through the extent out-parameter.
QSize MarkupSize(const QFont& font, const QString& text) {
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    p.setFont(font);
    QPoint extent;
    DrawMarkupText(p, text, TRect{0, 0, 100000, 100000}, false, DT_LEFT, nullptr, extent);
    return {extent.x(), extent.y()};
}

class MessageWindowTest : public ::testing::Test {
protected:
    // The owner is shown and its events processed before the message window is built on it.
    void SetUp() override {
        owner = std::make_unique<QWidget>();
        owner->setGeometry(100, 100, 200, 40);
        owner->show();
        QApplication::processEvents();
        window = new TVnMessageWindow(owner.get());
        window->SetPlacement(TVnPopupPlacement::Below);
    }
    std::unique_ptr<QWidget> owner;
    TVnMessageWindow* window = nullptr;
};

// A rectangle adds 6 + 2 to the text width and 4 + 2 to its height, a round rectangle adds 16
// instead of 2, and a balloon adds another 11 rows for its tail. That is why (9, 3) is inside the
// tail, the middle of row 3 is outside, and row 14 is already body. Half the unwrapped width
// forces a wrap, so the height exceeds one line plus 6.
TEST_F(MessageWindowTest, SizesItselfToItsTextAndShape) {
    const QString text = QStringLiteral("Zadaná hodnota /bnení/b0 platná");
    window->SetText(text);
    const QSize t = MarkupSize(window->font(), text);
    ASSERT_GT(t.width(), 0);
    EXPECT_EQ(window->size(), QSize(t.width() + 6 + 2, t.height() + 4 + 2));
    EXPECT_EQ(window->GetPopupRegion(), QRegion(window->rect()));

    window->SetShape(TVnMessageShape::RoundRect);
    EXPECT_EQ(window->size(), QSize(t.width() + 6 + 16, t.height() + 4 + 16));
    const QRegion round = window->GetPopupRegion();
    EXPECT_FALSE(round.contains(QPoint(0, 0)));
    EXPECT_TRUE(round.contains(QPoint(window->width() / 2, window->height() / 2)));

    // A balloon below its owner has its tail on the top edge, 8 pixels from the left.
    window->SetShape(TVnMessageShape::Balloon);
    EXPECT_EQ(window->height(), t.height() + 4 + 16 + 11);
    QRegion balloon = window->GetPopupRegion();
    EXPECT_TRUE(balloon.contains(QPoint(9, 3)));
    EXPECT_FALSE(balloon.contains(QPoint(window->width() / 2, 3)));
    EXPECT_TRUE(balloon.contains(QPoint(window->width() / 2, 14)));

    // A maximal width wraps the text.
    window->SetShape(TVnMessageShape::Rectangle);
    window->SetText(QStringLiteral("Zadaná hodnota není platná a musí být opravena"));
    const QSize plain = MarkupSize(window->font(), window->Text());
    window->SetMaxWidth(plain.width() / 2);
    window->Relayout();
    EXPECT_LE(window->width(), plain.width() / 2 + 8);
    EXPECT_GT(window->height(), plain.height() + 6);
}

// A window without buttons lets the mouse pass through, and the first button added turns that off.
// After Relayout the button sits 1 + 2 + text height + 5 from the top, and the window is 20 taller
// for it.
TEST_F(MessageWindowTest, ButtonsGoUnderTheTextAndMakeTheWindowTakeTheMouse) {
    window->SetText(QStringLiteral("Uložit změny?"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    TVnEditButton* yes = window->Buttons().AddButton();
    yes->SetCaption(QStringLiteral("Ano"));
    yes->SetBoundsRect(0, 0, 50, 20);
    EXPECT_FALSE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    window->Relayout();
    const QSize t = MarkupSize(window->font(), window->Text());
    EXPECT_EQ(yes->Top(), 1 + 2 + t.height() + 5);
    EXPECT_EQ(window->height(), t.height() + 5 + 20 + 4 + 2);
    EXPECT_GE(window->width(), 50 + 6 + 2);
}

// A timer the test runs by hand: it remembers what it was asked for and fires when the test's clock
// passes the time.
class ManualTimer : public IVnWindowTimer {
public:
    // State shared by the test and every ManualTimer made on it. The test reads starts and due and
    // sets refuse to make Start fail.
    struct Clock {
        int now = 0;
        int starts = 0;
        int due = -1;  // -1: not running
        bool refuse = false;
        std::function<void()> elapsed;
        // Fires at most once per Start, when now reaches due. With due at 40, Advance(39) does
        // nothing and Advance(1) fires. due is cleared and the callback copied before the call,
        // because the callback may call Start and replace elapsed while it runs.
        void Advance(int milliseconds) {
            now += milliseconds;
            if (due >= 0 && now >= due) {
                due = -1;
                auto fire = elapsed;
                fire();
            }
        }
    };
    explicit ManualTimer(Clock& clock) : clock_(clock) {}
    // Returns false without recording anything when refuse is set. Otherwise it counts the start
    // and schedules the callback at now plus the delay, replacing any earlier one.
    bool Start(int milliseconds, std::function<void()> elapsed) override {
        if (clock_.refuse) return false;
        ++clock_.starts;
        clock_.due = clock_.now + milliseconds;
        clock_.elapsed = std::move(elapsed);
        return true;
    }
    void Stop() override { clock_.due = -1; }

private:
    // Refers to the test's Clock without owning it.
    Clock& clock_;
};

// Collects the events an owner gets from its message window.
struct OwnerEvents : QObject {
    int delay = 0;
    int hideNotices = 0;
    // Answers the owner's show event by writing delay into it, and counts hide notices. It returns
    // false so the owner still gets both events.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TVnMessageShowEvent::EventType())
            static_cast<TVnMessageShowEvent*>(e)->Delay = delay;
        if (e->type() == TVnMessageHideEvent::EventType()) ++hideNotices;
        return false;
    }
};

// A delay of 40 leaves the window pending in Show mode until the clock reaches 40, after which no
// timer remains (TimerId 0). HidePopup cancels a pending show, StopTimer(Show) performs it at
// once, and a delay of 0 shows immediately.
TEST_F(MessageWindowTest, TheOwnerMayDelayTheShowing) {
    ManualTimer::Clock clock;
    window->SetTimer(std::make_unique<ManualTimer>(clock));
    OwnerEvents events;
    events.delay = 40;
    owner->installEventFilter(&events);
    window->SetText(QStringLiteral("Chvilku strpení"));
    window->ShowPopup();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->ShowPending());
    EXPECT_EQ(window->HideMode(), TVnTimerMode::Show);
    clock.Advance(39);
    EXPECT_FALSE(window->isVisible());
    clock.Advance(1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->ShowPending());
    EXPECT_EQ(window->TimerId(), 0);
    window->HidePopup();

    // Hidden before its time, it does not come up later.
    window->ShowPopup();
    window->HidePopup();
    clock.Advance(100);
    EXPECT_FALSE(window->isVisible());

    // Stopping the timer with its mode does at once what the timer would have done.
    window->ShowPopup();
    window->StopTimer(TVnTimerMode::Show);
    EXPECT_TRUE(window->isVisible());
    window->HidePopup();

    events.delay = 0;
    window->ShowPopup();
    EXPECT_TRUE(window->isVisible());
    owner->removeEventFilter(&events);
}

// Auto-hide: a free window goes by itself after HideDelay, an owned one tells its owner and stays
// until the owner decides, and a window with buttons never starts the timer.
TEST_F(MessageWindowTest, AutoHideAfterTheDelayUnlessItHasButtons) {
    // Every ManualTimer in this test shares this clock, so starts counts starts from all of them.
    ManualTimer::Clock clock;
    OwnerEvents events;
    owner->installEventFilter(&events);

    auto* free = new TVnMessageWindow(nullptr);
    free->SetTimer(std::make_unique<ManualTimer>(clock));
    free->SetText(QStringLiteral("Uloženo"));
    // A new window has auto-hide off and a 2000 ms hide delay, so no timer runs until
    // SetAutoHide(true). With a 500 ms delay it is still visible at 499 and gone at 500.
    EXPECT_FALSE(free->AutoHide());
    EXPECT_EQ(free->HideDelay(), 2000);
    free->ShowPopup();
    EXPECT_EQ(free->TimerId(), 0);  // without auto-hide no timer runs
    free->HidePopup();
    free->SetAutoHide(true);
    free->SetHideDelay(500);
    free->ShowPopup();
    EXPECT_EQ(free->TimerId(), TVnMessageWindow::kTimerId);
    EXPECT_EQ(free->HideMode(), TVnTimerMode::Hide);
    clock.Advance(499);
    EXPECT_TRUE(free->isVisible());
    clock.Advance(1);
    EXPECT_FALSE(free->isVisible());
    EXPECT_FALSE(free->Shown());

    // A timer that cannot run hides at once instead of never.
    clock.refuse = true;
    free->ShowPopup();
    EXPECT_FALSE(free->isVisible());
    clock.refuse = false;
    delete free;

    window->SetTimer(std::make_unique<ManualTimer>(clock));
    window->SetText(QStringLiteral("Hodnota není platná"));
    window->SetAutoHide(true);
    window->ShowPopup();
    // For the owned window the expiry only sends a notice, which arrives on processEvents. The
    // window stays until the owner acts.
    clock.Advance(2000);
    QApplication::processEvents();
    EXPECT_EQ(events.hideNotices, 1);
    EXPECT_TRUE(window->isVisible());  // the owner decides
    window->HidePopup();

    TVnEditButton* ok = window->Buttons().AddButton();
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetBoundsRect(0, 0, 40, 20);
    // Records the start count so the test can show that ShowPopup started no timer for a window
    // with buttons.
    const int starts = clock.starts;
    window->ShowPopup();
    EXPECT_EQ(window->TimerId(), 0);
    EXPECT_EQ(clock.starts, starts);
    clock.Advance(10000);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(events.hideNotices, 1);

    // A delayed showing still comes for a window with buttons; only its hiding waits for them.
    window->HidePopup();
    // The 30 ms show delay still uses the timer, but no hide timer follows it.
    events.delay = 30;
    window->ShowPopup();
    clock.Advance(30);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TimerId(), 0);
    owner->removeEventFilter(&events);
}

// The move-and-size loop drags an outline with a message of the position or size; a release puts
// the popup there, Escape leaves it where it was; the outline and the message go in both cases.
TEST_F(PopupOnForm, TrackPopupMovesAndSizesByTheOutline) {
    // The cases run in order, and each starts from the geometry the previous one left. The press
    // point is 5 pixels inside the popup's corner. A Size drag past the left edge gives a negative
    // width, which normalized turns into 305..325. The message follows the outline at (+4, +4).
    popup->SetHookParentForm(false);
    popup->SetPlacement(TVnPopupPlacement::Absolute);
    popup->SetPopupBounds(300, 200, 120, 60);
    popup->ShowPopup();
    ASSERT_EQ(popup->geometry(), QRect(300, 200, 120, 60));

    struct Case {
        const char* what;
        TVnTrackKind kind;
        QPoint move;
        bool apply;
        QRect outline;
        const char* message;
        QRect result;
    };
    const Case cases[] = {
        {"move", TVnTrackKind::Move, {25, -10}, true, {325, 190, 120, 60}, "325, 190", {325, 190, 120, 60}},
        {"size", TVnTrackKind::Size, {30, 15}, true, {325, 190, 150, 75}, "150 x 75", {325, 190, 150, 75}},
        {"size past the corner",
         TVnTrackKind::Size,
         {-170, 5},
         true,
         {305, 190, 20, 80},
         "20 x 80",
         {305, 190, 20, 80}},
        {"escape", TVnTrackKind::Move, {40, 40}, false, {345, 230, 20, 80}, "345, 230", {305, 190, 20, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint start = popup->geometry().topLeft() + QPoint(5, 5);
        popup->TrackPopup(c.kind, start);
        TVnPopupTracker* tracker = popup->Tracker();
        ASSERT_NE(tracker, nullptr);
        // QPointer becomes null when its object is deleted, which is how the end of each case
        // proves the message and the frame are gone.
        QPointer<TVnMessageWindow> message = tracker->Message();
        QPointer<TVnDragFrameWindow> frame = tracker->Frame();
        // The other buttons and keys are not heard while the loop runs.
        QTest::mouseClick(popup, Qt::RightButton);
        QTest::keyClick(popup, Qt::Key_A);
        EXPECT_TRUE(tracker->Active());
        // Only the global position matters for the outline; the local position is left at (0, 0).
        QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(start + c.move), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
        EXPECT_EQ(tracker->Outline().normalized(), c.outline);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Text(), QString::fromLatin1(c.message));
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->pos(), c.outline.topLeft() + QPoint(4, 4));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->geometry(), c.outline);
        if (c.apply) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(start + c.move),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(popup, &release);
        } else {
            // Escape restores the geometry from before the drag, although the outline had moved to
            // (345, 230).
            QTest::keyClick(popup, Qt::Key_Escape);
        }
        EXPECT_FALSE(tracker->Active());
        EXPECT_FALSE(message);
        EXPECT_FALSE(frame);
        EXPECT_EQ(popup->geometry(), c.result);
        EXPECT_EQ(popup->Placement(), TVnPopupPlacement::Absolute);
        QApplication::processEvents();
    }
}

// Places the three shapes side by side from x 5, each 10 pixels after the previous one's width.
// Point (10, 10) lies 5 pixels inside the rectangle, past its frame.
TEST_F(MessageWindowTest, PictureOfTheShapes) {
    window->SetText(QStringLiteral("Hodnota /bmusí/b0 být kladná"));
    QImage sheet(560, 70, QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter p(&sheet);
    int x = 5;
    for (TVnMessageShape shape :
         {TVnMessageShape::Rectangle, TVnMessageShape::RoundRect, TVnMessageShape::Balloon}) {
        window->SetShape(shape);
        const QImage look = window->Render();
        p.drawImage(x, 5, look);
        x += look.width() + 10;
    }
    p.end();
    ASSERT_TRUE(sheet.save(ArtifactPath(QStringLiteral("message-window.png"))));
    // The rectangle's face is pale yellow inside its sunken-raised frame.
    EXPECT_EQ(FromQColor(sheet.pixelColor(5 + 5, 5 + 5)), TVnMessageWindow::kBackground);
}

}  // namespace
