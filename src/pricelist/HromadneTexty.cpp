// The bulk text wizard and its run. It writes texts only: prices, Chyba and record locks are left
// alone, and the change stamps are written once before and once after the run, never per row.
#include "pricelist/HromadneTexty.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/CardProtocol.h"
#include "core/Informace.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/BulkRun.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kContinueText = "Pokračovat můžete tlačítkem [Další]";
const char* const kWarningTitle = "Varování:";
const char* const kWarningText =
    "provedené změny budou nevratné! Před spuštěním funkce proto doporučujeme provést zálohu dat (volba "
    "Ostatní / Zálohování >> Vytvoření zálohy).";
const char* const kValuesFrame = "Nastavit na položky";
const char* const kAllItems = "provést změny na všech položkách v ceníku (ve všech listech a skupinách)";
const char* const kFilterFrame = "Filtr";
const char* const kOnlySheet = "pouze list";
const char* const kOnlyGroup = "pouze skupina";
const char* const kBeforeStart = "Operaci dokončíte stisknutím tlačítka [Další]";
const char* const kWorking = "Nastavení údajů na položkách, prosím čekejte...";
const char* const kIdentifierHint = "Úprava identifikátorů";
const char* const kGroupName = "[skupina %1]";
const char* const kItemLinePrefix = "• Položka ";

// The order of these texts is the order of TBulkIdentifierAction, because the combo's index is
// cast straight to that enum (in the writer, in btnDalsiClick and in Reset). Reordering them would
// swap what Add and Remove do.
const char* const kIdentifierActions[] = {"Nastavit jednotně", "Přidat", "Odebrat"};

// The longest texts the item's columns hold.
constexpr int kPopisLength = 50;
constexpr int kKatalogLength = 20;
constexpr int kBarCodeLength = 20;
constexpr int kPluLength = 6;
constexpr int kZkratkaLength = 20;
constexpr int kTextMJLength = 10;

// Writes the run's texts into one item after another; the statement is prepared once.
class TTextWriter {
public:
    // Builds one UPDATE from the ticked boxes, and Znacka is always set. For example, with Popis
    // and PLU ticked it becomes "UPDATE Zasoby SET Znacka = :Znacka, Popis = :Popis, PLU = :PLU
    // WHERE ID = :ID". With nothing ticked, only the mark is written.
    TTextWriter(TfrmNastavText& w, TDateTime mark) : w_(w), mark_(mark) {
        action_ = static_cast<TBulkIdentifierAction>(w.cbxAkceIdentif->currentIndex());
        // Merging is per row only for Add and Remove. With SetAll the typed list is bound once,
        // like any other text, and replaces every item's list, even with an empty one.
        merging_ = w.chckIdentif->isChecked() && action_ != TBulkIdentifierAction::SetAll;
        QString sql = "UPDATE Zasoby SET Znacka = :Znacka";
        TParameters& p = command_.Parameters;
        command_.Connection = &MainData().ADOConAgenda;
        // An unticked box adds neither a column nor a value, so that text of each item is left as
        // it was.
        auto add = [&](QCheckBox* box, const char* column, const QVariant& value) {
            if (!box->isChecked()) return;
            sql += QString(", %1 = :%1").arg(QString::fromLatin1(column));
            values_.emplace_back(QString::fromLatin1(column), value);
        };
        add(w.chckPopisPol, "Popis", w.edtPopisPol->text());
        add(w.chckKatalog, "Katalog", w.edtKatalog->text());
        add(w.chckBarCode, "BarCode", w.edtBarCode->text());
        add(w.chckPLU, "PLU", w.edtPlu->text());
        add(w.chckZkratka, "Zkratka", w.edtZkratka->text());
        add(w.chckTextMJ, "TextMJ", w.edtTextMJ->text());
        // The memo keeps the line ends the program stores everywhere.
        QString note = w.memPoznamka->toPlainText();
        // The two steps run in this order so that text already holding "\r\n" becomes "\r\n" again
        // and not "\r\r\n". Text with bare "\n" ends the same way.
        note.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        add(w.chckPoznamka, "Poznamka", note);
        add(w.chckIdentif, "Identif", w.edtIdentif->text());
        add(w.chckDostupnost, "Dostupnost", w.AvailabilityCode());
        sql += " WHERE ID = :ID";
        // The text is set before any value is bound. The values bound here stay the same for every
        // row; Write rebinds only ID, Znacka and, when merging, Identif.
        command_.SetCommandText(sql);
        for (const auto& [name, value] : values_) p.ParamByName(name)->Value = value;
    }

