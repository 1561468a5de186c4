// The offers from the main window: the list opens over the firm's offers, and what the user does
// there reaches the database as another station would see it.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <memory>
#include <set>

#include "addressbook/Odkaz.h"
#include "app/Main.h"
#include "common/Artifacts.h"
#include "common/LockHolder.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "core/CardProtocol.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/ProgramFixture.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "exchange/Tisk.h"
#include "offers/CommentUpdater.h"
#include "offers/MassChangesNabidky.h"
#include "offers/NabFiltr.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/Nabidky.h"
#include "offers/NadpisovaPol.h"
#include "offers/SoucetCen.h"
#include "offers/SummaryReportNabidky.h"
#include "offers/ZakazkaList.h"
#include "platform/data/Field.h"
#include "platform/text/OleDate.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "pricelist/PriceListUi.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// One offer to seed. AddOffer writes number to Doklad, firm to AdrNazev, state to IDStav, archived
// to Archivovano, locked to Zamek, creator to VytvorID and comment to TextKomentare. The defaults
// give an unarchived, unlocked offer with creator 0 and an empty comment.
struct TOfferRow {
    const char* number;
    const char* firm;
    // Stored in IDStav unchanged. The sum and summary tests choose rows by this number.
    int state;
    bool archived = false;
    bool locked = false;
    int creator = 0;
    const char* comment = "";
};

// Waits for the next offer card the way OnWindow does. The handler gets the card pointer, and the
// tests assert it is not null before using it.
void OnOfferCard(std::function<void(TfrmNabidkaKart*)> handle) {
    OnWindow<TfrmNabidkaKart>(std::move(handle));
}

// Every test starts from the demo agenda with only the four kOffers rows in Nabidky. ids_ keeps
// their IDs in kOffers order, so ids_[0] is NB00003, ids_[1] NB00001, ids_[2] NB00002 and ids_[3]
// the archived NB00004.
class OffersTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The scripted dialogs stay in scope across StartWithDemo and are released when SetUp
        // returns, so no test inherits them.
        TScriptedDialogs dialogs;
        StartWithDemo();
        // Removes the demo's offers so that list contents, counts and sums in the tests see only
        // the seeded rows.
        MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");
        // Insertion order fixes the meaning of each ids_ index used throughout the tests.
        for (const TOfferRow& row : kOffers) ids_ << AddOffer(row);
    }

    // Inserted out of number order, so a list reading NB00001|NB00002|NB00003 was sorted and not
    // read in insert order. NB00002 is seeded locked with state 3, and NB00004 is seeded archived.
    static inline const TOfferRow kOffers[] = {
        {"NB00003", "Stavby Horák s.r.o.", 1},
        {"NB00001", "Elektro Novák a syn", 0, false, false, 0, "Zavolat po 15. lednu"},
        {"NB00002", "Pekárna U Lípy", 3, false, true},
        {"NB00004", "Archiv Brno a.s.", 4, true},
    };

    // Each offer gets the same issue date and a validity date fourteen days later. Each also gets
    // 1210 with VAT, 1000 without and flag 0, so sums can be checked by multiplying. One item per
    // offer lets deletion be checked against NabPolozky. Returns the new offer's ID.
    int AddOffer(const TOfferRow& row) {
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Nabidky (Doklad, AdrNazev, IDStav, Archivovano, Zamek, VytvorID, TextKomentare, "
            "FlagID, "
            "DatVystaveni, DatPlatnosti, Celkem, CelkemBDPH) VALUES (:Doklad, :AdrNazev, :IDStav, "
            ":Archivovano, "
            ":Zamek, :VytvorID, :TextKomentare, 0, :DatVystaveni, :DatPlatnosti, 1210, 1000)",
            {{"Doklad", QString::fromUtf8(row.number)},
             {"AdrNazev", QString::fromUtf8(row.firm)},
             {"IDStav", row.state},
             {"Archivovano", row.archived},
             {"Zamek", row.locked},
             {"VytvorID", row.creator},
             {"TextKomentare", QString::fromUtf8(row.comment)},
             {"DatVystaveni", DateTimeToOle(QDate(2026, 11, 2))},
             {"DatPlatnosti", DateTimeToOle(QDate(2026, 11, 16))}});
        // Read before the item insert below, which would otherwise be the last insert on this
        // connection.
        const int id = MainData().ADOConAgenda.LastInsertId();
        // The item links to its offer through CisloNab, which the deletion test counts by offer
        // ID.
        MainData().ADOConAgenda.Execute(
            "INSERT INTO NabPolozky (CisloNab, Popis, Poradi) VALUES (:ID, 'Položka', 1)", {{"ID", id}});
        return id;
    }

    // Opens the offers from the main window and hands the list to the script while it shows.
    void WithList(const std::function<void(TfrmNabidky&)>& script) {
        // Registered before the click because the list runs modally and the click at the end only
        // returns once it closes. An ASSERT inside this lambda leaves only the lambda, but the
        // failure is still recorded.
        OnNextModal([&](QWidget* modal) {
            auto* list = qobject_cast<TfrmNabidky*>(modal);
            ASSERT_NE(list, nullptr);
            // Scripts that close the list themselves are allowed; the visibility check below then
            // skips the extra Storno.
            script(*list);
            // Closing here ends the modal loop, so the button click in WithList can return.
            if (list->isVisible()) list->btnStorno->click();
        });
        // Blocks until the handler above has run and the list is gone.
        main_->btnNabidky->click();
    }

    // Walks the list's own query from first to last row. It then goes back to the saved bookmark,
    // so the current row the script left stays current for later checks and for the position the
    // list remembers.
    static QStringList Numbers(TfrmNabidky& list) {
        QStringList numbers;
        TADOQuery& q = list.List();
        const TBookmark here = q.GetBookmark();
        for (q.First(); !q.Eof(); q.Next()) numbers << q.FieldByName("Doklad")->AsString();
        q.GotoBookmark(here);
        return numbers;
    }

    // Runs a statement with one :ID parameter on the shared free query and returns its row count.
    // The query is closed before and after, so consecutive calls and other users of the query do
    // not see each other's SQL.
    static int Count(const QString& sql, int id) {
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        q.SetSQL(sql);
        q.Parameters().ParamByName("ID")->Value = id;
        q.Open();
        const int n = q.RecordCount();
        q.Close();
        return n;
    }

    // Reads one column of one offer directly from the database, as another station would. The
    // column name is pasted into the SQL text, and the ID goes in as a parameter. An offer that no
    // longer exists yields an empty QVariant, whose toInt is 0 and toBool false.
    static QVariant Stored(const QString& field, int id) {
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        q.SetSQL(QString("SELECT %1 FROM Nabidky WHERE ID = :ID").arg(field));
        q.Parameters().ParamByName("ID")->Value = id;
        q.Open();
        const QVariant value = q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
        q.Close();
        return value;
    }

    // Marks rows in the given order by moving the list onto each number and marking the current
    // row. The deletion test relies on this order.
    void Mark(TfrmNabidky& list, const QStringList& numbers) {
        for (const QString& number : numbers) {
            ASSERT_TRUE(list.List().Locate("Doklad", number));
            list.grNabidky->MarkedRows().SetCurrentRowMarked(true);
        }
    }

    // Seeded offer IDs in kOffers order, filled in SetUp.
    QList<int> ids_;
};

}  // namespace

