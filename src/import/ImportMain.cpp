// The import wizard. One opening carries out at most one run; once a run has started the wizard
// only shows its protocol until it is closed. The per-statement change stamps are switched off
// around a run and always switched on again, whatever ends the run or the wizard.
#include "import/ImportMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "import/ImportNastaveni.h"
#include "platform/data/Field.h"
#include "platform/db/DatabaseError.h"
#include "platform/files/FileUtils.h"
#include "platform/text/DateFormat.h"
#include "platform/text/OleDate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// The introduction sits above the page stack, so every page of the wizard shows it.
const char* const kHeader =
    "Pomocí tohoto průvodce můžete naimportovat ceník nebo adresář z různých databází. Tato funkce Vám také "
    "umožní ceník aktualizovat (dostáváte-li ho v elektronické podobě od Vašich dodavatelů) nebo "
    "synchronizovat adresář s Vaším ekonom. systémem.";
const char* const kWarningTitle = "Varování:";
// The title stands on its own line above the text, so the text starts at once, without the blanks
// that would leave room for the title beside it, and the menu path goes on a line of its own.
const char* const kWarningText =
    "import může zásadním způsobem ovlivnit Vaše data, provedené změny však budou NEVRATNÉ. Před použitím "
    "této funkce je proto důrazně doporučeno provést zálohu dat\n(v hlavním menu volbou Ostatní / "
    "Zálohování / Vytvoření zálohy).";
// Shown on the welcome page only when ShowImportWizard finds another station on the global
// connection.
const char* const kNetWarning =
    "Upozornění: na některé další stanici v síti je nyní spuštěný tento program - to sice přímo "
    "neznemožňuje použití této funkce, celá operace však může být výrazně pomalejší. Pokud je to možné, "
    "ukončete na "
    "ostatních stanicích program.";
const char* const kContinue = "Pokračovat můžete tlačítkem [Další]";
// Shown by LoadDefinitionList only while the definition query opens.
const char* const kLoading = "Načítání seznamu, prosím čekejte ...";
const char* const kChooseDefinition = "Vyberte importní definici:";
// Shown on the list page while the editor parses the chosen definition. For an accounting
// definition it stays set until Zpět hides it.
const char* const kPreparing = "Příprava importu, prosím čekejte ...";
// The constructor shows this text with Qt::RichText, so the font tag colours the notice instead of
// showing as text.
const char* const kMoneyText =
    "Nyní je vše připraveno na import dat z ekonomického systému Money. <font color=red>Důležité "
    "upozornění:</font> na žádné stanici v síti nesmí po dobu importu probíhat operace v Money, vyžadující "
    "jedinečný přístup (zálohování dat, reindexace databází, přepočet pořizovacích cen apod.).";
const char* const kProtocolTitle = "Protokol importu:";
const char* const kImportError = "V průběhu importu dat došlo k chybě!";
// The page says once, below the file, what [Další] does.
const char* const kBeforeStart =
    "Během importu není vhodné pořizovat nebo měnit data na ostatních stanicích v síti.";
const char* const kFileLabel = "Název zdrojového souboru";
const char* const kBeforeStartEnd =
    "Klepnutím na tlačítko [Další] zahájíte import dat ze zdrojového souboru.";
const char* const kAddItems = "definici pro import ceníku";
const char* const kAddAddresses = "definici pro import adresáře firem";
// Uses the description|pattern form that FileDialogFilter is given here and for the protocol
// filter.
const char* const kAllFilesFilter = "Všechny soubory (*.*)|*.*";

// Reads the clock on each call, so a run's heading and closing lines each carry their own time.
QString RunStamp() {
    const TDateTime now = Now();
    return DateToStr(now) + " " + TimeToStr(now) + " hod";
}

}  // namespace

