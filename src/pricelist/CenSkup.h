#pragma once

#include "pricelist/CenHlad.h"

// The list of price groups.
class TfrmCenSkup : public TPriceCodeList {
    Q_OBJECT
public:
    explicit TfrmCenSkup(int mode, QWidget* parent = nullptr);

protected:
    void Edit(bool add) override;
    void DeleteCurrent() override;
};

inline constexpr const char* kConfirmGroupDelete = "Opravdu chcete smazat cenovou skupinu %1?";