// One opening of the list is checked for title, row order, enabled buttons and column layout. A
// second opening then checks that the list comes back on the row it was left on.
TEST_F(OffersTest, TheMainWindowOpensTheListOfOffersSortedByNumberWithoutArchivedOnes) {
    QStringList numbers;
    bool buttons = false;
    WithList([&](TfrmNabidky& list) {
        EXPECT_EQ(list.windowTitle(), QString::fromUtf8(kOfferListCaption));
        numbers = Numbers(list);
        // Read inside the script because the list no longer exists once WithList returns.
        buttons = list.btnOpravit->isEnabled() && list.btnVyjmout->isEnabled() &&
                  list.btnKopirovat->isEnabled() && list.btnTisk->isEnabled() && list.btnOstatni->isEnabled();
        // The flag and lock columns come first; the third column is the sort column, marked
        // ascending by number.
        EXPECT_EQ(list.grNabidky->Columns().ColumnAt(0)->FieldName(), "FlagID");
        EXPECT_EQ(list.grNabidky->Columns().ColumnAt(1)->FieldName(), "Zamek");
        EXPECT_EQ(list.grNabidky->Columns().ColumnAt(2)->IndexStyle(), TColumnIndexStyle::idxAscending);
        EXPECT_FALSE(list.acZrusitArchivaci->isVisible());
        list.grNabidky->grab().save(ArtifactPath("offer-list.png"));
        // Leaves the list on NB00002 so that closing stores that offer's ID, checked below, and
        // the reopening lands on it.
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00002"));
    });
    // The archived NB00004 is absent, and the rest come in number order rather than insert order.
    EXPECT_EQ(numbers.join('|'), "NB00001|NB00002|NB00003");
    EXPECT_TRUE(buttons);
    // The list remembers where it stood, and the main window's query is closed again.
    EXPECT_EQ(Session().OfferListLastID, ids_[2]);
    // The sort field is remembered in upper case.
    EXPECT_EQ(Session().OfferListSortField, "DOKLAD");
    // The list works on the main data's offer query, and after closing that query must not be left
    // open.
    EXPECT_FALSE(MainData().adqNabidky.Active());

    WithList([&](TfrmNabidky& list) { EXPECT_EQ(list.List().FieldByName("Doklad")->AsString(), "NB00002"); });
}

// Sets a common desktop font for the measurement and restores the test font before asserting, so
// no later test runs with the changed font.
TEST_F(OffersTest, TheListFitsAScreenOfTheUsualWidthInTheFontOfTheDesktop) {
    // Wider than the screen, the window's right edge (its close button, the last columns, the end
    // of the legend) lies where the user cannot reach it.
    const QFont testFont = QApplication::font();
    QApplication::setFont(QFont("DejaVu Sans", 10));
    int narrowest = 0;
    WithList([&](TfrmNabidky& list) { narrowest = list.minimumSizeHint().width(); });
    QApplication::setFont(testFont);
    // The narrowest layout the list allows must fit a 1024 pixel screen.
    EXPECT_LE(narrowest, 1024);
}

// Showing archived offers closes the list and opens a new one. Each nested handler is registered
// before the trigger that opens the next list. Only the innermost list is closed by Storno; the
// outer handlers close nothing themselves.
TEST_F(OffersTest, AskingForArchivedOffersReopensTheListWithThemUntilItIsClosed) {
    QStringList first, second, third;
    bool clearShown = false;
    OnNextModal([&](QWidget* modal) {
        auto* list = qobject_cast<TfrmNabidky*>(modal);
        first = Numbers(*list);
        OnNextModal([&](QWidget* again) {
            auto* reopened = qobject_cast<TfrmNabidky*>(again);
            second = Numbers(*reopened);
            clearShown = reopened->acZrusitArchivaci->isVisible();
            // The third list comes from triggering the action again while archived offers are
            // shown, and it still includes them.
            OnNextModal([&](QWidget* last) {
                third = Numbers(*qobject_cast<TfrmNabidky*>(last));
                qobject_cast<TfrmNabidky*>(last)->btnStorno->click();
            });
            reopened->acZobrazitArchivovane->trigger();
        });
        list->acZobrazitArchivovane->trigger();
    });
    // Returns only after all three nested lists have ended.
    main_->btnNabidky->click();
    // The first list hides the archived offer and so shows three rows.
    EXPECT_EQ(first.size(), 3);
    EXPECT_TRUE(second.contains("NB00004"));
    EXPECT_TRUE(third.contains("NB00004"));
    EXPECT_TRUE(clearShown);

    QStringList later;
    WithList([&](TfrmNabidky& list) { later = Numbers(list); });
    // After closing, a fresh opening from the main window hides archived offers again.
    EXPECT_FALSE(later.contains("NB00004"));
}

// The user's creator prefilter is a semicolon list that becomes an IN clause. NB00001 has creator
// 1 and NB00003 creator 3, while NB00002 keeps creator 0, so only two rows pass.
TEST_F(OffersTest, TheCreatorPrefilterLimitsTheListUnlessTheUserSeesAllOffers) {
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET VytvorID = 3 WHERE Doklad = 'NB00003'");
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET VytvorID = 1 WHERE Doklad = 'NB00001'");
    Session().CurrentUser.VsechnyNabidky_AR = false;
    Session().CurrentUser.PrefiltrNabidkyVytvorID_AR = "1;3";
    // With false, the archived condition is added before the prefilter; with true, it is left out.
    EXPECT_EQ(OfferListSql(false),
              "SELECT * FROM Nabidky WHERE (Archivovano = False) AND (VytvorID IN (1,3))");
    EXPECT_EQ(OfferListSql(true), "SELECT * FROM Nabidky WHERE (VytvorID IN (1,3))");
    QStringList numbers;
    WithList([&](TfrmNabidky& list) { numbers = Numbers(list); });
    EXPECT_EQ(numbers.join('|'), "NB00001|NB00003");

    // A user who may see all offers gets no creator condition, whatever the prefilter says.
    Session().CurrentUser.VsechnyNabidky_AR = true;
    EXPECT_EQ(OfferListSql(false), "SELECT * FROM Nabidky WHERE (Archivovano = False)");

    // Without access the list does not open at all; the click only shows the access-denied
    // information.
    Session().CurrentUser.Nabidky_AR = TAccessLevel::NoAccess;
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kAccessDeniedText));
    main_->btnNabidky->click();
}

// A history row (object type 0) is added for NB00003. Deleting that offer must remove the row
// along with the offer and its item.
TEST_F(OffersTest, DeletingAnOfferRemovesItsItemsAndHistoryAndStandsOnTheNextOne) {
    MainData().ADOConAgenda.Execute("INSERT INTO Akce (ObjectID, ObjectType) VALUES (:ID, 0)",
                                    {{"ID", ids_[0]}});
    QString after;
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00003"));
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmDeleteOne), true);
        list.btnVyjmout->click();
        // Read while the list is still open to see where the cursor went after the deletion.
        after = list.List().FieldByName("Doklad")->AsString();
    });
    // The last row went: the list stands on the one before it.
    EXPECT_EQ(after, "NB00002");
    // The offer, its item and its history row are all gone from the database.
    EXPECT_EQ(Count("SELECT ID FROM Nabidky WHERE ID = :ID", ids_[0]), 0);
    EXPECT_EQ(Count("SELECT ID FROM NabPolozky WHERE CisloNab = :ID", ids_[0]), 0);
    EXPECT_EQ(Count("SELECT ID FROM Akce WHERE ObjectID = :ID", ids_[0]), 0);
}

