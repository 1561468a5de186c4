// Loading a layout and laying the data out into pages. The layout is trusted as far as it parses:
// an unknown field prints nothing rather than stopping a print the user is waiting for.

#include "Layout.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/files/FileUtils.h"
#include "platform/files/SharedRead.h"
#include "platform/files/SharedWrite.h"
#include "platform/text/Clock.h"
#include "platform/ui/RichText.h"

namespace {

constexpr double kDpPerInch = 720.0;
constexpr double kMmPerInch = 25.4;
double Dp(double mm) { return mm * kDpPerInch / kMmPerInch; }

// Page numbers are known only once the whole report is laid out: their fields keep these marks
// until the page is painted.
const QString kPageMark = QStringLiteral("\x01P\x01");
// PaintPage replaces both marks with numbers. Until then they are part of TDrawItem text, and
// FittingFont measures the mark rather than the number.
const QString kPagesMark = QStringLiteral("\x01T\x01");

// The zero date of the data files: an empty date.
constexpr const char* kZeroDate = "0001-01-01";

double Number(const QString& text) { return text.trimmed().toDouble(); }

// A missing attribute, or a name QColor cannot parse, gives an invalid colour, which callers test
// with isValid.
QColor ColorAttr(const QXmlStreamAttributes& a, const char* name) {
    const QString v = a.value(QLatin1String(name)).toString();
    return v.isEmpty() ? QColor() : QColor(v);
}
// Only "1" or "true" in any letter case is set; "yes", "on" or an absent attribute is not.
bool Flag(const QXmlStreamAttributes& a, const char* name) {
    const QString v = a.value(QLatin1String(name)).toString();
    return v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
}
// The fallback holds only for an absent or empty attribute; a present value that does not parse
// gives 0.
double Mm(const QXmlStreamAttributes& a, const char* name, double fallback = 0) {
    const QString v = a.value(QLatin1String(name)).toString();
    return v.isEmpty() ? fallback : v.toDouble();
}

// An unknown element name returns false before anything is read, and ReadBand reports it. A line's
// x2 and y2 default to its start, so x1=10, y1=5, x2=60 gives the box (10, 5, 50, 0), a horizontal
// line. Boxes stay in millimetres until Place applies Dp.
bool ReadElement(QXmlStreamReader& xml, TLayoutElement& e) {
    const auto a = xml.attributes();
    const QStringView n = xml.name();
    if (n == u"text")
        e.Type = TLayoutElement::Kind::Text;
    else if (n == u"line")
        e.Type = TLayoutElement::Kind::Line;
    else if (n == u"rect")
        e.Type = TLayoutElement::Kind::Rect;
    else if (n == u"image")
        e.Type = TLayoutElement::Kind::Image;
    else
        return false;
    if (e.Type == TLayoutElement::Kind::Line) {
        const double x1 = Mm(a, "x1"), y1 = Mm(a, "y1");
        e.Box = QRectF(x1, y1, Mm(a, "x2", x1) - x1, Mm(a, "y2", y1) - y1);
    } else {
        e.Box = QRectF(Mm(a, "x"), Mm(a, "y"), Mm(a, "w"), Mm(a, "h"));
    }
    e.If = a.value("if").toString();
    const QString align = a.value("align").toString();
    // Absent or unknown alignment values give left and top.
    e.Align = align == u"right" ? Qt::AlignRight : align == u"center" ? Qt::AlignHCenter : Qt::AlignLeft;
    const QString valign = a.value("valign").toString();
    e.Align |= valign == u"bottom" ? Qt::AlignBottom : valign == u"center" ? Qt::AlignVCenter : Qt::AlignTop;
    // Size 0 when absent; MakeFont then takes the layout's font size.
    e.FontSize = Mm(a, "size");
    e.FontFamily = a.value("font").toString();
    e.Bold = Flag(a, "bold");
    e.Italic = Flag(a, "italic");
    e.Stretch = Flag(a, "stretch");
    // A stretching element always wraps, since its height grows only through wrapped lines.
    e.Wrap = Flag(a, "wrap") || e.Stretch;
    // The colour is replaced only when one is given; otherwise the element keeps its default.
    if (ColorAttr(a, "color").isValid()) e.Color = ColorAttr(a, "color");
    e.Fill = ColorAttr(a, "fill");
    e.BorderColor = ColorAttr(a, "border");
    // Lines and borders are 0.2 mm wide unless a width is given.
    e.LineWidth = Mm(a, "width", 0.2);
    e.Field = a.value("field").toString();
    e.Source = a.value("src").toString();
    // Blanks in it are taken as in the text, where a run of them is one.
    e.Separator = a.value("separator").toString().replace(QRegularExpression("\\s+"), " ");
    // IncludeChildElements also takes the text of nested elements, and leaves the reader at the
    // element's end, so the caller's readNextStartElement moves on to the next sibling.
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    // Whitespace and line breaks of the XML source collapse first; only the two characters
    // backslash and n then make a line break, so "a\nb" prints on two lines.
    e.Text = text.simplified().replace(QLatin1String("\\n"), QLatin1String("\n"));
    return true;
}

// The first unknown element stops the band and the whole load, with its name and line number.
bool ReadBand(QXmlStreamReader& xml, TLayoutBand& band, QString& error) {
    const auto a = xml.attributes();
    band.Height = Mm(a, "height");
    band.If = a.value("if").toString();
    band.Stretch = Flag(a, "stretch");
    while (xml.readNextStartElement()) {
        TLayoutElement e;
        if (!ReadElement(xml, e)) {
            error = QString::fromUtf8("Neznámý prvek <%1> v pásu sestavy (řádek %2).")
                        .arg(xml.name())
                        .arg(xml.lineNumber());
            return false;
        }
        band.Elements.push_back(std::move(e));
    }
    return true;
}

// The link "child = parent" is split at its first '=', so "OrderId = ID" gives ChildField OrderId
// and ParentField ID. Without '=' both stay empty, and Walk then looks for a relation in the data.
// Nested detaildata elements are read recursively.
bool ReadData(QXmlStreamReader& xml, TLayoutData& data, QString& error) {
    const auto a = xml.attributes();
    data.Table = a.value("table").toString();
    const QString link = a.value("link").toString();
    if (link.contains('=')) {
        data.ChildField = link.section('=', 0, 0).trimmed();
        data.ParentField = link.section('=', 1).trimmed();
    }
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"detaildata") {
            data.Details.push_back({});
            if (!ReadData(xml, data.Details.back(), error)) return false;
            continue;
        }
        // footer and groupfooter both go to Footer, in the order they appear.
        std::vector<TLayoutBand>* target = n == u"header"                          ? &data.Header
                                           : n == u"band"                          ? &data.Rows
                                           : n == u"footer" || n == u"groupfooter" ? &data.Footer
                                                                                   : nullptr;
        if (!target) {
            error = QString::fromUtf8("Neznámý prvek <%1> v datové části sestavy (řádek %2).")
                        .arg(n)
                        .arg(xml.lineNumber());
            return false;
        }
        target->push_back({});
        if (!ReadBand(xml, target->back(), error)) return false;
    }
    return true;
}

