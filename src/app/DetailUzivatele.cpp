/*
 * Edits one row of the Login table, which holds the program's users, on a modal card. The card
 * holds identity, a password typed twice, an access level per module, a set of yes/no rights, an
 * offer prefilter and a firm to switch to after login. EditUser drives the card: unless adding, it
 * finds the current row of the shared list adqGlobalFree1 and fills the card from it. It then
 * reopens the card until the card's own checks, the checks against the other users and the write
 * all pass, and finally requeries the list and stands on the saved row. kLevels and kRights name
 * each right's column once, and that name serves as the key of the card's control, the column read
 * and the write's parameter. Other users are read through adqGlobalFree2, so the list keeps its
 * position while they are checked.
 */
#include "app/DetailUzivatele.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Main.h"
#include "app/SeznamFirem.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "offers/PrefiltrNabidky.h"
#include "platform/db/Statements.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"

namespace {

const char* const kCaption = "Uživatel";
const char* const kHelpPage = "pgUzivatel.htm";
// Ordered by number, so the last row holds the highest UzivID, which ProposedUserNumber relies on.
const char* const kUsersSql = "SELECT * FROM Login ORDER BY UzivID";
// Finds any other user holding the administrator right; the card's own number is left out, so a
// user never counts himself.
const char* const kOtherAdministratorsSql =
    "SELECT * FROM Login WHERE (Administrator_AR = :Administrator_AR) AND (UzivID <> :UzivID)";
constexpr int kMaxUserNumber = 999999999;
constexpr int kNameLength = 50;
constexpr int kProfileLength = 10;
constexpr int kPasswordLength = 15;
constexpr int kContactLength = 50;

// column is at once the Login column, the write's parameter and the key of the card's control;
// caption is the label shown.
struct TRightDef {
    const char* column;
    const char* caption;
};

// The areas with their levels, in the order the card shows them.
const TRightDef kLevels[] = {
    {"Nabidky_AR", "Modul Nabídky"},      {"Adresar_AR", "Modul Adresář"},
    {"Cenik_AR", "Modul Ceník"},          {"Zakazky_AR", "Modul Zakázky"},
    {"Poznamky_AR", "Poznámky na ploše"}, {"SeznamAgend_AR", "Seznam firem (agend) v programu"},
    {"Import_AR", "Import dat"},
};

// Each entry is a yes/no column shown as a checkbox, and a new card starts with every one of them
// checked.
const TRightDef kRights[] = {
    {"Administrator_AR", kAdministratorRightCaption},
    {"PrehlSestavyNab_AR", "přehledové sestavy v nabídkách"},
    {"HromadnePreceneni_AR", "hromadné přecenění nákupních/prodejních cen v ceníku"},
    {"HromadneNastaveni_AR", "hromadné nastavení údajů na položkách v ceníku"},
    {"UdajeFirma_AR", "nastavení programu - údaje o firmě"},
    {"GlobalniNastaveni_AR", "nastavení programu - globální nastavení"},
    {"UzivatelskeNastaveni_AR", "nastavení programu - nastavení profilu uživatele"},
    {"VytvoreniZalohy_AR", "zálohování - vytvoření zálohy"},
    {"ObnoveniZalohy_AR", "zálohování - obnovení dat ze zálohy"},
    {"NakupniCeny_AR", "zobrazovat nákupní ceny"},
    {"Zamky_AR", "právo zamykat a odemykat doklady"},
    {"VsechnyNabidky_AR", "zobrazovat všechny nabídky"},
    {"PrenosNaJinyPCExport_AR", "přenos adresáře/ceníku na jiný PC - export"},
    {"PrenosNaJinyPCImport_AR", "přenos adresáře/ceníku na jiný PC - import"},
};

// The statement's text and its parameters for every column of the user but ID.
QStringList UserColumns() {
    // ID is left out because an insert gets its key from the database and an update names it in
    // its WHERE clause. WriteUser sets each name listed here by name.
    QStringList columns = {"UzivID", "Jmeno", "Konfigurace", "Pwd", "Telefon", "Email"};
    for (const TRightDef& d : kLevels) columns << d.column;
    for (const TRightDef& d : kRights) columns << d.column;
    columns << "PrefiltrNabidkyVytvorID_AR"
            << "UseStartDBName"
            << "StartDBName";
    return columns;
}

void FillCardFromRow(TfrmDetailUzivatele& card, const TDataSet& row) {
    ShowStoredText(card.edtJmeno, row.FieldByName("Jmeno")->AsString());
    ShowStoredText(card.edtKonfigurace, row.FieldByName("Konfigurace")->AsString());
    card.edtIDUziv->SetValue(row.FieldByName("UzivID")->AsInteger());
    // Pwd passes through ScramblePassword both when read and when written; both password edits get
    // the same text, so they agree until one is changed.
    const QString password = ScramblePassword(row.FieldByName("Pwd")->AsString());
    ShowStoredText(card.edtHeslo, password);
    ShowStoredText(card.edtHeslo2, password);
    ShowStoredText(card.edtTelefon, row.FieldByName("Telefon")->AsString());
    ShowStoredText(card.edtEmail, row.FieldByName("Email")->AsString());
    for (const TRightDef& d : kLevels) {
        // A stored 5 or -1 shows as index 3, while a stored 2 shows as index 2.
        const int level = row.FieldByName(d.column)->AsInteger();
        // A level no card writes shows as the strictest one.
        card.Level(d.column)->setCurrentIndex(level >= 0 && level <= 3 ? level : 3);
    }
    for (const TRightDef& d : kRights)
        card.Right(d.column)->setChecked(row.FieldByName(d.column)->AsBoolean());
    // Kept as the stored text, numbers separated by semicolons, until the prefilter dialog or
    // WriteUser changes it.
    card.PrefiltrList = row.FieldByName("PrefiltrNabidkyVytvorID_AR")->AsString();
    card.chckUseStartDBName->setChecked(row.FieldByName("UseStartDBName")->AsBoolean());
    card.edtStartDBName->setText(row.FieldByName("StartDBName")->AsString());
    // Brings the enabled state of the prefilter and start-firm buttons into line with the checks
    // just loaded.
    card.UpdateControls();
}

// The next free user number: one above the highest, 1 for the first user.
int ProposedUserNumber() {
    TADOQuery& query = MainData().adqGlobalFree2;
    query.Close();
    query.SetSQL(QString::fromLatin1(kUsersSql));
    query.Open();
    // Users 1, 2 and 7 propose 8; the gap at 3 is not reused.
    int number = 1;
    if (!query.IsEmpty()) {
        query.Last();
        number = query.FieldByName("UzivID")->AsInteger() + 1;
    }
    query.Close();
    return number;
}

// The checks against the other users. False when one failed and the user has been told.
bool CheckAgainstTable(const TfrmDetailUzivatele& card, bool isNew, const QString& storedPassword) {
    const QString typed = card.edtHeslo->text();
    const int number = card.edtIDUziv->Value();
    TADOQuery& query = MainData().adqGlobalFree2;
    query.Close();
    query.SetSQL(QString::fromLatin1(kUsersSql));
    query.Open();
    bool passwordTaken = false, numberTaken = false;
    // A user keeping his own password is not a clash with himself.
    const bool checkPassword = isNew || typed != storedPassword;
    // The password is compared with every row, the user's own row included when he changed it; the
    // number is compared only for a new user, whose number edit is the only enabled one.
    for (query.First(); !query.Eof(); query.Next()) {
        if (checkPassword && ScramblePassword(query.FieldByName("Pwd")->AsString()) == typed)
            passwordTaken = true;
        if (isNew && query.FieldByName("UzivID")->AsInteger() == number) numberTaken = true;
    }
    query.Close();
    // The warnings come in a fixed order: a taken password first, then a taken number, then the
    // lack of another administrator.
    if (passwordTaken) {
        ShowWarning(QString::fromUtf8(kPasswordTakenText));
        return false;
    }
    if (numberTaken) {
        ShowWarning(QString::fromUtf8(kUserNumberTakenText));
        return false;
    }
    // Leaving the administrator right unchecked needs another administrator with a different
    // number. So a sole administrator cannot drop his own right, and a new user without the right
    // is refused while nobody holds it.
    if (!card.Right("Administrator_AR")->isChecked()) {
        query.SetSQL(QString::fromLatin1(kOtherAdministratorsSql));
        query.Parameters().ParamByName("Administrator_AR")->Value = true;
        query.Parameters().ParamByName("UzivID")->Value = number;
        query.Open();
        const bool another = !query.IsEmpty();
        query.Close();
        if (!another) {
            ShowWarning(QString::fromUtf8(kNoAdministratorText));
            return false;
        }
    }
    return true;
}

// A user limited to the prefilter always sees his own offers.
QString WithOwnNumber(const QString& list, int number) {
    const QString own = QString::number(number);
    // Wrapping both sides in semicolons matches whole numbers. For number 2, "3;12" becomes
    // "3;12;2", "3;2" stays as it is, and an empty list becomes "2".
    if ((";" + list + ";").contains(";" + own + ";")) return list;
    return list.isEmpty() ? own : list + ";" + own;
}

}  // namespace

