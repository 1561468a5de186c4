/*
 * Builds and drives the program's main window. It has a bar of large buttons that open offers, the
 * address book, the price list and the "Ostatní" menu; a desktop of notes, with a grid over the
 * data layer's note table and the current note's text beside it; and a status panel showing the
 * firm, the user and the version. The constructor registers the window as `frmMain` and hands the
 * data layer's tables to the price rules, installs the help handler, the print hooks and
 * `ShellHooks`, so core code reaches the window only through callbacks. The destructor undoes each
 * of these before `frmMain` goes null. BuildWindow calls BuildMenu and BuildNotes, then finds
 * their splitter and note-button panel by object name, so those names tie the three together.
 */
#include "app/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "addressbook/Adresar.h"
#include "app/About.h"
#include "app/Nastaveni.h"
#include "app/SeznamFirem.h"
#include "app/Startup.h"
#include "app/UpgradeNeedWarning.h"
#include "app/Uzivatele.h"
#include "core/CommonUtils.h"
#include "core/DataFolder.h"
#include "core/DbSchema.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Poznamky.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/Upgrade.h"
#include "exchange/ExchangeApi.h"
#include "import/ImportApi.h"
#include "offers/Nabidky.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/CenSkup.h"
#include "pricelist/HromadneTexty.h"
#include "pricelist/Preceneni.h"
#include "pricelist/PriceRules.h"
#include "pricelist/Zasoby.h"
#include "widgets/FormKit.h"
#include "widgets/HelpRouter.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

// Set by the constructor and cleared by the destructor; the constructor asserts it is null, so a
// debug build stops on a second main window.
TfrmMain* frmMain = nullptr;

namespace {

// The page opened by F1 and the help button of the main window.
const char* const kHelpPage = "pgUvod.htm";
// The filter button's caption while settled notes are hidden; kHideDone is shown while they are
// listed (see UpdateNoteButtons).
const char* const kShowDone = "Zobrazit i vyřízené";
const char* const kHideDone = "Skrýt vyřízené";
// Used for the tick mark, for the text of settled notes and as their background when selected.
const QColor kSettledGreen(0, 128, 0);
// The main bar's buttons are large enough to hit at a glance.
constexpr int kMainButtonWidth = 96;
constexpr int kMainButtonHeight = 40;
// Applied to every row because the grid gets dgUserRowHeight.
constexpr int kNoteRowHeight = 32;
// The two note columns; the splitter's first pane starts at their sum plus 40, i.e. 18 + 182 + 40
// = 240 pixels.
constexpr int kDoneColumnWidth = 18;
constexpr int kTitleColumnWidth = 182;
// Indices into ilMain; they hold only because the constructor adds the open mark first and the
// settled mark second.
constexpr int kOpenNoteImage = 0;
constexpr int kSettledNoteImage = 1;

// The marks of the note list: a sheet of paper for an open note, a green tick for a settled one.
QImage NoteImage(bool settled) {
    // Painted on a transparent 16x16 image, so only the mark covers the cell background that
    // DrawNoteCell fills first.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (settled) {
        p.setPen(QPen(kSettledGreen, 2.5));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
    } else {
        p.setPen(QColor(128, 128, 128));
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(3, 2, 10, 12);
        p.setPen(QColor(0, 0, 160));
        // Three ruled lines, at y = 5, 8 and 11.
        for (int y = 5; y <= 11; y += 3) p.drawLine(5, y, 11, y);
    }
    return image;
}