// --- values

struct TRowRef {
    // The table a walk stands in and its row number there.
    const TReportTable* Table;
    int Row;
};

// TPager fills Stack with the outermost row first; Value searches from its end, so the innermost
// row wins.
class TContext {
public:
    explicit TContext(const TReportData& data) : data_(data) {}
    std::vector<TRowRef> Stack;

    // The value of "Table.Field" or "Field" (innermost table first, then the first row of any
    // table that has it). Found false when no table has such a field.
    QString Value(const QString& name, QString& type, bool& found) const {
        found = false;
        QString table, field = name;
        if (name.contains('.')) {
            table = name.section('.', 0, 0);
            field = name.section('.', 1);
        }
        for (auto it = Stack.rbegin(); it != Stack.rend(); ++it) {
            // The table prefix is compared without regard to case; the field is found through
            // IndexOf.
            if (!table.isEmpty() && it->Table->Name.compare(table, Qt::CaseInsensitive) != 0) continue;
            if (it->Table->IndexOf(field) < 0) continue;
            found = true;
            type = it->Table->Types.value(field);
            // A row outside the table still counts as found and gives an empty value.
            return it->Row >= 0 && it->Row < static_cast<int>(it->Table->Rows.size())
                       ? it->Table->Rows[static_cast<size_t>(it->Row)].value(field)
                       : QString();
        }
        // A table the walk is not inside answers with its first row, so fields of single-row
        // tables print anywhere.
        for (const TReportTable& t : data_.Tables()) {
            if (!table.isEmpty() && t.Name.compare(table, Qt::CaseInsensitive) != 0) continue;
            if (t.IndexOf(field) < 0) continue;
            found = true;
            type = t.Types.value(field);
            return t.Rows.empty() ? QString() : t.Rows.front().value(field);
        }
        // type is left as it was when no table has the field.
        return {};
    }

private:
    const TReportData& data_;
};

// Empty values and the zero date are false. Booleans are true only as "1" or "true", and numbers
// when they are not zero. Other text is true unless it reads "false". So "0.00" is false, while
// "abc" and "no" are true.
bool Truthy(const QString& value, const QString& type) {
    const QString v = value.trimmed();
    if (v.isEmpty() || v.startsWith(QLatin1String(kZeroDate))) return false;
    if (type == u"xs:boolean") return v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
    bool numeric = false;
    const double d = v.toDouble(&numeric);
    if (numeric) return d != 0;
    return v.compare(u"false", Qt::CaseInsensitive) != 0;
}

