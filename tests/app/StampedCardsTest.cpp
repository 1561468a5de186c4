// Two stations on one data folder and the cards of the stamped tables (addresses, price-list items,
// price-list groups): a station learns of the other's change from the table's change stamp, and the
// stamp must stand for rows it can read. Station A is a second process that saves as a card does
// (its record lock held, its statements in one transaction on the firm connection) and stops inside
// the transaction until it is told to go on; station B is this process, at the real list windows.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "addressbook/AdrKart.h"
#include "addressbook/Adresar.h"
#include "app/Main.h"
#include "app/PriceListAppFixture.h"
#include "app/Startup.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "common/TestChild.h"
#include "core/CardProtocol.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Transaction.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Zasoby.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

void Say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

// Station A. Arguments: the program folder, the table and key of the record it holds while it saves
// (an empty table: none), then the statements of the save. It writes "inside" once the statements
// ran in the open transaction, commits on the line "commit" and rolls back on any other, lets the
// record go and writes "done".
int SaveInTransaction(const QStringList& arguments) {
    Session().ProgramFolder = arguments.value(0);
    TScriptedDialogs noMessageExpected;
    TMainData data;
    TfrmMain main;
    if (RunStartup()) return 4;
    TRecordLock lock;
    if (!arguments.value(1).isEmpty() &&
        lock.Take(RecordLockPath(arguments.value(1), arguments.value(2).toInt())) != TRecordLock::Taken)
        return 5;
    {
        TTransaction transaction(MainData().ADOConAgenda);
        for (const QString& sql : arguments.mid(3))
            if (MainData().ADOConAgenda.Execute(sql) == 0) return 6;
        Say("inside");
        std::string answer;
        std::getline(std::cin, answer);
        if (answer == "commit") transaction.Commit();
    }
    lock.Release();
    Say("done");
    return 0;
}

const TTestChild kSaveInTransaction("save-in-transaction", &SaveInTransaction);

class StampedCardsTest : public TPriceListAppFixture {
protected:
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts station A with its save and waits until it stands inside its transaction.
    void StartSave(TTestChildProcess& a, const QString& lockTable, int id, const QStringList& statements) {
        ASSERT_TRUE(
            a.Start("save-in-transaction",
                    QStringList{Session().ProgramFolder, lockTable, QString::number(id)} + statements));
        ASSERT_EQ(a.ReadLine(), "inside");
    }
    // Tells station A to commit or roll back and waits until it has let its record go.
    static void EndSave(TTestChildProcess& a, bool commit) {
        a.WriteLine(commit ? "commit" : "rollback");
        ASSERT_EQ(a.ReadLine(), "done");
        ASSERT_EQ(a.Finish(), 0);
    }

    // Runs the steps with the address list open as the main window's button opens it.
    void InAddressList(const std::function<void(TfrmAdresar&)>& steps) {
        OnWindow<TfrmAdresar>([&](TfrmAdresar& list) {
            steps(list);
            if (list.isVisible()) list.btnAdrStorno->click();
        });
        main_->btnAdresar->click();
    }
    // The same with the price list, its group panel shown or hidden.
    void InPriceList(bool groups, const std::function<void(TfrmZasoby&)>& steps) {
        OnWindow<TfrmZasoby>([&](TfrmZasoby& window) {
            if (window.GroupPanelShown() != groups)
                (groups ? window.btnZobrazitSkupiny : window.btnSkryt)->click();
            steps(window);
            if (window.isVisible()) window.btnStorno->click();
        });
        main_->btnCenik->click();
    }
};

// One stamped table's card as the two stations use it: A renames the record (with the address, also
// its contacts), B opens it meanwhile and, once A is done, types into another field and presses OK.
struct TCardCase {
    const char* name;
    const char* table;
    const char* keySql;  // the record's key
    const char* nameColumn;
    const char* nameField;  // the card's field of the name
    const char* typedColumn;
    const char* typedField;  // the field B types into
    const char* extraSql;    // A's further statement of the save (%1 the key), empty for none
    const char* extraCheck;  // what that statement changed, read back
    const char* extraValue;  // as A left it
};

const TCardCase kCardCases[] = {
    {"address card with contacts", "Adresar", "SELECT ID FROM Adresar WHERE Nazev = 'ELMONT Ostrava a.s.'",
     "Nazev", "edtNazev", "Zprava", "edtZprava",
     "UPDATE Kontakty SET Funkce = 'jednatel' WHERE CisloAdr = %1",
     "SELECT COUNT(*) FROM Kontakty WHERE CisloAdr = %1 AND Nz(Funkce, '') <> 'jednatel'", "0"},
    {"price-list item card", "Zasoby", "SELECT ID FROM Zasoby WHERE Katalog = 'JB10'", "Popis", "edtPopis",
     "Katalog", "edtKatalog", "", "", ""},
    {"group card", "Skupiny", "SELECT ID FROM Skupiny WHERE Kod = 'ROZ'", "Nazev", "edtNazev", "Kod",
     "edtKod", "", "", ""},
};

}  // namespace