// The lock holder plays another station by holding the record lock of NB00001. NB00002 was seeded
// with its lock flag set.
TEST_F(OffersTest, DeletingRefusesLockedOffersAndOffersOpenOnAnotherStation) {
    // A locked offer, and one held by another station, stop a run over marks where they stand.
    LockHolder station(RecordLockPath("Nabidky", ids_[1]), true);
    ASSERT_TRUE(station.Start());
    WithList([&](TfrmNabidky& list) {
        // First, deleting the current offer: the confirmation is answered yes, then the locked
        // NB00002 is refused with a warning.
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00002"));
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectQuestion(QString::fromUtf8(kConfirmDeleteOne), true);
            dialogs.ExpectWarning(QString::fromUtf8(kLockedOfferCannotBeDeleted));
            list.btnVyjmout->click();
        }
        // Newest mark first: NB00003 goes, NB00001 (held elsewhere) stops the run, NB00002 stays.
        Mark(list, {"NB00002", "NB00001", "NB00003"});
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8(kConfirmDeleteMarked), true);
        dialogs.ExpectWarning(QString::fromUtf8(kCannotDeleteInUseText));
        list.btnVyjmout->click();
        // The marks are cleared even though the run stopped early.
        EXPECT_EQ(list.grNabidky->MarkedRows().MarkCount(), 0);
    });
    // Per the run above, NB00003 is gone, and the held NB00001 and the locked NB00002 remain.
    EXPECT_EQ(Count("SELECT ID FROM Nabidky WHERE ID = :ID", ids_[0]), 0);
    EXPECT_EQ(Count("SELECT ID FROM Nabidky WHERE ID = :ID", ids_[1]), 1);
    EXPECT_EQ(Count("SELECT ID FROM Nabidky WHERE ID = :ID", ids_[2]), 1);

    // A user without the right to delete gets the access-denied information from the delete
    // button.
    Session().CurrentUser.Nabidky_AR = TAccessLevel::NoDelete;
    WithList([&](TfrmNabidky& list) {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kAccessDeniedText));
        list.btnVyjmout->click();
    });
}

// Flags and locks apply to all marked offers while any are marked, otherwise to the current one.
// The expectations show that flag item 1 writes Green and item 5 writes Purple.
TEST_F(OffersTest, FlagsAndLocksGoOnTheMarkedOffersOrTheCurrentOne) {
    WithList([&](TfrmNabidky& list) {
        Mark(list, {"NB00001", "NB00003"});
        list.pmVlajky[1]->trigger();
        list.acUzamknout->trigger();
        // Setting a flag and locking leave the marks in place, unlike deletion and archiving.
        EXPECT_EQ(list.grNabidky->MarkedRows().MarkCount(), 2);
        list.grNabidky->MarkedRows().ClearMarks();
        // With no marks, the flag and unlock go on the current row, the seeded locked NB00002,
        // which ends up unlocked.
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00002"));
        list.pmVlajky[5]->trigger();
        list.pmOdemknout->trigger();
    });
    // Read straight from the database, so each change was written immediately and not held in the
    // list.
    EXPECT_EQ(Stored("FlagID", ids_[0]).toInt(), static_cast<int>(TOfferFlag::Green));
    EXPECT_EQ(Stored("FlagID", ids_[1]).toInt(), static_cast<int>(TOfferFlag::Green));
    EXPECT_EQ(Stored("FlagID", ids_[2]).toInt(), static_cast<int>(TOfferFlag::Purple));
    EXPECT_TRUE(Stored("Zamek", ids_[0]).toBool());
    EXPECT_TRUE(Stored("Zamek", ids_[1]).toBool());
    EXPECT_FALSE(Stored("Zamek", ids_[2]).toBool());

    // Without the right to locks nothing is written; a flag on a read-only list neither.
    Session().CurrentUser.Zamky_AR = false;
    // The lock action checks the user's lock right before writing, so NB00002 stays unlocked.
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00002"));
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kAccessDeniedText));
        list.acUzamknout->trigger();
    });
    EXPECT_FALSE(Stored("Zamek", ids_[2]).toBool());
}

// The flag write is expected to fail when the row has vanished underneath the list. The error
// names the table through the message's %1 argument.
TEST_F(OffersTest, AFlagThatCannotBeWrittenIsReported) {
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00001"));
        // Another station deleted the offer after the list was read.
        MainData().ADOConAgenda.Execute("DELETE FROM Nabidky WHERE ID = :ID", {{"ID", ids_[1]}});
        TScriptedDialogs dialogs;
        dialogs.ExpectError(QString::fromUtf8(kOfferFieldNotSaved).arg("Nabidky"));
        list.pmVlajky[0]->trigger();
    });
}

// With no offers, every button needing a current offer is disabled and only adding stays enabled.
TEST_F(OffersTest, AnEmptyListLeavesOnlyAddingEnabled) {
    MainData().ADOConAgenda.Execute("DELETE FROM Nabidky");
    WithList([&](TfrmNabidky& list) {
        for (QPushButton* b :
             {list.btnOpravit, list.btnVyjmout, list.btnKopirovat, list.btnTisk, list.btnOstatni})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(list.btnPridat->isEnabled());
        // Emitting aboutToShow runs the menu's update of its actions without opening the menu;
        // afterwards every item is disabled.
        emit list.pmNabidky->aboutToShow();
        for (QAction* action : list.pmNabidky->actions()) EXPECT_FALSE(action->isEnabled());
    });
}

// The firm column is looked up by field name because its position is not fixed.
TEST_F(OffersTest, SortingByATitleAndTypingFindTheOfferByItsFirm) {
    WithList([&](TfrmNabidky& list) {
        TColumn* firm = nullptr;
        for (int i = 0; i < list.grNabidky->Columns().Count(); ++i)
            if (list.grNabidky->Columns().ColumnAt(i)->FieldName() == "AdrNazev")
                firm = list.grNabidky->Columns().ColumnAt(i);
        ASSERT_NE(firm, nullptr);
        list.SortByColumn(firm);
        // Sorting moves the chosen column to the first place after the fixed columns.
        EXPECT_EQ(firm->Index(), kOfferListFixedColumns);
        EXPECT_EQ(list.List().Sort(), "AdrNazev");
        // Typing a letter opens the find panel and moves to the first firm starting with it. In
        // firm order that is NB00002's firm, the only one starting with that letter.
        list.OpenFind(QChar('p'));
        EXPECT_TRUE(list.panNabidkyFind->isVisible());
        EXPECT_EQ(list.List().FieldByName("AdrNazev")->AsString(), QString::fromUtf8("Pekárna U Lípy"));
        // Return accepts the found row, hides the panel and empties its text for the next search.
        QTest::keyClick(list.edtNabidkyFind, Qt::Key_Return);
        EXPECT_FALSE(list.panNabidkyFind->isVisible());
        EXPECT_TRUE(list.edtNabidkyFind->text().isEmpty());
    });
    // The new sort field is stored in upper case when the list closes, like the default one.
    EXPECT_EQ(Session().OfferListSortField, "ADRNAZEV");
}

