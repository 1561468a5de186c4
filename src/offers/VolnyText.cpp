/*
 * Loads, saves and deletes one row of the `VolnyText` table and builds the card that edits it.
 * Add, Edit and Copy all end in ShowDialog, which runs a TfrmVolnyText over the same TVolnyText by
 * reference. The card's OK copies the name and the editor's document, converted to RTF, back into
 * that object and calls Save, so the object holds whatever was last typed. Load must succeed
 * before Edit or Copy opens the card.
 */
#include "offers/VolnyText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RichText.h"
#include "widgets/FormKit.h"

namespace {

constexpr const char* kCaption = "Volný text";

}  // namespace

bool TVolnyText::Load(int id) {
    TADOQuery query(&MainData().ADOConAgenda);
    if (!OpenRecordRow(query,
                       QStringLiteral("SELECT ID, Nazev, MemoText FROM VolnyText WHERE ID = %1").arg(id), id,
                       kFreeTextLoadFailed, kFreeTextNotFound))
        return false;
    // Read only after OpenRecordRow succeeded; on failure the object keeps its previous values.
    ID = query.FieldByName("ID")->AsInteger();
    Nazev = query.FieldByName("Nazev")->AsString();
    MemoText = query.FieldByName("MemoText")->AsString();
    return true;
}

bool TVolnyText::Save() {
    // Reset on every save, so after a failure the caller can tell whether a message was already
    // shown or ErrorText still has to be.
    ErrorShown = false;
    // An empty name is refused before any database work, with ErrorText for the card to show.
    if (Nazev.isEmpty()) {
        ErrorText = QString::fromUtf8(kFreeTextNoName);
        return false;
    }
    TADOCommand command;
    command.Connection = &MainData().ADOConAgenda;
    // IsNew chooses INSERT or UPDATE; only the UPDATE needs the ID, put into the WHERE clause as
    // an integer.
    command.SetCommandText(
        IsNew ? QStringLiteral("INSERT INTO VolnyText (Nazev, MemoText) VALUES (:Nazev, :MemoText)")
              : QStringLiteral("UPDATE VolnyText SET Nazev = :Nazev, MemoText = :MemoText "
                               "WHERE ID = %1")
                    .arg(ID));
    // The name and text are bound as parameters, so quotes or RTF braces in them cannot break the
    // statement.
    command.Parameters.ParamByName("Nazev")->Value = Nazev;
    command.Parameters.ParamByName("MemoText")->Value = MemoText;
    return RecordWritten(command, command.Execute(), kFreeTextSaveFailed);
}

bool TVolnyText::Delete(int id) { return DeleteRow("VolnyText", id, kFreeTextDeleteFailed); }

bool TVolnyText::Add() { return ShowDialog(); }

bool TVolnyText::Edit(int id) { return LoadOrTell(id) && ShowDialog(); }

bool TVolnyText::Copy(int id) {
    if (!LoadOrTell(id)) return false;
    // The loaded name and text are kept, but with IsNew the save inserts a new row instead of
    // overwriting the original.
    IsNew = true;
    return ShowDialog();
}

QString TVolnyText::GetPlainText() const {
    // The stored text is loaded into a throwaway editor that is never shown, and only its plain
    // text is returned.
    QTextEdit hidden;
    LoadRichText(MemoText, &hidden);
    return hidden.toPlainText();
}

bool TVolnyText::ShowDialog() {
    TfrmVolnyText card(*this, ApplicationMainWindow());
    // Accepted is reached only through btnOKClick after a successful save, so true means a row was
    // written.
    return card.exec() == QDialog::Accepted;
}

TfrmVolnyText::TfrmVolnyText(TVolnyText& text, QWidget* parent) : TVnDialog(parent), text_(text) {
    setObjectName("frmVolnyText");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false, TOkStornoPlace::TopBar);
    connect(btnOK, &QPushButton::clicked, this, &TfrmVolnyText::btnOKClick);

    edtNazev = TextEntry(this, "edtNazev", kFreeTextNameLength);
    reText = RichTextEntry(this, "reText");
    reText->setAcceptRichText(true);
    panNoRTFInfo = new QFrame(this);
    panNoRTFInfo->setObjectName("panNoRTFInfo");
    auto* note = new QLabel(QString::fromUtf8(kFreeTextNoFormatting), panNoRTFInfo);
    note->setWordWrap(true);
    auto* noteLayout = new QHBoxLayout(panNoRTFInfo);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->addWidget(note);

    layout->addWidget(new QLabel(QString::fromUtf8("Název"), this));
    layout->addWidget(edtNazev);
    layout->addWidget(new QLabel("Text", this));
    tools = AddRichTextTools(this, layout, reText);
    layout->addWidget(reText, 1);
    layout->addWidget(panNoRTFInfo);
    AddPurchasePriceAction(this);
    resize(620, 420);

    // The fields are filled only after the widgets exist, from the object the card was given.
    ShowStoredText(edtNazev, text_.Nazev);
    LoadRichText(text_.MemoText, reText);
    // The warning strip appears only when the text is bound for a field without formatting.
    panNoRTFInfo->setVisible(text_.PlainTarget);
}

void TfrmVolnyText::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    edtNazev->setFocus();
}

void TfrmVolnyText::btnOKClick() {
    text_.Nazev = edtNazev->text();
    // The editor's document is stored as RTF, its bytes taken as Latin-1.
    text_.MemoText = QString::fromLatin1(DocumentToRtf(*reText->document()));
    // A database error the save cannot wait out is told like any failed save: the card stays open.
    bool saved = false;
    if (!SaveKeepingCardOpen([&] { saved = text_.Save(); })) return;
    // A refusal by Save itself, such as a missing name, is shown from ErrorText while the card
    // stays open.
    if (!saved) {
        ShowError(text_.ErrorText);
        return;
    }
    accept();
}