// A label that passes its double click on.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Empty by default, and then a double click does nothing.
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {
        if (OnDblClick) OnDblClick();
    }
};

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    Q_ASSERT(frmMain == nullptr);
    frmMain = this;
    setObjectName("frmMain");
    // The price rules work on the lists and memory tables of the data layer.
    TMainData& data = MainData();
    // The memory tables are created first, then the same tables are handed to the price rules
    // together with the queries they read.
    CreatePriceRuleTables(data.mtCenSkupPol, data.mtCenSkup);
    SetPriceRuleData(
        {&data.adqAgendaFree1, &data.adqCenHlad, &data.adqCenSkup, &data.mtCenSkupPol, &data.mtCenSkup});
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(800, 560);

    HelpRouter1 = new THelpRouter(this);
    HelpRouter1->setObjectName("HelpRouter1");
    HelpRouter1->HelpType = THelpType::htHTMLhelp;
    // The program folder is known only once start-up has run, so the file is found at each request.
    SetHelpTopicHandler([this](const QString& page) {
        HelpRouter1->ShowHelpTopic(Session().ProgramFolder + QString::fromLatin1(kApplicationHelpFile), page);
    });

    // The lists print and export through these; none of them may reach up for the print side.
    InstallPrintHooks();

    // The order of these two calls fixes the indices kOpenNoteImage (0) and kSettledNoteImage (1).
    ilMain.AddMasked(NoteImage(false), clNone);
    ilMain.AddMasked(NoteImage(true), clNone);
    // The window is built before the hooks are installed, so every label, editor and button the
    // hooks use exists when core first calls them.
    BuildWindow();
    // What core and the subsystems ask of the main window reaches it here.
    ShellHooks() = TShellHooks{
        .UpdateNoteText = [this] { UpdateNoteText(); },
        .UpdateNoteButtons = [this] { UpdateNoteButtons(); },
        .FirmCaption = [this] { return lblAgendaName->text(); },
        // Found by name: the window may not have its label (yet), and then there is nothing to show.
        .ShowUserName =
            [this](const QString& name) {
                if (auto* label = findChild<QLabel*>(QStringLiteral("lblUserName"))) label->setText(name);
            },
        .MainWindow = [this]() -> QWidget* { return this; },
    };
}

TfrmMain::~TfrmMain() {
    // Cleared first, so nothing in core calls back into this window during the rest of its
    // teardown.
    ShellHooks() = TShellHooks();
    // The grid goes before the table and the source it shows.
    delete grPoznSeznam;
    grPoznSeznam = nullptr;
    // The data layer outlives the window; nothing of it may call back into a window that is gone.
    MainData().dsPoznSeznam.OnDataChange = nullptr;
    DestroyAddressListWindow();
    SetPriceRuleData(TPriceRuleData());
    SetHelpTopicHandler(nullptr);
    PrintHooks() = TPrintHooks();
    // Cleared last, after every callback that could reach the window has been removed.
    frmMain = nullptr;
}

