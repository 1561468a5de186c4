#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/PrintSource.h"
#include "exchange/ExchangeApi.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemTable.h"
#include "platform/ui/VnDialog.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class TMemTable2DotNetBuilder;
class TSchemeButton;
class TSharedFolder;
class TSheetReport;
class TVnDBGrid;

// The print dialog: the one window through which every report of the program is printed,
// previewed, edited or exported. It lists the built-in reports of a print module (defined here,
// never stored) and the user's own ones (table `Sestavy` of the main database), and hands a job
// to the report program through two data files. It never prints anything itself.

// What stands at a layout's or a workbook template's name in PRINT, which `print` reaches from the
// data folder as every route reaches it: a file of its own (its name as it stands there in `found`),
// nothing, or something that is not a file of its own (a link, a folder) or a PRINT that is a link.
// Unopenable is for a caller that then fails to open the file it found.
enum class TPrintFile { Found, Missing, NotRegular, Unopenable };
TPrintFile FindPrintFile(TSharedFolder& print, const QString& name, QString& found);

// A built-in report definition. Its layout file is named by `Soubor`, which begins with "_".
struct TBuiltInReport {
    const char* Soubor;
    const char* Nazev;
    const char* Popis;
    TReportKind Kind;
};
// The module's built-in reports in list order.
std::vector<TBuiltInReport> BuiltInReports(TPrintModule module);

// The per-user setting numbers of a module: its default report, and its default printer index (print
// modules) or its last export file (export modules). 0 for a module without settings.
[[nodiscard]] int DefaultReportSetting(TPrintModule module);
[[nodiscard]] int SecondSetting(TPrintModule module);

// The layout file of a report: ".FRX" for print modules, ".xls" for export modules, in PrintFolder.
QString ReportFileExtension(TPrintModule module);

// The station's printers, sorted by name, and its default printer; tests replace both.
extern std::function<QStringList()> SystemPrinterNames;
extern std::function<QString()> SystemDefaultPrinterName;

// The printer picker: the station's printers in their sorted order, so that a stored index means
// the same printer next time as long as the list has not changed.
class TComboBoxPrinter : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBoxPrinter(QWidget* parent = nullptr);
    // -1, or an index past the end of the list, selects the default printer when there is any; an
    // index below -1 selects nothing.
    void FillPrinters(int index);
    QString SelectedPrinterName() const;
    [[nodiscard]] int SelectedPrinterIndex() const;
    void ReloadPrinters();
    // The list may have changed since it was filled: it is read again, keeping the shown printer.
    void showPopup() override;
};

// How a run of the report program ended.
struct TReportProgramEnd {
    bool Started = false;
    // The program's exit code; a crash counts as a failure of its own.
    int ExitCode = 0;
    bool Crashed = false;
    // What the program wrote on its standard error: the reason of a job it did not take over.
    QString ErrorText;
};
// The report program's exit codes: done; the job not taken over (nothing shown, the reason on the
// standard error); the job failed and the program has told the user itself.
inline constexpr int kReportProgramDone = 0;
inline constexpr int kReportProgramNotTaken = 1;
inline constexpr int kReportProgramFailed = 2;

// Starts the report program with its arguments and waits for it to end, keeping the windows
// alive. Tests replace it.
extern std::function<TReportProgramEnd(const QString& program, const QStringList& arguments)>
    ReportProgramRunner;
// The report program beside ours.
QString ReportProgramPath();

