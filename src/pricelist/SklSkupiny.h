#pragma once

#include "platform/data/DataSource.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"

class QPushButton;
class TVnDBGrid;

// Picking a group of one sheet, and deleting a group with its items.

class TfrmSklSkupiny : public TFormDialog {
    Q_OBJECT
public:
    TfrmSklSkupiny(int sheetId, QWidget* parent = nullptr);
    ~TfrmSklSkupiny() override;

    int SheetId() const { return sheetId_; }

    TDataSource dsSklSkupiny;
    TVnDBGrid* grSklSkupiny = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnPridat = nullptr;
    QPushButton* btnOpravit = nullptr;

    void UpdateButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int sheetId_;
};

// Deletes the current row of the main window's adqSkupiny with its items: 0 deleted, -1 not
// deleted, -2 stopped because an item is open elsewhere.
int DeleteGroup();
