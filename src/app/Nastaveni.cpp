/*
 * Loads the firm's settings and, when asked, edits them in a tabbed dialog. The tabs are the
 * firm's details and logo, the firm-wide VAT, offer, number-series and picture-folder choices, and
 * the user's own profile options; each tab is shown only to users with the matching right.
 * FillDialog copies FirmSettings() and the offers' number series (the CisRady row of module NB)
 * into the controls. On OK, Validate checks the required texts and that the VAT rates differ.
 * SaveDialog then copies everything back through TakeDialog, writes settings and series in one
 * transaction, and updates the main window. A save that fails reloads the stored settings and
 * shows the dialog again as the user left it.
 */
#include "app/Nastaveni.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>
#include <memory>
#include <optional>

#include "app/Main.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "offers/CiselneRady.h"
#include "offers/Sablony.h"
#include "platform/data/Field.h"
#include "platform/db/Transaction.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DirectoryEdit.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/RxSpinEdit.h"
#include "widgets/FormKit.h"

// Held in a std::function, so the loop in FirmSettings runs whatever runner is assigned; by
// default this is the dialog's own modal exec.
std::function<int(TfrmNastaveni& dialog)> ExecSettingsDialog = [](TfrmNastaveni& dialog) {
    return dialog.exec();
};

namespace {

// ---- texts ----------------------------------------------------------------------------------------------

const char* const kCaption = "Nastavení";
const char* const kHelpPage = "pgNastaveni.htm";
// The ModulOzn value that picks the offers' row in CisRady.
const char* const kSeriesModule = "NB";

const char* const kMsgFirmName = "Musíte vyplnit název firmy.";
const char* const kMsgPrefix = "Musíte vyplnit prefix číselné řady.";
const char* const kMsgCurrency = "Musíte vyplnit symbol domácí měny (např. Kč apod.).";
// %1 is filled with the rate as RateText writes it and %2 with "%".
const char* const kMsgBasicRate =
    "Zadaná Základní sazba DPH %1%2 se již používá u jiné daňové sazby v tomto programu.";
const char* const kMsgReducedRate =
    "Zadaná Snížená sazba DPH %1%2 se již používá u jiné daňové sazby v tomto programu.";
const char* const kMsgFurtherRate =
    "Zadaná Další snížená sazba DPH %1%2 se již používá u jiné daňové sazby v tomto programu.";
const char* const kMsgChangeFolder =
    "Upozornění: funkce \"změna úložiště obrázků\" je určena pouze pro zkušené uživatele, nedoporučuje se "
    "provádět její změnu.\r\rOpravdu chcete pokračovat?";
const char* const kMsgNoPicture = "Soubor \"%1\" nelze načíst jako obrázek.";
const char* const kLogoNote =
    "Pokud chcete tisknout Vaše grafické logo, použijte obrázek ve formátu BMP s poměrem stran 3:2 (více "
    "informací získáte v nápovědě).";
const char* const kLogoFilter = "Bitmapy (*.bmp);;Všechny soubory (*.*)";

// Field lengths of the dialog.
constexpr int kFirmTextLengths[] = {50, 30, 10, 40, 20, 10, 20, 30, 30, 30, 50, 50};
constexpr int kOwnListLength = 255;
constexpr int kPrefixLength = 5;
// The spin field allows 3 to 5 digits; 4 is used when the firm has no series row yet.
constexpr int kMinDigits = 3;
constexpr int kMaxDigits = 5;
constexpr int kDefaultDigits = 4;
constexpr int kCurrencyLength = 10;

// Rates are compared as the station writes them.
QString RateText(double rate) { return FloatToStr(static_cast<long double>(rate)); }

// Closes the scratch query on every way out, so the next user of it finds it free.
struct TQueryCloser {
    TADOQuery& query;
    ~TQueryCloser() { query.Close(); }
};

struct TSeries {
    qint64 id = -1;  // -1: the firm has no row of the series yet
    QString prefix;
    // A firm without a row starts at number 1.
    qint64 next = 1;
    int digits = kDefaultDigits;
};

TSeries LoadSeries() {
    // Uses the shared scratch query, which is closed before reuse and again by the closer on every
    // way out.
    TADOQuery& query = MainData().adqAgendaFree1;
    TQueryCloser closer{query};
    query.Close();
    query.SetSQL("SELECT * FROM CisRady WHERE ModulOzn=:ModulOzn");
    query.Parameters().ParamByName("ModulOzn")->Value = QString::fromLatin1(kSeriesModule);
    query.Open();
    TSeries series;
    // No row gives the defaults, with id -1. If there are several rows, only the first is read.
    if (query.IsEmpty()) return series;
    query.First();
    series.id = query.FieldByName("ID")->AsLargeInt();
    series.prefix = query.FieldByName("PrefixOzn")->AsString();
    series.next = query.FieldByName("Cislo")->AsLargeInt();
    series.digits = query.FieldByName("PocetMist")->AsInteger();
    return series;
}

// `next` is empty when the user left the next number alone: the stored one is kept, whatever other
// stations drew since the dialog was filled.
void SaveSeries(const QString& prefix, std::optional<qint64> next, int digits) {
    // The row is read again at save time. Whether to insert or update is decided now, and a number
    // the user left alone is the one stored now. Example: the dialog showed 120, another station
    // drew up to 125, the user left the field, and 125 is written.
    const TSeries stored = LoadSeries();
    TADOCommand& command = MainData().adcAgenda1;
    if (stored.id < 0) {
        command.SetCommandText(
            "INSERT INTO CisRady (PrefixOzn, Cislo, PocetMist, ModulOzn) VALUES (:PrefixOzn, :Cislo, "
            ":PocetMist, "
            ":ModulOzn)");
    } else {
        command.SetCommandText(
            "UPDATE CisRady SET PrefixOzn = :PrefixOzn, Cislo = :Cislo, PocetMist = :PocetMist, ModulOzn = "
            ":ModulOzn WHERE ID = " +
            QString::number(stored.id));
    }
    command.Parameters.ParamByName("PrefixOzn")->Value = prefix;
    command.Parameters.ParamByName("Cislo")->Value = next.value_or(stored.next);
    command.Parameters.ParamByName("PocetMist")->Value = digits;
    command.Parameters.ParamByName("ModulOzn")->Value = QString::fromLatin1(kSeriesModule);
    // No row written is reported to the user; the function then returns normally.
    if (command.Execute() == 0) ShowError(SettingsSaveFailedMessage("CisRady"));
}

// ---- the dialog's data ----------------------------------------------------------------------------------

void SetWindowColour(QWidget* widget, bool editable) {
    // Editable fields get the default base colour; read-only ones get the button colour so they
    // look locked.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base,
                     editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    widget->setPalette(palette);
}

void FillDialog(TfrmNastaveni& d) {
    const TFirmSettings& s = FirmSettings();
    // texts and values pair by index and must keep the same order as in TakeDialog.
    QLineEdit* const texts[] = {d.edNazev, d.edUlice,   d.edPSC, d.edMisto, d.edStat,  d.edICO,
                                d.edDIC,   d.edTelefon, d.edFax, d.edMobil, d.edEmail, d.edInternet};
    const QString* const values[] = {&s.FirmName,    &s.FirmStreet, &s.FirmPostalCode, &s.FirmTown,
                                     &s.FirmCountry, &s.FirmICO,    &s.FirmDIC,        &s.FirmPhone,
                                     &s.FirmFax,     &s.FirmMobile, &s.FirmEmail,      &s.FirmWeb};
    for (size_t i = 0; i < std::size(texts); ++i) ShowStoredText(texts[i], *values[i]);
    d.curZakladni->SetValue(s.VatBasicRate);
    d.curSnizena->SetValue(s.VatReducedRate);
    // A further reduced rate of 0 means the rate is off, and the check box shows that.
    d.chckDalsiSnizena->setChecked(s.VatFurtherReducedRate != 0);
    d.curDalsiSnizena->SetValue(s.VatFurtherReducedRate);
    // Stored as 1 or 0; any other value shows as unchecked.
    d.chckZaokrouhlit->setChecked(s.RoundOfferTotal == 1);
    // The combo index is the enum's value, so the items added in the constructor must keep the
    // enum's order.
    d.cbxLogovani->setCurrentIndex(static_cast<int>(s.HistoryLevel));
    d.cbxVychoziSazba->setCurrentIndex(static_cast<int>(s.DefaultVatRate));
    d.cbxVychoziTypCeny->setCurrentIndex(static_cast<int>(s.DefaultPriceType));
    d.chckKomentar->setChecked(s.StampOfferComments);
    ShowStoredText(d.edMena, s.CurrencySymbol);
    // A non-empty own list means the option is on.
    d.chckPlatba->setChecked(!s.OwnPaymentKinds.isEmpty());
    ShowStoredText(d.edPlatba, s.OwnPaymentKinds);
    d.chckDoprava->setChecked(!s.OwnDeliveryKinds.isEmpty());
    ShowStoredText(d.edDoprava, s.OwnDeliveryKinds);
    d.dirObrazky->setText(s.PictureFolder);
    d.chckTisk->setChecked(s.OfferPrintAfterNew);
    d.chckSablona->setChecked(!s.NewOfferTemplate.isEmpty());
    d.edSablona->setText(s.NewOfferTemplate);
    d.chckDotaz->setChecked(s.AskOnLeavingOffer);
    d.chckHromadne->setChecked(s.BulkAddMarkedItems);
    d.chckNezobrazovatNC->setChecked(s.HidePurchasePrices);

    const TSeries series = LoadSeries();
    ShowStoredText(d.edPrefix, series.prefix);
    // A number stored past the field's range (drawn up to there, or set by an earlier version) is
    // shown as it is: the field's own limit would show a lower one than the series holds.
    const int shown = static_cast<int>(qMin<qint64>(series.next, std::numeric_limits<int>::max()));
    // The maximum is raised only when the stored number is above it. Example: a stored
    // 3,000,000,000 is cut to 2,147,483,647, which becomes both the maximum and the value.
    d.spCislo->setMaximum(qMax(kMaxSeriesNumber, shown));
    d.spCislo->setValue(shown);
    // Read back from the spin field, so the later comparison uses the value as the field holds it
    // after range clamping; a stored 0, for instance, shows and compares as 1.
    d.ShownSeriesNext = d.spCislo->value();
    // Digits outside 3 to 5 are clamped by the spin field's range.
    d.spPocetMist->setValue(series.digits);
}

void TakeDialog(const TfrmNastaveni& d) {
    TFirmSettings& s = FirmSettings();
    const QLineEdit* const texts[] = {d.edNazev, d.edUlice,   d.edPSC, d.edMisto, d.edStat,  d.edICO,
                                      d.edDIC,   d.edTelefon, d.edFax, d.edMobil, d.edEmail, d.edInternet};
    QString* const values[] = {&s.FirmName,    &s.FirmStreet, &s.FirmPostalCode, &s.FirmTown,
                               &s.FirmCountry, &s.FirmICO,    &s.FirmDIC,        &s.FirmPhone,
                               &s.FirmFax,     &s.FirmMobile, &s.FirmEmail,      &s.FirmWeb};
    for (size_t i = 0; i < std::size(texts); ++i) *values[i] = texts[i]->text();
    s.VatBasicRate = static_cast<double>(d.curZakladni->Value());
    s.VatReducedRate = static_cast<double>(d.curSnizena->Value());
    // An unchecked further rate is stored as 0, which FillDialog reads back as off.
    s.VatFurtherReducedRate =
        d.chckDalsiSnizena->isChecked() ? static_cast<double>(d.curDalsiSnizena->Value()) : 0;
    s.RoundOfferTotal = d.chckZaokrouhlit->isChecked() ? 1 : 0;
    s.HistoryLevel = static_cast<THistoryLevel>(d.cbxLogovani->currentIndex());
    s.DefaultVatRate = static_cast<TDefaultVatRate>(d.cbxVychoziSazba->currentIndex());
    // A firm without a further reduced rate cannot start items at it.
    if (s.DefaultVatRate == TDefaultVatRate::FurtherReduced && s.VatFurtherReducedRate == 0)
        s.DefaultVatRate = TDefaultVatRate::Basic;
    s.DefaultPriceType = static_cast<TDefaultPriceType>(d.cbxVychoziTypCeny->currentIndex());
    s.StampOfferComments = d.chckKomentar->isChecked();
    s.CurrencySymbol = d.edMena->text();
    // An unchecked list is emptied, which FillDialog reads back as off.
    s.OwnPaymentKinds = d.chckPlatba->isChecked() ? d.edPlatba->text() : QString();
    s.OwnDeliveryKinds = d.chckDoprava->isChecked() ? d.edDoprava->text() : QString();
    // Stored trimmed and with a trailing slash, whatever the user typed.
    s.PictureFolder = WithTrailingSlash(d.dirObrazky->text().trimmed());
    s.OfferPrintAfterNew = d.chckTisk->isChecked();
    s.NewOfferTemplate = d.chckSablona->isChecked() ? d.edSablona->text() : QString();
    s.AskOnLeavingOffer = d.chckDotaz->isChecked();
    s.BulkAddMarkedItems = d.chckHromadne->isChecked();
    s.HidePurchasePrices = d.chckNezobrazovatNC->isChecked();
}

void SaveDialog(const TfrmNastaveni& d) {
    // This changes the in-memory settings before the transaction starts. If the save fails,
    // FirmSettings reloads the stored values.
    TakeDialog(d);
    {
        // Every value of the dialog lives in the firm database and is stored as one unit: a save
        // cut short never leaves half of the settings new and half old.
        TTransaction transaction(MainData().ADOConAgenda);
        FirmSettings().Save(d.LogoData);
        // Written only when the user changed the shown number; otherwise SaveSeries keeps the
        // stored one.
        const int next = d.spCislo->value();
        SaveSeries(d.edPrefix->text().trimmed(),
                   next == d.ShownSeriesNext ? std::nullopt : std::optional<qint64>(next),
                   d.spPocetMist->value());
        transaction.Commit();
    }
    // The windows show the new settings only once they are stored.
    if (frmMain->lblAgendaName) frmMain->lblAgendaName->setText(FirmSettings().FirmName);
    ApplyPurchasePriceChoice();
    ApplyFirmLogo(d.LogoData);
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------------------

void FirmSettings(TSettingsDialog shown) {
    // Loaded on every call, shown or not, so the program works from the stored values.
    FirmSettings().Load();
    // Every firm opening, the one at start-up too, only loads: the window is built when it shows.
    if (shown == TSettingsDialog::Hidden) return;
    // Owned here and destroyed when the function returns, whichever way the loop ends.
    auto dialog = std::make_unique<TfrmNastaveni>(frmMain);
    dialog->pcNastaveni->setCurrentIndex(0);
    // The stored logo becomes LogoData, which is what a save writes back unless the user changes
    // it.
    dialog->SetLogo(FirmSettings().FirmLogoData);

    FillDialog(*dialog);
    // Each tab is visible only with its right; a user without any of the rights sees no tab.
    dialog->pcNastaveni->setTabVisible(dialog->pcNastaveni->indexOf(dialog->tsFirma),
                                       Session().CurrentUser.UdajeFirma_AR);
    dialog->pcNastaveni->setTabVisible(dialog->pcNastaveni->indexOf(dialog->tsGlobalni),
                                       Session().CurrentUser.GlobalniNastaveni_AR);
    dialog->pcNastaveni->setTabVisible(dialog->pcNastaveni->indexOf(dialog->tsUzivatel),
                                       Session().CurrentUser.UzivatelskeNastaveni_AR);
    dialog->edNazev->setFocus();
    // A database error the save cannot wait out brings the dialog back as the user left it, while
    // the program goes on with the settings that are stored.
    while (ExecSettingsDialog(*dialog) == QDialog::Accepted) {
        // A successful save ends the loop. Otherwise the stored settings are reloaded and the same
        // dialog is shown again; Storno ends the loop.
        if (SaveKeepingCardOpen([&] { SaveDialog(*dialog); })) break;
        FirmSettings().Load();
    }
}

TfrmNastaveni::TfrmNastaveni(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmNastaveni");
    setWindowTitle(QString::fromUtf8(kCaption));
    // The default picker offers bitmaps first; it is held in a member so the logo loading calls
    // whatever picker is assigned.
    ChooseLogoFile = [](QWidget* owner) {
        return OpenFileDialog(owner, {}, {}, QString::fromUtf8(kLogoFilter));
    };

    auto* root = new QVBoxLayout(this);
    pcNastaveni = new QTabWidget(this);
    pcNastaveni->setObjectName("pcNastaveni");
    root->addWidget(pcNastaveni, 1);

    // ---- the firm
    tsFirma = new QWidget(pcNastaveni);
    tsFirma->setObjectName("tsFirma");
    auto* firmLayout = new QVBoxLayout(tsFirma);
    auto* firmForm = new QFormLayout;
    firmLayout->addLayout(firmForm);
    const std::pair<const char*, const char*> firmFields[] = {
        {"edNazev", "Název"}, {"edUlice", "Ulice"}, {"edPSC", "PSČ"},      {"edMisto", "Místo"},
        {"edStat", "Stát"},   {"edICO", "IČO"},     {"edDIC", "DIČ"},      {"edTelefon", "Telefon"},
        {"edFax", "Fax"},     {"edMobil", "Mobil"}, {"edEmail", "E-mail"}, {"edInternet", "Internet"}};
    QLineEdit** const firmEdits[] = {&edNazev, &edUlice,   &edPSC, &edMisto, &edStat,  &edICO,
                                     &edDIC,   &edTelefon, &edFax, &edMobil, &edEmail, &edInternet};
    // The three arrays run in parallel: each edit is created with its name and length and added
    // under its caption.
    for (size_t i = 0; i < std::size(firmFields); ++i) {
        *firmEdits[i] = TextEntry(tsFirma, firmFields[i].first, kFirmTextLengths[i]);
        firmForm->addRow(QString::fromUtf8(firmFields[i].second), *firmEdits[i]);
    }
    auto* logoRow = new QHBoxLayout;
    btnLogo = new QPushButton(QString::fromUtf8("Logo (obrázek)"), tsFirma);
    btnLogo->setObjectName("btnLogo");
    auto* logoMenu = new QMenu(btnLogo);
    logoMenu->setObjectName("pmLogo");
    QAction* loadLogo = logoMenu->addAction(QString::fromUtf8("Načíst ze souboru"));
    loadLogo->setObjectName("miLogoNacist");
    QAction* clearLogo = logoMenu->addAction(QString::fromUtf8("Smazat"));
    clearLogo->setObjectName("miLogoSmazat");
    connect(loadLogo, &QAction::triggered, this, &TfrmNastaveni::LoadLogoFromFile);
    connect(clearLogo, &QAction::triggered, this, &TfrmNastaveni::ClearLogo);
    btnLogo->setMenu(logoMenu);
    imgLogo = new QLabel(tsFirma);
    imgLogo->setObjectName("imgLogo");
    // 150x100 is the 3:2 ratio the note beside it asks for.
    imgLogo->setFixedSize(150, 100);
    imgLogo->setFrameShape(QFrame::Box);
    imgLogo->setAlignment(Qt::AlignCenter);
    auto* logoNote = new QLabel(QString::fromUtf8(kLogoNote), tsFirma);
    logoNote->setWordWrap(true);
    logoRow->addWidget(btnLogo, 0, Qt::AlignTop);
    logoRow->addWidget(imgLogo);
    logoRow->addWidget(logoNote, 1);
    firmLayout->addLayout(logoRow);
    firmLayout->addStretch();
    pcNastaveni->addTab(tsFirma, QString::fromUtf8("Údaje o firmě"));

    // ---- program-wide choices of the firm
    tsGlobalni = new QWidget(pcNastaveni);
    tsGlobalni->setObjectName("tsGlobalni");
    auto* globalLayout = new QVBoxLayout(tsGlobalni);
    auto* rates = new QGroupBox(QString::fromUtf8("Sazby DPH"), tsGlobalni);
    auto* ratesLayout = new QGridLayout(rates);
    curZakladni = NumberEntry(rates, "curZakladni", 2);
    curSnizena = NumberEntry(rates, "curSnizena", 2);
    chckDalsiSnizena = CheckOption(rates, "chckDalsiSnizena", "Další snížená");
    curDalsiSnizena = NumberEntry(rates, "curDalsiSnizena", 2);
    // All three rates share the range kMinVatRate to kMaxVatRate.
    for (TCurrencyEdit* rate : {curZakladni, curSnizena, curDalsiSnizena}) {
        rate->SetMinValue(kMinVatRate);
        rate->SetMaxValue(kMaxVatRate);
    }
    ratesLayout->addWidget(new QLabel(QString::fromUtf8("Základní sazba"), rates), 0, 0);
    ratesLayout->addWidget(curZakladni, 0, 1);
    ratesLayout->addWidget(new QLabel("%", rates), 0, 2);
    ratesLayout->addWidget(new QLabel(QString::fromUtf8("Snížená sazba"), rates), 1, 0);
    ratesLayout->addWidget(curSnizena, 1, 1);
    ratesLayout->addWidget(new QLabel("%", rates), 1, 2);
    ratesLayout->addWidget(chckDalsiSnizena, 2, 0);
    ratesLayout->addWidget(curDalsiSnizena, 2, 1);
    ratesLayout->addWidget(new QLabel("%", rates), 2, 2);
    cbxVychoziSazba = new QComboBox(rates);
    cbxVychoziSazba->setObjectName("cbxVychoziSazba");
    // The item index is stored as the TDefaultVatRate value, so this order must follow the enum's.
    cbxVychoziSazba->addItems({QString::fromUtf8("nulová"), QString::fromUtf8("základní"),
                               QString::fromUtf8("snížená"), QString::fromUtf8("další snížená")});
    cbxVychoziTypCeny = new QComboBox(rates);
    cbxVychoziTypCeny->setObjectName("cbxVychoziTypCeny");
    cbxVychoziTypCeny->addItems({QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
    ratesLayout->addWidget(new QLabel(QString::fromUtf8("Výchozí sazba"), rates), 3, 0);
    ratesLayout->addWidget(cbxVychoziSazba, 3, 1, 1, 2);
    ratesLayout->addWidget(new QLabel(QString::fromUtf8("Výchozí typ ceny"), rates), 4, 0);
    ratesLayout->addWidget(cbxVychoziTypCeny, 4, 1, 1, 2);
    globalLayout->addWidget(rates);
    // eventFilter selects a rate's whole text when it is clicked.
    for (TCurrencyEdit* rate : {curZakladni, curSnizena, curDalsiSnizena}) rate->installEventFilter(this);

    auto* offers = new QGroupBox(QString::fromUtf8("Nabídky"), tsGlobalni);
    auto* offersLayout = new QGridLayout(offers);
    chckZaokrouhlit = CheckOption(offers, "chckZaokrouhlit", "zaokrouhlit celkovou cenu nabídky");
    chckKomentar =
        CheckOption(offers, "chckKomentar", "při úpravě komentáře vložit datum/čas/jméno uživatele");
    cbxLogovani = new QComboBox(offers);
    cbxLogovani->setObjectName("cbxLogovani");
    cbxLogovani->addItems(
        {QString::fromUtf8("Vypnuto"), QString::fromUtf8("Základní"), QString::fromUtf8("Podrobné")});
    edMena = TextEntry(offers, "edMena", kCurrencyLength);
    chckPlatba =
        CheckOption(offers, "chckPlatba", "vlastní hodnoty pro výklopný seznam [Platba] v nabídce *");
    edPlatba = TextEntry(offers, "edPlatba", kOwnListLength);
    chckDoprava =
        CheckOption(offers, "chckDoprava", "vlastní hodnoty pro výklopný seznam [Doprava] v nabídce *");
    edDoprava = TextEntry(offers, "edDoprava", kOwnListLength);
    offersLayout->addWidget(chckZaokrouhlit, 0, 0, 1, 2);
    offersLayout->addWidget(chckKomentar, 1, 0, 1, 2);
    offersLayout->addWidget(new QLabel(QString::fromUtf8("Logování změn nabídek (historie akcí)"), offers), 2,
                            0);
    offersLayout->addWidget(cbxLogovani, 2, 1);
    offersLayout->addWidget(new QLabel(QString::fromUtf8("Symbol domácí měny"), offers), 3, 0);
    offersLayout->addWidget(edMena, 3, 1);
    offersLayout->addWidget(chckPlatba, 4, 0, 1, 2);
    offersLayout->addWidget(edPlatba, 5, 0, 1, 2);
    offersLayout->addWidget(chckDoprava, 6, 0, 1, 2);
    offersLayout->addWidget(edDoprava, 7, 0, 1, 2);
    globalLayout->addWidget(offers);

    auto* series = new QGroupBox(QString::fromUtf8("Číselná řada nabídek"), tsGlobalni);
    auto* seriesLayout = new QHBoxLayout(series);
    edPrefix = TextEntry(series, "edPrefix", kPrefixLength);
    // Prefixes are upper case wherever they are typed.
    connect(edPrefix, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = edPrefix->cursorPosition();
        // setText moves the cursor to the end, so the position is saved and put back so the user
        // can type on where they were.
        edPrefix->setText(text.toUpper());
        edPrefix->setCursorPosition(at);
    });
    spCislo = new TRxSpinEdit(series);
    spCislo->setObjectName("spCislo");
    // FillDialog may raise the maximum above kMaxSeriesNumber to show a larger stored number.
    spCislo->setRange(1, kMaxSeriesNumber);
    spPocetMist = new TRxSpinEdit(series);
    spPocetMist->setObjectName("spPocetMist");
    spPocetMist->setRange(kMinDigits, kMaxDigits);
    seriesLayout->addWidget(LabelledField(series, "Prefix", edPrefix));
    seriesLayout->addWidget(LabelledField(series, "Další číslo", spCislo));
    seriesLayout->addWidget(LabelledField(series, "Počet míst", spPocetMist));
    globalLayout->addWidget(series);

    auto* pictures = new QWidget(tsGlobalni);
    auto* picturesLayout = new QHBoxLayout(pictures);
    picturesLayout->setContentsMargins(0, 0, 0, 0);
    dirObrazky = new TDirectoryEdit(pictures);
    dirObrazky->setObjectName("dirObrazky");
    dirObrazky->SetDialogTitle(QString::fromUtf8("Vyberte složku"));
    // The folder is locked, with its browse button hidden, until UnlockPictureFolder is confirmed.
    dirObrazky->setReadOnly(true);
    dirObrazky->BrowseAction()->setVisible(false);
    SetWindowColour(dirObrazky, false);
    lblZmenit = new QLabel(QString::fromUtf8("<a href=\"#\">Změnit</a>"), pictures);
    lblZmenit->setObjectName("lblZmenit");
    connect(lblZmenit, &QLabel::linkActivated, this, &TfrmNastaveni::UnlockPictureFolder);
    picturesLayout->addWidget(new QLabel(QString::fromUtf8("Úložiště obrázků"), pictures));
    picturesLayout->addWidget(dirObrazky, 1);
    picturesLayout->addWidget(lblZmenit);
    globalLayout->addWidget(pictures);
    globalLayout->addStretch();
    pcNastaveni->addTab(tsGlobalni, QString::fromUtf8("Globální nastavení"));

    // ---- the user's own
    tsUzivatel = new QWidget(pcNastaveni);
    tsUzivatel->setObjectName("tsUzivatel");
    auto* userLayout = new QVBoxLayout(tsUzivatel);
    chckTisk = CheckOption(tsUzivatel, "chckTisk", "po vytvoření nové nabídky automaticky nabídnout tisk");
    chckSablona = CheckOption(tsUzivatel, "chckSablona", "pro novou nabídku automaticky použít šablonu");
    edSablona = TextEntry(tsUzivatel, "edSablona");
    // Filled only through PickTemplate, never by typing.
    edSablona->setReadOnly(true);
    btnSablona = new QPushButton("...", tsUzivatel);
    btnSablona->setObjectName("btnSablona");
    connect(btnSablona, &QPushButton::clicked, this, &TfrmNastaveni::PickTemplate);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(chckSablona);
    templateRow->addWidget(edSablona, 1);
    templateRow->addWidget(btnSablona);
    chckDotaz =
        CheckOption(tsUzivatel, "chckDotaz", "dotázat se při opuštění nabídky bez uložení (doporučeno)");
    chckHromadne = CheckOption(tsUzivatel, "chckHromadne",
                               "přidávat ozn. ceník. položky hromadně (bez dotazu na počet mj)");
    chckNezobrazovatNC = CheckOption(tsUzivatel, "chckNezobrazovatNC",
                                     "standardně v programu nezobrazovat zisk a nákupní cenu");
    userLayout->addWidget(chckTisk);
    userLayout->addLayout(templateRow);
    userLayout->addWidget(chckDotaz);
    userLayout->addWidget(chckHromadne);
    userLayout->addWidget(chckNezobrazovatNC);
    userLayout->addStretch();
    pcNastaveni->addTab(tsUzivatel, QString::fromUtf8("Nastavení profilu uživatele"));

    // ---- buttons and keys
    // The button takes no key of its own: F1 is the window's action below, and two shortcuts on one
    // key would silence each other.
    btnNapoveda = AddButton(this, nullptr, "btnNapoveda", QString::fromUtf8("Nápověda"));
    // The OK/Storno row gets the help button at its front.
    AddOkStornoRow(this, root, btnOK, btnStorno, true)->insertWidget(0, btnNapoveda);
    // An invalid dialog stays open; Validate has already told the user why.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Validate()) accept();
    });
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    auto* help = new QAction(this);
    help->setObjectName("acNapoveda");
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The F1 key works anywhere in this window.
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, btnNapoveda, &QPushButton::click);
    addAction(help);
    AddPurchasePriceAction(this);