// Builds the five pages and adds them to pgcMain in the order of TPage (welcome 0, list 1,
// accounting 2, protocol 3, file 4). ShowPage and both button switches go by that index, so a page
// added out of order would open the wrong page. The query only gets its connection here;
// LoadDefinitionList opens it.
TfrmImportMain::TfrmImportMain(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmImportMain");
    setWindowTitle(QString::fromUtf8(kImportCaption));
    adqImportDef.SetConnection(&MainData().ADOConAgenda);
    auto* layout = new QVBoxLayout(this);
    auto* header = WrappedText(this, QString::fromUtf8(kHeader));
    header->setObjectName("lblHlavicka");
    layout->addWidget(header);

    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName("pgcMain");
    layout->addWidget(pgcMain, 1);

    // 0: welcome
    auto* welcome = new QWidget(pgcMain);
    welcome->setObjectName("tsWelcome");
    auto* w = new QVBoxLayout(welcome);
    auto* warningTitle = new QLabel(QString::fromUtf8(kWarningTitle), welcome);
    warningTitle->setStyleSheet("color: red; font-weight: bold");
    w->addWidget(warningTitle);
    w->addWidget(WrappedText(welcome, QString::fromUtf8(kWarningText)));
    lblNetUpozorneni = WrappedText(welcome, QString::fromUtf8(kNetWarning));
    lblNetUpozorneni->setObjectName("lblNetUpozorneni");
    w->addWidget(lblNetUpozorneni);
    w->addWidget(new QLabel(QString::fromUtf8(kContinue), welcome));
    lblNacitani = new QLabel(QString::fromUtf8(kLoading), welcome);
    lblNacitani->setObjectName("lblNacitani");
    // Stays hidden until LoadDefinitionList shows it around the query.
    lblNacitani->hide();
    w->addWidget(lblNacitani);
    w->addStretch();
    pgcMain->addWidget(welcome);

    // 1: the definitions
    auto* choose = new QWidget(pgcMain);
    choose->setObjectName("tsVyberDef");
    auto* c = new QVBoxLayout(choose);
    c->addWidget(new QLabel(QString::fromUtf8(kChooseDefinition), choose));
    auto* buttons = new QHBoxLayout;
    btnPridat = AddButton(choose, buttons, "btnPridat", QString::fromUtf8("Přidat"));
    // The menu belongs to btnPridat, and setMenu makes the button open it. Přidat therefore has no
    // click handler and stays enabled even when the list is empty.
    popPridat = new QMenu(btnPridat);
    popPridat->setObjectName("popPridat");
    QAction* addItems = popPridat->addAction(QString::fromUtf8(kAddItems));
    addItems->setObjectName("miPridatCenik");
    QAction* addAddresses = popPridat->addAction(QString::fromUtf8(kAddAddresses));
    addAddresses->setObjectName("miPridatAdresar");
    btnPridat->setMenu(popPridat);
    btnOpravit = AddButton(choose, buttons, "btnOpravit", QString::fromUtf8("Opravit"));
    btnKopirovat = AddButton(choose, buttons, "btnKopirovat", QString::fromUtf8("Kopírovat"));
    btnVyjmout = AddButton(choose, buttons, "btnVyjmout", QString::fromUtf8("Vyjmout"));
    buttons->addStretch();
    c->addLayout(buttons);
    // The grid shows only the Nazev column of dsImportDef. The source gets its data set in
    // LoadDefinitionList and loses it again when the protocol page opens.
    grDefImport = MakeListGrid(choose, "grDefImport", &dsImportDef, {{"Nazev", QString::fromUtf8("Název")}});
    c->addWidget(grDefImport, 1);
    lblPopis = WrappedText(choose, QString());
    lblPopis->setObjectName("lblPopis");
    c->addWidget(lblPopis);
    lblPriprava = new QLabel(QString::fromUtf8(kPreparing), choose);
    lblPriprava->setObjectName("lblPriprava");
    lblPriprava->hide();
    c->addWidget(lblPriprava);
    pgcMain->addWidget(choose);
    connect(addItems, &QAction::triggered, this,
            [this] { OpenDefinition(TDefinitionAction::New, TImportType::Items); });
    connect(addAddresses, &QAction::triggered, this,
            [this] { OpenDefinition(TDefinitionAction::New, TImportType::Addresses); });
    // Both edit and copy take the editor type from the current row's TypOperace. The enabled test
    // keeps an empty list from reading a field, also when the grid's double-click comes through
    // click().
    connect(btnOpravit, &QPushButton::clicked, this, [this] {
        if (btnOpravit->isEnabled())
            OpenDefinition(TDefinitionAction::Edit,
                           TImportType(adqImportDef.FieldByName("TypOperace")->AsInteger()));
    });
    connect(btnKopirovat, &QPushButton::clicked, this, [this] {
        if (btnKopirovat->isEnabled())
            OpenDefinition(TDefinitionAction::Copy,
                           TImportType(adqImportDef.FieldByName("TypOperace")->AsInteger()));
    });
    connect(btnVyjmout, &QPushButton::clicked, this, [this] { btnVyjmoutClick(); });
    // A double-click on a row does what Opravit does.
    grDefImport->OnCellDblClick = [this](TColumn*) { btnOpravit->click(); };
    // The description is refreshed only when the source reports no single field. Edits of one
    // field leave it as it is.
    dsImportDef.OnDataChange = [this](TDataSource*, TField* field) {
        if (field == nullptr) UpdateDescription();
    };

    // 2: before the accounting program's import
    auto* money = new QWidget(pgcMain);
    money->setObjectName("tsMoneyBeforeStart");
    auto* m = new QVBoxLayout(money);
    m->addWidget(WrappedText(money, QString::fromUtf8(kMoneyText), Qt::RichText));
    m->addStretch();
    pgcMain->addWidget(money);

    // 3: the protocol
    auto* protocol = new QWidget(pgcMain);
    protocol->setObjectName("tsProtocol");
    auto* p = new QVBoxLayout(protocol);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromUtf8(kProtocolTitle), protocol));
    lblImportError = new QLabel(QString::fromUtf8(kImportError), protocol);
    lblImportError->setObjectName("lblImportError");
    lblImportError->setStyleSheet("color: red; font-weight: bold");
    lblImportError->hide();
    top->addWidget(lblImportError);
    top->addStretch();
    btnUlozitProtokol = AddButton(protocol, top, "btnUlozitProtokol", QString::fromUtf8("Uložit protokol"));
    p->addLayout(top);
    // The text edit is read-only plain text. lines_ holds the same lines, and saving uses lines_.
    reProtocol = RichTextEntry(protocol, "reProtocol");
    reProtocol->setReadOnly(true);
    reProtocol->setAcceptRichText(false);
    reProtocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p->addWidget(reProtocol, 1);
    // The range starts at 0..100. A run replaces the maximum through SetProgressMax.
    pbImport = new QProgressBar(protocol);
    pbImport->setObjectName("pbImport");
    pbImport->setRange(0, 100);
    pbImport->setValue(0);
    p->addWidget(pbImport);
    pgcMain->addWidget(protocol);
    connect(btnUlozitProtokol, &QPushButton::clicked, this, [this] { btnUlozitProtokolClick(); });

    // 4: before the run
    auto* before = new QWidget(pgcMain);
    before->setObjectName("tsImportBeforeStart");
    auto* b = new QVBoxLayout(before);
    b->addWidget(WrappedText(before, QString::fromUtf8(kBeforeStart)));
    b->addWidget(new QLabel(QString::fromUtf8(kFileLabel), before));
    auto* file = new QHBoxLayout;
    edtNazevSouboru = TextEntry(before, "edtNazevSouboru");
    file->addWidget(edtNazevSouboru, 1);
    btnNazevSouboru = AddButton(before, file, "btnNazevSouboru", "...");
    b->addLayout(file);
    b->addWidget(new QLabel(QString::fromUtf8(kBeforeStartEnd), before));
    b->addStretch();
    pgcMain->addWidget(before);
    // The dialog opens in the folder of the name already entered. A cancelled dialog returns an
    // empty name and leaves the entry unchanged.
    connect(btnNazevSouboru, &QPushButton::clicked, this, [this] {
        const QString name = OpenFileDialog(
            this, QString::fromUtf8(kImportChooseSourceTitle), ExtractFilePath(edtNazevSouboru->text()),
            FileDialogFilter(QString::fromUtf8(kAllFilesFilter)), TFileDialogPurpose::ImportSource);
        if (!name.isEmpty()) edtNazevSouboru->setText(name);
    });

    auto* foot = new QHBoxLayout;
    // Přerušit only raises Session().WorkingCancelled. A run stops only where it checks that flag.
    // The accounting run checks it every kMoneyEventStep documents.
    btnPrerusit = AddButton(this, foot, "btnPrerusit", QString::fromUtf8("Přerušit"));
    foot->addStretch();
    btnZpet = AddButton(this, foot, "btnZpet", QString::fromUtf8("< Zpět"));
    btnDalsi = AddButton(this, foot, "btnDalsi", QString::fromUtf8("Další >"));
    btnZavrit = AddButton(this, foot, "btnZavrit", QString::fromUtf8("Zavřít"));
    layout->addLayout(foot);
    connect(btnPrerusit, &QPushButton::clicked, this, [] { Session().WorkingCancelled = true; });
    connect(btnZpet, &QPushButton::clicked, this, [this] { btnZpetClick(); });
    connect(btnDalsi, &QPushButton::clicked, this, [this] { btnDalsiClick(); });
    // Zavřit is hidden for the length of a run by StartRunProtocol, and ShowRunEnded shows it
    // again.
    connect(btnZavrit, &QPushButton::clicked, this, [this] { accept(); });

    // RunImport and the list page use the same editor instance. It parses the chosen definition
    // and holds its source file, its type and its Definition().
    Editor = new TfrmImportNastaveni(this);
    resize(640, 480);
}

