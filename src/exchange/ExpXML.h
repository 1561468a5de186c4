#pragma once

#include <QString>
#include <QStringList>

#include "core/PrintSource.h"
#include "platform/text/OleDate.h"
#include "platform/ui/VnDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataSet;
class TSchemeButton;

// The XML export of offers and addresses for other programs: a plain windows-1250 text file with
// the root element VNData, one element per line, the offers made by the same print data as the
// offer report and the addresses from the address list's export table. Other programs read these
// files by their element names, so names, order and value forms never change. The export reads
// the data and never writes to a database.

// What a dialog exports: the print module of the source it was opened on.
enum class TXmlExportKind : int {
    Offers = static_cast<int>(TPrintModule::Offer),
    Addresses = static_cast<int>(TPrintModule::Addresses)
};

// The file dialogs of the export file's and the external program's browse buttons.
inline constexpr const char* kXmlSaveTitle = "Exportovat do souboru";
inline constexpr const char* kXmlSaveFilter = "Soubory XML (*.xml)|*.xml|Všechny soubory (*.*)|*.*";
inline constexpr const char* kXmlProgramTitle = "Vyberte externí program";
inline constexpr const char* kXmlProgramFilter = "Programy (*.exe)|*.exe|Všechny soubory (*.*)|*.*";

// Opens the export dialog on the source's records, modal; starts the chosen external program after
// a successful export.
void ShowXmlExportDialog(const TPrintSource& source);

// Write the document of the source to the path: for offers, the record tables of each marked offer
// of its list (the current one when none is marked), for addresses its export table. 0 on success,
// -1 when the file could not be written (the user has been told).
[[nodiscard]] int ExportOffersXml(const TPrintSource& source, const QString& path);
[[nodiscard]] int ExportAddressesXml(const TPrintSource& source, const QString& path);

// The pieces of a document, kept apart from the lists so that they can be checked on their own.
// The opening lines: the declaration, the root start tag stamped with the moment, and the list's
// start tag.
QStringList XmlDocumentStart(const QString& description, const QString& listName, TDateTime when);
// The closing lines of the list and the root.
QStringList XmlDocumentEnd(const QString& listName);
// One Nabidka element: the header's one row, then the item and identifier lists when not empty.
void AppendXmlOffer(QStringList& lines, TDataSet& header, TDataSet& items, TDataSet& identifiers);
// One Adresa element per row of the address export table.
void AppendXmlAddresses(QStringList& lines, TDataSet& addresses);
// The text of a value with "&", "<" and ">" replaced by their entities, and nothing else.
QString EscapeXmlValue(const QString& text);
// Writes the lines, each ended by CR LF, in windows-1250. False with the reason when it failed.
[[nodiscard]] bool SaveXmlLines(const QStringList& lines, const QString& path, QString& error);

class TfrmExpXML : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmExpXML(TPrintSource source, QWidget* parent = nullptr);

    TXmlExportKind Kind() const { return kind_; }

    QLabel* lblNapoveda = nullptr;
    QLineEdit* edtExpSoubor = nullptr;
    TSchemeButton* btnProchazet = nullptr;
    QCheckBox* chckExtProgram = nullptr;
    QLineEdit* edtExtProgram = nullptr;
    TSchemeButton* btnProchazetExtProg = nullptr;
    QCheckBox* chckPridatParam = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnNapoveda = nullptr;

    // The four remembered values of the kind into the controls, and back.
    void LoadSettings();
    void SaveSettings();
    // The program entry, its browse button and the parameter box follow "spustit externí program".
    void UpdateControls();
    void btnProchazetClick();
    void btnProchazetExtProgClick();
    // Checks the entries, prepares the folder and the file, exports, and closes with OK when the
    // file was written.
    void acbtnOkExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The checks and preparations before the export; false means stay open (the user has been told
    // or has said no).
    [[nodiscard]] bool ReadyToExport(const QString& path);

    TPrintSource source_;
    TXmlExportKind kind_;
};

// Texts of the dialog that callers and checks share.
inline constexpr const char* kXmlExportCaption = "Export do XML";
inline constexpr const char* kXmlExportWorking = "Probíhá export do XML\rprosím čekejte...";
inline constexpr const char* kXmlNoProgram =
    "Zadejte buď cestu k externímu programu nebo zrušte zaškrtnutí přepínače.";
inline constexpr const char* kXmlCannotOverwrite = "Chyba: nelze přepsat výstupní soubor \"%1\"";
inline constexpr const char* kXmlSaveFailed = "Při ukládání výstupního souboru došlo k chybě:\r\r";
// Told after every export, so the user knows it happened and where the file is.
inline constexpr const char* kXmlExportDone =
    "Export do XML je dokončen, data byla uložena do souboru\r\"%1\".";
