// The table picker of an import source and the note editor of a definition.
#include "import/DBTabulky.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/PurchasePrices.h"
#include "import/ImportSources.h"
#include "platform/data/Field.h"
#include "platform/text/MemoText.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {
// The width of the list's only field: a longer table or sheet name is cut to it when listed, and
// the cut name is also the one handed back.
constexpr int kTableNameLength = 50;
}

// The memory table gets its field and is created before the grid that shows it is built; its data
// source is bound to it only after the grid exists.
TfrmDBTabulky::TfrmDBTabulky(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmDBTabulky");
    setWindowTitle(QString::fromUtf8("Vyberte importní tabulku"));
    mtSeznamTabulek.FieldDefs().Add("Nazev", ftString, kTableNameLength);
    mtSeznamTabulek.CreateTable();
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnOK = AddButton(this, bar, "btnOK", "OK");
    btnStorno = AddButton(this, bar, "btnStorno", "Storno");
    bar->addStretch();
    layout->addLayout(bar);
    grSeznamTabulek = MakeListGrid(this, "grSeznamTabulek", &dsSeznamTabulek,
                                   {{"Nazev", QString::fromUtf8("Název tabulky nebo listu")}});
    layout->addWidget(grSeznamTabulek, 1);
    dsSeznamTabulek.SetDataSet(&mtSeznamTabulek);
    // OK accepts only while it is enabled, and a double click on a cell goes through OK's click,
    // so an empty list cannot be accepted either way.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled()) accept();
    });
    connect(btnStorno, &QPushButton::clicked, this, [this] { reject(); });
    grSeznamTabulek->OnCellDblClick = [this](TColumn*) { btnOK->click(); };
    resize(360, 320);
}

// Returns NotShown without building the window when no source is connected. Otherwise it returns
// Ok or Cancel by how the window closed, and table is written only on Ok.
TShowResult SelectSourceTable(QWidget* parent, QString& table) {
    TImportConnection& connection = ImportConnection();
    if (!connection.Connected()) return TShowResult::NotShown;
    TfrmDBTabulky window(parent);
    QStringList names;
    try {
        names = connection.Source().TableNames();
    } catch (const std::exception&) {
        // A source whose tables cannot be listed shows an empty list; only "Storno" closes it.
    }
    // Names are cut to kTableNameLength characters, so two names that differ only after the 50th
    // character show and return alike.
    for (const QString& name : names) {
        window.mtSeznamTabulek.Append();
        window.mtSeznamTabulek.FieldByName("Nazev")->SetAsString(name.left(kTableNameLength));
        window.mtSeznamTabulek.Post();
    }
    // The cursor starts on the first row, so OK pressed without a choice returns the first name.
    window.mtSeznamTabulek.First();
    window.btnOK->setEnabled(!window.mtSeznamTabulek.IsEmpty());
    const TShowResult result = window.exec() == QDialog::Accepted ? TShowResult::Ok : TShowResult::Cancel;
    // The name read is that of the current record, the row the grid's cursor was on when the
    // window was accepted.
    if (result == TShowResult::Ok) table = window.mtSeznamTabulek.FieldByName("Nazev")->AsString();
    return result;
}

TfrmTextPozn::TfrmTextPozn(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmTextPozn");
    setWindowTitle("Editor");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    btnOK = AddButton(this, bar, "btnOK", "OK");
    // Unlike the table picker, this window binds Escape to Storno.
    btnStorno = AddButton(this, bar, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(new QLabel(QString::fromUtf8("Poznámka"), this));
    memPopis = MemoEntry(this, "memPopis");
    memPopis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memPopis, 1);
    connect(btnOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnStorno, &QPushButton::clicked, this, [this] { reject(); });
    AddPurchasePriceAction(this);
}

// On cancel, note is left as it was. On OK, the text shown is converted from the stored form by
// MemoToEdit and stored back through MemoToStored.
bool EditDefinitionNote(QWidget* parent, QString& note) {
    TfrmTextPozn window(parent);
    window.memPopis->setPlainText(MemoToEdit(note));
    if (window.exec() != QDialog::Accepted) return false;
    note = MemoToStored(window.memPopis->toPlainText());
    return true;
}
