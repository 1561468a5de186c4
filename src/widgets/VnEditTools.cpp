/*
 * Supplies the drawing helpers of the edit widgets: conversion between 0x00BBGGRR TColor values
 * and QImage pixels, text drawing driven by platform-style DT_ format bits, per-pixel effects,
 * blends and soft shadows on 32-bit images, regions built from key-coloured bitmaps, a built-in
 * 16x16 image list, custom cursors and a small markup renderer. Pixel routines first bring their
 * input to Format_RGB32 through As32, compare colours with the alpha byte masked off and write
 * opaque pixels. The markup renderer uses one MarkupRun per call: Run walks the text, ParseTag
 * changes font, pen and position, characters collect in pending_ until Flush measures or draws
 * them, and EndLine adds each finished line's height to the total. The same walk only measures
 * when draw is false, so a caller can size a rectangle with one call and paint into it with
 * another. Images registered by name in a shared hash are read back by the markup's image tags,
 * and SmallImages registers its images there.
 */
#include "widgets/VnEditTools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

// "záznam" in the forms a number before it asks for.
const QString kRecordOne = QStringLiteral("záznam");
const QString kRecordFew = QStringLiteral("záznamy");
const QString kRecordMany = QStringLiteral("záznamů");

// Pixels of a 0x00BBGGRR colour in the order QImage keeps them (0xAARRGGBB).
QRgb ToPixel(TColor color) { return 0xFF000000u | SwapRB(static_cast<uint32_t>(ColorToRGB(color))); }
// Drops the alpha byte before swapping, so the pixel 0xFF336699 comes back as the TColor 0x996633.
TColor FromPixel(QRgb pixel) { return static_cast<TColor>(SwapRB(pixel & 0xFFFFFF)); }

// Returns the image itself when it already has 4-byte RGB32 pixels, so the callers can read scan
// lines as QRgb arrays; any other format is converted first.
QImage As32(const QImage& image) {
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The tone mapping: the high nibble of a channel through a table, the low one by steps of the value.
// The table holds 9 where a 0 would break the otherwise rising curve (a mid-dark channel turning
// almost black).
int ToneOf(int v) {
    // v must lie in 0 to 255 so that v / 16 indexes the table; v = 100 gives 16 * 10 + 6 = 166 and
    // v = 0 gives 123, so results run from 123 up to 247.
    static constexpr int kHigh[16] = {7, 8, 8, 9, 9, 9, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15};
    int low;
    if (v < 20)
        low = 11;
    else if (v < 40)
        low = 4;
    else if (v < 70)
        low = 5;
    else if (v < 90)
        low = 14;
    else if (v < 100)
        low = 13;
    else if (v < 110)
        low = 6;
    else if (v < 130)
        low = 5;
    else if (v < 150)
        low = 13;
    else if (v < 190)
        low = 6;
    else if (v < 210)
        low = 14;
    else
        low = 7;
    return 16 * kHigh[v / 16] + low;
}

// Horizontal centring wins over right alignment; a vertical alignment is honoured only for
// single-line text, multi-line text is always top-aligned and wraps only with DT_WORDBREAK.
int QtFlags(unsigned format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    // Without DT_NOPREFIX a single "&" marks an underlined mnemonic letter and "&&" shows one
    // ampersand.
    if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
    return flags;
}

// A function-local static, so the hash exists before the first registration however early that
// comes; keys are stored upper-cased by the callers.
QHash<QString, QImage>& BitmapResources() {
    static QHash<QString, QImage> resources;
    return resources;
}

}  // namespace

// With DT_CALCRECT nothing is drawn: rect keeps its Left and Top, gets Right and Bottom from the
// measured text, and the height is returned; otherwise the text is drawn into rect and the height
// of the drawn bound is returned.
int DrawTextRect(QPainter& canvas, const QString& text, TRect& rect, unsigned format) {
    const QFontMetrics fm(canvas.font());
    const int flags = QtFlags(format);
    if (format & DT_CALCRECT) {
        QRect bound;
        // Wrapping is measured against the given width only for multi-line text with a positive
        // width; otherwise the text is measured on effectively unlimited lines, so a 0-wide rect
        // still yields the text's natural size.
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && rect.Width() > 0)
            bound = fm.boundingRect(QRect(rect.Left, rect.Top, rect.Width(), INT_MAX / 2), flags, text);
        else
            bound = fm.boundingRect(QRect(rect.Left, rect.Top, INT_MAX / 2, INT_MAX / 2),
                                    flags & ~Qt::TextWordWrap, text);
        // An empty text still measures one line high, as the platform's measuring does.
        const int height = text.isEmpty() ? fm.height() : bound.height();
        // An empty text measures zero wide but one line high.
        rect.Right = rect.Left + (text.isEmpty() ? 0 : bound.width());
        rect.Bottom = rect.Top + height;
        return height;
    }
    QString shown = text;
    // Ellipsis applies only to text that is not wrapped, since wrapped text has no single line to
    // cut.
    if ((format & DT_END_ELLIPSIS) && ((format & DT_SINGLELINE) || !(format & DT_WORDBREAK))) {
        QString plain = text;
        if (!(format & DT_NOPREFIX))
            plain.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&').replace('\x01', '&');
        if (fm.horizontalAdvance(plain) > rect.Width()) {
            shown = fm.elidedText(plain, Qt::ElideRight, std::max(rect.Width(), 0));
            // Every ampersand left in the elided text is doubled again so it is drawn as itself;
            // the elided form shows no mnemonic underline.
            if (!(format & DT_NOPREFIX)) shown.replace('&', QLatin1String("&&"));
        }
    }
    // A rectangle with Right before Left or Bottom before Top is drawn as zero-sized rather than
    // with a negative extent.
    const QRect r(rect.Left, rect.Top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    QRect bound;
    // save and restore keep the clip set here from leaking into the caller's painter.
    canvas.save();
    if (!(format & DT_NOCLIP)) canvas.setClipRect(r, Qt::IntersectClip);
    canvas.drawText(r, flags, shown, &bound);
    canvas.restore();
    return bound.height();
}

bool IsNumberText(const QString& text) {
    // Grouped digits with a decimal comma (or point), a sign before them, an exponent and a unit of
    // up to three characters after them; the blanks include those the formats group digits with.
    static const QRegularExpression number(
        QStringLiteral("^[\\s\\x{00A0}\\x{202F}]*[-+\\x{2212}]?\\d[\\d\\s.,'\\x{00A0}\\x{202F}]*([eE][-+]?"
                       "\\d+)?(\\s?[^\\d\\s]{1,3})?[\\s\\x{00A0}\\x{202F}]*$"));
    // For example "-1 234,5 kg" and "3e5" match, while "abc", "12 abcd" and an empty string do
    // not, since at least one digit is required and a unit has at most three characters.
    return number.match(text).hasMatch();
}