// '|' separates alternatives and '&' the terms of one; '!' negates a single term, and there are no
// parentheses. "A & !B | C" holds when A is set and B is not, or when C is set. A field no table
// has is empty and so false, which makes "!Unknown" true.
bool Condition(const QString& expression, const TContext& context) {
    if (expression.trimmed().isEmpty()) return true;
    for (const QString& alternative : expression.split('|')) {
        bool all = true;
        for (QString term : alternative.split('&')) {
            term = term.trimmed();
            const bool negate = term.startsWith('!');
            if (negate) term = term.mid(1).trimmed();
            QString type;
            bool found = false;
            const bool value = Truthy(context.Value(term, type, found), type);
            // A term fails when its truth equals its negation flag.
            if (value == negate) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

// Only the first ten characters are read as a date; a value that does not parse is returned as it
// stands.
QString DateText(const QString& value) {
    if (value.isEmpty() || value.startsWith(QLatin1String(kZeroDate))) return {};
    const QDate date = QDate::fromString(value.left(10), "yyyy-MM-dd");
    return date.isValid() ? date.toString("d.M.yyyy") : value;
}

// Text that is not RTF, or RTF that fails to convert, is returned unchanged.
QString PlainFromRtf(const QString& value) {
    if (!IsRtfText(value)) return value;
    QTextDocument document;
    if (!RtfToDocument(value, document)) return value;
    return document.toPlainText();
}

// An explicit format wins over the type. "n2" gives two decimals, and "n0z" no decimals with zero
// left blank. Only one digit after 'n' is read, so "n" alone means 0 decimals. Example: "1234.5"
// with n2 prints "1 234,50".
QString Formatted(const QString& value, const QString& type, const QString& format) {
    if (format.startsWith('n')) {
        const bool hideZero = format.endsWith('z');
        const int decimals = format.mid(1, 1).toInt();
        const double d = Number(value);
        if (hideZero && d == 0) return {};
        return CzechNumber(d, decimals);
    }
    if (format == u"d") return DateText(value);
    if (format == u"rtf") return PlainFromRtf(value).trimmed();
    if (format == u"u") return value.toUpper();
    if (type == u"xs:dateTime") return DateText(value);
    if (type == u"xs:double" || type == u"xs:decimal") {
        // Shown with the decimals it has, in the Czech form.
        QString t = QString::number(Number(value), 'g', 15);
        return t.replace('.', ',');
    }
    // Typed strings holding RTF print as plain text; untyped ones print as they are.
    if (type == u"xs:string" && IsRtfText(value)) return PlainFromRtf(value).trimmed();
    return value;
}

// A text with its fields put in, and whether it named any field and any of them gave something.
struct TExpanded {
    QString Text;
    bool NamesField = false;
    bool FieldShown = false;
};

// "[Field|format]" and "[Table.Field|format]" become values; [PAGE], [PAGES] and [TODAY] are the
// page number, the page count and today's date. An unknown name stays as written.
TExpanded Expand(const QString& text, const TContext& context) {
    // Scans for '[' and the next ']'. A '[' with no ']' after it copies the rest unchanged, and a
    // '[' inside a pair becomes part of the name.
    TExpanded out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf('[', i);
        if (open < 0) {
            out.Text += text.mid(i);
            break;
        }
        const qsizetype close = text.indexOf(']', open);
        if (close < 0) {
            out.Text += text.mid(i);
            break;
        }
        out.Text += text.mid(i, open - i);
        const QString inner = text.mid(open + 1, close - open - 1);
        const QString name = inner.section('|', 0, 0).trimmed();
        // Everything after the first '|' is the format; without '|' the format is empty.
        const QString format = inner.section('|', 1).trimmed();
        QString shown;
        if (name == u"PAGE") {
            shown = kPageMark;
        } else if (name == u"PAGES") {
            shown = kPagesMark;
        } else if (name == u"TODAY") {
            shown = ClockToday().toString("d.M.yyyy");
        } else {
            QString type;
            bool found = false;
            const QString value = context.Value(name, type, found);
            // A field that exists but is empty gives empty text; an unknown name keeps its
            // brackets.
            shown = found ? Formatted(value, type, format) : "[" + inner + "]";
        }
        // Any bracket pair sets NamesField, PAGE and TODAY included. An unknown name counts as
        // shown, because its written form is not empty.
        out.NamesField = true;
        out.FieldShown = out.FieldShown || !shown.isEmpty();
        out.Text += shown;
        i = close + 1;
    }
    return out;
}

// The text of a text element. With a separator, the text is parts with the separator between them,
// and a part is left out with its separator when all the fields it names are empty, or when it is
// blank: a firm without a web page prints "IČ 12345678" and not "IČ 12345678 • •", and a label
// ("IČ") goes with the value it labels.
QString ElementText(const TLayoutElement& e, const TContext& context) {
    // Without a separator nothing is dropped, and an empty field simply prints nothing.
    if (e.Separator.isEmpty()) return Expand(e.Text, context).Text;
    QStringList shown;
    // The text is split at the exact separator string. ReadElement collapsed blanks in both the
    // text and the separator, so spacing in the file need not match exactly.
    for (const QString& part : e.Text.split(e.Separator)) {
        const TExpanded expanded = Expand(part, context);
        if (expanded.Text.trimmed().isEmpty() || (expanded.NamesField && !expanded.FieldShown)) continue;
        shown << expanded.Text;
    }
    return shown.join(e.Separator);
}

// The pixel size is the point size times ten, since one unit is a tenth of a point: 9 points give
// 90, and never less than 1.
QFont MakeFont(const TLayout& layout, const TLayoutElement& e) {
    QFont font(e.FontFamily.isEmpty() ? layout.FontFamily : e.FontFamily);
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround((e.FontSize > 0 ? e.FontSize : layout.FontSize) * 10))));
    font.setBold(e.Bold);
    font.setItalic(e.Italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Shaping joins "fi" and "fl" into one ligature glyph, which a PDF reader gives back as "ﬁ": a
    // search for "firma" would miss the word. Czech needs no shaping to be read.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A one-line field whose value is wider than its box would run over its neighbour or off the
// paper; it is drawn smaller, so the whole value shows where the layout put it.
QFont FittingFont(QFont font, const QString& text, double width) {
    constexpr int kSmallestPixelSize = 30;  // 3 points: still readable on paper
    auto wide = [&text](const QFont& f) {
        const QFontMetricsF metrics(f);
        double widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    };
    double needed = wide(font);
    while (needed > width && font.pixelSize() > kSmallestPixelSize) {
        const int smaller = static_cast<int>(std::floor(font.pixelSize() * width / needed));
        font.setPixelSize(std::clamp(smaller, kSmallestPixelSize, font.pixelSize() - 1));
        needed = wide(font);
    }
    return font;
}

// A layout read from no file (the editor's text before its folder is known) takes pictures from no
// folder; a picture the data carries itself is always drawn.
QImage LoadPicture(const TLayout& layout, const TLayoutElement& e, const TContext& context) {
    if (!e.Source.isEmpty()) return layout.Pictures ? layout.Pictures->Named(e.Source) : QImage();
    if (e.Field.isEmpty()) return {};
    QString type;
    bool found = false;
    const QString value = context.Value(e.Field, type, found);
    if (value.isEmpty()) return {};
    if (type == u"xs:base64Binary") return QImage::fromData(QByteArray::fromBase64(value.toLatin1()));
    return layout.Pictures ? layout.Pictures->AtPath(value) : QImage();
}

// The walk starts at the root only for a folder inside it; any other is the caller's own and is
// taken as named.
QString RootOf(const QString& folder, const QString& root) {
    if (root.isEmpty()) return QString();
    const QString base = root.endsWith('/') ? root : root + '/';
    return folder.startsWith(base) ? root : QString();
}

// An empty path is refused without opening anything.
bool OpenPlace(TSharedFolder& folder, const QString& path, const QString& root) {
    return !path.isEmpty() && folder.Open(path, RootOf(path, root));
}

// The walk over the data in two steps. Prepare walks it once, as printing would, keeping for
// each band that prints the rows it prints for (a frame) and its height, and for each page the
// first of those bands; Render places one page's bands again from there. A page header is
// placed with the rows of the band that opened its page, as it was when the pages were drawn in
// one pass.
class TPager {
public:
    // bottom_ is the lowest y a row band may reach. It subtracts the fixed heights of every page
    // footer, whatever their conditions.
    TPager(const TLayout& layout, const TReportData& data) : layout_(layout), data_(data), context_(data) {
        size_ = PageSizeDp(layout);
        double footer = 0;
        for (const TLayoutBand& b : layout.PageFooter) footer += Dp(b.Height);
        bottom_ = size_.height() - Dp(layout.MarginBottom) - footer;
    }

    // Resets all state, so Prepare may run again. The first NewPage makes page 0 start at emit 0.
    // Title, data and summary are emitted in that order.
    void Prepare(const TPagedReport::TProgress& progress) {
        progress_ = progress;
        frames_.clear();
        emits_.clear();
        starts_.clear();
        context_.Stack.clear();
        frame_ = -1;
        done_ = 0;
        total_ = 0;
        std::vector<const TReportTable*> counted;
        // Each distinct table is counted once, however many times the layout walks it.
        for (const TLayoutData& d : layout_.Data) CountRows(d, counted);
        NewPage();
        for (const TLayoutBand& b : layout_.Title) Emit(b);
        for (const TLayoutData& d : layout_.Data) Walk(d, nullptr, -1);
        for (const TLayoutBand& b : layout_.Summary) Emit(b);
        context_.Stack.clear();
        frame_ = -1;
        // The last call reports done equal to total.
        if (progress_) progress_(total_, total_, PageCount());
        progress_ = nullptr;
        // What the walk built its row lists from is not needed for drawing.
        children_.clear();
        emits_.shrink_to_fit();
        frames_.shrink_to_fit();
    }

    int PageCount() const { return static_cast<int>(starts_.size()); }

    // Page 0's header uses no rows; later pages use the frame of their first band. An index out of
    // range gives an empty page. Render changes context_, so calls must not overlap.
    TPage Render(int index) {
        TPage page;
        if (index < 0 || index >= PageCount()) return page;
        const size_t first = starts_[static_cast<size_t>(index)];
        // The last page runs to the end of the emits.
        const size_t last = index + 1 < PageCount() ? starts_[static_cast<size_t>(index) + 1] : emits_.size();
        UseFrame(index == 0 || first >= emits_.size() ? -1 : emits_[first].Frame);
        double y = Dp(layout_.MarginTop);
        for (const TLayoutBand& b : layout_.PageHeader) {
            if (!Condition(b.If, context_)) continue;
            const double h = Height(b);
            Place(page, b, y, h);
            y += h;
        }
        for (size_t i = first; i < last; ++i) {
            const TEmit& e = emits_[i];
            UseFrame(e.Frame);
            Place(page, *e.Band, y, e.Height);
            y += e.Height;
        }
        // Page footers at the foot of every page, with no rows behind them.
        UseFrame(-1);
        // Footers start at bottom_ and stack downwards.
        y = bottom_;
        for (const TLayoutBand& b : layout_.PageFooter) {
            if (!Condition(b.If, context_)) continue;
            Place(page, b, y, Dp(b.Height));
            y += Dp(b.Height);
        }
        return page;
    }

private:
    // The rows a band prints for: its own and, through Parent, those of the bands around it.
    struct TFrame {
        const TReportTable* Table;
        int Row;
        int Parent;
    };
    struct TEmit {
        const TLayoutBand* Band;
        int Frame;
        double Height;
    };

    // Tables are told apart by pointer; a table the data lacks adds nothing.
    void CountRows(const TLayoutData& d, std::vector<const TReportTable*>& counted) {
        if (const TReportTable* table = data_.Table(d.Table)) {
            if (std::find(counted.begin(), counted.end(), table) == counted.end()) {
                counted.push_back(table);
                total_ += static_cast<qint64>(table->Rows.size());
            }
        }
        for (const TLayoutData& detail : d.Details) CountRows(detail, counted);
    }

    // The context of a frame: its rows from the outermost in.
    void UseFrame(int frame) {
        // Does nothing for the frame already set. Otherwise it follows Parent links up to -1 and
        // then reverses the chain, so the innermost row ends up last.
        if (frame == frame_) return;
        frame_ = frame;
        context_.Stack.clear();
        for (int f = frame; f >= 0; f = frames_[static_cast<size_t>(f)].Parent)
            context_.Stack.push_back(
                {frames_[static_cast<size_t>(f)].Table, frames_[static_cast<size_t>(f)].Row});
        std::reverse(context_.Stack.begin(), context_.Stack.end());
    }

    // The page starts at the next emit's index. y_ is set below the page headers, measured in the
    // rows current when the page breaks. top_ keeps that first position, so that Emit never breaks
    // a page that still holds no band. Progress is told every 16 pages.
    void NewPage() {
        starts_.push_back(emits_.size());
        y_ = Dp(layout_.MarginTop);
        for (const TLayoutBand& b : layout_.PageHeader) {
            if (!Condition(b.If, context_)) continue;
            y_ += Height(b);
        }
        top_ = y_;
        if (progress_ && starts_.size() % 16 == 0) progress_(done_, total_, PageCount());
    }

    // The height of 1e7 leaves only the box width to limit the text, and word wrap is always on
    // here.
    double TextHeight(const TLayoutElement& e, const QString& text) const {
        const QFontMetricsF metrics(MakeFont(layout_, e));
        const QRectF bound = metrics.boundingRect(QRectF(0, 0, Dp(e.Box.width()), 1e7),
                                                  e.Align.toInt() | Qt::TextWordWrap, text);
        return bound.height();
    }

    // A band is at least its own height, or taller when a stretching text needs more. With a band
    // of 10 mm (283.5) and an element at 2 mm (56.7) whose text needs 400, the height becomes
    // 456.7. Empty or hidden texts do not count.
    double Height(const TLayoutBand& band) const {
        double h = Dp(band.Height);
        for (const TLayoutElement& e : band.Elements) {
            if (e.Type != TLayoutElement::Kind::Text || !e.Stretch || !Condition(e.If, context_)) continue;
            const QString text = ElementText(e, context_);
            if (text.isEmpty()) continue;
            h = std::max(h, Dp(e.Box.y()) + std::max(Dp(e.Box.height()), TextHeight(e, text)));
        }
        return h;
    }

    // Boxes move right by the left margin and down to the band's y. A stretching text reaches down
    // to the band's bottom. An empty text without fill or border is dropped, as is a missing
    // picture; lines and rectangles are always kept.
    void Place(TPage& page, const TLayoutBand& band, double y, double bandHeight) const {
        const double x0 = Dp(layout_.MarginLeft);
        for (const TLayoutElement& e : band.Elements) {
            if (!Condition(e.If, context_)) continue;
            TDrawItem item;
            item.Type = e.Type;
            item.Box = QRectF(x0 + Dp(e.Box.x()), y + Dp(e.Box.y()), Dp(e.Box.width()), Dp(e.Box.height()));
            item.Color = e.Color;
            item.Fill = e.Fill;
            item.BorderColor = e.BorderColor;
            item.LineWidth = Dp(e.LineWidth);
            item.Align = e.Align;
            item.Wrap = e.Wrap;
            switch (e.Type) {
                case TLayoutElement::Kind::Text:
                    item.Text = ElementText(e, context_);
                    item.Font = MakeFont(layout_, e);
                    // Only one-line text shrinks to fit; wrapped text keeps its size.
                    if (!e.Wrap) item.Font = FittingFont(item.Font, item.Text, item.Box.width());
                    if (e.Stretch)
                        item.Box.setHeight(std::max(item.Box.height(), bandHeight - Dp(e.Box.y())));
                    if (item.Text.isEmpty() && !item.Fill.isValid() && !item.BorderColor.isValid()) continue;
                    break;
                case TLayoutElement::Kind::Image:
                    item.Image = LoadPicture(layout_, e, context_);
                    if (item.Image.isNull()) continue;
                    break;
                default:
                    break;
            }
            page.push_back(std::move(item));
        }
    }

    // A band that does not fit starts a new page, unless the page holds no band yet. A band taller
    // than a page is therefore placed on a fresh page without breaking again.
    void Emit(const TLayoutBand& band) {
        if (!Condition(band.If, context_)) return;
        const double h = Height(band);
        if (y_ + h > bottom_ && y_ > top_) NewPage();
        // The frame is stored so that Render can put back the rows this band printed for.
        emits_.push_back({&band, frame_, h});
        y_ += h;
    }

    // The rows of a table whose field holds the key, in the table's order; the table is read
    // once per field rather than once per parent row.
    const std::vector<int>& RowsWith(const TReportTable* table, const QString& field, const QString& key) {
        static const std::vector<int> kNone;
        auto& index = children_[{table, field}];
        if (index.empty())
            for (int i = 0; i < static_cast<int>(table->Rows.size()); ++i)
                index[table->Rows[static_cast<size_t>(i)].value(field)].push_back(i);
        const auto found = index.constFind(key);
        return found == index.constEnd() ? kNone : *found;
    }

    // Each visited row becomes a frame whose parent is the current frame. Progress is capped at
    // the total, because a detail table counted once is visited again for every parent row.
    void VisitRow(const TLayoutData& d, const TReportTable* table, int row) {
        frames_.push_back({table, row, frame_});
        frame_ = static_cast<int>(frames_.size()) - 1;
        context_.Stack.push_back({table, row});
        if (progress_ && ++done_ % 512 == 0) progress_(std::min(done_, total_), total_, PageCount());
        for (const TLayoutBand& b : d.Rows) Emit(b);
        for (const TLayoutData& detail : d.Details) Walk(detail, table, row);
        context_.Stack.pop_back();
        // Returns to the parent frame, matching the pop of the context above.
        frame_ = frames_[static_cast<size_t>(frame_)].Parent;
    }

    // A table the data lacks prints nothing, not even its header or footer. The layout's link
    // wins; failing that, the data's relation between the two table names is used. With no parent
    // or no child field, every row is visited.
    void Walk(const TLayoutData& d, const TReportTable* parent, int parentRow) {
        const TReportTable* table = data_.Table(d.Table);
        if (!table) return;
        QString childField = d.ChildField, parentField = d.ParentField;
        if (parent && childField.isEmpty()) {
            if (const TReportRelation* r = data_.RelationBetween(parent->Name, table->Name)) {
                childField = r->ChildField;
                parentField = r->ParentField;
            }
        }
        for (const TLayoutBand& b : d.Header) Emit(b);
        if (!parent || childField.isEmpty()) {
            for (int i = 0; i < static_cast<int>(table->Rows.size()); ++i) VisitRow(d, table, i);
        } else {
            // A parent without a parent field gives an empty key, which selects the child rows
            // whose field is empty.
            const QString key = !parentField.isEmpty() && parentRow >= 0
                                    ? parent->Rows[static_cast<size_t>(parentRow)].value(parentField)
                                    : QString();
            // A copy: the walk below may add indexes of other tables.
            const std::vector<int> rows = RowsWith(table, childField, key);
            for (int row : rows) VisitRow(d, table, row);
        }
        for (const TLayoutBand& b : d.Footer) Emit(b);
    }

    const TLayout& layout_;
    const TReportData& data_;
    TContext context_;
    QSizeF size_;
    double y_ = 0, top_ = 0, bottom_ = 0;
    std::vector<TFrame> frames_;
    std::vector<TEmit> emits_;
    std::vector<size_t> starts_;  // the first band of each page
    int frame_ = -1;
    TPagedReport::TProgress progress_;
    qint64 done_ = 0, total_ = 0;
    // Row indexes per pair of table and field, filled by RowsWith and cleared at the end of
    // Prepare.
    std::map<std::pair<const TReportTable*, QString>, QHash<QString, std::vector<int>>> children_;
};

}  // namespace