    // Writes the current row of the query; false when its identifiers could not be merged.
    bool Write(TDataSet& row) {
        TParameters& p = command_.Parameters;
        // The row's key is the only thing taken from the dataset besides its Identif; the texts
        // written come from the window.
        p.ParamByName("ID")->Value = row.FieldByName("ID")->AsInteger();
        // Each row gets the one mark the writer was made with, so all rows of a run carry the same
        // time.
        p.ParamByName("Znacka")->Value = mark_;
        bool merged = true;
        if (merging_) {
            const QString own = row.FieldByName("Identif")->AsString();
            // Only Add and Remove reach here, so any action other than Add means Remove.
            const TIdentifierMergeMode merge = action_ == TBulkIdentifierAction::Add
                                                   ? TIdentifierMergeMode::Add
                                                   : TIdentifierMergeMode::Remove;
            QString list;
            // With no codes to merge the item keeps its own list as it stands.
            if (MergeIdentifierList(own, w_.edtIdentif->text(), merge, list) != 0) list = own;
            // A merged list longer than kIdentifierListMaxLength is not cut short. The row still
            // gets its other ticked texts, and the false result lets the run list the item.
            if (list.size() > kIdentifierListMaxLength) {
                // The record cannot hold it: the item keeps its own list, its other texts are written.
                list = own;
                merged = false;
            }
            // Overwrites the typed list bound in the constructor with this row's own merged list.
            // Every merging row binds it again, so no row's list carries over to the next.
            p.ParamByName("Identif")->Value = list;
        }
        // Runs even when the merge was refused; only the identifier list is kept back.
        command_.Execute();
        return merged;
    }

private:
    TfrmNastavText& w_;
    TDateTime mark_;
    TBulkIdentifierAction action_;
    bool merging_ = false;
    TADOCommand command_;
    std::vector<std::pair<QString, QVariant>> values_;
};

}  // namespace

// ---- the window ------------------------------------------------------------------------------------------

TfrmNastavText::TfrmNastavText(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmNastavText");
    setWindowTitle(QString::fromUtf8(kBulkTextCaption));
    BuildWindow();
}

