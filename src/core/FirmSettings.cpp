#include "core/FirmSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <utility>

#include "core/DataFolder.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/TableRows.h"
#include "core/UserSettings.h"
#include "platform/data/Field.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DirectoryEdit.h"
#include "widgets/ListDialog.h"

// The stored form is shared with every station and every earlier version: numbers in the writing
// station's format, booleans as "-1" and "0", the picture folder relative to the data folder.
// Nothing here may change how a row is written.

namespace {

const char* const kDataPathMark = "%DATAPATH%";
const char* const kLogoDescription = "Logo firmy";
const char* const kMsgSaveFailed =
    "Při ukládání záznamu do \"%1\" došlo k chybě: metoda \"Execute\" selhala.";

// Index = setting number.
const char* const kDescriptions[] = {
    "",
    "Firma - název",
    "Firma - ulice",
    "Firma - PSČ",
    "Firma - místo",
    "Firma - stát",
    "Firma - IČO",
    "Firma - DIČ",
    "Firma - telefon",
    "Firma - fax",
    "Firma - mobil",
    "Firma - e-mail",
    "Firma - internet",
    "Základní sazba DPH",
    "Snížená sazba DPH",
    "Nabídky - zaokrouhlit cenu celkem",
    "Úložiště obrázků",
    "Načítat obr. i při tisku nabídky",
    "Symbol domácí měny",
    // Misspelt since the first version; other stations look rows up by number, but the text is
    // written as it always was.
    "Hisotire akcí - úroveň logování",
    "Další snížená sazba DPH",
    "Vložit značku do komentáře",
    "Výchozí sazba DPH",
    "Výchozí typ ceny",
    "Vlastní zp. platby",
    "Vlastní doprava",
};
constexpr int kSettingCount = 25;

enum TFirmSettingNo : int {
    fsName = 1,
    fsWeb = 12,
    fsBasicRate = 13,
    fsReducedRate = 14,
    fsRoundTotal = 15,
    fsPictureFolder = 16,
    fsPicturesForPrint = 17,
    fsCurrency = 18,
    fsHistoryLevel = 19,
    fsFurtherRate = 20,
    fsStampComments = 21,
    fsDefaultVatRate = 22,
    fsDefaultPriceType = 23,
    fsPaymentKinds = 24,
    fsDeliveryKinds = 25,
};

// The firm's text settings 1 to 12 in number order.
QString TFirmSettings::*const kFirmTexts[] = {
    &TFirmSettings::FirmName,   &TFirmSettings::FirmStreet,  &TFirmSettings::FirmPostalCode,
    &TFirmSettings::FirmTown,   &TFirmSettings::FirmCountry, &TFirmSettings::FirmICO,
    &TFirmSettings::FirmDIC,    &TFirmSettings::FirmPhone,   &TFirmSettings::FirmFax,
    &TFirmSettings::FirmMobile, &TFirmSettings::FirmEmail,   &TFirmSettings::FirmWeb};

// ---- conversions ----------------------------------------------------------------------------------------

// Rates are written in the writing station's number format; a row from a station with "." as
// its decimal point is read as well rather than dropped to the default.
bool TryStoredFloat(const QString& text, double& value) {
    if (TryStrToFloat(text.trimmed(), value)) return true;
    TFormatSettings dot = FormatSettings;
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    return TryStrToFloat(text.trimmed(), value, dot);
}

QString RateText(double rate) { return FloatToStr(static_cast<long double>(rate)); }

template <class Enum>
void LoadEnum(const QString& text, Enum& target, int first, int last) {
    int value = 0;
    if (TryStrToInt(text.trimmed(), value) && value >= first && value <= last)
        target = static_cast<Enum>(value);
}

// The shared folder and the picture store as the one spelling names them, below the data folder.
const char* const kSharedFolder = "Dokumenty";
const char* const kPictureFolder = "OBRAZKY";

QStringList PictureFolderParts() {
    return {QLatin1String(kSharedFolder), Session().CurrentFirm, QLatin1String(kPictureFolder)};
}

// The existing folders below `root` whose path is `parts` without regard to case, those named
// exactly first.
QStringList FoldersInAnyCase(const QString& root, const QStringList& parts) {
    if (parts.isEmpty()) return {root};
    QStringList names{parts.first()};
    if (!QFileInfo(root + parts.first()).isDir()) names.clear();
    for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (entry != parts.first() && entry.compare(parts.first(), Qt::CaseInsensitive) == 0) names << entry;
    QStringList found;
    for (const QString& name : names) found << FoldersInAnyCase(root + name + "/", parts.mid(1));
    return found;
}

QString ExpandPictureFolder(const QString& stored) {
    QString folder = stored;
    folder.replace(QLatin1String(kDataPathMark), Session().DataFolder, Qt::CaseInsensitive);
    folder = WithTrailingSlash(folder);
    // The default stored as it was spelled before is the default: its pictures are found wherever
    // they lie, and new ones go where the one spelling puts them.
    const QString spelled = Session().DataFolder + PictureFolderParts().join(u'/') + "/";
    if (folder.compare(spelled, Qt::CaseInsensitive) == 0) return DefaultPictureFolder();
    return folder;
}

QString StoredPictureFolder(const QString& folder) {
    // Kept relative to the data folder, so the pictures are found again after the folder moves.
    if (!Session().DataFolder.isEmpty() && folder.startsWith(Session().DataFolder, Qt::CaseInsensitive))
        return QLatin1String(kDataPathMark) + folder.mid(Session().DataFolder.size());
    return folder;
}

void LoadSetting(TFirmSettings& s, int number, const QString& text) {
    if (number >= fsName && number <= fsWeb) {
        s.*kFirmTexts[number - 1] = text;
        return;
    }
    double rate = 0;
    int integer = 0;
    bool flag = false;
    switch (number) {
        case fsBasicRate:
            if (TryStoredFloat(text, rate)) s.VatBasicRate = rate;
            break;
        case fsReducedRate:
            if (TryStoredFloat(text, rate)) s.VatReducedRate = rate;
            break;
        case fsFurtherRate:
            if (TryStoredFloat(text, rate)) s.VatFurtherReducedRate = rate;
            break;
        case fsRoundTotal:
            if (TryStrToInt(text.trimmed(), integer)) s.RoundOfferTotal = integer;
            break;
        case fsPictureFolder:
            s.PictureFolder = text;
            break;
        case fsPicturesForPrint:
            s.LoadPicturesForPrint = true;
            break;
        case fsCurrency:
            s.CurrencySymbol = text;
            break;
        case fsHistoryLevel:
            LoadEnum(text, s.HistoryLevel, 0, 2);
            break;
        case fsStampComments:
            if (TryStrToBool(text, flag)) s.StampOfferComments = flag;
            break;
        case fsDefaultVatRate:
            LoadEnum(text, s.DefaultVatRate, 0, 3);
            break;
        case fsDefaultPriceType:
            LoadEnum(text, s.DefaultPriceType, 0, 1);
            break;
        case fsPaymentKinds:
            s.OwnPaymentKinds = text;
            break;
        case fsDeliveryKinds:
            s.OwnDeliveryKinds = text;
            break;
        default:
            break;
    }
}

QString SettingText(const TFirmSettings& s, int number) {
    if (number >= fsName && number <= fsWeb) return s.*kFirmTexts[number - 1];
    switch (number) {
        case fsBasicRate:
            return RateText(s.VatBasicRate);
        case fsReducedRate:
            return RateText(s.VatReducedRate);
        case fsFurtherRate:
            return RateText(s.VatFurtherReducedRate);
        case fsRoundTotal:
            return QString::number(s.RoundOfferTotal);
        case fsPictureFolder:
            return StoredPictureFolder(s.PictureFolder);
        case fsPicturesForPrint:
            return BoolToStoredText(true);
        case fsCurrency:
            return s.CurrencySymbol;
        case fsHistoryLevel:
            return QString::number(static_cast<int>(s.HistoryLevel));
        case fsStampComments:
            return BoolToStoredText(s.StampOfferComments);
        case fsDefaultVatRate:
            return QString::number(static_cast<int>(s.DefaultVatRate));
        case fsDefaultPriceType:
            return QString::number(static_cast<int>(s.DefaultPriceType));
        case fsPaymentKinds:
            return s.OwnPaymentKinds;
        case fsDeliveryKinds:
            return s.OwnDeliveryKinds;
        default:
            return {};
    }
}

void LoadUserFlag(const TProfileValues& values, int number, bool& target, bool defaultValue) {
    if (!TryStrToBool(values.value(number), target)) target = defaultValue;
}

// Closes the scratch query on every way out, so the next user of it finds it free.
struct TQueryCloser {
    TADOQuery& query;
    ~TQueryCloser() { query.Close(); }
};

void OpenFree(TADOQuery& query, const QString& sql) {
    query.Close();
    query.SetSQL(sql);
    query.Open();
}

QByteArray LoadStoredLogo() {
    TADOQuery& query = MainData().adqAgendaFree1;
    TQueryCloser closer{query};
    OpenFree(query, "SELECT * FROM ImgData");
    if (!query.Locate("IDHodnoty", 1)) return {};
    const QVariant value = query.FieldByName("Hodnota")->Value();
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

// All rows come with one query; the first row of a number counts, as a look-up by number finds it.
void LoadStoredSettings(TFirmSettings& s) {
    TADOQuery& query = MainData().adqAgendaFree1;
    TQueryCloser closer{query};
    OpenFree(query, "SELECT * FROM Nastaveni");
    for (int number = 1; number <= kSettingCount; ++number)
        if (query.Locate("IDHodnoty", number))
            LoadSetting(s, number, query.FieldByName("Hodnota")->AsString());
}

// False when a command affected no row: the user has been told, and the table is left as far as
// it got.
bool SaveStoredSettings(const TFirmSettings& s) {
    TADOQuery& query = MainData().adqAgendaFree1;
    TADOCommand& command = MainData().adcAgenda1;
    TQueryCloser closer{query};
    OpenFree(query, "SELECT * FROM Nastaveni");
    for (int number = 1; number <= kSettingCount; ++number) {
        // Another station may have added rows since the dialog opened: look again each time.
        RequeryAndLocate(query);
        if (query.Locate("IDHodnoty", number)) {
            command.SetCommandText(
                "UPDATE Nastaveni SET IDHodnoty = :IDHodnoty, Popis = :Popis, Hodnota = :Hodnota WHERE ID "
                "= " +
                QString::number(query.FieldByName("ID")->AsLargeInt()));
        } else {
            command.SetCommandText(
                "INSERT INTO Nastaveni (IDHodnoty, Popis, Hodnota) VALUES (:IDHodnoty, :Popis, :Hodnota)");
        }
        command.Parameters.ParamByName("IDHodnoty")->Value = number;
        command.Parameters.ParamByName("Popis")->Value = FirmSettingDescription(number);
        command.Parameters.ParamByName("Hodnota")->Value = SettingText(s, number);
        if (command.Execute() == 0) {
            ShowError(SettingsSaveFailedMessage("Nastaveni"));
            return false;
        }
    }
    return true;
}

// No picture is no image; asking the image readers about no bytes would load every format's plug-in.
void ShowLogo(const QByteArray& data) {
    MainData().imgLogo = data.isEmpty() ? QImage() : QImage::fromData(data);
}

void ApplyPurchasePriceSwitch(bool hide) {
    Session().ShowPurchasePrices = !hide;
    TogglePurchasePriceDisplay(false);
}

void SaveStoredLogo(const QByteArray& data) {
    TADOQuery& query = MainData().adqAgendaFree1;
    TADOCommand& command = MainData().adcAgenda1;
    TQueryCloser closer{query};
    OpenFree(query, "SELECT * FROM ImgData");
    if (query.Locate("IDHodnoty", 1)) {
        command.SetCommandText(
            "UPDATE ImgData SET IDHodnoty = :IDHodnoty, Popis = :Popis, Hodnota = :Hodnota WHERE ID = " +
            QString::number(query.FieldByName("ID")->AsLargeInt()));
    } else {
        command.SetCommandText(
            "INSERT INTO ImgData (IDHodnoty, Popis, Hodnota) VALUES (:IDHodnoty, :Popis, :Hodnota)");
    }
    command.Parameters.ParamByName("IDHodnoty")->Value = 1;
    command.Parameters.ParamByName("Popis")->Value = QString::fromUtf8(kLogoDescription);
    // An empty logo is written as an empty picture, not as NULL, as it always was.
    command.Parameters.ParamByName("Hodnota")->Value = data.isNull() ? QByteArray("") : data;
    if (command.Execute() == 0) ShowError(SettingsSaveFailedMessage("ImgData"));
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------------------

TFirmSettings& FirmSettings() {
    static TFirmSettings settings;
    return settings;
}

void TFirmSettings::Load() {
    *this = TFirmSettings();
    PictureFolder = DefaultPictureFolder();
    const QByteArray logo = LoadStoredLogo();
    if (!logo.isEmpty()) FirmLogoData = logo;
    ShowLogo(FirmLogoData);
    LoadStoredSettings(*this);
    PictureFolder = ExpandPictureFolder(PictureFolder);

    const TProfileValues user = LoadUserSettings({usOfferPrintAfterNew, usOfferTemplate, usAskOnLeavingOffer,
                                                  usBulkAddMarkedItems, usHidePurchasePrices});
    LoadUserFlag(user, usOfferPrintAfterNew, OfferPrintAfterNew, true);
    NewOfferTemplate = user.value(usOfferTemplate);
    LoadUserFlag(user, usAskOnLeavingOffer, AskOnLeavingOffer, true);
    LoadUserFlag(user, usBulkAddMarkedItems, BulkAddMarkedItems, false);
    LoadUserFlag(user, usHidePurchasePrices, HidePurchasePrices, false);
    ApplyPurchasePriceSwitch(HidePurchasePrices);
}

void TFirmSettings::Save(const QByteArray& logo) const {
    SaveStoredSettings(*this);
    SaveUserSetting(usOfferPrintAfterNew, BoolToStoredText(OfferPrintAfterNew));
    SaveUserSetting(usOfferTemplate, NewOfferTemplate);
    SaveUserSetting(usAskOnLeavingOffer, BoolToStoredText(AskOnLeavingOffer));
    SaveUserSetting(usBulkAddMarkedItems, BoolToStoredText(BulkAddMarkedItems));
    SaveUserSetting(usHidePurchasePrices, BoolToStoredText(HidePurchasePrices));
    SaveStoredLogo(logo);
}

void StoreNewFirmRates(TADOConnection& con) {
    const std::pair<int, double> kRates[] = {{fsBasicRate, kNewFirmBasicRate},
                                             {fsReducedRate, kNewFirmReducedRate}};
    for (const auto& [number, rate] : kRates)
        InsertRow(
            con, "Nastaveni",
            {{"IDHodnoty", number}, {"Popis", FirmSettingDescription(number)}, {"Hodnota", RateText(rate)}});
}

void ApplyFirmLogo(const QByteArray& data) {
    FirmSettings().FirmLogoData = data;
    ShowLogo(data);
}

void ApplyPurchasePriceChoice() { ApplyPurchasePriceSwitch(FirmSettings().HidePurchasePrices); }

QString FirmSettingDescription(int number) {
    if (number < 1 || number > kSettingCount) return {};
    return QString::fromUtf8(kDescriptions[number]);
}

QString DefaultPictureFolder() {
    const QStringList existing = FoldersInAnyCase(Session().DataFolder, PictureFolderParts());
    if (!existing.isEmpty()) return existing.first();
    return Session().DataFolder + PictureFolderParts().join(u'/') + "/";
}

QStringList FirmSharedFolders() {
    return FoldersInAnyCase(Session().DataFolder, {QLatin1String(kSharedFolder), Session().CurrentFirm});
}

QString SettingsSaveFailedMessage(const QString& table) {
    return QString::fromUtf8(kMsgSaveFailed).arg(table);
}
