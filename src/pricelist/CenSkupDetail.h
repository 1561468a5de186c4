#pragma once

#include <QString>

#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "pricelist/GroupPurchasePricing.h"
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
    // The group as the card would store it, for the purchase-pricing decision.
    TGroupState State();
    // Notes the group as stored, id and code (0 and empty for a new one), for what saving would
    // change; a user without the purchase-price right has its margin and rabat hidden and the
    // controls that would change them disabled.
    void KeepStoredPricing(int id, const QString& code);

    static constexpr const char* kHelpPage = "pgCenSkup.htm";

private:
    // Copies the current values of the rule's level over the current rule; false (after telling
    // the user) when the level is gone.
    bool CopyLevelIntoRule();
    void WriteRule(const TLevelValues& values);
    int storedId_ = 0;
    QString storedCode_;
};

// The card of the current row of the main window's adqCenSkup (add: a new group). 0 once the card
// was closed, saved or not; -1 when refused or when a step failed.
int EditPriceGroup(bool add);