// The history window for the current offer opens modally from the list action and is closed
// through its own button.
TEST_F(OffersTest, TheHistoryOfTheCurrentOfferOpensFromTheList) {
    bool shown = false;
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00001"));
        OnNextModal([&](QWidget* modal) {
            shown = modal->objectName() == "frmHistoryAction";
            auto* history = qobject_cast<TfrmHistoryAction*>(modal);
            ASSERT_NE(history, nullptr);
            history->btnZavrit->click();
        });
        list.acHistorieAkci->trigger();
    });
    EXPECT_TRUE(shown);
}

// The hook stands in for running the heading window. It types a heading, confirms, and returns the
// window's result, so the heading becomes the new offer's only item.
TEST_F(OffersTest, ANewOfferMadeOnTheCardIsSavedAndOpensAgainAsItWasLeft) {
    TNadpisovaPol::ExecHook = [](TfrmNadpisovaPol& window) {
        window.edtNadpis->setText(QString::fromUtf8("Elektroinstalace - 1. etapa"));
        window.btnOKClick();
        return window.result();
    };
    // Clears the hook when the test scope ends, even after a failed ASSERT, so later tests open
    // the real heading window.
    struct TReset {
        ~TReset() { TNadpisovaPol::ExecHook = nullptr; }
    } reset;
    // The list shows three offers and hides the archived one, so after one offer is added it holds
    // four, the same as the number of seeded IDs.
    const int before = ids_.size();
    WithList([&](TfrmNabidky& list) {
        OnOfferCard([&](TfrmNabidkaKart* card) {
            ASSERT_NE(card, nullptr);
            // A new card shows the automatic-number text instead of a number, because the number
            // is drawn only on saving.
            EXPECT_EQ(card->edtCisloDokl->text(), QString::fromUtf8(kAutomaticNumberText));
            card->edtPopisDokl->setText(QString::fromUtf8("Rekonstrukce kanceláří"));
            card->edtAdrNazev->setText(QString::fromUtf8("Kovovýroba Hrubý s.r.o."));
            card->edtAdrMisto->setText(QString::fromUtf8("Zlín"));
            card->btnPridatNadpis->click();
            TScriptedDialogs dialogs;
            // The firm was typed and not picked from the address book, so saving asks whether to
            // keep it; the answer is yes.
            dialogs.ExpectQuestion(QString::fromUtf8(kTypedCustomerQuestion), true);
            // A new offer is offered for printing at once, with the reports of one offer only.
            OnWindow<TfrmTisk>([&](TfrmTisk* print) {
                ASSERT_NE(print, nullptr);
                // Every built-in offer report appears in the print choice exactly when it is a
                // single-record report.
                for (const TBuiltInReport& report : BuiltInReports(TPrintModule::Offer))
                    EXPECT_EQ(print->mtSestava.Locate("Soubor", report.Soubor),
                              report.Kind == TReportKind::Record)
                        << report.Soubor;
                print->reject();
            });
            // Saving draws the number, stores the offer and then offers printing.
            card->btnOK->click();
        });
        list.btnPridat->click();
        // After saving, the list stands on the new offer, whose description and drawn number are
        // read from the current row.
        EXPECT_EQ(list.List().RecordCount(), before);
        EXPECT_EQ(list.List().FieldByName("Popis")->AsString(), QString::fromUtf8("Rekonstrukce kanceláří"));
        const QString number = list.List().FieldByName("Doklad")->AsString();
        EXPECT_FALSE(number.isEmpty());

        // Opened again, the card shows what was saved, under the drawn number.
        OnOfferCard([&](TfrmNabidkaKart* card) {
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->edtCisloDokl->text(), number);
            EXPECT_EQ(card->edtPopisDokl->text(), QString::fromUtf8("Rekonstrukce kanceláří"));
            EXPECT_EQ(card->edtAdrNazev->text(), QString::fromUtf8("Kovovýroba Hrubý s.r.o."));
            EXPECT_EQ(card->edtAdrMisto->text(), QString::fromUtf8("Zlín"));
            // The card's item table holds the one heading added through the hook.
            EXPECT_EQ(OfferCardData().mtTmpPolozky.RecordCount(), 1);
            EXPECT_EQ(OfferCardData().mtTmpPolozky.FieldByName("Popis")->AsString(),
                      QString::fromUtf8("Elektroinstalace - 1. etapa"));
            EXPECT_TRUE(card->btnOK->isEnabled());
            card->grab().save(ArtifactPath("offer-card-saved.png"));
            card->btnStorno->click();
        });
        list.btnOpravit->click();
    });
}

// Both cases open the card without the right to save. NB00001 is held by the other station, and
// NB00002 carries the lock flag; each gets its own information message.
TEST_F(OffersTest, AnOfferOpenOnAnotherStationOrLockedOpensReadOnly) {
    LockHolder station(RecordLockPath("Nabidky", ids_[1]), true);
    ASSERT_TRUE(station.Start());
    struct Case {
        const char* number;
        const char* message;
    };
    const Case kCases[] = {
        {"NB00001", kRecordInUseText},
        {"NB00002", kOfferLockedText},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        // Starts as true, so a card that never opened fails the check below.
        bool okEnabled = true;
        WithList([&](TfrmNabidky& list) {
            ASSERT_TRUE(list.List().Locate("Doklad", c.number));
            OnOfferCard([&](TfrmNabidkaKart* card) {
                ASSERT_NE(card, nullptr);
                okEnabled = card->btnOK->isEnabled();
                card->btnStorno->click();
            });
            // The message and the card are both expected from one edit click.
            TScriptedDialogs dialogs;
            dialogs.ExpectInformation(QString::fromUtf8(c.message));
            list.btnOpravit->click();
        });
        EXPECT_FALSE(okEnabled);
    }
}

// A small file is written into the test folder, and the file chooser is scripted to return its
// path.
TEST_F(OffersTest, ALinkedDocumentChosenOnTheLinkCardIsSavedWithTheOffer) {
    const QString source = Folder() + "Vykres_rozvadece.pdf";
    WriteText(source, "%PDF-1.4");
    TScriptedFileDialogs chooser(source);
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00003"));
        OnOfferCard([&](TfrmNabidkaKart* card) {
            ASSERT_NE(card, nullptr);
            OnWindow<TfrmOdkaz>([&](TfrmOdkaz* link) {
                ASSERT_NE(link, nullptr);
                // Browsing at once filled the link and the description from the chosen file.
                EXPECT_EQ(link->edtOdkaz->text(), source);
                // The description is the file name without its extension.
                EXPECT_EQ(link->edtPopis->text(), "Vykres_rozvadece");
                EXPECT_TRUE(link->chckZkopirovat->isVisible());
                link->btnOK->click();
            });
            card->btnPridatDoc->click();
            // The link is first kept in the card's temporary document table and reaches
            // DokumentyNab only when the card is saved.
            EXPECT_EQ(OfferCardData().mtTmpDokumenty.RecordCount(), 1);
            EXPECT_TRUE(card->btnOtevritDoc->isEnabled());
            card->btnOK->click();
        });
        list.btnOpravit->click();
    });
    EXPECT_EQ(Count("SELECT ID FROM DokumentyNab WHERE CisloNab = :ID", ids_[0]), 1);
}