// The change handler is removed before the query closes, so closing cannot call UpdateDescription
// on a wizard being destroyed.
TfrmImportMain::~TfrmImportMain() {
    dsImportDef.OnDataChange = nullptr;
    dsImportDef.SetDataSet(nullptr);
    adqImportDef.Close();
}

// With the query closed or empty the label is cleared, so no field of an empty set is read.
void TfrmImportMain::UpdateDescription() {
    const bool any = adqImportDef.Active() && !adqImportDef.IsEmpty();
    lblPopis->setText(any ? adqImportDef.FieldByName("Popis")->AsString() : QString());
}

// Events are processed before and after showing the label so that it is painted before the query
// blocks. Closing first makes each call run the SELECT again. Binding the source again undoes the
// unbinding ShowPage does for the protocol page.
void TfrmImportMain::LoadDefinitionList() {
    QCoreApplication::processEvents();
    lblNacitani->show();
    QCoreApplication::processEvents();
    adqImportDef.Close();
    adqImportDef.SetSQL("SELECT * FROM Import");
    adqImportDef.Open();
    dsImportDef.SetDataSet(&adqImportDef);
    lblNacitani->hide();
    UpdateDescription();
}

// Edit, copy and delete are enabled exactly when the query is open and has rows.
void TfrmImportMain::UpdateDefinitionButtons() {
    const bool any = adqImportDef.Active() && !adqImportDef.IsEmpty();
    btnOpravit->setEnabled(any);
    btnKopirovat->setEnabled(any);
    btnVyjmout->setEnabled(any);
}