class TfrmTisk : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmTisk(TPrintSource source, QWidget* parent = nullptr);
    ~TfrmTisk() override;

    [[nodiscard]] TPrintModule Module() const { return module_; }
    // What the dialog prints: the owner's description of its data.
    const TPrintSource& Source() const { return source_; }

    // The report list: built-in rows first, then the user's; `ID` is the `Sestavy` row of a user
    // report read at opening (0 for one added in this opening). Its Tag is the change flag.
    TMemTable mtSestava;
    TDataSource dsSestava;
    int mtSestavaTag = 0;

    TVnDBGrid* grSestava = nullptr;
    QLabel* dblblPopisSestavy = nullptr;
    QCheckBox* chckUpravitSestavu = nullptr;
    QWidget* panBtnSestava = nullptr;
    QPushButton* btnVytvoritKopii = nullptr;
    QPushButton* btnOpravitSestavu = nullptr;
    QPushButton* btnVyjmoutSestavu = nullptr;
    QPushButton* btnVlastnostiSestavy = nullptr;
    QPushButton* btnPridatSestavu = nullptr;
    QGroupBox* gbxPrinter = nullptr;
    TComboBoxPrinter* ComboBoxPrinter1 = nullptr;
    QPushButton* btnNastTiskarny = nullptr;
    QMenu* pmNastTiskarny = nullptr;
    QAction* miTiskarnaVychozi = nullptr;
    QAction* miSestavaVychozi = nullptr;
    QAction* miGridSestavaVychozi = nullptr;
    QGroupBox* gbxPrintCopies = nullptr;
    QLabel* lblOdStr = nullptr;
    QLabel* lblDoStr = nullptr;
    QLabel* lblPocetKopii = nullptr;
    QSpinBox* edtOdStr = nullptr;
    QSpinBox* edtDoStr = nullptr;
    QSpinBox* edtPocetKopii = nullptr;
    QGroupBox* gbxExtFunc = nullptr;
    QWidget* panPosliEmail = nullptr;
    QLabel* lblPoslatMail = nullptr;
    QWidget* panExport = nullptr;
    QLineEdit* edtExportSoubor = nullptr;
    TSchemeButton* btnProchazet = nullptr;
    QWidget* panButtons = nullptr;
    QPushButton* btnTisk = nullptr;
    QPushButton* btnNahled = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnStorno = nullptr;
    QAction* acSHNC = nullptr;
    // The workbook export: the template engine on its workbook adapter. Its data module is this
    // dialog, or the price-list options window for the price-list exports.
    TSheetReport* FCReport = nullptr;

    // Fills the list, the printer and the defaults for the opening (steps before the window shows);
    // the source's filter narrows the list.
    void Prepare();
    // After the window closed: the print tables, the changed definitions, the chosen defaults.
    void Finish();

    void acbtnTiskExecute();
    void acNahledExecute();
    void btnExportClick();
    void btnProchazetClick();
    void btnOpravitSestavuClick();
    void btnVyjmoutSestavuClick();
    void btnVytvoritKopiiClick();
    void btnVlastnostiSestavyClick();
    void btnPridatSestavuClick();
    void SetDefaultPrinter();
    void SetDefaultReport();
    void UpdateEmailPanel();

    // The current report row.
    QString CurrentSoubor() const;
    [[nodiscard]] bool CurrentOriginal() const;
    TReportKind CurrentKind() const;

    // The report-program bridge. 0 when both data files were written, -1 otherwise (told).
    [[nodiscard]] int PrepareReportData(const QString& operationType, const QString& exportFile);
    // True when the program was started and has done the job; a failure has been told.
    bool RunReportPrinter();
    [[nodiscard]] bool SaveReportDataFile(TMemTable2DotNetBuilder& builder, const QString& path);
    void RegisterTempFile(const QString& path) { tempFiles_ << path; }
    const QStringList& TempFiles() const { return tempFiles_; }
    QString SystemDataFile, ReportDataFile;

    // What the properties window does with the current row: shows its properties, makes a copy of
    // it, or adds a new report from a layout on disk.
    enum class TReportEdit { Properties, Copy, Add };
    // The properties window for the current row. 0 when a row was saved.
    int EditReportProperties(TReportEdit how);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void BuildWindow();
    void ApplyMode();
    void SetDialogPanelsEnabled(bool enabled);
    // Print and Preview share every step but the operation.
    void RunJob(const QString& operationType);
    void DeleteTempFiles();
    void WriteDefinitions();
    void FillReportData(TMemTable2DotNetBuilder& builder);
    // "Opravit" on an export report: the template goes to the spreadsheet program as a private copy,
    // which takes the template's place once the user says he has saved it.
    void EditWorkbookTemplate();

    TPrintSource source_;
    TPrintModule module_;
    QString pendingReport_;
    int pendingPrinter_ = -1;
    bool printerChosen_ = false;
    QStringList tempFiles_;
    bool finished_ = false;
    // The user rows as read at opening, by `ID`, to write back only what changed.
    struct TStoredRow {
        int Id;
        QString Nazev, Soubor, Popis;
        int TypSest;
    };
    std::vector<TStoredRow> stored_;
};

