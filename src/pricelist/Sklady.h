#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/UserSettings.h"
#include "pricelist/PriceListApi.h"
#include "widgets/ListDialog.h"

class QLabel;
class QPushButton;
class QTabBar;
class TADOQuery;
class TTransaction;

// The tree of the price list: sheets (table Sklady), their groups (Skupiny) and items (Zasoby).
// Every sheet has exactly one basic group, and the price list never loses its last sheet.
// Deletes cascade down the tree only while no other station holds a record of it. The active
// sheet is Session().CurrentSheetId, kept with the user's working state.

// What the sheet and group functions need of the price-list window; it fills these in when it is
// made and clears them when it goes. Unset, they do nothing (a group outside the group picker can
// then not be edited: there is no group panel).
struct TPriceListWindowLinks {
    QTabBar* pgcSklady = nullptr;
    std::function<void(int sheetId)> RememberListPosition;
    std::function<void()> LoadSheetContents;
    std::function<bool()> GroupPanelShown;
    std::function<void()> ClearGroupMarks;
    std::function<void()> ClearItemMarks;
    std::function<void()> FocusGroupGrid;
    std::function<void()> UpdatePriceListButtons;

    // The window's buttons brought up to date; nothing while no window is there.
    void RefreshButtons() const {
        if (UpdatePriceListButtons) UpdatePriceListButtons();
    }
};
extern TPriceListWindowLinks PriceListWindowLinks;

// The sheet list, with the order of the sheets beside it.
class TfrmSklady : public TListDialog {
    Q_OBJECT
public:
    TfrmSklady(TSheetListMode mode, bool manage, QWidget* parent = nullptr);
    ~TfrmSklady() override;

    QPushButton* btnListDopredu = nullptr;
    QPushButton* btnListDozadu = nullptr;
    QLabel* lblPoradi = nullptr;

    void MoveClick(int step);

protected:
    void showEvent(QShowEvent* event) override;
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;
    void Refresh() override;

private:
    TSheetListMode mode_;
    bool manage_;
};

// The sheet card for a new sheet or the current row of adqSklady.
void EditSheet(bool add);
// Swaps the current sheet with its neighbour (-1 towards the front, +1 towards the back).
void MoveSheet(int step);
// Writes Poradi 1..n in the list's order.
void RenumberSheets();
void RefreshSheetTabs();
void UpdateSheetListButtons();
// Deletes the sheet with its groups and items: 0 deleted, -1 the sheet is in use, -2 stopped part way.
[[nodiscard]] int DeleteSheet(int sheetId);

// A sheet or group that a picker chose.
struct TPickedRow {
    int id = 0;
    QString name;
};
// The sheet list as a picker (no managing): the chosen sheet, or nothing when the user left it. The
// sheet query stays open; whoever opened it for the picker closes it.
[[nodiscard]] std::optional<TPickedRow> PickSheet();

// Opens the query with sql, its :ID bound to id.
void OpenRows(TADOQuery& query, const QString& sql, int id);
// Whether another station holds the record lock of any row of the query over table.
[[nodiscard]] bool AnyRecordHeld(TADOQuery& rows, const QString& table);

// Rebuilds the tabs of the price-list window, one per sheet in order.
void BuildSheetTabs();
// Activates the tab of CurrentSheetId (the last tab when the sheet is gone): 0, or -1 without tabs.
int SelectSheetTab();

// The basic group of a new sheet, written as a step of the transaction that stores the sheet: 0, or -1
// when it could not be written (the transaction has then been undone and the user told).
[[nodiscard]] int CreateBasicGroup(int sheetId, TTransaction& transaction);
// The ID of the sheet's basic group, 0 when it has none.
[[nodiscard]] int GetBasicGroupId(int sheetId);

// The open sheet list, or none.
TfrmSklady* ActiveSheetList();