void TfrmMain::BuildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName("panCentral");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panMainBtn = new QWidget(central);
    panMainBtn->setObjectName("panMainBtn");
    auto* bar = new QHBoxLayout(panMainBtn);
    bar->setContentsMargins(4, 4, 4, 4);
    // Each button is appended to the bar in the order shown, left to right.
    btnNabidky = AddSchemeButton(panMainBtn, bar, "btnNabidky", "Nabídky");
    btnAdresar = AddSchemeButton(panMainBtn, bar, "btnAdresar", "Adresář");
    btnCenik = AddSchemeButton(panMainBtn, bar, "btnCenik", "Ceník");
    btnOstatni = AddSchemeButton(panMainBtn, bar, "btnOstatni", "Ostatní");
    btnNapoveda = AddSchemeButton(panMainBtn, bar, "btnNapoveda", "Nápověda");
    btnKonec = AddSchemeButton(panMainBtn, bar, "btnKonec", "Konec");
    for (TSchemeButton* button : {btnNabidky, btnAdresar, btnCenik, btnOstatni, btnNapoveda, btnKonec})
        button->setMinimumSize(kMainButtonWidth, kMainButtonHeight);
    bar->addStretch();
    connect(btnNabidky, &QAbstractButton::clicked, this, &TfrmMain::btnNabidkyClick);
    connect(btnAdresar, &QAbstractButton::clicked, this, &TfrmMain::btnAdresarClick);
    connect(btnCenik, &QAbstractButton::clicked, this, &TfrmMain::btnCenikClick);
    connect(btnOstatni, &QAbstractButton::clicked, this, &TfrmMain::btnOstatniClick);
    // The help button gets no handler here: it triggers acNapoveda (below), so the button and F1
    // share one path.
    connect(btnKonec, &QAbstractButton::clicked, this, &TfrmMain::btnKonecClick);

    // Starts hidden. Its label is looked up by name inside the panel, and stays null if the panel
    // has no such child.
    panUpgradeNeedWarning = new TUpgradeNeedWarningPanel(panMainBtn);
    lblUpgradeNeedWarning = panUpgradeNeedWarning->findChild<QLabel*>("lblUpgradeNeedWarning");
    panUpgradeNeedWarning->hide();
    bar->addWidget(panUpgradeNeedWarning);
    layout->addWidget(panMainBtn);

    acNapoveda = new QAction(QString::fromUtf8("Nápověda"), this);
    acNapoveda->setObjectName("acNapoveda");
    acNapoveda->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(acNapoveda);
    connect(acNapoveda, &QAction::triggered, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    connect(btnNapoveda, &QAbstractButton::clicked, acNapoveda, &QAction::trigger);
    acSHNC = AddPurchasePriceAction(this);

    BuildMenu();
    BuildNotes();
    // BuildNotes gave the splitter and the button panel this window as parent. Adding them to the
    // layout moves them into the central widget, and the stretch of 1 gives the notes all spare
    // height.
    layout->addWidget(findChild<QSplitter*>("splDesktop"), 1);
    layout->addWidget(findChild<QWidget*>("panPoznBtn"));

    panStatus = new QWidget(central);
    panStatus->setObjectName("panStatus");
    auto* status = new QHBoxLayout(panStatus);
    status->setContentsMargins(4, 2, 4, 2);
    auto* agenda = new TClickLabel(panStatus);
    // The action is read when the label is clicked, not now, so it does not matter that BuildMenu
    // runs later in this method.
    agenda->OnDblClick = [this] { Seznamfirem1->trigger(); };
    lblAgendaName = agenda;
    lblAgendaName->setObjectName("lblAgendaName");
    lblAgendaName->setToolTip(QString::fromUtf8("Název aktuální firmy"));
    lblUserName = new QLabel(panStatus);
    lblUserName->setObjectName("lblUserName");
    lblUserName->setToolTip(QString::fromUtf8("Přihlášený uživatel"));
    auto* version = new TClickLabel(QString("Verze ") + ProgramVersion, panStatus);
    version->OnDblClick = [this] { Oaplikaci1->trigger(); };
    lblProgramVer = version;
    lblProgramVer->setObjectName("lblProgramVer");
    lblProgramVer->setToolTip(QString::fromUtf8("Verze programu"));
    for (QLabel* label : {lblAgendaName, lblUserName, lblProgramVer}) {
        label->setFrameShape(QFrame::Panel);
        // Firm and user names are the user's own text: a name holding "<b>" shows it as typed.
        label->setTextFormat(Qt::PlainText);
    }
    // The firm, user and version labels share the panel's width in the ratio 3:2:1.
    status->addWidget(lblAgendaName, 3);
    status->addWidget(lblUserName, 2);
    status->addWidget(lblProgramVer, 1);
    layout->addWidget(panStatus);

    setCentralWidget(central);
}