void TfrmNastavText::BuildWindow() {
    // The pages are added to pgcMain in the order of TBulkTextPage, because Page and SetPage cast
    // between the enum and the stack index. A page inserted out of order would shift every step of
    // btnDalsiClick and btnPredchoziClick.
    auto* root = new QVBoxLayout(this);
    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName("pgcMain");
    root->addWidget(pgcMain, 1);

    // Welcome.
    auto* welcome = new QWidget(pgcMain);
    auto* wl = new QVBoxLayout(welcome);
    wl->addWidget(WrappedText(welcome, kBulkTextWelcome));
    lblTipHrOperace = WrappedText(welcome, kBulkTextTip);
    lblTipHrOperace->setObjectName("lblTipHrOperace");
    wl->addWidget(lblTipHrOperace);
    wl->addWidget(WrappedText(welcome, kContinueText));
    QLabel* warningTitle = WrappedText(welcome, kWarningTitle);
    QFont bold = warningTitle->font();
    bold.setBold(true);
    warningTitle->setFont(bold);
    wl->addWidget(warningTitle);
    wl->addWidget(WrappedText(welcome, kWarningText));
    // Hidden or shown by ShowBulkSetWizard before each run, depending on whether another station
    // is present.
    lblNetUpozorneni = WrappedText(welcome, kBulkTextNetWarning);
    lblNetUpozorneni->setObjectName("lblNetUpozorneni");
    wl->addWidget(lblNetUpozorneni);
    wl->addStretch(1);
    pgcMain->addWidget(welcome);

    // Values.
    auto* values = new QWidget(pgcMain);
    auto* vl = new QVBoxLayout(values);
    auto* frame = new QGroupBox(QString::fromUtf8(kValuesFrame), values);
    auto* grid = new QGridLayout(frame);
    // Shared by line, which puts each box in column 0 and its control in column 1 of the next row.
    int row = 0;
    auto line = [&](QCheckBox* box, QWidget* control) {
        grid->addWidget(box, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    };
    // A row whose box ticks one text column and whose entry holds the text written into it.
    auto textLine = [&](QCheckBox*& box, const char* boxName, const char* caption, QLineEdit*& edit,
                        const char* editName, int length) {
        box = CheckOption(frame, boxName, caption);
        edit = TextEntry(frame, editName, length);
        line(box, edit);
    };
    textLine(chckPopisPol, "chckPopisPol", "Popis", edtPopisPol, "edtPopisPol", kPopisLength);
    textLine(chckKatalog, "chckKatalog", "Katalog", edtKatalog, "edtKatalog", kKatalogLength);
    textLine(chckBarCode, "chckBarCode", "Čárový kód", edtBarCode, "edtBarCode", kBarCodeLength);
    textLine(chckPLU, "chckPLU", "PLU", edtPlu, "edtPlu", kPluLength);
    chckPoznamka = CheckOption(frame, "chckPoznamka", "Poznámku");
    memPoznamka = RichTextEntry(frame, "memPoznamka");
    // Rich text is refused so that what is pasted is the plain text that toPlainText later writes.
    memPoznamka->setAcceptRichText(false);
    memPoznamka->setFixedHeight(60);
    line(chckPoznamka, memPoznamka);
    textLine(chckZkratka, "chckZkratka", "Zkratku", edtZkratka, "edtZkratka", kZkratkaLength);
    textLine(chckTextMJ, "chckTextMJ", "Měrnou jednotku", edtTextMJ, "edtTextMJ", kTextMJLength);
    chckIdentif = CheckOption(frame, "chckIdentif", "Identifikátory");
    auto* identif = new QWidget(frame);
    auto* il = new QHBoxLayout(identif);
    il->setContentsMargins(0, 0, 0, 0);
    QStringList actions;
    for (const char* a : kIdentifierActions) actions << QString::fromUtf8(a);
    cbxAkceIdentif = Choice(identif, "cbxAkceIdentif", actions);
    edtIdentif = TextEntry(identif, "edtIdentif");
    // The list can be filled only through btnIdentif's editor, never by typing.
    edtIdentif->setReadOnly(true);
    btnIdentif = new QPushButton("...", identif);
    btnIdentif->setObjectName("btnIdentif");
    btnIdentif->setToolTip(QString::fromUtf8(kIdentifierHint));
    btnIdentif->setAutoDefault(false);
    il->addWidget(cbxAkceIdentif);
    il->addWidget(edtIdentif, 1);
    il->addWidget(btnIdentif);
    line(chckIdentif, identif);
    chckDostupnost = CheckOption(frame, "chckDostupnost", "Dostupnost");
    cbxDostupnost = Choice(frame, "cbxDostupnost", AvailabilityTexts());
    line(chckDostupnost, cbxDostupnost);
    vl->addWidget(frame);
    vl->addStretch(1);
    pgcMain->addWidget(values);
    // Each box only enables or disables its control; what is written is read from the boxes when
    // the run starts.
    for (QCheckBox* box : {chckPopisPol, chckKatalog, chckBarCode, chckPLU, chckPoznamka, chckZkratka,
                           chckTextMJ, chckIdentif, chckDostupnost})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateValueRows(); });
    connect(btnIdentif, &QPushButton::clicked, this, [this] { btnIdentifClick(); });

    // Filter.
    auto* scope = new QWidget(pgcMain);
    auto* sl = new QVBoxLayout(scope);
    chckProvestVse = CheckOption(scope, "chckProvestVse", kAllItems);
    sl->addWidget(chckProvestVse);
    auto* filter = new QGroupBox(QString::fromUtf8(kFilterFrame), scope);
    auto* fl = new QGridLayout(filter);
    chckList = CheckOption(filter, "chckList", kOnlySheet);
    edtList = TextEntry(filter, "edtList");
    // Like edtSkupina, it only shows what Filter picks through btnList and btnSkupina.
    edtList->setReadOnly(true);
    btnList = AddButton(filter, nullptr, "btnList", "...");
    chckSkupina = CheckOption(filter, "chckSkupina", kOnlyGroup);
    edtSkupina = TextEntry(filter, "edtSkupina");
    edtSkupina->setReadOnly(true);
    btnSkupina = AddButton(filter, nullptr, "btnSkupina", "...");
    fl->addWidget(chckList, 0, 0);
    fl->addWidget(edtList, 0, 1);
    fl->addWidget(btnList, 0, 2);
    fl->addWidget(chckSkupina, 1, 0);
    fl->addWidget(edtSkupina, 1, 1);
    fl->addWidget(btnSkupina, 1, 2);
    sl->addWidget(filter);
    sl->addStretch(1);
    pgcMain->addWidget(scope);
    for (QCheckBox* box : {chckProvestVse, chckList, chckSkupina})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateScopeRows(); });
    Filter.ShowIn(edtList, edtSkupina);
    connect(btnList, &QPushButton::clicked, this, [this] { Filter.PickSheet(); });
    connect(btnSkupina, &QPushButton::clicked, this, [this] { Filter.PickGroup(); });

    // Before start.
    auto* before = new QWidget(pgcMain);
    auto* bl = new QVBoxLayout(before);
    bl->addWidget(WrappedText(before, kBeforeStart));
    bl->addStretch(1);
    pgcMain->addWidget(before);

    // Working.
    auto* working = new QWidget(pgcMain);
    auto* kl = new QVBoxLayout(working);
    kl->addWidget(WrappedText(working, kWorking));
    lblCurrentName = TextLabel(working, "");
    lblCurrentName->setObjectName("lblCurrentName");
    kl->addWidget(lblCurrentName);
    pbWorking = new QProgressBar(working);
    pbWorking->setObjectName("pbWorking");
    kl->addWidget(pbWorking);
    kl->addStretch(1);
    pgcMain->addWidget(working);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPredchozi = AddButton(this, buttons, "btnPredchozi", QString::fromUtf8("< Zpět"));
    btnDalsi = AddButton(this, buttons, "btnDalsi", QString::fromUtf8("Další >"));
    btnZavrit = AddButton(this, buttons, "btnZavrit", QString::fromUtf8("Zavřít"));
    btnPrerusit = AddButton(this, buttons, "btnPrerusit", QString::fromUtf8("Přerušit"));
    root->addLayout(buttons);
    connect(btnPredchozi, &QPushButton::clicked, this, [this] { btnPredchoziClick(); });
    connect(btnDalsi, &QPushButton::clicked, this, [this] { btnDalsiClick(); });
    // Closing returns kBulkTextClosed, which ShowBulkSetWizard does not count as a run.
    connect(btnZavrit, &QPushButton::clicked, this, [this] { done(kBulkTextClosed); });
    connect(btnPrerusit, &QPushButton::clicked, this, [this] { btnPrerusitClick(); });
    resize(560, 420);
}

