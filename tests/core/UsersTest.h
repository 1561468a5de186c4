#pragma once

#include <QApplication>
#include <QTest>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/Main.h"
#include "common/HeldTicks.h"
#include "common/ModalDriver.h"
#include "common/TempDir.h"
#include "core/DataFolder.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/Splash.h"
#include "demo/DbTemplates.h"
#include "platform/db/ADOConnection.h"

// Puts a user into the table of users of the main database: every right and level 0, and the
// columns given in extra over that.
inline void AddLoginUser(TADOConnection& global, int uzivID, const QString& name, const QString& password,
                         const QVariantMap& extra = {}) {
    QVariantMap values = {
        {"UzivID", uzivID},
        {"Jmeno", name},
        {"Konfigurace", name.left(10).toUpper()},
        {"Pwd", ScramblePassword(password)},
        {"Telefon", ""},
        {"Email", ""},
        {"PrefiltrNabidkyVytvorID_AR", ""},
        {"StartDBName", ""},
        {"UseStartDBName", false},
    };
    for (const char* level :
         {"Nabidky_AR", "Adresar_AR", "Cenik_AR", "Poznamky_AR", "SeznamAgend_AR", "Import_AR", "Zakazky_AR"})
        values[level] = 0;
    for (const char* right :
         {"Administrator_AR", "HromadnePreceneni_AR", "HromadneNastaveni_AR", "UdajeFirma_AR",
          "GlobalniNastaveni_AR", "UzivatelskeNastaveni_AR", "VytvoreniZalohy_AR", "ObnoveniZalohy_AR",
          "NakupniCeny_AR", "Zamky_AR", "VsechnyNabidky_AR", "PrenosNaJinyPCExport_AR",
          "PrenosNaJinyPCImport_AR", "PrehlSestavyNab_AR"})
        values[right] = true;
    for (auto it = extra.begin(); it != extra.end(); ++it) values[it.key()] = it.value();
    QStringList names, marks;
    TParameters params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << ":" + it.key();
        params.AddParameter(it.key())->Value = it.value();
    }
    global.Execute(QString("INSERT INTO Login (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")),
                   params);
}

// A main database made from the shipped template, the main window holding it, and helpers to
// put users into it. The user and the firm that a test changes come back afterwards.
class UsersTest : public TempDirTest {
protected:
    void SetUp() override {
        BuildMainTemplate(Folder() + "Global.MDB");
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        MainData().ADOConGlobal.Open(Folder() + "Global.MDB");
    }
    void TearDown() override {
        main_.reset();
        data_.reset();
    }

    TADOConnection& Global() { return MainData().ADOConGlobal; }

    // A user with every right and level 0, and the columns given in extra over that.
    void AddUser(int uzivID, const QString& name, const QString& password, const QVariantMap& extra = {}) {
        AddLoginUser(Global(), uzivID, name, password, extra);
    }

    int LoginCount() { return Global().OpenRowset("SELECT COUNT(*) FROM Login")->Value(0, 0).toInt(); }
    // The data layer is made before the main window and goes after it, as in the program.
    std::unique_ptr<TMainData> data_;
    std::unique_ptr<TfrmMain> main_;

private:
};

// Answers the password prompts of a login one after another: each answer is typed into the
// prompt and confirmed with Enter, or, for a null answer, the prompt is left with Esc. A prompt
// beyond the script fails the test and is closed, so a login that asks once too often does not
// hang it.
class TPromptScript {
public:
    explicit TPromptScript(const QStringList& answers) {
        for (const QString& answer : answers)
            driver_.On<TfrmSplash>([this, answer](TfrmSplash& prompt) { Answer(prompt, answer); });
    }

    int Shown() const { return shown_; }
    // The prompt's layout as the user saw it at each showing: whether the field was visible and
    // empty, and "Prosím čekejte..." hidden.
    bool LayoutWasPasswordMode() const { return layoutOk_; }

private:
    void Answer(TfrmSplash& prompt, const QString& answer) {
        ++shown_;
        layoutOk_ = layoutOk_ && prompt.edtPassword->isVisible() && prompt.edtPassword->text().isEmpty() &&
                    !prompt.lblPleaseWait->isVisible() && prompt.Timer1->isActive();
        if (answer.isNull()) {
            QTest::keyClick(prompt.edtPassword, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(prompt.edtPassword, answer);
        QTest::keyClick(prompt.edtPassword, Qt::Key_Return);
    }

    // The user answers before the prompt's first tick, however long the machine takes to show it.
    const THeldTicks<TfrmSplash> beforeTheFirstTick_{"Timer1"};
    TModalDriver driver_;
    int shown_ = 0;
    bool layoutOk_ = true;
};
