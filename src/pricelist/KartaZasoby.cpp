#include "pricelist/KartaZasoby.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/db/Transaction.h"
#include "platform/text/Currency.h"
#include "platform/text/MemoText.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "pricelist/CenSkup.h"
#include "pricelist/CenaCenHlad.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/ItemRecalc.h"
#include "pricelist/KartaZasobyObrazek.h"
#include "pricelist/PriceListApi.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/PriceRules.h"
#include "pricelist/Sklady.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Položka ceníku";
const char* const kLoading = "Načítám položku\rprosím čekejte...";
const char* const kSaving = "Ukládání položky\rprosím čekejte...";
const char* const kWithVat = "s daní";
const char* const kWithoutVat = "bez daně";
const char* const kLevelsTitle = "Cenové hladiny";
const char* const kLevelsNote = "(* dvojklikem lze u fixních hladin upravit cenu)";
const char* const kNoLevels = "Tato položka ceníku neobsahuje žádné další cenové hladiny";
const char* const kPictureButton = "Obrázek (F2)";
const char* const kBackButton = "Zpět (F2)";
const char* const kLevelPriceFormat = "# ### ### ##0.00";
const char* const kPriceFormat = ",0.0000;-,0.0000";
const char* const kPercentFormat = ",0.00;-,0.00";
const char* const kSalePriceCaption = "Základní prodejní cena";
const char* const kMarginCaption = "Pevná marže";
const char* const kRabatCaption = "Pevný rabat";

// The columns every saved item writes besides its prices, and the texts a copy takes along.
const char* const kTextColumns[] = {"Popis", "Katalog", "BarCode", "Poznamka",   "TextMJ",
                                    "PLU",   "Zkratka", "Identif", "Dostupnost", "Obrazek"};

QString KindText(bool withVat) { return QString::fromUtf8(withVat ? kWithVat : kWithoutVat); }

// A number field selects its whole content when clicked into, so that typing replaces it.
class TSelectAll : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QMetaObject::invokeMethod(edit, "selectAll", Qt::QueuedConnection);
        }
        return false;
    }
};

TfrmKartaZasoby* g_card = nullptr;

// Colours of a profit: none on the normal face, a gain on green, a loss on maroon.
void ColourProfit(TCurrencyEdit* field, long double value) {
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : field->palette();
    if (value == 0) {
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        palette.setColor(QPalette::Text, QColor(0, 0, 128));
    } else {
        palette.setColor(QPalette::Base, value > 0 ? QColor(0, 128, 0) : QColor(128, 0, 0));
        palette.setColor(QPalette::Text, Qt::white);
    }
    field->setPalette(palette);
}

}  // namespace

QString VatRateText(long double rate) { return FloatToStr(rate); }

QStringList VatRateChoices() {
    QStringList choices = {VatRateText(0), VatRateText(FirmSettings().VatBasicRate),
                           VatRateText(FirmSettings().VatReducedRate)};
    if (FirmSettings().VatFurtherReducedRate != 0)
        choices << VatRateText(FirmSettings().VatFurtherReducedRate);
    return choices;
}

TfrmKartaZasoby* TfrmKartaZasoby::Instance() {
    if (!g_card) new TfrmKartaZasoby(ApplicationMainWindow());
    return g_card;
}