QString CzechNumber(double value, int decimals) {
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    QString whole = plain.section('.', 0, 0);
    const QString fraction = plain.section('.', 1);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, ' ');
    QString text = (value < 0 && plain.toDouble() != 0 ? "-" : "") + whole;
    if (decimals > 0) text += "," + fraction;
    return text;
}

// The picture store walks from the root; the data folder is taken as named, with no root.
TPictureFolders::TPictureFolders(TSharedFolder layoutFolder, const TLayoutPlaces& places)
    : layout_(std::move(layoutFolder)) {
    // A store or data folder that cannot be reached so gives no pictures; the layout still prints.
    if (!OpenPlace(store_, places.PictureStore, places.Root)) store_.Close();
    if (!OpenPlace(data_, places.DataFiles, QString())) data_.Close();
}

// Each shown name is logged once per set of folders; later misses of the same picture stay silent.
void TPictureFolders::Log(const QString& line, const QString& shown) const {
    if (logged_.contains(shown)) return;
    logged_.insert(shown);
    qInfo().noquote() << line;
}

// A file that is missing or cannot be sized gives the not-there message. A read over
// kPictureMaxSize gives the too-large message, with the limit in megabytes. Bytes that are no
// image give a null image without a message.
QImage TPictureFolders::Read(const TSharedFolder& folder, const QString& name, const QString& shown,
                             const char* notThere) const {
    const TFd file(folder.OpenFile(name));
    if (!OpenFileSize(file.Get())) {
        Log(QString::fromUtf8(notThere).arg(shown), shown);
        return {};
    }
    // The limit holds for the size the file has and for what is read of it, should it grow.
    const std::optional<QByteArray> content = ReadOpenFile(file.Get(), kPictureMaxSize);
    if (!content) {
        Log(QString::fromUtf8(kLayoutPictureTooLarge).arg(shown).arg(kPictureMaxSize / kMegabyte), shown);
        return {};
    }
    return QImage::fromData(*content);
}