// Called before every exec, so a wizard shown again starts on the welcome page with no box ticked
// and every entry empty. The tip is shown only for marked items or groups.
void TfrmNastavText::Reset(TBulkTextSelection kind) {
    kind_ = kind;
    running_ = false;
    SetPage(TBulkTextPage::Welcome);
    btnZavrit->show();
    btnDalsi->show();
    btnPredchozi->hide();
    btnPrerusit->hide();
    Session().WorkingCancelled = false;
    lblTipHrOperace->setVisible(kind != TBulkTextSelection::Scope);
    for (QCheckBox* box : {chckPopisPol, chckKatalog, chckBarCode, chckPLU, chckPoznamka, chckZkratka,
                           chckTextMJ, chckIdentif, chckDostupnost})
        box->setChecked(false);
    for (QLineEdit* edit : {edtPopisPol, edtKatalog, edtBarCode, edtPlu, edtZkratka, edtTextMJ, edtIdentif})
        edit->clear();
    memPoznamka->clear();
    cbxAkceIdentif->setCurrentIndex(static_cast<int>(TBulkIdentifierAction::SetAll));
    cbxDostupnost->setCurrentIndex(0);
    chckProvestVse->setChecked(true);
    Filter.Clear();
    pbWorking->setValue(0);
    lblCurrentName->clear();
    // setChecked(false) on a box that is already unticked emits no toggled signal, so the rows are
    // updated explicitly here.
    UpdateValueRows();
    UpdateScopeRows();
}

