// The creator prefilter of the offer list, chosen on the user card.

#include "offers/PrefiltrNabidky.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"

namespace {

// The note's line breaks are written as "\r\n"; the constructor turns them into "\n" before the
// label shows the text.
const char* const kPrefilterNote =
    "        Program zobrazí pouze nabídky, které vytvořil některý z označených uživatelů v seznamu výše "
    "(právě editovaný uživatel bude do této množiny přidán automaticky). \r\n \r\nPozn.: vlastníkem dané "
    "nabídky je vždy uživatel, který ji vytvořil jako první. Pokud jste v minulosti vytvářeli nabídky  bez "
    "uživatelů, vlastníkem těchto nabídek je [uživatel bez jména].";

}  // namespace

// Runs on the main data module's shared scratch query, closing it first so that any earlier
// statement on it is dropped. The query is returned open, so the caller must close it when done,
// as the constructor does after reading the rows.
TADOQuery& TPrefiltrNabidky::LoadUsers() {
    TADOQuery& users = MainData().adqGlobalFree2;
    users.Close();
    users.SetSQL("SELECT * FROM Login");
    users.Open();
    return users;
}

// Wraps both List and the number in ";" so that only whole entries match. For example, with List
// "1;12", number 12 finds ";12;" in ";1;12;", while number 2 finds nothing.
bool TPrefiltrNabidky::ContainsUser(int userNumber) const {
    return (";" + List + ";").contains(";" + QString::number(userNumber) + ";");
}

// The window edits List only in its OK handler, so Storno leaves the earlier choice untouched.
bool TPrefiltrNabidky::Execute() {
    TfrmPrefiltrNabidky window(*this);
    return window.exec() == QDialog::Accepted;
}

TfrmPrefiltrNabidky::TfrmPrefiltrNabidky(TPrefiltrNabidky& prefilter, QWidget* parent)
    : TVnDialog(parent), prefilter_(prefilter) {
    setObjectName("frmPrefiltrNabidky");
    setWindowTitle(QString::fromUtf8(kPrefilterCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QString::fromUtf8("Zobrazovat pouze nabídky následujících uživatelů:"), this));
    clbVytvorIDUsers = new QListWidget(this);
    clbVytvorIDUsers->setObjectName("clbVytvorIDUsers");
    layout->addWidget(clbVytvorIDUsers);
    auto* note = new QLabel(QString::fromUtf8(kPrefilterNote).replace("\r\n", "\n"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPrefiltrNabidky::btnOKClick);

    // Each row keeps its user number under Qt::UserRole, which is what btnOKClick reads back. The
    // row starts checked when that number is already in List.
    auto add = [this](const QString& name, int number) {
        auto* item = new QListWidgetItem(name, clbVytvorIDUsers);
        item->setData(Qt::UserRole, number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(prefilter_.ContainsUser(number) ? Qt::Checked : Qt::Unchecked);
    };
    // The row for offers made without users comes first and uses number 0.
    add(QString::fromUtf8(kNamelessUser), 0);
    TADOQuery& users = prefilter_.LoadUsers();
    for (users.First(); !users.Eof(); users.Next())
        add(users.FieldByName("Jmeno")->AsString(), users.FieldByName("UzivID")->AsInteger());
    // The shared query is closed again so that other users of it find it free.
    users.Close();
}

// Rebuilds List from the checked rows in the order they are listed. For example, the nameless row
// and user 5 give "0;5", and no checked row gives an empty List.
void TfrmPrefiltrNabidky::btnOKClick() {
    QStringList numbers;
    for (int i = 0; i < clbVytvorIDUsers->count(); ++i) {
        const QListWidgetItem* item = clbVytvorIDUsers->item(i);
        if (item->checkState() == Qt::Checked) numbers << QString::number(item->data(Qt::UserRole).toInt());
    }
    prefilter_.List = numbers.join(';');
    accept();
}
