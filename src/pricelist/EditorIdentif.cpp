/*
 * Parses and builds the underscore-separated text of identifier codes, edits one list in a shared
 * dialog over a memory table, and merges code lists in bulk. Parsing goes through the editor's
 * table: EditIdentifierList fills mtIdentif, and with ParseOnly it returns before showing
 * anything, so MergeIdentifierList reads the parsed codes back through Instance()->Codes(). The
 * add button picks a code from the catalogue query and refuses one already listed, ignoring letter
 * case. OK is accepted only once the built text fits kIdentifierListMaxLength.
 */
#include "pricelist/EditorIdentif.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/SezIdentif.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Editor položek";
const char* const kHelpText =
    "Identifikátor je libovolný textový řetězec, kterým lze označit kartu a toto označení využít např. pro "
    "pozdější filtrování či rozpis záznamů. Karta může obsahovat i více identifikátorů - pokud chcete "
    "nějaký přidat, stiskněte \"Přidat\" a vyberte ho ze seznamu již existujících identifikátorů.";
const char* const kTooLong =
    "Maximální délka řetězce (včetně separátorů) může být 255. Vymažte některé položky ze seznamu.";
const char* const kAlreadyListed = "Zkratka \"%1\" již v seznamu existuje.";
const char* const kSeparator = "_";

TfrmEditorIdentif* g_instance = nullptr;

}  // namespace

// Example "_A_BC_": the first pass leaves rest "A_BC_" and takes "A", the second takes "BC", and
// the third finds no closing separator and stops, giving [A, BC]. Text before the first separator,
// and a last code without a closing one, are never taken.
QStringList ParseIdentifierList(const QString& list) {
    QStringList codes;
    QString rest = list;
    for (;;) {
        const qsizetype start = rest.indexOf('_');
        if (start < 0) break;
        // Each pass reads at most kIdentifierListMaxLength characters past the separator just
        // found.
        rest = rest.mid(start + 1).left(kIdentifierListMaxLength);
        const qsizetype end = rest.indexOf('_');
        if (end < 0) break;
        const QString code = rest.left(end);
        codes << code.left(kIdentifierCodeMaxLength);
        // The closing separator is kept, because it opens the next code.
        rest = rest.mid(end);
        // Two separators in a row end the list: what follows them was never written by the editor.
        if (code.isEmpty()) break;
    }
    return codes;
}

// Example: [A, BC] gives "_A_BC_". No codes give the empty text, not a lone separator.
QString BuildIdentifierList(const QStringList& codes) {
    if (codes.isEmpty()) return QString();
    QString list;
    for (const QString& code : codes) list += kSeparator + code;
    return list + kSeparator;
}

TfrmEditorIdentif::TfrmEditorIdentif(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmEditorIdentif");
    setWindowTitle(QString::fromUtf8(kCaption));
    // Only the first editor made becomes the shared one; a later one never replaces it.
    if (!g_instance) g_instance = this;

    mtIdentif.FieldDefs().Add("Zkratka", ftString, kIdentifierCodeMaxLength);
    mtIdentif.CreateTable();

    grIdentif = MakeListGrid(this, "grIdentif", &dsIdentif, {{"Zkratka", "Zkratka"}});
    lblNapoveda = new QLabel(QString::fromUtf8(kHelpText), this);
    lblNapoveda->setObjectName("lblNapoveda");
    lblNapoveda->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    btnOK = AddStandardButton(this, buttons, TStandardButton::OK, "(Enter)");
    btnStorno = AddStandardButton(this, buttons, TStandardButton::Storno, "(Esc)");
    buttons->addSpacing(kButtonGroupGap);
    btnPridat = AddStandardButton(this, buttons, TStandardButton::Pridat,
                                  QString::fromUtf8("Přidat nový ze seznamu identifikátorů (Alt+P nebo F3)"));
    btnVyjmout = AddButton(this, buttons, "btnVyjmout", "Vyjmout", QKeySequence("Alt+V"),
                           QString::fromUtf8("Vyjmout položku z tohoto seznamu (Alt+V nebo Delete)"));
    buttons->addStretch();
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, [this] { AcceptIfEnabled(btnOK); });
    connect(btnStorno, &QPushButton::clicked, this, &TfrmEditorIdentif::reject);
    connect(btnPridat, &QPushButton::clicked, this, &TfrmEditorIdentif::btnPridatClick);
    connect(btnVyjmout, &QPushButton::clicked, this, &TfrmEditorIdentif::btnVyjmoutClick);
    // F3 is the second key of "Přidat".
    auto* addKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(addKey, &QShortcut::activated, btnPridat, [this] {
        if (btnPridat->isEnabled()) btnPridat->click();
    });
    // Setting key to 0 consumes the key, so the grid does not act on Delete or Enter as well.
    grIdentif->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete) {
            key = 0;
            if (btnVyjmout->isEnabled()) btnVyjmoutClick();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            AcceptIfEnabled(btnOK);
        }
    };

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(grIdentif, 1);
    left->addWidget(lblNapoveda);
    body->addLayout(left, 1);
    body->addLayout(buttons);
    setLayout(body);
    resize(420, 320);
}