TBulkTextPage TfrmNastavText::Page() const { return static_cast<TBulkTextPage>(pgcMain->currentIndex()); }

void TfrmNastavText::SetPage(TBulkTextPage page) {
    pgcMain->setCurrentIndex(static_cast<int>(page));
    // Back is hidden on the first page and during the run; the run cannot be stepped back from.
    btnPredchozi->setVisible(page != TBulkTextPage::Welcome && page != TBulkTextPage::Working);
}

void TfrmNastavText::UpdateValueRows() {
    // chckIdentif appears three times because its row holds three controls: the action, the list
    // and the editor button.
    const std::pair<QCheckBox*, QWidget*> rows[] = {
        {chckPopisPol, edtPopisPol}, {chckKatalog, edtKatalog},       {chckBarCode, edtBarCode},
        {chckPLU, edtPlu},           {chckPoznamka, memPoznamka},     {chckZkratka, edtZkratka},
        {chckTextMJ, edtTextMJ},     {chckIdentif, cbxAkceIdentif},   {chckIdentif, edtIdentif},
        {chckIdentif, btnIdentif},   {chckDostupnost, cbxDostupnost},
    };
    for (const auto& [box, control] : rows) control->setEnabled(box->isChecked());
}

void TfrmNastavText::UpdateScopeRows() {
    const bool all = chckProvestVse->isChecked();
    // The signals are blocked so that unticking the filter boxes does not re-enter this method
    // through toggled.
    if (all) {
        const QSignalBlocker quietList(chckList);
        const QSignalBlocker quietGroup(chckSkupina);
        chckList->setChecked(false);
        chckSkupina->setChecked(false);
    }
    chckList->setEnabled(!all);
    chckSkupina->setEnabled(!all);
    // With all items chosen, both boxes have just been unticked, so both pick buttons go off too.
    btnList->setEnabled(chckList->isChecked());
    btnSkupina->setEnabled(chckSkupina->isChecked());
}

QString TfrmNastavText::AvailabilityCode() const { return ::AvailabilityCode(cbxDostupnost->currentIndex()); }

void TfrmNastavText::btnDalsiClick() {
    // Only the Scope selection shows the filter page; marked items and marked groups go from the
    // values straight to the last page.
    const bool fromScope = kind_ == TBulkTextSelection::Scope;
    switch (Page()) {
        case TBulkTextPage::Welcome:
            SetPage(TBulkTextPage::Values);
            break;
        case TBulkTextPage::Values: {
            const auto action = static_cast<TBulkIdentifierAction>(cbxAkceIdentif->currentIndex());
            // Add or Remove with an empty list is refused. SetAll with an empty list is let
            // through and clears every item's identifiers.
            if (chckIdentif->isChecked() && action != TBulkIdentifierAction::SetAll &&
                edtIdentif->text().isEmpty()) {
                ShowWarning(QString::fromUtf8(kBulkTextIdentifierNeeded));
                return;
            }
            SetPage(fromScope ? TBulkTextPage::Scope : TBulkTextPage::BeforeStart);
            break;
        }
        case TBulkTextPage::Scope:
            // The group alone is not enough. For example, unticking "all" and ticking only the
            // group is refused; ticking the sheet and the group is accepted, and the group then
            // decides the rows.
            if (!chckProvestVse->isChecked() && !chckList->isChecked()) {
                ShowInformation(QString::fromUtf8(kBulkTextScopeWrong));
                return;
            }
            if (chckList->isChecked() && Filter.SheetId() == 0) {
                ShowInformation(QString::fromUtf8(kBulkTextNoSheet));
                return;
            }
            if (chckSkupina->isChecked() && Filter.GroupId() == 0) {
                ShowInformation(QString::fromUtf8(kBulkTextNoGroup));
                return;
            }
            SetPage(TBulkTextPage::BeforeStart);
            break;
        case TBulkTextPage::BeforeStart:
            // From here on, only the interrupt button and reject can act, and both only raise the
            // cancel flag.
            btnZavrit->hide();
            btnDalsi->hide();
            btnPrerusit->show();
            SetPage(TBulkTextPage::Working);
            running_ = true;
            {
                // The guard clears running_ even if SetItemTexts throws, so a later close is not
                // swallowed by reject.
                struct TDone {
                    bool& flag;
                    ~TDone() { flag = false; }
                } done{running_};
                SetItemTexts();
            }
            // Returns kBulkTextRan even after an interrupt, so the caller requeries whatever part
            // of the run was written.
            done(kBulkTextRan);
            break;
        // Next is hidden on this page, so nothing is done here.
        case TBulkTextPage::Working:
            break;
    }
}