// A negative width means the caller has not measured the text, so it is measured here; text that
// already fits, or that is not a number, is returned with the font unchanged.
TFittedNumber FitNumberText(const QString& text, const QFont& font, int room, int width) {
    if (width < 0) width = QFontMetrics(font).horizontalAdvance(text);
    if (width <= room || !IsNumberText(text)) return {text, font};
    // Sizes in points when the font has them, else in pixels; a step down by a tenth of a point
    // (or a pixel) until it fits or reaches the floor.
    const bool points = font.pointSizeF() > 0;
    const qreal size = points ? font.pointSizeF() : font.pixelSize();
    const qreal step = points ? 0.1 : 1;
    QFont smaller = font;
    // The first try is the size scaled by room / width, or one step smaller if that is less: 10 pt
    // text 80 wide in a room of 50 starts at 6.25 pt, then goes down by 0.1 pt while the size
    // stays at or above size * kNumberFontFloor.
    for (qreal s = std::min(size * room / width, size - step); s >= size * kNumberFontFloor; s -= step) {
        if (points)
            smaller.setPointSizeF(s);
        else
            smaller.setPixelSize(static_cast<int>(s));
        if (QFontMetrics(smaller).horizontalAdvance(text) <= room) return {text, smaller};
    }
    // The marks fill what room there is, one at the least, so a cell never looks empty.
    const int mark = std::max(1, QFontMetrics(font).horizontalAdvance(QChar(kNoRoomMark)));
    // With a mark 6 pixels wide and a room of 20, three marks are shown, never more than
    // kNoRoomMarks.
    const int marks = std::clamp(room / mark, 1, kNoRoomMarks);
    return {QString(marks, QChar(kNoRoomMark)), font};
}

void FillRect(QPainter& canvas, const TRect& rect, TColor color) {
    // Empty rectangles are skipped; Right and Bottom are exclusive, as in TRect::Width.
    if (!rect.IsEmpty()) canvas.fillRect(rect.ToQRect(), ToQColor(color));
}

// The four one-pixel lines lie inside rect, the right and bottom ones at Right - 1 and Bottom - 1.
void FrameRect(QPainter& canvas, const TRect& rect, TColor color) {
    if (rect.IsEmpty()) return;
    const QColor c = ToQColor(color);
    canvas.fillRect(QRect(rect.Left, rect.Top, rect.Width(), 1), c);
    canvas.fillRect(QRect(rect.Left, rect.Bottom - 1, rect.Width(), 1), c);
    canvas.fillRect(QRect(rect.Left, rect.Top, 1, rect.Height()), c);
    canvas.fillRect(QRect(rect.Right - 1, rect.Top, 1, rect.Height()), c);
}

// Raised edges win over sunken ones when both bits are set; the outer edge is drawn first and each
// drawn edge moves r one pixel inwards on the chosen sides.
void DrawEdge(QPainter& canvas, const TRect& rect, unsigned edge, unsigned sides) {
    TRect r = rect;
    // Outer edge first, then the inner one a pixel further in.
    auto draw = [&](TColor topLeft, TColor bottomRight) {
        if (r.IsEmpty()) return;
        const QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
        if (sides & BF_LEFT) canvas.fillRect(QRect(r.Left, r.Top, 1, r.Height()), tl);
        if (sides & BF_TOP) canvas.fillRect(QRect(r.Left, r.Top, r.Width(), 1), tl);
        // Right and bottom lines are drawn after left and top, so the top-right and bottom-left
        // corner pixels take the bottom-right colour.
        if (sides & BF_RIGHT) canvas.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
        if (sides & BF_BOTTOM) canvas.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
        if (sides & BF_LEFT) ++r.Left;
        if (sides & BF_TOP) ++r.Top;
        if (sides & BF_RIGHT) --r.Right;
        if (sides & BF_BOTTOM) --r.Bottom;
    };
    if (edge & BDR_RAISEDOUTER)
        draw(cl3DLight, cl3DDkShadow);
    else if (edge & BDR_SUNKENOUTER)
        draw(clBtnShadow, clBtnHighlight);
    if (edge & BDR_RAISEDINNER)
        draw(clBtnHighlight, clBtnShadow);
    else if (edge & BDR_SUNKENINNER)
        draw(cl3DDkShadow, cl3DLight);
}

// An image of another size is cut to the list's size from its top-left corner rather than scaled;
// clNone keeps every pixel, any other colour turns transparent, and the new image's index is
// returned.
int TImageList::AddMasked(const QImage& image, TColor maskColor) {
    QImage scaled = image.size() == QSize(width_, height_) ? image : image.copy(0, 0, width_, height_);
    images_.push_back(maskColor == clNone ? scaled.convertToFormat(QImage::Format_ARGB32)
                                          : MaskedImage(scaled, maskColor));
    return Count() - 1;
}

void TImageList::Draw(QPainter& canvas, int x, int y, int index) const {
    // An index out of range draws nothing, which lets DrawOverlay pass -1 for an overlay slot that
    // has no image.
    if (index < 0 || index >= Count()) return;
    canvas.drawImage(x, y, images_[index]);
}

void TImageList::Overlay(int imageIndex, int overlay) {
    if (overlay < 0 || overlay >= kOverlayCount) return;
    // Slots out of range are ignored; a slot holds the index of the image drawn over another.
    overlays_[overlay] = imageIndex;
}

int TImageList::OverlayImage(int overlay) const {
    return overlay >= 0 && overlay < kOverlayCount ? overlays_[overlay] : -1;
}

// The overlay image is drawn at the same origin on top of the base image.
void TImageList::DrawOverlay(QPainter& canvas, int x, int y, int index, int overlay) const {
    Draw(canvas, x, y, index);
    Draw(canvas, x, y, OverlayImage(overlay));
}

namespace {

// The small images are drawn here, pixel by pixel, on a key colour that no picture uses.
constexpr QRgb kSmallKey = 0xFFFF00FFu;

// Every small image starts as 16x16 filled with the key colour, so the untouched pixels, corner
// (0, 0) among them, are the ones masked out later.
QImage NewSmallImage() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(kSmallKey);
    return image;
}

// A one-pixel outline and a fill, without smoothing, as every image of the library is drawn.
void SmallRect(QPainter& p, const QRect& r, const QColor& fill, const QColor& outline) {
    p.fillRect(r, outline);
    p.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

// The points are drawn as one closed polygon with a one-pixel outline.
void SmallPolygon(QPainter& p, std::initializer_list<QPoint> points, const QColor& fill,
                  const QColor& outline) {
    p.setPen(outline);
    p.setBrush(fill);
    p.drawPolygon(std::data(points), static_cast<int>(points.size()));
}

}  // namespace