void TfrmMain::BuildMenu() {
    PopMainBtn = new QMenu(this);
    PopMainBtn->setObjectName("PopMainBtn");
    // Adds the item to the given menu and stores it in the member passed by reference. The
    // connection uses this window as context, so handlers stop when the window is gone.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* caption,
                       std::function<void()> handler) {
        action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(handler));
    };
    item(PopMainBtn, Nastaveniprogramu1, "Nastaveniprogramu1", "Nastavení programu",
         [] { FirmSettings(TSettingsDialog::Shown); });
    item(PopMainBtn, Seznamuzivatelu1, "Seznamuzivatelu1", "Seznam uživatelů",
         [] { ShowUserList(TListUse::Manage); });
    item(PopMainBtn, Importdat1, "Importdat1", "Import dat", [] { ShowImportWizard(); });
    QMenu* transfer = PopMainBtn->addMenu(QString::fromUtf8("Přenos adresáře/ceníku na jiný PC"));
    item(transfer, Exportovatnajinypocitac1, "Exportovatnajinypocitac1", "Exportovat na jiný počítač",
         [] { PrenoNaJinyPCExportClick(); });
    item(transfer, Importovatzjinehopocitace1, "Importovatzjinehopocitace1", "Importovat z jiného počítače",
         [] { PrenoNaJinyPCImportClick(); });
    QMenu* prices = PopMainBtn->addMenu(QString::fromUtf8("Operace s ceníkem"));
    item(prices, Seznamcenovychskupin1, "Seznamcenovychskupin1", "Seznam cenových skupin",
         [] { ShowPriceGroupList(TListUse::Manage, 0, true); });
    item(prices, Seznamcenovychhladin1, "Seznamcenovychhladin1", "Seznam cenových hladin",
         [] { ShowPriceLevelList(TListUse::Manage, QString(), true, true); });
    item(prices, Preceneni1, "Preceneni1", "Přecenění nákupních a prodejních cen",
         [] { ShowRepriceWizard(TRepriceKind::Scope); });
    item(prices, Hromadnenastaveni1, "Hromadnenastaveni1", "Hromadné nastavení údajů na položkách",
         [] { ShowBulkSetWizard(TBulkTextSelection::Scope); });
    QMenu* backup = PopMainBtn->addMenu(QString::fromUtf8("Zálohování"));
    item(backup, Vytvorenizalohy1, "Vytvorenizalohy1", "Vytvoření zálohy", [] { ShowBackupDialog(true); });
    item(backup, Obnovenidatzezalohy1, "Obnovenidatzezalohy1", "Obnovení dat ze zálohy",
         [] { ShowBackupDialog(false); });
    item(PopMainBtn, Oaplikaci1, "Oaplikaci1", "O aplikaci...", [this] { ShowAbout(); });
    PopMainBtn->addSeparator();
    // The firm list stands apart from the other items, below a separator.
    item(PopMainBtn, Seznamfirem1, "Seznamfirem1", "Seznam firem", [this] { ShowFirmListFromMenu(); });
}