// A's save is inside its transaction while B opens the record: B's card is read-only. Once A has
// committed, B's next opening shows A's values and B's OK keeps them; a save A rolls back leaves the
// stamp alone and B goes on with the values as they were.
TEST_F(StampedCardsTest, ACardOpenedWhileAnotherStationSavesShowsItsCommittedValuesNextTime) {
    for (const TCardCase& c : kCardCases) {
        SCOPED_TRACE(c.name);
        const int id = Value(c.keySql).toInt();
        ASSERT_GT(id, 0);
        const QString table = QString::fromLatin1(c.table);
        const QString stamp = ChangeStampPath(table);
        const QString original =
            Value(QString("SELECT %1 FROM %2 WHERE ID = %3").arg(c.nameColumn, table).arg(id)).toString();
        const QString extraBefore =
            *c.extraCheck ? Value(QString::fromLatin1(c.extraCheck).arg(id)).toString() : QString();
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(commit ? "A commits" : "A rolls back");
            const QString renamed = QString::fromUtf8("Přejmenováno stanicí A");
            const QString typed = commit ? "B2" : "B1";
            QStringList statements{
                QString("UPDATE %1 SET %2 = '%3' WHERE ID = %4").arg(table, c.nameColumn, renamed).arg(id)};
            if (*c.extraSql) statements << QString::fromLatin1(c.extraSql).arg(id);
            bool okWhileHeld = true;
            QString shown;
            auto steps = [&](const std::function<void()>& openCard) {
                const QByteArray stampBefore = Bytes(stamp);
                TTestChildProcess a;
                StartSave(a, table, id, statements);
                EXPECT_EQ(Bytes(stamp), stampBefore) << "stamped before the commit";
                {
                    TScriptedDialogs dialogs;
                    dialogs.ExpectInformation(QString::fromUtf8(kRecordInUseText));
                    OnNextModal([&](QWidget* card) {
                        okWhileHeld = card->findChild<QPushButton*>("btnOK")->isEnabled();
                        QTest::keyClick(card, Qt::Key_Escape);
                    });
                    openCard();
                }
                EndSave(a, commit);
                EXPECT_EQ(Bytes(stamp) != stampBefore, commit);
                TScriptedDialogs dialogs;
                OnNextModal([&](QWidget* card) {
                    shown = card->findChild<QLineEdit*>(c.nameField)->text();
                    card->findChild<QLineEdit*>(c.typedField)->setText(typed);
                    card->findChild<QPushButton*>("btnOK")->click();
                });
                openCard();
            };
            if (table == "Adresar") {
                InAddressList([&](TfrmAdresar& list) {
                    steps([&] {
                        ASSERT_TRUE(MainData().adqAdresar.Locate("ID", id));
                        list.btnAdrOpravit->click();
                    });
                });
            } else {
                const bool group = table == "Skupiny";
                InPriceList(group, [&](TfrmZasoby& window) {
                    steps([&] {
                        ASSERT_TRUE((group ? Groups() : Items()).Locate("ID", id));
                        window.FocusGrid(group ? window.grSkupiny : window.grZasoby);
                        window.btnOpravit->click();
                    });
                });
            }
            EXPECT_FALSE(okWhileHeld);
            const QString expected = commit ? renamed : original;
            EXPECT_EQ(shown.toStdString(), expected.toStdString());
            auto stored = [&](const char* column) {
                return Value(QString("SELECT %1 FROM %2 WHERE ID = %3").arg(column, table).arg(id))
                    .toString()
                    .toStdString();
            };
            EXPECT_EQ(stored(c.nameColumn), expected.toStdString());
            EXPECT_EQ(stored(c.typedColumn), typed.toStdString());
            if (*c.extraCheck) {
                EXPECT_EQ(Value(QString::fromLatin1(c.extraCheck).arg(id)).toString(),
                          commit ? QString::fromLatin1(c.extraValue) : extraBefore);
            }
        }
    }
}

