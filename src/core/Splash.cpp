/*
 * A frameless, fixed-size start-up window, painted as a dark gradient with the program's title,
 * that shows either a wait notice or a password prompt as PasswordMode says. ApplyMode sets which
 * widgets are visible and starts the one-second timer in password mode. It runs at construction
 * and on every show, and each show also centres the window on the primary screen. When the timer
 * fires, it lifts the prompt above other windows once. Return or a release on OK accepts, Escape
 * or a release on Zpět rejects, and any key stops the timer.
 */
#include "core/Splash.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "widgets/FormKit.h"

// The first splash window made: the constructor sets it only while it is null, and the destructor
// clears it only when it still points at that window, so a second splash never replaces the first.
TfrmSplash* frmSplash = nullptr;

namespace {

const char* const kPleaseWaitText = "Prosím čekejte...";
const char* const kPasswordCaptionText = "Zadejte heslo";
const char* const kOkText = "OK";
const char* const kCancelText = "Zpět";
const char* const kPictureTitle = "Varnobis";
const char* const kPictureSubtitle = "cenové nabídky";
// Bullets hide the typed password from a look over the shoulder.
const QChar kPasswordChar(0x2022);
// Milliseconds until the prompt is lifted once; Timer1Timer stops the timer, so each start gives a
// single tick.
constexpr int kTimerInterval = 1000;
// The OK and Zpět frames; their labels sit 1 pixel inside each edge so the drawn border stays
// visible.
constexpr int kShapeWidth = 64;
constexpr int kShapeHeight = 22;

// Plain text keeps the caption from being read as rich text; white is for the dark gradient behind
// it.
QLabel* WhiteLabel(const QString& text, QWidget* parent, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

TSplashShape::TSplashShape(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kShapeWidth, kShapeHeight);
}

// The rectangle is shrunk by one pixel on the right and bottom so the pen's outline falls inside
// the widget rather than past its last column and row.
void TSplashShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Fires only when the button is released over the frame, so pressing and then dragging off it does
// nothing.
void TSplashShape::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint())) emit released();
}

TfrmSplash::TfrmSplash(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmSplash");
    // No title bar or border: the window is only the painted picture, and the title set below
    // still names it for the system.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kSplashWidth, kSplashHeight);
    setWindowTitle(QString::fromUtf8(kPictureTitle));

    lblProgramVer = WhiteLabel(QString(), this, false);
    lblProgramVer->setObjectName("lblProgramVer");
    lblPleaseWait = WhiteLabel(QString::fromUtf8(kPleaseWaitText), this, false);
    lblPleaseWait->setObjectName("lblPleaseWait");
    lblPasswordCaption = WhiteLabel(QString::fromUtf8(kPasswordCaptionText), this, false);
    lblPasswordCaption->setObjectName("lblPasswordCaption");

    edtPassword = TextEntry(this, "edtPassword");
    edtPassword->setFrame(false);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(
        QStringLiteral("lineedit-password-character: %1;").arg(kPasswordChar.unicode()));
    edtPassword->setFixedWidth(150);
    // The dialog filters the field's keys, so Return and Escape end the prompt before the field
    // can use them.
    edtPassword->installEventFilter(this);

    shOK = new TSplashShape(this);
    shOK->setObjectName("shOK");
    lblOK = WhiteLabel(QString::fromUtf8(kOkText), shOK, true);
    lblOK->setObjectName("lblOK");
    shCancel = new TSplashShape(this);
    shCancel->setObjectName("shCancel");
    lblCancel = WhiteLabel(QString::fromUtf8(kCancelText), shCancel, true);
    lblCancel->setObjectName("lblCancel");
    // The labels cover the frames' insides, so the filter watches their mouse releases and handles
    // them the way the frames' released signals are handled.
    for (QLabel* label : {lblOK, lblCancel}) {
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(1, 1, kShapeWidth - 2, kShapeHeight - 2);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    connect(shOK, &TSplashShape::released, this, &QDialog::accept);
    connect(shCancel, &TSplashShape::released, this, &QDialog::reject);

    // Not started here; ApplyMode starts it, and only in password mode.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(shOK);
    buttons->addSpacing(8);
    buttons->addWidget(shCancel);
    buttons->addStretch();

    auto* password = new QHBoxLayout;
    password->addStretch();
    password->addWidget(lblPasswordCaption);
    password->addWidget(edtPassword);
    password->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 14);
    layout->addWidget(lblProgramVer, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(lblPleaseWait, 0, Qt::AlignHCenter);
    layout->addLayout(password);
    layout->addLayout(buttons);

    // Puts the visibility and the timer in line with PasswordMode before the first show.
    ApplyMode();
    if (!frmSplash) frmSplash = this;
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this) frmSplash = nullptr;
}

