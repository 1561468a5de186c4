#pragma once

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
// the modal result. With closeQuery false the query stays open on the chosen code for the caller.
int ShowIdentifierCatalogue(TListUse use, bool closeQuery);

// The card of the catalogue's current code (add: a new one). Its modal result, or -1 when it
// failed or was not shown.
int EditIdentifier(bool add);

// The catalogue window while it is shown (its buttons follow the card's changes).
TfrmSezIdentif* ActiveIdentifierCatalogue();
