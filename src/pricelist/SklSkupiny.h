#pragma once

#include "pricelist/PriceListApi.h"
#include "pricelist/Sklady.h"
#include "widgets/ListDialog.h"

// Picking a group of one sheet, and deleting a group with its items.

class TfrmSklSkupiny : public TListDialog {
    Q_OBJECT
public:
    TfrmSklSkupiny(int sheetId, QWidget* parent = nullptr);

    int SheetId() const { return sheetId_; }

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;

private:
    int sheetId_;
};

// The sheet's groups as a picker: the chosen group, or nothing when the user left it.
[[nodiscard]] std::optional<TPickedRow> PickGroup(int sheetId);

// Deletes the current row of the main window's adqSkupiny with its items: 0 deleted, -1 not
// deleted, -2 stopped because an item is open elsewhere.
int DeleteGroup();
