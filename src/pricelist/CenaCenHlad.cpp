/*
 * Shows one price level of a stock item with its rule read-only and lets the user set the level's
 * price by hand only when the level is fixed. Fill reads the level row, its VAT rate and rounding
 * into the labels and two price edits, and keeps the state that the key filter and RecalcSecond
 * use later. The first edit holds the price in the form the level is stated in (with or without
 * VAT), and the second follows it through VAT and rounding. EditLevelPrice runs the dialog and, on
 * OK, writes both prices back into the level row.
 */
#include "pricelist/CenaCenHlad.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/FirmSettings.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/PriceRules.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Cenová hladina";
const char* const kFixed = "fixní";
const char* const kWithVat = "s daní";
const char* const kWithoutVat = "bez daně";

}  // namespace

TfrmCenaCenHlad::TfrmCenaCenHlad(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmCenaCenHlad");
    setWindowTitle(QString::fromUtf8(kCaption));
    lblZkratka = TextLabel(this, QString(), "lblZkratka");
    lblTypHodnoty = TextLabel(this, QString(), "lblTypHodnoty");
    lblHodnota = TextLabel(this, QString(), "lblHodnota");
    lblVychCena = TextLabel(this, QString(), "lblVychCena");
    lblZaok = TextLabel(this, QString(), "lblZaok");
    lblSazbaDPH = TextLabel(this, QString(), "lblSazbaDPH");
    curCena1 = NumberEntry(this, "curCena1", 4);
    lblCena1Typ = TextLabel(this, QString(), "lblCena1Typ");
    lblCena1Mena = TextLabel(this, QString(), "lblCena1Mena");
    curCena2 = NumberEntry(this, "curCena2", 4);
    curCena2->setReadOnly(true);
    lblCena2Typ = TextLabel(this, QString(), "lblCena2Typ");
    lblCena2Mena = TextLabel(this, QString(), "lblCena2Mena");

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Cenová hladina"), lblZkratka);
    form->addRow("Typ", lblTypHodnoty);
    form->addRow("Hodnota", lblHodnota);
    form->addRow(QString::fromUtf8("Výchozí cena"), lblVychCena);
    form->addRow(QString::fromUtf8("Zaokrouhlení"), lblZaok);
    form->addRow(QString::fromUtf8("Sazba DPH %"), lblSazbaDPH);
    auto* first = new QHBoxLayout;
    first->addWidget(curCena1);
    first->addWidget(lblCena1Mena);
    first->addWidget(lblCena1Typ);
    form->addRow("Cena", first);
    auto* second = new QHBoxLayout;
    second->addWidget(curCena2);
    second->addWidget(lblCena2Mena);
    second->addWidget(lblCena2Typ);
    form->addRow("", second);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(kResultOk); });
    // A first price refused when left is the one held before the typing: the second is put back
    // with it.
    connect(curCena1, &TCurrencyEdit::TypingBegun, this, [this] { secondBeforeTyping_ = curCena2->Value(); });
    connect(curCena1, &TCurrencyEdit::Refused, this, [this] { curCena2->SetValue(secondBeforeTyping_); });
    // textEdited fires only on the user's own edits, so the SetValue calls in Fill do not start a
    // recalculation.
    connect(curCena1, &QLineEdit::textEdited, this, [this] { RecalcSecond(); });
    // Routes the first edit's key presses through eventFilter below.
    curCena1->installEventFilter(this);
}