TfrmKartaZasoby::TfrmKartaZasoby(QWidget* parent) : TFormDialog(parent) {
    g_card = this;
    setObjectName("frmKartaZasoby");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* selectAll = new TSelectAll(this);

    // --- texts
    edtPopis = TextEntry(this, "edtPopis", 50);
    edtKatalog = TextEntry(this, "edtKatalog", 20);
    edtBarCode = TextEntry(this, "edtBarCode", 20);
    edtPLU = TextEntry(this, "edtPLU", 6);
    edtZkratka = TextEntry(this, "edtZkratka", 20);
    edtTextMJ = TextEntry(this, "edtTextMJ", 10);
    memPoznamka = MemoEntry(this, "memPoznamka");
    memPoznamka->setMaximumHeight(64);
    edtIdentif = TextEntry(this, "edtIdentif", kIdentifierListMaxLength);
    edtIdentif->setReadOnly(true);
    btnIdentif = AddButton(this, nullptr, "btnIdentif", "...", QKeySequence(Qt::Key_F3));
    cbxDostupnost = Choice(this, "cbxDostupnost", AvailabilityTexts());

    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel(QString::fromUtf8("Popis položky"), this), 0, 0);
    texts->addWidget(edtPopis, 0, 1, 1, 3);
    texts->addWidget(new QLabel("Katalog", this), 1, 0);
    texts->addWidget(edtKatalog, 1, 1);
    texts->addWidget(new QLabel(QString::fromUtf8("Čárový kód"), this), 1, 2);
    texts->addWidget(edtBarCode, 1, 3);
    texts->addWidget(new QLabel("PLU", this), 2, 0);
    texts->addWidget(edtPLU, 2, 1);
    texts->addWidget(new QLabel(QString::fromUtf8("Zkratka (alternativní Katalog)"), this), 2, 2);
    texts->addWidget(edtZkratka, 2, 3);
    texts->addWidget(new QLabel(QString::fromUtf8("Měrná jednotka"), this), 3, 0);
    texts->addWidget(edtTextMJ, 3, 1);
    texts->addWidget(new QLabel("Dostupnost", this), 3, 2);
    texts->addWidget(cbxDostupnost, 3, 3);
    texts->addWidget(new QLabel(QString::fromUtf8("Identifikátory"), this), 4, 0);
    auto* identif = new QHBoxLayout;
    identif->addWidget(edtIdentif, 1);
    identif->addWidget(btnIdentif);
    texts->addLayout(identif, 4, 1, 1, 3);
    texts->addWidget(new QLabel(QString::fromUtf8("Poznámka"), this), 5, 0);
    texts->addWidget(memPoznamka, 5, 1, 1, 3);

    // --- the price page
    pcKarta = new QStackedWidget(this);
    pcKarta->setObjectName("pcKarta");
    tsCena = new QWidget(pcKarta);
    tsCena->setObjectName("tsCena");
    tsObrazek = new QWidget(pcKarta);
    tsObrazek->setObjectName("tsObrazek");
    pcKarta->addWidget(tsCena);
    pcKarta->addWidget(tsObrazek);

    QWidget* p = tsCena;
    lblNakCena = TextLabel(p, QString::fromUtf8("Nákupní cena bez DPH"), "lblNakCena");
    curNakCena = NumberEntry(p, "curNakCena", kItemPriceDecimals, kPriceFormat);
    lblNakCenaMena = TextLabel(p, QString(), "lblNakCenaMena");
    cbxTypCeny = Choice(p, "cbxTypCeny", {KindText(false), KindText(true)});
    curProdCena = NumberEntry(p, "curProdCena", kItemPriceDecimals, kPriceFormat);
    lblProdCenaMena = TextLabel(p, QString(), "lblProdCenaMena");
    lblProdCenaPrepocet = TextLabel(p, QString::fromUtf8(kSalePriceRecalculated), "lblProdCenaPrepocet");
    lblProdCenaPrepocet->setWordWrap(true);
    lblProdCenaPrepocet->setVisible(false);
    cbxTypCenyDruha = Choice(p, "cbxTypCenyDruha", {KindText(false), KindText(true)});
    cbxTypCenyDruha->setEnabled(false);
    curPrCenaDruha = NumberEntry(p, "curPrCenaDruha", kItemPriceDecimals, kPriceFormat);
    curPrCenaDruha->setReadOnly(true);
    lblPrCenaDruhaMena = TextLabel(p, QString(), "lblPrCenaDruhaMena");
    cbxSazbaDPH = Choice(p, "cbxSazbaDPH", {});
    cbxZaokrouhleni = Choice(p, "cbxZaokrouhleni", ZaokTexts());
    chckPrepocitatCenu =
        CheckOption(p, "chckPrepocitatCenu", QString::fromUtf8("cenu automaticky přepočítat podle"));
    cbxTypHodnoty = Choice(p, "cbxTypHodnoty", ValueRuleTexts());
    lblPevnaMarze = TextLabel(p, QString::fromUtf8(kMarginCaption), "lblPevnaMarze");
    curMarze = NumberEntry(p, "curMarze", kCardPercentDecimals, kPercentFormat);
    lblPevnaMarzeProc = TextLabel(p, "%", "lblPevnaMarzeProc");
    lblSkutMarze = TextLabel(p, QString::fromUtf8("Skutečnost"), "lblSkutMarze");
    curMarzeSkut = NumberEntry(p, "curMarzeSkut", kCardPercentDecimals, kPercentFormat);
    curMarzeSkut->setReadOnly(true);
    lblSkutMarzeProc = TextLabel(p, "%", "lblSkutMarzeProc");
    lblPevnyRabat = TextLabel(p, QString::fromUtf8(kRabatCaption), "lblPevnyRabat");
    curRabat = NumberEntry(p, "curRabat", kCardPercentDecimals, kPercentFormat);
    // A rabat past the whole sale price would price the item below nothing.
    LimitField(*curRabat, TValueKind::Rabat);
    lblPevnyRabatProc = TextLabel(p, "%", "lblPevnyRabatProc");
    lblSkutRabat = TextLabel(p, QString::fromUtf8("Skutečnost"), "lblSkutRabat");
    curRabatSkut = NumberEntry(p, "curRabatSkut", kCardPercentDecimals, kPercentFormat);
    curRabatSkut->setReadOnly(true);
    lblSkutRabatProc = TextLabel(p, "%", "lblSkutRabatProc");
    edtCenSkup = TextEntry(p, "edtCenSkup", 10);
    edtCenSkup->setReadOnly(true);
    btnCenSkupVyber = AddButton(p, nullptr, "btnCenSkupVyber", "...");
    btnCenSkupZrus = AddButton(p, nullptr, "btnCenSkupZrus", "x");
    btnPrepocitat = AddButton(p, nullptr, "btnPrepocitat", QString::fromUtf8("Znovu přepočítat"));
    for (QLineEdit* edit : {static_cast<QLineEdit*>(curNakCena), static_cast<QLineEdit*>(curProdCena),
                            static_cast<QLineEdit*>(curMarze), static_cast<QLineEdit*>(curRabat)})
        edit->installEventFilter(selectAll);

    auto* prices = new QGridLayout;
    int row = 0;
    prices->addWidget(lblNakCena, row, 0);
    prices->addWidget(curNakCena, row, 1);
    prices->addWidget(lblNakCenaMena, row++, 2);
    prices->addWidget(new QLabel("Typ ceny", p), row, 0);
    prices->addWidget(cbxTypCeny, row++, 1);
    prices->addWidget(new QLabel(QString::fromUtf8(kSalePriceCaption), p), row, 0);
    prices->addWidget(curProdCena, row, 1);
    prices->addWidget(lblProdCenaMena, row, 2);
    prices->addWidget(lblProdCenaPrepocet, row++, 3, 1, 3);
    prices->addWidget(cbxTypCenyDruha, row, 0);
    prices->addWidget(curPrCenaDruha, row, 1);
    prices->addWidget(lblPrCenaDruhaMena, row++, 2);
    prices->addWidget(new QLabel("DPH pro prodej", p), row, 0);
    prices->addWidget(cbxSazbaDPH, row++, 1);
    prices->addWidget(new QLabel(QString::fromUtf8("Zaokrouhlení při výpočtu"), p), row, 0);
    prices->addWidget(cbxZaokrouhleni, row++, 1);
    prices->addWidget(chckPrepocitatCenu, row, 0);
    prices->addWidget(cbxTypHodnoty, row++, 1);
    prices->addWidget(lblPevnaMarze, row, 0);
    prices->addWidget(curMarze, row, 1);
    prices->addWidget(lblPevnaMarzeProc, row, 2);
    prices->addWidget(lblSkutMarze, row, 3);
    prices->addWidget(curMarzeSkut, row, 4);
    prices->addWidget(lblSkutMarzeProc, row++, 5);
    prices->addWidget(lblPevnyRabat, row, 0);
    prices->addWidget(curRabat, row, 1);
    prices->addWidget(lblPevnyRabatProc, row, 2);
    prices->addWidget(lblSkutRabat, row, 3);
    prices->addWidget(curRabatSkut, row, 4);
    prices->addWidget(lblSkutRabatProc, row++, 5);
    prices->addWidget(new QLabel(QString::fromUtf8("Cenová skupina"), p), row, 0);
    auto* group = new QHBoxLayout;
    group->addWidget(edtCenSkup, 1);
    group->addWidget(btnCenSkupVyber);
    group->addWidget(btnCenSkupZrus);
    prices->addLayout(group, row, 1);
    prices->addWidget(btnPrepocitat, row++, 3, 1, 3);

    panHladiny = new QGroupBox(QString::fromUtf8(kLevelsTitle), p);
    panHladiny->setObjectName("panHladiny");
    TField* levelNet = Calc.mtSezCenHlad.FieldByName("PrCenaBDPH");
    TField* levelGross = Calc.mtSezCenHlad.FieldByName("PrCenaSDPH");
    levelNet->SetDisplayFormat(QString::fromLatin1(kLevelPriceFormat));
    levelGross->SetDisplayFormat(QString::fromLatin1(kLevelPriceFormat));
    grSezCenHlad = MakeListGrid(
        panHladiny, "grSezCenHlad", &dsSezCenHlad,
        {{"Zkratka", "Hladina *"}, {"PrCenaBDPH", "Cena bez DPH"}, {"PrCenaSDPH", "Cena s DPH"}});
    grSezCenHlad->SetDefaultDrawing(false);
    grSezCenHlad->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                            TColumn* column, TGridDrawState state) {
        // Fixed levels are the item's own prices: they stand out from the computed ones.
        TMemTable& rows = Calc.mtSezCenHlad;
        if (!rows.IsEmpty() && !rows.FieldByName("Prepocitat")->AsBoolean()) {
            if (state & gdSelected) {
                canvas.setBrush(QColor(0, 0, 128));
                canvas.setPen(Qt::white);
            } else {
                canvas.setPen(QColor(0, 0, 255));
            }
        }
        grSezCenHlad->DrawCellDefault(canvas, rect, dataColumn, column, state);
    };
    grSezCenHlad->OnCellDblClick = [this](TColumn*) { grSezCenHladDblClick(); };
    grSezCenHlad->setMinimumHeight(110);
    auto* levels = new QVBoxLayout(panHladiny);
    levels->addWidget(grSezCenHlad, 1);
    levels->addWidget(TextLabel(panHladiny, QString::fromUtf8(kLevelsNote), "lblHladinyPozn"));
    lblBezHladin = TextLabel(p, QString::fromUtf8(kNoLevels), "lblBezHladin");

    // --- the profit calculator
    panZisk = new QWidget(p);
    panZisk->setObjectName("panZisk");
    curZiskPocetMj = NumberEntry(panZisk, "curZiskPocetMj", 4, ",0.####");
    curZiskPocetMj->installEventFilter(selectAll);
    curZiskProdCena = NumberEntry(panZisk, "curZiskProdCena", 2, kPercentFormat);
    curZiskProdCena->setReadOnly(true);
    curZiskProdCena->installEventFilter(selectAll);
    lblZiskProdCenaMena = TextLabel(panZisk, QString(), "lblZiskProdCenaMena");
    lblZiskResp = TextLabel(panZisk, QString::fromUtf8("z prod. ceny, resp."), "lblZiskResp");
    curZiskHladina = NumberEntry(panZisk, "curZiskHladina", 2, kPercentFormat);
    curZiskHladina->setReadOnly(true);
    curZiskHladina->installEventFilter(selectAll);
    lblZiskHladinaMena = TextLabel(panZisk, QString(), "lblZiskHladinaMena");
    lblZiskHladina = TextLabel(panZisk, QString(), "lblZiskHladina");
    auto* profit = new QHBoxLayout(panZisk);
    profit->setContentsMargins(0, 0, 0, 0);
    profit->addWidget(new QLabel(QString::fromUtf8("Při počtu"), panZisk));
    profit->addWidget(curZiskPocetMj);
    profit->addWidget(new QLabel(QString::fromUtf8("bude zisk činit"), panZisk));
    profit->addWidget(curZiskProdCena);
    profit->addWidget(lblZiskProdCenaMena);
    profit->addWidget(lblZiskResp);
    profit->addWidget(curZiskHladina);
    profit->addWidget(lblZiskHladinaMena);
    profit->addWidget(lblZiskHladina);
    profit->addStretch();

    auto* pricePage = new QVBoxLayout(tsCena);
    pricePage->addLayout(prices);
    pricePage->addWidget(panHladiny, 1);
    pricePage->addWidget(lblBezHladin);
    pricePage->addWidget(panZisk);

    // --- the picture page
    QWidget* q = tsObrazek;
    edtObrazek = TextEntry(q, "edtObrazek", kPictureNameMaxLength);
    edtObrazek->setReadOnly(true);
    btnObrazekVyber =
        AddButton(q, nullptr, "btnObrazekVyber", "...", {}, QString::fromUtf8("Výběr souboru s obrázkem"));
    btnObrazekZobraz = AddButton(q, nullptr, "btnObrazekZobraz", "#", {},
                                 QString::fromUtf8("Zobrazení obrázku v externím programu"));
    btnObrazekZrus =
        AddButton(q, nullptr, "btnObrazekZrus", "x", {}, QString::fromUtf8("Zrušení odkazu na obrázek"));
    sbObrazek = new QScrollArea(q);
    sbObrazek->setObjectName("sbObrazek");
    imgObrazek = TextLabel(sbObrazek, QString(), "imgObrazek");
    sbObrazek->setWidget(imgObrazek);
    lblObrazekChybi = TextLabel(q, QString::fromUtf8(kPictureMissing), "lblObrazekChybi");
    lblObrazekChybi->setStyleSheet("color: red");
    lblUloziste = TextLabel(q, QString::fromUtf8("Úložiště obrázků..."), "lblUloziste");
    lblUloziste->setToolTip(QString::fromUtf8("Vypíše úložiště obrázků"));
    lblUloziste->setCursor(Qt::PointingHandCursor);
    lblUloziste->installEventFilter(this);
    auto* pictureName = new QHBoxLayout;
    pictureName->addWidget(new QLabel(QString::fromUtf8("Název"), q));
    pictureName->addWidget(edtObrazek, 1);
    pictureName->addWidget(btnObrazekVyber);
    pictureName->addWidget(btnObrazekZobraz);
    pictureName->addWidget(btnObrazekZrus);
    auto* picturePage = new QVBoxLayout(tsObrazek);
    picturePage->addLayout(pictureName);
    picturePage->addWidget(sbObrazek, 1);
    picturePage->addWidget(lblObrazekChybi);
    picturePage->addWidget(lblUloziste);
    ChoosePictureFile = [](QWidget* owner) {
        return OpenFileDialog(owner, {}, {}, FileDialogFilter(QString::fromUtf8(kPictureFilter)));
    };

    // --- buttons
    auto* buttons = new QHBoxLayout;
    btnObrazek =
        AddButton(this, buttons, "btnObrazek", QString::fromUtf8(kPictureButton), QKeySequence(Qt::Key_F2));
    buttons->addStretch();
    btnOK = AddButton(this, buttons, "btnOK", "OK");
    btnZavrit = AddButton(this, buttons, "btnZavrit", QString::fromUtf8("Zavřít"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(texts);
    layout->addWidget(pcKarta, 1);
    layout->addLayout(buttons);
    resize(720, 720);

    // --- what the user's changes do; the program's own changes to the controls do nothing
    const auto onEdit = [this](QLineEdit* field, void (TfrmKartaZasoby::*edited)(QWidget*)) {
        connect(field, &QLineEdit::textEdited, this, [this, field, edited] { (this->*edited)(field); });
    };
    const auto onChoice = [this](QComboBox* box, void (TfrmKartaZasoby::*edited)(QWidget*)) {
        connect(box, &QComboBox::activated, this,
                [this, edited] { ChangeOrRefuse([this, edited] { (this->*edited)(nullptr); }); });
    };
    // The card recalculates at every key, as the user types; a number refused when he leaves the
    // field takes back everything computed from it (the sale price, the levels), not only its text.
    for (TCurrencyEdit* field : {curNakCena, curProdCena, curMarze, curRabat}) typing_.Watch(this, field);
    // The figures a group may impose: the card sees when the user leaves them.
    curMarze->installEventFilter(this);
    curRabat->installEventFilter(this);
    onEdit(curNakCena, &TfrmKartaZasoby::PriceRuleEdited);
    onEdit(curMarze, &TfrmKartaZasoby::PriceRuleEdited);
    onEdit(curRabat, &TfrmKartaZasoby::PriceRuleEdited);
    onChoice(cbxTypHodnoty, &TfrmKartaZasoby::PriceRuleEdited);
    connect(chckPrepocitatCenu, &QCheckBox::clicked, this,
            [this] { ChangeOrRefuse([this] { PriceRuleEdited(nullptr); }); });
    onEdit(curProdCena, &TfrmKartaZasoby::SalePriceEdited);
    onChoice(cbxTypCeny, &TfrmKartaZasoby::SalePriceEdited);
    onChoice(cbxZaokrouhleni, &TfrmKartaZasoby::SalePriceEdited);
    onChoice(cbxSazbaDPH, &TfrmKartaZasoby::SalePriceEdited);
    connect(curZiskPocetMj, &QLineEdit::textEdited, this, [this] { UpdateItemProfit(); });
    dsSezCenHlad.OnDataChange = [this](TDataSource*, TField* field) {
        if (field == nullptr) UpdateItemProfit();
    };
    Calc.OnPricesChanged = [this] { UpdateItemProfit(); };

    connect(btnOK, &QPushButton::clicked, this, &TfrmKartaZasoby::btnOKClick);
    connect(btnZavrit, &QPushButton::clicked, this, &TfrmKartaZasoby::reject);
    connect(btnCenSkupVyber, &QPushButton::clicked, this, &TfrmKartaZasoby::btnCenSkupVyberClick);
    connect(btnCenSkupZrus, &QPushButton::clicked, this, &TfrmKartaZasoby::btnCenSkupZrusClick);
    connect(btnPrepocitat, &QPushButton::clicked, this, &TfrmKartaZasoby::btnPrepocitatClick);
    connect(btnIdentif, &QPushButton::clicked, this, &TfrmKartaZasoby::btnIdentifClick);
    connect(btnObrazek, &QPushButton::clicked, this, &TfrmKartaZasoby::btnObrazekClick);
    connect(btnObrazekVyber, &QPushButton::clicked, this, &TfrmKartaZasoby::btnObrazekVyberClick);
    connect(btnObrazekZobraz, &QPushButton::clicked, this, &TfrmKartaZasoby::btnObrazekZobrazClick);
    connect(btnObrazekZrus, &QPushButton::clicked, this, &TfrmKartaZasoby::btnObrazekZrusClick);
    AddHelpKey(this, kHelpPage);
    AddPurchasePriceAction(this, [this] {
        UpdateSalePriceLock();
        UpdateItemProfit();
    });
    ApplyPurchasePriceDisplay(this);

    ResetCard();
}

TfrmKartaZasoby::~TfrmKartaZasoby() {
    // The grid reads the card's level rows while it goes, so it goes first.
    delete grSezCenHlad;
    grSezCenHlad = nullptr;
    if (g_card == this) g_card = nullptr;
}

void TfrmKartaZasoby::ResetCard() {
    // Nothing typed on the last item is put back into this one.
    typing_.Forget();
    for (QLineEdit* edit :
         {edtPopis, edtKatalog, edtBarCode, edtPLU, edtZkratka, edtTextMJ, edtIdentif, edtObrazek})
        edit->clear();
    memPoznamka->clear();
    cbxDostupnost->setCurrentIndex(0);
    Calc.Reset();
    cbxSazbaDPH->clear();
    cbxSazbaDPH->addItems(VatRateChoices());
    cbxSazbaDPH->setCurrentIndex(0);
    curZiskPocetMj->SetValue(1);
    pcKarta->setCurrentWidget(tsCena);
    btnObrazek->setText(QString::fromUtf8(kPictureButton));
    RepID = NewGuidString();
    CarriesStoredSettings = false;
    groupId_ = -1;
    imposedTold_ = nullptr;
    SetReadOnly(false);
    ShowPrices();
}

bool TfrmKartaZasoby::SelectVatRate(long double rate) {
    for (int i = 0; i < cbxSazbaDPH->count(); ++i) {
        if (NumberOfText(cbxSazbaDPH->itemText(i), 4).value_or(-1) == FieldValue(rate, 4)) {
            cbxSazbaDPH->setCurrentIndex(i);
            Calc.SazbaDPH = rate;
            return true;
        }
    }
    // A rate the firm no longer uses stays on the item until the user chooses another.
    cbxSazbaDPH->addItem(VatRateText(rate));
    cbxSazbaDPH->setCurrentIndex(cbxSazbaDPH->count() - 1);
    Calc.SazbaDPH = rate;
    return false;
}

void TfrmKartaZasoby::SelectDefaultVatRate() {
    const QStringList choices = VatRateChoices();
    int index = static_cast<int>(FirmSettings().DefaultVatRate);
    // A further reduced rate the firm does not have is no choice; the first one stands instead.
    if (index < 0 || index >= choices.size()) index = 0;
    cbxSazbaDPH->setCurrentIndex(index);
    Calc.SazbaDPH = NumberOfText(choices[index], 4).value_or(0);
    Calc.SDPH = FirmSettings().DefaultPriceType == TDefaultPriceType::WithVat;
}

void TfrmKartaZasoby::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    btnOK->setEnabled(!readOnly);
}