// Only a plain name is accepted. The layout's own folder is searched before the store, and the
// file is opened under the name found in the folder.
QImage TPictureFolders::Named(const QString& name) const {
    if (!IsPlainName(name)) {
        Log(QString::fromUtf8(kPictureNotPlain).arg(name), name);
        return {};
    }
    // Layouts and their pictures often come from Windows, where "LOGO.PNG" and "logo.png" are one
    // file.
    for (const TSharedFolder* folder : {&layout_, &store_}) {
        const QString found = NameInFolder(*folder, name);
        if (!found.isEmpty()) return Read(*folder, found, name, kPictureNotThere);
    }
    Log(QString::fromUtf8(kPictureNotThere).arg(name), name);
    return {};
}

// The picture must lie directly in the open data folder. Its directory part must equal
// data_.Path() exactly, so with "/d/" as the data path, "/d/pics/a.png" is refused.
QImage TPictureFolders::AtPath(const QString& path) const {
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    if (!data_.IsOpen() || slash < 0 || !IsPlainName(name) || path.left(slash + 1) != data_.Path()) {
        Log(QString::fromUtf8(kPictureNotData).arg(path), path);
        return {};
    }
    return Read(data_, name, path, kPictureNotInData);
}

// The file is reset first, so a failure leaves no earlier file behind. Whether the file itself
// opened is left to the read that follows.
bool OpenLayoutFile(const QString& path, const TLayoutPlaces& places, TSharedFolder& folder, QString& name,
                    TFd& file) {
    file.Reset();
    if (!folder.OpenFolderOf(path, RootOf(path, places.Root), name)) return false;
    file = TFd(folder.OpenFile(name));
    return true;
}

