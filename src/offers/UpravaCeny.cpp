/*
 * A price-adjustment dialog: given an old price, the user types either a discount percent or a new
 * price, and the other is recomputed, with bold labels marking a discount or a markup.
 * ShowPriceAdjustDialog refuses a zero price, calls SetOldPrice before showing the dialog, and
 * reads the new price back however the dialog closed. The Up and Down keys step either field by
 * one and recompute the other. A button launches an external calculator.
 */
#include "offers/UpravaCeny.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/PurchasePrices.h"
#include "core/ValueLimits.h"
#include "platform/shell/Calculator.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalResult.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"

namespace {

const char* const kExplanation =
    "      Pomocí této jednoduché % kalkulačky můžete upravit původní cenu. Pokud zadáte procento slevy "
    "mínusem, jedná se o přirážku. Můžete postupovat i obráceně - tzn. zadat novou cenu, program potom "
    "vyčíslí slevu nebo přirážku v procentech. Jedná se o pomocný výpočet ceny, který nenahrazuje slevu "
    "(pokud chcete zadat tisknutelnou slevu, zadejte ji přímo na kartě položky).";

void SetBold(QLabel* label, bool bold) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

}  // namespace

// Tells the user when no calculator is found, and names the program when launching it fails.
void RunCalculator() {
    const QString program = FindCalculator();
    if (program.isEmpty())
        ShowInformation(QString::fromUtf8(kCalculatorMissingText));
    else if (!CalculatorLauncher(program))
        ShowError(QString::fromUtf8(kCalculatorFailedText).arg(program));
}

QPushButton* AddCalculatorButton(QWidget* window, QBoxLayout* layout) {
    QPushButton* button = AddButton(window, layout, "btnKalkulacka", QString::fromUtf8("Kalkulačka"));
    QObject::connect(button, &QPushButton::clicked, window, [] { RunCalculator(); });
    return button;
}

TfrmUpravaCeny::TfrmUpravaCeny(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmUpravaCeny");
    setWindowTitle(QString::fromUtf8("Úprava ceny"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // Each edit gets two decimals and this dialog as its event filter, which eventFilter uses for
    // the arrow keys.
    auto field = [this](const char* name) {
        auto* edit = new TCurrencyEdit(this);
        edit->setObjectName(name);
        edit->SetDecimalPlaces(2);
        edit->installEventFilter(this);
        return edit;
    };
    lblPuvodni = new QLabel(this);
    lblPuvodni->setObjectName("lblPuvodni");
    curPuvodni = field("curPuvodni");
    // The old price is shown but not edited; SetOldPrice fills it.
    curPuvodni->setEnabled(false);
    curProcento = field("curProcento");
    // The percent of a new price far from a small old one lies past what may be typed there: computed,
    // it is shown and kept.
    KeepComputed(*curProcento, TValueKind::PriceRatio);
    curNova = field("curNova");
    lblSleva = new QLabel("Sleva", this);
    lblSleva->setObjectName("lblSleva");
    lblPrirazka = new QLabel(QString::fromUtf8("Přirážka"), this);
    lblPrirazka->setObjectName("lblPrirazka");
    grid->addWidget(lblPuvodni, 0, 0);
    grid->addWidget(curPuvodni, 0, 1);
    auto* direction = new QHBoxLayout;
    direction->addWidget(lblSleva);
    direction->addWidget(new QLabel("/", this));
    direction->addWidget(lblPrirazka);
    direction->addWidget(new QLabel("v %", this));
    grid->addLayout(direction, 1, 0);
    grid->addWidget(curProcento, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("Nová cena"), this), 2, 0);
    grid->addWidget(curNova, 2, 1);
    lblInfo = new QLabel(QString::fromUtf8(kExplanation), this);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);
    QHBoxLayout* buttons = AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    btnKalkulacka = AddCalculatorButton(this, nullptr);
    buttons->insertWidget(0, btnKalkulacka);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // textEdited fires only on user typing, not on SetValue, so the two handlers do not set each
    // other off.
    connect(curProcento, &QLineEdit::textEdited, this, &TfrmUpravaCeny::PercentTyped);
    connect(curNova, &QLineEdit::textEdited, this, &TfrmUpravaCeny::NewPriceTyped);
    AddPurchasePriceAction(this);
}

// Starts from no change: 0 percent, and a new price equal to the old one.
void TfrmUpravaCeny::SetOldPrice(const QString& priceLabel, long double price) {
    lblPuvodni->setText(QString::fromUtf8("Původní ") + priceLabel);
    curPuvodni->SetValue(price);
    curProcento->SetValue(0);
    curNova->SetValue(price);
    MarkDirection(0);
}

void TfrmUpravaCeny::PercentTyped() {
    const long double old = curPuvodni->Value();
    const long double p = curProcento->Value();
    // A positive percent lowers the price and a negative one raises it: with an old price of 200,
    // 15 gives 170 and -10 gives 220, rounded to cents.
    curNova->SetValue(RoundPrice(TRoundMode::Nearest, 2, old - old * p / 100));
    MarkDirection(p);
}

void TfrmUpravaCeny::NewPriceTyped() {
    const long double old = curPuvodni->Value();
    // With an old price of 0 the percent keeps its last value; with old 200 and new 170 it becomes
    // 15.
    if (old != 0) curProcento->SetValue((old - curNova->Value()) * 100 / old);
    MarkDirection(curProcento->Value());
}

void TfrmUpravaCeny::MarkDirection(long double percent) {
    // At 0, neither label is bold.
    SetBold(lblSleva, percent > 0);
    SetBold(lblPrirazka, percent < 0);
}

bool TfrmUpravaCeny::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == curProcento || watched == curNova)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The step is one unit of the field, a percent or a currency unit; the other field follows
        // as if typed, and the key press is consumed.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            auto* edit = static_cast<TCurrencyEdit*>(watched);
            edit->SetValue(edit->Value() + (key == Qt::Key_Up ? 1 : -1));
            if (edit == curProcento)
                PercentTyped();
            else
                NewPriceTyped();
            return true;
        }
    }
    return TVnDialog::eventFilter(watched, event);
}

TShowResult ShowPriceAdjustDialog(const QString& priceLabel, long double& newPrice, long double price) {
    // With a zero price no percent could be derived from a new price, so the dialog is not shown
    // and Cancel is returned.
    if (price == 0) {
        ShowInformation(QString::fromUtf8(kZeroPriceAdjustText));
        return TShowResult::Cancel;
    }
    TfrmUpravaCeny dialog(ApplicationMainWindow());
    dialog.SetOldPrice(priceLabel, price);
    const TModalResult result =
        dialog.exec() == QDialog::Accepted ? TModalResult::mrOk : TModalResult::mrCancel;
    // The new price is written even when the dialog was cancelled; callers go by the returned
    // result.
    newPrice = dialog.curNova->Value();
    return ShowResultOf(result);
}