// Two links use the shared-folder placeholder, in upper and in lower case, and both must resolve
// to the offer's document folder. Only the first file exists there.
TEST_F(OffersTest, LinksIntoTheOffersSharedFolderAreCheckedThereAndLoadWithTheirIcons) {
    const QString folder = OfferDocumentFolder(ids_[0]);
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteText(folder + "vykres.pdf", "%PDF-1.4");
    MainData().ADOConAgenda.Execute(
        "INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Výkres', '%SDILENA_SLOZKA%vykres.pdf', "
        ":ID)",
        {{"ID", ids_[0]}});
    MainData().ADOConAgenda.Execute(
        "INSERT INTO DokumentyNab (Popis, Soubor, CisloNab) VALUES ('Zápis', '%sdilena_slozka%zapis.pdf', "
        ":ID)",
        {{"ID", ids_[0]}});
    // The file chooser is scripted here with no file given.
    TScriptedFileDialogs chooser;

    // Changing a link of the folder: the card shows the offer's folder and checks the file there.
    struct Case {
        const char* description;
        QString file;
        bool exists;
    };
    const Case kCases[] = {{"Výkres", "vykres.pdf", true}, {"Zápis", "zapis.pdf", false}};
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00003"));
        OnOfferCard([&](TfrmNabidkaKart* card) {
            ASSERT_NE(card, nullptr);
            TMemTable& docs = OfferCardData().mtTmpDokumenty;
            for (const Case& c : kCases) {
                SCOPED_TRACE(c.description);
                ASSERT_TRUE(docs.Locate("Popis", QString::fromUtf8(c.description)));
                // Icons are loaded through the resolved path, so each row's icon must equal the
                // icon bytes of the file in the offer's folder. The missing file is compared the
                // same way.
                EXPECT_EQ(docs.FieldByName("SmallIcon")->AsVariant().toByteArray(),
                          FileIconBytes(folder + c.file));
                TScriptedDialogs dialogs;
                // Only the link whose file is missing asks whether to save anyway, naming the full
                // resolved path.
                if (!c.exists)
                    dialogs.ExpectQuestion(QString::fromUtf8(kLinkSaveAnyway).arg(folder + c.file), true);
                OnWindow<TfrmOdkaz>([&](TfrmOdkaz* link) {
                    ASSERT_NE(link, nullptr);
                    // For a folder link the card shows the folder itself and disables browsing.
                    EXPECT_EQ(link->edtSdilenySoubor->text(), folder);
                    EXPECT_FALSE(link->btnProchazet->isEnabled());
                    link->btnOK->click();
                });
                card->btnOpravitDoc->click();
            }
            // A new link of the folder, to be copied there: the file is found, so the card takes it.
            TScriptedDialogs dialogs;
            OnWindow<TfrmOdkaz>([&](TfrmOdkaz* link) {
                ASSERT_NE(link, nullptr);
                link->edtPopis->setText(QString::fromUtf8("Druhý výkres"));
                link->edtOdkaz->setText("%SDILENA_SLOZKA%vykres.pdf");
                link->chckZkopirovat->setChecked(true);
                link->btnOK->click();
            });
            card->btnPridatDoc->click();
            // Two loaded links plus the new one.
            EXPECT_EQ(docs.RecordCount(), 3);
            // Leaving with the unsaved link asks first. Answering yes discards the change, so
            // nothing in this test is written.
            dialogs.ExpectQuestion(QString::fromUtf8(kLeaveUnsavedQuestion), true);
            card->btnStorno->click();
        });
        list.btnOpravit->click();
    });
}

// A long list: 3000 extra offers numbered NC00000 to NC02999, zero-padded to five digits, are
// inserted in one transaction, so with the three shown seeds the list has 3003 rows.
TEST_F(OffersTest, ScrollingToTheEndOfALongListReadsOnlyTheRowsOnScreen) {
    TADOConnection& con = MainData().ADOConAgenda;
    con.BeginTrans();
    for (int i = 0; i < 3000; ++i)
        MainData().ADOConAgenda.Execute(
            "INSERT INTO Nabidky (Doklad, AdrNazev, IDStav, Archivovano, Zamek, FlagID) VALUES (:Doklad, "
            "'Stavby Horák s.r.o.', 1, False, False, 0)",
            {{"Doklad", QStringLiteral("NC%1").arg(i, 5, 10, QChar(u'0'))}});
    con.CommitTrans();
    WithList([&](TfrmNabidky& list) {
        TADOQuery& q = list.List();
        std::set<int> drawn;
        // The grid's cell-draw callback is wrapped to record the ID of the query's current row at
        // each drawn cell. The wrapper then passes the call on, so drawing itself is unchanged.
        const auto draw = list.grNabidky->OnDrawColumnCell;
        list.grNabidky->OnDrawColumnCell = [&](QObject* sender, QPainter& canvas, const TRect& rect,
                                               int dataColumn, TColumn* column, TGridDrawState state) {
            drawn.insert(q.FieldByName("ID")->AsInteger());
            draw(sender, canvas, rect, dataColumn, column, state);
        };
        // The last row's ID is taken and the record cleared, so only what the following render
        // draws is counted.
        q.Last();
        const int last = q.FieldByName("ID")->AsInteger();
        drawn.clear();
        // Rendered into a picture rather than repainted: a window the platform has not exposed yet
        // ignores a repaint, which a loaded machine showed now and then.
        list.grNabidky->viewport()->grab();
        // The last row was drawn, and so were rows above it.
        EXPECT_TRUE(drawn.count(last));
        EXPECT_GT(drawn.size(), 1u);
        // At most one row more than fits on screen, allowing for a partly visible row; a grid
        // reading all 3003 rows would fail here.
        EXPECT_LE(static_cast<int>(drawn.size()), list.grNabidky->VisibleRowCount() + 1);
        // Restores the original callback before the captured locals go out of scope.
        list.grNabidky->OnDrawColumnCell = draw;
    });
}

// All orders are cleared and only NB00002 is given one, so filtering by that order must leave
// NB00002 alone.
TEST_F(OffersTest, TheFilterPicksItsOrderFromTheOrderList) {
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Zakazka = NULL");
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Zakazka = 'BYT-VINOH' WHERE Doklad = 'NB00002'");
    QString picked;
    QStringList numbers;
    WithList([&](TfrmNabidky& list) {
        OnWindow<TfrmNabFiltr>([&](TfrmNabFiltr* filter) {
            ASSERT_NE(filter, nullptr);
            // Checking the order condition enables picking; the pick button opens the order list,
            // whose choice is written into the filter's order field.
            filter->chckZakazka->click();
            OnWindow<TfrmZakazkaList>([](TfrmZakazkaList* orders) {
                ASSERT_NE(orders, nullptr);
                ASSERT_TRUE(orders->dsList.DataSet()->Locate("Zkratka", "BYT-VINOH"));
                orders->btnOK->click();
            });
            filter->btnVyberZakazka->click();
            picked = filter->edtZakazka->text();
            filter->btnOK->click();
        });
        list.btnFiltr->click();
        numbers = Numbers(list);
    });
    // The picked order reached the filter field and the filtered list.
    EXPECT_EQ(picked, "BYT-VINOH");
    EXPECT_EQ(numbers.join('|'), "NB00002");
}