// An unknown index gives a blank image of the key colour only.
QImage SmallImageBitmap(int index) {
    QImage image = NewSmallImage();
    QPainter p(&image);
    // Antialiasing is off so edges never mix with the key colour into tones the mask would not
    // remove.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor black(0, 0, 0), white(255, 255, 255), grey(128, 128, 128), silver(192, 192, 192);
    const QColor red(204, 0, 0), green(0, 144, 0), yellow(255, 214, 0), blue(0, 64, 176), dark(64, 64, 64);
    switch (index) {
        case 0:  // overlay: a link, a white box with an arrow out of it, bottom left
            SmallRect(p, QRect(0, 9, 7, 7), white, black);
            p.fillRect(2, 11, 3, 1, black);
            p.fillRect(4, 11, 1, 3, black);
            p.setPen(black);
            p.drawLine(2, 13, 4, 11);
            break;
        case 1:  // overlay: a red cross, bottom right
            p.setPen(QPen(red, 2));
            p.drawLine(10, 10, 14, 14);
            p.drawLine(10, 14, 14, 10);
            break;
        case 2:  // overlay: a green check mark, bottom right
            p.setPen(QPen(green, 2));
            p.drawLine(9, 12, 11, 14);
            p.drawLine(11, 14, 15, 9);
            break;
        case 3:  // overlay: a padlock, bottom right
            p.setPen(dark);
            p.setBrush(Qt::NoBrush);
            p.drawRect(11, 8, 3, 4);
            SmallRect(p, QRect(9, 11, 7, 5), yellow, dark);
            break;
        case 4:  // a page with a folded corner and lines of text
            SmallPolygon(p, {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}, white, dark);
            p.setPen(dark);
            p.drawLine(10, 1, 10, 4);
            p.drawLine(10, 4, 13, 4);
            for (int y : {6, 8, 10, 12}) p.fillRect(5, y, 6, 1, grey);
            break;
        case 5:  // a folder
            SmallPolygon(p, {{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}, yellow,
                         QColor(160, 120, 0));
            p.fillRect(2, 7, 12, 1, QColor(255, 240, 160));
            break;
        case 6:  // add: a green plus
            p.fillRect(6, 2, 4, 12, green);
            p.fillRect(2, 6, 12, 4, green);
            break;
        case 7:  // remove: a red minus
            p.fillRect(2, 6, 12, 4, red);
            break;
        case 8:  // find: a magnifying glass
            p.setPen(QPen(dark, 2));
            p.setBrush(QColor(200, 228, 255));
            p.drawEllipse(2, 2, 8, 8);
            p.drawLine(10, 10, 14, 14);
            break;
        case 9:  // print: a printer with a sheet
            SmallRect(p, QRect(4, 1, 8, 6), white, dark);
            SmallRect(p, QRect(1, 6, 14, 6), silver, dark);
            p.fillRect(11, 8, 2, 1, green);
            SmallRect(p, QRect(4, 10, 8, 5), white, dark);
            break;
        case 10:  // save: a disk
            SmallRect(p, QRect(1, 1, 14, 14), blue, black);
            p.fillRect(4, 2, 8, 5, white);
            p.fillRect(9, 3, 2, 3, blue);
            p.fillRect(4, 10, 8, 4, silver);
            break;
        case 11:  // warning: a yellow triangle with an exclamation mark
            SmallPolygon(p, {{7, 1}, {8, 1}, {15, 14}, {0, 14}}, yellow, dark);
            p.fillRect(7, 5, 2, 5, black);
            p.fillRect(7, 11, 2, 2, black);
            break;
        case 12:  // information: a blue disc with a white "i"
            p.setPen(blue);
            p.setBrush(blue);
            p.drawEllipse(1, 1, 13, 13);
            p.fillRect(7, 3, 2, 2, white);
            p.fillRect(7, 6, 2, 6, white);
            break;
        default:
            break;
    }
    return image;
}

// Built once on the first call by a static initialiser; each image is masked by the colour of its
// pixel (0, 0) and registered under VN_SMALL_IMAGE followed by its index in two digits, such as
// VN_SMALL_IMAGE07.
const TImageList& SmallImages() {
    static const TImageList* list = [] {
        auto* images = new TImageList(16, 16);
        for (int i = 0; i < kSmallImageCount; ++i) {
            const QImage image = SmallImageBitmap(i);
            images->AddMasked(image, FromPixel(image.pixel(0, 0)));
            RegisterBitmapResource(QStringLiteral("VN_SMALL_IMAGE%1").arg(i, 2, 10, QLatin1Char('0')), image);
        }
        // Overlay slot i points at image i, so the first images of the list serve as the overlays.
        for (int i = 0; i < TImageList::kOverlayCount; ++i) images->Overlay(i, i);
        return images;
    }();
    return *list;
}

namespace {

// A cursor drawn as a cross with a small arrow beside it, pointing down, right or nowhere.
QCursor MakeSelectCursor(int id) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A white rectangle one pixel larger is filled first, so the black line keeps a white border
    // on any background.
    auto outlined = [&](const QRect& r) {
        p.fillRect(r.adjusted(-1, -1, 1, 1), Qt::white);
        p.fillRect(r, Qt::black);
    };
    outlined(QRect(7, 0, 1, 15));
    outlined(QRect(0, 7, 15, 1));
    // crVnSelectColumn adds a triangle pointing down, crVnSelectRow one pointing right, and
    // crVnSelect gets the bare cross.
    if (id == crVnSelectColumn) {
        const QPoint pts[] = {{16, 4}, {24, 4}, {20, 10}};
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(pts, 3);
    } else if (id == crVnSelectRow) {
        const QPoint pts[] = {{16, 2}, {16, 10}, {22, 6}};
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(pts, 3);
    }
    p.end();
    return QCursor(QPixmap::fromImage(image), 7, 7);
}

// The link cursor: the arrow with a small chain link beside it, for buttons that act as links.
QCursor MakeLinkCursor() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 7);
    p.setBrush(Qt::NoBrush);
    for (const QRect& r : {QRect(13, 13, 7, 5), QRect(18, 16, 7, 5)}) {
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.setPen(Qt::black);
        p.drawRect(r);
    }
    p.end();
    return QCursor(QPixmap::fromImage(image), 0, 0);
}

}  // namespace

// Built cursors are cached per id for the process; an unknown id answers the standard arrow and is
// not cached. QPixmap is involved, so calls belong on the GUI thread.
QCursor ScreenCursor(int id) {
    static QHash<int, QCursor> cursors;
    auto it = cursors.find(id);
    if (it != cursors.end()) return *it;
    switch (id) {
        case crVnSelect:
        case crVnSelectColumn:
        case crVnSelectRow:
            return *cursors.insert(id, MakeSelectCursor(id));
        case crVnLinkSelect:
            return *cursors.insert(id, MakeLinkCursor());
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

// Answers the bit's value before it was flipped.
bool BitToggle(uint32_t& value, int bit) {
    const bool old = BitTest(value, bit);
    BitSet(value, bit, !old);
    return old;
}

// A zero or negative count writes nothing.
void FillInts(int* buffer, int count, int value) { std::fill(buffer, buffer + std::max(count, 0), value); }

// Swaps bytes 0 and 2 and keeps bytes 1 and 3, so 0x00112233 becomes 0x00332211; applying it twice
// gives the input back.
uint32_t SwapRB(uint32_t color) {
    return (color & 0xFF00FF00u) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}

// w weighs b against a per channel, with w in 0 to 255; w = 128 with channels 200 (a) and 100 (b)
// gives (127 * 200 + 128 * 100) / 256 = 149. The top byte of the result stays zero.
uint32_t BlendColors(uint32_t a, uint32_t b, int w) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        result |= ((((255 - w) * ca + w * cb) / 256) & 0xFF) << shift;
    }
    return result;
}

// Each of the three low channels is the truncated mean of the eight inputs; the top byte of the
// result is zero.
uint32_t Average8(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t c5, uint32_t c6, uint32_t c7,
                  uint32_t c8) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((c1 >> shift) & 0xFF) + ((c2 >> shift) & 0xFF) + ((c3 >> shift) & 0xFF) +
                             ((c4 >> shift) & 0xFF) + ((c5 >> shift) & 0xFF) + ((c6 >> shift) & 0xFF) +
                             ((c7 >> shift) & 0xFF) + ((c8 >> shift) & 0xFF);
        result |= (sum / 8) << shift;
    }
    return result;
}