// Only the protocol page changes state. With the source unbound, OnDataChange no longer fires and
// the grid no longer follows the query.
void TfrmImportMain::ShowPage(TPage page) {
    if (page == tsProtocol) {
        // The run uses the scratch queries; the list must not follow what they do meanwhile.
        dsImportDef.SetDataSet(nullptr);
        lblPopis->clear();
        lblImportError->hide();
        btnPrerusit->show();
    }
    pgcMain->setCurrentIndex(page);
}

// The editor may have added or removed definitions, so the three row buttons are checked again
// afterwards.
void TfrmImportMain::OpenDefinition(TDefinitionAction action, TImportType type) {
    EditImportDefinition(*this, action, type);
    UpdateDefinitionButtons();
}

// The wizard moves welcome → list → either the file page or the accounting page → protocol. The
// protocol page has no case, so Další does nothing there; it is hidden by then anyway.
void TfrmImportMain::btnDalsiClick() {
    switch (pgcMain->currentIndex()) {
        case tsWelcome:
            // The list is reloaded on every step from the welcome page. If the last used ID is not
            // found, the cursor falls back to the first row.
            LoadDefinitionList();
            if (!adqImportDef.Locate("ID", Session().LastImportDefinitionID)) adqImportDef.First();
            lblNacitani->hide();
            btnZpet->show();
            ShowPage(tsVyberDef);
            UpdateDefinitionButtons();
            break;
        case tsVyberDef: {
            // An empty list is reported and the wizard stays on the list page.
            if (adqImportDef.IsEmpty()) {
                ShowInformation(QString::fromUtf8(kImportEmptyList));
                return;
            }
            const TImportType type = TImportType(adqImportDef.FieldByName("TypOperace")->AsInteger());
            // Accounting definitions keep the default Full. Price-list and address definitions
            // take the user's right on that table, and a level from ReadOnly upward refuses the
            // run.
            TAccessLevel needed = TAccessLevel::Full;
            if (type == TImportType::Items) needed = Session().CurrentUser.Cenik_AR;
            if (type == TImportType::Addresses) needed = Session().CurrentUser.Adresar_AR;
            if (needed >= TAccessLevel::ReadOnly) {
                TUser::ShowNoRightsMessage();
                return;
            }
            // The ID is remembered before the checks below, so a definition refused for its
            // settings is still the one selected next time.
            Session().LastImportDefinitionID = adqImportDef.FieldByName("ID")->AsInteger();
            if (type == TImportType::Items || type == TImportType::Addresses) {
                lblPriprava->show();
                // The editor parses the stored Nastaveni text. The checks and the later run read
                // Definition() and TypOperace from it.
                Editor->memNastaveni->setPlainText(adqImportDef.FieldByName("Nastaveni")->AsString());
                Editor->LoadImportDefinition(type, false);
                lblPriprava->hide();
                const TImportDefinition def = Editor->Definition();
                // The trailing "\r" puts the reason on its own line under the definition's name.
                const QString refused = QString::fromUtf8(kImportDefinitionRefused)
                                            .arg(adqImportDef.FieldByName("Nazev")->AsString()) +
                                        "\r";
                // A setting the run would read holding a value no box offers is not run: the user
                // stays on the list, told what is wrong. One the run does not read is no reason.
                if (const TImportChoiceFault* fault = UsedChoiceFault(def)) {
                    ShowError(refused + ImportChoiceFault(fault->Choice, fault->Value));
                    return;
                }
                // The same answer, told with the definition's name before its reason.
                if (const TPurchasePricing pricing = ImportPurchasePricing(def);
                    type == TImportType::Items && pricing.NeedsRight() &&
                    PurchasePricingRefused(TPurchasePricing::Through(refused + pricing.Reason())))
                    return;
                // The file named in the definition is proposed on the file page, where the user
                // can still change it.
                edtNazevSouboru->setText(Editor->edtNazevSouboru->text());
                ShowPage(tsImportBeforeStart);
            } else if (type == TImportType::Accounting) {
                // Events are processed around showing the label so it is painted before the
                // accounting page opens. The label belongs to the list page, so it is visible
                // again if the user comes back there.
                QCoreApplication::processEvents();
                lblPriprava->show();
                QCoreApplication::processEvents();
                ShowPage(tsMoneyBeforeStart);
            }
            break;
        }
        // Další and Zpět are hidden before the run starts. The run cannot be started again or left
        // for an earlier page, which gives one run per opening.
        case tsMoneyBeforeStart:
            ShowPage(tsProtocol);
            btnDalsi->hide();
            btnZpet->hide();
            // ShowPage(tsProtocol) hid the error label, so it appears only when this run reports a
            // failure.
            if (RunAccountingImport() != 0) lblImportError->show();
            break;
        case tsImportBeforeStart:
            // A name that is blank or only spaces is refused before anything runs.
            if (edtNazevSouboru->text().trimmed().isEmpty()) {
                ShowWarning(QString::fromUtf8(kImportNoFile));
                return;
            }
            // The chosen file goes back into the editor, from which RunImport takes the type and
            // the definition.
            Editor->edtNazevSouboru->setText(edtNazevSouboru->text());
            Editor->UpdateSourceControls();
            ShowPage(tsProtocol);
            btnDalsi->hide();
            btnZpet->hide();
            if (RunImport()) lblImportError->show();
            break;
        default:
            break;
    }
}

