#pragma once

#include <QString>

#include "platform/ui/ModalResult.h"
#include "widgets/ListDialog.h"

class QLabel;
class QLineEdit;
class QWidget;
class TColumn;

// The postal codes of the installation (table `Mista` of the main database): the list that picks
// a code for a card or lets the user keep the table, and the small look-up of a town by its code.
// No user right guards them: every firm and every user shares the table.

// The list over the main window's adqGlobalFree1. While it picks, a double click and Enter choose
// the row; while it browses (TListUse::Manage) they open its card.
class TfrmPsc : public TListDialog {
    Q_OBJECT
public:
    explicit TfrmPsc(QWidget* parent = nullptr);

    QWidget* panHledat = nullptr;
    QLineEdit* edtHledat = nullptr;
    QLabel* lblHledat = nullptr;

    // Marks the column of the sort field (upper case) as sorted; false when no column shows it.
    bool MarkSortColumn(const QString& sortField);
    // A click on a column title: the column goes first and the list is sorted by it.
    void SortByColumn(TColumn* column);

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;

private:
    QString SearchField() const;
};

// Shows the list; picking it, the chosen row stays the current row of adqGlobalFree1, left open
// unless closeAfter. Answers how it closed (Ok, Cancel). It opens at the first code that
// begins with postalCode (a card's field, blanks aside), else on the row it was left on.
TShowResult ShowPostalCodeList(TListUse use, bool closeAfter, const QString& postalCode = QString());

// The town of the first row with the code (blanks removed); empty for an empty or unknown code.
QString LookupTownByPostalCode(const QString& postalCode);

// The text without any space character.
QString RemoveBlanks(const QString& text);

// The "..." button of a card: the picker puts the chosen code and town into the two fields.
void PickPostalCode(QLineEdit* postalCode, QLineEdit* town);
// Leaving a card's postal-code field: an empty town is filled from the code.
void FillTownFromPostalCode(QLineEdit* postalCode, QLineEdit* town);

inline constexpr const char* kPostalCodeListLoading = "Načítám seznam PSČ\rprosím čekejte...";
inline constexpr const char* kPostalCodeSearchHint = "vyhledávací políčko zavřete klávesou Tab";
