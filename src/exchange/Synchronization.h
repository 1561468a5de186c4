#pragma once

#include "exchange/ExchangeApi.h"

// Moving the address book and the price list of the open firm to an installation on another
// computer: the export writes a transfer file (a zip archive holding one firm database,
// "sync_data.mdb", made from the empty firm template and filled with the chosen tables); the
// import unpacks such a file, checks it and merges its rows into the open firm. The import never
// leaves the firm half merged: it changes the firm database in one transaction or not at all.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "platform/db/ADOConnection.h"
#include "platform/ui/VnDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TSchemeButton;
struct TRowset;
struct TFileContacts;

// The one member of a transfer file, and the working file of both sides in `PrivateTempFolder`.
inline constexpr const char* kSyncDataFileName = "sync_data.mdb";
// The file dialogs of "...": the export saves, the import opens.
inline constexpr const char* kSyncSaveTitle = "Uložit do souboru";
inline constexpr const char* kSyncOpenTitle = "Vyberte přenosový soubor";
inline constexpr const char* kSyncFileFilter = "Přenosové soubory (*.dat);;Všechny soubory (*.*)";

// Failures of a run, left as the error text.
inline constexpr const char* kSyncConnectError =
    "Při pokusu o připojení temp databáze došlo k následující chybě: ";
inline constexpr const char* kSyncCannotReplaceWorkingFile = "Nelze přepsat dočasný soubor ";
inline constexpr const char* kSyncCopyFailed = "Při kopírování souboru %1 do %2 došlo k chybě.";
inline constexpr const char* kSyncExportWriteFailed =
    "Při ukládání záznamu došlo k chybě: metoda \"Execute\" selhala.";
inline constexpr const char* kSyncCancelled = "Operace byla přerušena uživatelem.";
// %2 is what the archive layer says went wrong, a Czech sentence of its own.
inline constexpr const char* kSyncZipFailed = "Při vytváření ZIP souboru %1 došlo k chybě: %2";
inline constexpr const char* kSyncUnzipFailed = "Při dekomprimaci ZIP souboru %1 došlo k chybě: %2";
inline constexpr const char* kSyncNotTransferFile = "Soubor %1 není platný přenosový soubor.";
inline constexpr const char* kSyncWrongVersion =
    "Přenosový soubor byl vytvořen v jiné verzi programu, import nelze provést.";
inline constexpr const char* kSyncNoAddresses =
    "Byl zvolen import adresáře firem, přenosový soubor však tato data neobsahuje.";
inline constexpr const char* kSyncNoPriceList =
    "Byl zvolen import ceníku, přenosový soubor však tato data neobsahuje.";
inline constexpr const char* kSyncWriteFailed =
    "Při ukládání záznamu došlo k chybě: metoda \"Execute\" tabulky %1 selhala.";
inline constexpr const char* kSyncDeleteFailed = "Při mazání záznamu v tabulce %1 došlo k chybě.";
// A file whose values the firm cannot hold, or whose rows the merge cannot place soundly (made by
// another program or edited by hand), is refused whole before anything is merged; the first faults
// are named, each as a line.
inline constexpr const char* kSyncValuesRefused =
    "Přenosový soubor obsahuje údaje, které program nedokáže uložit nebo správně zařadit, proto jej nelze "
    "naimportovat:";
// %1 what the rows are, %2 the table, %3 the row's number in the file, %4 its name (with a blank
// before it) or nothing, %5 the column, %6 the value, %7 why it cannot be stored.
inline constexpr const char* kSyncValueFault = "• %1 (tabulka %2), řádek %3%4, sloupec %5, hodnota %6: %7";
inline constexpr const char* kSyncMoreValueFaults = "• … a dalších chybných hodnot: %1";
// Why a text of the file is refused (the reason of a kSyncValueFault line): the program writes every
// text as UTF-8 and never begins one with the mark U+FEFF, which readers drop there, so either would
// be changed on the way in. A mark further in reads back as it is stored and travels.
inline constexpr const char* kSyncTextNotUtf8 =
    "Text obsahuje bajty, které nejsou platným textem v kódování UTF-8; program takový text nezapisuje.";
inline constexpr const char* kSyncTextByteOrderMark =
    "Text začíná neviditelným znakem U+FEFF (značkou pořadí bajtů), který by se při čtení ztratil; program "
    "takový text nezapisuje.";
// A column of texts holding a value of another storage type (bytes, a number), which a reader would
// turn into a text of its own making; %1 what it is stored as.
inline constexpr const char* kSyncNotText =
    "Hodnota je v souboru uložena jako %1, ne jako text; program do tohoto sloupce zapisuje jen text.";
