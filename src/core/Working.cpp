#include "core/Working.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Session.h"
#include "platform/db/ADOConnection.h"

namespace {

const char* const kCaption = "Pracuji...";
const char* const kInterruptText = "<zrušit>";
constexpr int kWidth = 346;
constexpr int kHeight = 74;
// Room below a wrapped text when it is measured: far more than any working text takes.
constexpr int kWrapRoom = 2000;

TfrmWorking* g_instance = nullptr;

// The height the window is made for: two lines of its text.
int TwoLines(const QLabel* info) { return 2 * info->fontMetrics().height() + 4; }

void CentreOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

// While the window pumps messages nothing else may be clicked: a window behind it would take a
// second click into what is still running. Modality counts only from the next showing on.
void ShowAlone(const QString& text) {
    TfrmWorking* window = TfrmWorking::Instance();
    window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    ShowWorking(true, text, true);
}

void HideAlone(Qt::WindowModality modality) {
    TfrmWorking* window = TfrmWorking::Instance();
    window->hide();
    window->setWindowModality(modality);
}

}  // namespace

TfrmWorking::TfrmWorking(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName("frmWorking");
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    frame_ = new QFrame(this);
    frame_->setObjectName("Shape1");
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(0, 0, kWidth, kHeight);

    lblInfo = new QLabel(frame_);
    lblInfo->setObjectName("lblInfo");
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setWordWrap(true);
    lblInfo->setFixedWidth(kWidth - 16);
    lblInfo->setFixedHeight(TwoLines(lblInfo));

    lblPrerusit = new QLabel(QString::fromUtf8(kInterruptText), frame_);
    lblPrerusit->setObjectName("lblPrerusit");
    lblPrerusit->setTextFormat(Qt::PlainText);
    lblPrerusit->setCursor(Qt::PointingHandCursor);
    QPalette linkPal = lblPrerusit->palette();
    linkPal.setColor(QPalette::WindowText, Qt::blue);
    lblPrerusit->setPalette(linkPal);
    lblPrerusit->installEventFilter(this);

    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(lblInfo, 0, Qt::AlignHCenter);
    layout->addWidget(lblPrerusit, 0, Qt::AlignHCenter);

    if (!g_instance) g_instance = this;
}

TfrmWorking::~TfrmWorking() {
    if (g_instance == this) g_instance = nullptr;
}

TfrmWorking* TfrmWorking::Instance() {
    // An operation may run before start-up has made the window (a tool, a test); it then gets one
    // of its own that lives as long as the program.
    if (!g_instance) new TfrmWorking();
    return g_instance;
}

void TfrmWorking::SetInfo(const QString& text) {
    lblInfo->setText(text);
    // Two lines hold the program's texts in the font they were written for; in another font a long
    // line wraps into a third, and the window grows by it rather than cutting the text off.
    const int twoLines = TwoLines(lblInfo);
    // Measured by the font, not asked of the label: the label answers at least its present height.
    const QRect wrapped = lblInfo->fontMetrics().boundingRect(QRect(0, 0, lblInfo->width(), kWrapRoom),
                                                              Qt::AlignCenter | Qt::TextWordWrap, text);
    const int lines = std::max(twoLines, wrapped.height());
    if (lines == lblInfo->minimumHeight()) return;
    lblInfo->setFixedHeight(lines);
    const int height = kHeight + lines - twoLines;
    setFixedSize(kWidth, height);
    frame_->setGeometry(0, 0, kWidth, height);
    if (isVisible()) CentreOnScreen(this);
}

void TfrmWorking::lblPrerusitClick() { Session().WorkingCancelled = true; }

bool TfrmWorking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblPrerusit && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblPrerusitClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowWorking(bool show, const QString& text, bool interruptible) {
    QCoreApplication::processEvents();
    TfrmWorking* window = TfrmWorking::Instance();
    if (!show) {
        window->hide();
        return;
    }
    window->lblPrerusit->setVisible(interruptible);
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    window->SetInfo(shown);
    if (!window->isVisible()) {
        CentreOnScreen(window);
        window->show();
    }
    QCoreApplication::processEvents();
}

TWorkingShown::TWorkingShown(const QString& text, bool interruptible) {
    ShowWorking(true, text, interruptible);
}

void TWorkingShown::Hide() {
    if (!shown_) return;
    shown_ = false;
    ShowWorking(false);
}

TWorkingWait::TWorkingWait(const QString& text) {
    Session().WorkingCancelled = false;
    ShowAlone(text);
}

TWorkingWait::~TWorkingWait() {
    HideAlone(Qt::NonModal);
    Session().WorkingCancelled = false;
}

namespace {

// What the working window showed before a wait took it over.
struct TWaitTakeover {
    int depth = 0;  // a statement run while the window pumps may wait too
    bool wasVisible = false;
    QString text;
    bool interruptible = false;
    bool cancelled = false;
    Qt::WindowModality modality = Qt::NonModal;
};
TWaitTakeover g_wait;

void BeginWait() {
    TfrmWorking* window = TfrmWorking::Instance();
    g_wait.wasVisible = window->isVisible();
    g_wait.text = window->lblInfo->text();
    g_wait.interruptible = !window->lblPrerusit->isHidden();
    // The user's click during the wait means "stop waiting"; an interrupt he asked of the running
    // operation before stays asked.
    g_wait.cancelled = Session().WorkingCancelled;
    g_wait.modality = window->windowModality();
    Session().WorkingCancelled = false;
    // The card whose save waits would otherwise take a second OK into a save that is still running.
    ShowAlone(QString::fromUtf8(kWaitingForStationText));
}

void EndWait() {
    TfrmWorking* window = TfrmWorking::Instance();
    HideAlone(g_wait.modality);
    Session().WorkingCancelled = g_wait.cancelled;
    // Given back as it was, without pumping: the statement that waited has not returned yet.
    window->SetInfo(g_wait.text);
    window->lblPrerusit->setVisible(g_wait.interruptible);
    if (g_wait.wasVisible) window->show();
}

bool DatabaseWait(TBusyWait event) {
    switch (event) {
        case TBusyWait::Began:
            if (g_wait.depth++ == 0) BeginWait();
            break;
        case TBusyWait::Waiting:
            break;
        case TBusyWait::Ended:
            if (--g_wait.depth == 0) EndWait();
            return true;
    }
    QCoreApplication::processEvents();
    return !Session().WorkingCancelled;
}

}  // namespace

void InstallDatabaseWait() { TADOConnection::OnBusyWait = DatabaseWait; }

void UninstallDatabaseWait() { TADOConnection::OnBusyWait = nullptr; }