TfrmEditorIdentif::~TfrmEditorIdentif() {
    // The grid goes before the table it shows.
    delete grIdentif;
    // The pointer is cleared only for the shared editor, so Instance makes a new one on its next
    // call.
    if (g_instance == this) g_instance = nullptr;
}

TfrmEditorIdentif* TfrmEditorIdentif::Instance() {
    // Parsing is also done where start-up has made no editor (a tool, a test); it then gets one of
    // its own that lives as long as the program.
    if (!g_instance) new TfrmEditorIdentif();
    return g_instance;
}

void TfrmEditorIdentif::Fill(const QStringList& codes) {
    mtIdentif.EmptyTable();
    for (const QString& code : codes) {
        mtIdentif.Append();
        mtIdentif.FieldByName("Zkratka")->SetAsString(code.left(kIdentifierCodeMaxLength));
        mtIdentif.Post();
    }
    mtIdentif.First();
}

QStringList TfrmEditorIdentif::Codes() {
    QStringList codes;
    mtIdentif.DisableControls();
    // RecNo counts from 1 and is 0 for an empty table. The cursor row is restored after the walk,
    // and DisableControls keeps the grid from following the scan.
    const int recNo = mtIdentif.IsEmpty() ? 0 : mtIdentif.RecNo();
    for (mtIdentif.First(); !mtIdentif.Eof(); mtIdentif.Next())
        codes << mtIdentif.FieldByName("Zkratka")->AsString();
    if (recNo > 0) mtIdentif.SetRecNo(recNo);
    mtIdentif.EnableControls();
    return codes;
}

void TfrmEditorIdentif::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    UpdateButtons();
    grIdentif->setFocus();
}

void TfrmEditorIdentif::UpdateButtons() { btnVyjmout->setEnabled(!mtIdentif.IsEmpty()); }

void TfrmEditorIdentif::btnVyjmoutClick() {
    if (!mtIdentif.IsEmpty()) mtIdentif.Delete();
    UpdateButtons();
}

void TfrmEditorIdentif::btnPridatClick() {
    // The catalogue leaves its picked row in this shared query, which is closed whatever the
    // outcome.
    TADOQuery& catalogue = MainData().adqAgendaFree1;
    if (ShowIdentifierCatalogue(TListUse::Pick, false) == TShowResult::Ok && !catalogue.IsEmpty()) {
        const QString code = catalogue.FieldByName("Zkratka")->AsString();
        const bool listed = Codes().contains(code, Qt::CaseInsensitive);
        if (listed) {
            ShowInformation(QString::fromUtf8(kAlreadyListed).arg(code));
        } else {
            mtIdentif.Append();
            mtIdentif.FieldByName("Zkratka")->SetAsString(code.left(kIdentifierCodeMaxLength));
            mtIdentif.Post();
        }
    }
    catalogue.Close();
    UpdateButtons();
}

TShowResult EditIdentifierList(const QString& list, QString& newList, TIdentifierEdit edit) {
    TfrmEditorIdentif* editor = TfrmEditorIdentif::Instance();
    editor->Fill(list.isEmpty() ? QStringList() : ParseIdentifierList(list));
    // Each pass clears newList, so a cancel, or a refusal followed by a cancel, hands back the
    // empty text.
    for (;;) {
        newList.clear();
        editor->mtIdentif.First();
        if (edit == TIdentifierEdit::ParseOnly) return TShowResult::NotShown;
        const TShowResult result = ShowResultOf(editor->exec());
        if (result != TShowResult::Ok) return result;
        const QString built = BuildIdentifierList(editor->Codes());
        // The separators count toward the limit: three codes of ten characters give 34 characters.
        if (built.size() <= kIdentifierListMaxLength) {
            newList = built;
            return TShowResult::Ok;
        }
        // Too long to store: the user removes codes, with the rows kept as they are.
        ShowWarning(QString::fromUtf8(kTooLong));
    }
}

int MergeIdentifierList(const QString& list, const QString& changes, TIdentifierMergeMode merge,
                        QString& result) {
    // Example Add: list "_A_" and changes "_b_c_" give "_A_B_C_". Example Remove: list "_a_b_" and
    // changes "_B_" give "_A_B_", then "_A_". Removing every code leaves "_", which becomes empty.
    result = list.toUpper();
    const QString changed = changes.toUpper();
    if (changed.isEmpty()) return -1;

    QString unused;
    // The dialog is never shown here; the call only loads the parsed codes into the editor's
    // table.
    EditIdentifierList(changed, unused, TIdentifierEdit::ParseOnly);
    QStringList codes = TfrmEditorIdentif::Instance()->Codes();
    // An empty code (two separators in a row) is no code: adding it would break the list.
    codes.removeAll(QString());
    if (merge == TIdentifierMergeMode::Add) {
        // An empty list starts as a lone separator, so the first code added is enclosed on both
        // sides.
        if (result.isEmpty()) result = kSeparator;
        for (const QString& code : codes) {
            // The search is case-sensitive, but both the list and the codes are already
            // upper-cased, so a duplicate is still found.
            if (!result.contains(kSeparator + code + kSeparator)) result += code + kSeparator;
        }
    } else {
        for (const QString& code : codes)
            result.replace(kSeparator + code + kSeparator, kSeparator, Qt::CaseInsensitive);
        if (result == kSeparator) result.clear();
    }
    return 0;
}