// The firm name gets a quote and the total a decimal part, so the filter must handle both in its
// expression.
TEST_F(OffersTest, TheFilterWindowNarrowsTheListAndItsExpressionQuotesAndFormatsTheValues) {
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET AdrNazev = 'O''Neil Stavby', Celkem = 2420.5 WHERE Doklad = 'NB00001'");
    QStringList numbers;
    QString caption;
    bool bold = false;
    WithList([&](TfrmNabidky& list) {
        OnWindow<TfrmNabFiltr>([](TfrmNabFiltr* filter) {
            ASSERT_NE(filter, nullptr);
            // The filter window opens active, with the part-of-name field disabled until its box
            // is checked.
            EXPECT_TRUE(filter->chckFiltrAktivni->isChecked());
            EXPECT_FALSE(filter->edtCastNazevFirmy->isEnabled());
            // Switched off and on again, the field takes the window colour back.
            const QColor window = QApplication::palette().color(QPalette::Base);
            for (bool on : {true, false, true}) {
                filter->chckCastNazevFirmy->click();
                EXPECT_EQ(filter->edtCastNazevFirmy->isEnabled(), on);
                // A disabled field is painted in a colour other than the window colour, and
                // enabling it restores the window colour each time.
                EXPECT_EQ(filter->edtCastNazevFirmy->palette().color(QPalette::Base) == window, on);
            }
            // A checked text condition needs its text.
            {
                TScriptedDialogs dialogs;
                dialogs.ExpectWarning(QString::fromUtf8(kFillFirmText));
                filter->btnOK->click();
            }
            // A lower-case search finds the capitalised name, so the match ignores case and
            // handles the quote.
            filter->edtCastNazevFirmy->setText("o'neil");
            filter->btnOK->click();
        });
        list.btnFiltr->click();
        numbers = Numbers(list);
        // While a filter is active the button reads "Filtr !" in bold.
        caption = list.btnFiltr->text();
        bold = list.btnFiltr->font().bold();
        // Switched off, the filter gives the whole list back.
        OnWindow<TfrmNabFiltr>([](TfrmNabFiltr* filter) {
            ASSERT_NE(filter, nullptr);
            // The window keeps the last text between openings.
            EXPECT_EQ(filter->edtCastNazevFirmy->text(), "o'neil");
            filter->chckFiltrAktivni->setChecked(false);
            filter->btnOK->click();
        });
        list.btnFiltr->click();
        // Back to all three unarchived offers and the plain caption.
        EXPECT_EQ(Numbers(list).size(), 3);
        EXPECT_EQ(list.btnFiltr->text(), "Filtr");
    });
    EXPECT_EQ(numbers.join('|'), "NB00001");
    EXPECT_EQ(caption, "Filtr !");
    EXPECT_TRUE(bold);

    // The expression of each condition as the list query reads it.
    TfrmNabFiltr filter;
    struct Case {
        const char* name;
        std::function<void(TfrmNabFiltr&)> set;
        const char* expression;
    };
    // A single condition per case shows its expression: the quote is doubled and text is matched
    // with LIKE between asterisks. Dates are written day.month.year without leading zeros, amounts
    // use a decimal point, and conditions are joined by AND.
    const Case kCases[] = {
        {"nothing checked", [](TfrmNabFiltr&) {}, ""},
        {"state", [](TfrmNabFiltr& f) { f.chckStav->setChecked(true), f.cbxStav->setCurrentIndex(3); },
         "IDStav = 3"},
        {"firm not chosen yet", [](TfrmNabFiltr& f) { f.chckNazevFirmy->setChecked(true); }, "AdrCislo = 0"},
        {"firm text with a quote",
         [](TfrmNabFiltr& f) {
             f.chckCastNazevFirmy->setChecked(true);
             f.edtCastNazevFirmy->setText("O'Neil");
         },
         "AdrNazev LIKE '*O''Neil*'"},
        {"open and settled between",
         [](TfrmNabFiltr& f) {
             f.chckNevyrizene->setChecked(true);
             f.chckdleVyrizeni->setChecked(true);
             f.edtDatVyrizeniOd->SetDate(DateTimeToOle(QDate(2026, 3, 1)));
             f.edtDatVyrizeniDo->SetDate(DateTimeToOle(QDate(2026, 3, 31)));
         },
         "DatVyrizeni = NULL AND DatVyrizeni >= 1.3.2026 AND DatVyrizeni <= 31.3.2026"},
        {"amounts without VAT",
         [](TfrmNabFiltr& f) {
             f.chckCastkaCelkem->setChecked(true);
             // Item 1 of the amount choice selects the totals without VAT, column CelkemBDPH.
             f.cbxCelkemSBDPH->setCurrentIndex(1);
             f.curCastkaCelkOd->SetValue(1000.5L);
             f.curCastkaCelkDo->SetValue(25000);
         },
         "CelkemBDPH >= 1000.5 AND CelkemBDPH <= 25000"},
        {"creator and job",
         [](TfrmNabFiltr& f) {
             f.chckCastVystavil->setChecked(true);
             f.edtCastVystavil->setText("Nov");
             f.chckZakazka->setChecked(true);
             f.edtZakazka->setText("Z-01");
         },
         "Vytvoril LIKE '*Nov*' AND Zakazka = 'Z-01'"},
    };
    // Each case uses a fresh window so no box checked in an earlier case leaks into the next
    // expression.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TfrmNabFiltr fresh;
        c.set(fresh);
        EXPECT_EQ(fresh.FilterText(), QString::fromUtf8(c.expression));
    }
}