// Reads the same file as Load without parsing it; nullopt when the folder cannot be opened or the
// read fails or is too large.
std::optional<QByteArray> ReadLayoutFile(const QString& path, const TLayoutPlaces& places) {
    TSharedFolder folder;
    QString name;
    TFd file;
    if (!OpenLayoutFile(path, places, folder, name, file)) return std::nullopt;
    return ReadOpenFile(file.Get(), kLayoutMaxSize);
}

// Picture folders are made only after the text has parsed, and they take over the folder the
// layout came from.
bool TLayout::Load(const QString& path, const TLayoutPlaces& places, QString& error) {
    // The layouts lie in the shared print folder: a link another station planted at a layout's name
    // or on the way to it would have a file of the user's printed, so only a file standing there
    // itself is read, through the folder reached from the root.
    TSharedFolder folder;
    QString name;
    TFd file;
    std::optional<QByteArray> text;
    if (OpenLayoutFile(path, places, folder, name, file)) text = ReadOpenFile(file.Get(), kLayoutMaxSize);
    if (!text) {
        error = QString::fromUtf8(kLayoutUnreadable).arg(path);
        return false;
    }
    if (!LoadText(*text, error)) return false;
    Pictures = std::make_shared<const TPictureFolders>(std::move(folder), places);
    return true;
}