// With an overlay, overlay pixels of the key colour let the source show through and the others are
// blended with the source; without one, blendColor is blended into every source pixel that is not
// the key colour. weight is the source's share, so 255 keeps the source almost unchanged and 0
// gives mostly the other colour.
void BlendBitmap(const QImage& source, const QImage* overlay, QImage& dest, int weight, TColor keyColor,
                 TColor blendColor) {
    const QImage src = As32(source);
    const QImage ovl = overlay ? As32(*overlay) : QImage();
    QSize size = src.size();
    // The result covers only the area both images share.
    if (overlay) size = size.boundedTo(ovl.size());
    QImage out(size, QImage::Format_RGB32);
    const uint32_t key = ToPixel(keyColor) & 0xFFFFFF;
    const uint32_t blend = ToPixel(blendColor) & 0xFFFFFF;
    for (int y = 0; y < size.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        const auto* o = overlay ? reinterpret_cast<const QRgb*>(ovl.constScanLine(y)) : nullptr;
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const uint32_t sp = s[x] & 0xFFFFFF;
            uint32_t r;
            if (o) {
                const uint32_t op = o[x] & 0xFFFFFF;
                r = op == key ? sp : BlendColors(op, sp, weight);
            } else {
                r = sp == key ? sp : BlendColors(blend, sp, weight);
            }
            d[x] = 0xFF000000u | r;
        }
    }
    dest = out;
}

// A transparentColor of 0xFFFFFF means the key is read from the source's pixel (0, 0). Effects not
// listed below leave an RGB32 copy of the source.
void ApplyEffect(const QImage& source, QImage& dest, TVnEffect effect, TColor transparentColor) {
    const QImage src = As32(source);
    if (src.isNull()) {
        dest = source;
        return;
    }
    const int w = src.width(), h = src.height();
    const uint32_t transparent =
        transparentColor == 0xFFFFFF ? (src.pixel(0, 0) & 0xFFFFFF) : (ToPixel(transparentColor) & 0xFFFFFF);
    QImage out(src.size(), QImage::Format_RGB32);
    auto px = [&](int x, int y) { return reinterpret_cast<const QRgb*>(src.constScanLine(y))[x]; };
    switch (effect) {
        // The silhouette moves one pixel down and right while the image is drawn one pixel up and
        // left, so the shadow shows two pixels below and right of the shape, and the image's top
        // row and left column are cut off.
        case TVnEffect::Shadow: {
            out.fill(0xFF000000u | transparent);
            QPainter p(&out);
            QRegion region = RegionFromBitmap(src, FromPixel(transparent));
            region.translate(1, 1);
            for (const QRect& r : region) p.fillRect(r, QColor::fromRgb(ToPixel(0x9D8D88)));
            p.drawImage(-1, -1, MaskedImage(src, FromPixel(transparent)));
            dest = out;
            return;
        }
        case TVnEffect::Tone:
        case TVnEffect::RedKeep:
        case TVnEffect::Selected:
        case TVnEffect::Copy:
        case TVnEffect::Invert:
        case TVnEffect::Hatch:
        case TVnEffect::Smooth:
            break;
        default:
            dest = src;
            return;
    }
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = px(x, y);
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            switch (effect) {
                case TVnEffect::RedKeep:
                    // Any pixel whose red is 174 or less turns grey 120 in all channels; only
                    // strongly red pixels keep their colour.
                    if (r <= 174) r = g = b = 120;
                    break;
                case TVnEffect::Selected:
                    r /= 2;
                    g /= 2;
                    // Only blue 0 and blue 255 are remapped; other blue values stay as they were.
                    if (b == 0)
                        b = 66;
                    else if (b == 255)
                        b = 189;
                    break;
                case TVnEffect::Copy:
                    break;
                case TVnEffect::Invert:
                    r = 255 - r;
                    g = 255 - g;
                    b = 255 - b;
                    break;
                case TVnEffect::Tone:
                    r = ToneOf(r);
                    g = ToneOf(g);
                    b = ToneOf(b);
                    break;
                case TVnEffect::Hatch: {
                    const int tr = qRed(transparent), tg = qGreen(transparent), tb = qBlue(transparent);
                    // A pixel keeps its colour when any channel equals the key's or when x + y is
                    // odd, so the rest of the image is covered in a checkerboard of one fixed
                    // colour.
                    if (!(b == tb || g == tg || r == tr || (x + y) % 2 == 1)) {
                        r = 8;
                        g = 36;
                        b = 107;
                    }
                    break;
                }
                case TVnEffect::Smooth: {
                    // Neighbours are read from the source, not from pixels already written, and
                    // clamped at the edges, so a corner pixel counts itself twice in the
                    // five-value mean.
                    const QRgb up = px(x, std::max(y - 1, 0)), down = px(x, std::min(y + 1, h - 1));
                    const QRgb left = px(std::max(x - 1, 0), y), right = px(std::min(x + 1, w - 1), y);
                    r = (r + qRed(up) + qRed(down) + qRed(left) + qRed(right)) / 5;
                    g = (g + qGreen(up) + qGreen(down) + qGreen(left) + qGreen(right)) / 5;
                    b = (b + qBlue(up) + qBlue(down) + qBlue(left) + qBlue(right)) / 5;
                    break;
                }
                default:
                    break;
            }
            d[x] = qRgb(r, g, b);
        }
    }
    dest = out;
}

QRegion EmptyRegion() { return QRegion(); }

// Each run of non-key pixels in a row becomes one rectangle one pixel high: a row key, X, X, key,
// X gives (1, y, 2, 1) and (4, y, 1, 1). An empty image gives an empty region.
QRegion RegionFromBitmap(const QImage& bitmap, TColor transparentColor) {
    const QImage img = As32(bitmap);
    const uint32_t transparent = ToPixel(transparentColor) & 0xFFFFFF;
    QRegion result;
    std::vector<QRect> batch;
    batch.reserve(2000);
    auto flushBatch = [&] {
        QRegion part;
        part.setRects(batch.data(), static_cast<int>(batch.size()));
        result = result.united(part);
        batch.clear();
    };
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && (line[x] & 0xFFFFFF) == transparent) ++x;
            const int start = x;
            while (x < img.width() && (line[x] & 0xFFFFFF) != transparent) ++x;
            if (x > start) {
                batch.emplace_back(start, y, x - start, 1);
                // Rectangles are merged in batches of 2000 through setRects and united, rather
                // than one union per run.
                if (batch.size() == 2000) flushBatch();
            }
        }
    }
    if (!batch.empty()) flushBatch();
    return result;
}