TEST_F(OffersTest, ArchivingByDateTakesOffersIssuedStrictlyBeforeTheDay) {
    // NB00003 issued 28.2., NB00001 on 1.3. (the day itself stays), NB00002 settled and issued 27.2.
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET DatVystaveni = :D WHERE Doklad = 'NB00003'",
                                    {{"D", DateTimeToOle(QDate(2026, 2, 28))}});
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET DatVystaveni = :D WHERE Doklad = 'NB00001'",
                                    {{"D", DateTimeToOle(QDate(2026, 3, 1))}});
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET DatVystaveni = :D, DatVyrizeni = :D WHERE Doklad = 'NB00002'",
        {{"D", DateTimeToOle(QDate(2026, 2, 27))}});
    // With only settled offers, NB00002 is the one settled before the day and is archived, leaving
    // NB00001 and NB00003. Without that limit NB00003 is archived too, and NB00001, issued on the
    // day itself, stays.
    struct Case {
        bool onlySettled;
        const char* remaining;
    };
    const Case kCases[] = {{true, "NB00001|NB00003"}, {false, "NB00001"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.onlySettled);
        // Resets archiving before each case so each starts from the same three listed offers.
        MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Archivovano = False WHERE Doklad <> 'NB00004'");
        QStringList numbers;
        WithList([&](TfrmNabidky& list) {
            OnWindow<TfrmMassChangesNabidky>([&](TfrmMassChangesNabidky* window) {
                ASSERT_NE(window, nullptr);
                // The window opens limited to settled offers and needs a date before it runs.
                EXPECT_TRUE(window->chckPouzeVyrizene->isChecked());
                {
                    TScriptedDialogs dialogs;
                    dialogs.ExpectInformation(QString::fromUtf8(kMassArchiveDateMissing));
                    window->btnOK->click();
                }
                window->edtDatum->SetDate(DateTimeToOle(QDate(2026, 3, 1)));
                window->chckPouzeVyrizene->setChecked(c.onlySettled);
                window->btnOK->click();
            });
            // After the run the list shows only the unarchived offers that remain.
            list.acArchivovatStarsi->trigger();
            numbers = Numbers(list);
        });
        EXPECT_EQ(numbers.join('|'), c.remaining);
    }

    // A user limited to his own offers archives only those.
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Archivovano = False, VytvorID = 0");
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET VytvorID = 7 WHERE Doklad = 'NB00003'");
    Session().CurrentUser.VsechnyNabidky_AR = false;
    Session().CurrentUser.PrefiltrNabidkyVytvorID_AR = "7";
    TMassChangesNabidky changes(TMassChangeKind::Archiving);
    changes.ArchiveDate = DateTimeToOle(QDate(2026, 3, 1));
    changes.OnlySettled = false;
    // The day goes in as an unpadded year-month-day literal between hashes with a strict
    // less-than. The archived value is a parameter, and the creator prefilter is added as in the
    // list query.
    EXPECT_EQ(changes.ArchiveSql(),
              "UPDATE Nabidky SET Archivovano = :Archivovano WHERE (DatVystaveni < #2026-3-1#) AND (VytvorID "
              "IN (7))");
    // NB00003 was issued before the day and belongs to creator 7, so it is archived; NB00002,
    // creator 0, is not.
    ASSERT_TRUE(changes.Perform());
    EXPECT_TRUE(Stored("Archivovano", ids_[0]).toBool());
    EXPECT_FALSE(Stored("Archivovano", ids_[2]).toBool());
}

// Archiving the marked offers asks first, drops them from the list and clears the marks.
TEST_F(OffersTest, MarkedOffersAreArchivedAndBroughtBackFromTheMenu) {
    WithList([&](TfrmNabidky& list) {
        Mark(list, {"NB00001", "NB00003"});
        TScriptedDialogs dialogs;
        dialogs.ExpectQuestion(QString::fromUtf8("Opravdu chcete označené doklady přesunout do archivu"),
                               true);
        list.acArchivovatOznacene->trigger();
        EXPECT_EQ(Numbers(list).join('|'), "NB00002");
        EXPECT_EQ(list.grNabidky->MarkedRows().MarkCount(), 0);
    });
    EXPECT_TRUE(Stored("Archivovano", ids_[0]).toBool());
    EXPECT_TRUE(Stored("Archivovano", ids_[1]).toBool());

    // With archived offers shown the marks stay, and clearing the flag needs no question.
    OnNextModal([&](QWidget* modal) {
        auto* list = qobject_cast<TfrmNabidky*>(modal);
        OnNextModal([&](QWidget* again) {
            auto* shown = qobject_cast<TfrmNabidky*>(again);
            Mark(*shown, {"NB00001", "NB00003"});
            shown->acZrusitArchivaci->trigger();
            EXPECT_EQ(shown->grNabidky->MarkedRows().MarkCount(), 2);
            shown->btnStorno->click();
        });
        list->acZobrazitArchivovane->trigger();
    });
    // Returns once both nested lists have ended; the outer handler closes nothing itself.
    main_->btnNabidky->click();
    EXPECT_FALSE(Stored("Archivovano", ids_[0]).toBool());
    EXPECT_FALSE(Stored("Archivovano", ids_[1]).toBool());
}

TEST_F(OffersTest, ACommentGetsAStampLineAndALockedOfferRefusesIt) {
    // The stamp line holds the day and month unpadded, the year, the time as two-digit hour and
    // minute followed by "hod", and the user's name between triple equals signs.
    EXPECT_EQ(CommentStampLine(DateTimeToOle(QDate(2026, 3, 5), QTime(9, 7)), "Novák"),
              QString::fromUtf8("=== 5.3.2026 (09:07 hod) Novák ==="));
    // Stamping is turned on for the firm, and the user's name is set to the one the stamp must end
    // with.
    FirmSettings().StampOfferComments = true;
    Session().CurrentUser.Jmeno = QString::fromUtf8("Novák");
    struct Case {
        const char* number;
        // NB00001 is ids_[1] and NB00003 is ids_[0], following the kOffers order.
        int offer;  // index into ids_
        const char* before;
        int stampLine;
    };
    // An empty comment starts with the stamp; a comment of two lines gets it as the third.
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET TextKomentare = :T WHERE Doklad = 'NB00003'",
                                    {{"T", QString::fromUtf8("Volal 3.3.\r\nPošleme vzorky")}});
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET TextKomentare = '' WHERE Doklad = 'NB00001'");
    const Case kCases[] = {{"NB00001", 1, "", 0}, {"NB00003", 0, "Volal 3.3.\r\nPošleme vzorky", 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        WithList([&](TfrmNabidky& list) {
            ASSERT_TRUE(list.List().Locate("Doklad", c.number));
            OnWindow<TfrmCommentUpdater>([&](TfrmCommentUpdater* window) {
                ASSERT_NE(window, nullptr);
                // The editor separates lines with a bare newline, while the stored comment uses CR
                // LF, as the checks below show.
                const QStringList lines = window->memTextKomentare->toPlainText().split('\n');
                ASSERT_GT(lines.size(), c.stampLine);
                EXPECT_TRUE(lines[c.stampLine].startsWith("=== ")) << lines[c.stampLine].toStdString();
                EXPECT_TRUE(lines[c.stampLine].endsWith(QString::fromUtf8(") Novák ===")));
                window->memTextKomentare->moveCursor(QTextCursor::End);
                // Typed at the end, after the stamp line.
                window->memTextKomentare->insertPlainText("Souhlasí");
                window->btnOK->click();
            });
            list.acKomentar->trigger();
        });
        const QString stored = Stored("TextKomentare", ids_[c.offer]).toString();
        // The old text is kept in front, and the typed line is stored after a CR LF.
        EXPECT_TRUE(stored.startsWith(QString::fromUtf8(c.before))) << stored.toStdString();
        EXPECT_TRUE(stored.endsWith("\r\nSouhlasí")) << stored.toStdString();
    }

    // Storno keeps the stored comment, stamp and all; a locked offer gets no comment.
    const QString kept = Stored("TextKomentare", ids_[0]).toString();
    WithList([&](TfrmNabidky& list) {
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00003"));
        OnWindow<TfrmCommentUpdater>([](TfrmCommentUpdater* window) { window->btnStorno->click(); });
        list.acKomentar->trigger();
        ASSERT_TRUE(list.List().Locate("Doklad", "NB00002"));
        TScriptedDialogs dialogs;
        // NB00002 is locked, so the comment window does not open and an information is shown
        // instead.
        dialogs.ExpectInformation(QString::fromUtf8(kCommentLocked));
        list.acKomentar->trigger();
    });
    EXPECT_EQ(Stored("TextKomentare", ids_[0]).toString(), kept);
}

