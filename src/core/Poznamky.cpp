/*
 * Builds the desktop notes list in the memory table mtPoznSeznam from two sources, lets the user
 * edit and delete the notes, and supplies their print data. Program notes are text files named by
 * the FILEn entries of index.rpo in the data folder; database notes are rows of the main
 * database's Poznamky table. LoadDesktopNotes empties the list and appends program notes first,
 * then database notes. EditDesktopNote and DeleteDesktopNote work on the list's current row: the
 * database or file changes first, then the row. After each change the shell hooks redraw the main
 * window's note text and buttons. A non-empty RPOSoubor marks a row as a program note, which the
 * card refuses to edit.
 */
#include "core/Poznamky.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/UserSettings.h"
#include "platform/files/IniFile.h"
#include "platform/files/SharedWrite.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/RichText.h"
#include "widgets/FormKit.h"

// EditDesktopNote shows the card through this replaceable function, not through exec, so whatever
// is assigned here decides how the card runs and what it answers.
std::function<int(TfrmKartaPozn& card)> ExecNoteCard = [](TfrmKartaPozn& card) { return card.exec(); };

namespace {

const char* const kCaption = "Karta poznámky";
const char* const kProgramNoteReadOnly =
    "Tato poznámka obsahuje texty vztažené přímo k programu a nelze ji proto editovat. Tip: tlačítkem "
    "\"Přidat poznámku\" si můžete vytvořit svoji vlastní poznámku, kterou můžete libovolně upravovat.";
const char* const kNoteInUse =
    "Záznam je právě používán jiným uživatelem. Případné změny nebude možné uložit!";
const char* const kSaveFailed = "Při ukládání záznamu došlo k chybě: metoda \"Execute\" selhala.";
const char* const kDeleteInUse = "Záznam není možné smazat - je právě používán jiným uživatelem.";
const char* const kDeleteQuestion = "Vyjmutí poznámky je nevratná operace, opravdu chcete pokračovat?";
const char* const kDeleteTip =
    "\r\rTip: chcete-li pouze vypnout zobrazování této poznámky, klepněte na NE a zvolte [Opravit "
    "poznámku]. Na kartě následně aktivujte přepínač \"Vyřízeno\" a záznam uložte. Vyřízené poznámky můžete "
    "zobrazit kdykoliv později tlačítkem [Filtr].";
const char* const kIndexFile = "index.rpo";
const char* const kIndexSection = "RPO";
// Program note n gets the ID -1000 - n, so the file named by FILE3 is -1003. The ID comes from the
// index position, so a reload finds the same note again.
constexpr int kProgramNoteBase = -1000;
// One width for the title's list and print field, the title entry's limit, and the cut made when
// the card's values are taken.
constexpr int kTitleLength = 50;

TMemTable& List() { return MainData().mtPoznSeznam; }

TAccessLevel NoteRight() { return Session().CurrentUser.Poznamky_AR; }

// An empty firm means the note belongs to every firm.
bool SameFirm(const QString& noteFirm) {
    // Firm names are file names typed on Windows, where letter case never told two firms apart.
    return noteFirm.isEmpty() || QLocale(QLocale::Czech).toUpper(noteFirm) ==
                                     QLocale(QLocale::Czech).toUpper(Session().CurrentFirm);
}

// For "a=b=c" the name is "a" and the value is "b=c". A line without '=' has an empty name and an
// empty value.
QString LineName(const QString& line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QString() : line.left(eq);
}

QString LineValue(const QString& line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// The first line named so (names compared without regard to case); -1 without one.
qsizetype FindNamedLine(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (LineName(lines[i]).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Adds one row at the end of the list. allFirms goes to Viditelna and file goes to RPOSoubor; only
// program notes pass a non-empty file.
void AppendNote(int id, const QString& title, const QString& detail, bool showOthers, int creator,
                bool allFirms, const QString& file, bool done) {
    TMemTable& list = List();
    list.Append();
    list.FieldByName("ID")->SetAsInteger(id);
    list.FieldByName("Nazev")->SetAsString(title);
    list.FieldByName("Detail")->SetAsString(detail);
    list.FieldByName("ZobrazOst")->SetAsBoolean(showOthers);
    list.FieldByName("VytvorID")->SetAsInteger(creator);
    list.FieldByName("Viditelna")->SetAsBoolean(allFirms);
    list.FieldByName("RPOSoubor")->SetAsString(file);
    list.FieldByName("Vyrizeno")->SetAsBoolean(done);
    list.Post();
}

// The largest note file read; the shipped ones are a few hundred bytes.
constexpr qint64 kMaxNoteFile = 16 * 1024 * 1024;

// A note's file is read only as a file of the data folder's own, reached through no link planted
// there: the index may have been written by any station.
QStringList ReadLines(const QString& path) {
    // A file that cannot be read this way gives no lines, so the note shows with an empty title
    // and text.
    const std::optional<QByteArray> bytes = ReadFileUnder(path, Session().DataFolder, kMaxNoteFile);
    if (!bytes) return {};
    QString text = QString::fromUtf8(*bytes);
    // CRLF becomes LF first, so files written with either line end split into the same lines.
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    // The line end of the last line makes no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Reads FILE1, FILE2 and so on until the first missing or empty entry, so nothing after a gap in
// the numbering is read. A deleted file only skips its entry, which keeps the later entries'
// numbers and IDs unchanged.
void LoadProgramNotes() {
    const TIniFile index(Session().DataFolder + kIndexFile);
    for (int n = 1;; ++n) {
        const QString file = index.ReadString(kIndexSection, "FILE" + QString::number(n), QString());
        if (file.isEmpty()) break;
        // Only a plain name in the data folder: deleting the note deletes its file.
        if (!IsPlainName(file)) continue;
        const QString path = Session().DataFolder + file;
        if (!QFile::exists(path) || IsSymLinkAt(path)) continue;
        const TProgramNote note = ReadProgramNote(ReadLines(path));
        if (!SameFirm(note.Firm)) continue;
        // Program notes are always shown to others, have creator 0, count as visible in all firms
        // once they pass the firm check, and are never done.
        AppendNote(kProgramNoteBase - n, note.Title, note.Text, true, 0, true, file, false);
    }
}

// A row is listed when it is shown to others or was created by the logged-in user, when it belongs
// to every firm or to the open one, and, if done, only while done notes are shown. The shared
// scratch query is closed after the loop.
void LoadDatabaseNotes() {
    TADOQuery& query = MainData().adqGlobalFree1;
    query.Close();
    query.SetSQL("SELECT * FROM Poznamky");
    query.Open();
    const int user = Session().CurrentUser.UzivID;
    for (query.First(); !query.Eof(); query.Next()) {
        const bool showOthers = query.FieldByName("ZobrazOst")->AsBoolean();
        const bool done = query.FieldByName("Vyrizeno")->AsBoolean();
        const QString firm = query.FieldByName("Firma")->AsString();
        if (!(showOthers || query.FieldByName("VytvorID")->AsInteger() == user)) continue;
        if (!SameFirm(firm)) continue;
        if (done && !Session().ShowDoneNotes) continue;
        AppendNote(query.FieldByName("ID")->AsInteger(), query.FieldByName("Nazev")->AsString(),
                   query.FieldByName("Detail")->AsString(), showOthers,
                   query.FieldByName("VytvorID")->AsInteger(), firm.isEmpty(), QString(), done);
    }
    query.Close();
}

// What the note card holds when its OK is pressed.
struct TNoteValues {
    QString Nazev;
    QString Detail;
    bool Viditelna = true;
    bool ZobrazOst = true;
    bool Vyrizeno = false;
    int VytvorID = 0;
};

TNoteValues NoteValuesOf(const TfrmKartaPozn& card, int vytvorId) {
    TNoteValues v;
    v.Nazev = card.edtNazev->text().left(kTitleLength);
    // The editor's document is stored as RTF text, with each byte taken as one Latin-1 character.
    v.Detail = QString::fromLatin1(DocumentToRtf(*card.reText->document()));
    v.Viditelna = card.chckViditelna->isChecked();
    v.ZobrazOst = card.chckZobrazOst->isChecked();
    v.Vyrizeno = card.chckVyrizeno->isChecked();
    v.VytvorID = vytvorId;
    return v;
}

// Writes the note; answers the rows written, and for a new note its key. A database error escapes
// before the list is touched, so the list goes on showing what is stored.
int WriteNote(bool isNew, int id, const TNoteValues& v, QVariant& newId) {
    // The UPDATE gets the key spliced in as a number; every other value goes in as a parameter.
    TADOCommand& command = MainData().adcGlobal1;
    const QString columns =
        "Nazev = :Nazev, Detail = :Detail, Firma = :Firma, ZobrazOst = :ZobrazOst, "
        "VytvorID = :VytvorID, Vyrizeno = :Vyrizeno";
    command.SetCommandText(isNew
                               ? QString("INSERT INTO Poznamky (Nazev, Detail, Firma, ZobrazOst, VytvorID, "
                                         "Vyrizeno) VALUES (:Nazev, :Detail, :Firma, :ZobrazOst, :VytvorID, "
                                         ":Vyrizeno)")
                               : "UPDATE Poznamky SET " + columns + " WHERE ID = " + QString::number(id));
    TParameters& params = command.Parameters;
    params.ParamByName("Nazev")->Value = v.Nazev;
    params.ParamByName("Detail")->Value = v.Detail;
    // A note limited to one firm stores the open firm in upper case, the same form SameFirm
    // compares.
    params.ParamByName("Firma")->Value =
        v.Viditelna ? QString() : QLocale(QLocale::Czech).toUpper(Session().CurrentFirm);
    params.ParamByName("ZobrazOst")->Value = v.ZobrazOst;
    params.ParamByName("VytvorID")->Value = v.VytvorID;
    params.ParamByName("Vyrizeno")->Value = v.Vyrizeno;
    const int rows = command.Execute();
    // The new key is read only after a row was inserted. Otherwise newId keeps its earlier value,
    // which is invalid the first time.
    if (isNew && rows > 0) {
        newId = command.Connection->LastInsertId();
    }
    return rows;
}

// Puts what the card saved into the list row: a new row for a new note (-1 until its key is known).
void PostNote(bool isNew, const TNoteValues& v, const QVariant& newId) {
    TMemTable& list = List();
    if (isNew) {
        list.Append();
        list.FieldByName("ID")->SetValue(newId.isValid() ? newId : QVariant(-1));
        list.FieldByName("VytvorID")->SetAsInteger(v.VytvorID);
    } else {
        list.Edit();
    }
    list.FieldByName("Nazev")->SetAsString(v.Nazev);
    list.FieldByName("Detail")->SetAsString(v.Detail);
    list.FieldByName("Viditelna")->SetAsBoolean(v.Viditelna);
    list.FieldByName("ZobrazOst")->SetAsBoolean(v.ZobrazOst);
    list.FieldByName("Vyrizeno")->SetAsBoolean(v.Vyrizeno);
    list.FieldByName("RPOSoubor")->SetAsString(QString());
    list.Post();
}

}  // namespace

// The table is closed before its field definitions are replaced. CreateTable then makes it with
// the eight fields that AppendNote and PostNote fill.
void CreateNoteListFields(TMemTable& table) {
    table.Close();
    TFieldDefs& defs = table.FieldDefs();
    defs.Clear();
    defs.Add("ID", ftInteger);
    defs.Add("Nazev", ftString, kTitleLength);
    defs.Add("Detail", ftMemo);
    defs.Add("ZobrazOst", ftBoolean);
    defs.Add("VytvorID", ftInteger);
    defs.Add("Viditelna", ftBoolean);
    defs.Add("RPOSoubor", ftString, 255);
    defs.Add("Vyrizeno", ftBoolean);
    table.CreateTable();
}

// Takes the header lines "#VAL1=", "#VAL2=", … out of the lines in order and stops at the first
// number that is missing. Without "#VAL1", "#VAL2" is never looked for and the firm stays empty.
// For example, ["#VAL2=FIRMA", "#VAL1=Hi", "body"] gives the title "Hi", the firm "FIRMA" and the
// text "body". The lines are a copy, so removing them leaves the caller's list alone.
TProgramNote ReadProgramNote(QStringList lines) {
    TProgramNote note;
    for (int k = 1;; ++k) {
        const QString name = "#VAL" + QString::number(k);
        const qsizetype at = FindNamedLine(lines, name);
        if (k == 1) note.Title = at < 0 ? QString() : LineValue(lines[at]);
        if (k == 2) note.Firm = at < 0 ? QString() : LineValue(lines[at]);
        if (at < 0) break;
        lines.removeAt(at);
    }
    note.Text = lines.join("\r\n");
    return note;
}

// The list is reopened empty, so a user without access to notes gets an empty list and -1.
// Otherwise the cursor goes to the first row and then to the note with locateID.
int LoadDesktopNotes(int locateID) {
    TMemTable& list = List();
    list.Close();
    list.Open();
    if (NoteRight() == TAccessLevel::NoAccess) {
        ShellUpdateNoteText();
        return -1;
    }
    LoadProgramNotes();
    LoadDatabaseNotes();
    if (!list.IsEmpty()) {
        list.First();
        list.Locate("ID", locateID);
    }
    ShellUpdateNoteText();
    return 0;
}

// A new note needs Full or NoDelete. An existing one needs anything but NoAccess, and at ReadOnly
// the card opens read-only. Program notes are refused before rights are checked. Answers 0 once
// the card has been shown, saved or not, and -1 when it is refused.
int EditDesktopNote(bool isNew) {
    TMemTable& list = List();
    if (!isNew && (!list.Active() || list.IsEmpty())) return -1;
    if (!isNew && !list.FieldByName("RPOSoubor")->AsString().isEmpty()) {
        ShowInformation(QString::fromUtf8(kProgramNoteReadOnly));
        return -1;
    }
    const TAccessLevel right = NoteRight();
    bool readOnly = false;
    if ((isNew && right > TAccessLevel::NoDelete) || (!isNew && right == TAccessLevel::NoAccess)) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    if (!isNew && right == TAccessLevel::ReadOnly) {
        TUser::ShowReadOnlyMessage();
        readOnly = true;
    }

    TRecordLock lock;
    TfrmKartaPozn card(ShellMainWindow());
    // The placeholder title is set first. An existing note overwrites it, and the card's event
    // filter clears it on first focus only while it is still the placeholder.
    card.edtNazev->setText(QString::fromUtf8(TfrmKartaPozn::kUntitled));
    if (!isNew) {
        // Only an existing note is locked, since a new one has no record yet. On Failed the user
        // has been told, and the lock's destructor cleans up.
        switch (lock.Take(GlobalRecordLockPath("Poznamky", list.FieldByName("ID")->AsInteger()))) {
            case TRecordLock::Taken:
                break;
            case TRecordLock::InUse:
                ShowWarning(QString::fromUtf8(kNoteInUse));
                readOnly = true;
                break;
            case TRecordLock::Failed:
                return -1;
        }
        ShowStoredText(card.edtNazev, list.FieldByName("Nazev")->AsString());
        LoadRichText(list.FieldByName("Detail")->AsString(), card.reText);
        card.chckZobrazOst->setChecked(list.FieldByName("ZobrazOst")->AsBoolean());
        card.chckViditelna->setChecked(list.FieldByName("Viditelna")->AsBoolean());
        card.chckVyrizeno->setChecked(list.FieldByName("Vyrizeno")->AsBoolean());
    }
    card.SetReadOnly(readOnly);

    const int id = isNew ? 0 : list.FieldByName("ID")->AsInteger();
    const int vytvorId = isNew ? Session().CurrentUser.UzivID : list.FieldByName("VytvorID")->AsInteger();
    // The note is written before its row changes: a database error the write cannot wait out
    // brings the card back as the user left it, and the list still shows what is stored.
    int rows = 0;
    TNoteValues values;
    QVariant newId;
    bool saved = false;
    // Cancel ends the loop with nothing written. After OK, while the save reports failure, the
    // card is shown again with what the user typed.
    while (!saved && ExecNoteCard(card) == QDialog::Accepted) {
        values = NoteValuesOf(card, vytvorId);
        saved = SaveKeepingCardOpen([&] { rows = WriteNote(isNew, id, values, newId); });
    }
    if (saved) {
        // A note no row took is kept in the list as edited, so that what was typed is not lost
        // from sight before the next refresh.
        PostNote(isNew, values, newId);
        if (rows == 0) {
            ShowError(QString::fromUtf8(kSaveFailed));
        } else {
            // A note just marked done leaves only the memory list while done notes are hidden; its
            // database row stays. After PostNote the current row is the posted note.
            if (values.Vyrizeno && !Session().ShowDoneNotes) list.Delete();
            ShellUpdateNoteText();
        }
    }
    lock.Release();
    ShellUpdateNoteButtons();
    return 0;
}

// Only Full access deletes. TestRecordLock also removes a lock file that nobody holds, so only a
// lock that another holder keeps blocks the delete.
void DeleteDesktopNote() {
    TMemTable& list = List();
    if (!list.Active() || list.IsEmpty()) return;
    if (NoteRight() != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    const int id = list.FieldByName("ID")->AsInteger();
    if (TestRecordLock(GlobalRecordLockPath("Poznamky", id))) {
        ShowWarning(QString::fromUtf8(kDeleteInUse));
        return;
    }
    const QString file = list.FieldByName("RPOSoubor")->AsString();
    QString question = QString::fromUtf8(kDeleteQuestion);
    // The tip about marking the note done is added only for database notes, because program notes
    // cannot be edited.
    if (file.isEmpty()) question += QString::fromUtf8(kDeleteTip);
    if (!AskQuestion(question)) return;
    if (!file.isEmpty()) {
        // Deleting the file hides the note at every station; its entry in the index is skipped from
        // then on.
        QFile::remove(Session().DataFolder + file);
    } else {
        TADOCommand& command = MainData().adcGlobal1;
        command.SetCommandText("DELETE FROM Poznamky WHERE ID = " + QString::number(id));
        command.Execute();
    }
    // The list row goes whatever the file removal or the DELETE returned.
    list.Delete();
    ShellUpdateNoteText();
    ShellUpdateNoteButtons();
}

// Remembers the current note's ID so the reload returns to it. With an empty list, the ID
// remembered earlier is used.
void RefreshDesktopNotes() {
    TMemTable& list = List();
    if (list.Active() && !list.IsEmpty()) Session().LastNoteID = list.FieldByName("ID")->AsInteger();
    LoadDesktopNotes(Session().LastNoteID);
    ShellUpdateNoteButtons();
}

// --- the note card

TfrmKartaPozn::TfrmKartaPozn(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmKartaPozn");
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(520, 420);

    auto* top = new QWidget(this);
    top->setObjectName("panTop");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    AddOkStornoButtons(this, topLayout, btnOK, btnStorno, false);
    topLayout->addStretch();
    // Accepts only while OK is enabled, which SetReadOnly switches off.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOK->isEnabled()) accept();
    });

    auto* lblNazev = new QLabel("Nadpis poznámky", this);
    lblNazev->setObjectName("lblNazev");
    edtNazev = TextEntry(this, "edtNazev", kTitleLength);
    // The title field is watched so the placeholder can be cleared on first focus; see
    // eventFilter.
    edtNazev->installEventFilter(this);
    chckZobrazOst = CheckOption(this, "chckZobrazOst", "zobrazit i ostatním uživatelům");
    chckZobrazOst->setChecked(true);
    chckViditelna = CheckOption(this, "chckViditelna", "viditelná ve všech firmách");
    chckViditelna->setChecked(true);

    auto* tools = new QToolBar(this);
    tools->setObjectName("tbText");
    acTucne = tools->addAction("Tučné");
    acTucne->setObjectName("acTucne");
    acTucne->setShortcut(QKeySequence("Ctrl+B"));
    acKurziva = tools->addAction("Kurzíva");
    acKurziva->setObjectName("acKurziva");
    acKurziva->setShortcut(QKeySequence("Ctrl+I"));
    acPodtrzeni = tools->addAction("Podtržení");
    acPodtrzeni->setObjectName("acPodtrzeni");
    acPodtrzeni->setShortcut(QKeySequence("Ctrl+U"));
    acPismo = tools->addAction("Písmo");
    acPismo->setObjectName("acPismo");

    reText = RichTextEntry(this, "reText");
    reText->setAcceptRichText(true);
    // Focus on the text field enables or disables the font action; see eventFilter.
    reText->installEventFilter(this);
    connect(acTucne, &QAction::triggered, this, [this] {
        // Any weight above Normal counts as bold and is switched back to normal; anything else
        // becomes bold.
        reText->setFontWeight(reText->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    connect(acKurziva, &QAction::triggered, this, [this] { reText->setFontItalic(!reText->fontItalic()); });
    connect(acPodtrzeni, &QAction::triggered, this,
            [this] { reText->setFontUnderline(!reText->fontUnderline()); });
    connect(acPismo, &QAction::triggered, this, &TfrmKartaPozn::acPismoExecute);

    chckVyrizeno = CheckOption(this, "chckVyrizeno", "vyřízeno");
    connect(chckVyrizeno, &QCheckBox::toggled, this, &TfrmKartaPozn::UpdateTitleColours);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(lblNazev);
    layout->addWidget(edtNazev);
    layout->addWidget(chckZobrazOst);
    layout->addWidget(chckViditelna);
    layout->addWidget(tools);
    layout->addWidget(reText, 1);
    layout->addWidget(chckVyrizeno);

    // Ctrl+Q switches the purchase-price display from every window.
    AddPurchasePriceAction(this);
    UpdateFontAction();
}

// Read-only only disables OK. The fields stay editable, and what is typed there cannot be saved.
void TfrmKartaPozn::SetReadOnly(bool readOnly) { btnOK->setEnabled(!readOnly); }

void TfrmKartaPozn::acPismoExecute() {
    // The font dialog opens only when the text field has focus or the action is enabled.
    if (!reText->hasFocus() && !acPismo->isEnabled()) return;
    ApplyFontDialog(reText, this);
}

void TfrmKartaPozn::UpdateTitleColours() {
    // A field with a style starts from the default palette, otherwise from its own palette. A done
    // note gets white text on green, and unticking Vyřízeno puts back the plain palette.
    QPalette palette = edtNazev->style() ? QPalette() : edtNazev->palette();
    if (chckVyrizeno->isChecked()) {
        const QColor green(0, 128, 0);
        palette.setColor(QPalette::Base, green);
        palette.setColor(QPalette::Text, Qt::white);
    }
    edtNazev->setPalette(palette);
}

void TfrmKartaPozn::UpdateFontAction() { acPismo->setEnabled(reText->hasFocus()); }

void TfrmKartaPozn::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // The colours are set for the state loaded before showing, since setting an unchanged tick
    // sends no toggle.
    UpdateTitleColours();
    reText->setFocus();
}

bool TfrmKartaPozn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtNazev && event->type() == QEvent::FocusIn && !titleCleared_) {
        // The placeholder title goes the first time the user comes to the field.
        titleCleared_ = true;
        if (edtNazev->text() == QString::fromUtf8(kUntitled)) edtNazev->clear();
    }
    if (watched == reText && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateFontAction();
    return TVnDialog::eventFilter(watched, event);
}

// Only record reports get data: at most one row, holding the current note's title and text. With
// an empty list the table stays open with no rows.
TPrintSource NotePrintSource() {
    TPrintSource source;
    source.Module = TPrintModule::Note;
    source.FillTables = [](TReportKind kind, TReportTables& tables) {
        if (kind != TReportKind::Record) return;
        TMemTable& note = MainData().mtPoznTisk;
        // The table is made on first use and keeps its fields for the rest of the run.
        if (note.FieldCount() == 0) {
            TFieldDefs& defs = note.FieldDefs();
            defs.Clear();
            defs.Add("Nazev", ftString, kTitleLength);
            defs.Add("Detail", ftMemo);
            note.CreateTable();
            note.FieldByName("Nazev")->SetDisplayLabel(QString::fromUtf8("Název poznámky"));
            note.FieldByName("Detail")->SetDisplayLabel(QString::fromUtf8("Text poznámky"));
        }
        note.Close();
        note.Open();
        TMemTable& notes = List();
        if (notes.Active() && !notes.IsEmpty()) {
            note.Append();
            note.FieldByName("Nazev")->SetAsString(notes.FieldByName("Nazev")->AsString());
            note.FieldByName("Detail")->SetAsString(notes.FieldByName("Detail")->AsString());
            note.Post();
        }
        tables.AddTable("mtPoznTisk", note);
    };
    source.CloseTables = [] { MainData().mtPoznTisk.Close(); };
    return source;
}
