#pragma once

#include "platform/ui/ModalResult.h"
#include "widgets/ListDialog.h"

class TfrmNabidkaKart;

// Offer templates (`NabSablony`): the list "Šablony" that picks and keeps them, the card that edits
// one under its record lock with a unique code, and what the offer card does with a chosen one.
// Templates have no right of their own: every user may keep them. The template query is the main
// window's adqNabSablony; its current row is the chosen template for every caller.

// What the template list is opened for: the offer card and the settings pick a template, the
// main menu browses them.
enum class TTemplateListMode : int { Browse = 0, Pick = 1 };

inline constexpr const char* kTemplateCodeTaken = "Zkratka \"%1\" již v seznamu existuje, zadejte jinou.";
inline constexpr const char* kConfirmTemplateOverwrite =
    "Změna šablony způsobí přepsání polí \"Text před položkami\" a \"Text za položkami\". Pokračovat ?";

// Opens the template query and, with show, the list (picking or browsing). How the list closed
// (Ok after "OK"); None when not shown. With closeAfter the query is closed again; otherwise
// it stays open on the chosen template.
[[nodiscard]] TShowResult PickOfferTemplate(TTemplateListMode mode, bool closeAfter, bool show);

// The card of a new template or of the current row of adqNabSablony: 0 after a save or a cancel,
// -1 when the card was refused or the save failed (the user has been told).
int EditOfferTemplate(bool isNew);

// Takes the current row of adqNabSablony into the offer card: both texts, the heading and, when the
// template says so, the validity date counted from the date of issue.
void ApplyOfferTemplate(TfrmNabidkaKart& card);
// The card's "Šablony": picks a template and applies it, asking once per opening before texts are
// overwritten. The template query is closed afterwards.
void ChooseOfferTemplate(TfrmNabidkaKart& card);
// The card's question has not been asked yet in this opening (the card calls it when it fills).
void ResetOfferTemplateQuestion(TfrmNabidkaKart& card);

// Picking or browsing: a double click picks or opens the card.
class TfrmSablony : public TListDialog {
    Q_OBJECT
public:
    explicit TfrmSablony(QWidget* parent = nullptr);

protected:
    int AddRecord() override;
    bool EditRecord(int id) override;
    void DeleteCurrent() override;
};