// Every offer is given a profit of 150, so two marked offers sum to 2000 without VAT, 2420 with
// VAT and 300 profit. Amounts are shown with a space between thousands and a decimal comma.
TEST_F(OffersTest, TheSumCountsTheMarkedOffersOverallAndByState) {
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET Zisk = 150");
    WithList([&](TfrmNabidky& list) {
        Mark(list, {"NB00003", "NB00002"});
        OnWindow<TfrmSoucetCen>([](TfrmSoucetCen* window) {
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->lblPocetCelkem->text(), "2");
            EXPECT_EQ(window->lblBDPHCelkem->text(), QString::fromUtf8("2 000,00"));
            EXPECT_EQ(window->lblSDPHCelkem->text(), QString::fromUtf8("2 420,00"));
            EXPECT_EQ(window->lblZiskCelkem->text(), QString::fromUtf8("300,00"));
            struct Case {
                int state;
                const char* count;
                const char* total;
            };
            // The state choice has one entry before the states, so state n is at index n+1.
            // NB00003 has state 1 and NB00002 state 3, one each; states 0 and 6 have no marked
            // offer.
            const Case kCases[] = {
                {0, "0", "0,00"}, {1, "1", "1 000,00"}, {3, "1", "1 000,00"}, {6, "0", "0,00"}};
            for (const Case& c : kCases) {
                SCOPED_TRACE(c.state);
                window->cbxStav->setCurrentIndex(c.state + 1);
                EXPECT_EQ(window->lblPocetCelkem->text(), c.count);
                EXPECT_EQ(window->lblBDPHCelkem->text(), QString::fromUtf8(c.total));
            }
            window->accept();
        });
        list.acSoucet->trigger();
        // Without marks every listed offer counts.
        list.grNabidky->MarkedRows().ClearMarks();
        // With no marks, the sum covers the three listed offers and leaves out the archived one.
        EXPECT_EQ(SumOffers(list)[0].Count, 3);
    });
}

// All offers become state 3 with profit 100, no address-book link and 1000 without VAT. NB00001 is
// then set to 500, so the three unarchived offers total 2500 and the archived one stays out.
TEST_F(OffersTest, SummaryReportsRankAcceptedOffersByCustomerOrJob) {
    // Three accepted offers: two for one firm whose name is written in two ways, one without a firm.
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET IDStav = 3, Zisk = 100, CelkemBDPH = 1000, AdrCislo = 0");
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET AdrNazev = 'ELEKTRO Novák a syn', AdrICO = '123 456' WHERE Doklad = 'NB00003'");
    MainData().ADOConAgenda.Execute(
        "UPDATE Nabidky SET AdrICO = '123456', CelkemBDPH = 500 WHERE Doklad = 'NB00001'");
    MainData().ADOConAgenda.Execute("UPDATE Nabidky SET AdrICO = '' WHERE Doklad = 'NB00002'");
    TSummaryReportNabidky report;
    TSummaryReportFilterNabidky& filter = *report.Filter;
    // The rows are ranked by turnover without VAT, highest first, and each row's sum is read back
    // as name=total.
    filter.ReportKind = TSummaryReportKind::CustomersByTurnover;
    struct Case {
        TCustomerGrouping grouping;
        QStringList rows;
    };
    // By ID number, the ID with a space and the one without form one customer, 1000+500=1500,
    // named after NB00003. The offer without an ID falls into its own bracketed row. By name, the
    // two spellings differing only in case join. By internal number, every offer has 0 and shares
    // one row of 2500.
    const Case kCases[] = {
        {TCustomerGrouping::Ico,
         {QString::fromUtf8("ELEKTRO Novák a syn=1500"), QString::fromUtf8("[nabídky bez IČ]=1000")}},
        {TCustomerGrouping::Name,
         {QString::fromUtf8("ELEKTRO Novák a syn=1500"), QString::fromUtf8("Pekárna U Lípy=1000")}},
        {TCustomerGrouping::InternalNumber, {QString::fromUtf8("[nabídky bez vazby na adresář firem]=2500")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.grouping));
        filter.CustomerGrouping = c.grouping;
        ASSERT_TRUE(report.Compute());
        QStringList rows;
        for (report.Result.First(); !report.Result.Eof(); report.Result.Next())
            rows << report.Result.FieldByName("SumKeyName")->AsString() + "=" +
                        QString::number(report.Result.FieldByName("CelkemBDPH")->AsFloat());
        EXPECT_EQ(rows, c.rows);
    }

    // The statement keeps both end dates (as values it is handed) and the user's creator prefilter.
    filter.UseIssueDate = true;
    filter.IssueDateFrom = DateTimeToOle(QDate(2026, 11, 1));
    filter.IssueDateTo = DateTimeToOle(QDate(2026, 11, 30));
    Session().CurrentUser.VsechnyNabidky_AR = false;
    Session().CurrentUser.PrefiltrNabidkyVytvorID_AR = "1;3";
    EXPECT_EQ(
        report.ReportSql(),
        "SELECT AdrCislo, AdrNazev, AdrPSC, AdrMisto, AdrICO, CelkemBDPH, Zisk, Zakazka FROM Nabidky WHERE "
        "(IDStav = 3) AND ((DatVystaveni >= :DatumOd) AND (DatVystaveni <= :DatumDo)) AND "
        "(Archivovano = False) AND (VytvorID IN (1,3))");
    // Gives the user all offers again so the list below is not narrowed by the prefilter.
    Session().CurrentUser.VsechnyNabidky_AR = true;

    // From the list: the choice, then the result, ranked by profit.
    WithList([&](TfrmNabidky& list) {
        OnWindow<TfrmSummaryReportFilterNabidky>([&](TfrmSummaryReportFilterNabidky* choice) {
            ASSERT_NE(choice, nullptr);
            // Checking the issue-date box with an empty start date is refused with a warning
            // before anything is computed.
            choice->rbKind[0]->setChecked(true);
            choice->chckDatum->setChecked(true);
            choice->edtDatumOd->Clear();
            {
                TScriptedDialogs dialogs;
                dialogs.ExpectWarning(QString::fromUtf8(kIssueDateRangeMissing));
                choice->btnOK->click();
            }
            choice->chckDatum->setChecked(false);
            // The grouping combo's indexes follow the grouping enumeration, so the cast selects
            // grouping by name.
            choice->cbxSeskupit->setCurrentIndex(static_cast<int>(TCustomerGrouping::Name));
            OnWindow<TfrmSummaryReportNabidky>([](TfrmSummaryReportNabidky* result) {
                ASSERT_NE(result, nullptr);
                // The first report kind is titled by profit, which is what the result window
                // shows.
                EXPECT_EQ(result->lblReportHumanName->text(), QString::fromUtf8("Nejziskovější odběratelé"));
                result->grab().save(ArtifactPath("offer-summary-report.png"));
                result->btnZavrit->click();
            });
            choice->btnOK->click();
        });
        list.acPrehledoveSestavy->trigger();
    });
}