QString TfrmKartaZasoby::Dostupnost() const { return AvailabilityCode(cbxDostupnost->currentIndex()); }

void TfrmKartaZasoby::SetDostupnost(const QString& code) {
    cbxDostupnost->setCurrentIndex(AvailabilityPosition(code));
}

void TfrmKartaZasoby::ShowPrices(QWidget* except) {
    const auto show = [except](TCurrencyEdit* field, long double value) {
        // The field the user is typing into keeps his text.
        if (field != except) field->SetValue(value);
    };
    show(curNakCena, Calc.NakCena);
    show(curProdCena, Calc.ProdCena);
    show(curPrCenaDruha, Calc.PrCenaDruha);
    show(curMarze, Calc.Marze);
    show(curRabat, Calc.Rabat);
    curMarzeSkut->SetValue(Calc.MarzeSkut);
    curRabatSkut->SetValue(Calc.RabatSkut);
    cbxTypCeny->setCurrentIndex(Calc.SDPH ? 1 : 0);
    cbxTypCenyDruha->setCurrentIndex(Calc.SDPH ? 0 : 1);
    cbxZaokrouhleni->setCurrentIndex(Calc.Zaok);
    chckPrepocitatCenu->setChecked(Calc.Prepocitat);
    cbxTypHodnoty->setCurrentIndex(static_cast<int>(Calc.TypHodnoty));
    ShowStoredText(edtCenSkup, Calc.CenSkupina);
    UpdateSalePriceLock();
    UpdateLevelPanel();
    UpdateItemProfit();
}