// The region, moved by offset, is filled with shadowColor on a copy of the bitmap and softened by
// passes + 1 rounds of eight-neighbour averaging inside the moved region; the result is blended
// back through BlendBitmap, where work pixels equal to keyColor leave the bitmap as it was.
void DrawSoftShadow(QImage& bitmap, const QRegion& region, TColor keyColor, TColor shadowColor, int passes,
                    int weight, QPoint offset, bool excludeRegion) {
    QRegion moved = region.translated(offset);
    QRect box = moved.boundingRect().adjusted(-1, -1, 1, 1);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        box = box.intersected(QRect(QPoint(0, 0), screen->size()));
    box = box.united(QRect(QPoint(0, 0), bitmap.size())).intersected(QRect(QPoint(0, 0), bitmap.size()));
    QImage work(bitmap.size(), QImage::Format_RGB32);
    {
        QPainter p(&work);
        p.drawImage(0, 0, bitmap);
        for (const QRect& r : moved) p.fillRect(r, QColor::fromRgb(ToPixel(shadowColor)));
    }
    const int w = work.width(), h = work.height();
    for (int pass = 0; pass <= passes; ++pass) {
        // Each round reads a snapshot of the previous round, so pixels changed earlier in the same
        // round do not feed their neighbours.
        const QImage prev = work.copy();
        auto at = [&](int x, int y) {
            return reinterpret_cast<const QRgb*>(
                prev.constScanLine(std::clamp(y, 0, h - 1)))[std::clamp(x, 0, w - 1)];
        };
        for (const QRect& r : moved) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (y < 0 || y >= h) continue;
                auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
                for (int x = std::max(r.left(), 0); x <= std::min(r.right(), w - 1); ++x) {
                    // With excludeRegion, pixels covered by the unmoved region are skipped so the
                    // shape itself is not blurred.
                    if (excludeRegion && region.contains(QPoint(x, y))) continue;
                    line[x] = 0xFF000000u | Average8(at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1),
                                                     at(x - 1, y), at(x + 1, y), at(x - 1, y + 1),
                                                     at(x, y + 1), at(x + 1, y + 1));
                }
            }
        }
    }
    QImage blended;
    BlendBitmap(bitmap, &work, blended, weight, keyColor, shadowColor);
    // The blend is always RGB32, so it is converted back to keep the caller's bitmap format.
    bitmap = blended.convertToFormat(bitmap.format());
}

// Pixels equal to the key colour become fully transparent zero pixels; all others keep their
// colour.
QImage MaskedImage(const QImage& image, TColor transparentColor) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const uint32_t key = ToPixel(transparentColor) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}

void DrawBitmap(QPainter& canvas, const QImage& bitmap, const TRect& rect, bool stretch, bool transparent) {
    // A transparent bitmap drops the colour of its bottom-left pixel, as the platform's bitmaps do.
    const QImage img = transparent && !bitmap.isNull()
                           ? MaskedImage(bitmap, FromPixel(bitmap.pixel(0, bitmap.height() - 1)))
                           : bitmap;
    // stretch scales the image into rect; otherwise it is drawn at rect's top-left at its own
    // size.
    if (stretch)
        canvas.drawImage(rect.ToQRect(), img);
    else
        canvas.drawImage(rect.Left, rect.Top, img);
}

void DrawTransparent(QPainter& canvas, const QImage& bitmap, const TRect& rect, bool stretch,
                     TColor transparentColor) {
    if (bitmap.isNull()) return;
    // 0xFFFFFF asks for the key from the bitmap's bottom-left pixel, as DrawBitmap uses.
    const TColor key =
        transparentColor == 0xFFFFFF ? FromPixel(bitmap.pixel(0, bitmap.height() - 1)) : transparentColor;
    const QImage img = MaskedImage(bitmap, key);
    if (stretch)
        canvas.drawImage(rect.ToQRect(), img);
    else
        canvas.drawImage(rect.Left, rect.Top, img);
}

void DrawGlyph(QPainter& canvas, TVnGlyph kind, int x, int y, TColor color, int size) {
    // c is the triangles' half size: 2 for size 1, 4 for size 2 and 3 for any other; with size 0
    // an upward triangle at (0, 0) is (0, 3), (6, 3), (3, 0).
    const int c = size == 1 ? 2 : size == 2 ? 4 : 3;
    std::vector<QPoint> pts;
    switch (kind) {
        case TVnGlyph::gkCheck:
            // The check mark has points only for sizes 0 and 1; other sizes leave pts empty and
            // nothing is drawn.
            if (size == 0)
                pts = {{x, y + 2}, {x + 2, y + 4}, {x + 6, y}, {x + 6, y + 2}, {x + 2, y + 6}, {x, y + 4}};
            else if (size == 1)
                pts = {{x, y + 1}, {x + 2, y + 3}, {x + 5, y}, {x + 5, y + 2}, {x + 2, y + 5}, {x, y + 3}};
            break;
        case TVnGlyph::gkTriangleUp:
            pts = {{x, y + c}, {x + 2 * c, y + c}, {x + c, y}};
            break;
        case TVnGlyph::gkTriangleDown:
            pts = {{x, y}, {x + c, y + c}, {x + 2 * c, y}};
            break;
        case TVnGlyph::gkTriangleLeft:
            pts = {{x, y + c}, {x + c, y + 2 * c}, {x + c, y}};
            break;
        case TVnGlyph::gkTriangleRight:
            pts = {{x, y}, {x, y + 2 * c}, {x + c, y + c}};
            break;
        case TVnGlyph::gkArrowDown:
            pts = {{x, y + 4},     {x + 3, y + 4}, {x + 3, y},    {x + 5, y},
                   {x + 5, y + 4}, {x + 8, y + 4}, {x + 4, y + 8}};
            break;
        case TVnGlyph::gkArrowUp:
            pts = {{x, y + 4},     {x + 3, y + 4}, {x + 3, y + 8}, {x + 5, y + 8},
                   {x + 5, y + 4}, {x + 8, y + 4}, {x + 4, y}};
            break;
        case TVnGlyph::gkArrowLeft:
            pts = {{x, y + 4},     {x + 4, y + 8}, {x + 4, y + 5}, {x + 8, y + 5},
                   {x + 8, y + 3}, {x + 4, y + 3}, {x + 4, y}};
            break;
        case TVnGlyph::gkArrowRight:
            pts = {{x, y + 3},     {x, y + 5}, {x + 4, y + 5}, {x + 4, y + 8},
                   {x + 8, y + 4}, {x + 4, y}, {x + 4, y + 3}};
            break;
        case TVnGlyph::gkPlus:
            pts = {{x, y + 2},     {x + 2, y + 2}, {x + 2, y + 4}, {x + 2, y + 2},
                   {x + 4, y + 2}, {x + 2, y + 2}, {x + 2, y},     {x + 2, y + 2}};
            break;
        case TVnGlyph::gkMinus:
            pts = {{x, y + 2}, {x + 4, y + 2}};
            break;
        default:
            return;
    }
    // Arrows have a fixed 9x9 shape and are skipped for size 3 and up; the comparison goes by the
    // enum's order, so any glyph declared after gkArrowDown is skipped there too.
    if (pts.empty() || (kind >= TVnGlyph::gkArrowDown && size >= 3)) return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // Pen and brush share the colour so the polygon's outline belongs to the solid shape.
    canvas.setPen(QPen(ToQColor(color), 1));
    canvas.setBrush(ToQColor(color));
    canvas.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    canvas.restore();
}

void DrawCellFrame(QPainter& canvas, const TRect& rect, TCellFrameStyle style, TCellFrameState state,
                   TColor color) {
    // Only the Pressed state gives the sunken look; every other state draws as released.
    const bool pressed = state == TCellFrameState::Pressed;
    switch (style) {
        case TCellFrameStyle::Edge3D:
            if (!pressed) {
                DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_RECT);
            } else {
                // A pressed Edge3D draws the dark inner edge on the bottom and right and the outer
                // sunken edge on the top and left.
                DrawEdge(canvas, rect, BDR_SUNKENINNER, BF_BOTTOM | BF_RIGHT);
                DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_TOP | BF_LEFT);
            }
            break;
        case TCellFrameStyle::ThinEdge:
            DrawEdge(canvas, rect, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            break;
        case TCellFrameStyle::Single: {
            FrameRect(canvas, rect, color);
            // The extra line is grey when the frame colour is silver, so the two never blend into
            // one.
            const QColor line = ToQColor(ColorToRGB(color) == clSilver ? clGray : clSilver);
            canvas.save();
            canvas.setRenderHint(QPainter::Antialiasing, false);
            canvas.setPen(QPen(line, 1));
            // The line runs outside the frame's right and bottom edge, where the next cell's line would be.
            const QPoint pts[] = {{rect.Left, rect.Bottom},
                                  {rect.Right, rect.Bottom},
                                  {rect.Right, rect.Top - 1},
                                  {rect.Left, rect.Top - 1}};
            // The polyline also runs along Top - 1, one row above the frame, so three sides of the
            // line lie outside it.
            canvas.drawPolyline(pts, 4);
            canvas.restore();
            break;
        }
        case TCellFrameStyle::InnerEdge:
            // The thin edge is drawn one pixel inside rect, leaving a one-pixel gap to the cell's
            // border.
            DrawCellFrame(canvas, rect.Inflated(-1, -1), TCellFrameStyle::ThinEdge, state, color);
            break;
    }
}