TfrmDetailUzivatele::TfrmDetailUzivatele(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmDetailUzivatele");
    setWindowTitle(QString::fromUtf8(kCaption));

    edtJmeno = TextEntry(this, "edtJmeno", kNameLength);
    edtKonfigurace = TextEntry(this, "edtKonfigurace", kProfileLength);
    // Profiles are named in capitals, so two users typing one name differently share it.
    connect(edtKonfigurace, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only on the user's typing, so the setText below does not call this
        // again; the cursor is put back because setText moves it to the end.
        const int position = edtKonfigurace->cursorPosition();
        edtKonfigurace->setText(text.toUpper());
        edtKonfigurace->setCursorPosition(position);
    });
    edtIDUziv = new TRxSpinEdit(this);
    edtIDUziv->setObjectName("edtIDUziv");
    edtIDUziv->SetMinValue(1);
    edtIDUziv->SetMaxValue(kMaxUserNumber);
    edtHeslo = TextEntry(this, "edtHeslo", kPasswordLength);
    edtHeslo2 = TextEntry(this, "edtHeslo2", kPasswordLength);
    for (QLineEdit* e : {edtHeslo, edtHeslo2}) e->setEchoMode(QLineEdit::Password);
    edtTelefon = TextEntry(this, "edtTelefon", kContactLength);
    edtEmail = TextEntry(this, "edtEmail", kContactLength);

    auto* identity = new QFormLayout;
    identity->addRow(QString::fromUtf8("Jméno uživatele"), edtJmeno);
    identity->addRow(QString::fromUtf8("Profil"), edtKonfigurace);
    identity->addRow(QString::fromUtf8("ID uživatele"), edtIDUziv);
    identity->addRow(QString::fromUtf8("Heslo"), edtHeslo);
    identity->addRow(QString::fromUtf8("Heslo (kontrola)"), edtHeslo2);
    identity->addRow(QString::fromUtf8("Telefon"), edtTelefon);
    identity->addRow(QString::fromUtf8("E-mail"), edtEmail);

    auto* levelsBox = new QGroupBox(QString::fromUtf8("Přístup k modulům"), this);
    auto* levelsLayout = new QFormLayout(levelsBox);
    for (const TRightDef& d : kLevels) {
        auto* combo = new QComboBox(levelsBox);
        combo->setObjectName(QStringLiteral("cbx") + d.column);
        // The combo's index is the stored level: item 0 stands for level 0, and so on through
        // kAccessLevelTexts.
        for (const char* text : kAccessLevelTexts) combo->addItem(QString::fromUtf8(text));
        combo->setCurrentIndex(0);
        levelsLayout->addRow(QString::fromUtf8(d.caption), combo);
        levels_.insert(d.column, combo);
    }

    auto* rightsBox = new QGroupBox(QString::fromUtf8("Práva"), this);
    auto* rightsLayout = new QVBoxLayout(rightsBox);
    for (const TRightDef& d : kRights) {
        auto* check = new QCheckBox(QString::fromUtf8(d.caption), rightsBox);
        check->setObjectName(QStringLiteral("chck") + d.column);
        // A new user starts with every right; editing replaces these with the stored values.
        check->setChecked(true);
        rightsLayout->addWidget(check);
        rights_.insert(d.column, check);
    }
    btnPrefiltr =
        AddButton(rightsBox, nullptr, "btnPrefiltr", QString::fromUtf8("Pre-filtr seznamu nabídek"));
    rightsLayout->addWidget(btnPrefiltr);

    chckUseStartDBName =
        CheckOption(this, "chckUseStartDBName", QString::fromUtf8("po přihlášení se přepnout do firmy"));
    edtStartDBName = TextEntry(this, "edtStartDBName");
    // The firm's text is set only by the "..." button or from the stored row.
    edtStartDBName->setReadOnly(true);
    btnStartDBName = AddButton(this, nullptr, "btnStartDBName", QStringLiteral("..."));
    auto* startFirm = new QHBoxLayout;
    startFirm->addWidget(chckUseStartDBName);
    startFirm->addWidget(edtStartDBName, 1);
    startFirm->addWidget(btnStartDBName);

    auto* left = new QVBoxLayout;
    left->addLayout(identity);
    left->addWidget(levelsBox);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(rightsBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(startFirm);
    AddOkStornoRow(this, layout, btnOK, btnStorno, false);

    connect(btnOK, &QPushButton::clicked, this, &TfrmDetailUzivatele::btnOKClick);
    connect(Right("VsechnyNabidky_AR"), &QCheckBox::toggled, this, &TfrmDetailUzivatele::UpdateControls);
    connect(chckUseStartDBName, &QCheckBox::toggled, this, &TfrmDetailUzivatele::UpdateControls);
    // The prefilter dialog works on a copy, and PrefiltrList changes only when Execute returns
    // true.
    connect(btnPrefiltr, &QPushButton::clicked, this, [this] {
        TPrefiltrNabidky prefilter;
        prefilter.List = PrefiltrList;
        if (prefilter.Execute()) PrefiltrList = prefilter.List;
    });
    connect(btnStartDBName, &QPushButton::clicked, this, [this] {
        QString firm;
        // Cancelling or picking no firm leaves the current text as it was.
        if (ShowFirmList(true, firm) == TShowResult::Ok && !firm.isEmpty()) edtStartDBName->setText(firm);
    });
    AddPurchasePriceAction(this);
    UpdateControls();
}

