/*
 * Provides one reusable modal window that shows a list of plain-text lines. The first
 * TfrmInformace constructed registers itself as the shared instance and unregisters when
 * destroyed. TInformation borrows that instance or owns a new one, and clears it either way;
 * ShowInformationLines fills and shows it. The OK button and the Esc, Return and Enter keys all
 * close the window through the acbtnStorno action, which rejects the dialog. Each showing centres
 * the window on the primary screen and scrolls back to the first line.
 */
#include "core/Informace.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/PurchasePrices.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Informace";
const char* const kButtonText = "OK";
const char* const kCloseActionText = "Zavřít";
constexpr int kWidth = 536;
constexpr int kHeight = 270;

// Set only by the first window constructed and cleared by its destructor. Later windows never
// replace it.
TfrmInformace* g_instance = nullptr;

}  // namespace

TfrmInformace::TfrmInformace(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmInformace");
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(kWidth, kHeight);

    acbtnStorno = new QAction(QString::fromUtf8(kCloseActionText), this);
    acbtnStorno->setObjectName("acbtnStorno");
    acbtnStorno->setShortcuts(
        {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The memo holds the focus most of the time; the keys must close the window from there too.
    acbtnStorno->setShortcutContext(Qt::WindowShortcut);
    addAction(acbtnStorno);
    connect(acbtnStorno, &QAction::triggered, this, &QDialog::reject);
    AddPurchasePriceAction(this);

    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName("pnlTop");
    auto* topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(4, 4, 4, 4);
    btnOK = AddButton(pnlTop, nullptr, "btnOK", QString::fromUtf8(kButtonText));
    // The button triggers the action rather than rejecting directly, so every way of closing runs
    // the same path.
    connect(btnOK, &QPushButton::clicked, acbtnStorno, &QAction::trigger);
    topLayout->addWidget(btnOK);
    topLayout->addStretch();

    reInformace = RichTextEntry(this, "reInformace");
    reInformace->setReadOnly(true);
    reInformace->setAcceptRichText(false);
    reInformace->setFrameShape(QFrame::NoFrame);
    reInformace->setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette palette = reInformace->palette();
    // The memo's background takes the button colour.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    reInformace->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTop);
    layout->addWidget(reInformace, 1);

    if (!g_instance) g_instance = this;
}

TfrmInformace::~TfrmInformace() {
    if (g_instance == this) g_instance = nullptr;
}

TfrmInformace* TfrmInformace::Instance() { return g_instance; }

// A window owned here lives only as long as this object, so it must be shown within that scope, as
// ShowInformationLines does.
TInformation::TInformation() : window_(TfrmInformace::Instance()) {
    if (!window_) {
        own_ = std::make_unique<TfrmInformace>();
        window_ = own_.get();
    }
    window_->Clear();
}

void ShowInformationLines(const QStringList& lines) {
    TInformation info;
    for (const QString& line : lines) info->AddLine(line);
    info->ShowModal();
}

void TfrmInformace::Clear() {
    reInformace->clear();
    // hasLines_ separates an empty list from a list holding one empty line, which the document
    // alone cannot tell apart.
    hasLines_ = false;
}

void TfrmInformace::AddLine(const QString& line) {
    QTextCursor cursor(reInformace->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has its first line; a list may start with an empty line.
    if (hasLines_) cursor.insertBlock();
    cursor.insertText(line);
    hasLines_ = true;
}

// After Clear this returns no lines. After a single AddLine("") it returns one empty string.
QStringList TfrmInformace::Lines() const {
    QStringList lines;
    if (!hasLines_) return lines;
    for (QTextBlock block = reInformace->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

int TfrmInformace::ShowModal() { return exec(); }

void TfrmInformace::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Centres the frame, not just the client area, on the available area of the primary screen.
    // The step is skipped when no primary screen exists.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    reInformace->moveCursor(QTextCursor::Start);
    reInformace->verticalScrollBar()->setValue(0);
    reInformace->horizontalScrollBar()->setValue(0);
    reInformace->setFocus();
}

void TfrmInformace::keyPressEvent(QKeyEvent* event) {
    // The dialog's own Esc and Enter handling would close the window without the action; route
    // them through it so the window closes one way only.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            acbtnStorno->trigger();
            event->accept();
            return;
        default:
            TVnDialog::keyPressEvent(event);
    }
}