// The band is rect minus rect shrunk by width. With both rectangles their bands are XOR-ed, so
// pixels both frames cover are left alone; since drawing with XOR twice restores the pixels, one
// call with the old and new rectangles moves a frame drawn before.
void DrawDragFrame(QPainter& canvas, const TRect* rect1, const TRect* rect2, int width) {
    auto band = [width](const TRect* r) {
        if (!r) return QRegion();
        return QRegion(r->ToQRect()).subtracted(QRegion(r->Inflated(-width, -width).ToQRect()));
    };
    QRegion region = rect1 && rect2 ? band(rect1).xored(band(rect2)) : band(rect1 ? rect1 : rect2);
    canvas.save();
    canvas.setClipRegion(region, Qt::IntersectClip);
    canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    canvas.fillRect(region.boundingRect(), QColor(0x99, 0x99, 0x99));
    canvas.restore();
}

// count only reserves space; lines are added with LineBatchAdd and all drawn by LineBatchDraw in
// one call with the colour set here.
void LineBatchInit(TLineBatch& batch, int count, TColor color) {
    batch.Lines.clear();
    batch.Lines.reserve(std::max(count, 0));
    batch.Color = color;
}

void LineBatchAdd(TLineBatch& batch, int x1, int y1, int x2, int y2) {
    batch.Lines.emplace_back(x1, y1, x2, y2);
}

void LineBatchDraw(QPainter& canvas, const TLineBatch& batch, QPainter::CompositionMode rasterOp) {
    if (batch.Lines.empty()) return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // The raster operation applies only inside save and restore, so the caller's composition mode
    // comes back.
    canvas.setCompositionMode(rasterOp);
    canvas.setPen(QPen(ToQColor(batch.Color), 1, Qt::SolidLine, Qt::FlatCap));
    canvas.drawLines(batch.Lines.data(), static_cast<int>(batch.Lines.size()));
    canvas.restore();
}

// Clears the lines and releases their memory; the batch can be started again with LineBatchInit.
void LineBatchFree(TLineBatch& batch) {
    batch.Lines.clear();
    batch.Lines.shrink_to_fit();
}

// The top-left is first pulled inside the desktop; a box of width x height that would cross the
// bottom or right edge is moved back by its size plus offset. Bit 1 of the result means a vertical
// move, 2 a horizontal one, and rect keeps its own size.
int FitToScreen(TRect& rect, int width, int height, QPoint offset, const TRect& desktop) {
    int result = 0;
    const int l = rect.Left, t = rect.Top;
    int top = std::max(t, desktop.Top);
    if (top + height > desktop.Bottom) {
        // With desktop bottom 768, height 100 and offset.y 20, a top of 700 gives 800 > 768, so
        // top becomes 768 - 100 - 20 = 648 and the result is 1.
        top = desktop.Bottom - height - offset.y();
        result = 1;
    }
    int left = std::max(l, desktop.Left);
    if (left + width > desktop.Right) {
        left = desktop.Right - width - offset.x();
        result += 2;
    }
    rect.Right += left - rect.Left;
    rect.Bottom += top - rect.Top;
    rect.Left = left;
    rect.Top = top;
    return result;
}

int FitToScreen(TRect& rect, int width, int height, QPoint offset) {
    TRect desktop{0, 0, 1024, 768};
    // virtualGeometry spans all screens of the desktop; without any screen a 1024x768 desktop is
    // assumed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        desktop = TRect::FromQRect(screen->virtualGeometry());
    return FitToScreen(rect, width, height, offset, desktop);
}

int TextHeight(const QFont& font, const QString& text, QPainter* canvas) {
    // A painter's font wins over the font argument.
    const QFontMetrics fm(canvas ? canvas->font() : font);
    // Empty or single-line text is one line of the font high; text with line breaks is measured
    // unwrapped.
    if (text.isEmpty() || !text.contains('\n')) return fm.height();
    return fm.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), 0, text).height();
}

