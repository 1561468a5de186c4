/*
 * Tests the scheme button by rendering it with grab() and checking single pixels against the
 * colours the button itself reports. Most expectations therefore follow the scheme tables rather
 * than fixed numbers. The helpers send raw enter and leave events to drive the hover state.
 * Caption and glyph positions are measured by the bounding box of nearly black pixels or of one
 * exact colour, and gradients are checked against a linear per-channel interpolation computed
 * here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "common/ActiveWindow.h"
#include "common/Artifacts.h"
#include "widgets/SchemeButton.h"

namespace {

// Converts to TColor so a pixel compares exactly with the colours the button's getters return.
TColor PixelAt(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }

// Renders the widget through grab(), which works even for a button that was never shown.
QImage Picture(TSchemeButton& button) { return button.grab().toImage(); }

void Enter(TSchemeButton& button) {
    // The local, window and screen positions only need to lie inside the button.
    QEnterEvent event(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&button, &event);
}

void Leave(TSchemeButton& button) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&button, &event);
}

// A colour of a gradient row as the face fades into the gradient colour from the top row to the
// bottom one.
TColor GradientRow(TColor face, TColor grad, int row, int rows) {
    // Each 8-bit channel goes linearly from face at row 0 to grad at row rows-1, rounded to
    // nearest. For example, with f=0, g=255, row 12 and rows 25, the value 127.5 rounds to 128.
    // rows must exceed 1, or the division is by zero.
    TColor result = 0;
    for (int shift : {0, 8, 16}) {
        const int f = (face >> shift) & 0xFF, g = (grad >> shift) & 0xFF;
        const int c = static_cast<int>(std::nearbyint(f + (g - f) * double(row) / (rows - 1)));
        result |= c << shift;
    }
    return result;
}

// The box around the pixels that are nearly black (the caption), inside the button's edges.
QRect DarkBox(const QImage& image) {
    // A 4-pixel margin keeps the border, the 3D edges and the focus rectangle out of the box;
    // nearly black means every channel is below 0x50. Uniting a pixel with an empty QRect yields
    // that pixel, so the first hit starts the box.
    QRect box;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 0x50 && c.green() < 0x50 && c.blue() < 0x50) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The box around the pixels of exactly one colour.
QRect ColorBox(const QImage& image, TColor color) {
    // Scans the whole image; the box stays empty if no pixel matches exactly.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelAt(image, x, y) == color) box |= QRect(x, y, 1, 1);
    return box;
}

// A glyph in one colour whose top-left pixel is white, the colour left out when drawn transparent.
QImage Glyph(int width, int height, TColor color) {
    // RGB32 has no alpha, so transparency can come only from the corner pixel's colour.
    QImage glyph(width, height, QImage::Format_RGB32);
    glyph.fill(ToQColor(color));
    glyph.setPixelColor(0, 0, Qt::white);
    return glyph;
}

TEST(SchemeButtonTest, NewButtonHasTheDesertSchemeWithWhiteStateGradients) {
    TSchemeButton button;
    EXPECT_EQ(button.size(), QSize(75, 25));
    EXPECT_EQ(button.ColorScheme(), TColorScheme::csNeoDesert);
    EXPECT_TRUE(button.Gradient());
    EXPECT_EQ(button.ColorFace(), 0xC6ECFF);
    EXPECT_EQ(button.ColorGrad(), 0x37BEFF);
    EXPECT_EQ(button.OverColorGrad(), clWhite);
    EXPECT_EQ(button.DownColorGrad(), clWhite);
    EXPECT_EQ(button.DisabledColorGrad(), clWhite);
    EXPECT_EQ(button.ColorFocusRect(), 0x4080FF);
    EXPECT_EQ(button.Spacing(), 4);
    EXPECT_TRUE(button.Ctl3D() && button.HotTrack() && button.TransparentGlyph() && button.TabStop());
    EXPECT_EQ(button.Layout(), TButtonLayout::blGlyphLeft);
}

TEST(SchemeButtonTest, SchemesAssignTheirColoursAndOneColourMakesTheSchemeCustom) {
    struct Case {
        TColorScheme scheme;
        int index;
        TColor color;
    };
    // A sample of the scheme tables: a colour of every state and the focus colour.
    const Case cases[] = {
        {TColorScheme::csNeoSky, scsNormal + sciBorder, 0xB35900},
        {TColorScheme::csNeoGrass, scsOver + sciGrad, 0x3DD877},
        {TColorScheme::csNeoSilver, scsDown + sciLight, 0x7C7C7C},
        {TColorScheme::csNeoRose, scsFocusRect, 0x5E5EFF},
        {TColorScheme::csNeoSun, scsDisabled + sciFace, 0xEEEEEE},
        {TColorScheme::csDesert, scsNormal + sciFace, 0x95DDFF},
        {TColorScheme::csGrass, scsFocusRect, 0x00A421},
        {TColorScheme::csSky, scsDown + sciLight, 0xFF9122},
        {TColorScheme::csSun, scsOver + sciFace, 0x66F3FF},
        {TColorScheme::csRose, scsDown + sciDark, 0x8888FF},
        {TColorScheme::csSilver, scsDisabled + sciBorder, 0xC4C4C4},
        {TColorScheme::csSilver, scsOver + sciDark, 0x797979},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.scheme) << "/" << c.index);
        TSchemeButton button;
        button.SetColorScheme(c.scheme);
        EXPECT_EQ(button.ColorScheme(), c.scheme);
        EXPECT_EQ(button.Color(c.index), c.color);
        // The gradient is on exactly for the schemes ordered before csDesert in the enum.
        EXPECT_EQ(button.Gradient(), c.scheme < TColorScheme::csDesert);
    }

    TSchemeButton button;
    button.SetColorScheme(TColorScheme::csSky);
    std::vector<TColor> before;
    for (int i = 0; i < kSchemeColorCount; ++i) before.push_back(button.Color(i));
    // Setting one colour turns the scheme to custom and changes only the normal face entry, as the
    // loop below checks for all kSchemeColorCount entries.
    button.SetColorFace(0x123456);
    EXPECT_EQ(button.ColorScheme(), TColorScheme::csCustom);
    before[scsNormal + sciFace] = 0x123456;
    for (int i = 0; i < kSchemeColorCount; ++i) EXPECT_EQ(button.Color(i), before[i]) << i;
    // Choosing the custom scheme changes no colour either.
    button.SetColorScheme(TColorScheme::csCustom);
    for (int i = 0; i < kSchemeColorCount; ++i) EXPECT_EQ(button.Color(i), before[i]) << i;

    // The plain schemes leave the gradient colours alone and switch the gradient off.
    button.SetColorScheme(TColorScheme::csNeoDesert);
    // ColorGrad keeps the value csNeoDesert set, so the state gradient values checked here are
    // also what csNeoDesert left, not values csDesert assigns; they differ from the white ones a
    // new button starts with.
    button.SetColorScheme(TColorScheme::csDesert);
    EXPECT_FALSE(button.Gradient());
    EXPECT_EQ(button.ColorGrad(), 0x37BEFF);
    EXPECT_EQ(button.OverColorGrad(), 0x00A3F0);
    EXPECT_EQ(button.DownColorGrad(), 0x77D2FF);
    EXPECT_EQ(button.DisabledColorGrad(), 0xFFFFFF);
}

TEST(SchemeButtonTest, PaintsFaceGradientBorderEdgesAndFocusOfEveryState) {
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    // Five buttons are shown together in one window so that hover, press, disabled and focus
    // states exist at the same time.
    TSchemeButton* buttons[5];
    const char* captions[] = {"Normální", "Nad", "Stisknuté", "Zakázané", "Fokus"};
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new TSchemeButton(&holder);
        buttons[i]->setText(QString::fromUtf8(captions[i]));
        buttons[i]->setFixedSize(75, 25);
        layout->addWidget(buttons[i]);
    }
    ASSERT_TRUE(ShowActive(&holder));
    TSchemeButton &normal = *buttons[0], &over = *buttons[1], &down = *buttons[2], &disabled = *buttons[3],
                  &focused = *buttons[4];
    Enter(over);
    EXPECT_EQ(over.PaintState(), TSchemeButtonState::Over);
    // Without a tab stop the press does not focus the button; only the focused button may show the
    // focus colour checked at (3,12).
    down.SetTabStop(false);
    QTest::mousePress(&down, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(down.PaintState(), TSchemeButtonState::Down);
    disabled.setEnabled(false);
    ASSERT_TRUE(FocusOn(&focused));

    // Saves the whole row as an image for inspection alongside the test results.
    holder.grab().save(ArtifactPath("scheme-buttons.png"));

    struct Case {
        TSchemeButton* button;
        int set;
    };
    const Case cases[] = {{&normal, scsNormal}, {&over, scsOver}, {&down, scsDown}, {&disabled, scsDisabled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        const QImage image = Picture(*c.button);
        // All buttons share the default scheme, so the normal button's table gives each state's
        // colours.
        const TColor face = normal.Color(c.set + sciFace), grad = normal.Color(c.set + sciGrad);
        // The gradient spans the full 25-pixel height; x=4 lies inside the edges.
        for (int row : {2, 12, 21})
            EXPECT_EQ(PixelAt(image, 4, row), GradientRow(face, grad, row, 25)) << row;
        const TColor border = normal.Color(c.set + sciBorder), light = normal.Color(c.set + sciLight),
                     dark = normal.Color(c.set + sciDark);
        // The border occupies the outer ring: the four corners, the middle of the top and the
        // middle of the left side.
        for (QPoint p :
             {QPoint(0, 0), QPoint(74, 0), QPoint(0, 24), QPoint(74, 24), QPoint(40, 0), QPoint(0, 12)})
            EXPECT_EQ(PixelAt(image, p.x(), p.y()), border) << p.x() << "," << p.y();
        // The light edge runs up the left and along the top; the dark one down the right and back
        // along the bottom, over the light one's last pixel at the top right.
        for (QPoint p : {QPoint(1, 23), QPoint(1, 12), QPoint(1, 1), QPoint(40, 1), QPoint(72, 1)})
            EXPECT_EQ(PixelAt(image, p.x(), p.y()), light) << p.x() << "," << p.y();
        for (QPoint p : {QPoint(73, 1), QPoint(73, 12), QPoint(73, 23), QPoint(40, 23), QPoint(2, 23)})
            EXPECT_EQ(PixelAt(image, p.x(), p.y()), dark) << p.x() << "," << p.y();
        EXPECT_NE(PixelAt(image, 3, 12), normal.ColorFocusRect());
    }
    // The focus rectangle runs 3 pixels in from each side, from x 3 to 71 and y 3 to 21; x 72 lies
    // between it and the dark edge.
    const QImage image = Picture(focused);
    for (QPoint p : {QPoint(3, 3), QPoint(71, 3), QPoint(3, 21), QPoint(71, 21), QPoint(3, 12)})
        EXPECT_EQ(PixelAt(image, p.x(), p.y()), focused.ColorFocusRect()) << p.x() << "," << p.y();
    EXPECT_NE(PixelAt(image, 72, 12), focused.ColorFocusRect());

    // The mouse leaving and the button being released end the states.
    Leave(over);
    // The leave event alone ends hovering, with no repaint call from the test.
    EXPECT_EQ(over.PaintState(), TSchemeButtonState::Normal);
    QTest::mouseRelease(&down, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(down.PaintState(), TSchemeButtonState::Normal);
}

TEST(SchemeButtonTest, FlatSchemeAndNoEdgePaintPlainFace) {
    TSchemeButton button;
    button.SetColorScheme(TColorScheme::csDesert);
    button.SetCtl3D(false);
    const QImage image = Picture(button);
    // Without 3D edges the face reaches pixel 1 on each side; without a gradient the top and
    // bottom rows match the face. Only the border ring at column 0 keeps its own colour.
    for (QPoint p : {QPoint(4, 2), QPoint(4, 21), QPoint(1, 12), QPoint(73, 12)})
        EXPECT_EQ(PixelAt(image, p.x(), p.y()), 0x95DDFF) << p.x() << "," << p.y();
    EXPECT_EQ(PixelAt(image, 0, 12), 0x005680);
}

TEST(SchemeButtonTest, PressedCaptionMovesOnePixelRightAndDown) {
    TSchemeButton button;
    button.SetTabStop(false);
    button.setText("Uložit");
    // The box must not be empty, or the comparison after the press would prove nothing.
    const QRect normal = DarkBox(Picture(button));
    ASSERT_FALSE(normal.isEmpty());
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    const QRect pressed = DarkBox(Picture(button));
    EXPECT_EQ(pressed, normal.translated(1, 1));
}

TEST(SchemeButtonTest, GlyphStandsBesideAboveOrBelowTheCaption) {
    constexpr int kGlyphW = 15, kGlyphH = 13, kSpacing = 5, kW = 75, kH = 41;
    TSchemeButton probe;
    const QFontMetrics fm(probe.font());
    const int cw = fm.horizontalAdvance("OK"), ch = fm.height();
    const int cx = (kW - cw) / 2, cy = (kH - ch) / 2;
    // Half the spacing, rounded up: 5 gives 2 + 1 = 3.
    const int half = kSpacing / 2 + kSpacing % 2;
    struct Case {
        TButtonLayout layout;
        int x, y;
    };
    // cx and cy centre the caption as if there were no glyph. With blGlyphLeft, the glyph's left
    // edge is cx - 7 - 3; with blGlyphTop, its top is cy - 6 - 1 - 3, since the glyph's odd height
    // is also taken off.
    const Case cases[] = {
        {TButtonLayout::blGlyphLeft, cx - kGlyphW / 2 - half, (kH - kGlyphH) / 2},
        {TButtonLayout::blGlyphRight, cx + cw - kGlyphW / 2 + half, (kH - kGlyphH) / 2},
        {TButtonLayout::blGlyphTop, (kW - kGlyphW) / 2, cy - kGlyphH / 2 - kGlyphH % 2 - half},
        {TButtonLayout::blGlyphBottom, (kW - kGlyphW) / 2, cy + ch - kGlyphH / 2 + half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        TSchemeButton button;
        button.resize(kW, kH);
        button.setText("OK");
        button.SetSpacing(kSpacing);
        button.SetLayout(c.layout);
        button.SetGlyph(Glyph(kGlyphW, kGlyphH, clRed));
        const QImage image = Picture(button);
        // The box still spans the full glyph although its corner is transparent, because pixels
        // (1,0) and (0,1) are red.
        EXPECT_EQ(ColorBox(image, clRed), QRect(c.x, c.y, kGlyphW, kGlyphH));
        // The transparent corner shows the face.
        EXPECT_NE(PixelAt(image, c.x, c.y), clRed);
        // The caption makes room: it no longer overlaps the glyph.
        EXPECT_FALSE(DarkBox(image).intersects(QRect(c.x, c.y, kGlyphW, kGlyphH)));
    }
}

TEST(SchemeButtonTest, EachStateDrawsItsOwnGlyph) {
    TSchemeButton button;
    button.setText("OK");
    button.SetGlyph(Glyph(16, 16, clRed));
    // The leave glyph is the one drawn while the mouse is over the button.
    button.SetGlyphLeave(Glyph(16, 16, clLime));
    EXPECT_FALSE(ColorBox(Picture(button), clRed).isEmpty());
    Enter(button);
    EXPECT_TRUE(ColorBox(Picture(button), clRed).isEmpty());
    EXPECT_FALSE(ColorBox(Picture(button), clLime).isEmpty());
    Leave(button);

    // Disabled without a glyph of its own, the button shows none.
    button.setEnabled(false);
    QImage image = Picture(button);
    EXPECT_TRUE(ColorBox(image, clRed).isEmpty());
    EXPECT_TRUE(ColorBox(image, clLime).isEmpty());
    button.SetGlyphDisable(Glyph(16, 16, clBlue));
    // With a disable glyph set, the disabled button draws it whole.
    EXPECT_EQ(ColorBox(Picture(button), clBlue).size(), QSize(16, 16));

    // Drawn opaque, the glyph keeps its corner.
    button.setEnabled(true);
    button.SetTransparentGlyph(false);
    const QImage opaque = Picture(button);
    const QRect red = ColorBox(opaque, clRed);
    EXPECT_EQ(red.size(), QSize(16, 16));
    // Opaque drawing keeps the white corner, so the red box's top-left pixel is white.
    EXPECT_EQ(PixelAt(opaque, red.left(), red.top()), clWhite);
}

TEST(SchemeButtonTest, MouseSpaceAndEnterClick) {
    TSchemeButton button;
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.PaintState(), TSchemeButtonState::Normal);

    QTest::keyPress(&button, Qt::Key_Space);
    // Space presses the button down without clicking; the click comes on release.
    EXPECT_EQ(button.PaintState(), TSchemeButtonState::Down);
    EXPECT_EQ(clicks, 1);
    QTest::keyRelease(&button, Qt::Key_Space);
    EXPECT_EQ(button.PaintState(), TSchemeButtonState::Normal);
    EXPECT_EQ(clicks, 2);
    // Return clicks at once, without an observable down state in between.
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(clicks, 3);

    // Released away from the button, the press is no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // x=200 lies outside the 75-pixel-wide button.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(button.PaintState(), TSchemeButtonState::Normal);

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 3);
}

TEST(SchemeButtonTest, ModalResultClosesTheDialogAfterTheClick) {
    QDialog dialog;
    auto* button = new TSchemeButton(&dialog);
    button->SetModalResult(TModalResult::mrCancel);
    bool openDuringClick = false;
    // Records whether the dialog is still open while the handler runs, which shows that the click
    // comes before the close.
    button->OnClick = [&] { openDuringClick = dialog.isVisible(); };
    ASSERT_TRUE(ShowActive(&dialog));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(openDuringClick);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), ModalCode(TModalResult::mrCancel));
}

TEST(SchemeButtonTest, DefaultTakesEnterAndCancelTakesEscapeFromTheWindow) {
    QDialog dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* ok = new TSchemeButton(&dialog);
    auto* cancel = new TSchemeButton(&dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    int okClicks = 0, cancelClicks = 0;
    ok->OnClick = [&] { ++okClicks; };
    cancel->OnClick = [&] { ++cancelClicks; };
    ok->SetDefault(true);
    cancel->SetCancel(true);
    ASSERT_TRUE(ShowActive(&dialog));
    ASSERT_TRUE(FocusOn(edit));

    // Keys go to the line edit, so the dialog, not the buttons' own focus, routes Enter to the
    // default and Escape to the cancel button.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
    // The cancel button has no modal result here, so taking Escape only clicks it and the dialog
    // stays open.
    EXPECT_TRUE(dialog.isVisible());
    // Other keys and Enter with a shift key are the window's.
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(okClicks, 1);
    // A disabled button takes nothing.
    ok->setEnabled(false);
    // With the default button disabled, Enter reaches no button, so the click count stays at 1.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
}

}  // namespace
