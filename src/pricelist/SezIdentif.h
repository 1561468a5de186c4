#pragma once

#include "platform/ui/ModalResult.h"
#include "widgets/ListDialog.h"

// The firm's catalogue of identifier codes: the list that the identifier editor picks from, and
// where codes are added, corrected and deleted. Lists already stored on records are never touched.

class TfrmSezIdentif : public TListDialog {
    Q_OBJECT
public:
    explicit TfrmSezIdentif(TListUse use, QWidget* parent = nullptr);
    ~TfrmSezIdentif() override;

protected:
    void showEvent(QShowEvent* event) override;
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;
};

// The catalogue over "SELECT * FROM SezIdentif" in the main window's scratch query adqAgendaFree1;
// how it closed. With closeQuery false the query stays open on the chosen code for the caller.
TShowResult ShowIdentifierCatalogue(TListUse use, bool closeQuery);

// The card of the catalogue's current code (add: a new one). How it closed, or NotShown when it
// failed or was not shown.
TShowResult EditIdentifier(bool add);

// The catalogue window while it is shown (its buttons follow the card's changes).
TfrmSezIdentif* ActiveIdentifierCatalogue();