// Must run on the GUI thread; it waits 20 ms so pending update requests can queue, then delivers
// them for every object at once.
void ProcessPaintMessages() {
    QThread::msleep(20);
    // Only the pending repaints are delivered; input waits for the real message loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

QString RecordWord(int n) {
    // Czech takes the form from the whole number, not from its last digit: 1 záznam, 2 to 4 záznamy,
    // 0 and from 5 on (21 and 22 too) záznamů.
    if (n == 1) return kRecordOne;
    if (n >= 2 && n <= 4) return kRecordFew;
    return kRecordMany;
}

// Names are case-insensitive because they are stored and looked up upper-cased; a second image
// under the same name replaces the first.
void RegisterBitmapResource(const QString& name, const QImage& image) {
    BitmapResources().insert(name.toUpper(), image);
}

// An unknown name answers a null QImage, which the markup's image tags treat as nothing to draw.
QImage LoadBitmapResource(const QString& name) { return BitmapResources().value(name.toUpper()); }

namespace {

// One run of the markup renderer: the current position, the line being built and the totals.
class MarkupRun {
public:
    // The canvas font at the start is kept so /f0 and /s{0} can return to it.
    MarkupRun(QPainter& canvas, const QString& text, const TRect& rect, bool draw, unsigned format,
              const TImageList* images)
        : canvas_(canvas),
          text_(text),
          rect_(rect),
          draw_(draw),
          format_(format),
          images_(images),
          startFont_(canvas.font()),
          font_(startFont_),
          x_(rect.Left) {}

    QPoint Run();

private:
    int LineTop() const { return rect_.Top + total_; }
    int Right() const { return draw_ ? rect_.Right : INT_MAX / 4; }
    void AddChar(QChar ch);
    void Flush();
    void EndLine();
    void SetFont() { canvas_.setFont(font_); }
    bool ParseTag(int& i);
    // Reads the parameters after a tag letter; answers false when no "{" or "," follows.
    bool ParseParams(int& p, QString& first, QString& second);
    void SetSize(const QString& param);
    void Offset(QChar kind, const QString& param);
    void Image(QChar kind, const QString& param, const QString& second);
    void DrawPrepared(const QImage& image);

    QPainter& canvas_;
    // A reference to the caller's text, so a run must not outlive the string it was built with.
    const QString& text_;
    const TRect rect_;
    const bool draw_;
    const unsigned format_;
    const TImageList* images_;
    const QFont startFont_;
    QFont font_;
    // Characters not yet measured or drawn, all in the current font.
    QString pending_;
    // x_ is where the next piece starts; yOffset_ shifts the current line down from /oh; total_
    // sums finished lines and widest_ holds the widest one.
    int x_;
    int yOffset_ = 0;
    int lineHeight_ = 0;
    int lineWidth_ = 0;
    int total_ = 0;
    int widest_ = 0;
    bool lineHasChar_ = false;
    // Set when an image decides the line's height, so the first character's font height is not
    // added on top.
    bool heightFromImage_ = false;
};

// Only the first character of a line adds the font's height; a larger font set later in the line
// does not raise it.
void MarkupRun::AddChar(QChar ch) {
    if (!lineHasChar_) {
        if (!heightFromImage_) lineHeight_ += QFontMetrics(font_).height();
        lineHasChar_ = true;
    }
    pending_ += ch;
}

void MarkupRun::Flush() {
    if (pending_.isEmpty()) return;
    int width = 0;
    // When measuring, word-wrapped text is measured up to the right edge and its height replaces
    // the line height; otherwise the width is the advance plus one pixel.
    if (!draw_) {
        if (format_ & DT_WORDBREAK) {
            TRect m{x_, LineTop() + yOffset_, rect_.Right > x_ ? rect_.Right : INT_MAX / 4, INT_MAX / 4};
            DrawTextRect(canvas_, pending_, m, format_ | DT_CALCRECT);
            width = m.Width();
            lineHeight_ = m.Height();
        } else {
            width = QFontMetrics(font_).horizontalAdvance(pending_) + 1;
        }
    } else {
        if (x_ >= rect_.Right) {
            // Text past the right edge is dropped without moving on, so nothing wraps back in.
            pending_.clear();
            return;
        }
        TRect r{x_, LineTop() + yOffset_, rect_.Right, rect_.Bottom};
        TRect m = r;
        // The piece is measured and then drawn clipped from x_ to the rectangle's right and
        // bottom, so x_ advances by its width.
        DrawTextRect(canvas_, pending_, m, format_ | DT_CALCRECT);
        DrawTextRect(canvas_, pending_, r, format_);
        width = m.Width();
    }
    x_ += width;
    lineWidth_ += width;
    pending_.clear();
}

// Flushes the pending text before counting the line, then returns to the left edge with no
// vertical shift.
void MarkupRun::EndLine() {
    Flush();
    total_ += lineHeight_;
    widest_ = std::max(widest_, lineWidth_);
    x_ = rect_.Left;
    yOffset_ = 0;
    lineHeight_ = lineWidth_ = 0;
    lineHasChar_ = heightFromImage_ = false;
}

// A parameter starts after "{" or ","; leading blanks, commas and braces are skipped and it ends
// at "," or "}". "{12,3}" gives "12" and "3" and leaves p after the brace.
bool MarkupRun::ParseParams(int& p, QString& first, QString& second) {
    const int n = static_cast<int>(text_.size());
    first.clear();
    second.clear();
    if (p >= n || (text_[p] != '{' && text_[p] != ',')) return false;
    auto one = [&](QString& value) {
        ++p;  // the mark
        while (p < n && (text_[p] == ' ' || text_[p] == ',' || text_[p] == '}')) ++p;
        const int start = p;
        while (p < n && text_[p] != ',' && text_[p] != '}') ++p;
        // The parameter buffer holds 999 characters; the rest of a longer one is dropped.
        value = text_.mid(start, std::min(p - start, 999));
    };
    one(first);
    if (p < n && text_[p] == ',') {
        one(second);
        if (p < n && (text_[p] == ',' || text_[p] == '}')) ++p;
    } else if (p < n) {
        ++p;  // the closing brace
    }
    return true;
}

// "+2" and "-2" are relative, "0" returns to the starting size and other numbers are absolute;
// unparsable or non-positive sizes are ignored. Points or pixels follow the starting font, so a 10
// pt font with "+2" becomes 12 pt.
void MarkupRun::SetSize(const QString& param) {
    const QString v = param.trimmed();
    bool ok = false;
    const bool points = startFont_.pointSize() > 0;
    const int current = points ? font_.pointSize() : font_.pixelSize();
    int size = current;
    if (v.startsWith('+') || v.startsWith('-')) {
        const int delta = v.toInt(&ok);
        if (ok) size = current + delta;
    } else if (v == QLatin1String("0")) {
        size = points ? startFont_.pointSize() : startFont_.pixelSize();
        ok = true;
    } else {
        size = v.toInt(&ok);
    }
    if (!ok || size <= 0) return;
    if (points)
        font_.setPointSize(size);
    else
        font_.setPixelSize(size);
    SetFont();
}

// A number moves by that many pixels; any other text moves by that text's width plus one (w, W) or
// by one font height (h, H).
void MarkupRun::Offset(QChar kind, const QString& param) {
    bool ok = false;
    int amount = param.trimmed().toInt(&ok);
    if (!ok) {
        const QFontMetrics fm(font_);
        amount = (kind == 'w' || kind == 'W') ? fm.horizontalAdvance(param) + 1 : fm.height();
    }
    // w moves right and W left, changing the line's width; h moves the rest of the line down and H
    // up, changing its height.
    switch (kind.unicode()) {
        case 'w':
            x_ += amount;
            lineWidth_ += amount;
            break;
        case 'W':
            x_ -= amount;
            lineWidth_ -= amount;
            break;
        case 'h':
            yOffset_ += amount;
            lineHeight_ += amount;
            break;
        case 'H':
            yOffset_ -= amount;
            lineHeight_ -= amount;
            break;
        default:
            break;
    }
}

// The image is laid on the brush colour (white without a brush) and that colour is masked, so
// image pixels of the brush colour also turn transparent.
void MarkupRun::DrawPrepared(const QImage& image) {
    // Prepared on the brush colour, so that colour is what turns transparent.
    const TColor back =
        FromQColor(canvas_.brush().style() == Qt::NoBrush ? QColor(Qt::white) : canvas_.brush().color());
    QImage work(image.size(), QImage::Format_RGB32);
    work.fill(QColor::fromRgb(ToPixel(back)));
    {
        QPainter p(&work);
        p.drawImage(0, 0, image);
    }
    canvas_.drawImage(x_, LineTop() + yOffset_, MaskedImage(work, back));
}

// A parameter starting with a digit picks an image from the list; anything else names a registered
// bitmap, masked by its pixel (0, 0). A bad index or unknown name adds nothing and does not move
// x_.
void MarkupRun::Image(QChar kind, const QString& param, const QString& second) {
    const bool fromList = images_ && !param.isEmpty() && param[0].isDigit();
    QImage image;
    int width = 0, height = 0;
    if (fromList) {
        const int index = param.toInt();
        if (index < 0 || index >= images_->Count()) return;
        image = images_->Image(index);
        width = images_->Width();
        height = images_->Height();
    } else {
        const QImage named = LoadBitmapResource(param.trimmed());
        // A bitmap that cannot be had is left out, as if the tag were not there.
        if (named.isNull()) return;
        image = MaskedImage(named, FromPixel(named.pixel(0, 0)));
        width = image.width();
        height = image.height();
    }
    // /ip lets a taller image set the line height; other image kinds leave it to the text.
    if (kind == 'p' && height > lineHeight_) {
        lineHeight_ = height;
        heightFromImage_ = true;
    }
    // Drawing is skipped in measuring mode or past the right edge, but x_ always advances by the
    // image's width so both modes agree.
    if (draw_ && x_ < rect_.Right) {
        std::optional<TVnEffect> effect;
        switch (kind.unicode()) {
            case 's':
                effect = TVnEffect::Selected;
                break;
            case 'n':
                effect = TVnEffect::Invert;
                break;
            case 'h':
                effect = TVnEffect::Hatch;
                break;
            case 'x':
                effect = TVnEffect::Shadow;
                break;
            default:
                break;
        }
        // /id fades the image towards its own corner colour; the weight comes from the second
        // parameter and defaults to 125.
        if (kind == 'd') {
            bool ok = false;
            int weight = second.trimmed().toInt(&ok);
            if (!ok) weight = 125;
            QImage opaque(image.size(), QImage::Format_RGB32);
            // The background takes the image's corner pixel, forced opaque, so the blend's key
            // colour matches the corner.
            opaque.fill(image.pixel(0, 0) | 0xFF000000u);
            {
                QPainter p(&opaque);
                p.drawImage(0, 0, image);
            }
            const TColor corner = FromPixel(opaque.pixel(0, 0));
            QImage blended;
            BlendBitmap(opaque, nullptr, blended, weight, corner, corner);
            DrawPrepared(MaskedImage(blended, corner));
        } else if (effect) {
            const TColor back = FromQColor(canvas_.brush().color());
            QImage work(image.size(), QImage::Format_RGB32);
            work.fill(QColor::fromRgb(ToPixel(back)));
            {
                QPainter p(&work);
                p.drawImage(0, 0, image);
            }
            QImage out;
            ApplyEffect(work, out, *effect, back);
            DrawPrepared(MaskedImage(out, back));
        } else if (fromList) {
            // A plain list image first fills its column with the brush from the line's top to the
            // rectangle's bottom, then draws the image and, if the second parameter is a number,
            // that overlay slot's image on top.
            canvas_.fillRect(QRect(x_, LineTop(), width, std::max(rect_.Bottom - LineTop(), 0)),
                             canvas_.brush());
            canvas_.drawImage(x_, LineTop(), image);
            bool ok = false;
            const int overlay = second.trimmed().toInt(&ok);
            if (ok) images_->Draw(canvas_, x_, LineTop(), images_->OverlayImage(overlay));
        } else {
            DrawPrepared(image);
        }
    }
    x_ += width;
    lineWidth_ += width;
}

// i points at the slash; a known tag consumes its parameters and moves i past them, an unknown one
// answers false so the caller treats the slash as text.
bool MarkupRun::ParseTag(int& i) {
    const int n = static_cast<int>(text_.size());
    if (i + 1 >= n) return false;
    const QChar tag = text_[i + 1];
    const QChar next = i + 2 < n ? text_[i + 2] : QChar();
    int p = i + 2;
    QString first, second;
    switch (tag.unicode()) {
        case '#':
            EndLine();
            break;
        case 'b':
        case 'u':
        case 'i':
        case 's': {
            // /i followed by one of these letters is an image tag, such as /is{3}, and not an
            // italic switch.
            if (tag == 'i' && QStringLiteral("mpsnhxd").contains(next) && !next.isNull()) {
                Flush();
                p = i + 3;
                if (!ParseParams(p, first, second)) {
                    // An image tag with nothing to show turns italic on and shows its letter.
                    font_.setItalic(true);
                    SetFont();
                    AddChar(next);
                    break;
                }
                Image(next, first, second);
                break;
            }
            if (tag == 's' && (next == '{' || next == ',')) {
                Flush();
                ParseParams(p, first, second);
                SetSize(first);
                break;
            }
            Flush();
            // "/b0" turns bold off and consumes the 0; any other following character turns it on
            // and stays text.
            const bool on = next != '0';
            if (!on) ++p;
            if (tag == 'b') font_.setBold(on);
            if (tag == 'u') font_.setUnderline(on);
            if (tag == 'i') font_.setItalic(on);
            if (tag == 's') font_.setStrikeOut(on);
            SetFont();
            break;
        }
        case 'c': {
            Flush();
            ParseParams(p, first, second);
            TColor color;
            if (IdentToColor(first, color)) canvas_.setPen(ToQColor(color));
            break;
        }
        case 'f':
            Flush();
            // /f0 returns to the starting family; /f{name} sets a family by name.
            if (next == '0') {
                ++p;
                font_.setFamily(startFont_.family());
            } else {
                ParseParams(p, first, second);
                font_.setFamily(first);
            }
            SetFont();
            break;
        case 'l': {
            Flush();
            ParseParams(p, first, second);
            TColor color;
            // /l{colour} draws a one-pixel line from x_ to the right edge at the line's top, only
            // when drawing.
            if (draw_ && IdentToColor(first, color) && x_ < rect_.Right)
                canvas_.fillRect(QRect(x_, LineTop(), rect_.Right - x_, 1), ToQColor(color));
            break;
        }
        case 'o':
            // /o needs w, W, h or H after it; otherwise the slash is text.
            if (next != 'w' && next != 'W' && next != 'h' && next != 'H') return false;
            Flush();
            p = i + 3;
            ParseParams(p, first, second);
            Offset(next, first);
            break;
        default:
            return false;
    }
    i = p;
    return true;
}

// The painter is saved for the whole run, so the font and pen changed by tags are restored
// afterwards.
QPoint MarkupRun::Run() {
    canvas_.save();
    canvas_.setBackgroundMode(Qt::TransparentMode);
    const int n = static_cast<int>(text_.size());
    bool literal = false;
    int i = 0;
    while (i < n) {
        const QChar ch = text_[i];
        // "/}" ends literal text and is consumed even outside it; inside "/{" ... "/}" slashes are
        // plain characters.
        if (ch == '/' && i + 1 < n && text_[i + 1] == '}') {
            literal = false;
            i += 2;
            continue;
        }
        if (ch == '/' && !literal && i + 1 < n && text_[i + 1] == '{') {
            literal = true;
            i += 2;
            continue;
        }
        if (ch == '\n') {
            EndLine();
            ++i;
            continue;
        }
        // "\r" ends only a line that has characters, so in "\r\n" the "\n" ends an empty line of
        // zero height.
        if (ch == '\r') {
            if (lineHasChar_) EndLine();
            ++i;
            continue;
        }
        if (ch == '/' && !literal && ParseTag(i)) continue;
        // An unknown pair such as "//" or "/z" is shown as both characters; a slash at the very
        // end is shown alone.
        if (ch == '/' && !literal && i + 1 < n) {
            // Not a tag: the slash and the character after it are text.
            AddChar(ch);
            AddChar(text_[i + 1]);
            i += 2;
            continue;
        }
        AddChar(ch);
        ++i;
    }
    Flush();
    // The last line is counted without EndLine, so x_ and the line state are not reset after it.
    total_ += lineHeight_;
    widest_ = std::max(widest_, lineWidth_);
    canvas_.restore();
    // x is rect.Left plus the widest line, while y is the total height on its own, not counted
    // from rect.Top.
    return QPoint(rect_.Left + widest_, total_);
}

}  // namespace

void DrawMarkupText(QPainter& canvas, const QString& text, const TRect& rect, bool draw, unsigned format,
                    const TImageList* images, QPoint& extent) {
    // Empty text reports a zero extent without touching the painter.
    if (text.isEmpty()) {
        extent = QPoint(0, 0);
        return;
    }
    MarkupRun run(canvas, text, rect, draw, format, images);
    extent = run.Run();
}
