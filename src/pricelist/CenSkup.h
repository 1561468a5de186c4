#pragma once

#include "pricelist/CenHlad.h"

// The list of price groups.
class TfrmCenSkup : public TPriceCodeList {
    Q_OBJECT
public:
    explicit TfrmCenSkup(TListUse use, QWidget* parent = nullptr);

protected:
    void Edit(bool add) override;
    QString DeleteQuestion(const QString& code) const override;
    void DeleteRules(int id, const QString& code) override;
    // Without the purchase-price right, a group whose items would then be priced through the purchase
    // price by their own settings stays.
    bool DeleteRefused(int id, const QString& code) override;
};

inline constexpr const char* kConfirmGroupDelete = "Opravdu chcete smazat cenovou skupinu %1?";