// A new item takes no lock, so another station may delete the sheet or the group it is to go into
// while its card is open. Its OK then stores nothing and says why; the card stays open with what
// the user typed.
TEST_F(StampedCardsTest, ANewItemWhoseGroupOrSheetWasDeletedMeanwhileIsRefusedAndTheCardStaysOpen) {
    struct Case {
        const char* name;
        bool groups;  // the group panel shown: the item goes into the group chosen there
        const char* message;
    };
    const Case kCases[] = {
        {"its group deleted", true, kItemGroupGone},
        {"its sheet deleted", false, kItemSheetGone},
    };
    ASSERT_GT(Value("SELECT COUNT(*) FROM Sklady").toInt(), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString popis = QString::fromUtf8("Nová položka: ") + c.name;
        bool keptOpen = false;
        int sheet = 0, group = 0;
        InPriceList(c.groups, [&](TfrmZasoby& window) {
            sheet = Session().CurrentSheetId;
            if (c.groups) {
                ASSERT_TRUE(Groups().Locate("Kod", "ROZ"));
                group = Groups().FieldByName("ID")->AsInteger();
            }
            OnWindow<TfrmKartaZasoby>([&](TfrmKartaZasoby& card) {
                card.edtPopis->setText(popis);
                const QStringList deletes =
                    c.groups ? QStringList{QString("DELETE FROM Zasoby WHERE Skupina = %1").arg(group),
                                           QString("DELETE FROM Skupiny WHERE ID = %1").arg(group)}
                             : QStringList{QString("DELETE FROM Zasoby WHERE Sklad = %1").arg(sheet),
                                           QString("DELETE FROM Skupiny WHERE Sklad = %1").arg(sheet),
                                           QString("DELETE FROM Sklady WHERE ID = %1").arg(sheet)};
                TTestChildProcess a;
                StartSave(a, QString(), 0, deletes);
                EndSave(a, true);
                TScriptedDialogs dialogs;
                dialogs.ExpectWarning(QString::fromUtf8(c.message));
                card.btnOK->click();
                keptOpen = card.isVisible();
                EXPECT_EQ(card.edtPopis->text().toStdString(), popis.toStdString());
                card.btnZavrit->click();
            });
            window.FocusGrid(window.grZasoby);
            window.btnPridatPolozkuClick();
        });
        EXPECT_TRUE(keptOpen);
        EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM Zasoby WHERE Popis = '%1'").arg(popis)).toInt(), 0);
    }
}

// A list takes the stamp before it reads its rows: a change another station commits and stamps while
// the list is being read is then seen by the next card, instead of its stamp being taken for rows
// read before it.
TEST_F(StampedCardsTest, AChangeCommittedWhileAListIsReadIsSeenByTheNextCard) {
    struct Case {
        const char* name;
        const char* table;
        const char* keySql;
        const char* column;
        const char* field;
    };
    const Case kCases[] = {
        {"address list", "Adresar", "SELECT ID FROM Adresar WHERE Nazev = 'ELMONT Ostrava a.s.'", "Nazev",
         "edtNazev"},
        {"price list", "Zasoby", "SELECT ID FROM Zasoby WHERE Katalog = 'JB10'", "Popis", "edtPopis"},
    };
    TADOConnection other;
    other.Open(MainData().ADOConAgenda.FileName());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        const int id = Value(c.keySql).toInt();
        ASSERT_GT(id, 0);
        const QString renamed = QString::fromUtf8("Změněno jinde: ") + c.name;
        TADOQuery& list = table == "Adresar" ? MainData().adqAdresar : Items();
        // The other station's save lands right after the list has read its rows: committed, then
        // stamped.
        bool changed = false;
        list.AfterOpen = [&](TDataSet*) {
            if (changed || list.IsEmpty()) return;
            changed = true;
            other.Execute(
                QString("UPDATE %1 SET %2 = '%3' WHERE ID = %4").arg(table, c.column, renamed).arg(id));
            const TDateTime stamp = TableChangeStamp(TStampOp::tsRead, table) + 1;
            QFile file(ChangeStampPath(table));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(&stamp), sizeof stamp);
        };
        QString shown;
        auto openCard = [&](QPushButton* opravit) {
            OnNextModal([&](QWidget* card) {
                shown = card->findChild<QLineEdit*>(c.field)->text();
                QTest::keyClick(card, Qt::Key_Escape);
            });
            opravit->click();
        };
        Session().PriceListGroupsShown = false;
        if (table == "Adresar") {
            InAddressList([&](TfrmAdresar& window) {
                list.AfterOpen = nullptr;
                ASSERT_TRUE(list.Locate("ID", id));
                openCard(window.btnAdrOpravit);
            });
        } else {
            InPriceList(false, [&](TfrmZasoby& window) {
                list.AfterOpen = nullptr;
                ASSERT_TRUE(list.Locate("ID", id));
                window.FocusGrid(window.grZasoby);
                openCard(window.btnOpravit);
            });
        }
        list.AfterOpen = nullptr;
        EXPECT_TRUE(changed);
        EXPECT_EQ(shown.toStdString(), renamed.toStdString());
    }
}
