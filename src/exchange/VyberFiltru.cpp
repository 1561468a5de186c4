// The picker of named option sets and its name dialog. The list runs on the firm's scratch query
// and every change is written at once through the firm command: another station may list the same
// sets meanwhile, so a row that vanished is told, not assumed.

#include "exchange/VyberFiltru.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {
// The picker registered by the latest constructor; Existing hands it to the name dialog, which
// renames its current row.
TfrmVyberFiltru* g_picker = nullptr;
// One scratch query shared by the picker's grid, ChooseSavedSettings, deletion and rename, so each
// of them reads and moves the same current row.
TADOQuery& List() { return MainData().adqAgendaFree1; }
}  // namespace

TfrmVyberFiltru::TfrmVyberFiltru(QWidget* parent)
    : TListDialog(List(),
                  {.name = "frmVyberFiltru",
                   .caption = QString::fromUtf8("Výběr nastavení"),
                   .gridName = "grFiltry",
                   .columns = {{"Nazev", QString::fromUtf8("Název")}},
                   .buttons = {{.kind = TStandardButton::Opravit, .text = QString::fromUtf8("Opravit název")},
                               {TStandardButton::Vyjmout},
                               {.kind = TStandardButton::OK,
                                .secondKey = QKeySequence(Qt::Key_Return),
                                .stretchBefore = true,
                                .name = "btnOk"},
                               {.kind = TStandardButton::Storno, .secondKey = QKeySequence(Qt::Key_Escape)}},
                   .bar = TListBar::Bottom,
                   .width = 360,
                   .height = 320},
                  parent) {
    grFiltry = grList;
    btnOk = btnOK;
    btnOK->setDefault(false);
    // A second picker replaces the first here; the first one's destructor then sees it is no
    // longer registered and leaves the pointer alone.
    g_picker = this;
}

TfrmVyberFiltru::~TfrmVyberFiltru() {
    if (g_picker == this) g_picker = nullptr;
}

TfrmVyberFiltru* TfrmVyberFiltru::Existing() { return g_picker; }

// The id is ignored: the rename acts on the scratch query's current row, and the typed name is not
// kept because the update writes it itself.
bool TfrmVyberFiltru::EditRecord(int) {
    QString name;
    return EditSavedSettingsName(TSavedSettingsNameMode::Rename, name) == TShowResult::Ok;
}

void TfrmVyberFiltru::DeleteCurrent() {
    if (!AskQuestion(QString::fromUtf8(kConfirmPresetDelete))) return;
    TADOQuery& list = List();
    // A non-zero result means the current row could not be found again after the requery, so
    // nothing is deleted.
    if (RequeryAndLocate(list) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
    } else {
        // The neighbour's ID is taken before the delete; a negative value leaves the cursor where
        // the requery puts it.
        const int next = GetIDAfterDelete(list, "ID");
        MainData().ADOConAgenda.Execute("DELETE FROM Filtry WHERE ID = :ID",
                                        {{"ID", list.FieldByName("ID")->AsInteger()}});
        list.Requery();
        if (next >= 0) list.Locate("ID", next);
    }
}

TfrmVyberFiltruDetail::TfrmVyberFiltruDetail(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmVyberFiltruDetail");
    setWindowTitle("Nastavení");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8("Název"), this);
    edtNazev = TextEntry(this, "edtNazev", 50);
    label->setBuddy(edtNazev);
    row->addWidget(label);
    row->addWidget(edtNazev, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = AddButton(this, buttons, "btnOk", "OK", QKeySequence(Qt::Key_Return));
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno", QKeySequence(Qt::Key_Escape));
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmVyberFiltruDetail::btnOkClick);
    // Cancel closes without checking the name.
    connect(btnStorno, &QPushButton::clicked, this, [this] { done(kResultCancel); });
}

void TfrmVyberFiltruDetail::btnOkClick() {
    // A name of only spaces is refused and the dialog stays open, but a valid name is returned
    // untrimmed.
    if (edtNazev->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kPresetNameMissing));
        return;
    }
    done(kResultOk);
}

// The query is filtered by module and opened before the picker exists, because the picker's grid
// shows it from construction.
TShowResult ChooseSavedSettings(int module, QString& name, int& id) {
    TADOQuery& list = List();
    list.Close();
    list.SetSQL("SELECT * FROM Filtry WHERE IDModulu = :IDModulu");
    list.Parameters().ParamByName("IDModulu")->Value = module;
    list.Open();
    TShowResult result = TShowResult::Cancel;
    {
        // The inner scope destroys the picker, which clears the registration, before the query is
        // closed.
        TfrmVyberFiltru picker(ApplicationMainWindow());
        result = ShowResultOf(picker.exec());
        // Ok over an empty list still returns Ok, but name and id keep whatever the caller passed
        // in.
        if (result == TShowResult::Ok && !list.IsEmpty()) {
            name = list.FieldByName("Nazev")->AsString();
            id = list.FieldByName("ID")->AsInteger();
        }
    }
    list.Close();
    return result;
}

TShowResult EditSavedSettingsName(TSavedSettingsNameMode mode, QString& name,
                                  const std::function<void(const QString&)>& store) {
    TfrmVyberFiltru* picker = TfrmVyberFiltru::Existing();
    // Rename mode with no open picker, an inactive query or no rows only asks for a name: nothing
    // is written, since store is used only in AskName mode.
    const bool rename =
        mode == TSavedSettingsNameMode::Rename && picker && List().Active() && !List().IsEmpty();
    QWidget* parent = picker ? static_cast<QWidget*>(picker) : ApplicationMainWindow();
    TfrmVyberFiltruDetail dialog(parent);
    if (rename) ShowStoredText(dialog.edtNazev, List().FieldByName("Nazev")->AsString());
    // A database error the write cannot wait out brings the dialog back as the user left it.
    TShowResult result = TShowResult::None;
    int renamed = 0;
    // The same dialog object is shown again after a failed write, so the typed text survives each
    // pass.
    do {
        result = ShowResultOf(dialog.exec());
        if (result != TShowResult::Ok) return result;
        name = dialog.edtNazev->text();
    } while (!SaveKeepingCardOpen([&] {
        if (rename)
            renamed = MainData().ADOConAgenda.Execute(
                "UPDATE Filtry SET Nazev = :Nazev WHERE ID = :ID",
                {{"Nazev", name}, {"ID", List().FieldByName("ID")->AsInteger()}});
        else if (mode == TSavedSettingsNameMode::AskName && store)
            store(name);
    }));
    // A rename that updated no rows means the set was gone by then; the error is shown, yet the
    // result stays Ok.
    if (rename && renamed == 0) ShowError(QString::fromUtf8(kPresetRenameFailed));
    return result;
}
