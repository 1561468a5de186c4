/*
 * Edits one offer template on a dialog: code, name, document heading, the two rich texts before
 * and after the items, and an optional validity of a number of days from the date of issue. The
 * constructor builds the widgets and ends with Clear, so a fresh card is empty and its days field
 * disabled. The two rich texts live in hidden fields that the two text buttons edit through a
 * separate RTF editor. Each time the card is shown, showEvent lays the days spin box over the gap
 * in the checkbox caption. OK accepts only once the trimmed code is not empty.
 */
#include "offers/SablonyDetail.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/PurchasePrices.h"
#include "offers/EditTRtf.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RxSpinEdit.h"
#include "widgets/FormKit.h"

namespace {

constexpr const char* kCaption = "Detail šablony";
constexpr const char* kTextHint = "Změna nadpisu nabídky";
// The days field sits in the gap of the caption, between "platnost do" and "dnů".
constexpr const char* kAutoValidityCaption =
    "nastavit \"platnost do\"                      dnů od data vystavení";
// Must equal the start of kAutoValidityCaption up to the gap, because showEvent takes its width as
// the left edge of the days field.
constexpr const char* kAutoValidityLead = "nastavit \"platnost do\" ";
// Upper end of the days spin box, whose range starts at 0.
constexpr int kMaxDays = 999999999;

}  // namespace

TfrmSablonyDetail::TfrmSablonyDetail(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmSablonyDetail");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    // OK and Storno sit in a bar at the top of the dialog.
    AddOkStornoRow(this, layout, btnOK, btnStorno, false, TOkStornoPlace::TopBar);
    // OK runs btnOKClick rather than accept, so the dialog closes only once the code check passes.
    connect(btnOK, &QPushButton::clicked, this, &TfrmSablonyDetail::btnOKClick);

    edtZkratka = TextEntry(this, "edtZkratka");
    MakeCodeEdit(edtZkratka, kTemplateCodeLength);
    edtNazev = TextEntry(this, "edtNazev", kTemplateNameLength);
    edtNadpis = TextEntry(this, "edtNadpis", kTemplateNameLength);

    btnTextPred = new QPushButton(QString::fromUtf8("Text před položkami"), this);
    btnTextPred->setObjectName("btnTextPred");
    btnTextZa = new QPushButton(QString::fromUtf8("Text za položkami"), this);
    btnTextZa->setObjectName("btnTextZa");
    reTextPred = RichTextEntry(this, "reTextPred");
    reTextZa = RichTextEntry(this, "reTextZa");
    // These fields are never shown and only hold the texts. Clear empties them, and the buttons
    // edit them.
    for (QTextEdit* field : {reTextPred, reTextZa}) {
        field->setAcceptRichText(true);
        field->hide();
    }
    for (QPushButton* b : {btnTextPred, btnTextZa}) {
        // Without auto-default, pressing Enter in a line edit does not press a text button and
        // open the editor.
        b->setAutoDefault(false);
        b->setToolTip(QString::fromUtf8(kTextHint));
    }
    connect(btnTextPred, &QPushButton::clicked, this, [this] { EditText(reTextPred); });
    connect(btnTextZa, &QPushButton::clicked, this, [this] { EditText(reTextZa); });

    chckAutoPlatnostDo = CheckOption(this, "chckAutoPlatnostDo", QString::fromUtf8(kAutoValidityCaption));
    // The spin box is a child of the checkbox and is in no layout, so showEvent must position it
    // over the caption.
    edtAutoPlatnostPocet = new TRxSpinEdit(chckAutoPlatnostDo);
    edtAutoPlatnostPocet->setObjectName("edtAutoPlatnostPocet");
    edtAutoPlatnostPocet->setRange(0, kMaxDays);
    // The days field is enabled only while the box is ticked.
    connect(chckAutoPlatnostDo, &QCheckBox::toggled, edtAutoPlatnostPocet, &QWidget::setEnabled);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Zkratka šablony"), edtZkratka);
    form->addRow(QString::fromUtf8("Název šablony"), edtNazev);
    form->addRow(QString::fromUtf8("Nadpis dokladu"), edtNadpis);
    auto* texts = new QHBoxLayout;
    texts->addWidget(btnTextPred);
    texts->addWidget(btnTextZa);
    texts->addStretch();
    layout->addLayout(form);
    layout->addLayout(texts);
    layout->addWidget(chckAutoPlatnostDo);
    layout->addStretch();
    AddPurchasePriceAction(this);
    resize(480, 260);
    Clear();
}

void TfrmSablonyDetail::Clear() {
    edtZkratka->clear();
    edtNazev->clear();
    edtNadpis->clear();
    reTextPred->clear();
    reTextZa->clear();
    chckAutoPlatnostDo->setChecked(false);
    // setChecked(false) emits toggled only when the box was checked before, so the days field is
    // also disabled here directly.
    edtAutoPlatnostPocet->setEnabled(false);
    edtAutoPlatnostPocet->SetValue(0);
}

void TfrmSablonyDetail::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // The days field fills the blanks of the caption, so the sentence reads around it.
    const QFontMetrics metrics = chckAutoPlatnostDo->fontMetrics();
    const QString caption = QString::fromUtf8(kAutoValidityCaption);
    const QString lead = QString::fromUtf8(kAutoValidityLead);
    // For example, if the text up to "dnů" is 160 px wide and the lead is 120 px wide, the field
    // is 36 px wide and starts 120 px past the caption's text start.
    const int gapEnd = metrics.horizontalAdvance(caption.left(caption.indexOf(QStringLiteral("dnů"))));
    const int gapStart = metrics.horizontalAdvance(lead);
    QStyleOptionButton option;
    option.initFrom(chckAutoPlatnostDo);
    // The text of the caption begins to the right of the check indicator, so this left edge
    // offsets the gap.
    const int textLeft = chckAutoPlatnostDo->style()
                             ->subElementRect(QStyle::SE_CheckBoxContents, &option, chckAutoPlatnostDo)
                             .left();
    edtAutoPlatnostPocet->setFixedWidth(gapEnd - gapStart - 4);
    // The field is centred vertically in the checkbox's height.
    edtAutoPlatnostPocet->move(textLeft + gapStart,
                               (chckAutoPlatnostDo->height() - edtAutoPlatnostPocet->height()) / 2);
    edtZkratka->setFocus();
}

void TfrmSablonyDetail::btnOKClick() {
    // A click while OK is disabled does nothing.
    if (!btnOK->isEnabled()) return;
    // The trimmed code is written back, so whoever reads edtZkratka after accept gets it without
    // spaces.
    edtZkratka->setText(edtZkratka->text().trimmed());
    if (edtZkratka->text().isEmpty()) {
        ShowWarning(QString::fromUtf8(kTemplateCodeMissing));
        return;
    }
    accept();
}

void TfrmSablonyDetail::EditText(QTextEdit* field) {
    // The field's document goes to the editor as RTF. The field is reloaded only when EditRichText
    // returns true, and otherwise it keeps its text.
    QString text = QString::fromLatin1(DocumentToRtf(*field->document()));
    if (EditRichText(text)) LoadRichText(text, field);
}
