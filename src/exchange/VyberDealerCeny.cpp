// The price choice of a dealer column. A level is always picked from the level list, never typed:
// a code that names no level would print zeros without a word.

#include "exchange/VyberDealerCeny.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"

namespace {
// The two halves of the hint sentence; the link label built in the constructor sits between them
// and completes it.
const char* kCaption = "Výběr ceny";
const char* kHintBefore = "Upozornění: skutečná cena cenové hladiny vychází z definice této hladiny v";
const char* kHintAfter = ", která je přiřazena k položce.";
}  // namespace

TfrmVyberDealerCeny::TfrmVyberDealerCeny(const QString& columnCaption, QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmVyberDealerCeny");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    gbxVyber = new QGroupBox(columnCaption, this);
    gbxVyber->setObjectName("gbxVyber");
    auto* box = new QVBoxLayout(gbxVyber);
    rbNetisknout = new QRadioButton(QString::fromUtf8("netisknout"), gbxVyber);
    rbNetisknout->setObjectName("rbNetisknout");
    rbZaklProd = new QRadioButton(QString::fromUtf8("základní prodejní cenu"), gbxVyber);
    rbZaklProd->setObjectName("rbZaklProd");
    rbCenHlad = new QRadioButton(QString::fromUtf8("cen. hladinu se zkratkou"), gbxVyber);
    rbCenHlad->setObjectName("rbCenHlad");
    // The level choice is preset, so a user who presses OK without touching anything is stopped by
    // btnOkClick until a level is picked.
    rbCenHlad->setChecked(true);
    box->addWidget(rbNetisknout);
    box->addWidget(rbZaklProd);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(rbCenHlad);
    // Read-only, so the code shown and levelId_ can only change together in btnVyberCenHladClick.
    edtCenHlad = TextEntry(gbxVyber, "edtCenHlad");
    edtCenHlad->setReadOnly(true);
    levelRow->addWidget(edtCenHlad);
    btnVyberCenHlad = new QPushButton("...", gbxVyber);
    btnVyberCenHlad->setObjectName("btnVyberCenHlad");
    levelRow->addWidget(btnVyberCenHlad);
    box->addLayout(levelRow);
    layout->addWidget(gbxVyber);

    // The link sits inside the sentence, where the words "cenové skupině" belong.
    auto* hint = new QHBoxLayout;
    auto* before = new QLabel(QString::fromUtf8(kHintBefore), this);
    before->setWordWrap(true);
    lblCenSkup = new QLabel(QString::fromUtf8("<a href=\"#\">cenové skupině</a>"), this);
    lblCenSkup->setObjectName("lblCenSkup");
    auto* after = new QLabel(QString::fromUtf8(kHintAfter), this);
    after->setWordWrap(true);
    hint->addWidget(before, 1);
    hint->addWidget(lblCenSkup);
    hint->addWidget(after, 1);
    layout->addLayout(hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", "OK", QKeySequence(Qt::Key_Return));
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);

    // toggled fires for the button being unchecked as well as the one being checked, so
    // UpdateState runs twice per switch; both runs read the same final state.
    for (QRadioButton* rb : {rbNetisknout, rbZaklProd, rbCenHlad})
        connect(rb, &QRadioButton::toggled, this, [this] { UpdateState(); });
    connect(btnVyberCenHlad, &QPushButton::clicked, this, &TfrmVyberDealerCeny::btnVyberCenHladClick);
    // Opens the price group list for managing only; the result is ignored and the picked level
    // stays as it was.
    connect(lblCenSkup, &QLabel::linkActivated, this, [] { ShowPriceGroupList(TListUse::Manage, 0, true); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmVyberDealerCeny::btnOkClick);
    connect(btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    // The level button was checked before these connections existed, so no toggle reached
    // UpdateState; this call sets the "..." button's initial state.
    UpdateState();
}

QString TfrmVyberDealerCeny::LevelCode() const { return edtCenHlad->text(); }

void TfrmVyberDealerCeny::UpdateState() { btnVyberCenHlad->setEnabled(rbCenHlad->isChecked()); }

void TfrmVyberDealerCeny::btnVyberCenHladClick() {
    // Guards direct calls while another choice is checked, since the handler is public.
    if (!btnVyberCenHlad->isEnabled()) return;
    TADOQuery& levels = MainData().adqCenHlad;
    // On Ok the picked level is read from the current row of the shared level query; a cancelled
    // or empty pick leaves levelId_ and the code unchanged. The query is closed in every case, so
    // other users of adqCenHlad find it closed.
    if (ShowPriceLevelList(TListUse::Pick, edtCenHlad->text(), false, false) == TShowResult::Ok &&
        levels.Active() && !levels.IsEmpty()) {
        levelId_ = levels.FieldByName("ID")->AsInteger();
        edtCenHlad->setText(levels.FieldByName("Zkratka")->AsString());
    }
    levels.Close();
}

void TfrmVyberDealerCeny::btnOkClick() {
    // Only a level choice needs an ID; 0 means none has been picked yet.
    if (rbCenHlad->isChecked() && levelId_ == 0) {
        ShowInformation(QString::fromUtf8(kSelectLevel));
        return;
    }
    accept();
}

// A level result is never 0, because btnOkClick refuses the level choice while levelId_ is 0.
// levelCode is written only for a level: picking the level with ID 7 returns 7 and puts its code
// in levelCode, while cancelling returns -2 and leaves levelCode as it was.
int ChooseDealerPrice(const QString& columnCaption, QString& levelCode) {
    TfrmVyberDealerCeny window(columnCaption, ApplicationMainWindow());
    if (window.exec() != QDialog::Accepted) return kDealerPriceCancelled;
    if (window.rbNetisknout->isChecked()) return kDealerPriceNone;
    if (window.rbZaklProd->isChecked()) return kDealerPriceBase;
    levelCode = window.LevelCode();
    return window.LevelId();
}