void TfrmNastavText::btnPredchoziClick() {
    switch (Page()) {
        case TBulkTextPage::Values:
            SetPage(TBulkTextPage::Welcome);
            break;
        case TBulkTextPage::Scope:
            SetPage(TBulkTextPage::Values);
            break;
        case TBulkTextPage::BeforeStart:
            // Mirrors the forward step, so marked selections skip the filter page going back as
            // well.
            SetPage(kind_ == TBulkTextSelection::Scope ? TBulkTextPage::Scope : TBulkTextPage::Values);
            break;
        default:
            break;
    }
}

// Only raises the session's cancel flag; the window stays open until SetItemTexts returns.
void TfrmNastavText::btnPrerusitClick() { Session().WorkingCancelled = true; }

// Escape and the window's close button land here as well.
void TfrmNastavText::reject() {
    // The run cannot be walked away from; it is interrupted between rows instead.
    if (running_) {
        Session().WorkingCancelled = true;
        return;
    }
    done(kBulkTextClosed);
}

// The list changes only when the editor ends with Ok; a cancelled edit keeps what was shown.
void TfrmNastavText::btnIdentifClick() {
    QString edited;
    if (EditIdentifierList(edtIdentif->text(), edited, TIdentifierEdit::Interactive) == TShowResult::Ok)
        edtIdentif->setText(edited);
}

// ---- the run ------------------------------------------------------------------------------------------

void TfrmNastavText::SetItemTexts() {
    // Cleared again here so that a cancel raised before the run does not stop it at its first row.
    Session().WorkingCancelled = false;
    // The optional lets the stamps be released at one exact point, before the error list and the
    // done message are shown, instead of when the method returns.
    std::optional<TFrozenStamps> frozen;
    frozen.emplace();
    pbWorking->setValue(0);
    lblCurrentName->clear();
    bool errors = false;
    TInformation info;
    // The heading goes in first but is shown only when some row failed.
    info->AddLine(QString::fromUtf8(kBulkTextErrorsHeading));

    // A single time is taken for the whole run and written as every row's Znacka.
    TTextWriter writer(*this, Now());
    TRunProgress progress(pbWorking);
    bool stop = false;
    // Returns stop so that each loop below ends at the row where the run was interrupted.
    auto each = [&](TDataSet& row) {
        if (!writer.Write(row)) {
            errors = true;
            info->AddLine(QString::fromUtf8(kItemLinePrefix) + "\"" + row.FieldByName("Popis")->AsString() +
                          "\"" + QString::fromUtf8(kBulkTextIdentifiersTooLong));
        }
        stop = progress.Step();
        return stop;
    };

    TfrmZasoby* list = TfrmZasoby::Existing();
    TADOQuery& items = MainData().adqZasoby;
    // When the price-list window no longer exists, neither marked branch runs and no row is
    // written, yet the done message is still shown.
    if (kind_ == TBulkTextSelection::MarkedItems && list) {
        TBookmarkList& marks = list->grZasoby->MarkedRows();
        // The maximum is kept at least 1 because a bar whose minimum and maximum are both 0 shows
        // a busy indicator instead of progress.
        pbWorking->setMaximum(std::max(marks.MarkCount(), 1));
        // The callback passes on each's result, which is the interrupt flag.
        ForEachMarkedRow(items, marks, [&](int) { return each(items); });
    } else if (kind_ == TBulkTextSelection::MarkedGroups && list) {
        TADOQuery& groups = MainData().adqSkupiny;
        // Moving the groups loads the group's items, as far as the item filter lets them through.
        ForEachMarkedRow(groups, list->grSkupiny->MarkedRows(), [&](int) {
            lblCurrentName->setText(
                QString::fromUtf8(kGroupName).arg(groups.FieldByName("Nazev")->AsString()));
            // Set again for each group from the items that group loaded, so the bar restarts with
            // every group.
            pbWorking->setMaximum(std::max(items.RecordCount(), 1));
            // The inner loop checks stop, and the callback returns it too, so an interrupt also
            // ends the walk over the groups.
            for (items.First(); !items.Eof() && !stop; items.Next()) each(items);
            return stop;
        });
    } else if (kind_ == TBulkTextSelection::Scope) {
        // The group filter wins over the sheet filter. With sheet 3 and group 7 both chosen, the
        // query is "SELECT * FROM Zasoby WHERE Skupina = 7".
        QString sql = "SELECT * FROM Zasoby";
        if (chckSkupina->isChecked())
            sql += " WHERE Skupina = " + QString::number(Filter.GroupId());
        else if (!chckProvestVse->isChecked())
            sql += " WHERE Sklad = " + QString::number(Filter.SheetId());
        // This query is shared, so it is closed before its SQL is replaced. The guard closes it
        // again when the branch ends, even if a write throws.
        TADOQuery& rows = MainData().adqAgendaFree1;
        rows.Close();
        rows.SetSQL(sql);
        rows.Open();
        struct TClose {
            TADOQuery& q;
            ~TClose() { q.Close(); }
        } close{rows};
        pbWorking->setMaximum(std::max(rows.RecordCount(), 1));
        for (rows.First(); !rows.Eof() && !stop; rows.Next()) each(rows);
    }

    // Fills the bar even when the run stopped early or had no rows.
    pbWorking->setValue(pbWorking->maximum());
    // The stamps are released here, before any modal window opens.
    frozen.reset();
    if (errors) info->ShowModal();
    // An interrupted run shows only the error list, if there is one, and no done message.
    if (!stop) ShowInformation(QString::fromUtf8(kBulkTextDone));
}