inline constexpr const char* kSyncStoredAsBlob = "bajty (BLOB)";
inline constexpr const char* kSyncStoredAsInteger = "celé číslo";
inline constexpr const char* kSyncStoredAsReal = "desetinné číslo";
// A file whose database keeps its texts in another encoding than UTF-8, the program's: the engine
// converts them on reading, and a broken character would come out as another one. %1 the encoding.
inline constexpr const char* kSyncTextEncoding =
    "Soubor ukládá texty v kódování %1, program je zapisuje jen v kódování UTF-8; text by se při převodu "
    "mohl změnit.";
// A file whose tables or columns are not those the program writes (a table or a column dropped,
// renamed, added or declared another type by a database tool) is refused whole before anything is
// read from it for the merge; the differences are named, each as a line.
inline constexpr const char* kSyncFormRefused =
    "Přenosový soubor nemá tabulky a sloupce v podobě, v jaké je program zapisuje (byl upraven jiným "
    "programem), proto jej nelze naimportovat:";
// A transfer file whose database the engine's own check finds damaged (a page overwritten, an index
// that does not hold what its definition says) is refused whole: rows read from it could be any.
inline constexpr const char* kSyncFileDamaged =
    "Přenosový soubor %1 je poškozený (kontrola databáze v něm našla chyby), proto jej nelze naimportovat.";
// A file the engine cannot even read as the program's database (an index of a collation the program
// does not know, a table replaced by a view) is told to be no transfer file of the program's form.
inline constexpr const char* kSyncNotOfForm =
    "Soubor %1 není přenosový soubor v podobě, v jaké jej program zapisuje (byl upraven jiným programem), "
    "proto jej nelze naimportovat.";
// The database of a transfer file is unpacked only up to this size. A firm's price list of a few
// hundred thousand items and an address book of tens of thousands of firms take some hundreds of
// megabytes; a member stating more is no firm's file, and unpacking it would only fill the disk.
inline constexpr qint64 kSyncMaxDataSize = qint64(1) << 29;  // 512 MiB
// %1 the member, %2 the transfer file, %3 the size it states and %4 the largest taken, in MB.
inline constexpr const char* kSyncDataTooLarge =
    "Soubor %1 v přenosovém souboru %2 by po rozbalení zabral %3 MB, přenosový soubor firmy však může mít "
    "nejvýše %4 MB, proto jej nelze naimportovat.";
// %1 the transfer file, %2 the room the import needs and %3 what is free, in MB.
inline constexpr const char* kSyncNoRoom =
    "Pro import přenosového souboru %1 není na disku dost místa (je potřeba %2 MB, volných je %3 MB).";
// Added under every failure of the merge: the user must know that nothing of the file went in.
inline constexpr const char* kSyncNothingChanged =
    "Import nebyl proveden, stávající data zůstala beze změny.";

// Refusals of a user who has the transfer's own right but not all it needs, each naming what it needs
// as the user list names the modules, their levels and the rights.
inline constexpr const char* kSyncExportNeedsWholeFirm =
    "Přenosový soubor obsahuje data firmy tak, jak jsou, včetně nákupních cen, a proto ho smí vytvořit jen "
    "uživatel s právem \"zobrazovat nákupní ceny\", který má k modulům Adresář i Ceník jiný přístup než "
    "\"nepřístupno\".";
inline constexpr const char* kSyncImportAddressesNeedChange =
    "Import adresáře firem smí provést jen uživatel, který má k modulu Adresář přístup \"plný přístup\" "
    "nebo \"bez práva smazat záznam\".";
inline constexpr const char* kSyncImportFullSyncNeedsDelete =
    "Import adresáře firem s plnou synchronizací maže adresy, které v přenosovém souboru nejsou, a proto ho "
    "smí provést jen uživatel, který má k modulu Adresář přístup \"plný přístup\".";
inline constexpr const char* kSyncImportPriceListNeedsRights =
    "Import ceníku maže ceníková data, která v přenosovém souboru nejsou, a jeho cenové hladiny mohou "
    "vycházet z nákupní ceny, a proto ho smí provést jen uživatel, který má k modulu Ceník přístup \"plný "
    "přístup\" a právo \"zobrazovat nákupní ceny\".";

// Texts of the dialog.
inline constexpr const char* kSyncCaption = "Synchronizace dat";
inline constexpr const char* kSyncExportCaption = "Export dat na jiný počítač";
inline constexpr const char* kSyncImportCaption = "Import dat z jiného počítače";
inline constexpr const char* kSyncAdresar = "adresář firem";
inline constexpr const char* kSyncCenik = "ceník";
inline constexpr const char* kSyncFullSync =
    "plná synchronizace (smaže zároveň všechny adresy, které neexistují v přenosovém souboru)";