// Stopping before starting restarts the wait, so every call in password mode gives a fresh second
// before the window is lifted.
void TfrmSplash::ApplyMode() {
    lblPleaseWait->setVisible(!PasswordMode);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPasswordCaption, edtPassword, shOK, shCancel})
        w->setVisible(PasswordMode);
    Timer1->stop();
    if (PasswordMode) Timer1->start();
}

void TfrmSplash::showEvent(QShowEvent* event) {
    // Runs again so that a PasswordMode set after construction takes effect before the window
    // appears.
    ApplyMode();
    TVnDialog::showEvent(event);
    // Centring comes after the base show, so the window's real geometry is used; without a primary
    // screen the window stays where it was placed.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (PasswordMode) {
        edtPassword->setFocus();
        // The user has just started the program and types his password next: the prompt asks the
        // window manager for the keyboard, which a new window of a program that has already shown
        // one (the splash) is not always given by itself.
        activateWindow();
    }
}

void TfrmSplash::hideEvent(QHideEvent* event) {
    // A tick after the prompt has closed would show the window again over the program.
    Timer1->stop();
    TVnDialog::hideEvent(event);
}

void TfrmSplash::paintEvent(QPaintEvent*) {
    // The picture of the window: the program's name over a dark band.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    gradient.setColorAt(1, QColor(0x0B, 0x16, 0x2E));
    painter.fillRect(rect(), gradient);
    QFont title = font();
    title.setPointSize(26);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 30, width(), 50), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromUtf8(kPictureTitle));
    QFont subtitle = font();
    subtitle.setItalic(true);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xC8, 0xD6, 0xEE));
    painter.drawText(QRect(0, 80, width(), 22), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromUtf8(kPictureSubtitle));
}

// Runs once per timer start. The stay-on-top flag is set and then cleared, which brings the prompt
// above other windows without leaving it pinned there; without a native window yet, nothing
// happens.
void TfrmSplash::Timer1Timer() {
    Timer1->stop();
    // The flags go to the platform window directly: changing them on the widget would hide it
    // and end the prompt. Position and size stay, and the window is not activated, so the
    // user's focus in another program stays where it is.
    QCoreApplication::processEvents();
    QWindow* window = windowHandle();
    if (!window) return;
    window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    window->raise();
    QCoreApplication::processEvents();
    window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
    window->raise();
    QCoreApplication::processEvents();
}

// Any key stops the timer, so once the user types, the window is not lifted over him again. True
// means the key ended the dialog and was consumed.
bool TfrmSplash::HandleKey(QKeyEvent* event) {
    Timer1->stop();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            return false;
    }
}

// Keys that reach the dialog itself and not the password field; unhandled ones go on to the base
// dialog.
void TfrmSplash::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    TVnDialog::keyPressEvent(event);
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event) {
    // The window sees every key before the password field does.
    if (watched == edtPassword && event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent*>(event));
    // A release over the OK or Zpět label ends the dialog here and is consumed, so it is handled
    // once; a release that has moved off the label falls through.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->rect().contains(mouse->position().toPoint())) {
            if (label == lblOK) accept();
            if (label == lblCancel) reject();
            return true;
        }
    }
    return TVnDialog::eventFilter(watched, event);
}