    // The toggles keep the dependent fields in step. The direct call sets the starting state;
    // FillDialog's later setChecked calls fire the toggles again.
    for (QCheckBox* box : {chckDalsiSnizena, chckPlatba, chckDoprava, chckSablona})
        connect(box, &QCheckBox::toggled, this, &TfrmNastaveni::UpdateEnabled);
    UpdateEnabled();
}

void TfrmNastaveni::SetLogo(const QByteArray& data) {
    // Kept even when the data is no picture; empty data clears the logo, so ClearLogo stores an
    // empty logo.
    LogoData = data;
    const QImage image = QImage::fromData(data);
    if (image.isNull()) {
        imgLogo->clear();
        return;
    }
    // Scaled to the label's size, keeping the picture's aspect ratio.
    imgLogo->setPixmap(
        QPixmap::fromImage(image).scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmNastaveni::LoadLogoFromFile() {
    const QString path = ChooseLogoFile(this);
    if (path.isEmpty()) return;
    QFile file(path);
    // A file that cannot be opened gives empty data, which fails the picture check below and is
    // reported.
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Only a picture the program can show again is taken; anything else would be stored and lost.
    if (QImage::fromData(data).isNull()) {
        ShowError(QString::fromUtf8(kMsgNoPicture).arg(path));
        return;
    }
    SetLogo(data);
}

void TfrmNastaveni::ClearLogo() { SetLogo({}); }

void TfrmNastaveni::UnlockPictureFolder() {
    if (!AskQuestion(QString::fromUtf8(kMsgChangeFolder))) return;
    dirObrazky->setReadOnly(false);
    dirObrazky->BrowseAction()->setVisible(true);
    SetWindowColour(dirObrazky, true);
    QString folder = dirObrazky->text();
    // The trailing slash is dropped for editing; TakeDialog adds it back on save.
    if (folder.endsWith('/')) folder.chop(1);
    dirObrazky->setText(folder);
    // The link is disabled, so the warning is asked at most once per dialog.
    lblZmenit->setEnabled(false);
}

void TfrmNastaveni::PickTemplate() {
    if (PickOfferTemplate(TTemplateListMode::Pick, false, true) == TShowResult::Ok)
        edSablona->setText(MainData().adqNabSablony.FieldByName("Zkratka")->AsString());
    MainData().adqNabSablony.Close();
}

bool TfrmNastaveni::Validate() {
    // The checks run in order, and the first to fail shows its message and keeps the dialog open.
    if (edNazev->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kMsgFirmName));
        return false;
    }
    if (edPrefix->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kMsgPrefix));
        return false;
    }
    if (edMena->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kMsgCurrency));
        return false;
    }
    // Rates are compared as the station writes them, so 15 and 15,00 are the same rate.
    const QString zero = RateText(0);
    const QString basic = RateText(static_cast<double>(curZakladni->Value()));
    const QString reduced = RateText(static_cast<double>(curSnizena->Value()));
    const QString further = RateText(static_cast<double>(curDalsiSnizena->Value()));
    // A basic rate of 0 is refused. A reduced rate equal to the basic one is too: basic 21 and
    // reduced 21 both give "21".
    if (basic == zero) {
        ShowError(QString::fromUtf8(kMsgBasicRate).arg(basic, "%"));
        return false;
    }
    if (reduced == zero || reduced == basic) {
        ShowError(QString::fromUtf8(kMsgReducedRate).arg(reduced, "%"));
        return false;
    }
    // The further rate is checked only when it is turned on, and must differ from 0 and from both
    // other rates.
    if (chckDalsiSnizena->isChecked() && (further == zero || further == basic || further == reduced)) {
        ShowError(QString::fromUtf8(kMsgFurtherRate).arg(further, "%"));
        return false;
    }
    return true;
}

bool TfrmNastaveni::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // A click into a rate selects the whole rate, so typing replaces it.
        if (auto* edit = qobject_cast<TCurrencyEdit*>(watched)) edit->selectAll();
    }
    // The event always goes on to the base class, so the click still places the cursor before the
    // selection is made.
    return TVnDialog::eventFilter(watched, event);
}

void TfrmNastaveni::UpdateEnabled() {
    curDalsiSnizena->setEnabled(chckDalsiSnizena->isChecked());
    edPlatba->setEnabled(chckPlatba->isChecked());
    edDoprava->setEnabled(chckDoprava->isChecked());
    btnSablona->setEnabled(chckSablona->isChecked());
    // The template field looks editable only while the option is on, though it stays read-only.
    SetWindowColour(edSablona, chckSablona->isChecked());
}