bool ShowBulkSetWizard(TBulkTextSelection kind) {
    // Refused at read-only access or above, or without the bulk-setting right. In either case the
    // window is never built.
    if (CenikLevel() >= TAccessLevel::ReadOnly || !Session().CurrentUser.HromadneNastaveni_AR) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    TfrmNastavText wizard(ApplicationMainWindow());
    // Another station in the main database only slows the run down; the user is told, no more.
    wizard.lblNetUpozorneni->setVisible(OtherStationPresent(MainData().ADOConGlobal));
    wizard.Reset(kind);
    const int result = wizard.exec();
    // Cleared whatever the wizard returned, closed or run.
    Session().ChangeStampsSuspended = false;
    return result == kBulkTextRan;
}

void BulkSetFromPriceList(TfrmZasoby& window) {
    // Nothing is done unless rows or groups are marked.
    const TMarkedSelection marked = window.CheckMarkedSelection(true);
    if (marked == TMarkedSelection::Nothing) return;
    TADOQuery& groups = MainData().adqSkupiny;
    TADOQuery& items = MainData().adqZasoby;
    // The current item and group are noted by key before the run, so that the lists can return to
    // them after requerying. 0 means there is no row to return to.
    const int item = items.Active() && !items.IsEmpty() ? items.FieldByName("ID")->AsInteger() : 0;
    const int group = groups.Active() && !groups.IsEmpty() ? groups.FieldByName("ID")->AsInteger() : 0;
    const auto selection = marked == TMarkedSelection::Groups ? TBulkTextSelection::MarkedGroups
                                                              : TBulkTextSelection::MarkedItems;
    if (!ShowBulkSetWizard(selection)) return;
    // The marks are cleared only after a run; closing the wizard keeps them.
    window.grSkupiny->MarkedRows().ClearMarks();
    window.grZasoby->MarkedRows().ClearMarks();
    if (groups.Active()) {
        // Standing on the noted group again loads its items; the item query is then requeried below.
        RequeryAndLocate(groups);
        // If the noted group is gone, Locate finds nothing and the query stays where the requery
        // left it.
        groups.Locate("ID", group);
    }
    if (items.Active()) {
        RequeryAndLocate(items);
        // Returns to the noted item, which the group's requery has loaded again.
        items.Locate("ID", item);
    }
    // Called last so that the buttons reflect the requeried rows and the cleared marks.
    window.UpdatePriceListButtons();
}