const TGroupState& TfrmKartaZasoby::ItemGroup() {
    if (groupId_ != Calc.CenSkupinaId) {
        group_ = StoredGroupState(Calc.CenSkupinaId);
        groupId_ = Calc.CenSkupinaId;
    }
    return group_;
}

std::optional<TGroupImposed> TfrmKartaZasoby::ImposedByGroup() {
    const TGroupState& group = ItemGroup();
    if (!group.Exists || group.Pricing.Vlastni) return std::nullopt;
    return static_cast<const TGroupImposed&>(group.Pricing);
}

void TfrmKartaZasoby::TellImposed(const char* text) const {
    const QString why = QString::fromUtf8(text).arg(Calc.CenSkupina);
    const QString popis = edtPopis->text().trimmed();
    ShowInformation(popis.isEmpty() ? why : QString::fromUtf8(kPricingItemRefused).arg(popis, why));
}

void TfrmKartaZasoby::UpdateSalePriceLock() {
    const bool locked = !PurchasePricesShown() && SalePriceRecalculated(OwnPricing(), ItemGroup());
    curProdCena->setReadOnly(locked);
    lblProdCenaPrepocet->setVisible(locked);
}

void TfrmKartaZasoby::UpdateLevelPanel() {
    const bool levels = !Calc.mtSezCenHlad.IsEmpty();
    panHladiny->setVisible(levels);
    lblBezHladin->setVisible(!levels);
    grSezCenHlad->viewport()->update();
}

void TfrmKartaZasoby::TakeFieldValues() {
    Calc.NakCena = curNakCena->Value();
    // A locked sale price is the recalculation's: whatever its text says is never taken.
    if (!SalePriceLocked()) Calc.ProdCena = curProdCena->Value();
    Calc.Marze = curMarze->Value();
    Calc.Rabat = curRabat->Value();
    Calc.SDPH = cbxTypCeny->currentIndex() == 1;
    Calc.Zaok = qMax(0, cbxZaokrouhleni->currentIndex());
    Calc.Prepocitat = chckPrepocitatCenu->isChecked();
    Calc.TypHodnoty =
        cbxTypHodnoty->currentIndex() == 1 ? TItemValueRule::FixedRabat : TItemValueRule::FixedMargin;
    Calc.SazbaDPH = NumberOfText(cbxSazbaDPH->currentText(), 4).value_or(0);
}

namespace {

// A setting the user changed from `was` to `chosen` where his item's group imposes `imposed`: the
// next recalculation would write the group's over it, so it goes back to the group's. True when it
// went back.
template <typename T>
bool KeepImposed(const T& was, T& chosen, const T& imposed) {
    if (chosen == was || chosen == imposed) return false;
    chosen = imposed;
    return true;
}

}  // namespace

void TfrmKartaZasoby::PriceRuleEdited(QWidget* source) {
    const auto settings = [this] {
        return std::tuple{Calc.Prepocitat, Calc.TypHodnoty, Calc.Marze, Calc.Rabat};
    };
    const auto was = settings();
    TakeFieldValues();
    // Each of the group's settings the user changed goes back on its own; he is told once.
    int back = 0;
    if (const std::optional<TGroupImposed> imposed = ImposedByGroup()) {
        back += KeepImposed(std::get<0>(was), Calc.Prepocitat, imposed->Prepocitat);
        back += KeepImposed(std::get<1>(was), Calc.TypHodnoty, imposed->TypHodnoty);
        back += KeepImposed(std::get<2>(was), Calc.Marze, imposed->Marze);
        back += KeepImposed(std::get<3>(was), Calc.Rabat, imposed->Rabat);
    }
    if (back > 0 && settings() == was) {
        // The field he typed into shows the group's figure again; nothing computed moves.
        ShowPrices();
    } else if (GroupRecalculates()) {
        PriceAsRecalculation(back > 0 ? nullptr : source);
    } else {
        Calc.RecalcItemPrices(TRecalcKind::FromPurchase);
        ShowPrices(back > 0 ? nullptr : source);
        RecalcItemPriceLevels();
    }
    if (back > 0) {
        // One typing is one change: its first key that the group refuses tells the user, the keys after
        // it in the same field only find the group's figure put back.
        if (source == nullptr || source != imposedTold_) TellImposed(kRecalculationImposed);
        imposedTold_ = source;
    }
}