inline constexpr const char* kSyncFileLabel = "Přenosový soubor:";
inline constexpr const char* kSyncPriceListNoteCaption = "Upozornění:";
inline constexpr const char* kSyncPriceListNote =
    "u ceníku není možné vypnout plnou synchronizaci (vždy se tedy ze současné databáze automaticky smažou "
    "veškerá ceníková data, která se nenacházejí v přenosovém souboru).";
inline constexpr const char* kSyncImportWarning =
    "Varování: import dat nenávratně přepíše adresář nebo ceník daty z přenosového souboru! Pokud si nejste "
    "zcela jisti právě prováděnou činností, proveďte nejprve zálohu dat.";
inline constexpr const char* kSyncNoFileName = "Není zadáno umístění přenosového souboru.";
inline constexpr const char* kSyncOverwrite = "Soubor %1 již existuje, opravdu ho chcete přepsat ?";
inline constexpr const char* kSyncNoFolder = "Složka \"%1\" neexistuje, zadejte platné umístění.";
// The export's name is that of a folder: the archive cannot be written over it.
inline constexpr const char* kSyncTargetIsFolder =
    "\"%1\" je složka, nikoli soubor - zadejte název přenosového souboru.";
inline constexpr const char* kSyncNoScope = "Není určen rozsah exportu (adresář nebo ceník).";
inline constexpr const char* kSyncNoImportFile = "Soubor \"%1\" neexistuje, zadejte platné umístění souboru.";
inline constexpr const char* kSyncConfirmImport =
    "Opravdu chcete provést tuto operaci a přepsat stávající data?";
inline constexpr const char* kSyncExporting = "Probíhá export dat, prosím čekejte...";
inline constexpr const char* kSyncImporting = "Probíhá import dat, prosím čekejte...";
inline constexpr const char* kSyncCancelFlag = "[přerušit]";
inline constexpr const char* kSyncExportDone = "Vytvoření přenosového souboru proběhlo úspěšně.";
inline constexpr const char* kSyncImportDone = "Import dat z přenosového souboru proběhl úspěšně.";
// What the export did with a price level or price group whose code is one with an earlier one's:
// %1 and %2 its code and name, %3 and %4 the earlier one's.
inline constexpr const char* kSyncSameCodeLevel =
    "Cenová hladina „%1“ (%2) má zkratku, kterou program bere jako stejnou se zkratkou cenové hladiny "
    "„%3“ (%4). Do přenosového souboru byla zapsána jen „%3“: vše, co kteroukoli z nich uvádí, uvádí "
    "„%3“, a cenové skupiny mají jen svá pravidla pro „%3“, ne pro „%1“.";
inline constexpr const char* kSyncSameCodeGroup =
    "Cenová skupina „%1“ (%2) má zkratku, kterou program bere jako stejnou se zkratkou cenové skupiny "
    "„%3“ (%4). Do přenosového souboru byla zapsána jen „%3“ se svými cenovými hladinami a položky "
    "ceníku kterékoli z nich uvádějí „%3“.";
// One transfer, export or import, for the length of one menu command.
class TSynchronization {
public:
    explicit TSynchronization(bool import);
    ~TSynchronization();
    TSynchronization(const TSynchronization&) = delete;
    TSynchronization& operator=(const TSynchronization&) = delete;

    // Checks the user's right, shows the dialog and answers true when it closed with OK.
    bool Execute();

    // Both answer true on success; on failure ErrorText holds the message. The progress bar may be
    // null. A database error of the export is raised as it is; the import turns one into its
    // error text, after it has put the firm database back as it was.
    [[nodiscard]] bool ExportToFile(const QString& fileName, QProgressBar* progress);
    [[nodiscard]] bool ImportFromFile(const QString& fileName, QProgressBar* progress);

    [[nodiscard]] bool IsImport() const { return import_; }
    // The working file of this station.
    static QString WorkingFileName();
    // The import's copy of the working file's rows in the program's own tables.
    static QString CopyFileName();

    QString ExportFileName;
    QString ImportFileName;
    QString ErrorText;
    // What a successful run did that the user should know beyond its success, one line each.
    QStringList Notes;
    bool ExportAdresar = true;
    bool ExportCenik = true;
    bool ImportAdresar = true;
    bool ImportCenik = true;
    bool ImportFullSyncAdresar = false;

    // The open firm's database; the main window's firm connection unless a test hands in another.
    TADOConnection* Firm = nullptr;

private:
    // The file's rows of each table the gate judged, handed on to the merge that writes them.
    using TFileRows = std::map<QString, std::unique_ptr<TRowset>>;