// From the list, Zpět returns to the welcome page. From both pages before a run it returns to the
// list. Other pages have no way back.
void TfrmImportMain::btnZpetClick() {
    switch (pgcMain->currentIndex()) {
        case tsVyberDef:
            btnZpet->hide();
            lblNacitani->hide();
            ShowPage(tsWelcome);
            break;
        case tsMoneyBeforeStart:
        case tsImportBeforeStart:
            lblPriprava->hide();
            ShowPage(tsVyberDef);
            break;
        default:
            break;
    }
}

// Zavřit is hidden while the run lasts. lines_ is cleared together with the document, so a saved
// protocol holds only this run and AddProtocolLine starts again without a leading block break.
void TfrmImportMain::StartRunProtocol(const char* heading) {
    btnZavrit->hide();
    QCoreApplication::processEvents();
    reProtocol->clear();
    lines_.clear();
    AddProtocolLine(QString::fromUtf8(heading) + RunStamp(), TProtocolKind::Bold);
    AddProtocolLine(QString(), TProtocolKind::Plain);
}

// Both runs call this only on success, so a failed run's protocol ends at its last error line.
void TfrmImportMain::EndRunProtocol(const char* closing) {
    AddProtocolLine(QString(), TProtocolKind::Plain);
    AddProtocolLine(QString::fromUtf8(closing) + RunStamp(), TProtocolKind::Bold);
}

