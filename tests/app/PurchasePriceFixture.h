#pragma once

// The program started as a user logs in at the password prompt, a clerk without the right to see
// purchase prices or the owner with every right, and the steps by which either of them reaches the
// price groups: the group list of the main menu, the picker of a group, and the repricing wizard's
// price group.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <functional>
#include <memory>

#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/FirmSettings.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/UsersTest.h"
#include "platform/db/ADOQuery.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/Preceneni.h"

class TPurchasePriceFixture : public ProgramFixture {
protected:
    // The login of the clerk, who may not see purchase prices, and of the owner, who may do all.
    static constexpr const char* kClerk = "obchod";
    static constexpr const char* kOwner = "sef";

    void SetUp() override {
        ProgramFixture::SetUp();
        {
            // The first start makes the main database and the demonstration firm.
            TScriptedDialogs dialogs;
            StartWithDemo();
        }
        AddLoginUser(MainData().ADOConGlobal, 1, QString::fromUtf8("Obchod"), kClerk,
                     {{"NakupniCeny_AR", false}});
        AddLoginUser(MainData().ADOConGlobal, 2, QString::fromUtf8("Šéf"), kOwner);
        FirmSettings().AskOnLeavingOffer = false;
    }

    // The program started again on the same folders, the user logged in at the password prompt.
    void StartAs(const QString& password) {
        main_.reset();
        data_.reset();
        data_ = std::make_unique<TMainData>();
        main_ = std::make_unique<TfrmMain>();
        ResetProgramTermination();
        TScriptedDialogs dialogs;
        TPromptScript prompt({password});
        ASSERT_FALSE(RunStartup());
        ASSERT_EQ(prompt.Shown(), 1);
        FirmSettings().AskOnLeavingOffer = false;
    }
};

// The price-group list from the main menu and the card of the group of the code, opened with
// "Opravit" as the user opens it; act plays the user at the card, and the list is closed after it.
inline void EditGroupFromTheMenu(TfrmMain& main, const char* code,
                                 const std::function<void(TfrmCenSkupDetail&)>& act) {
    TModalDriver driver;
    driver
        .On("frmCenSkup",
            [code](QWidget* list) {
                ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", code));
                TModalDriver::Click(list, "btnOpravit");
            })
        .On<TfrmCenSkupDetail>([&](TfrmCenSkupDetail& card) { act(card); })
        .Press("frmCenSkup", "btnStorno");
    main.Seznamcenovychskupin1->trigger();
    driver.Verify();
}

// The group list a picker opened, left with the group of the code (letter case counting, so that of
// two groups whose codes differ only in it the user's row is the one taken).
inline void PickGroup(TModalDriver& driver, const char* code) {
    driver.On("frmCenSkup", [code](QWidget* groups) {
        ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", code));
        TModalDriver::Click(groups, "btnOK");
    });
}

// The repricing wizard's values page, the price group ticked and the group of the code picked in its
// picker.
inline void TickGroupInTheWizard(TModalDriver& driver, const char* code) {
    driver.On<TfrmPreceneni>([](TfrmPreceneni& w) {
        w.chckNastavit->setChecked(true);
        w.btnDalsi->click();
        ASSERT_EQ(w.pgcMain->currentIndex(), TfrmPreceneni::pgValues);
        w.chckCenSkup->setChecked(true);
        w.btnCenSkupVyber->click();
    });
    PickGroup(driver, code);
}