void TfrmDetailUzivatele::UpdateControls() {
    // The prefilter matters only for a user who does not see all offers, and the start-firm button
    // only while switching is on. The firm's text is kept and written even while its check is off.
    btnPrefiltr->setEnabled(!Right("VsechnyNabidky_AR")->isChecked());
    btnStartDBName->setEnabled(chckUseStartDBName->isChecked());
}

// These checks need only the card; the checks against other users run in CheckAgainstTable after
// the card closes. A failed check keeps the card open and, for the name and the passwords, puts
// the cursor on the field.
void TfrmDetailUzivatele::btnOKClick() {
    if (edtJmeno->text().isEmpty()) {
        ShowWarning(QString::fromUtf8(kNameMissingText));
        edtJmeno->setFocus();
        return;
    }
    if (chckUseStartDBName->isChecked() && edtStartDBName->text().isEmpty()) {
        ShowWarning(QString::fromUtf8(kStartFirmMissingText));
        return;
    }
    if (edtHeslo->text() != edtHeslo2->text()) {
        ShowWarning(QString::fromUtf8(kPasswordsDifferText));
        edtHeslo->setFocus();
        return;
    }
    accept();
}

void TfrmDetailUzivatele::keyPressEvent(QKeyEvent* event) {
    // Enter goes through OK's click and so runs the same checks; Esc closes through Storno, and F1
    // opens the help page.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnOK->click();
            return;
        case Qt::Key_Escape:
            btnStorno->click();
            return;
        case Qt::Key_F1:
            ShowHelpTopic(QString::fromLatin1(kHelpPage));
            return;
        default:
            TVnDialog::keyPressEvent(event);
    }
}

