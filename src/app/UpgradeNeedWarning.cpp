/*
 * Builds the orange warning panel and the modal window it opens. A release on the panel, or on its
 * label through the panel's event filter, calls Click. Click creates a TUpgradeNeedWarning on the
 * stack, and its Show builds a TfrmUpgradeNeedWarning and runs it modally. The window fills its
 * red caption with ProgramVersion each time it is shown. A release on its "[zavřít]" label accepts
 * it. No state is kept between clicks: every click builds a new window.
 */
#include "app/UpgradeNeedWarning.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>

#include "app/Startup.h"
#include "core/Upgrade.h"
#include "widgets/FormKit.h"
#include "widgets/UrlLabel.h"

namespace {

const char* const kCaption = "Informace";
const char* const kPanelText = "Byl zjištěn nekompatibilní operační systém! Klepněte zde...";
const char* const kWarning =
    "Varování: právě používaná verze tohoto programu (%1) nemusí být kompatibilní s verzí operačního "
    "systému Windows na tomto počítači!";
const char* const kWhatQuestion = "Co znamená toto varování? ";
const char* const kWhatAnswer =
    "Stávající verze tohoto programu byla vytvořena a otestována pro jiný operační systém Windows, než jaký "
    "máte aktuálně nainstalovaný na tomto počítači. Některé funkce Vašeho operačního systému tedy tato verze "
    "programu nemusí vyhodnotit správně, což může mít za následek nepředvídatelné chování celého programu "
    "(v krajním případě i poškození databáze).";
const char* const kDoQuestion = "Co mám tedy dělat?";
const char* const kDoAnswer =
    "Doporučujeme Vám co nejdříve provést upgrade na vyšší verzi, která je kompatibilní i s novějšími "
    "operačními systémy Windows. Informujte se, prosím, na naší e-mailové adrese, za jakých podmínek můžete "
    "vyšší verzi získat.";
const char* const kContact = "Kontaktní e-mail:";
const char* const kClose = "[zavřít toto okno]";

// Takes the font by value, so the widget's own font is left as it was and only the returned copy
// is bold.
QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

// Any exception from building the window is swallowed and answers false. The window is destroyed
// when the unique_ptr leaves scope, right after exec returns.
bool TUpgradeNeedWarning::Show() {
    std::unique_ptr<TfrmUpgradeNeedWarning> window;
    try {
        window = std::make_unique<TfrmUpgradeNeedWarning>(this);
    } catch (...) {
        // The warning is advice; a window that cannot be made costs nothing more than the advice.
        return false;
    }
    // In this file only the close label's filter calls accept, so true means the user clicked that
    // label.
    return window->exec() == QDialog::Accepted;
}

TfrmUpgradeNeedWarning::TfrmUpgradeNeedWarning(TUpgradeNeedWarning* owner, QWidget* parent)
    : TVnDialog(parent), Owner(owner) {
    setObjectName("frmUpgradeNeedWarning");
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(460, 400);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Without autoFillBackground the white Window colour set above would not be painted behind the
    // labels.
    setAutoFillBackground(true);

    lblCaption = new QLabel(this);
    lblCaption->setObjectName("lblCaption");
    lblCaption->setWordWrap(true);
    lblCaption->setFont(Bold(font()));
    lblCaption->setStyleSheet("color: red");

    auto* what = WrappedText(this, kWhatQuestion);
    what->setFont(Bold(font()));
    auto* doWhat = WrappedText(this, kDoQuestion);
    doWhat->setFont(Bold(font()));
    lblEmail = new TUrlLabel(this);
    lblEmail->setObjectName("lblEmail");
    lblEmail->SetURLType(TUrlType::utMail);
    lblEmail->SetURL(QString::fromLatin1(kSupportMailAddress));
    lblEmail->setText(QString::fromLatin1(kSupportMailAddress));
    // A plain label made to look like a link. It has no click signal of its own, so the event
    // filter installed below turns its mouse release into accept.
    lblZavrit = new QLabel(QString::fromUtf8(kClose), this);
    lblZavrit->setObjectName("lblZavrit");
    lblZavrit->setStyleSheet("color: blue");
    lblZavrit->setCursor(Qt::PointingHandCursor);
    lblZavrit->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(what);
    layout->addWidget(WrappedText(this, kWhatAnswer));
    layout->addWidget(doWhat);
    layout->addWidget(WrappedText(this, kDoAnswer));
    layout->addWidget(WrappedText(this, kContact));
    layout->addWidget(lblEmail);
    layout->addStretch();
    layout->addWidget(lblZavrit, 0, Qt::AlignRight);
}

void TfrmUpgradeNeedWarning::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Set on every showing rather than in the constructor. %1 becomes ProgramVersion, which is
    // read as Latin-1.
    lblCaption->setText(QString::fromUtf8(kWarning).arg(QString::fromLatin1(ProgramVersion)));
}

bool TfrmUpgradeNeedWarning::eventFilter(QObject* watched, QEvent* event) {
    // A release with any mouse button on the label closes the window. Answering true consumes the
    // event. Every other event goes on to the base filter.
    if (watched == lblZavrit && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return TVnDialog::eventFilter(watched, event);
}

TUpgradeNeedWarningPanel::TUpgradeNeedWarningPanel(QWidget* parent) : QFrame(parent) {
    setObjectName("panUpgradeNeedWarning");
    setAutoFillBackground(true);
    QPalette orange = palette();
    // Orange fill; autoFillBackground above is what makes the frame paint it.
    orange.setColor(QPalette::Window, QColor(255, 128, 0));
    setPalette(orange);
    setCursor(Qt::PointingHandCursor);
    lblUpgradeNeedWarning = new QLabel(QString::fromUtf8(kPanelText), this);
    lblUpgradeNeedWarning->setObjectName("lblUpgradeNeedWarning");
    lblUpgradeNeedWarning->setFont(Bold(font()));
    lblUpgradeNeedWarning->setStyleSheet("color: white");
    lblUpgradeNeedWarning->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(lblUpgradeNeedWarning);
}

// Each click builds a fresh warning and blocks until it is closed. Show's result is not used.
void TUpgradeNeedWarningPanel::Click() {
    TUpgradeNeedWarning warning;
    warning.Show();
}

void TUpgradeNeedWarningPanel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Only the left button opens the window from the frame itself. The frame's base handler still
    // runs first.
    if (event->button() == Qt::LeftButton) Click();
}

bool TUpgradeNeedWarningPanel::eventFilter(QObject* watched, QEvent* event) {
    // Releases on the label open the window with any button. Answering true stops the release
    // here, so it never also reaches the frame's mouseReleaseEvent and the window opens only once.
    if (watched == lblUpgradeNeedWarning && event->type() == QEvent::MouseButtonRelease) {
        Click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
