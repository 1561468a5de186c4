#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <optional>

// What the later subsystems use of the offers: the price calculators of one offer item, which the
// import of offers from the accounting program drives without the item card. Free functions and
// plain values only; the windows stay the offers' own.

// The item's rounding choice (`Zaok`): the decimals the calculators round prices to.
[[nodiscard]] int OfferItemDecimals(int zaok);

// The numeric values of the item card, each held at its field's decimals.
enum class TItemValue : int {
    NakCena,     // 4
    ProdCena,    // 4
    ProdCenaPo,  // 4
    PocetMJ,     // 4
    Sleva,       // 2
    Marze,       // 2
    Rabat,       // 2
    PCBDPHMJ,    // 4
    PCSDPHMJ,    // 4
    VyseDPHMJ,   // 4
    PCBDPHPOL,   // 2
    PCSDPHPOL,   // 2
    VyseDPHPol,  // 2
    ZiskMJ,      // 2
    ZiskPol,     // 2
    Count
};
[[nodiscard]] int ItemValueDecimals(TItemValue which);

// The calculators of one item. Values go in and come out as the card's fields hold them.
class TOfferItemCalc {
public:
    TOfferItemCalc();

    long double Get(TItemValue which) const { return values_[static_cast<size_t>(which)]; }
    void Set(TItemValue which, long double value);

    int Zaok = 0;          // rounding choice 0..2
    bool WithVat = false;  // price type "s daní"
    // The VAT rate list as texts, and the selected entry (-1 none: the rate reads 0).
    QStringList VatRates;
    int VatIndex = 0;
    long double Rate() const;

    // The price after discount, the unit and line prices, VAT and profit from the sale price.
    void RecalcDiscount();
    // Forward: the sale price from the margin; backward: the margin from the sale price.
    void RecalcMargin(bool forward);
    // Forward: the sale price from the rabat; backward: the rabat from the sale price.
    void RecalcRabat(bool forward);
    // The first value of the item, or of its line (price times quantity before the discount, the
    // purchase of the line), past the largest amount the program holds; none when all are inside.
    [[nodiscard]] std::optional<long double> PastRange() const;

private:
    [[nodiscard]] int D() const { return OfferItemDecimals(Zaok); }
    long double NetOfSalePrice() const;
    // The sale price of a net price: with VAT added and rounded when the item's prices include VAT.
    long double SalePriceOfNet(long double net) const;
    std::array<long double, static_cast<size_t>(TItemValue::Count)> values_{};
};

// The text a VAT rate has in the item's rate list.
QString VatRateText(double rate);