namespace {

// Writes the user the card shows; answers the rows written.
int WriteUser(TfrmDetailUzivatele& card, bool isNew, int rowId) {
    const int number = card.edtIDUziv->Value();
    // The change is made on the card itself, so a retried save already holds the number, and
    // WithOwnNumber adds it only once.
    if (!card.Right("VsechnyNabidky_AR")->isChecked())
        card.PrefiltrList = WithOwnNumber(card.PrefiltrList, number);

    const QStringList columns = UserColumns();
    TADOCommand& command = MainData().adcGlobal1;
    // An insert writes every column of UserColumns; an update writes them all to the row whose ID
    // is rowId.
    command.SetCommandText(isNew ? InsertStatement("Login", columns)
                                 : UpdateStatement("Login", columns, QStringLiteral("ID = %1").arg(rowId)));
    TParameters& p = command.Parameters;
    p.ParamByName("UzivID")->Value = number;
    p.ParamByName("Jmeno")->Value = card.edtJmeno->text();
    p.ParamByName("Konfigurace")->Value = card.edtKonfigurace->text();
    p.ParamByName("Pwd")->Value = ScramblePassword(card.edtHeslo->text());
    p.ParamByName("Telefon")->Value = card.edtTelefon->text();
    p.ParamByName("Email")->Value = card.edtEmail->text();
    // A level is written as the combo's index, the value FillCardFromRow sets back; a right is
    // written as the checkbox's state.
    for (const TRightDef& d : kLevels) p.ParamByName(d.column)->Value = card.Level(d.column)->currentIndex();
    for (const TRightDef& d : kRights) p.ParamByName(d.column)->Value = card.Right(d.column)->isChecked();
    p.ParamByName("PrefiltrNabidkyVytvorID_AR")->Value = card.PrefiltrList;
    p.ParamByName("UseStartDBName")->Value = card.chckUseStartDBName->isChecked();
    p.ParamByName("StartDBName")->Value = card.edtStartDBName->text();
    return command.Execute();
}

}  // namespace

