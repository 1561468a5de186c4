#pragma once

#include <QString>

#include "pricelist/PriceListApi.h"
#include "widgets/ListDialog.h"

class TADOQuery;

// The lists of price levels and price groups: browsing them, picking one, and deleting one with
// the rules that name it. Items and addresses that carry a deleted code keep it.

// What the two lists share: code and name, the buttons and the help under the grid. Picking (OK
// shown, a double click chooses) or browsing (a double click opens the card).
class TPriceCodeList : public TListDialog {
    Q_OBJECT
public:
    // table: the table of the list's records, whose lock guards a record against its delete.
    TPriceCodeList(TListUse use, TADOQuery& list, const char* name, const char* table, const QString& caption,
                   const QString& nameTitle, const QString& helpText, QWidget* parent = nullptr);

    TADOQuery& List() const { return Query(); }

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    // Deletes the current record after the user's confirmation, with the rules that name it.
    void DeleteCurrent() override;
    // The card of a new (add) or the current record.
    virtual void Edit(bool add) = 0;
    // The question before the record of the code is deleted.
    virtual QString DeleteQuestion(const QString& code) const = 0;
    // Deletes the rules of the groups that name the record; it goes in the same unit as the record.
    virtual void DeleteRules(int id, const QString& code) = 0;
    // Whether deleting the record is refused (the user has been told) before anything is asked.
    virtual bool DeleteRefused(int, const QString&) { return false; }

private:
    QString table_;
};

class TfrmCenHlad : public TPriceCodeList {
    Q_OBJECT
public:
    explicit TfrmCenHlad(TListUse use, QWidget* parent = nullptr);

protected:
    void Edit(bool add) override;
    QString DeleteQuestion(const QString& code) const override;
    void DeleteRules(int id, const QString& code) override;
};

// The message of a deleted row that another station removed, and of a held lock, are shared with the
// group list; these are the level's own.
inline constexpr const char* kConfirmLevelDelete =
    "Opravdu chcete smazat cenovou hladinu %1? Cenová hladina bude vymazána také ze všech cenových skupin!";
