#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "Layout.h"
#include "ReportData.h"
#include "platform/files/SharedWrite.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;

// The report program: started by the main program with the paths of a system data file (what to
// do) and a report data file (the data), each between its two markers. It does the one job and
// ends its process.

// What the system data file asks for.
struct TReportJob {
    QString OperationType;  // PRINT, PREVIEW, EDIT or PDFEXPORT
    QString ReportFileName;
    QString PrinterName;
    int PageRangeFrom = 1;
    int PageRangeTo = 9999;
    int PageCopies = 1;
    QString ExportFileName;
    // The report's name as the user knows it from the print dialog; empty from an older program.
    QString ReportName;
    // The firm's folders the layout and its pictures are taken from (see TLayoutPlaces): the data
    // folder every walk starts from and the picture store. Empty from an older program: the layout's
    // folder is then taken as named and no store is searched.
    QString DataFolder;
    QString PictureFolder;
};

// Where the job's layout and pictures may come from: the job's firm folders and the folder of the
// report data file, which the main program writes into its private folder.
TLayoutPlaces PlacesOf(const TReportJob& job, const QString& reportData);

// The two paths of the command line; the arguments may arrive split at blanks inside a path, so
// they are joined again and the markers decide.
[[nodiscard]] bool ParseCommandLine(const QStringList& arguments, QString& systemData, QString& reportData);
// Reads the one row of the system data file's Info table.
[[nodiscard]] bool ReadJob(const QString& systemData, TReportJob& job, QString& error);

// The name a PDF of the report is proposed under: the number of the one document it shows, else
// the report's name, else its layout's; made fit for a file name.
QString PdfFileName(const TReportData& data, const TReportJob& job);
// The PDF's title: the report's name (its layout's when it has none), with the document's number
// where the report shows one document.
QString PdfTitle(const TReportData& data, const TReportJob& job);
// Where "Uložit jako PDF" starts: the folder last saved to, else the user's documents.
QString PdfStartFolder();
// Remembers the folder a PDF was saved to, for the next preview.
void RememberPdfFolder(const QString& folder);

// The pages of a report one under another. Only the pages in view are drawn, each when it first
// comes into view; the last few drawn are kept for scrolling back, so a report of thousands of
// pages holds a handful of pictures.
class TPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPageView(const TLayout& layout, QWidget* parent = nullptr);
    // The report whose pages are shown; null shows none (while the report is being prepared).
    void SetReport(const TPagedReport* report);
    // Scrolls so that the page (0-based) starts at the top of the view.
    void ShowPage(int index);
    // The pages wholly or partly in view, 0-based.
    std::pair<int, int> VisiblePages() const;
    // The pictures of pages kept, at most kKeptPages.
    int KeptPages() const { return static_cast<int>(kept_.size()); }
    static constexpr int kKeptPages = 8;

protected:
    // Home and End (with or without Ctrl) go to the first and the last page, Page Up and Page Down
    // to the start of the page before and after; the arrows scroll as in any view.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollBars();
    const QImage& Picture(int index);
    int PageStep() const;

    const TLayout& layout_;
    const TPagedReport* report_ = nullptr;
    QSize pageSize_;
    std::deque<std::pair<int, QImage>> kept_;  // the last drawn first
};

// The report shown page by page, with printing and PDF export from the window.
class TPreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    TPreviewWindow(const TLayout& layout, const TReportData& data, const TReportJob& job);
    ~TPreviewWindow() override;
    // Lays the report out again and shows it; a long preparation shows its progress.
    void Refresh();
    int PageCount() const;
    TPageView* Pages() const { return view_; }
    // "Uložit jako PDF".
    void ExportPdf();

private:
    void Print();

    TLayout layout_;
    const TReportData& data_;
    TReportJob job_;
    std::unique_ptr<TPagedReport> report_;
    TPageView* view_ = nullptr;
    QLabel* status_ = nullptr;
};

// The layout's text beside a live preview of its first page; Save writes the text back.
class TEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // The layout is reached as the places say; a layout whose folder cannot be reached so is neither
    // shown nor saved (Reached() tells).
    TEditorWindow(const QString& layoutPath, const TReportData& data, const TLayoutPlaces& places);
    bool Reached() const { return pictures_ != nullptr; }
    QPlainTextEdit* Editor() const { return editor_; }
    QLabel* Status() const { return status_; }
    QLabel* Preview() const { return preview_; }
    // True when the text was written.
    bool Save();
    void UpdatePreview();

private:
    QString path_;
    // The layout's folder as it was reached when the editor opened (with the other folders its
    // pictures may come from): the save lands there whatever stands on the way by then, and replaces
    // a link at the layout's name instead of writing through it.
    std::shared_ptr<const TPictureFolders> pictures_;
    QString name_;
    const TReportData& data_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
};

// Prints on the named printer (the default one when empty). False with the reason in error.
[[nodiscard]] bool PrintReport(const TLayout& layout, const TPageSource& pages, const TReportJob& job,
                               QString& error);
[[nodiscard]] inline bool PrintReport(const TLayout& layout, const std::vector<TPage>& pages,
                                      const TReportJob& job, QString& error) {
    return PrintReport(layout, PagesOf(pages), job, error);
}

// How the process ends; the main program acts on it.
inline constexpr int kReportExitDone = 0;
// The job was not taken over: its files could not be read or it names no known operation. Nothing
// was shown; the reason is on the standard error.
inline constexpr int kReportExitNotTaken = 1;
// The job failed and the user has been shown why.
inline constexpr int kReportExitFailed = 2;

// The whole run; one of the exit codes above.
int RunReportProgram(const QStringList& arguments);

inline constexpr const char* kUsageText =
    "Použití: zelvorn ?SYSTEMDATA=<soubor>?SYSTEMDATA ?REPORTDATA=<soubor>?REPORTDATA";
inline constexpr const char* kUnknownOperationText = "Neznámá tisková operace \"%1\".";
inline constexpr const char* kNoPrinterText = "V systému není nastavena žádná tiskárna.";
inline constexpr const char* kPrinterMissingText = "Tiskárna \"%1\" není k dispozici.";
inline constexpr const char* kPrintFailedText = "Tisk na tiskárně \"%1\" se nezdařil.";
inline constexpr const char* kEditorUnreachableText =
    "Formulářový soubor %1 nelze otevřít: jeho složka není dosažitelná bez odkazu jinam.";
inline constexpr const char* kCannotSaveText = "Soubor %1 nelze uložit: zápis do jeho složky se nezdařil.";
inline constexpr const char* kPreparingPreviewText = "Připravuji náhled sestavy...\nstran: %1";