int EditUser(bool isNew) {
    TADOQuery& users = MainData().adqGlobalFree1;
    // The list may be closed when this is called. Adding then goes on without it, while editing
    // needs its current row to be found again.
    const bool located = users.Active() && RequeryAndLocate(users) == 0;
    if (!located && !isNew) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        return -1;
    }
    TfrmDetailUzivatele card(ApplicationMainWindow());
    // Only a new user gets to choose a number; an existing user keeps his.
    card.edtIDUziv->setEnabled(isNew);
    QString storedPassword;
    int rowId = 0;
    if (isNew) {
        card.edtIDUziv->SetValue(ProposedUserNumber());
    } else {
        FillCardFromRow(card, users);
        // The password as shown rather than as stored, so CheckAgainstTable can tell whether it
        // was changed.
        storedPassword = card.edtHeslo->text();
        rowId = users.FieldByName("ID")->AsInteger();
    }

    // The checks, and a database error the write cannot wait out, send the user back to the card
    // as he left it.
    int rows = 0;
    // The same card object is shown again, so a refused save brings back everything the user
    // typed; cancelling on any pass returns 0 with nothing written.
    do {
        if (card.exec() != QDialog::Accepted) return 0;
    } while (!CheckAgainstTable(card, isNew, storedPassword) ||
             !SaveKeepingCardOpen([&] { rows = WriteUser(card, isNew, rowId); }));

    // A write that raised no error but touched no row still counts as a failure.
    if (rows == 0) {
        ShowError(QString::fromUtf8(kSaveFailedText));
        return -1;
    }
    if (!isNew) {
        if (users.Active()) RequeryAndLocate(users);
        // The logged-in user keeps the rights he logged in with, even when he edited himself.
        ShowInformation(QString::fromUtf8(kUserChangedText));
        return 0;
    }
    // Read right after the insert, before the list is requeried.
    const int newId = MainData().ADOConGlobal.LastInsertId();
    // Without an open list there is no row to stand on.
    if (!users.Active()) return 0;
    RequeryAndLocate(users);
    // A -1 here means the user was saved but the list could not stand on him.
    if (!users.Locate("ID", newId)) {
        ShowError(QString::fromUtf8(kNewRecordNotFoundText));
        return -1;
    }
    return 0;
}
