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
    static constexpr int kModeBrowse = kPriceCodeBrowse;
    static constexpr int kModePick = kPriceCodePick;

    TPriceCodeList(int mode, TADOQuery& list, const char* name, const QString& caption,
                   const QString& nameTitle, const QString& helpText, QWidget* parent = nullptr);

    int Mode() const { return mode_; }
    TADOQuery& List() const { return Query(); }

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    // The card of a new (add) or the current record.
    virtual void Edit(bool add) = 0;

private:
    int mode_;
};

class TfrmCenHlad : public TPriceCodeList {
    Q_OBJECT
public:
    explicit TfrmCenHlad(int mode, QWidget* parent = nullptr);

protected:
    void Edit(bool add) override;
    void DeleteCurrent() override;
};

// The message of a deleted row that another station removed, and of a held lock, are shared with the
// group list; these are the level's own.
inline constexpr const char* kConfirmLevelDelete =
    "Opravdu chcete smazat cenovou hladinu %1? Cenová hladina bude vymazána také ze všech cenových skupin!";