    [[nodiscard]] bool PrepareWorkingFile();
    [[nodiscard]] bool ConnectWorkingFile(TADOConnection& working);
    [[nodiscard]] bool CopyTable(TADOConnection& working, const QString& table);
    // The working file keeps one price level and one price group per code, and notes each one left
    // out (see the definition).
    void OneRowPerCode(TADOConnection& working);

    // The import's steps, each on a connection of its own: the file is unpacked, its database checked
    // as it stands (the engine's own check, the tables' form, the version and the text encoding), its
    // rows copied table by table into a database the program makes with its own tables, and every
    // value of that copy judged; only then does the merge read the copy and write the firm.
    [[nodiscard]] bool UnpackTransferFile(const QString& fileName);
    [[nodiscard]] bool CheckUnpackedFile(TADOConnection& unpacked, const QString& fileName);
    [[nodiscard]] bool CheckImportFile(TADOConnection& unpacked);
    // The file's table of that name, or every table when the name is empty, has the columns and the
    // declared types the program writes, and the file no table or column beyond them; or the file is
    // refused.
    [[nodiscard]] bool CheckFileForm(TADOConnection& unpacked, const QString& table);
    // A file keeping its texts in UTF-16 is refused, naming in each table the first value it holds as
    // text.
    [[nodiscard]] bool CheckTextEncoding(TADOConnection& unpacked);
    // The file's rows, read table by table whole and never through an index of the file, go into a
    // copy that the program makes with its own tables, opened on `copy`. Answers false with the
    // refusal when the file cannot be read so, lacks the chosen parts, or holds texts the program
    // never writes.
    [[nodiscard]] bool CopyFileRows(TADOConnection& copy, const QString& fileName);
    [[nodiscard]] bool CheckFileTexts(TADOConnection& copy);
    // Every value the merge would write passes the gate of stored values, as the file stores it, and
    // every row has its identity and links to rows of the file; or the file is refused. What the
    // program's own cards, lists and imports store (a name of blanks, a deleted price group's code)
    // travels as the firm keeps it. The rows judged are left in `rows`.
    [[nodiscard]] bool CheckFileValues(TADOConnection& copy, TFileRows& rows);
    [[nodiscard]] bool Merge(TADOConnection& copy, const TFileRows& rows);
    [[nodiscard]] bool MergeAddresses(TADOConnection& copy, const TRowset& addresses);
    [[nodiscard]] bool MergeContacts(TFileContacts& file, const QVariant& fileAddress, qint64 localAddress,
                                     bool newAddress);
    [[nodiscard]] bool MergeTable(TADOConnection& copy, const TRowset& file, const QString& table,
                                  const QString& key);
    // The other side deleted them: the local rows of the table whose key the file does not hold go,
    // each by deleteRow (given the row's ID, it answers the rows of the table it deleted) when one is
    // given, so that a row takes with it what the program's own delete takes.
    [[nodiscard]] bool DeleteRowsNotInFile(TADOConnection& copy, const QString& table, const QString& key,
                                           const std::function<int(const QVariant& id)>& deleteRow = {});
    [[nodiscard]] bool RebuildLevelRules(TADOConnection& copy, const TRowset& rules);
    [[nodiscard]] bool Fail(const QString& text);
    void SetProgressMax(int maximum);
    void StepProgress(int position);

    bool import_;
    QProgressBar* progress_ = nullptr;
};

// "Synchronizace dat": the options of an export or an import, and the page shown while it runs.
class TfrmSynchronization : public TVnDialog {
    Q_OBJECT
public:
    TfrmSynchronization(TSynchronization& owner, QWidget* parent = nullptr);

    enum TPage { tsExport = 0, tsImport = 1, tsWorking = 2 };

    QLabel* lblInfoCaption = nullptr;
    QStackedWidget* pgcMain = nullptr;
    QLineEdit* edtExportFileName = nullptr;
    TSchemeButton* btnExportFileNameSelect = nullptr;
    QCheckBox* chckUseExportAdresar = nullptr;
    QCheckBox* chckUseExportCenik = nullptr;
    QLineEdit* edtImportFileName = nullptr;
    TSchemeButton* btnImportFileNameSelect = nullptr;
    QCheckBox* chckUseImportAdresar = nullptr;
    QCheckBox* chckUseImportFullSyncAdresar = nullptr;
    QCheckBox* chckUseImportCenik = nullptr;
    QLabel* lblWorkingText = nullptr;
    QLabel* lblCancelFlag = nullptr;
    QProgressBar* pbWorkingProgress = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOKClick();
    // While a run goes on the window stays open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] bool CheckExportOptions();
    [[nodiscard]] bool CheckImportOptions();
    void Run();
    QWidget* BuildExportPage();
    QWidget* BuildImportPage();
    QWidget* BuildWorkingPage();
    TSynchronization& owner_;
    bool shown_ = false;
};