void TfrmCenaCenHlad::Fill(const TDataSet& level, long double vatRate) {
    rate_ = vatRate;
    // A level that is not recalculated is a fixed one; only such a level has a price the user may
    // type.
    fixed_ = !level.FieldByName("Prepocitat")->AsBoolean();
    firstWithVat_ = level.FieldByName("SDPH")->AsBoolean();
    const int zaok = level.FieldByName("Zaok")->AsInteger();
    // The level's rounding gives the number of decimals that RecalcSecond rounds the second price
    // to.
    decimals_ = ZaokDecimals(ZaokOf(zaok));
    lblZkratka->setText(level.FieldByName("Zkratka")->AsString());
    if (fixed_) {
        lblTypHodnoty->setText(QString::fromUtf8(kFixed));
        lblHodnota->setText(QString::fromUtf8(kFixed));
        lblVychCena->setText(QString::fromUtf8(kFixed));
    } else {
        lblTypHodnoty->setText(LevelKindTexts().value(level.FieldByName("TypHodnoty")->AsInteger()));
        // Percent shown with two decimals, e.g. a value of 12.5 reads as "12.50 %".
        lblHodnota->setText(FormatFloat(",0.00", level.FieldByName("Hodnota")->AsFloat()) + " %");
        lblVychCena->setText(LevelStartTexts().value(level.FieldByName("VychCena")->AsInteger()));
    }
    const QStringList zaokTexts = ZaokTexts();
    // The rounding texts are indexed by the value ZaokOf gives, the same one the decimals come
    // from.
    lblZaok->setText(zaokTexts[int(ZaokOf(zaok))]);
    lblSazbaDPH->setText(VatRateText(vatRate));
    lblCena1Typ->setText(QString::fromUtf8(firstWithVat_ ? kWithVat : kWithoutVat));
    lblCena2Typ->setText(QString::fromUtf8(firstWithVat_ ? kWithoutVat : kWithVat));
    lblCena1Mena->setText(FirmSettings().CurrencySymbol);
    lblCena2Mena->setText(FirmSettings().CurrencySymbol);
    // When SDPH is set, the first edit shows the price with VAT and the second the one without;
    // otherwise the other way round. EditLevelPrice relies on the same mapping when writing back.
    curCena1->SetValue(level.FieldByName(firstWithVat_ ? "PrCenaSDPH" : "PrCenaBDPH")->AsFloat());
    curCena2->SetValue(level.FieldByName(firstWithVat_ ? "PrCenaBDPH" : "PrCenaSDPH")->AsFloat());
    // Only a fixed level's first price can be typed; the second is always read-only.
    curCena1->setReadOnly(!fixed_);
}

void TfrmCenaCenHlad::RecalcSecond() {
    // A text past the field's limit is no price yet: the second price stays on the one held.
    const long double first = curCena1->Value();
    // A first price with VAT asks CalcVat for the net price, and one without VAT asks for the
    // gross price.
    const TVatKind kind = firstWithVat_ ? TVatKind::Net : TVatKind::Gross;
    curCena2->SetValue(RoundPrice(TRoundMode::Nearest, static_cast<uint8_t>(decimals_),
                                  CalcVat(firstWithVat_, kind, first, rate_)));
}

bool TfrmCenaCenHlad::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on the first price of a level that is not fixed are checked.
    if (watched == curCena1 && event->type() == QEvent::KeyPress && !fixed_) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Digit keys are swallowed with a warning, so the user learns why a computed price cannot
        // be typed. Other keys pass on to the base filter.
        if (!text.isEmpty() && text[0].isDigit()) {
            ShowWarning(QString::fromUtf8(kLevelPriceFixedOnly));
            return true;
        }
    }
    return TFormDialog::eventFilter(watched, event);
}

TShowResult EditLevelPrice(TDataSet& level, long double vatRate, QWidget* parent) {
    TfrmCenaCenHlad window(parent);
    window.Fill(level, vatRate);
    const TShowResult result = ShowResultOf(window.exec());
    // Any result other than OK leaves the level row untouched.
    if (result != TShowResult::Ok) return result;
    const long double first = window.curCena1->Value();
    const long double second = window.curCena2->Value();
    // SDPH is read again from the row so each edit's value lands in the same field it was filled
    // from.
    const bool withVat = level.FieldByName("SDPH")->AsBoolean();
    // The row is put into edit mode and posted once, so both prices are stored together.
    level.Edit();
    level.FieldByName(withVat ? "PrCenaSDPH" : "PrCenaBDPH")->SetAsFloat(static_cast<double>(first));
    level.FieldByName(withVat ? "PrCenaBDPH" : "PrCenaSDPH")->SetAsFloat(static_cast<double>(second));
    level.Post();
    return result;
}
