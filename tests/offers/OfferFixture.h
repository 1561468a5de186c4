#pragma once

#include <gtest/gtest.h>

#include "common/ScriptedDialogs.h"
#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "offers/CiselneRady.h"
#include "offers/NabidkaData.h"
#include "offers/PolozkaNab.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Rowset.h"

// Appends an item row with every number 0 and every flag off, left open for the test to fill.
inline void AppendBlankItem(TMemTable& items) {
    items.Append();
    for (const QString& c : OfferItemColumns()) {
        TField* f = items.FieldByName(c);
        if (f->DataType() == ftBoolean)
            f->SetAsBoolean(false);
        else if (f->DataType() != ftString && f->DataType() != ftMemo)
            f->SetValue(0);
    }
}

// The demonstration firm opened as at a second start, with the offer list open on every offer,
// and the offer card's and item card's hooks free for each test to set.
class OfferFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        {
            TScriptedDialogs dialogs;
            StartWithDemo();
        }
        List().SetSQL("SELECT * FROM Nabidky ORDER BY ID");
        List().Open();
        OfferCardHooks() = TOfferCardHooks();
        OfferItemHooks() = TOfferItemHooks();
    }
    void TearDown() override {
        OfferCardHooks() = TOfferCardHooks();
        OfferItemHooks() = TOfferItemHooks();
        NumberSeriesAfterRead = nullptr;
        ProgramFixture::TearDown();
    }

    TADOQuery& List() { return MainData().adqNabidky; }
    TADOConnection& Firm() { return MainData().ADOConAgenda; }

    // The first value of a query on the open firm; NULL when it gives no row.
    QVariant Scalar(const QString& sql) {
        const auto rows = Firm().OpenRowset(sql);
        return rows->RowCount() ? rows->Value(0, 0) : QVariant();
    }
    int Count(const QString& table, const QString& where = "1 = 1") {
        return Scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }

    // Takes the offers table away from under the statements that follow, as a damaged or foreign
    // firm file would: the engine refuses them in its own English words. Answers the cause the user
    // is to be told instead.
    QString TakeOffersTableAway() {
        Firm().Execute("ALTER TABLE Nabidky RENAME TO NabidkyPryc");
        return CapitalizeFirst(DatabaseFailureText(EDatabaseError("no such table: Nabidky")));
    }
    void BringOffersTableBack() { Firm().Execute("ALTER TABLE NabidkyPryc RENAME TO Nabidky"); }

    // The card "shown" by a test: the function plays the user, the answer is OK or Storno. OK saves
    // as the card's OK does; a save that keeps the card open ends as Storno.
    void CardDoes(std::function<bool(TOfferDocument&)> user) {
        OfferCardHooks().ShowCard = [user = std::move(user)](TOfferDocument& doc) {
            return user(doc) && (!doc.Save || doc.Save());
        };
    }

private:
};