void TfrmKartaZasoby::SalePriceEdited(QWidget* source) {
    const bool wasSdph = Calc.SDPH;
    const int wasZaok = Calc.Zaok;
    TakeFieldValues();
    const bool sdph = Calc.SDPH;
    const int zaok = Calc.Zaok;
    if (SalePriceLocked() || (source != curProdCena && GroupRecalculates())) {
        // A sale price locked as the recalculation's is priced by it from every choice that prices it:
        // the card's own step would leave, for example, a price "s daní" that is the old price "bez daně".
        // So is one the item's group recalculates, but for a price the user types, which stays his.
        PriceAsRecalculation();
    } else {
        // A kind or rounding of the user's own where the group imposes its own would be reversed unseen
        // by the next recalculation, with the price typed under it read otherwise.
        int back = 0;
        if (const std::optional<TGroupImposed> imposed = ImposedByGroup()) {
            back += KeepImposed(wasSdph, Calc.SDPH, imposed->SDPH);
            back += KeepImposed(wasZaok, Calc.Zaok, imposed->Zaok);
        }
        if (back > 0 && Calc.SDPH == wasSdph && Calc.Zaok == wasZaok) {
            // The card held the group's: it stays as it was.
            ShowPrices();
        } else {
            Calc.RecalcItemPrices(TRecalcKind::SecondVariant);
            ShowPrices(back > 0 ? nullptr : source);
            RecalcItemPriceLevels();
        }
    }
    // The choice went back to the group's, and the user is told so rather than finding it changed.
    if (Calc.SDPH != sdph || Calc.Zaok != zaok) TellImposed(kKindAndRoundingImposed);
}

void TfrmKartaZasoby::RecalcItemPrices(TRecalcKind kind) {
    Calc.RecalcItemPrices(kind);
    ShowPrices();
}

void TfrmKartaZasoby::RecalcItemPriceLevels() {
    Calc.RecalcItemPriceLevels();
    UpdateLevelPanel();
    UpdateItemProfit();
}

bool TfrmKartaZasoby::TakePricingTexts() {
    // A number the card prices by is taken or refused before it prices: a refused text never turns
    // silently into the value the field held. The sale price is priced by only when the card does
    // not recalculate it from the purchase price; a price the card computed is judged at OK.
    std::vector<TCurrencyEdit*> inputs{curNakCena, curMarze, curRabat};
    if (!chckPrepocitatCenu->isChecked()) inputs.push_back(curProdCena);
    return std::all_of(inputs.begin(), inputs.end(),
                       [](TCurrencyEdit* field) { return field->Entry().TakeText(); });
}

void TfrmKartaZasoby::btnPrepocitatClick() {
    if (!TakePricingTexts()) return;
    ChangeOrRefuse([this] {
        TakeFieldValues();
        // Who cannot see the item's switch and figures, nor whether its group takes them away, gets
        // the recalculation itself: by the item's own switch the button would set a price from the
        // purchase price that the group's settings never set, or leave one that they do set. So does
        // everyone under a group that recalculates the price.
        if (!PurchasePricesShown() || GroupRecalculates()) {
            PriceAsRecalculation();
            return;
        }
        if (Calc.Prepocitat) RecalcItemPrices(TRecalcKind::FromPurchase);
        RecalcItemPrices(TRecalcKind::SecondVariant);
        RecalcItemPriceLevels();
    });
}

void TfrmKartaZasoby::PriceAsRecalculation(QWidget* except) {
    TakeRecalculation(SavedPriceRow(Calc, Calc.LevelRows()), except);
}

bool TfrmKartaZasoby::GroupRecalculates() {
    const std::optional<TGroupImposed> imposed = ImposedByGroup();
    return imposed && imposed->Prepocitat;
}

void TfrmKartaZasoby::TakeRecalculation(const TItemPriceRow& stored, QWidget* except) {
    const TRecalculatedItem item = RecalculatedItem(stored);
    Calc.LoadPrices(item.Row);
    Calc.CenSkupina = item.Row.CenSkupina;
    Calc.CenSkupinaId = item.GroupId;
    // The level rows are the run's too, the grid left on the level it stood on.
    TMemTable& rows = Calc.mtSezCenHlad;
    const int current = rows.IsEmpty() ? 0 : rows.RecNo();
    rows.DisableControls();
    rows.EmptyTable();
    for (const TItemLevel& level : item.Levels) {
        rows.Append();
        rows.FieldByName("Zkratka")->SetAsString(level.Zkratka);
        rows.FieldByName("PrCenaSDPH")->SetAsFloat(level.PrCenaSDPH);
        rows.FieldByName("PrCenaBDPH")->SetAsFloat(level.PrCenaBDPH);
        rows.FieldByName("SDPH")->SetAsBoolean(level.SDPH);
        rows.FieldByName("Hodnota")->SetAsFloat(level.Hodnota);
        rows.FieldByName("TypHodnoty")->SetAsInteger(int(level.TypHodnoty));
        rows.FieldByName("VychCena")->SetAsInteger(int(level.VychCena));
        rows.FieldByName("Zaok")->SetAsInteger(level.Zaok);
        rows.FieldByName("Prepocitat")->SetAsBoolean(level.Prepocitat);
        rows.FieldByName("Delete2")->SetAsBoolean(false);
        rows.Post();
    }
    if (current > 0 && current <= rows.RecordCount())
        rows.SetRecNo(current);
    else
        rows.First();
    rows.EnableControls();
    Calc.RecalcFromFixedMargin(false);
    Calc.RecalcFromFixedRabat(false);
    ShowPrices(except);
}

TfrmKartaZasoby::TShownPrices TfrmKartaZasoby::Shown() {
    TShownPrices shown{.NakCena = Calc.NakCena,
                       .ProdCena = Calc.ProdCena,
                       .PrCenaDruha = Calc.PrCenaDruha,
                       .SazbaDPH = Calc.SazbaDPH,
                       .Marze = Calc.Marze,
                       .Rabat = Calc.Rabat,
                       .MarzeSkut = Calc.MarzeSkut,
                       .RabatSkut = Calc.RabatSkut,
                       .SDPH = Calc.SDPH,
                       .Prepocitat = Calc.Prepocitat,
                       .Zaok = Calc.Zaok,
                       .TypHodnoty = Calc.TypHodnoty,
                       .CenSkupina = Calc.CenSkupina,
                       .CenSkupinaId = Calc.CenSkupinaId,
                       .VatIndex = cbxSazbaDPH->currentIndex(),
                       .Levels = {},
                       .LevelRecNo = 0};
    TMemTable& rows = Calc.mtSezCenHlad;
    if (rows.IsEmpty()) return shown;
    shown.LevelRecNo = rows.RecNo();
    rows.DisableControls();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QVariantList values;
        for (int i = 0; i < rows.FieldCount(); ++i) values << rows.Fields()[i]->Value();
        shown.Levels.push_back(values);
    }
    rows.SetRecNo(shown.LevelRecNo);
    rows.EnableControls();
    return shown;
}

void TfrmKartaZasoby::PutBack(const TShownPrices& shown) {
    Calc.NakCena = shown.NakCena;
    Calc.ProdCena = shown.ProdCena;
    Calc.PrCenaDruha = shown.PrCenaDruha;
    Calc.SazbaDPH = shown.SazbaDPH;
    Calc.Marze = shown.Marze;
    Calc.Rabat = shown.Rabat;
    Calc.MarzeSkut = shown.MarzeSkut;
    Calc.RabatSkut = shown.RabatSkut;
    Calc.SDPH = shown.SDPH;
    Calc.Prepocitat = shown.Prepocitat;
    Calc.Zaok = shown.Zaok;
    Calc.TypHodnoty = shown.TypHodnoty;
    Calc.CenSkupina = shown.CenSkupina;
    Calc.CenSkupinaId = shown.CenSkupinaId;
    cbxSazbaDPH->setCurrentIndex(shown.VatIndex);
    TMemTable& rows = Calc.mtSezCenHlad;
    rows.DisableControls();
    rows.EmptyTable();
    for (const QVariantList& values : shown.Levels) {
        rows.Append();
        for (int i = 0; i < values.size(); ++i) rows.Fields()[i]->SetValue(values[i]);
        rows.Post();
    }
    if (!shown.Levels.empty()) rows.SetRecNo(shown.LevelRecNo);
    rows.EnableControls();
    ShowPrices();
}

