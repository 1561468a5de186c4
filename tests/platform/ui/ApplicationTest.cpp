/*
 * Checks that Qt's Czech translations change the captions of Qt's standard buttons only while the
 * returned translator lives, and that an exception reaching the top shows the user one Czech error
 * dialog while any English cause goes only to the log. Each exception case gets fresh scripted
 * dialogs and a log capture.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <stdexcept>

#include "common/LogCapture.h"
#include "common/ScriptedDialogs.h"
#include "platform/data/DataSetError.h"
#include "platform/text/Currency.h"
#include "platform/ui/Application.h"

namespace {

// A new button box is built on each call, so its captions follow whatever translators are
// installed at that moment; the mnemonic ampersand is removed so captions compare as plain words.
QStringList ButtonCaptions() {
    QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    QStringList captions;
    for (auto which : {QDialogButtonBox::Open, QDialogButtonBox::Save, QDialogButtonBox::Cancel})
        captions << box.button(which)->text().remove('&');
    return captions;
}

TEST(QtTranslationsTest, QtsOwnButtonsSpeakCzechWhileTheTranslationsAreInstalled) {
    const QStringList english = ButtonCaptions();
    {
        // The translator lives only inside this inner scope; once it is destroyed, the captions
        // are expected to be English again.
        const std::unique_ptr<QTranslator> czech = InstallQtTranslations();
        ASSERT_NE(czech, nullptr) << "Qt's Czech translations are not installed";
        EXPECT_EQ(ButtonCaptions(), QStringList({QString::fromUtf8("Otevřít"), QString::fromUtf8("Uložit"),
                                                 QString::fromUtf8("Zrušit")}));
    }
    EXPECT_EQ(ButtonCaptions(), english);
}

// Whatever reaches the top, the user reads Czech; an English text goes to the log only.
TEST(UncaughtExceptionTest, EveryExceptionIsShownInCzechAndItsOwnTextLogged) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString shown;       // empty: the unexpected error's message
        const char* logged;  // the cause in the log, or none
    };
    const Case cases[] = {
        {"library error",
         std::make_exception_ptr(std::runtime_error("Currency overflow")),
         {},
         "Currency overflow"},
        {"range error",
         std::make_exception_ptr(std::overflow_error("value too large")),
         {},
         "value too large"},
        {"a data set's own Czech text",
         std::make_exception_ptr(EDataSetError(QString::fromUtf8("Záznam nebyl nalezen."))),
         QString::fromUtf8("Záznam nebyl nalezen."), nullptr},
        {"amount past the range", std::make_exception_ptr(EAmountRange(1e15L)), AmountRangeText(1e15L),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedDialogs dialogs;
        TLogCapture log;
        // An empty expected text falls back to a phrase of the unexpected-error message, which is
        // how the two library exceptions are matched.
        dialogs.ExpectError(c.shown.isEmpty() ? QString::fromUtf8("neočekávané chybě") : c.shown);
        ShowUncaughtException(c.error);
        dialogs.Verify();
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const QString shown = dialogs.Shown()[0].text;
        // Every case is checked against the English words of the first two cases' texts, so no
        // cause leaks into the dialog.
        for (const char* english : {"Currency", "overflow", "value", "too large"})
            EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << shown.toStdString();
        // A case whose own text is already Czech has a null logged value and gets no log check.
        if (c.logged) {
            EXPECT_TRUE(log.Mentions(QString::fromUtf8(c.logged)));
        }
    }
}

}  // namespace
