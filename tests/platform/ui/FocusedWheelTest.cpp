#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "common/ActiveWindow.h"
#include "common/MouseWheel.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/FocusedWheel.h"
#include "platform/ui/RxSpinEdit.h"

namespace {

// A window whose content scrolls, as a card does on a small screen: a field above the scrolled part
// holds the focus, and the control under test stands at the top of the content.
struct TScrolledWindow {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    QScrollArea* area = new QScrollArea(&window);
    QWidget* body = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(body);

    TScrolledWindow() {
        other->setObjectName("edtJinde");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(area);
        column->addStretch();
        body->setMinimumHeight(800);
        area->setWidgetResizable(true);
        area->setWidget(body);
        window.resize(300, 200);
    }
    QScrollBar* Bar() const { return area->verticalScrollBar(); }
    template <class Control>
    Control* Add(Control* control) {
        column->insertWidget(0, control);
        control->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return control;
    }
};

}  // namespace

// Over a control the user has not put the focus in, the wheel scrolls the window and the control keeps
// its value and gives no focus; once he has clicked into it or reached it by the keys, a choice box
// and a number with arrows change with the wheel instead. A number with arrows that is read-only, and
// an amount, which has no arrows, never change with it: the wheel always scrolls past them.
TEST(FocusedWheel, TheWheelChangesOnlyTheControlTheUserPutTheFocusIn) {
    struct Case {
        const char* kind;
        std::function<QWidget*(QWidget*)> make;
        std::function<QString(QWidget*)> value;
        bool wheelChanges;
    };
    const auto choice = [](QWidget* w) { return qobject_cast<QComboBox*>(w)->currentText(); };
    const Case kCases[] = {
        {"volba",
         [](QWidget* parent) {
             auto* box = new QComboBox(parent);
             box->addItems({"MJ", "DPH", "Nakupni cena"});
             return box;
         },
         choice, true},
        // The pointer stands over the box's own line entry, which hands the wheel to the box.
        {"volba s psaním",
         [](QWidget* parent) {
             auto* box = new QComboBox(parent);
             box->setEditable(true);
             box->addItems({"MJ", "DPH", "Nakupni cena"});
             return box;
         },
         choice, true},
        {"celé číslo se šipkami",
         [](QWidget* parent) {
             auto* spin = new TRxSpinEdit(parent);
             spin->SetValue(5);
             return spin;
         },
         [](QWidget* w) { return QString::number(qobject_cast<TRxSpinEdit*>(w)->Value()); }, true},
        {"celé číslo jen ke čtení",
         [](QWidget* parent) {
             auto* spin = new TRxSpinEdit(parent);
             spin->SetValue(5);
             spin->setReadOnly(true);
             return spin;
         },
         [](QWidget* w) { return QString::number(qobject_cast<TRxSpinEdit*>(w)->Value()); }, false},
        {"částka",
         [](QWidget* parent) {
             auto* amount = new TCurrencyEdit(parent);
             amount->SetValue(12.5L);
             return amount;
         },
         [](QWidget* w) { return QString::number(double(qobject_cast<TCurrencyEdit*>(w)->Value())); }, false},
    };
    TScrolledWindow scrolled;
    ASSERT_TRUE(ShowActive(&scrolled.window));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        QWidget* control = scrolled.Add(c.make(scrolled.body));
        control->setObjectName("ctl");
        const QString before = c.value(control);
        ASSERT_FALSE(before.isEmpty());

        scrolled.Bar()->setValue(0);
        ASSERT_TRUE(FocusOn(scrolled.other));
        ASSERT_TRUE(TurnWheel(control, -1));
        EXPECT_EQ(c.value(control), before);
        EXPECT_GT(scrolled.Bar()->value(), 0) << "the window did not scroll";
        EXPECT_TRUE(scrolled.other->hasFocus());

        scrolled.Bar()->setValue(0);
        ASSERT_TRUE(FocusOn(control));
        ASSERT_TRUE(TurnWheel(control, -1));
        if (c.wheelChanges) {
            EXPECT_NE(c.value(control), before);
            EXPECT_EQ(scrolled.Bar()->value(), 0) << "the wheel that changed the control scrolled too";
        } else {
            EXPECT_EQ(c.value(control), before);
            EXPECT_GT(scrolled.Bar()->value(), 0) << "the window did not scroll";
        }
        // The next control comes in its place; the focus goes back to the field outside first, as it
        // does when a window closes.
        ASSERT_TRUE(FocusOn(scrolled.other));
        delete control;
    }
}

// The list of a box opened by the user scrolls with the wheel, whichever field the window's focus was
// in, and choosing from it is still the user's click.
TEST(FocusedWheel, AnOpenListOfChoicesScrollsWithTheWheel) {
    TScrolledWindow scrolled;
    auto* box = scrolled.Add(new QComboBox(scrolled.body));
    for (int i = 1; i <= 40; ++i) box->addItem(QString::number(i));
    ASSERT_TRUE(ShowActive(&scrolled.window));
    ASSERT_TRUE(FocusOn(scrolled.other));
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(WaitUntil([list] { return list->isVisible(); }));
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    const int top = list->verticalScrollBar()->value();
    ASSERT_TRUE(TurnWheel(list->viewport(), -1));
    EXPECT_GT(list->verticalScrollBar()->value(), top);
    EXPECT_EQ(box->currentText(), "1");
    EXPECT_EQ(scrolled.Bar()->value(), 0);
    box->hidePopup();
}
