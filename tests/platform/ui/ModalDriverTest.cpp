#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "common/ActiveWindow.h"
#include "common/CapturedFailures.h"
#include "common/ModalDriver.h"

namespace {

bool Mentions(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// A window with an OK button and a field; "btnNext" opens the window made by next, modally.
class TWindow : public QDialog {
public:
    explicit TWindow(const QString& name, std::function<void()> next = {}) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("btnOK");
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* more = new QPushButton("Další", this);
        more->setObjectName("btnNext");
        layout->addWidget(more);
        connect(more, &QPushButton::clicked, this, [next] {
            if (next) next();
        });
    }
    QLineEdit* edit;
};

// A window that fills its field with work it queues as it shows, as a card that browses for a
// file once it is on the screen.
class TLateWindow : public TWindow {
public:
    TLateWindow() : TWindow("frmLate") {}

protected:
    void showEvent(QShowEvent* event) override {
        TWindow::showEvent(event);
        QTimer::singleShot(0, this, [this] { edit->setText("filled"); });
    }
};

// What a step meets as the user: whether its window is active, whether the field takes the focus
// and where Tab takes it from there.
QString Met(TWindow& window) {
    window.edit->setFocus();
    const bool focused = window.edit->hasFocus();
    QTest::keyClick(window.edit, Qt::Key_Tab);
    const QWidget* next = QApplication::focusWidget();
    return QString("%1 active=%2 focused=%3 tab=%4")
        .arg(window.objectName())
        .arg(window.isActiveWindow())
        .arg(focused)
        .arg(next ? next->objectName() : "-");
}

}  // namespace

TEST(ModalDriverTest, StepsPlayNestedWindowsInOrder) {
    QStringList seen;
    TWindow inner("frmInner");
    TWindow outer("frmOuter", [&] { seen << QString::number(inner.exec()); });
    TModalDriver driver;
    driver
        .On("frmOuter",
            [&](QWidget* w) {
                seen << w->objectName();
                TModalDriver::Click(w, "btnNext");
                seen << "back";
            })
        .On<QDialog>([&](QDialog& w) {
            seen << w.objectName();
            inner.edit->setText("typed");
            TModalDriver::Click(&w, "btnOK");
        })
        // A second step on the window still in front, once the one above it has gone.
        .Press("frmOuter", "btnOK");
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, (QStringList{"frmOuter", "frmInner", "1", "back"}));
    EXPECT_EQ(inner.edit->text(), "typed");
    EXPECT_EQ(driver.Pending(), 0u);
}

// Each step finds its window active, the outer one again once the window it opened has gone, and
// the user is back in the window he started from when the last one goes.
TEST(ModalDriverTest, EachStepActsInTheActiveWindowAndTheUserIsBackWhereHeOpenedIt) {
    QWidget start;
    start.setObjectName("frmStart");
    ASSERT_TRUE(ShowActive(&start));
    TWindow inner("frmInner");
    TWindow outer("frmOuter", [&] { inner.exec(); });
    QStringList met;
    TModalDriver driver;
    driver
        .On("frmOuter",
            [&](QWidget* w) {
                met << Met(outer);
                TModalDriver::Click(w, "btnNext");
                met << Met(outer);
                TModalDriver::Click(w, "btnOK");
            })
        .On("frmInner", [&](QWidget* w) {
            met << Met(inner);
            TModalDriver::Click(w, "btnOK");
        });
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(met,
              (QStringList{"frmOuter active=1 focused=1 tab=btnOK", "frmInner active=1 focused=1 tab=btnOK",
                           "frmOuter active=1 focused=1 tab=btnOK"}));
    EXPECT_EQ(QApplication::activeWindow(), &start);
}

TEST(ModalDriverTest, AStepLooksAtItsWindowOnceTheWindowsOwnStartUpHasRun) {
    TLateWindow window;
    QString seen;
    TModalDriver driver;
    driver.On("frmLate", [&](QWidget*) {
        seen = window.edit->text();
        window.accept();
    });
    window.exec();
    EXPECT_EQ(seen, "filled");
}