void TfrmMain::BuildNotes() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splDesktop");

    grPoznSeznam = new TVnDBGrid(splitter);
    grPoznSeznam->setObjectName("grPoznSeznam");
    grPoznSeznam->SetReadOnly(true);
    // Whole rows are selected and in-place editing is removed, on top of the read-only flag.
    grPoznSeznam->SetOptions((grPoznSeznam->Options() | dgRowSelect | dgUserRowHeight) & ~dgEditing);
    grPoznSeznam->SetDataSource(&MainData().dsPoznSeznam);
    grPoznSeznam->SetDefaultRowHeight(kNoteRowHeight);
    grPoznSeznam->setCursor(Qt::PointingHandCursor);
    // Every change of a column lays the grid out again, measuring every title; held, the grid is
    // laid out once its two columns stand.
    grPoznSeznam->BeginLayout();
    grPoznSeznam->Columns().Clear();
    TColumn* done = grPoznSeznam->Columns().AddColumn();
    done->SetFieldName("Vyrizeno");
    done->Title()->SetCaption(" ");
    done->SetWidth(kDoneColumnWidth);
    TColumn* title = grPoznSeznam->Columns().AddColumn();
    title->SetFieldName("Nazev");
    title->Title()->SetCaption(QString::fromUtf8("Seznam poznámek"));
    title->Title()->SetAlignment(taCenter);
    title->SetWidth(kTitleColumnWidth);
    title->SetWordBreak(true);
    grPoznSeznam->EndLayout();
    // With default drawing off, every cell is painted by DrawNoteCell.
    grPoznSeznam->SetDefaultDrawing(false);
    grPoznSeznam->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                            TColumn* column, TGridDrawState state) {
        DrawNoteCell(canvas, rect, dataColumn, column, state);
    };
    // A double click edits the note only while the edit button is enabled, i.e. while there is a
    // note.
    grPoznSeznam->OnCellDblClick = [this](TColumn*) {
        if (btnOpravitPozn->isEnabled()) btnOpravitPozn->click();
    };
    // Only a change reported without a field reloads the note text; a change naming one field
    // leaves the text as it is.
    MainData().dsPoznSeznam.OnDataChange = [this](TDataSource*, TField* field) {
        if (field == nullptr) UpdateNoteText();
    };

    rePoznPlocha = RichTextEntry(splitter, "rePoznPlocha");
    rePoznPlocha->setReadOnly(true);
    splitter->addWidget(grPoznSeznam);
    splitter->addWidget(rePoznPlocha);
    splitter->setStretchFactor(1, 1);
    // The grid pane starts at 240 pixels, the text at 600; the stretch factor above gives later
    // growth to the text only.
    splitter->setSizes({kDoneColumnWidth + kTitleColumnWidth + 40, 600});

    auto* buttons = new QWidget(this);
    buttons->setObjectName("panPoznBtn");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(4, 4, 4, 4);
    btnPridatPozn = AddButton(buttons, row, "btnPridatPozn", "Přidat novou poznámku");
    btnOpravitPozn = AddButton(buttons, row, "btnOpravitPozn", "Opravit poznámku");
    btnVyjmoutPozn = AddButton(buttons, row, "btnVyjmoutPozn", "Vyjmout poznámku");
    btnRefreshPozn = AddButton(buttons, row, "btnRefreshPozn", "Obnovit poznámky");
    btnRefreshPozn->setToolTip("Refresh poznámek z databáze");
    btnTiskPozn = AddButton(buttons, row, "btnTiskPozn", "Vytisknout poznámku");
    btnFiltrPozn = AddButton(buttons, row, "btnFiltrPozn", QString::fromUtf8(kShowDone));
    row->addStretch();
    connect(btnPridatPozn, &QPushButton::clicked, this, [] { EditDesktopNote(true); });
    connect(btnOpravitPozn, &QPushButton::clicked, this, [this] {
        if (btnOpravitPozn->isEnabled()) EditDesktopNote(false);
    });
    connect(btnVyjmoutPozn, &QPushButton::clicked, this, [] { DeleteDesktopNote(); });
    connect(btnRefreshPozn, &QPushButton::clicked, this, [] { RefreshDesktopNotes(); });
    connect(btnTiskPozn, &QPushButton::clicked, this, [] { ShowPrintDialog(NotePrintSource()); });
    connect(btnFiltrPozn, &QPushButton::clicked, this, &TfrmMain::btnFiltrPoznClick);
}

void TfrmMain::DrawNoteCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                            TGridDrawState state) {
    const TMemTable& notes = MainData().mtPoznSeznam;
    // An inactive or empty table counts as an open note. The flag is read from the table as it
    // stands while the cell is drawn.
    const bool settled = notes.Active() && !notes.IsEmpty() && notes.FieldByName("Vyrizeno")->AsBoolean();
    if (settled) {
        // A selected settled row gets a green background with white text; an unselected one keeps
        // its background and gets green text.
        if (state & gdSelected) {
            canvas.setBrush(kSettledGreen);
            canvas.setPen(Qt::white);
        } else {
            canvas.setPen(kSettledGreen);
        }
    }
    if (column->FieldName() == "Vyrizeno") {
        // The mark stands for the value; the text "True"/"False" would say nothing more.
        canvas.fillRect(rect.ToQRect(), canvas.brush());
        ilMain.Draw(canvas, rect.Left, rect.Top, settled ? kSettledNoteImage : kOpenNoteImage);
        return;
    }
    // Other columns use the grid's own drawing with the pen and brush chosen above.
    grPoznSeznam->DrawCellDefault(canvas, rect, dataColumn, column, state);
}