void TfrmImportMain::ShowRunEnded() {
    // Whatever ended the run, nothing runs any more: the bar is full, not left where a failure
    // stopped it (a cancelled run stopped short and shows none), there is nothing to interrupt, and
    // the wizard can be closed. Only the protocol and the error label tell how the run ended.
    if (!Session().WorkingCancelled) pbImport->setValue(pbImport->maximum());
    // The run is over, so Přerušit goes away and Zavřit returns.
    btnPrerusit->hide();
    btnZavrit->show();
}

bool TfrmImportMain::RunImport() {
    StartRunProtocol(kImportRunStart);
    // TypOperace was set by the editor when it parsed the definition on the list page.
    const TImportType type = Editor->TypOperace;
    const TImportDefinition def = Editor->Definition();
    // Whatever ends the run, the per-statement stamps come back on and the tables are stamped.
    struct TStamps {
        QStringList tables;
        explicit TStamps(QStringList t) : tables(std::move(t)) {
            Session().ChangeStampsSuspended = false;
            for (const QString& table : tables) TableChangeStamp(TStampOp::tsWrite, table);
            Session().ChangeStampsSuspended = true;
        }
        ~TStamps() {
            Session().ChangeStampsSuspended = false;
            for (const QString& table : tables) TableChangeStamp(TStampOp::tsWrite, table);
        }
    };
    // A type that is neither price list nor addresses runs nothing and counts as a success.
    int result = 0;
    try {
        if (type == TImportType::Items) {
            TStamps stamps({"ZASOBY", "SKUPINY"});
            result = ImportPriceListItems(def, *this);
        } else if (type == TImportType::Addresses) {
            TStamps stamps({"ADRESAR"});
            result = ImportAddresses(def, *this);
        }
    } catch (const EDatabaseError& e) {
        // The runs answer every error of their own writes; what reaches here met the database before
        // anything was written (the lists a run looks its target up in). It ends the run as any
        // failure does, so that the wizard can still be closed.
        AddProtocolLine(QString::fromUtf8(kRunDatabaseError) + ErrorCauseText(e), TProtocolKind::Red);
        result = -1;
    }
    // A failed run gets no closing line; its protocol ends with the error.
    const bool failed = result != 0;
    if (!failed) EndRunProtocol(kImportRunDone);
    ShowRunEnded();
    return failed;
}