TEST(ModalDriverTest, WhatNoStepAnswersFailsTheTestWithoutHangingIt) {
    struct Case {
        const char* name;
        std::function<void(TModalDriver&)> script;
        const char* failure;
    };
    const Case kCases[] = {
        {"no step at all", [](TModalDriver&) {}, "no step waits for: frmOuter"},
        {"a step for another window", [](TModalDriver& d) { d.Press("frmJiny", "btnOK"); },
         "frmOuter (QDialog) waits for input while the next step waits for frmJiny"},
        {"a step that leaves its window open",
         [](TModalDriver& d) {
             d.On("frmOuter", [](QWidget* w) { static_cast<TWindow*>(w)->edit->setText("x"); });
         },
         "no step waits for: frmOuter"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TWindow window("frmOuter");
        int result = -1;
        const std::vector<std::string> failures = FailuresOf([&] {
            TModalDriver driver;
            c.script(driver);
            result = window.exec();
            driver.Forget();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(Mentions(failures, c.failure)) << (failures.empty() ? "no failure" : failures.front());
    }
}

TEST(ModalDriverTest, AStepWhoseWindowNeverCameUpFailsByName) {
    const std::vector<std::string> failures = FailuresOf([] {
        TModalDriver driver;
        driver.Press("frmNikdy", "btnOK").OnAny([](QWidget*) {});
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("2 windows never came up: frmNikdy, any modal window"), std::string::npos)
        << failures[0];
}

TEST(ModalDriverTest, TheNewestDriverPlaysAndTheOlderOneWaits) {
    TWindow window("frmOuter");
    TModalDriver outer;
    outer.Press("frmOuter", "btnOK");
    {
        TModalDriver inner;
        EXPECT_EQ(&TModalDriver::Current(), &inner);
        inner.On("frmOuter", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        EXPECT_EQ(outer.Pending(), 1u);
    }
    EXPECT_EQ(&TModalDriver::Current(), &outer);
    EXPECT_EQ(window.exec(), QDialog::Accepted);
}

TEST(ModalDriverTest, PumpActionsRunWhereARunLetsMessagesThroughUntilTheyAreDone) {
    TModalDriver driver;
    int calls = 0;
    driver.OnPump([&] { return ++calls == 3; });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(calls, 3);
}

// The working window over a wait for another program stays up after the step that sets the end
// going, while the loop goes to wait more than once: that is the program's wait, not the user's.
// A plain step leaves the same window as one that waits for input.
TEST(ModalDriverTest, AWindowLeftToTheProgramIsNotStuckWhileTheWaitItsStepSetGoingRuns) {
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "left to the program" : "a plain step");
        QWidget working;
        working.setObjectName("frmBusy");
        working.setWindowModality(Qt::ApplicationModal);
        bool released = false;
        const std::vector<std::string> failures = FailuresOf([&] {
            TModalDriver driver;
            const TModalDriver::TAction release = [&](QWidget*) { released = true; };
            if (busy)
                driver.OnBusy("frmBusy", release);
            else
                driver.On("frmBusy", release);
            QEventLoop wait;
            int blocked = 0;
            // The other program answers only after the loop has gone to wait a few times (at once when
            // the window was closed as stuck, so that nothing waits on).
            const auto connection = QObject::connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &wait, [&] {
                    if (released && (++blocked == 3 || !working.isVisible()))
                        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
                });
            working.show();
            wait.exec();
            QObject::disconnect(connection);
            working.hide();
        });
        EXPECT_TRUE(released);
        if (busy)
            EXPECT_TRUE(failures.empty()) << failures.front();
        else
            EXPECT_TRUE(Mentions(failures, "no step waits for: frmBusy"));
    }
}