void TfrmMain::Guarded(TSchemeButton* button, const std::function<void()>& action) {
    // A Tag of 1 means the action is still running, so this click is dropped.
    if (button->Tag == 1) return;
    button->Tag = 1;
    // The reset lives in a destructor, so Tag returns to 0 even when the action throws.
    struct TReset {
        TSchemeButton* b;
        ~TReset() { b->Tag = 0; }
    } reset{button};
    action();
}

void TfrmMain::btnNabidkyClick() {
    Guarded(btnNabidky, [] {
        // The list asks to be opened again, with archived offers, for as long as the user wants them.
        if (OpenOfferList(TOfferListMode::Browse, true, false) != kOfferListShowArchived) return;
        while (OpenOfferList(TOfferListMode::Browse, true, true) == kOfferListShowArchived) {
        }
    });
}

void TfrmMain::btnAdresarClick() {
    Guarded(btnAdresar, [] { ShowAddressList(TAddressListMode::Browse, true, 0); });
}

void TfrmMain::btnCenikClick() {
    Guarded(btnCenik, [] { ShowPriceList(TPriceListMode::Browse, true, TPriceListPhase::OpenShowClose); });
}

void TfrmMain::btnOstatniClick() {
    // The menu drops down from the button's bottom-left corner.
    PopMainBtn->popup(btnOstatni->mapToGlobal(QPoint(0, btnOstatni->height())));
}

void TfrmMain::btnKonecClick() {
    Guarded(btnKonec, [] { SaveUserProfileAndExit(); });
}

void TfrmMain::btnFiltrPoznClick() {
    // The choice is turned over first, then the refresh button reloads the notes with it.
    Session().ShowDoneNotes = !Session().ShowDoneNotes;
    btnRefreshPozn->click();
}

void TfrmMain::ShowAbout() {
    TfrmAbout about(this);
    about.exec();
}

void TfrmMain::ShowFirmListFromMenu() {
    QString unused;
    // ShowFirmList gives back a text through its second argument, which this menu item does not
    // use.
    ShowFirmList(false, unused);
}

void TfrmMain::UpdateNoteButtons() {
    const TMemTable& notes = MainData().mtPoznSeznam;
    // Only an open, empty table disables the buttons; an inactive table leaves them enabled.
    const bool enabled = !notes.Active() || !notes.IsEmpty();
    btnOpravitPozn->setEnabled(enabled);
    btnVyjmoutPozn->setEnabled(enabled);
    btnTiskPozn->setEnabled(enabled);
    btnFiltrPozn->setText(QString::fromUtf8(Session().ShowDoneNotes ? kHideDone : kShowDone));
}

void TfrmMain::UpdateNoteText() {
    TMemTable& notes = MainData().mtPoznSeznam;
    if (!notes.Active() || notes.IsEmpty()) {
        rePoznPlocha->clear();
        return;
    }
    // The rich text is taken from the current record's "Detail" field.
    LoadRichText(notes.FieldByName("Detail")->AsString(), rePoznPlocha);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A geometry stored on a larger screen must not open the window past this one's edges.
    if (!event->spontaneous()) FitIntoWindowArea(this);
    UpdateNoteButtons();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Closing the window is one of the orderly ways out; the profile is saved once whichever is taken.
    if (!ProgramTerminating()) SaveUserProfileAndExit();
    // The close is always accepted; when the program is already terminating, the profile is not
    // saved a second time.
    event->accept();
}