// The settings are read from the current row before the query is closed; after the close the field
// could not be read. The page's data source was already unbound by ShowPage.
int TfrmImportMain::RunAccountingImport() {
    StartRunProtocol(kMoneyRunStart);
    Editor->memNastaveni->setPlainText(adqImportDef.FieldByName("Nastaveni")->AsString());
    const TAccountingDefinition def = ReadAccountingDefinition(Editor->memNastaveni->toPlainText());
    adqImportDef.Close();
    // MoneyTables lives on the wizard. ImportAccountingDocuments creates each server table in it
    // only when it is still missing.
    const bool failed = ImportAccountingDocuments(def, MoneyTables, *this);
    if (!failed) {
        EndRunProtocol(kMoneyRunDone);
        // A successful accounting run ends with two blank lines after its closing line.
        AddProtocolLine(QString(), TProtocolKind::Plain);
        AddProtocolLine(QString(), TProtocolKind::Plain);
    }
    ShowRunEnded();
    // The accounting run's bool is returned as 0 for success and -1 for failure. btnDalsiClick
    // tests it against 0.
    return failed ? -1 : 0;
}

// Checks run in this order: enabled, full import right, row still present, no lock, user confirms.
// Only then is the row deleted.
void TfrmImportMain::btnVyjmoutClick() {
    if (!btnVyjmout->isEnabled()) return;
    if (Session().CurrentUser.Import_AR != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    // A nonzero answer counts as the row being gone. The buttons are checked again because the
    // list may now be empty.
    if (RequeryAndLocate(adqImportDef) != 0) {
        ShowWarning(QString::fromUtf8(kRecordVanishedText));
        UpdateDefinitionButtons();
        return;
    }
    const int id = adqImportDef.FieldByName("ID")->AsInteger();
    // The lock path is built from the table name and the row's ID. A held lock refuses the delete.
    if (TestRecordLock(GlobalRecordLockPath("Import", id))) {
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return;
    }
    if (!AskQuestion(QString::fromUtf8(kImportConfirmDelete))) return;
    // The row to stand on afterwards is found while the deleted row still exists. After the
    // requery the cursor is moved there.
    const int standOn = GetIDAfterDelete(adqImportDef, "ID");
    // The ID is an integer taken from the row, so QString::number gives the literal used in the
    // statement.
    MainData().ADOConAgenda.Execute("DELETE FROM Import WHERE ID = " + QString::number(id));
    adqImportDef.Requery();
    adqImportDef.Locate("ID", standOn);
    UpdateDefinitionButtons();
}

// The file is written from lines_, so colours and bold are dropped. It is UTF-8 with CRLF after
// every line, the last one included. An empty name means the dialog was cancelled.
void TfrmImportMain::btnUlozitProtokolClick() {
    const QString name = SaveFileDialog(this, QString::fromUtf8(kImportProtocolSaveTitle), QString(),
                                        FileDialogFilter(QString::fromUtf8(kImportProtocolFilter)), "TXT");
    if (name.isEmpty()) return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QString::fromUtf8("Soubor ") + name + QString::fromUtf8(" nelze uložit."));
        return;
    }
    file.write(ProtocolLines().join("\r\n").toUtf8() + "\r\n");
}

