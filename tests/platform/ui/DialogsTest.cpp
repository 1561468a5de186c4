/*
 * Tests the dialog seam. TScriptedDialogs stands in for the service while it lives: it answers
 * scripted messages in order, matching each one by kind and by a fragment of its text, records
 * every box shown, and turns each deviation into a test failure. MessageDisplayText turns carriage
 * returns into line breaks. The real boxes are checked under RealDialogsGuard, with OnNextModal
 * inspecting each box and closing it. RunShowingExceptions reports an exception that no window
 * caught as an error box and returns false.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/CapturedFailures.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace {

// Puts the service that shows real boxes in place for one test.
class RealDialogsGuard {
public:
    // SetDialogService returns the service it replaces, which is kept so that the destructor can
    // put back whatever was in place, such as a scripted service.
    RealDialogsGuard() : previous_(SetDialogService(&RealDialogService())) {}
    ~RealDialogsGuard() { SetDialogService(previous_); }

private:
    IDialogService* previous_;
};

// Skips hidden buttons and buttons without text, and sorts the rest so that the comparison does
// not depend on layout order.
QStringList ButtonTexts(QWidget* window) {
    QStringList texts;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty()) texts << button->text();
    texts.sort();
    return texts;
}

// Returns the first button whose text matches exactly, or nullptr if there is none; callers click
// the result directly.
QAbstractButton* ButtonWithText(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

}  // namespace

// --- the scripted service -------------------------------------------------------------------------

TEST(ScriptedDialogsTest, AnswersExpectedMessagesInOrderAndRecordsThem) {
    TScriptedDialogs dialogs;
    // Each entry gives a kind, a fragment the shown text must contain, the answer, and for an
    // input the text typed; an empty fragment matches any text.
    const TExpectedDialog script[] = {
        {TDialogKind::Question, "smazat", true},
        {TDialogKind::Question, "pokračovat", false},
        {TDialogKind::Input, "kontrolní řetězec", true, "CHCI"},
        {TDialogKind::Input, "IČ", false},
        {TDialogKind::Warning, ""},
    };
    dialogs.ExpectAll(script);

    EXPECT_TRUE(AskQuestion("Opravdu chcete smazat identifikátor X?"));
    EXPECT_FALSE(AskQuestion("Opravdu chcete pokračovat ?"));
    QString typed = "preset";
    // An accepted input replaces the caller's value with the scripted "CHCI", while a cancelled
    // one leaves "preset" untouched.
    EXPECT_TRUE(AskInput("Potvrzení", "napište kontrolní řetězec:", typed));
    EXPECT_EQ(typed, "CHCI");
    QString cancelled = "preset";
    EXPECT_FALSE(AskInput("ARES", "Zadejte IČ", cancelled));
    EXPECT_EQ(cancelled, "preset");
    ShowWarning("any text matches an empty fragment");

    // Zero pending means every scripted entry was consumed in order.
    EXPECT_EQ(dialogs.PendingCount(), 0u);
    ASSERT_EQ(dialogs.Shown().size(), 5u);
    // Each recorded box keeps its caption as well as its text, so the prompt and the title of the
    // input can be told apart.
    EXPECT_EQ(dialogs.Shown()[2].caption, "Potvrzení");
    EXPECT_EQ(dialogs.Shown()[2].text, "napište kontrolní řetězec:");
    EXPECT_EQ(dialogs.Shown()[4].kind, TDialogKind::Warning);
}

namespace {

// Routes a recorded box to the public call of its kind, so that each case can list what a window
// shows as plain data.
void Show(const TShownDialog& message) {
    QString value;
    switch (message.kind) {
        case TDialogKind::Information:
            ShowInformation(message.text);
            break;
        case TDialogKind::Warning:
            ShowWarning(message.text);
            break;
        case TDialogKind::Error:
            ShowError(message.text);
            break;
        // Questions and inputs go through the same guard: whatever goes wrong, an unscripted one
        // must answer false.
        case TDialogKind::Question:
            // Whatever goes wrong, a question that was not scripted must not say Yes.
            EXPECT_FALSE(AskQuestion(message.text));
            break;
        case TDialogKind::Input:
            EXPECT_FALSE(AskInput("", message.text, value));
            break;
    }
}

}  // namespace

// Each case runs a script against what is shown and lists, in order, a fragment of every failure
// it must produce.
TEST(ScriptedDialogsTest, FailsOnEveryDeviationFromTheScript) {
    using K = TDialogKind;
    struct Case {
        const char* name;
        std::vector<TExpectedDialog> script;
        std::vector<TShownDialog> shown;
        std::vector<const char*> failures;  // a fragment of each failure message, in order
    };
    const Case kCases[] = {
        {"nothing expected", {}, {{K::Information, "Hotovo.", {}}}, {"Unexpected information \"Hotovo.\""}},
        {"question not expected", {}, {{K::Question, "Smazat?", {}}}, {"Unexpected question \"Smazat?\""}},
        {"input box not expected", {}, {{K::Input, "Zadejte IČ", {}}}, {"Unexpected input box"}},
        {"expected one not shown",
         {TExpectedDialog::Question("Opravdu", true)},
         {},
         {"Expected question \"Opravdu\" was not shown"}},
        {"wrong kind, then the right one",
         {TExpectedDialog::Error("nelze")},
         {{K::Warning, "nelze otevřít", {}}, {K::Error, "nelze otevřít", {}}},
         {"Unexpected warning \"nelze otevřít\"; next expected error \"nelze\""}},
        {"text does not contain the fragment",
         {TExpectedDialog::Question("Opravdu smazat", true)},
         {{K::Question, "Opravdu uložit?", {}}},
         {"Unexpected question \"Opravdu uložit?\"", "Expected question \"Opravdu smazat\" was not shown"}},
        {"out of order",
         {TExpectedDialog::Information("Uloženo"), TExpectedDialog::Information("Hotovo")},
         {{K::Information, "Hotovo", {}}, {K::Information, "Uloženo", {}}},
         {"Unexpected information \"Hotovo\"", "Expected information \"Hotovo\" was not shown"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The service is made inside the captured block, so the "was not shown" failures raised
        // when it is destroyed are captured too.
        const std::vector<std::string> failures = FailuresOf([&] {
            TScriptedDialogs dialogs;
            dialogs.ExpectAll(c.script);
            for (const TShownDialog& message : c.shown) Show(message);
        });
        // The counts must match as well as the fragments, so that one deviation is never reported
        // twice.
        ASSERT_EQ(failures.size(), c.failures.size());
        for (size_t i = 0; i < failures.size(); ++i)
            EXPECT_NE(failures[i].find(c.failures[i]), std::string::npos) << failures[i];
    }
}

// While the inner service lives, it replaces the outer one. Once it is gone, boxes reach the outer
// service again, which records only "venku".
TEST(ScriptedDialogsTest, NestedServiceIsRemovedWithItsScope) {
    TScriptedDialogs outer;
    outer.ExpectInformation("venku");
    {
        TScriptedDialogs inner;
        inner.ExpectInformation("uvnitř");
        ShowInformation("uvnitř");
    }
    ShowInformation("venku");
    EXPECT_EQ(outer.Shown().size(), 1u);
}

// --- texts ----------------------------------------------------------------------------------------

TEST(DialogsTest, CarriageReturnsBecomeLineBreaks) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // A "\r\n" pair counts as one break, and each lone "\r" counts as one break of its own.
    const Case kCases[] = {
        {"Načítám adresu\rprosím čekejte...", "Načítám adresu\nprosím čekejte..."},
        {"Aktivní firma.\r\rOpravdu ?", "Aktivní firma.\n\nOpravdu ?"},
        {"memo\r\nřádek", "memo\nřádek"},
        {"a\r\n\r\nb", "a\n\nb"},
        {"bez zalomení", "bez zalomení"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MessageDisplayText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
    }
}

// --- the real boxes -------------------------------------------------------------------------------

TEST(RealDialogsTest, MessageBoxesHaveCzechCaptionsAndOneOkButton) {
    // The guard puts the real service in place, so actual message boxes appear and the modal
    // handler closes them.
    RealDialogsGuard real;
    struct Case {
        TDialogKind kind;
        void (*show)(const QString&);
        const char* caption;
        QMessageBox::Icon icon;
    };
    const Case kCases[] = {
        {TDialogKind::Information, ShowInformation, "Informace", QMessageBox::Information},
        {TDialogKind::Warning, ShowWarning, "Varování", QMessageBox::Warning},
        {TDialogKind::Error, ShowError, "Chyba", QMessageBox::Critical},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(DialogCaption(c.kind), QString::fromUtf8(c.caption));
        // Shows that the box really went modal, because the handler's checks would otherwise never
        // run.
        bool seen = false;
        OnNextModal([&](QWidget* window) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(ButtonTexts(box), QStringList{"OK"});
            // Line breaks arrive as such, and markup in a text from data is shown as it is.
            EXPECT_EQ(box->text(), "<b>Soubor</b>\n\nnelze otevřít.");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            ButtonWithText(box, "OK")->click();
        });
        // The text carries markup and two carriage returns, so the box must convert the breaks and
        // still show the markup as plain text.
        c.show(QString::fromUtf8("<b>Soubor</b>\r\rnelze otevřít."));
        EXPECT_TRUE(seen);
    }
}

TEST(RealDialogsTest, QuestionIsAnsweredWithAnoOrNe) {
    RealDialogsGuard real;
    struct Case {
        const char* action;  // "Ano", "Ne" or "Esc"
        bool answer;
    };
    // Escape closes the question like "Ne" and answers false.
    const Case kCases[] = {{"Ano", true}, {"Ne", false}, {"Esc", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.action);
        OnNextModal([&](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Dotaz");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(ButtonTexts(box), (QStringList{"Ano", "Ne"}));
            // "Ano" is the default button, so Enter answers yes.
            EXPECT_EQ(box->defaultButton()->text(), "Ano");
            if (QString(c.action) == "Esc")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                ButtonWithText(box, c.action)->click();
        });
        EXPECT_EQ(AskQuestion("Opravdu chcete vyjmout položku?"), c.answer);
    }
}

TEST(RealDialogsTest, InputBoxReturnsTypedTextOnlyOnOk) {
    RealDialogsGuard real;
    struct Case {
        const char* button;
        bool accepted;
        const char* value;  // afterwards
    };
    // Storno leaves the caller's value as "původní" even though the edit's text was changed first.
    const Case kCases[] = {{"OK", true, "CHCI SMAZAT"}, {"Storno", false, "původní"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        OnNextModal([&](QWidget* window) {
            EXPECT_EQ(window->windowTitle(), "Potvrzení");
            EXPECT_EQ(ButtonTexts(window), (QStringList{"OK", "Storno"}));
            auto* prompt = window->findChild<QLabel*>("lblPrompt");
            ASSERT_NE(prompt, nullptr);
            // The caller's "\r\r" arrives in the label as two line breaks.
            EXPECT_EQ(prompt->text(), "Napište řetězec:\n\n");
            auto* edit = window->findChild<QLineEdit*>("edtValue");
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "původní");
            edit->setText("CHCI SMAZAT");
            ButtonWithText(window, c.button)->click();
        });
        QString value = "původní";
        EXPECT_EQ(AskInput("Potvrzení", "Napište řetězec:\r\r", value), c.accepted);
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
}

// --- exceptions that no window caught -------------------------------------------------------------

TEST(UncaughtExceptionTest, ShowsTheTextAndGoesOn) {
    TScriptedDialogs dialogs;
    // A library's exception may speak any language: the user reads that the action failed.
    dialogs.ExpectError("neočekávané chybě");
    EXPECT_FALSE(
        RunShowingExceptions([]() -> bool { throw std::runtime_error("Soubor Global.MDB nelze otevřít."); }));

    dialogs.ExpectError("Neznámá chyba.");
    // An exception that is not a std::exception still gets a box, with a fixed "unknown error"
    // text.
    EXPECT_FALSE(RunShowingExceptions([]() -> bool { throw 42; }));

    // A database error no one answered is told in Czech words, not in the engine's own.
    const EDatabaseError full("database or disk is full", "INSERT", TDatabaseFailure::DiskFull);
    // The box text comes from the failure kind through DatabaseFailureText, and the check below
    // shows that the engine's English words are left out.
    dialogs.ExpectError(DatabaseFailureText(full));
    EXPECT_FALSE(RunShowingExceptions([&]() -> bool { throw full; }));
    EXPECT_FALSE(dialogs.Shown().back().text.contains("disk is full"));

    // A callable that returns true passes its result through and shows no box.
    EXPECT_TRUE(RunShowingExceptions([] { return true; }));
    // Only the three throws produced boxes; the call that succeeded added none.
    EXPECT_EQ(dialogs.Shown().size(), 3u);
}