QString TfrmKartaZasoby::ComputedFault(const TCurrencyEdit* source, const TShownPrices& before) const {
    const std::tuple<TCurrencyEdit*, long double, long double, const char*> computed[] = {
        {curProdCena, Calc.ProdCena, before.ProdCena, kSalePriceCaption},
        {curMarze, Calc.Marze, before.Marze, kMarginCaption},
        {curRabat, Calc.Rabat, before.Rabat, kRabatCaption}};
    for (const auto& [field, value, was, caption] : computed) {
        // A value the change left as it was is not the change's doing (a stored one past its
        // field is corrected in that field).
        if (field == source || value == was) continue;
        const QString fault = field->ComputedFault(QString::fromUtf8(caption), value);
        if (!fault.isEmpty()) return fault;
    }
    return {};
}

void TfrmKartaZasoby::ChangeOrRefuse(const std::function<void()>& change) { typing_.ChangeOrRefuse(change); }

void TfrmKartaZasoby::LoadItemPriceGroup(int groupId, const QString& code) {
    TakeFieldValues();
    TADOQuery& groups = MainData().adqAgendaFree1;
    groups.Close();
    groups.SetSQL("SELECT * FROM CenSkup");
    groups.Open();
    if (groupId == 0 || !groups.Locate("ID", groupId)) {
        groups.Close();
        Calc.ClearGroup();
        ShowPrices();
        return;
    }
    Calc.CenSkupina = code.isEmpty() ? groups.FieldByName("Zkratka")->AsString() : code;
    Calc.CenSkupinaId = groupId;
    if (!groups.FieldByName("Vlastni")->AsBoolean()) {
        Calc.TakeGroupSettings(groups);
        groups.Close();
        RecalcItemPrices(TRecalcKind::SecondVariant);
        RecalcItemPrices(TRecalcKind::FromPurchase);
        if (Calc.Prepocitat) RecalcItemPriceLevels();
    }
    groups.Close();

    TADOQuery& rules = MainData().adqAgendaFree1;
    rules.SetSQL("SELECT * FROM CenSkupPol WHERE IDCenSkup = " + QString::number(groupId) + " ORDER BY ID");
    rules.Open();
    Calc.LevelCodes = StoredLevelCodes(MainData().ADOConAgenda);
    Calc.MergeLevelRows(rules);
    rules.Close();
    RecalcItemPriceLevels();
    ShowPrices();
}

TItemPricing TfrmKartaZasoby::OwnPricing() const {
    return {Calc.Prepocitat, int(Calc.TypHodnoty), static_cast<double>(Calc.Marze),
            static_cast<double>(Calc.Rabat)};
}

TPurchasePricing TfrmKartaZasoby::GroupMovePricing(const QString& code) const {
    // The card's own settings are the stored ones, or those a group the user picked before gave it;
    // its group is the one it applied, the group its code finds.
    const TPurchasePricing pricing =
        ItemCardMovePricing(OwnPricing(), CarriesStoredSettings, Calc.CenSkupinaId, code);
    // The refusal names the item, as a bulk run's does: a copy and its original read alike otherwise.
    // A new item without a description yet is the one on the card.
    const QString popis = edtPopis->text().trimmed();
    if (!pricing.NeedsRight() || popis.isEmpty()) return pricing;
    return TPurchasePricing::Through(QString::fromUtf8(kPricingItemRefused).arg(popis, pricing.Reason()));
}

void TfrmKartaZasoby::btnCenSkupVyberClick() {
    if (!TakePricingTexts()) return;
    const TGroupState held = StoredGroupState(Calc.CenSkupinaId);
    int id = 0;
    QString code;
    const TShowResult picked = ShowPriceGroupList(TListUse::Pick, 0, false);
    // The picker edits groups too: the card's own group may hold other settings now, picked again or
    // not, and what the card keeps or puts back is what the group imposes now.
    groupId_ = -1;
    if (picked == TShowResult::Ok) {
        TADOQuery& groups = MainData().adqCenSkup;
        // The item carries the code picked, and every recalculation of it applies the group that code
        // finds: of two whose codes differ only in letter case, the first stored, whichever row was
        // picked. The card applies that one too, so that what it shows and stores is what they keep.
        if (groups.Active() && !groups.IsEmpty()) {
            code = groups.FieldByName("Zkratka")->AsString();
            id = LocatePriceGroup(groups, code);
        }
    }
    MainData().adqCenSkup.Close();
    if (id != 0 && !PurchasePricingRefused(GroupMovePricing(code))) {
        ChangeOrRefuse([this, id, code] { ApplyItemPriceGroup(id, code); });
        return;
    }
    ShowHeldGroupAsItIs(held);
}

void TfrmKartaZasoby::ShowHeldGroupAsItIs(const TGroupState& held) {
    if (!held.Exists) return;
    const TGroupState now = StoredGroupState(held.Id);
    // Merely opened, an item keeps its own settings under a group that imposes others, until the user
    // picks a group.
    if (now == held) return;
    // A group renamed took its items along to its new code, the stored row of this one too; a group gone
    // leaves the item's code to the group it finds now, if any.
    const TGroupState group = now.Exists ? now : StoredGroupStateOf(Calc.CenSkupina);
    const QString code = now.Exists && !SameCode(now.Zkratka, held.Zkratka) ? now.Zkratka : Calc.CenSkupina;
    ChangeOrRefuse([this, id = group.Id, code] { ApplyItemPriceGroup(id, code); });
}

void TfrmKartaZasoby::btnCenSkupZrusClick() {
    if (TakePricingTexts() && !PurchasePricingRefused(GroupMovePricing({}))) ApplyItemPriceGroup(0, {});
}

void TfrmKartaZasoby::ApplyItemPriceGroup(int groupId, const QString& code) {
    // A figure refused under the group before may be the user's own under this one.
    imposedTold_ = nullptr;
    LoadItemPriceGroup(groupId, code);
    // The card's own steps on a group that imposes its settings can leave a price its recalculation
    // re-derives otherwise (a price "s daní" derived from the one "bez daně"); where that price is
    // the recalculation's, because the group recalculates it or the user cannot see by what, it is
    // priced as the recalculation will.
    if (SalePriceLocked() || GroupRecalculates()) PriceAsRecalculation();
}

void TfrmKartaZasoby::grSezCenHladDblClick() {
    if (Calc.mtSezCenHlad.IsEmpty() || !TakePricingTexts()) return;
    TakeFieldValues();
    EditLevelPrice(Calc.mtSezCenHlad, Calc.SazbaDPH, this);
    UpdateItemProfit();
}

void TfrmKartaZasoby::btnIdentifClick() {
    QString edited;
    if (EditIdentifierList(edtIdentif->text(), edited, TIdentifierEdit::Interactive) == TShowResult::Ok)
        edtIdentif->setText(edited);
}

void TfrmKartaZasoby::UpdateItemProfit() {
    const long double n = curZiskPocetMj->Value();
    const long double atBase = Calc.ProfitAtBase(n);
    curZiskProdCena->SetValue(atBase);
    ColourProfit(curZiskProdCena, curZiskProdCena->Value());
    lblZiskProdCenaMena->setText(FirmSettings().CurrencySymbol);
    TMemTable& rows = Calc.mtSezCenHlad;
    const bool levels = rows.Active() && !rows.IsEmpty();
    for (QWidget* w : {static_cast<QWidget*>(lblZiskResp), static_cast<QWidget*>(curZiskHladina),
                       static_cast<QWidget*>(lblZiskHladinaMena), static_cast<QWidget*>(lblZiskHladina)})
        w->setVisible(levels);
    if (!levels) return;
    curZiskHladina->SetValue(Calc.ProfitAtLevel(n, rows.FieldByName("PrCenaBDPH")->AsFloat()));
    ColourProfit(curZiskHladina, curZiskHladina->Value());
    lblZiskHladinaMena->setText(FirmSettings().CurrencySymbol + " z");
    lblZiskHladina->setText(rows.FieldByName("Zkratka")->AsString());
}

