#pragma once

#include <QByteArray>
#include <QString>

class TADOConnection;

// The open firm's own settings: the 25 numbered rows of `Nastaveni`, the logo in `ImgData`, and the
// five of the user's own settings that the settings dialog shows with them. They are read every time
// a firm opens and written only by the settings dialog; between the two they are one value for the
// whole run, reached by FirmSettings(). Nothing here shows a window.

// How much the action history records of offer changes.
enum class THistoryLevel : int { Off = 0, Basic = 1, Detailed = 2 };
// The VAT rate a new item starts with.
enum class TDefaultVatRate : int { Zero = 0, Basic = 1, Reduced = 2, FurtherReduced = 3 };
// Whether a new item's price is typed without or with VAT.
enum class TDefaultPriceType : int { WithoutVat = 0, WithVat = 1 };

// A VAT rate is a share of the base: from none of it to the whole of it, wherever it is typed.
inline constexpr double kMinVatRate = 0;
inline constexpr double kMaxVatRate = 100;

struct TFirmSettings {
    // Firm settings (the number is the row's `IDHodnoty`); the initial values are the defaults of a
    // firm without rows.
    QString FirmName;                                         // 1
    QString FirmStreet;                                       // 2
    QString FirmPostalCode;                                   // 3
    QString FirmTown;                                         // 4
    QString FirmCountry;                                      // 5
    QString FirmICO;                                          // 6
    QString FirmDIC;                                          // 7
    QString FirmPhone;                                        // 8
    QString FirmFax;                                          // 9
    QString FirmMobile;                                       // 10
    QString FirmEmail;                                        // 11
    QString FirmWeb;                                          // 12
    double VatBasicRate = 21;                                 // 13, percent
    double VatReducedRate = 15;                               // 14, percent; see kNewFirmReducedRate
    int RoundOfferTotal = 1;                                  // 15: 1 rounds offer totals, 0 does not
    QString PictureFolder;                                    // 16, ends in "/"
    bool LoadPicturesForPrint = true;                         // 17, always true
    QString CurrencySymbol = QStringLiteral("Kč");            // 18
    THistoryLevel HistoryLevel = THistoryLevel::Detailed;     // 19
    double VatFurtherReducedRate = 0;                         // 20, percent; 0 = the firm has none
    bool StampOfferComments = true;                           // 21
    TDefaultVatRate DefaultVatRate = TDefaultVatRate::Basic;  // 22
    TDefaultPriceType DefaultPriceType = TDefaultPriceType::WithoutVat;  // 23
    QString OwnPaymentKinds;   // 24: ";"-separated, empty = the built-in list
    QString OwnDeliveryKinds;  // 25: ";"-separated, empty = the built-in list

    // The user's own settings shown by the dialog (per-user setting numbers 1, 2, 21, 44, 22).
    bool OfferPrintAfterNew = true;
    QString NewOfferTemplate;  // `Zkratka` of the template for every new offer; empty = none
    bool AskOnLeavingOffer = true;
    bool BulkAddMarkedItems = false;
    bool HidePurchasePrices = false;

    // The firm's logo as stored: the picture file's own bytes, empty for none.
    QByteArray FirmLogoData;

    // Puts every value back to its default, then reads the open firm's settings rows, its logo and
    // the user's five. The main window takes the logo, and the purchase-price switch follows the
    // user's choice. A missing row or a value that does not convert keeps the default.
    void Load();

    // Writes the 25 rows, the user's five and `logo` into the open firm, in this order. A command
    // that affects no row is reported to the user and ends the writing of the rows; the user's values
    // and the logo are written all the same. Engine errors propagate.
    void Save(const QByteArray& logo) const;
};

// The VAT rates in force that a firm created now starts with, written into its settings when it is
// created. The defaults above stay what a firm without the rows reads: such a firm, left so by an
// earlier version, has priced its items at them, and its stored prices keep their VAT class.
inline constexpr double kNewFirmBasicRate = 21;
inline constexpr double kNewFirmReducedRate = 12;

// The settings of the open firm.
TFirmSettings& FirmSettings();

// Writes the rows of the VAT rates a new firm starts with into the firm on `con`, in the stored
// form of every settings row. Engine errors propagate.
void StoreNewFirmRates(TADOConnection& con);

// Shows the stored logo in the main window and keeps it for the print data.
void ApplyFirmLogo(const QByteArray& data);
// Sets the purchase-price switch to the opposite of the user's "hide" choice and applies it.
void ApplyPurchasePriceChoice();

// The description a firm setting is written with; empty outside 1 to 25.
QString FirmSettingDescription(int number);

// The folder for item pictures when the firm names none: "OBRAZKY/" in the firm's shared folder
// (`FirmSharedFolder`), or the folder of that path in another case that holds the pictures stored
// before.
QString DefaultPictureFolder();

// The firm's shared folder in the data folder, "Dokumenty/" + firm + "/", the one spelling. Older
// versions put the pictures under "DOKUMENTY/": where names differ by case that is a folder of its
// own, and the firm's files may lie in both. These are the existing folders of that path in every
// case, the one spelling first; empty when there is none.
QStringList FirmSharedFolders();

// The error of a settings write that affected no row of the table.
QString SettingsSaveFailedMessage(const QString& table);