// The folder of an export file: it must be named, and a missing one is created on request, one level
// only. False when the export must stop (the user has been told why).
[[nodiscard]] bool EnsureExportFolder(const QString& path);

// Texts of the dialog that other windows and tests share.
inline constexpr const char* kPrintDialogCaption = "Tisk";
inline constexpr const char* kPreparingPrint = "Příprava tiskového procesu...\n[čekejte prosím]";
inline constexpr const char* kBuiltInNotEditable =
    "Tato sestava je součástí programu a nelze ji editovat přímo - můžete však vytvořit kopii sestavy "
    "(tlačítkem \"Vytvořit kopii tiskové sestavy\") a tu potom libovolně upravovat.";
inline constexpr const char* kPreviewOnlyWhenPrinting =
    "Náhled je k dispozici pouze při tisku, nikoliv při exportu.";
inline constexpr const char* kBuiltInNotDeletable = "Tato sestava je součástí programu a nelze ji smazat.";
inline constexpr const char* kConfirmReportDelete = "Opravdu chcete vyjmout tiskovou sestavu ?";
inline constexpr const char* kEditCopiedReport =
    "Chcete zkopírovanou sestavu upravit pomocí editoru formulářů ?";
inline constexpr const char* kPrinterMadeDefault =
    "Tiskárna %1 byla nastavena jako výchozí pro tuto tiskovou funkci.";
inline constexpr const char* kReportMadeDefault = "Sestava \"%1\" byla nastavena jako výchozí.";
// A default printer is only remembered when one is chosen; otherwise the user is told why not.
inline constexpr const char* kNoPrinterForDefault =
    "Není k dispozici žádná tiskárna, výchozí tiskárna nebyla nastavena.";
inline constexpr const char* kNoPrinterChosenForDefault =
    "Není vybrána žádná tiskárna, výchozí tiskárna nebyla nastavena.";
inline constexpr const char* kPrinterGoneForDefault =
    "Tiskárna %1 již není k dispozici, výchozí tiskárna nebyla nastavena.";
inline constexpr const char* kNoXlsAssociation =
    "Se soubory XLS není asociován žádný program - pravděpodobně nemáte nainstalovaný MS Excel.";
inline constexpr const char* kLayoutNotFound = "Formulářový soubor %1 nebyl nalezen !";
// Something stands at the layout's name in PRINT, but not a file of its own, or PRINT itself is a
// link: it is not read, and a reinstall would not change it. No job runs without its layout, so the
// print, preview, edit or e-mail asked for stops there.
inline constexpr const char* kLayoutNotRegular =
    "Formulářový soubor %1 není obyčejný soubor (je to například odkaz nebo složka, případně je odkazem "
    "celá složka formulářů), a proto se sestavou nebylo nic provedeno.";
