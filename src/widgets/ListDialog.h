#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

#include "platform/data/DataSource.h"
#include "widgets/FormKit.h"

// The one list window of stored records (price levels, sheets, postal codes, templates, orders,
// ...): a read-only grid to choose a row from and a column of buttons that add, change, copy and
// delete rows through their cards. Each list only says what it shows and which card opens; the
// grid, the buttons, their keys and states, the row kept after a change are the kit's, so every
// list answers alike. It knows no firm: the statements and cards are the list's own.

inline constexpr const char* kConfirmRecordDelete =
    "Vyjmutí záznamu je nevratná operace. Opravdu chcete pokračovat ?";
inline constexpr const char* kRecordVanishedText =
    "Při obnově tabulky došlo k chybě, požadovaný záznam byl pravděpodobně smazán jiným uživatelem.";

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TADOQuery;
class TDataSet;

// Requeries the list and stands again on the record it stood on (by its "ID"). 0 when found, -1
// when it has gone (another station deleted it) or the list was empty.
int RequeryAndLocate(TADOQuery& dataset);

// The key (the integer field fieldName) of the row to stand on once the current row is deleted:
// the next row, or the previous one when the current is the last. -1 with fewer than 2 rows.
// The cursor ends where it started.
int GetIDAfterDelete(TDataSet& query, const QString& fieldName);

// A column of the list: the field, its title and its width (the grid's own when 0).
struct TListColumn {
    QString field = {};
    QString title = {};
    int width = 0;
};

// A button of the list's column, in the column's (and the tab) order.
struct TListButton {
    TStandardButton kind;
    // The caption, when the list words the standard one its own way.
    QString text = {};
    QString hint = {};
    // A key that presses the button besides its own.
    QKeySequence secondKey = {};
    // The space that parts groups of buttons stands before this one.
    bool gapBefore = false;
    // The rest of a row of buttons stands at its far end.
    bool stretchBefore = false;
    // The component name, when the list names the button its own way.
    const char* name = nullptr;
};

// Where the buttons stand: a column right of the grid, or a row above or below it.
enum class TListBar { Column, Top, Bottom };

// The column of a code list, in its tab order: "OK", "Storno", the gap, "Přidat", "Opravit",
// "Vyjmout" and "Obnovit".
std::vector<TListButton> CodeListButtons();

// The column of a list of texts and orders: "OK", "Vyjmout", "Storno", the gap, "Přidat" (worded
// by the list), "Opravit", "Obnovit" and "Kopírovat".
std::vector<TListButton> RecordListButtons(const QString& addText);

// What a double click on a row does: choose it (OK), or open its card (Opravit).
enum class TListUse { Pick, Manage };

// Whether the Enter key chooses the row (OK) whatever the list is used for, or does what a
// double click does.
enum class TListEnter { Chooses, AsDoubleClick };

// Whether an action of the buttons shows the hourglass while it runs (its card included).
enum class TListBusy { Hourglass, Plain };

// What a list is made of.
struct TListSetup {
    const char* name = nullptr;
    QString caption = {};
    const char* gridName = "grList";
    std::vector<TListColumn> columns = {};
    int rowHeight = 0;  // the grid's own when 0
    std::vector<TListButton> buttons = {};
    TListBar bar = TListBar::Column;
    // The buttons that only work on a row, disabled while the list is empty.
    std::vector<TStandardButton> rowButtons = {TStandardButton::OK, TStandardButton::Opravit,
                                               TStandardButton::Vyjmout, TStandardButton::Kopirovat};
    TListEnter enter = TListEnter::Chooses;
    TListBusy busy = TListBusy::Plain;
    // The help text under the grid (lblNapoveda); none when empty.
    QString help = {};
    // Obnovit tells the user when the row the list stood on was deleted by another station.
    bool reportVanishedRow = false;
    // The grid takes the focus back once a card or a delete is done.
    bool focusGridAfterCard = false;
    int width = 0;
    int height = 0;
};

// The list window. A list of its own is a subclass that hands its setup and its query to this
// constructor and overrides the steps it offers buttons for.
class TListDialog : public TFormDialog {
    Q_OBJECT
public:
    ~TListDialog() override;

    TDataSource dsList;
    TVnDBGrid* grList = nullptr;
    QLabel* lblNapoveda = nullptr;
    // The buttons the setup asked for; the others stay null.
    QPushButton* btnOK = nullptr;
    QPushButton* btnVyjmout = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnPridat = nullptr;
    QPushButton* btnOpravit = nullptr;
    QPushButton* btnObnovit = nullptr;
    QPushButton* btnKopirovat = nullptr;

    // The buttons that need a row enabled only while the list has one.
    void UpdateButtons();

    TListUse Use() const { return use_; }
    void SetUse(TListUse use) { use_ = use; }

    TADOQuery& Query() const { return query_; }

    // What the buttons do; a click on a hidden or disabled button does nothing.
    void btnOKClick();
    void btnPridatClick();
    void btnOpravitClick();
    void btnKopirovatClick();
    void btnVyjmoutClick();
    void btnObnovitClick();
    // A double click on a row (and Enter, unless it chooses).
    void OpenRow();

protected:
    TListDialog(TADOQuery& query, const TListSetup& setup, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    // The column the grid (and its help) stands in, and the layout holding it and the buttons,
    // for a list that shows more than these.
    QVBoxLayout* GridColumn() const { return gridColumn_; }
    QBoxLayout* Body() const { return body_; }
    // Another widget that only works on a row.
    void NeedsRow(QWidget* widget) { rowWidgets_.push_back(widget); }

    // The ID of the current row, 0 on an empty list.
    int CurrentID() const;

    // The card of a new record and of a copy of the record: the ID the list then stands on, 0 when
    // nothing was saved or the card stood the list on its record itself.
    virtual int AddRecord() { return 0; }
    virtual int CopyRecord(int /*id*/) { return 0; }
    // The card of the record: true when the list must be refreshed after it.
    virtual bool EditRecord(int /*id*/) { return false; }
    // Vyjmout. Unless a list deletes by rules of its own, the kit asks (kConfirmRecordDelete),
    // deletes through DeleteRecord and stands on the row after.
    virtual void DeleteCurrent();
    // Before the deletion question; false stops (the user has been told).
    virtual bool MayDelete() { return true; }
    // Deletes the record; false when it was not (the user has been told).
    virtual bool DeleteRecord(int /*id*/) { return false; }
    // OK on the current row: keeps what the caller gets of it.
    virtual void KeepChoice() {}
    // Obnovit: the list read again, standing on its row.
    virtual void Refresh();

private:
    template <typename Action>
    void Run(Action action);
    void AfterCard();

    TADOQuery& query_;
    TListUse use_ = TListUse::Pick;
    TListBusy busy_;
    bool reportVanishedRow_;
    bool focusGridAfterCard_;
    QBoxLayout* body_ = nullptr;
    QVBoxLayout* gridColumn_ = nullptr;
    std::vector<QWidget*> rowWidgets_;
};
