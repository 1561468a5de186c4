#pragma once

#include <QString>

#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "widgets/FormKit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCurrencyEdit;
class TVnDBGrid;
struct TLevelValues;

// What a price group sets of its items' base sale price: with "vlastní" unticked it imposes its
// recalculation from the purchase price by the fixed margin or rabat on every item of the group.
struct TGroupPricing {
    bool Vlastni = true;
    bool Prepocitat = false;
    int TypHodnoty = 0;
    long double Marze = 0;
    long double Rabat = 0;
    bool operator==(const TGroupPricing&) const = default;
};
// Whether the group prices its items from the purchase price.
bool PricesFromPurchase(const TGroupPricing& pricing);
// Whether changing a group from before to after sets a price through the purchase price: the fixed
// margin, the fixed rabat and the recalculation by them, stored now and imposed whenever "vlastní"
// is unticked, and "vlastní" itself while the recalculation is on.
bool GroupNeedsPurchasePriceRight(const TGroupPricing& before, const TGroupPricing& after);

// The card of a price group with its level rules. The rules are edited in the memory table
// mtCenHladAdd and written by difference when the group is saved; a group never holds more than
// three fixed rules, and a rule taken over from its level is saved with the level's current values.

class TfrmCenSkupDetail : public TFormDialog {
    Q_OBJECT
public:
    explicit TfrmCenSkupDetail(QWidget* parent = nullptr);
    ~TfrmCenSkupDetail() override;

    QLineEdit* edtZkratka = nullptr;
    QLineEdit* edtPopis = nullptr;
    QGroupBox* gbZakladni = nullptr;
    QComboBox* cmbSDPH = nullptr;
    QComboBox* cmbZaok = nullptr;
    QCheckBox* chckPrepocitat = nullptr;
    QComboBox* cmbTypHodnoty = nullptr;
    TCurrencyEdit* edtMarze = nullptr;
    TCurrencyEdit* edtRabat = nullptr;
    QCheckBox* chckVlastni = nullptr;
    QGroupBox* gbHladiny = nullptr;
    TVnDBGrid* grCenHladAdd = nullptr;
    QPushButton* btnVyjmoutHl = nullptr;
    QPushButton* btnUpravitHl = nullptr;
    QPushButton* btnUpravitPuvodni = nullptr;
    QPushButton* btnPridatHl = nullptr;
    QLabel* lblBezHladin = nullptr;
    // Tells a user without the purchase-price right why the margin and rabat are not his to set.
    QLabel* lblNakupniPravo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnStorno = nullptr;

    TMemTable mtCenHladAdd;
    TDataSource dsCenHladAdd{&mtCenHladAdd};

    void btnOKClick();
    void btnPridatHlClick();
    void btnUpravitHlClick();
    void btnVyjmoutHlClick();
    void btnUpravitPuvodniClick();
    // Shows the rule box only while there are rules, and enables the controls "vlastní" leaves.
    void UpdateControls();
    // The card's pricing as it stands now.
    TGroupPricing Pricing() const;
    // Takes the card's pricing as the stored one, which a user without the purchase-price right
    // keeps: its margin and rabat are hidden from him and what would change it is disabled.
    void KeepStoredPricing();

    static constexpr const char* kHelpPage = "pgCenSkup.htm";

private:
    // Copies the current values of the rule's level over the current rule; false (after telling
    // the user) when the level is gone.
    bool CopyLevelIntoRule();
    void WriteRule(const TLevelValues& values);
    TGroupPricing stored_;
};

// The card of the current row of the main window's adqCenSkup (add: a new group). 0 once the card
// was closed, saved or not; -1 when refused or when a step failed.
int EditPriceGroup(bool add);
