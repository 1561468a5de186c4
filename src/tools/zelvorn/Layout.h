#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ReportData.h"
#include "platform/files/SharedRead.h"

class QPaintDevice;
class QPainter;

// A report layout: bands of text fields, lines, boxes and pictures, laid out page by page over
// the report data. The file format is described in README.md beside this file. Geometry in the
// file is in millimetres; inside, everything is in decipoints (1/720 inch), where a font of
// pixel size 10×points measures the same on every device, so a layout breaks into the same pages
// on screen, in a PDF and on paper.

struct TLayoutElement {
    enum class Kind { Text, Line, Rect, Image };
    Kind Type = Kind::Text;
    QRectF Box;  // mm, relative to the band
    QString Text;
    QString If;
    Qt::Alignment Align = Qt::AlignLeft;
    double FontSize = 0;  // points; 0 = the report's
    QString FontFamily;
    bool Bold = false, Italic = false, Wrap = false, Stretch = false;
    QColor Color = Qt::black;
    QColor Fill;             // invalid = none
    QColor BorderColor;      // invalid = none
    double LineWidth = 0.2;  // mm
    QString Field;           // pictures: a picture field or a field holding a picture's path
    QString Source;          // pictures: a file beside the layout
    QString Separator;       // text: what stands between its parts; empty = one part
};

struct TLayoutBand {
    double Height = 0;  // mm
    QString If;
    bool Stretch = false;
    std::vector<TLayoutElement> Elements;
};

// A table walked row by row; its details are walked once per row, limited to that row's children.
struct TLayoutData {
    QString Table;
    QString ChildField, ParentField;  // "Skupina=ID"; empty = from the document's relations
    std::vector<TLayoutBand> Header, Rows, Footer;
    std::vector<TLayoutData> Details;
};

// The folders a report's pictures may come from, as the main program names them. The layout's own
// folder and the picture store lie in the shared data folder, where another station may plant a
// link or rewrite a layout to name any file of the user's: below the root every folder is reached
// without following a link. The data files' folder is the main program's private one, where it puts
// the copies of the item pictures that fields of the data name by path.
struct TLayoutPlaces {
    QString Root;          // the data folder; empty: each folder is taken as named
    QString PictureStore;  // the firm's picture store; empty: none
    QString DataFiles;     // the folder of the data files; empty: no field names a picture by path
};

// The folders of TLayoutPlaces reached once and held: a picture is read through what was reached, by
// a plain name, only as a regular file and only up to a sane size. A picture not taken prints as
// nothing, with a line in the log (once per picture).
class TPictureFolders {
public:
    TPictureFolders(TSharedFolder layoutFolder, const TLayoutPlaces& places);
    // A picture the layout names by file: beside the layout, else in the picture store.
    QImage Named(const QString& name) const;
    // A picture a field of the data names by its path: only in the data files' folder.
    QImage AtPath(const QString& path) const;
    // The layout's folder as it was reached: the editor saves into it.
    const TSharedFolder& LayoutFolder() const { return layout_; }

private:
    // The picture at the name of the folder; `notThere` is the log's line when no file of its own
    // stands there.
    QImage Read(const TSharedFolder& folder, const QString& name, const QString& shown,
                const char* notThere) const;
    void Log(const QString& line, const QString& shown) const;

    TSharedFolder layout_, store_, data_;
    mutable QSet<QString> logged_;
};

struct TLayout {
    QPageSize PageSize = QPageSize(QPageSize::A4);
    bool Landscape = false;
    double MarginLeft = 15, MarginTop = 12, MarginRight = 15, MarginBottom = 12;  // mm
    QString FontFamily = "DejaVu Sans";
    double FontSize = 9;
    std::vector<TLayoutBand> PageHeader, Title, Summary, PageFooter;
    std::vector<TLayoutData> Data;
    // Where its pictures come from; none without it.
    std::shared_ptr<const TPictureFolders> Pictures;

    // Reads the layout at the path, its folder reached as the places say.
    [[nodiscard]] bool Load(const QString& path, const TLayoutPlaces& places, QString& error);
    [[nodiscard]] bool LoadText(const QByteArray& text, QString& error);
};