void TfrmKartaZasoby::btnOKClick() {
    if (!btnOK->isEnabled()) return;
    if (!NameGiven(edtPopis->text())) {
        ShowInformation(QString::fromUtf8(kItemDescriptionMissing));
        edtPopis->setFocus();
        return;
    }
    // Every value is judged before anything is written: a text the card cannot take, or a price the
    // recalculation put past the largest amount, leaves the stored item as it was.
    if (!TNumericEntry::TakeTexts(this)) return;
    const TParamValues prices = Calc.PriceParams();
    for (const auto& [name, value] : prices) {
        if (!AmountPastRange(value)) continue;
        ShowError(AmountRangeText(value.toDouble()));
        return;
    }
    // The card's values pass the rule the transfer asks of an item read from a file: the prices it
    // would derive from them again must be storable too.
    const std::vector<TStoredFault> faults = ItemFaults([&](const char* column) -> QVariant {
        const QLatin1String name(column);
        if (name == QLatin1String("Dostupnost")) return Dostupnost();
        for (const auto& [param, value] : prices)
            if (param == name) return value;
        return QVariant();
    });
    if (!faults.empty()) {
        ShowError(faults.front().Why);
        const QLatin1String column(faults.front().Column);
        (column == QLatin1String("Marze")   ? curMarze
         : column == QLatin1String("Rabat") ? curRabat
                                            : curProdCena)
            ->setFocus();
        return;
    }
    if (!RunCardSave(this, OnSave)) return;
    done(kResultOk);
}

void TfrmKartaZasoby::keyPressEvent(QKeyEvent* event) {
    // Enter confirms the card from anywhere but the note, where it breaks the line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !memPoznamka->hasFocus()) {
        btnOKClick();
        return;
    }
    TFormDialog::keyPressEvent(event);
}

void TfrmKartaZasoby::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    for (QLabel* label : {lblNakCenaMena, lblProdCenaMena, lblPrCenaDruhaMena})
        label->setText(FirmSettings().CurrencySymbol);
    ApplyPurchasePriceDisplay(this);
    Calc.RecalcFromFixedMargin(false);
    Calc.RecalcFromFixedRabat(false);
    ShowPrices();
    edtPopis->setFocus();
}

// --- the picture page

void TfrmKartaZasoby::btnObrazekClick() {
    const bool toPicture = pcKarta->currentWidget() == tsCena;
    pcKarta->setCurrentWidget(toPicture ? tsObrazek : tsCena);
    btnObrazek->setText(QString::fromUtf8(toPicture ? kBackButton : kPictureButton));
    if (toPicture) ShowPicture();
}

void TfrmKartaZasoby::ShowPicture() {
    imgObrazek->clear();
    imgObrazek->adjustSize();
    lblObrazekChybi->setVisible(false);
    btnObrazekZrus->setEnabled(false);
    btnObrazekZobraz->setEnabled(false);
    lblObrazekChybi->setText(QString::fromUtf8(kPictureMissing));
    const QString name = edtObrazek->text();
    if (name.isEmpty()) return;
    const TItemPicture picture = OpenItemPicture(name);
    if (picture.State() == TItemPicture::TState::Refused) {
        // Not the store's file: nothing is read through it, and the user may still drop the name.
        lblObrazekChybi->setText(QString::fromUtf8(kPictureRefused).arg(name));
        lblObrazekChybi->setVisible(true);
        btnObrazekZrus->setEnabled(true);
        return;
    }
    if (picture.State() == TItemPicture::TState::Opened) {
        // A file that is no picture leaves the page empty; the link itself is still good.
        const QImage image = QImage::fromData(picture.Read());
        if (!image.isNull()) {
            imgObrazek->setPixmap(QPixmap::fromImage(image));
            imgObrazek->adjustSize();
        }
        btnObrazekZrus->setEnabled(true);
        btnObrazekZobraz->setEnabled(true);
    } else {
        lblObrazekChybi->setVisible(true);
        btnObrazekZrus->setEnabled(true);
    }
}

void TfrmKartaZasoby::btnObrazekVyberClick() {
    const QString chosen = ChoosePictureFile ? ChoosePictureFile(this) : QString();
    if (chosen.isEmpty()) return;
    const QString name = StorePicture(chosen, PictureStoreFolder());
    if (name.isEmpty()) return;
    edtObrazek->setText(name);
    ShowPicture();
}

void TfrmKartaZasoby::btnObrazekZobrazClick() {
    // The viewer is another program: it gets the picture as it was opened here, not a name in the
    // store that might lead elsewhere by the time it looks.
    const std::optional<QString> copy = OpenItemPicture(edtObrazek->text()).PrivateCopy(edtObrazek->text());
    if (copy) ShellOpen(*copy);
}

void TfrmKartaZasoby::btnObrazekZrusClick() {
    if (!AskQuestion(QString::fromUtf8(kPictureUnlink))) return;
    edtObrazek->clear();
    imgObrazek->clear();
    btnObrazekZrus->setEnabled(false);
    btnObrazekZobraz->setEnabled(false);
    lblObrazekChybi->setVisible(false);
}

void TfrmKartaZasoby::lblUlozisteClick() {
    ShowInformation(QString::fromUtf8(kPictureStoreInfo) + PictureStoreFolder());
}

bool TfrmKartaZasoby::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == imposedTold_) {
        // The typing ends when the user leaves the field; a message in front of it (the refusal
        // itself) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) imposedTold_ = nullptr;
    }
    if (watched == lblUloziste) {
        QFont font = lblUloziste->font();
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            font.setUnderline(event->type() == QEvent::Enter);
            lblUloziste->setFont(font);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            lblUlozisteClick();
            return true;
        }
    }
    return TFormDialog::eventFilter(watched, event);
}

// --- opening and saving

namespace {

// The sheet's group that a new item goes into: the one selected in the price-list window when its
// group panel is shown, else the sheet's basic group.
int NewItemGroup() {
    const bool panel = PriceListWindowLinks.GroupPanelShown && PriceListWindowLinks.GroupPanelShown();
    TADOQuery& groups = MainData().adqSkupiny;
    if (panel && groups.Active() && !groups.IsEmpty()) return groups.FieldByName("ID")->AsInteger();
    return GetBasicGroupId(Session().CurrentSheetId);
}

void UpdateListButtons() {
    if (PriceListWindowLinks.UpdatePriceListButtons) PriceListWindowLinks.UpdatePriceListButtons();
}

// The silent recalculation of one item: a run of its own.
int RecalculateItem(TDataSet& item) {
    // Loading the missing rules goes through the scratch query, which must not hold the caller's rows.
    if (!PriceRuleData().mtCenSkupPol->Active() && &item == &MainData().adqAgendaFree1)
        throw std::logic_error("the silent item recalculation needs the price group rules loaded");
    // Kept from call to call like the card itself: a caller that recalculates item after item this
    // way pays for the price model and the statement once.
    static TItemRecalcRun run;
    run.Restart();
    return run.Recalculate(item.FieldByName("ID")->AsInteger(), ReadItemPriceRow(item));
}

// Where a new item is to go, asked inside its save's transaction: another station may have deleted
// the sheet or the group (or moved the group to another sheet) since the card opened, since a new
// item holds no lock that would stop it, and no delete can come between this answer and the row.
// The message that refuses the save; none when both stand.
const char* MissingItemTarget(int sheetId, int groupId) {
    // The sheet of the row of the key; -1 when there is no such row.
    auto sheetOf = [](const char* sql, int id) {
        TParameters params;
        params.AddParameter("ID")->Value = id;
        const auto rows = MainData().ADOConAgenda.OpenRowset(QString::fromLatin1(sql), params);
        return rows->RowCount() == 0 ? -1 : rows->Value(0, 0).toInt();
    };
    if (sheetOf("SELECT ID FROM Sklady WHERE ID = :ID", sheetId) != sheetId) return kItemSheetGone;
    if (sheetOf("SELECT Sklad FROM Skupiny WHERE ID = :ID", groupId) != sheetId) return kItemGroupGone;
    return nullptr;
}

// How a save of the open card ended: stored, failed (told; the card closes), or refused because the
// item's sheet or group is gone (told; the card stays open with what the user typed).
enum class TCardSave { Saved, Failed, Refused };

// Saves the open card: a new row for a new item or a copy, else the edited row.
TCardSave SaveCard(TfrmKartaZasoby& card, TItemCardMode mode, TDataSet& items, int id, int& savedId) {
    TWorkingShown working(QString::fromUtf8(kSaving));
    TParamValues params = card.Calc.PriceParams();
    const QString texts[] = {card.edtPopis->text(),   card.edtKatalog->text(),
                             card.edtBarCode->text(), MemoToStored(card.memPoznamka->toPlainText()),
                             card.edtTextMJ->text(),  card.edtPLU->text(),
                             card.edtZkratka->text(), card.edtIdentif->text(),
                             card.Dostupnost(),       card.edtObrazek->text()};
    for (size_t i = 0; i < std::size(kTextColumns); ++i) params.push_back({kTextColumns[i], texts[i]});
    params.push_back({"RepID", card.RepID});

    QStringList names;
    for (const auto& [name, value] : params) names << name;
    TADOConnection& con = MainData().ADOConAgenda;
    int rows = 0;
    const bool insert = mode != TItemCardMode::Edit;
    if (insert) {
        TTransaction transaction(con);
        const int sheetId = Session().CurrentSheetId;
        const int groupId = NewItemGroup();
        if (const char* gone = MissingItemTarget(sheetId, groupId)) {
            transaction.Rollback();
            working.Hide();
            ShowWarning(QString::fromUtf8(gone));
            return TCardSave::Refused;
        }
        params.push_back({"Sklad", sheetId});
        params.push_back({"Skupina", groupId});
        names = QStringList{"Sklad", "Skupina"} + names;
        rows = con.Execute(
            "INSERT INTO Zasoby (" + names.join(", ") + ") VALUES (:" + names.join(", :") + ")", params);
        savedId = rows > 0 ? con.LastInsertId() : 0;
        transaction.Commit();
    } else {
        QStringList sets;
        for (const QString& name : names) sets << name + " = :" + name;
        params.push_back({"ID", id});
        rows = con.Execute("UPDATE Zasoby SET " + sets.join(", ") + " WHERE ID = :ID", params);
        savedId = id;
    }
    if (rows == 0) {
        working.Hide();
        ShowError(QString::fromUtf8(kItemSaveFailed));
        return TCardSave::Failed;
    }
    auto* list = dynamic_cast<TADOQuery*>(&items);
    if (insert) {
        if (list) list->Requery();
        if (!items.Locate("ID", savedId)) {
            working.Hide();
            ShowError(QString::fromUtf8(kItemNewNotFound));
            return TCardSave::Failed;
        }
    } else {
        if (list) RequeryAndLocate(*list);
    }
    return TCardSave::Saved;
}

}  // namespace