inline constexpr const char* kReinstall = "\r\rProveďte reinstalaci programu.";
inline constexpr const char* kPreparingReport = "Probíhá příprava tiskové sestavy\rprosím čekejte...";
inline constexpr const char* kProgramStartFailed = "Při spouštění souboru %1 došlo k chybě.";
inline constexpr const char* kReportProgramLog = "Tiskový program: %1";
inline constexpr const char* kProgramEndedWithError = "Program %1 skončil s chybou.";
inline constexpr const char* kExportFileMissing = "Musíte zadat název exportního souboru.";
inline constexpr const char* kExportFolderMissing =
    "Musíte zadat název složky, do které se má soubor exportovat (pro výběr použijte tlačítko \"tři "
    "tečky\").";
inline constexpr const char* kExportFolderCreate = "Složka pro export \"%1\" neexistuje. Chcete ji vytvořit?";
inline constexpr const char* kExportFolderFailed = "Chyba : nelze vytvořit adresář %1";
inline constexpr const char* kExportTemplateMissing = "Převodní šablona - soubor \"%1\" neexistuje.";
// Something stands at the template's name in PRINT, but not a file of its own, or PRINT itself is a
// link: it is not read, and a reinstall would not change it. The export has nothing to fill without
// it and writes nothing.
inline constexpr const char* kExportTemplateNotRegular =
    "Převodní šablona \"%1\" ve složce formulářů není obyčejný soubor (je to například odkaz nebo "
    "složka, případně je odkazem celá složka formulářů), a proto export nebyl proveden.";
// The same found when the template is to be edited: no copy of it is made and the spreadsheet program
// is not started.
inline constexpr const char* kEditedTemplateNotRegular =
    "Převodní šablona \"%1\" ve složce formulářů není obyčejný soubor (je to například odkaz nebo "
    "složka, případně je odkazem celá složka formulářů), a proto nebyla otevřena k úpravě.";
// The template stands in PRINT as a file of its own, but it is far larger than any template, or it
// cannot be read.
inline constexpr const char* kExportTemplateUnreadable =
    "Převodní šablonu - soubor \"%1\" nelze přečíst: je větší než %2 MB, nebo ji nelze otevřít.";
// The spreadsheet program works on a copy of the template, which is put in its place when the user
// has saved it there.
inline constexpr const char* kTemplateBeingEdited =
    "Převodní šablona \"%1\" je otevřena v tabulkovém programu jako pracovní kopie \"%2\". Úpravy v ní "
    "uložte a potom klepněte na Ano: šablona se nahradí upravenou kopií. Ne ponechá šablonu beze změny.";
inline constexpr const char* kEditedTemplateUnreadable =
    "Upravenou kopii \"%1\" nelze přečíst, nebo je větší než %2 MB; šablona \"%3\" zůstala beze změny.";
inline constexpr const char* kEditedTemplateNotSaved =
    "Upravenou kopii se nepodařilo uložit jako šablonu \"%1\" (složka formulářů chybí, byla mezitím "
    "nahrazena odkazem jinam, nebo do ní nelze zapisovat); šablona zůstala beze změny.";
inline constexpr const char* kExportOverwrite = "Soubor \"%1\" již existuje, chcete ho přepsat ?";
inline constexpr const char* kExportInUse =
    "Chyba: nelze přepsat výstupní soubor \"%1\". Zkontrolujte, zda není používán jiným programem (např. "
    "zda není otevřen v MS Excel, apod.).";
inline constexpr const char* kExportRunning = "Probíhá export sestavy\rprosím čekejte...";
inline constexpr const char* kExportFailed = "Při exportu sestavy došlo k následující chybě: \"%1\".";
inline constexpr const char* kExportNoAssociation =
    "Se souborem \"%1\" není asociován žádný program - pravděpodobně nemáte nainstalovaný MS Excel, resp. "
    "program, který dokáže *.XLS soubory zobrazit (prohlížeč MS Excel, 602Tab, apod.).";
inline constexpr const char* kExportNeedViewer =
    "Chcete-li si výsledný soubor prohlédnout, musíte mít takový program nainstalovaný.";
inline constexpr const char* kTempWriteFailed = "Při exportu do dočasného souboru %1 došlo k chybě. %2";
