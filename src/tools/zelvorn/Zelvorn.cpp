// The jobs of the report program. A job that fails tells the user in a box of its own, titled as the
// main program's boxes are, and ends with a code that says so; only files the program cannot take
// over at all end quietly, with the reason on the standard error for the main program to show.

#include "Zelvorn.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"

namespace {

constexpr const char* kSystemMarker = "?SYSTEMDATA";
constexpr const char* kReportMarker = "?REPORTDATA";
// Pages on screen: 96 dots per inch at 100 %.
constexpr double kScreenDpi = 96.0;
// The layout's unit, the decipoint.
constexpr double kLayoutDpi = 720.0;
// The grey between the pages and around them, in pixels.
constexpr int kPageGap = 10;
// A preparation shorter than this shows no progress window.
constexpr int kProgressDelayMs = 500;

QString Between(const QString& line, const QString& marker) {
    const QString open = marker + "=";
    const qsizetype start = line.indexOf(open);
    if (start < 0) return {};
    const qsizetype from = start + open.size();
    const qsizetype end = line.indexOf(marker, from);
    return end < 0 ? QString() : line.mid(from, end - from);
}

// What a job asks for, by the word its system data file names it with.
enum class TReportOperation { Unknown, Print, Preview, Edit, PdfExport };

TReportOperation ReportOperation(const QString& operationType) {
    struct Entry {
        const char* word;
        TReportOperation operation;
    };
    static const Entry kOperations[] = {{"PRINT", TReportOperation::Print},
                                        {"PREVIEW", TReportOperation::Preview},
                                        {"EDIT", TReportOperation::Edit},
                                        {"PDFEXPORT", TReportOperation::PdfExport}};
    for (const Entry& e : kOperations)
        if (operationType == QLatin1String(e.word)) return e.operation;
    return TReportOperation::Unknown;
}

// The reason goes to the standard error in every case: the main program reads it from there.
void Note(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }

// The report program's own settings beside the main program's: only where PDFs were last saved.
constexpr const char* kSettingsOwner = "varnobis";
constexpr const char* kSettingsName = "zelvorn";
constexpr const char* kPdfFolderKey = "Nahled/SlozkaPdf";

// The chooser of "Uložit jako PDF".
constexpr const char* kPdfSaveTitle = "Uložit jako PDF";
constexpr const char* kPdfFilter = "Soubory PDF (*.pdf)";
// A PDF of one document: the report's name and the document's number.
constexpr const char* kPdfTitleWithNumber = "%1 - %2";

// A window as large as asked, but never larger than the screen it opens on leaves room for.
void FitOnScreen(QWidget& window, QSize wanted) {
    if (const QScreen* screen = window.screen()) {
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        wanted = wanted.boundedTo(room);
    }
    window.resize(wanted);
}

// A failed job is said aloud: the user is waiting for paper, a preview or a PDF.
int Fail(const QString& text) {
    Note(text);
    ShowError(text);
    return kReportExitFailed;
}

// The number of the one document the report shows, empty for a list: the offer's header table
// holds its one row with the offer's number.
QString DocumentNumber(const TReportData& data) {
    for (const TReportTable& table : data.Tables())
        if (table.Rows.size() == 1 && table.IndexOf("Doklad") >= 0) {
            const QString number = table.Rows.front().value("Doklad").trimmed();
            if (!number.isEmpty()) return number;
        }
    return {};
}

QString ReportName(const TReportJob& job) {
    return job.ReportName.isEmpty() ? QFileInfo(job.ReportFileName).completeBaseName() : job.ReportName;
}

}  // namespace

bool ParseCommandLine(const QStringList& arguments, QString& systemData, QString& reportData) {
    const QString line = arguments.join(' ');
    systemData = Between(line, kSystemMarker);
    reportData = Between(line, kReportMarker);
    return !systemData.isEmpty() && !reportData.isEmpty();
}