int EditPriceListItem(bool add, bool silent, TDataSet& items, bool copy) {
    const TItemCardMode mode = silent ? TItemCardMode::Silent
                               : add  ? TItemCardMode::New
                               : copy ? TItemCardMode::Copy
                                      : TItemCardMode::Edit;
    const TAccessLevel level = CenikLevel();
    const bool inserts = mode == TItemCardMode::New || mode == TItemCardMode::Copy;
    if (level >= (inserts ? TAccessLevel::ReadOnly : TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    if (mode == TItemCardMode::Silent) return RecalculateItem(items);

    bool readOnly = false;
    if (mode == TItemCardMode::Edit && level == TAccessLevel::ReadOnly) {
        TUser::ShowReadOnlyMessage();
        readOnly = true;
    }
    TfrmKartaZasoby& card = *TfrmKartaZasoby::Instance();
    card.ResetCard();
    TWorkingShown working(QString::fromUtf8(kLoading));
    if (PriceListWindowLinks.ClearItemMarks) PriceListWindowLinks.ClearItemMarks();

    auto* list = dynamic_cast<TADOQuery*>(&items);
    if (mode != TItemCardMode::New && list && ChangeStampDiffers("ZASOBY") && RequeryAndLocate(*list) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        UpdateListButtons();
        return -1;
    }

    // The list shows every row while the card is open; its filter comes back on every way out, and
    // the list stands on the saved row, or the row it stood on.
    const int id = items.Active() && !items.IsEmpty() ? items.FieldByName("ID")->AsInteger() : 0;
    const bool filtered = items.Filtered();
    items.SetFiltered(false);
    if (id != 0) items.Locate("ID", id);
    int standOn = id;
    TRecordLock lock;
    struct TRestore {
        TDataSet& items;
        bool filtered;
        int& standOn;
        TRecordLock& lock;
        TWorkingShown& working;
        ~TRestore() {
            lock.Release();
            items.SetFiltered(filtered);
            if (standOn != 0) items.Locate("ID", standOn);
            UpdateListButtons();
            working.Hide();
        }
    } restore{items, filtered, standOn, lock, working};

    if (mode == TItemCardMode::Edit && !readOnly) {
        switch (lock.Take(RecordLockPath("Zasoby", id))) {
            case TRecordLock::Taken:
                break;
            case TRecordLock::InUse:
                ShowInformation(QString::fromUtf8(kRecordInUseText));
                readOnly = true;
                break;
            case TRecordLock::Failed:
                return -1;
        }
    }

    if (mode == TItemCardMode::New) {
        card.SelectDefaultVatRate();
    } else {
        ShowStoredText(card.edtPopis, items.FieldByName("Popis")->AsString());
        ShowStoredText(card.edtKatalog, items.FieldByName("Katalog")->AsString());
        ShowStoredText(card.edtBarCode, items.FieldByName("BarCode")->AsString());
        ShowStoredText(card.edtPLU, items.FieldByName("PLU")->AsString());
        ShowStoredText(card.edtZkratka, items.FieldByName("Zkratka")->AsString());
        ShowStoredText(card.edtTextMJ, items.FieldByName("TextMJ")->AsString());
        card.memPoznamka->setPlainText(MemoToEdit(items.FieldByName("Poznamka")->AsString()));
        ShowStoredText(card.edtIdentif, items.FieldByName("Identif")->AsString());
        ShowStoredText(card.edtObrazek, items.FieldByName("Obrazek")->AsString());
        card.SetDostupnost(items.FieldByName("Dostupnost")->AsString());
        if (mode == TItemCardMode::Edit) card.RepID = items.FieldByName("RepID")->AsString();
        card.CarriesStoredSettings = true;

        card.Calc.LoadPrices(items);
        if (!card.SelectVatRate(card.Calc.SazbaDPH)) ShowWarning(QString::fromUtf8(kItemVatRateChanged));

        if (card.Calc.Chyba) {
            // A row a run left flagged is shown as the next run would store it, by the settings in
            // effect (its group's where the group takes the item's own away), with the run's level rows:
            // OK then stores what a run keeps.
            card.TakeRecalculation(ReadItemPriceRow(items));
        } else {
            TADOQuery& groups = MainData().adqCenSkup;
            groups.Close();
            groups.SetSQL("SELECT * FROM CenSkup");
            groups.Open();
            const int groupId = LocatePriceGroup(groups, items.FieldByName("CenSkupina")->AsString());
            if (groupId != 0) {
                // The item keeps its code as it is written, as the recalculation keeps it.
                card.Calc.CenSkupina = items.FieldByName("CenSkupina")->AsString();
                card.Calc.CenSkupinaId = groupId;
                LoadPriceGroupRules(groupId);
                card.Calc.BuildLevelRows(*PriceRuleData().mtCenSkupPol, items);
            }
        }
        // The card keeps neither list open: a run reads them anew.
        MainData().adqCenSkup.Close();
        PriceRuleData().mtCenSkupPol->Close();
    }

    working.Hide();
    card.SetReadOnly(readOnly);
    card.ShowPrices();
    // The item is written from the card's OK: a database error the save cannot wait out keeps the
    // card open with what the user typed.
    int result = 0;
    card.OnSave = [&] {
        card.TakeFieldValues();
        TCardSave saved = TCardSave::Failed;
        const bool ran = SaveKeepingCardOpen([&] {
            int savedId = 0;
            saved = SaveCard(card, mode, items, id, savedId);
            if (saved == TCardSave::Saved) standOn = savedId;
        });
        result = saved == TCardSave::Saved ? 0 : -1;
        return ran && saved != TCardSave::Refused;
    };
    const bool saved = card.exec() == kResultOk && !readOnly;
    card.OnSave = nullptr;
    return saved ? result : 0;
}