// Reaches the layout's folder as the places say and opens the layout in it: only a file standing at
// its name itself, never a link, of a sane size. The descriptor (-1 when the folder was reached but
// holds no such file) and the folder held open for a later save; false when the folder cannot be
// reached so.
[[nodiscard]] bool OpenLayoutFile(const QString& path, const TLayoutPlaces& places, TSharedFolder& folder,
                                  QString& name, TFd& file);
// The whole layout file reached so; nothing when it cannot be, or it is larger than a layout is.
[[nodiscard]] std::optional<QByteArray> ReadLayoutFile(const QString& path, const TLayoutPlaces& places);

inline constexpr const char* kLayoutUnreadable =
    "Formulářový soubor %1 nelze přečíst: chybí, je příliš velký, nebo to není soubor, ale odkaz jinam.";
// The log's lines for a picture a layout names that is not printed.
inline constexpr const char* kPictureNotPlain =
    "Obrázek „%1“ se netiskne: sestava smí brát obrázky jen podle názvu souboru ze složky sestav nebo "
    "z úložiště obrázků.";
inline constexpr const char* kPictureNotThere =
    "Obrázek „%1“ se netiskne: ve složce sestav ani v úložišti obrázků není jako soubor (odkaz se "
    "nenásleduje).";
inline constexpr const char* kPictureNotInData =
    "Obrázek „%1“ se netiskne: ve složce s daty tisku není jako soubor (odkaz se nenásleduje).";
inline constexpr const char* kLayoutPictureTooLarge = "Obrázek „%1“ se netiskne: soubor je větší než %2 MB.";
inline constexpr const char* kPictureNotData =
    "Obrázek „%1“ se netiskne: pole s cestou k obrázku smí ukazovat jen do složky s daty tisku.";

// One thing drawn on a page, in decipoints from the page's top left corner.
struct TDrawItem {
    TLayoutElement::Kind Type;
    QRectF Box;
    QString Text;
    QFont Font;
    Qt::Alignment Align;
    bool Wrap = false;
    QColor Color, Fill, BorderColor;
    double LineWidth = 0;
    QImage Image;
};
using TPage = std::vector<TDrawItem>;

// A report broken into pages without drawing them: the walk over the data keeps for each band
// it prints only the band, the rows it prints for and its height, and for each page the first
// of those. A page's draw items are made when the page is asked for, so a report of thousands
// of pages costs little more than its data until its pages are looked at. The layout and the
// data must outlive it.
class TPagedReport {
public:
    TPagedReport(const TLayout& layout, const TReportData& data);
    ~TPagedReport();
    TPagedReport(const TPagedReport&) = delete;
    TPagedReport& operator=(const TPagedReport&) = delete;

    // Called now and then while the pages are found: the data rows walked of all and the pages
    // found so far.
    using TProgress = std::function<void(qint64 done, qint64 total, int pages)>;
    // Walks the data and finds where the pages break (a report has at least one page).
    void Prepare(const TProgress& progress = {});
    int PageCount() const;
    // The draw items of one page, 0-based.
    TPage Page(int index) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d_;
};

// Pages as they are wanted: how many there are and one page's draw items by its 0-based index.
struct TPageSource {
    int Count = 0;
    std::function<TPage(int index)> Page;
};
TPageSource PagesOf(const std::vector<TPage>& pages);
TPageSource PagesOf(const TPagedReport& report);

// Lays the data out into pages, all at once.
std::vector<TPage> BuildPages(const TLayout& layout, const TReportData& data);
// The page size in decipoints.
QSizeF PageSizeDp(const TLayout& layout);
// Draws a page; the painter's unit must be the decipoint.
void PaintPage(QPainter& painter, const TPage& page, int pageNumber, int pageCount);
// Writes the pages as a PDF titled so, one page made at a time. False with the reason in error.
[[nodiscard]] bool WritePdf(const TLayout& layout, const TPageSource& pages, const QString& path,
                            const QString& title, QString& error);
// Paints the pages from..to (1-based, clamped) onto a device that has pages (a printer, a PDF);
// false when the device cannot be painted on.
[[nodiscard]] bool PaintPages(QPaintDevice& device, const TPageSource& pages, int from, int to,
                              const std::function<bool()>& newPage);
// A picture of one page at the resolution, white behind.
QImage PageImage(const TLayout& layout, const TPage& page, int pageNumber, int pageCount, double dpi);

// The Czech text of a number with the decimals: "1 234,50".
QString CzechNumber(double value, int decimals);