bool ReadJob(const QString& systemData, TReportJob& job, QString& error) {
    TReportData data;
    if (!data.Load(systemData, error)) return false;
    const TReportTable* info = data.Table("Info");
    if (!info || info->Rows.empty()) {
        error = QString::fromUtf8("Systémový datový soubor nemá řádek tabulky Info.");
        return false;
    }
    const auto& row = info->Rows.front();
    job.OperationType = row.value("OperationType").trimmed().toUpper();
    job.ReportFileName = row.value("ReportFileName");
    job.PrinterName = row.value("PrinterName");
    job.PageRangeFrom = row.value("PageRangeFrom", "1").toInt();
    job.PageRangeTo = row.value("PageRangeTo", "9999").toInt();
    job.PageCopies = std::max(1, row.value("PageCopies", "1").toInt());
    job.ExportFileName = row.value("ExportFileName");
    job.ReportName = row.value("ReportName").trimmed();
    job.DataFolder = row.value("DataFolder");
    job.PictureFolder = row.value("PictureFolder");
    return true;
}

TLayoutPlaces PlacesOf(const TReportJob& job, const QString& reportData) {
    TLayoutPlaces places;
    places.Root = job.DataFolder;
    places.PictureStore = job.PictureFolder;
    const qsizetype slash = reportData.lastIndexOf('/');
    if (slash >= 0) places.DataFiles = reportData.left(slash + 1);
    return places;
}