// Every field goes back to its default except Pictures, so a text loaded later keeps the folders
// set by Load. After an error the layout stays partly filled.
bool TLayout::LoadText(const QByteArray& text, QString& error) {
    std::shared_ptr<const TPictureFolders> pictures = std::move(Pictures);
    *this = TLayout();
    Pictures = std::move(pictures);
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != u"report") {
        error =
            xml.hasError() ? xml.errorString() : QString::fromUtf8("Formulářový soubor nemá prvek <report>.");
        return false;
    }
    const auto a = xml.attributes();
    const QString page = a.value("page").toString();
    // Any other page name keeps the default page size.
    if (page.compare(u"A5", Qt::CaseInsensitive) == 0) PageSize = QPageSize(QPageSize::A5);
    if (page.compare(u"Letter", Qt::CaseInsensitive) == 0) PageSize = QPageSize(QPageSize::Letter);
    Landscape = a.value("orientation") == u"landscape";
    MarginLeft = Mm(a, "margin-left", MarginLeft);
    MarginTop = Mm(a, "margin-top", MarginTop);
    MarginRight = Mm(a, "margin-right", MarginRight);
    MarginBottom = Mm(a, "margin-bottom", MarginBottom);
    if (!a.value("font").isEmpty()) FontFamily = a.value("font").toString();
    FontSize = Mm(a, "size", FontSize);
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        std::vector<TLayoutBand>* bands = n == u"pageheader"   ? &PageHeader
                                          : n == u"title"      ? &Title
                                          : n == u"summary"    ? &Summary
                                          : n == u"pagefooter" ? &PageFooter
                                                               : nullptr;
        if (bands) {
            bands->push_back({});
            if (!ReadBand(xml, bands->back(), error)) return false;
        } else if (n == u"masterdata") {
            Data.push_back({});
            if (!ReadData(xml, Data.back(), error)) return false;
        } else {
            error =
                QString::fromUtf8("Neznámý prvek <%1> v sestavě (řádek %2).").arg(n).arg(xml.lineNumber());
            return false;
        }
    }
    // readNextStartElement also ends on a parse error; this check tells that apart from a normal
    // end.
    if (xml.hasError()) {
        error = QString::fromUtf8("Formulářový soubor nelze přečíst: %1 (řádek %2).")
                    .arg(xml.errorString())
                    .arg(xml.lineNumber());
        return false;
    }
    return true;
}

// Landscape swaps the sides; a width of 210 mm becomes 5952.8 units.
QSizeF PageSizeDp(const TLayout& layout) {
    QSizeF mm = layout.PageSize.size(QPageSize::Millimeter);
    if (layout.Landscape) mm.transpose();
    return {Dp(mm.width()), Dp(mm.height())};
}

