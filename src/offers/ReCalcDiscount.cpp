// The uniform discount's window and the arithmetic of the discount it asks for.

#include "offers/ReCalcDiscount.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/FirmSettings.h"
#include "platform/ui/CurrencyEdit.h"
#include "widgets/FormKit.h"

namespace {

const char* const kDiscountHelp =
    "Sleva se dopočítá pouze na označených položkách (pokud není označena žádná položka, tak na všech "
    "položkách). Uzamčené položky jsou ignorovány.";
const char* const kDiscountNote =
    "Pozn.: v některých případech není možné požadovanou cenu dopočítat pomocí slev matematicky zcela "
    "přesně, "
    "výsledná cena se tedy může drobně lišit.";

}  // namespace

// ---- the uniform discount
// -----------------------------------------------------------------------------

long double UniformDiscount(Currency rest, Currency variable) {
    // The percentage by which variable must fall to become rest. For example, rest 900 and
    // variable 1000 give 1000/100 = 10, then 900/10 = 90, so the discount is 100 − 90 = 10. A rest
    // above variable gives a negative discount, such as −20 for rest 1200.
    const long double discount = 100.0L - rest.ToExtended() / (variable.ToExtended() / 100.0L);
    // A discount past the range cannot be held as currency; left as it is, it makes the items'
    // prices leave the range, and the change is refused there with the amount named.
    if (!Currency::InRange(discount)) return discount;
    // A discount that fits is taken through Currency and back, so it carries exactly the precision
    // that a stored currency value would.
    return Currency::FromExtended(discount).ToExtended();
}

TfrmReCalcDiscount::TfrmReCalcDiscount(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmReCalcDiscount");
    setWindowTitle(QString::fromUtf8(kReCalcDiscountCaption));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("Požadovaná cena nabídky celkem"), this));
    curCelkem = NumberEntry(this, "curCelkem", 4);
    row->addWidget(curCelkem);
    // The unit beside the total is the firm's currency symbol.
    lblMena = TextLabel(this, FirmSettings().CurrencySymbol);
    lblMena->setObjectName("lblMena");
    row->addWidget(lblMena);
    cbxTypCeny = new QComboBox(this);
    cbxTypCeny->setObjectName("cbxTypCeny");
    // Index 0 is the price without tax and index 1 the price with tax. Execute maps WithoutVat
    // onto these indexes in both directions.
    cbxTypCeny->addItems({QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
    row->addWidget(cbxTypCeny);
    layout->addLayout(row);
    for (const char* text : {kDiscountHelp, kDiscountNote}) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    // OK only closes the window; Execute reads the fields after exec returns.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    curCelkem->setFocus();
}

// Fills the window from Total and WithoutVat. Both are written back only when the user confirms
// with OK; otherwise they keep their earlier values and false is returned.
bool TReCalcDiscount::Execute() {
    TfrmReCalcDiscount window;
    window.curCelkem->SetValue(Total.ToExtended());
    window.cbxTypCeny->setCurrentIndex(WithoutVat ? 0 : 1);
    if (window.exec() != QDialog::Accepted) return false;
    // The typed total is converted to Currency, so it is held at currency precision.
    Total = Currency::FromExtended(window.curCelkem->Value());
    WithoutVat = window.cbxTypCeny->currentIndex() == 0;
    return true;
}