QStringList TfrmImportMain::ProtocolLines() const { return lines_; }

// lines_ and the document stay in step, one text block per entry. Events are processed before and
// after each line so that a long run keeps painting and a Přerušit click reaches the session flag.
void TfrmImportMain::AddProtocolLine(const QString& text, TProtocolKind kind) {
    QCoreApplication::processEvents();
    QTextDocument* document = reProtocol->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (kind == TProtocolKind::RemoveLast) {
        // RemoveLast on an empty protocol changes nothing and does not scroll.
        if (lines_.isEmpty()) return;
        lines_.removeLast();
        // The only line has no earlier block end to anchor on, so the document is cleared instead.
        if (lines_.isEmpty()) {
            document->clear();
        } else {
            // From the end of the line before to the end of the document.
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    } else {
        QTextCharFormat format;
        // Bold and Green are bold, Green is also dark green, and Red is red at normal weight.
        // Plain keeps the default format.
        if (kind == TProtocolKind::Bold || kind == TProtocolKind::Green) format.setFontWeight(QFont::Bold);
        if (kind == TProtocolKind::Green) format.setForeground(QColor(0, 128, 0));
        if (kind == TProtocolKind::Red) format.setForeground(QColor(255, 0, 0));
        // A block break is inserted only before the second and later lines, so the document never
        // starts with an empty paragraph. The empty char format keeps the new block from taking
        // the previous line's colour.
        if (!lines_.isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(text, format);
        lines_ << text;
    }
    // Each added or removed line scrolls the protocol to its end.
    reProtocol->verticalScrollBar()->setValue(reProtocol->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
}

// A count of 0 still gives a maximum of 1. A 0..0 range would turn the bar into a busy indicator.
void TfrmImportMain::SetProgressMax(int maximum) { pbImport->setMaximum(std::max(maximum, 1)); }
// A position past the maximum is shown as full.
void TfrmImportMain::SetProgress(int position) {
    pbImport->setValue(std::min(position, pbImport->maximum()));
}
int TfrmImportMain::ProgressMax() const { return pbImport->maximum(); }

// Returns true only when the user has no import access and the wizard is not opened. Otherwise it
// returns false once the wizard closes.
bool ShowImportWizard() {
    if (Session().CurrentUser.Import_AR == TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return true;
    }
    TfrmImportMain wizard(ApplicationMainWindow());
    // Another station in the main database only slows the import down; the user is told, no more.
    wizard.lblNetUpozorneni->setVisible(OtherStationPresent(MainData().ADOConGlobal));
    // The list is loaded before the wizard is shown, and the first Další loads it again.
    wizard.LoadDefinitionList();
    wizard.ShowPage(TfrmImportMain::tsWelcome);
    wizard.btnDalsi->show();
    wizard.btnZavrit->show();
    wizard.btnZpet->hide();
    wizard.btnPrerusit->hide();
    // The cancel flag is reset for each opening, so a Přerušit left from an earlier session does
    // not stop the first run.
    Session().WorkingCancelled = false;
    // thaw is declared after wizard, so its destructor runs first, even if exec throws. Stamps are
    // switched back on and the import connection is closed before the wizard goes away.
    struct TThaw {
        ~TThaw() {
            Session().ChangeStampsSuspended = false;
            ImportConnection().Close();
        }
    } thaw;
    wizard.exec();
    return false;
}