struct TPagedReport::TImpl {
    TImpl(const TLayout& layout, const TReportData& data) : Pager(layout, data) {}
    TPager Pager;
};

TPagedReport::TPagedReport(const TLayout& layout, const TReportData& data)
    : d_(std::make_unique<TImpl>(layout, data)) {}

TPagedReport::~TPagedReport() = default;

void TPagedReport::Prepare(const TProgress& progress) { d_->Pager.Prepare(progress); }

int TPagedReport::PageCount() const { return d_->Pager.PageCount(); }

TPage TPagedReport::Page(int index) const { return d_->Pager.Render(index); }

// The source refers to the vector, which must outlive it; the same holds for the report below.
TPageSource PagesOf(const std::vector<TPage>& pages) {
    return {static_cast<int>(pages.size()),
            [&pages](int index) { return pages[static_cast<size_t>(index)]; }};
}

TPageSource PagesOf(const TPagedReport& report) {
    return {report.PageCount(), [&report](int index) { return report.Page(index); }};
}

// Lays out every page at once, with no progress callback, and keeps them all in memory.
std::vector<TPage> BuildPages(const TLayout& layout, const TReportData& data) {
    TPagedReport report(layout, data);
    report.Prepare();
    std::vector<TPage> pages;
    pages.reserve(static_cast<size_t>(report.PageCount()));
    for (int i = 0; i < report.PageCount(); ++i) pages.push_back(report.Page(i));
    return pages;
}

// The painter must already be scaled to layout units. Pictures keep their aspect ratio and sit at
// the top-left of their box.
void PaintPage(QPainter& painter, const TPage& page, int pageNumber, int pageCount) {
    for (const TDrawItem& item : page) {
        switch (item.Type) {
            case TLayoutElement::Kind::Line:
                painter.setPen(QPen(item.Color, item.LineWidth));
                painter.drawLine(item.Box.topLeft(), item.Box.bottomRight());
                break;
            case TLayoutElement::Kind::Rect:
                if (item.Fill.isValid()) painter.fillRect(item.Box, item.Fill);
                painter.setPen(item.BorderColor.isValid() ? QPen(item.BorderColor, item.LineWidth)
                                                          : QPen(Qt::NoPen));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.Box);
                break;
            case TLayoutElement::Kind::Image: {
                const QSizeF fitted = QSizeF(item.Image.size()).scaled(item.Box.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(item.Box.topLeft(), fitted), item.Image);
                break;
            }
            case TLayoutElement::Kind::Text: {
                if (item.Fill.isValid()) painter.fillRect(item.Box, item.Fill);
                if (item.BorderColor.isValid()) {
                    painter.setPen(QPen(item.BorderColor, item.LineWidth));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(item.Box);
                }
                QString text = item.Text;
                text.replace(kPageMark, QString::number(pageNumber));
                text.replace(kPagesMark, QString::number(pageCount));
                painter.setFont(item.Font);
                painter.setPen(item.Color);
                // Only wrapping elements get word wrap; one-line text was already shrunk to its
                // box in Place.
                const int flags = item.Align.toInt() | (item.Wrap ? Qt::TextWordWrap : 0);
                painter.drawText(item.Box, flags, text);
                break;
            }
        }
    }
}

// from and to are page numbers counted from 1, inclusive, and are clamped to the report; from
// above to prints nothing. newPage runs before every page but the first, and false stops the
// printing. The scale maps 720 units to one inch of the device.
bool PaintPages(QPaintDevice& device, const TPageSource& pages, int from, int to,
                const std::function<bool()>& newPage) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(device.logicalDpiX() / kDpPerInch, device.logicalDpiY() / kDpPerInch);
    const int count = pages.Count;
    from = std::max(from, 1);
    to = std::min(to, count);
    for (int i = from; i <= to; ++i) {
        if (i > from && !newPage()) break;
        PaintPage(painter, pages.Page(i - 1), i, count);
    }
    return painter.end();
}

// At 720 dpi one unit is one device pixel. With zero margins, the layout's own margins are the
// only ones. A file missing after painting also counts as a failure.
bool WritePdf(const TLayout& layout, const TPageSource& pages, const QString& path, const QString& title,
              QString& error) {
    QPdfWriter writer(path);
    writer.setPageSize(layout.PageSize);
    writer.setPageOrientation(layout.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(static_cast<int>(kDpPerInch));
    writer.setCreator("zelvorn");
    // What a viewer shows in its title bar and the desktop's search finds the file by.
    writer.setTitle(title);
    if (!PaintPages(writer, pages, 1, pages.Count, [&] { return writer.newPage(); }) ||
        !QFileInfo::exists(path)) {
        error = QString::fromUtf8("Soubor %1 nelze zapsat.").arg(path);
        return false;
    }
    return true;
}

// A page 5952.8 units wide at 96 dpi gives 793.7, which toSize rounds to 794 pixels. 96 dpi is
// stored as 3780 dots per metre, so the image carries its resolution.
QImage PageImage(const TLayout& layout, const TPage& page, int pageNumber, int pageCount, double dpi) {
    const QSizeF size = PageSizeDp(layout) * (dpi / kDpPerInch);
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(dpi / kDpPerInch, dpi / kDpPerInch);
    PaintPage(painter, page, pageNumber, pageCount);
    return image;
}
