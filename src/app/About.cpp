#include "app/About.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Main.h"
#include "app/Startup.h"
#include "core/Upgrade.h"
#include "widgets/UrlLabel.h"

namespace {

const char* const kIconResource = ":/varnobis.svg";
constexpr int kIconSize = 48;
// The window's frame shows the title beside its own icon and its buttons (minimise, maximise,
// close): this much room for them, at the widest the usual desktops draw them, keeps the title
// whole, in the bold face frames write titles in.
constexpr int kFrameButtonsRoom = 160;

}  // namespace

QIcon ProgramIcon() {
    QIcon icon(QString::fromLatin1(kIconResource));
    // Without the SVG plug-in the icon exists but draws nothing.
    return icon.pixmap(kIconSize, kIconSize).isNull() ? QIcon() : icon;
}

TfrmAbout::TfrmAbout(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle(QString::fromUtf8("O aplikaci"));

    imgIcon = new QLabel(this);
    imgIcon->setObjectName("imgIcon");
    const QIcon own = ProgramIcon();
    const QIcon icon = own.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : own;
    imgIcon->setPixmap(icon.pixmap(kIconSize, kIconSize));
    lblNazev = new QLabel(QString::fromUtf8(kApplicationTitle), this);
    lblNazev->setObjectName("lblNazev");
    QFont big = font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    lblNazev->setFont(big);
    lblVerze = new QLabel(QString("Verze ") + ProgramVersion, this);
    lblVerze->setObjectName("lblVerze");
    lblEmail = new TUrlLabel(this);
    lblEmail->setObjectName("lblEmail");
    lblEmail->SetURLType(TUrlType::utMail);
    lblEmail->SetURL(QString::fromLatin1(kSupportMailAddress));
    lblEmail->setText(QString::fromLatin1(kSupportMailAddress));
    lblWeb = new TUrlLabel(this);
    lblWeb->setObjectName("lblWeb");
    lblWeb->SetURLType(TUrlType::utHttps);
    lblWeb->SetURL(QString::fromLatin1(kHomePageAddress));
    lblWeb->setText(QString::fromLatin1(kHomePageAddress));
    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Esc closes as OK does: the box only informs.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imgIcon, 0, Qt::AlignHCenter);
    layout->addWidget(lblNazev, 0, Qt::AlignHCenter);
    layout->addWidget(lblVerze, 0, Qt::AlignHCenter);
    layout->addWidget(lblEmail, 0, Qt::AlignHCenter);
    layout->addWidget(lblWeb, 0, Qt::AlignHCenter);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    QFont title = font();
    title.setBold(true);
    setMinimumWidth(QFontMetrics(title).horizontalAdvance(windowTitle()) + kFrameButtonsRoom);
}