bool PrintReport(const TLayout& layout, const TPageSource& pages, const TReportJob& job, QString& error) {
    const QString name = job.PrinterName.isEmpty() ? QPrinterInfo::defaultPrinterName() : job.PrinterName;
    if (name.isEmpty()) {
        error = QString::fromUtf8(kNoPrinterText);
        return false;
    }
    if (QPrinterInfo::printerInfo(name).isNull()) {
        error = QString::fromUtf8(kPrinterMissingText).arg(name);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    printer.setPageSize(layout.PageSize);
    printer.setPageOrientation(layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setCopyCount(job.PageCopies);
    printer.setDocName(QFileInfo(job.ReportFileName).completeBaseName());
    if (!PaintPages(printer, pages, job.PageRangeFrom, job.PageRangeTo, [&] { return printer.newPage(); })) {
        error = QString::fromUtf8(kPrintFailedText).arg(name);
        return false;
    }
    return true;
}

// --- preview

TPageView::TPageView(const TLayout& layout, QWidget* parent) : QAbstractScrollArea(parent), layout_(layout) {
    setObjectName("scrNahled");
    setBackgroundRole(QPalette::Dark);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    pageSize_ = (PageSizeDp(layout) * (kScreenDpi / kLayoutDpi)).toSize();
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void TPageView::SetReport(const TPagedReport* report) {
    report_ = report;
    kept_.clear();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

int TPageView::PageStep() const { return pageSize_.height() + kPageGap; }

void TPageView::UpdateScrollBars() {
    const int count = report_ ? report_->PageCount() : 0;
    const qint64 height = static_cast<qint64>(count) * PageStep() + kPageGap;
    const int width = pageSize_.width() + 2 * kPageGap;
    const QSize room = viewport()->size();
    verticalScrollBar()->setRange(0,
                                  static_cast<int>(std::clamp<qint64>(height - room.height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(room.height());
    horizontalScrollBar()->setRange(0, std::max(0, width - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
}

void TPageView::ShowPage(int index) {
    verticalScrollBar()->setValue(index * PageStep());
    viewport()->update();
}

std::pair<int, int> TPageView::VisiblePages() const {
    const int count = report_ ? report_->PageCount() : 0;
    if (count == 0) return {0, -1};
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(top / PageStep(), 0, count - 1);
    const int last = std::clamp((top + viewport()->height()) / PageStep(), first, count - 1);
    return {first, last};
}

const QImage& TPageView::Picture(int index) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->first == index) {
            if (it != kept_.begin()) {
                auto kept = std::move(*it);
                kept_.erase(it);
                kept_.push_front(std::move(kept));
            }
            return kept_.front().second;
        }
    const int count = report_->PageCount();
    kept_.emplace_front(index, PageImage(layout_, report_->Page(index), index + 1, count, kScreenDpi));
    while (static_cast<int>(kept_.size()) > kKeptPages) kept_.pop_back();
    return kept_.front().second;
}

void TPageView::keyPressEvent(QKeyEvent* event) {
    const int count = report_ ? report_->PageCount() : 0;
    const int top = verticalScrollBar()->value();
    // The page whose start is at or above the top of the view.
    const int current = std::clamp(top / PageStep(), 0, std::max(0, count - 1));
    switch (event->key()) {
        case Qt::Key_Home:
            ShowPage(0);
            break;
        case Qt::Key_End:
            ShowPage(std::max(0, count - 1));
            break;
        case Qt::Key_PageDown:
            ShowPage(std::min(current + 1, std::max(0, count - 1)));
            break;
        case Qt::Key_PageUp:
            // Within a page its start comes first, as a reader turning back expects; the last page
            // may start above the furthest the view scrolls, so that is where it counts as started.
            ShowPage(top > std::min(current * PageStep(), verticalScrollBar()->maximum())
                         ? current
                         : std::max(0, current - 1));
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TPageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!report_) return;
    const auto [first, last] = VisiblePages();
    const int left =
        std::max(kPageGap, (viewport()->width() - pageSize_.width()) / 2) - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    for (int i = first; i <= last; ++i) {
        const QRect page(left, kPageGap + i * PageStep() - top, pageSize_.width(), pageSize_.height());
        if (!page.intersects(event->rect())) continue;
        painter.drawImage(page.topLeft(), Picture(i));
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawRect(page.adjusted(-1, -1, 0, 0));
    }
}

void TPageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

TPreviewWindow::TPreviewWindow(const TLayout& layout, const TReportData& data, const TReportJob& job)
    : layout_(layout), data_(data), job_(job) {
    setObjectName("frmNahled");
    // The user knows the report by the name the print dialog lists, not by its layout file.
    setWindowTitle(QString::fromUtf8("Náhled - %1").arg(ReportName(job)));
    auto* bar = addToolBar("Náhled");
    bar->setObjectName("tbNahled");
    bar->setMovable(false);
    QAction* print = bar->addAction(QString::fromUtf8("Tisk"));
    print->setObjectName("acTisk");
    QAction* pdf = bar->addAction(QString::fromUtf8("Uložit jako PDF"));
    pdf->setObjectName("acPdf");
    QAction* close = bar->addAction(QString::fromUtf8("Zavřít"));
    close->setObjectName("acZavrit");
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(print, &QAction::triggered, this, &TPreviewWindow::Print);
    connect(pdf, &QAction::triggered, this, &TPreviewWindow::ExportPdf);
    connect(close, &QAction::triggered, this, &QWidget::close);
    status_ = new QLabel(this);
    status_->setObjectName("lblStran");
    bar->addSeparator();
    bar->addWidget(status_);
    view_ = new TPageView(layout_, this);
    setCentralWidget(view_);
    // The paging keys work from the start, without a click into the pages first.
    view_->setFocus();
    FitOnScreen(*this, {900, 1000});
    Refresh();
}

TPreviewWindow::~TPreviewWindow() = default;

int TPreviewWindow::PageCount() const { return report_ ? report_->PageCount() : 0; }

void TPreviewWindow::Refresh() {
    view_->SetReport(nullptr);
    report_ = std::make_unique<TPagedReport>(layout_, data_);
    // Thousands of pages take a while to find; the user sees how far it has got.
    QProgressDialog progress(QString::fromUtf8(kPreparingPreviewText).arg(0), QString(), 0, 1000, this);
    progress.setObjectName("dlgPriprava");
    progress.setWindowTitle(windowTitle());
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(kProgressDelayMs);
    progress.setWindowModality(Qt::ApplicationModal);
    report_->Prepare([&progress](qint64 done, qint64 total, int pages) {
        progress.setLabelText(QString::fromUtf8(kPreparingPreviewText).arg(pages));
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    });
    progress.reset();
    view_->SetReport(report_.get());
    status_->setText(QString::fromUtf8("Stran: %1").arg(PageCount()));
}

void TPreviewWindow::Print() {
    QString error;
    if (!PrintReport(layout_, PagesOf(*report_), job_, error)) ShowError(error);
}

void TPreviewWindow::ExportPdf() {
    const QString path =
        SaveFileDialog(this, QString::fromUtf8(kPdfSaveTitle), PdfStartFolder() + PdfFileName(data_, job_),
                       QString::fromUtf8(kPdfFilter));
    if (path.isEmpty()) return;
    QString error;
    if (!WritePdf(layout_, PagesOf(*report_), path, PdfTitle(data_, job_), error)) {
        ShowError(error);
        return;
    }
    RememberPdfFolder(QFileInfo(path).absolutePath());
}

QString PdfTitle(const TReportData& data, const TReportJob& job) {
    const QString number = DocumentNumber(data);
    return number.isEmpty() ? ReportName(job)
                            : QString::fromUtf8(kPdfTitleWithNumber).arg(ReportName(job), number);
}

QString PdfFileName(const TReportData& data, const TReportJob& job) {
    QString name = DocumentNumber(data);
    if (name.isEmpty()) name = ReportName(job);
    // A number such as "NAB/2024/7" must not become folders.
    static const QRegularExpression kNotInNames(QStringLiteral("[/\\\\:*?\"<>|]"));
    name.replace(kNotInNames, QStringLiteral("_"));
    return name + ".pdf";
}

QString PdfStartFolder() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOwner, kSettingsName);
    QString folder = settings.value(kPdfFolderKey).toString();
    // A folder since removed leaves the user's documents (or home) folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = DefaultFileDialogFolder();
    return folder.endsWith('/') ? folder : folder + '/';
}

void RememberPdfFolder(const QString& folder) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kSettingsOwner, kSettingsName);
    settings.setValue(kPdfFolderKey, folder);
}

// --- editor

TEditorWindow::TEditorWindow(const QString& layoutPath, const TReportData& data, const TLayoutPlaces& places)
    : path_(layoutPath), data_(data) {
    setObjectName("frmEditor");
    setWindowTitle(QString::fromUtf8("Editor sestavy - %1").arg(QFileInfo(layoutPath).fileName()));
    auto* bar = addToolBar("Editor");
    bar->setMovable(false);
    QAction* save = bar->addAction(QString::fromUtf8("Uložit"));
    save->setObjectName("acUlozit");
    save->setShortcut(QKeySequence::Save);
    QAction* close = bar->addAction(QString::fromUtf8("Zavřít"));
    close->setObjectName("acZavrit");
    connect(save, &QAction::triggered, this, [this] { Save(); });
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* split = new QSplitter(this);
    editor_ = new QPlainTextEdit(split);
    editor_->setObjectName("edtLayout");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    editor_->setFont(mono);
    auto* previewScroll = new QScrollArea(split);
    preview_ = new QLabel;
    preview_->setObjectName("imgNahled");
    previewScroll->setWidget(preview_);
    previewScroll->setWidgetResizable(true);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    status_ = new QLabel(this);
    status_->setObjectName("lblStav");
    statusBar()->addWidget(status_, 1);
    // The layout's folder is reached from the data folder as every other route reaches it: a PRINT
    // swapped for a link after the print dialog found the layout leads the editor nowhere. A layout
    // the editor cannot open in the folder it reached (a link planted at its name, a file larger than
    // any layout) stays empty, as a new one would, and is replaced by the save.
    TSharedFolder folder;
    TFd file;
    if (OpenLayoutFile(layoutPath, places, folder, name_, file)) {
        if (file.Get() >= 0)
            editor_->setPlainText(
                QString::fromUtf8(ReadOpenFile(file.Get(), kLayoutMaxSize).value_or(QByteArray())));
        pictures_ = std::make_shared<const TPictureFolders>(std::move(folder), places);
    } else {
        editor_->setReadOnly(true);
        save->setEnabled(false);
        status_->setText(QString::fromUtf8(kEditorUnreachableText).arg(layoutPath));
    }
    // The preview follows the typing, but not every key stroke.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(400);
    connect(timer, &QTimer::timeout, this, &TEditorWindow::UpdatePreview);
    connect(editor_, &QPlainTextEdit::textChanged, timer, qOverload<>(&QTimer::start));
    FitOnScreen(*this, {1300, 900});
    UpdatePreview();
}

void TEditorWindow::UpdatePreview() {
    if (!pictures_) return;
    TLayout layout;
    layout.Pictures = pictures_;
    QString error;
    if (!layout.LoadText(editor_->toPlainText().toUtf8(), error)) {
        status_->setText(error);
        return;
    }
    TPagedReport report(layout, data_);
    report.Prepare();
    const int count = report.PageCount();
    preview_->setPixmap(QPixmap::fromImage(PageImage(layout, report.Page(0), 1, count, kScreenDpi)));
    status_->setText(QString::fromUtf8("Stran: %1").arg(count));
}

bool TEditorWindow::Save() {
    if (!pictures_) {
        ShowError(QString::fromUtf8(kCannotSaveText).arg(path_));
        return false;
    }
    const TSharedFolder& folder = pictures_->LayoutFolder();
    TPlacedFile file(folder, name_);
    // The saved layout keeps the access the old one had, so the other stations can still change it.
    if (const std::optional<struct stat> old = folder.StatAt(name_); old && S_ISREG(old->st_mode))
        file.SetMode(old->st_mode & 07777);
    if (folder.IsOpen() && file.Open() && file.Write(editor_->toPlainText().toUtf8()) && file.Commit()) {
        status_->setText(QString::fromUtf8("Uloženo: %1").arg(path_));
        return true;
    }
    ShowError(QString::fromUtf8(kCannotSaveText).arg(path_));
    return false;
}

int RunReportProgram(const QStringList& arguments) {
    QString systemPath, reportPath, error;
    if (!ParseCommandLine(arguments, systemPath, reportPath)) {
        Note(QString::fromUtf8(kUsageText));
        return kReportExitNotTaken;
    }
    TReportJob job;
    TReportData data;
    if (!ReadJob(systemPath, job, error) || !data.Load(reportPath, error)) {
        Note(error);
        return kReportExitNotTaken;
    }
    const TReportOperation operation = ReportOperation(job.OperationType);
    const TLayoutPlaces places = PlacesOf(job, reportPath);
    if (operation == TReportOperation::Edit) {
        TEditorWindow editor(job.ReportFileName, data, places);
        if (!editor.Reached()) return Fail(QString::fromUtf8(kEditorUnreachableText).arg(job.ReportFileName));
        editor.show();
        return QApplication::exec() == 0 ? kReportExitDone : kReportExitFailed;
    }
    if (operation == TReportOperation::Unknown) {
        Note(QString::fromUtf8(kUnknownOperationText).arg(job.OperationType));
        return kReportExitNotTaken;
    }
    TLayout layout;
    if (!layout.Load(job.ReportFileName, places, error)) return Fail(error);
    if (operation == TReportOperation::Preview) {
        TPreviewWindow preview(layout, data, job);
        preview.show();
        return QApplication::exec() == 0 ? kReportExitDone : kReportExitFailed;
    }
    // Paper and PDF take the pages one at a time, as the preview does.
    TPagedReport report(layout, data);
    report.Prepare();
    if (operation == TReportOperation::PdfExport) {
        if (!WritePdf(layout, PagesOf(report), job.ExportFileName, PdfTitle(data, job), error))
            return Fail(error);
        return kReportExitDone;
    }
    if (!PrintReport(layout, PagesOf(report), job, error)) return Fail(error);
    return kReportExitDone;
}
