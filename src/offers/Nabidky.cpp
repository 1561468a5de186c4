/*
 * Runs the offer list: a dialog over the main data's adqNabidky that opens, copies, deletes,
 * archives, locks and flags offers, and prints, exports or mails the list or the current offer.
 * OpenOfferList prepares the query through PrepareOfferList, runs the dialog modally, and saves
 * the last row, the sort and the legend choice into the session. Only the first window made
 * becomes theList and wires the offer card's hooks; Instance and Existing hand it out. Field
 * changes on marked rows go through SetMarkedOffersField and SetOfferField, deletion through
 * DeleteOne inside one transaction, and cell painting through DrawOfferCell with its cached
 * fields. OfferListPrintSource connects the report side to BuildOfferPrintData and
 * BuildOfferListPrintData.
 */
#include "offers/Nabidky.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "addressbook/AddressBookApi.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "offers/CommentUpdater.h"
#include "offers/MassChangesNabidky.h"
#include "offers/NabFiltr.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaTisk.h"
#include "offers/RozpisIdentif.h"
#include "offers/SoucetCen.h"
#include "offers/SummaryReportNabidky.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/text/OleDate.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// The window the hooks point at; set by the first constructor, cleared by its destructor, and null
// while no list exists.
TfrmNabidky* theList = nullptr;

// Help topic opened by the help button.
const char* const kHelpPage = "pgSezNab.htm";
const char* const kFilterCaption = "Filtr";
// Sort field used when the query has none, both for the find strip and as the fallback order in
// PrepareOfferList.
const char* const kSortDefault = "DOKLAD";
// Default grid row height in pixels; the pictures drawn into cells are 16 by 16.
constexpr int kRowHeight = 17;
// Gap in pixels between the find entry and its hint.
constexpr int kFindHintGap = 5;
// The comment panel appears this many pixels to the right of and below the mouse.
constexpr int kCommentOffset = 20;

// Pictures of ilMain: the comment corner, the lock, then one per flag (flag + 1).
constexpr int kCommentPicture = 0;
constexpr int kLockPicture = 1;
// A stored FlagID v from 1 to 6 is drawn with picture v + 1, so FlagID 1, the red flag listed
// first in kFlags, uses picture 2.
constexpr int kFirstFlagPicture = 2;

// How the list colours an offer of a state (`Nabidky.IDStav`): the text, and the background of a
// selected row that does not have the focus. A sent offer, and a state this version does not know,
// keep the grid's own colours.
struct TStateLook {
    // Text colour of every row in that state.
    TColor Text;
    // Background of the selected row when the grid lacks focus; the text is then white.
    TColor SelectedBackground;
};
// Example: a Correction offer draws fuchsia text, and white on purple when it is selected without
// focus; a Sent offer gets no look, so its row keeps the grid's colours.
std::optional<TStateLook> StateLook(TOfferState state) {
    switch (state) {
        case TOfferState::InPreparation:
            return TStateLook{clBlue, clBlue};
        case TOfferState::Correction:
            return TStateLook{clFuchsia, clPurple};
        case TOfferState::Accepted:
            return TStateLook{clGreen, clGreen};
        case TOfferState::NoResponse:
        case TOfferState::Rejected:
        case TOfferState::Cancelled:
            return TStateLook{clRed, clMaroon};
        case TOfferState::Sent:
            break;
    }
    return std::nullopt;
}

// One flag of the context menu: action name, caption and the colour of its picture; its position
// in kFlags gives the stored FlagID (position + 1).
struct TFlagItem {
    const char* name;
    const char* caption;
    QColor colour;
};
// Six flags; DrawOfferCell draws only FlagID values from 1 to this count, so any other stored
// value shows no flag.
const TFlagItem kFlags[] = {
    {"pmVlajkaCervena", "Označit červenou vlajkou", QColor(220, 0, 0)},
    {"pmVlajkaZelena", "Označit zelenou vlajkou", QColor(0, 160, 0)},
    {"pmVlajkaModra", "Označit modrou vlajkou", QColor(0, 0, 220)},
    {"pmVlajkaSeda", "Označit šedou vlajkou", QColor(128, 128, 128)},
    {"pmVlajkaZluta", "Označit žlutou vlajkou", QColor(240, 210, 0)},
    {"pmVlajkaFialova", "Označit fialovou vlajkou", QColor(150, 0, 150)},
};

// The legend explains the colours of the list, line by line, as the cell drawing applies them.
const char* const kLegendLines[] = {
    "modrá - rozpracovaná nabídka (zatím neodeslaná)",
    "černá - vytištěná/odeslaná nabídka (čekáme na vyjádření odběratele)",
    "fialová - korekce (probíhá dodatečná úprava nabídky)",
    "zelená - uzavřená nabídka (odběratel nabídku akceptoval)",
    "červená - zamítnutá nabídka nebo nabídka bez reakce",
};

// A small red triangle in the top-left corner of a transparent 16x16 picture, drawn in the flag
// cell of offers that have a comment.
QImage CommentCorner() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 0, 0));
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(6, 0), QPoint(0, 6)}));
    return image;
}

// A padlock: an arc for the shackle over a filled body.
QImage LockPicture() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 1, 7, 8), 0, 180 * 16);
    p.setPen(QColor(120, 90, 0));
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(QRectF(3, 6, 9, 7));
    return image;
}

// A pole with a rectangle in the flag's colour.
QImage FlagPicture(const QColor& colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(3, 1, 3, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(4, 2, 9, 6);
    return image;
}

// Turns an image-list entry into a pixmap for menu icons and legend labels.
QPixmap Picture(const TImageList& images, int index) { return QPixmap::fromImage(images.Image(index)); }

}  // namespace

// ---- the list query -----------------------------------------------------------------------------------

QString OfferListSql(bool showArchived) {
    QString sql = "SELECT * FROM Nabidky";
    // Example: with archived offers hidden, the text becomes SELECT * FROM Nabidky WHERE
    // (Archivovano = False).
    if (!showArchived) sql = QString("%1 WHERE (Archivovano = False)").arg(sql);
    // The current user's creator filter is applied last, to whichever form the SQL has.
    return Session().CurrentUser.AddCreatorFilter(sql);
}

// ---- the window ---------------------------------------------------------------------------------------

TfrmNabidky::TfrmNabidky(QWidget* parent) : TVnDialog(parent) {
    // Images go in first, because the menus take flag icons from ilMain and the legend reads its
    // pictures from it later.
    setObjectName("frmNabidky");
    setWindowTitle(QString::fromUtf8(kOfferListCaption));
    // The order of these adds fixes the picture indexes: comment 0, lock 1, then the flags from 2
    // in kFlags order.
    ilMain.AddMasked(CommentCorner(), clNone);
    ilMain.AddMasked(LockPicture(), clNone);
    for (const TFlagItem& flag : kFlags) ilMain.AddMasked(FlagPicture(flag.colour), clNone);
    // The grid shows the shared main-data offer query, not a query of its own.
    dsNabidky.SetDataSet(&MainData().adqNabidky);
    BuildWindow();
    BuildMenus();
    BuildCommentPanel();
    AddPurchasePriceAction(this);
    SetSessionGrid(TSessionGrid::OfferList, grNabidky);
    SetSessionWindow(TSessionWindow::OfferList, this);
    // Restores the saved column layout of the offer list onto this grid.
    ApplyGridLayout(TSessionGrid::OfferList, grNabidky, QString());
    resize(900, 560);
    // Only the first window becomes theList and wires the offer card's hooks to itself: clearing
    // marks, updating buttons and printing a new offer.
    if (theList == nullptr) {
        theList = this;
        OfferCardHooks().ClearOfferListMarks = [this] { grNabidky->MarkedRows().ClearMarks(); };
        OfferCardHooks().UpdateOfferListButtons = [this] { UpdateOfferListButtons(); };
        // Prints only when a print handler is installed; the filter text is passed to the report
        // source as it stands.
        OfferCardHooks().PrintNewOffer = [] {
            if (PrintHooks().Print) PrintHooks().Print(OfferListPrintSource("TypSest=1"));
        };
    }
}

TfrmNabidky::~TfrmNabidky() {
    // Only the registered window undoes the registrations, so destroying any other instance leaves
    // them in place.
    if (theList == this) {
        theList = nullptr;
        SetSessionGrid(TSessionGrid::OfferList, nullptr);
        SetSessionWindow(TSessionWindow::OfferList, nullptr);
        OfferCardHooks().ClearOfferListMarks = nullptr;
        OfferCardHooks().UpdateOfferListButtons = nullptr;
        OfferCardHooks().PrintNewOffer = nullptr;
    }
    // The grid goes before the source it shows.
    delete grNabidky;
    grNabidky = nullptr;
}

TfrmNabidky* TfrmNabidky::Instance() {
    // Owned by the main window, so it never outlives the query it shows.
    if (theList == nullptr) {
        // The constructor sets theList, which is what Instance then returns.
        new TfrmNabidky(ShellMainWindow());
        RestoreSessionWindow(TSessionWindow::OfferList);
    }
    return theList;
}

// Unlike Instance, this never creates the window; it returns null when none exists, which the
// print source and the list data both check.
TfrmNabidky* TfrmNabidky::Existing() { return theList; }

// Every method here reads the current offer from MainData().adqNabidky through this.
TADOQuery& TfrmNabidky::List() const { return MainData().adqNabidky; }

// Builds, from top to bottom, the button bar, the grid, the find strip and the legend, and then
// connects the buttons.
void TfrmNabidky::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* bar = new QHBoxLayout;
    // Escape closes the list through done with kOfferListClosed, which OpenOfferList returns.
    btnStorno = AddButton(this, bar, "btnStorno", QString::fromUtf8("Zavřít"), QKeySequence(Qt::Key_Escape));
    btnPridat =
        AddButton(this, bar, "btnPridat", QString::fromUtf8("Přidat novou nabídku"), QKeySequence("Alt+P"));
    btnOpravit = AddButton(this, bar, "btnOpravit", "Opravit", QKeySequence("Alt+O"));
    btnKopirovat =
        AddButton(this, bar, "btnKopirovat", QString::fromUtf8("Kopírovat"), QKeySequence("Alt+K"));
    btnVyjmout = AddButton(this, bar, "btnVyjmout", "Vyjmout");
    btnObnovit = AddButton(this, bar, "btnObnovit", "Obnovit");
    btnFiltr = AddButton(this, bar, "btnFiltr", QString::fromUtf8(kFilterCaption));
    btnTisk = AddButton(this, bar, "btnTisk", "Tisk", QKeySequence("Alt+T"));
    btnOstatni = AddButton(this, bar, "btnOstatni", QString::fromUtf8("Ostatní"));
    btnNapoveda = AddHelpButton(this, bar);
    bar->addStretch();
    chckLegenda = CheckOption(this, "chckLegenda", QString::fromUtf8("Legenda"));
    bar->addWidget(chckLegenda);
    layout->addLayout(bar);

    grNabidky = new TVnDBGrid(this);
    grNabidky->setObjectName("grNabidky");
    grNabidky->SetReadOnly(true);
    // Read-only row selection with multi-select marks; a title click sorts, and editing is off.
    grNabidky->SetOptions(
        (grNabidky->Options() | dgIndicator | dgMultiSelect | dgRowSelect | dgTitleClicked) & ~dgEditing);
    grNabidky->SetDataSource(&dsNabidky);
    grNabidky->SetDefaultRowHeight(kRowHeight);
    QFont titles = grNabidky->font();
    titles.setBold(true);
    grNabidky->SetTitleFont(titles);
    // The leading fixed columns stay in place; SortByColumn moves a sorted column to just after
    // them.
    grNabidky->SetFrozenCols(kOfferListFixedColumns);
    // Every cell is painted by DrawOfferCell, which hands ordinary columns to DrawCellDefault.
    grNabidky->SetDefaultDrawing(false);
    grNabidky->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                         TColumn* column, TGridDrawState state) {
        DrawOfferCell(canvas, rect, dataColumn, column, state);
    };
    grNabidky->OnTitleClick = [this](TColumn* column) { SortByColumn(column); };
    // Double click and Enter open the current offer for editing only in browse mode, and only
    // while Opravit is enabled.
    grNabidky->OnDblClick = [this](QObject*) {
        if (mode_ == TOfferListMode::Browse && btnOpravit->isEnabled()) btnOpravit->click();
    };
    OnEnterKey(grNabidky, [this] {
        if (mode_ == TOfferListMode::Browse && btnOpravit->isEnabled()) btnOpravit->click();
    });
    // A printable character typed on the grid opens the find strip with that character and is
    // consumed, so the grid never sees it; codes of 31 and below pass on.
    grNabidky->OnKeyPress = [this](QObject*, QChar& key) {
        if (key.unicode() > 31) {
            OpenFind(key);
            key = QChar();
        }
    };
    // Mouse tracking on the grid and its viewport lets TrackComment follow the pointer with no
    // button pressed.
    grNabidky->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int x, int y) { TrackComment(x, y); };
    grNabidky->setMouseTracking(true);
    grNabidky->viewport()->setMouseTracking(true);
    layout->addWidget(grNabidky, 1);

    BuildFindStrip(this);
    layout->addWidget(panNabidkyFind);
    BuildLegend(this);
    layout->addWidget(panLegenda);

    connect(btnStorno, &QPushButton::clicked, this, [this] { done(kOfferListClosed); });
    // OpenOffer takes isNew and isCopy: Přidat passes true, false; Opravit passes false, false;
    // Kopirovat passes false, true.
    connect(btnPridat, &QPushButton::clicked, this,
            [this] { Guarded(btnPridat, [this] { OpenOffer(true, false); }); });
    connect(btnOpravit, &QPushButton::clicked, this, [this] {
        if (btnOpravit->isEnabled()) Guarded(btnOpravit, [this] { OpenOffer(false, false); });
    });
    connect(btnKopirovat, &QPushButton::clicked, this, [this] {
        if (btnKopirovat->isEnabled()) Guarded(btnKopirovat, [this] { OpenOffer(false, true); });
    });
    connect(btnVyjmout, &QPushButton::clicked, this, [this] {
        if (btnVyjmout->isEnabled()) Guarded(btnVyjmout, [this] { btnVyjmoutClick(); });
    });
    connect(btnObnovit, &QPushButton::clicked, this, &TfrmNabidky::btnObnovitClick);
    // The filter dialog is applied first, and then the button caption shows whether a filter is
    // on.
    connect(btnFiltr, &QPushButton::clicked, this, [this] {
        BuildOfferFilter();
        UpdateOfferListButtons();
        grNabidky->setFocus();
    });
    // Print uses the source of the whole list; without an installed print handler nothing happens.
    connect(btnTisk, &QPushButton::clicked, this, [this] {
        if (btnTisk->isEnabled() && PrintHooks().Print)
            Guarded(btnTisk, [] { PrintHooks().Print(OfferListPrintSource()); });
    });
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    // The check box only shows or hides the legend; its state goes into the session when the
    // window closes.
    connect(chckLegenda, &QCheckBox::clicked, this, [this](bool checked) { ShowOfferListLegend(checked); });
}

void TfrmNabidky::BuildMenus() {
    // Creates a named action in the menu and connects its handler to this window.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                       std::function<void()> handler) {
        action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(handler));
    };
    // Locking sets Zamek on the marked offers, or on the current one when none is marked, and
    // keeps the marks.
    auto lock = [this](bool value) {
        SetMarkedOffersField("Zamek", value, false, QString::fromUtf8(kSettingLocks));
    };

    pmOstatni = new QMenu(this);
    pmOstatni->setObjectName("pmOstatni");
    item(pmOstatni, acSoucet, "acSoucet", QString::fromUtf8("Součet"), [this] { SumOfferList(*this); });
    // XML export runs only when an export handler is installed.
    item(pmOstatni, acExportXml, "acExportXml", "Export do XML", [] {
        if (PrintHooks().ExportXml) PrintHooks().ExportXml(OfferListPrintSource());
    });
    item(pmOstatni, acHistorieAkci, "acHistorieAkci", QString::fromUtf8("Historie akcí"),
         [this] { ShowHistory(); });
    item(pmOstatni, acPrehledoveSestavy, "acPrehledoveSestavy", QString::fromUtf8("Přehledové sestavy"), [] {
        // The summary report object lives only while its Execute runs.
        TSummaryReportNabidky report;
        report.Execute();
    });
    mnuArchivace = pmOstatni->addMenu("Archivace");
    mnuArchivace->setObjectName("mnuArchivace");
    item(mnuArchivace, acArchivovatStarsi, "acArchivovatStarsi",
         QString::fromUtf8("Hromadně archivovat doklady starší než..."), [this] { ArchiveOlderOffers(); });
    item(mnuArchivace, acArchivovatOznacene, "acArchivovatOznacene",
         QString::fromUtf8("Hromadně archivovat označené doklady"), [this] { ArchiveMarkedOffers(); });
    // Clearing the archive mark keeps the marks; UpdateOfferListButtons shows this action only
    // while archived offers are listed.
    item(mnuArchivace, acZrusitArchivaci, "acZrusitArchivaci", QString::fromUtf8(kClearArchiveCaption),
         [this] { SetMarkedOffersField("Archivovano", false, false, QString::fromUtf8(kClearingArchive)); });
    // Ends the modal run with kOfferListShowArchived, which the caller of OpenOfferList receives
    // as its result.
    item(mnuArchivace, acZobrazitArchivovane, "acZobrazitArchivovane",
         QString::fromUtf8(kShowArchivedCaption), [this] { done(kOfferListShowArchived); });
    item(pmOstatni, acUzamknout, "acUzamknout", "Uzamknout doklad", [lock] { lock(true); });
    item(pmOstatni, acOdemknout, "acOdemknout", "Odemknout doklad", [lock] { lock(false); });
    item(pmOstatni, acKomentar, "acKomentar", QString::fromUtf8("Upravit komentář k nabídce"),
         [this] { EditCurrentComment(); });
    connect(btnOstatni, &QPushButton::clicked, this, [this] {
        // The menu opens just below the button.
        if (btnOstatni->isEnabled())
            pmOstatni->popup(btnOstatni->mapToGlobal(QPoint(0, btnOstatni->height())));
    });

    pmNabidky = new QMenu(this);
    pmNabidky->setObjectName("pmNabidky");
    for (size_t i = 0; i < std::size(kFlags); ++i) {
        // Flag i of kFlags stores FlagID i + 1, so the first flag, red, stores 1.
        const int value = static_cast<int>(i) + 1;
        item(pmNabidky, pmVlajky[i], kFlags[i].name, QString::fromUtf8(kFlags[i].caption), [this, value] {
            SetMarkedOffersField("FlagID", value, false, QString::fromUtf8(kSettingFlags));
        });
        // The icon is the same picture that DrawOfferCell draws for that FlagID.
        pmVlajky[i]->setIcon(QIcon(Picture(ilMain, kFirstFlagPicture + static_cast<int>(i))));
    }
    item(pmNabidky, pmVymazatVlajku, "pmVymazatVlajku", "Vymazat vlajku", [this] {
        // Clearing stores the value of TOfferFlag::None.
        SetMarkedOffersField("FlagID", static_cast<int>(TOfferFlag::None), false,
                             QString::fromUtf8(kSettingFlags));
    });
    pmNabidky->addSeparator();
    item(pmNabidky, pmUzamknout, "pmUzamknout", "Uzamknout doklad", [lock] { lock(true); });
    item(pmNabidky, pmOdemknout, "pmOdemknout", "Odemknout doklad", [lock] { lock(false); });
    pmNabidky->addSeparator();
    item(pmNabidky, pmKomentar, "pmKomentar", QString::fromUtf8("Upravit komentář k nabídce"),
         [this] { EditCurrentComment(); });
    // Every context action is disabled while the list has no row, because each one acts on the
    // current or the marked offers.
    connect(pmNabidky, &QMenu::aboutToShow, this, [this] {
        const bool rows = List().Active() && !List().IsEmpty();
        for (QAction* action : pmNabidky->actions()) action->setEnabled(rows);
    });
    // The grid gets this menu on any right click, wherever the click lands.
    grNabidky->OnPopupMenu = [this](QObject*, TGridHitTest, TGridCoord, QMenu*& popup) { popup = pmNabidky; };
}

// Three columns: the state colours, the font styles and the pictures.
void TfrmNabidky::BuildLegend(QWidget* parent) {
    panLegenda = new QFrame(parent);
    panLegenda->setObjectName("panLegenda");
    panLegenda->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QHBoxLayout(panLegenda);
    auto* colours = new QVBoxLayout;
    // One colour per line of kLegendLines, in the same order; both arrays must keep five entries
    // each.
    const QColor kLegendColours[] = {Qt::blue, Qt::black, QColor(128, 0, 128), QColor(0, 128, 0), Qt::red};
    for (size_t i = 0; i < std::size(kLegendLines); ++i) {
        auto* label = new QLabel(QString::fromUtf8(kLegendLines[i]), panLegenda);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kLegendColours[i]);
        label->setPalette(palette);
        colours->addWidget(label);
    }
    grid->addLayout(colours);
    auto* styles = new QVBoxLayout;
    // Adds a sample label styled by setup, followed by its explanation, and returns the sample so
    // the caller can colour it.
    auto styled = [&](const char* sample, const char* text, auto setup) {
        auto* row = new QHBoxLayout;
        auto* first = new QLabel(QString::fromUtf8(sample), panLegenda);
        QFont font = first->font();
        setup(font);
        first->setFont(font);
        row->addWidget(first);
        row->addWidget(new QLabel(QString::fromUtf8(text), panLegenda));
        row->addStretch();
        styles->addLayout(row);
        return first;
    };
    QLabel* struck =
        styled("červená přeškrtnutá", "- stornovaná nabídka", [](QFont& f) { f.setStrikeOut(true); });
    // The cancelled sample is also made red, matching the red struck-out text that DrawOfferCell
    // gives a cancelled offer.
    QPalette red = struck->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    struck->setPalette(red);
    styled("tučné písmo", "- prošlá (datum platnosti je nižší než dnešní)",
           [](QFont& f) { f.setBold(true); });
    styled("kurzíva", "- archivovaná (skrytá) nabídka", [](QFont& f) { f.setItalic(true); });
    grid->addLayout(styles);
    auto* pictures = new QVBoxLayout;
    // The picture labels stay empty here; ShowOfferListLegend puts the pixmaps in.
    auto pictured = [&](QLabel*& image, const char* name, const char* text) {
        auto* row = new QHBoxLayout;
        image = new QLabel(panLegenda);
        image->setObjectName(name);
        image->setFixedSize(16, 16);
        row->addWidget(image);
        // The longest lines of the legend wrap in the room the window has: at their full length they
        // made the list wider than a usual screen.
        auto* label = new QLabel(QString::fromUtf8(text), panLegenda);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        pictures->addLayout(row);
    };
    pictured(imgZamekLegenda, "imgZamekLegenda", "- nabídka uzamknutá pro úpravy");
    pictured(imgKomentarLegenda, "imgKomentarLegenda",
             "- komentář k nabídce (po najetí myši na růžek se zobrazí text komentáře) *");
    pictured(
        imgVlajkaLegenda, "imgVlajkaLegenda",
        "- informační vlajka pro libovolné použití * Komentáře a vlajky lze přiřadit pravým tlačítkem myši "
        "na záznamu.");
    grid->addLayout(pictures, 1);
}

// The find strip stays hidden until OpenFind and searches as the user types.
void TfrmNabidky::BuildFindStrip(QWidget* parent) {
    panNabidkyFind = new QFrame(parent);
    panNabidkyFind->setObjectName("panNabidkyFind");
    auto* row = new QHBoxLayout(panNabidkyFind);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kFindHintGap);
    edtNabidkyFind = TextEntry(panNabidkyFind, "edtNabidkyFind");
    lblNabidkyFindHint = new QLabel(QString::fromUtf8(kFindHint), panNabidkyFind);
    lblNabidkyFindHint->setObjectName("lblNabidkyFindHint");
    row->addWidget(edtNabidkyFind);
    row->addWidget(lblNabidkyFindHint);
    row->addStretch();
    panNabidkyFind->hide();
    connect(edtNabidkyFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing searches only while the strip is visible and the text is not empty.
        if (!panNabidkyFind->isVisible() || text.isEmpty()) return;
        // The search column is the list's current sort, or DOKLAD when no sort is set.
        const QString field = List().Sort().isEmpty() ? QString::fromLatin1(kSortDefault) : List().Sort();
        // A purchase-price column hidden from this user is never searched, so where the cursor
        // lands cannot reveal its values.
        if (PurchasePriceFieldHidden(field)) return;
        // No match leaves the current row: the user sees where he was.
        LocateTyped(grNabidky, field, text);
    });
    // Enter closes the strip, and so does losing focus, through eventFilter.
    connect(edtNabidkyFind, &QLineEdit::returnPressed, this, &TfrmNabidky::CloseFind);
    edtNabidkyFind->installEventFilter(this);
}

// A floating panel over the grid that shows one offer's comment; TrackComment moves it, fills it
// and shows it.
void TfrmNabidky::BuildCommentPanel() {
    panCommentPanel = new QFrame(this);
    panCommentPanel->setObjectName("panCommentPanel");
    panCommentPanel->setFrameShape(QFrame::Box);
    panCommentPanel->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(panCommentPanel);
    lblCommentTitle = new QLabel(panCommentPanel);
    // The title names the offer by its number, the user's own text.
    lblCommentTitle->setTextFormat(Qt::PlainText);
    lblCommentTitle->setObjectName("lblCommentTitle");
    memComment = MemoEntry(panCommentPanel, "memComment");
    // Read-only: the comment is changed only through the comment editor behind btnCommentEdit.
    memComment->setReadOnly(true);
    btnCommentEdit = new QPushButton("Upravit", panCommentPanel);
    btnCommentEdit->setObjectName("btnCommentEdit");
    column->addWidget(lblCommentTitle);
    column->addWidget(memComment);
    column->addWidget(btnCommentEdit, 0, Qt::AlignRight);
    panCommentPanel->resize(320, 160);
    panCommentPanel->hide();
    // Edits the offer the panel was opened for, which need not be the grid's current row.
    connect(btnCommentEdit, &QPushButton::clicked, this, [this] { EditComment(commentOfferID_); });
}

bool TfrmNabidky::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the find entry closes the strip only while it is visible, so a further focus loss
    // does nothing.
    if (watched == edtNabidkyFind && event->type() == QEvent::FocusOut && panNabidkyFind->isVisible())
        CloseFind();
    return TVnDialog::eventFilter(watched, event);
}

void TfrmNabidky::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Each show reapplies the purchase-price display, the button states and the legend.
    ApplyPurchasePriceDisplay(this);
    UpdateOfferListButtons();
    ShowOfferListLegend(chckLegenda->isChecked());
    grNabidky->setFocus();
}

void TfrmNabidky::closeEvent(QCloseEvent* event) {
    // The legend choice is saved here when the window closes, and OpenOfferList saves it again
    // after exec returns.
    Session().OfferListLegendShown = chckLegenda->isChecked();
    TVnDialog::closeEvent(event);
}

void TfrmNabidky::Guarded(QPushButton* button, const std::function<void()>& action) {
    // The action runs through RunGuarded with its button, and focus goes back to the grid
    // afterwards.
    RunGuarded(button, action);
    grNabidky->setFocus();
}

TfrmNabFiltr& TfrmNabidky::FilterWindow() {
    // Made on first use; PrepareOfferList and OpenOfferList reset it, so each opening starts with
    // a new filter window.
    if (!frmNabFiltr) frmNabFiltr = std::make_unique<TfrmNabFiltr>(this);
    return *frmNabFiltr;
}

void TfrmNabidky::ArchiveOlderOffers() {
    TMassChangesNabidky changes(TMassChangeKind::Archiving);
    // The list is refreshed only when the mass archiving reports that it ran.
    if (changes.Execute()) btnObnovitClick();
}

void TfrmNabidky::ArchiveMarkedOffers() {
    const QString question =
        QString::fromUtf8(kConfirmArchiveMarked).arg("\r\r", QString::fromUtf8(kShowArchivedCaption));
    if (!AskQuestion(question)) return;
    // Archived offers leave a list that hides them, and their marks with them.
    SetMarkedOffersField("Archivovano", true, !showArchived_, QString::fromUtf8(kArchiving));
}

void TfrmNabidky::EditCurrentComment() {
    // Nothing is edited without a current offer.
    if (!List().Active() || List().IsEmpty()) return;
    EditComment(List().FieldByName("ID")->AsInteger());
}

void TfrmNabidky::EditComment(int offerId) {
    TCommentUpdater updater(TCommentTarget::Offer, offerId);
    // A cancelled edit leaves both the list and the panel as they are.
    if (!updater.Execute()) return;
    // After a saved comment the list is requeried, the panel hidden and commentRow_ reset, so the
    // next mouse move shows the new text.
    btnObnovitClick();
    panCommentPanel->hide();
    commentRow_ = -1;
}

void TfrmNabidky::OpenOffer(bool isNew, bool isCopy) {
    // Makes sure the offer card exists before EditOffer uses it; the buttons are updated
    // afterwards because the list may have changed.
    TfrmNabidkaKart::Instance();
    EditOffer(isNew, isCopy);
    UpdateOfferListButtons();
}

void TfrmNabidky::ShowHistory() {
    // History needs a current offer and is shown for that offer's ID.
    if (!List().Active() || List().IsEmpty()) return;
    THistoryAction history;
    history.ShowHistory(THistoryObjectType::Offer, List().FieldByName("ID")->AsInteger());
}

void TfrmNabidky::UpdateOfferListButtons() {
    // Only actions on a current offer need a row; Přidat, Obnovit and Filtr stay enabled.
    const bool rows = List().Active() && !List().IsEmpty();
    for (QPushButton* b : {btnOpravit, btnVyjmout, btnKopirovat, btnTisk, btnOstatni}) b->setEnabled(rows);
    const bool filtered = List().Active() && List().Filtered();
    // Example: with a filter on, the button reads "Filtr !" in bold; without one, it reads a plain
    // "Filtr".
    btnFiltr->setText(QString::fromUtf8(kFilterCaption) + (filtered ? " !" : ""));
    QFont font = btnFiltr->font();
    font.setBold(filtered);
    btnFiltr->setFont(font);
    acZrusitArchivaci->setVisible(showArchived_);
}

void TfrmNabidky::ShowOfferListLegend(bool visible) {
    // The pictures are set on every call; the flag line shows the first flag, the red one.
    imgKomentarLegenda->setPixmap(Picture(ilMain, kCommentPicture));
    imgZamekLegenda->setPixmap(Picture(ilMain, kLockPicture));
    imgVlajkaLegenda->setPixmap(Picture(ilMain, kFirstFlagPicture));
    panLegenda->setVisible(visible);
}

void TfrmNabidky::btnObnovitClick() {
    // Refresh drops every mark, so nothing stays marked across the requery.
    grNabidky->MarkedRows().ClearMarks();
    RequeryAndLocate(List());
    UpdateOfferListButtons();
    grNabidky->setFocus();
}

// ---- flags, locks and archive marks -------------------------------------------------------------------

bool TfrmNabidky::SetOfferField(const QString& fieldName, const QVariant& value) {
    // Changes one field of the current offer only, and returns whether a row was changed.
    TADOQuery& list = List();
    // Example: fieldName Zamek gives UPDATE Nabidky SET Zamek = :Zamek WHERE ID = :ID, with value
    // bound to Zamek and this ID bound to ID.
    const int id = list.FieldByName("ID")->AsInteger();
    try {
        // The field name comes from the program, never from the user; the value is bound.
        return MainData().ADOConAgenda.Execute(
                   QString("UPDATE Nabidky SET %1 = :%1 WHERE ID = :ID").arg(fieldName),
                   {{fieldName, value}, {"ID", id}}) > 0;
    } catch (const std::exception&) {
        // Any standard exception counts as a failed row; the caller adds it to its failure count
        // and shows a single error.
        return false;
    }
}

void TfrmNabidky::SetMarkedOffersField(const QString& fieldName, const QVariant& value, bool clearMarks,
                                       const QString& workingText) {
    // Locking needs the lock right on top of write access to offers; the field name is compared in
    // upper case, so Zamek matches in any spelling.
    const TAccessLevel level = Session().CurrentUser.Nabidky_AR;
    if ((fieldName.toUpper() == "ZAMEK" && !Session().CurrentUser.Zamky_AR) ||
        level == TAccessLevel::ReadOnly || level == TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& list = List();
    if (!list.Active() || list.IsEmpty()) return;
    int failed = 0;
    TBookmarkList& marks = grNabidky->MarkedRows();
    // With no marks, only the current offer changes.
    if (marks.MarkCount() == 0) {
        if (!SetOfferField(fieldName, value)) ++failed;
    } else {
        // The working message stays up for the whole loop over the marks and goes when working
        // leaves scope.
        TWorkingShown working(workingText + "\r" + QString::fromUtf8("prosím čekejte..."));
        // The current row is kept and restored after the loop, and controls are disabled so the
        // grid does not follow each jump.
        const TBookmark here = list.GetBookmark();
        list.DisableControls();
        for (int i = 0; i < marks.MarkCount(); ++i) {
            const TBookmark mark = marks.MarkAt(i);
            // A mark whose row is gone is skipped and not counted as a failure.
            if (!list.BookmarkValid(mark)) continue;
            list.GotoBookmark(mark);
            if (!SetOfferField(fieldName, value)) ++failed;
        }
        if (list.BookmarkValid(here)) list.GotoBookmark(here);
        list.EnableControls();
    }
    // Archiving while archived offers are hidden clears the marks, because those rows leave the
    // list.
    if (clearMarks) marks.ClearMarks();
    // The list is read again in every case, so the grid shows the new values.
    RequeryAndLocate(list);
    // One error message covers any number of failed offers.
    if (failed > 0) ShowError(QString::fromUtf8(kOfferFieldNotSaved).arg("Nabidky"));
    grNabidky->setFocus();
}

// ---- deleting -----------------------------------------------------------------------------------------

bool TfrmNabidky::DeleteOne(int id) {
    // Deletes the offer with the given ID; the Zamek check reads the list's current row, so the
    // caller positions the list on that offer first.
    TADOQuery& list = List();
    // The working message is hidden before each warning.
    if (TestRecordLock(RecordLockPath("Nabidky", id))) {
        ShowWorking(false);
        ShowWarning(QString::fromUtf8(kCannotDeleteInUseText));
        return false;
    }
    if (list.FieldByName("Zamek")->AsBoolean()) {
        ShowWorking(false);
        ShowWarning(QString::fromUtf8(kLockedOfferCannotBeDeleted));
        return false;
    }
    // The offer goes with its items, documents and history, or not at all.
    TTransaction transaction(MainData().ADOConAgenda);
    // Offer, items, linked documents and action history are deleted in this order inside the
    // transaction.
    MainData().ADOConAgenda.Execute("DELETE FROM Nabidky WHERE ID = :ID", {{"ID", id}});
    MainData().ADOConAgenda.Execute("DELETE FROM NabPolozky WHERE CisloNab = :ID", {{"ID", id}});
    MainData().ADOConAgenda.Execute("DELETE FROM DokumentyNab WHERE CisloNab = :ID", {{"ID", id}});
    MainData().ADOConAgenda.Execute(
        "DELETE FROM Akce WHERE (ObjectID = :ID) AND (ObjectType = :ObjectType)",
        {{"ID", id}, {"ObjectType", static_cast<int>(THistoryObjectType::Offer)}});
    // The deletion lasts only through the commit after all four statements; true tells the caller
    // to go on.
    transaction.Commit();
    return true;
}

void TfrmNabidky::btnVyjmoutClick() {
    // Deleting needs full rights to offers.
    if (Session().CurrentUser.Nabidky_AR != TAccessLevel::Full) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TADOQuery& list = List();
    TBookmarkList& marks = grNabidky->MarkedRows();
    const bool marked = marks.MarkCount() > 0;
    // One question covers all marked offers, or the current one when none is marked.
    if (!AskQuestion(QString::fromUtf8(marked ? kConfirmDeleteMarked : kConfirmDeleteOne))) return;
    if (marked) {
        // Marks are bookmarks of the rows as they are now; they are all read before the first goes.
        QStringList ids;
        for (int i = 0; i < marks.MarkCount(); ++i) ids << marks.MarkAt(i);
        ShowWorking(true, QString::fromUtf8(kDeletingOffers));
        for (const TBookmark& mark : ids) {
            if (!list.BookmarkValid(mark)) continue;
            list.GotoBookmark(mark);
            // Stops at the first offer that cannot be deleted; offers deleted before it stay
            // deleted.
            if (!DeleteOne(list.FieldByName("ID")->AsInteger())) break;
        }
        ShowWorking(false);
        // The list is read again and the marks cleared once, after the loop.
        RequeryAndLocate(list);
        marks.ClearMarks();
    } else {
        marks.ClearMarks();
        // A non-zero result from the requery means the current offer is gone, so the user is
        // warned and nothing is deleted.
        if (RequeryAndLocate(list) != 0) {
            ShowWarning(QString::fromUtf8(kRecordVanishedText));
            UpdateOfferListButtons();
            return;
        }
        const int id = list.FieldByName("ID")->AsInteger();
        // The ID to stand on afterwards is taken before the row goes; a negative value means there
        // is none, and the list stays where the requery leaves it.
        const int standOn = GetIDAfterDelete(list, "ID");
        if (DeleteOne(id)) {
            list.Requery();
            if (standOn >= 0) list.Locate("ID", standOn);
        }
    }
    UpdateOfferListButtons();
    grNabidky->setFocus();
}

// ---- sorting and finding ------------------------------------------------------------------------------

void TfrmNabidky::SortByColumn(TColumn* column) {
    // Only indexed columns sort, and never a purchase-price column hidden from this user.
    if (column == nullptr || !column->Indexed() || PurchasePriceFieldHidden(column->FieldName())) return;
    TADOQuery& list = List();
    const TBookmark here = list.Active() ? list.GetBookmark() : TBookmark();
    // The sorted column moves to the first place after the fixed columns, where OpenFind searches.
    grNabidky->Columns().Move(column->Index(), kOfferListFixedColumns);
    // The filter is read before the sort and set again after it, so sorting keeps the filtered
    // view.
    const QString filter = list.Filter();
    list.SetSort(column->FieldName());
    list.SetFilter(filter);
    // The current offer stays current while its bookmark is still valid.
    if (!here.isEmpty() && list.BookmarkValid(here)) list.GotoBookmark(here);
    ApplySortField(grNabidky, column->FieldName(), QString::fromLatin1(kSortDefault));
    // The grid's column cursor goes onto the sorted column.
    grNabidky->SetCol(grNabidky->DataToRawColumn(kOfferListFixedColumns));
}

// The find strip searches in the first column after the fixed ones (the third).
void TfrmNabidky::OpenFind(QChar typed) {
    // The typed character becomes the start of the search text.
    OpenSearchPanel({panNabidkyFind, edtNabidkyFind, lblNabidkyFindHint}, grNabidky, kOfferListFixedColumns,
                    QString(typed));
}

void TfrmNabidky::CloseFind() {
    // Focus returns to the grid only if the strip was actually open.
    if (CloseSearchPanel({panNabidkyFind, edtNabidkyFind, lblNabidkyFindHint})) grNabidky->setFocus();
}

// ---- the comment panel --------------------------------------------------------------------------------

void TfrmNabidky::TrackComment(int x, int y) {
    const TGridCoord cell = grNabidky->CellAtPoint(x, y);
    // Raw row 0 is the title row, so data rows start at a cell.Y of 1.
    const int row = cell.Y - 1;
    // Moving within the row whose comment is already shown does nothing.
    if (row == commentRow_ && panCommentPanel->isVisible()) return;
    TADOQuery& list = List();
    // The comment is shown only over data column 0 of a row the grid holds.
    const bool overFlag = list.Active() && row >= 0 && row < grNabidky->DataLink()->RecordCount() &&
                          grNabidky->RawToDataColumn(cell.X) == 0;
    QString comment;
    QString number;
    int id = 0;
    if (overFlag) {
        TGridDataLink* link = grNabidky->DataLink();
        // The data link's active record is switched to the hovered row to read its fields and then
        // switched back, so the list's current offer does not change.
        const int current = link->ActiveRecord();
        link->SetActiveRecord(row);
        comment = list.FieldByName("TextKomentare")->AsString();
        number = list.FieldByName("Doklad")->AsString();
        id = list.FieldByName("ID")->AsInteger();
        link->SetActiveRecord(current);
    }
    // An empty comment, or a point outside that column, hides the panel.
    if (comment.isEmpty()) {
        panCommentPanel->hide();
        commentRow_ = -1;
        return;
    }
    commentRow_ = row;
    commentOfferID_ = id;
    // Example: the mouse at 100, 40 in the viewport puts the panel at 120, 60, mapped into the
    // dialog's coordinates.
    const QPoint at = grNabidky->viewport()->mapTo(this, QPoint(x + kCommentOffset, y + kCommentOffset));
    panCommentPanel->move(at);
    lblCommentTitle->setText(QString::fromUtf8(kCommentTitle).arg(number));
    memComment->setPlainText(comment);
    panCommentPanel->raise();
    panCommentPanel->show();
}

// ---- drawing ------------------------------------------------------------------------------------------

const TfrmNabidky::TDrawFields& TfrmNabidky::DrawFields() {
    // The field pointers are looked up again only when the list's field layout changes, not for
    // every cell drawn.
    TADOQuery& list = List();
    if (drawFields_.Version != list.FieldsVersion()) {
        drawFields_.Version = list.FieldsVersion();
        drawFields_.State = list.FieldByName("IDStav");
        drawFields_.ValidTo = list.FieldByName("DatPlatnosti");
        drawFields_.Archived = list.FieldByName("Archivovano");
        drawFields_.Comment = list.FieldByName("TextKomentare");
        drawFields_.Flag = list.FieldByName("FlagID");
        drawFields_.Lock = list.FieldByName("Zamek");
    }
    return drawFields_;
}

void TfrmNabidky::DrawOfferCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                                TGridDrawState state) {
    // Font and colours follow the drawn row's state, validity, archive mark and marking; the flag
    // and lock columns get pictures instead of text.
    const TDrawFields& fields = DrawFields();
    const int stateNo = fields.State->AsInteger();
    const auto offerState = static_cast<TOfferState>(stateNo);
    const double validTo = fields.ValidTo->AsFloat();
    QFont font = grNabidky->font();
    // Bold marks an offer not yet settled whose validity date is set and earlier than today; a
    // zero date counts as not set.
    if (!IsSettledOfferState(stateNo) && validTo != 0 && Date() > validTo) font.setBold(true);
    // An archived offer drops the bold and is drawn in italic instead.
    if (fields.Archived->AsBoolean()) {
        font.setBold(false);
        font.setItalic(true);
    }
    // A cancelled offer drops both bold and italic and is struck out instead.
    if (offerState == TOfferState::Cancelled) {
        font.setBold(false);
        font.setItalic(false);
        font.setStrikeOut(true);
    }
    // Colours start as the grid set them for this cell.
    QColor fontColour = canvas.pen().color();
    QColor brush = canvas.brush().color();
    const std::optional<TStateLook> look = StateLook(offerState);
    if (look) fontColour = ToQColor(look->Text);
    // A row that is selected but neither focused nor fixed, and has a state look, shows white text
    // on that state's background.
    const bool plainSelected = (state & gdSelected) && !(state & gdFocused) && !(state & gdFixed);
    if (plainSelected && look) {
        fontColour = ToQColor(clWhite);
        brush = ToQColor(look->SelectedBackground);
    }
    // A marked row is white on navy when selected without focus, and white on gray otherwise,
    // whatever its state.
    if (grNabidky->MarkedRows().IsCurrentRowMarked()) {
        fontColour = ToQColor(clWhite);
        brush = ToQColor(plainSelected ? clNavy : clGray);
    }
    canvas.setFont(font);
    canvas.setBrush(brush);
    canvas.setPen(fontColour);
    // The background is filled first, and every branch below draws over it.
    canvas.fillRect(rect.ToQRect(), brush);
    const QString field = column->FieldName();
    if (field.compare("FlagID", Qt::CaseInsensitive) == 0) {
        // The comment corner and the flag are both drawn in the FlagID cell, the comment first.
        if (!fields.Comment->AsString().isEmpty())
            ilMain.Draw(canvas, rect.Left + 2, rect.Top, kCommentPicture);
        const int flag = fields.Flag->AsInteger();
        // FlagID 1 to 6 draws picture FlagID + 1; 0 and any other value draw no flag.
        if (flag > 0 && flag <= static_cast<int>(std::size(kFlags)))
            ilMain.Draw(canvas, rect.Left + 1, rect.Top + 1, flag + 1);
        return;
    }
    if (field.compare("Zamek", Qt::CaseInsensitive) == 0) {
        if (fields.Lock->AsBoolean()) ilMain.Draw(canvas, rect.Left + 1, rect.Top + 1, kLockPicture);
        return;
    }
    // Other columns draw their text with the font and pen set above.
    grNabidky->DrawCellDefault(canvas, rect, dataColumn, column, state);
}

// ---- opening ------------------------------------------------------------------------------------------

void PrepareOfferList(TfrmNabidky& window, TOfferListMode mode, bool showArchived) {
    // Resets the list for an opening: filter off, SQL for the archive choice, saved sort, saved
    // last offer, mode, marks and legend.
    TADOQuery& list = window.List();
    window.SetShowArchived(showArchived);
    list.Close();
    list.SetFiltered(false);
    list.SetFilter(QString());
    list.SetSQL(OfferListSql(showArchived));
    // The order is set before the rows come, so they are sorted once, not in the last opening's
    // order first and then again in this one's.
    const QString sort =
        ApplySortField(window.grNabidky, Session().OfferListSortField, QString::fromLatin1(kSortDefault));
    // An empty sort from ApplySortField falls back to DOKLAD.
    list.SetSort(sort.isEmpty() ? QString::fromLatin1(kSortDefault) : sort);
    list.Open();
    // The list goes back to the offer left at the last closing, or to the first row when that
    // offer is gone.
    if (!list.Locate("ID", Session().OfferListLastID)) list.First();
    window.SetMode(mode);
    // Every opening starts without a filter; the window is made when "Filtr" is first pressed.
    window.frmNabFiltr.reset();
    window.grNabidky->MarkedRows().ClearMarks();
    window.chckLegenda->setChecked(Session().OfferListLegendShown);
}

int OpenOfferList(TOfferListMode mode, bool closeAfter, bool showArchived) {
    // Without access to offers the list does not open, and -1 is returned.
    if (Session().CurrentUser.Nabidky_AR == TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return -1;
    }
    TfrmNabidky* window = TfrmNabidky::Instance();
    TADOQuery& list = window->List();
    {
        // The working message covers only the preparation and goes before the dialog runs.
        TWorkingShown working(QString::fromUtf8(kOfferListLoading));
        PrepareOfferList(*window, mode, showArchived);
    }
    // The dialog's result, such as kOfferListClosed or kOfferListShowArchived, is returned after
    // the state is saved.
    const int result = window->exec();
    Session().OfferListLegendShown = window->chckLegenda->isChecked();
    window->SetMode(TOfferListMode::Browse);
    // The last offer, and the sort in upper case, are kept for the next opening.
    if (list.Active() && !list.IsEmpty()) Session().OfferListLastID = list.FieldByName("ID")->AsInteger();
    Session().OfferListSortField = list.Sort().toUpper();
    // With closeAfter the query is closed; otherwise it stays open.
    if (closeAfter) list.Close();
    window->frmNabFiltr.reset();
    return result;
}

// ---- print, export and e-mail of the list

namespace {

// The offer-list header as the report shows it.
const std::pair<const char*, const char*> kHlavNabLabels[] = {
    {"FaNazev", "Firma - název"},          {"CelkemBDPH", "Suma - celkem bez DPH"},
    {"CelkemSDPH", "Suma - celkem s DPH"}, {"Uzivatel", "Přihlášený uživatel"},
    {"SymbolMeny", "Symbol domácí měny"},
};

// The offer query the list shows, and the source of every report here.
TADOQuery& Offers() { return MainData().adqNabidky; }

bool HasOffer() { return Offers().Active() && !Offers().IsEmpty(); }

// Close followed by Open empties a memory table before it is filled again.
void Reopen(TMemTable& table) {
    table.Close();
    table.Open();
}

// The current offer's customer address and linked documents, read as the e-mail needs them.
std::optional<TMailDraft> CurrentOfferMail() {
    // No draft without a current offer.
    if (!HasOffer()) return std::nullopt;
    TMailDraft draft;
    const int offerId = Offers().FieldByName("ID")->AsInteger();
    const int customer = Offers().FieldByName("AdrCislo")->AsInteger();
    draft.Name = Offers().FieldByName("Doklad")->AsString();
    // The same main-data query the offer print build borrows; it is closed before each reuse and
    // at the end.
    TADOQuery& q = MainData().adqAgendaFree1;
    // Customer 0 means no address-book entry, so To stays empty.
    if (customer != 0) {
        q.Close();
        q.SetSQL("SELECT * FROM Adresar");
        q.Open();
        // A customer deleted meanwhile leaves the address empty.
        if (q.Locate("ID", customer)) draft.To = q.FieldByName("Email")->AsString();
        q.Close();
    }
    q.Close();
    // The offer's documents, with the offer ID bound as a parameter.
    q.SetSQL("SELECT * FROM DokumentyNab WHERE CisloNab = :ID");
    q.Parameters().ParamByName("ID")->Value = offerId;
    q.Open();
    const QString folder = OfferDocumentFolder(offerId);
    for (q.First(); !q.Eof(); q.Next()) {
        const QString stored = q.FieldByName("Soubor")->AsString();
        // A link out of the offer's folder attaches nothing: the user would mail a file of his
        // that another station named.
        const std::optional<TDocumentLink> link = ResolveDocumentLink(stored, folder);
        if (!link) {
            draft.Refusals << QString::fromUtf8(kLinkLeavesMail).arg(stored, folder);
            continue;
        }
        // A link given as a full path goes into both Documents and Outside.
        if (link->Kind == TLinkKind::FullPath) draft.Outside << link->Path;
        draft.Documents << link->Path;
    }
    q.Close();
    return draft;
}

}  // namespace

TPrintSource OfferListPrintSource(const QString& filter) {
    // Describes the offer list to the report side: the query, the marks, how to fill and close the
    // tables, and the mail and sent steps.
    TPrintSource source;
    source.Module = TPrintModule::Offer;
    source.Filter = filter;
    source.List = &Offers();
    // The marks are copied when the source is made, so marking rows later does not change what it
    // prints.
    if (TfrmNabidky* window = TfrmNabidky::Existing())
        source.Marked = MarkedBookmarks(window->grNabidky->MarkedRows());
    source.FillTables = [](TReportKind kind, TReportTables& tables) {
        TOfferPrintTables& offer = OfferPrintTables();
        // A record report rebuilds the current offer's tables and adds the identifier breakdown;
        // any other kind builds the list tables.
        if (kind == TReportKind::Record) {
            BuildOfferPrintData();
            tables.AddTable("mtHlavickaNab", offer.mtHlavickaNab);
            tables.AddTable("mtPolozkyNab", offer.mtPolozkyNab);
            tables.AddTable("mtRozpisIdentif", PrintBreakdownWindow()->mtRozpisIdentif);
            tables.AddTable("mtNadpisoveSoucty", offer.mtNadpisoveSoucty);
        } else {
            BuildOfferListPrintData();
            tables.AddTable("mtHlavNab", offer.mtHlavNab);
            tables.AddTable("mtSeznamNab", offer.mtSeznamNab);
        }
    };
    source.CloseTables = [] {
        TOfferPrintTables& offer = OfferPrintTables();
        for (TMemTable* t : {&offer.mtHlavickaNab, &offer.mtPolozkyNab, &offer.mtSeznamNab, &offer.mtHlavNab})
            t->Close();
    };
    // Releases the print breakdown window that the record build filled.
    source.ReleaseRecordData = [] { ReleasePrintBreakdownWindow(); };
    source.MailDraft = [] { return CurrentOfferMail(); };
    // After a record is sent, the offer is marked as sent when MarkOfferSent allows it.
    source.RecordSent = [] { MarkOfferSent(); };
    return source;
}

void BuildOfferListPrintData() {
    TOfferPrintTables& data = OfferPrintTables();
    // Both tables start empty, and the header labels are set again on every build.
    Reopen(data.mtSeznamNab);
    Reopen(data.mtHlavNab);
    for (const auto& [field, label] : kHlavNabLabels)
        data.mtHlavNab.FieldByName(field)->SetDisplayLabel(QString::fromUtf8(label));
    double withVat = 0, withoutVat = 0;
    TADOQuery& list = Offers();
    TfrmNabidky* window = TfrmNabidky::Existing();
    TBookmarkList* marks = window ? &window->grNabidky->MarkedRows() : nullptr;
    // With marks, only the marked offers are listed; without any, every row of the query.
    const bool marked = marks && marks->MarkCount() > 0;
    if (list.Active()) {
        // The position is saved and controls disabled while the loop walks the whole query, and
        // both are restored afterwards.
        const TBookmark here = list.GetBookmark();
        list.DisableControls();
        TMemTable& rows = data.mtSeznamNab;
        for (list.First(); !list.Eof(); list.Next()) {
            int index = 0;
            // FindMark reports whether this row's bookmark is among the marks; the index it
            // returns is not used here.
            if (marked && !marks->FindMark(list.GetBookmark(), index)) continue;
            rows.Append();
            // Null source fields are skipped, which leaves the row's field empty.
            for (const char* name :
                 {"Doklad", "Popis", "ZpPlatby", "Doprava", "DatVyrizeni", "AdrNazev", "AdrUlice", "AdrPsc",
                  "AdrMisto", "AdrICO", "AdrDIC", "Poznamka", "AdrKontakt", "Vytvoril", "Zakazka"})
                if (!list.FieldByName(name)->IsNull())
                    rows.FieldByName(name)->SetValue(list.FieldByName(name)->Value());
            // An offer without a date keeps the field empty rather than the zero date.
            if (!list.FieldByName("DatVystaveni")->IsNull())
                rows.FieldByName("DatVyst")->SetValue(list.FieldByName("DatVystaveni")->Value());
            if (!list.FieldByName("DatPlatnosti")->IsNull())
                rows.FieldByName("DatPlat")->SetValue(list.FieldByName("DatPlatnosti")->Value());
            // Example: two listed offers of 1210.00 and 605.00 with VAT give CelkemSDPH 1815.00 in
            // the summary row.
            const double total = list.FieldByName("Celkem")->AsFloat();
            const double net = list.FieldByName("CelkemBDPH")->AsFloat();
            rows.FieldByName("CelkemSDPH")->SetAsFloat(total);
            rows.FieldByName("CelkemBDPH")->SetAsFloat(net);
            rows.FieldByName("Mena")->SetAsString(FirmSettings().CurrencySymbol);
            rows.Post();
            withVat += total;
            withoutVat += net;
        }
        if (list.BookmarkValid(here)) list.GotoBookmark(here);
        list.EnableControls();
    }
    // The summary row is written even when the query is closed, and then carries zero sums.
    TMemTable& head = data.mtHlavNab;
    head.Append();
    head.FieldByName("FaNazev")->SetAsString(FirmSettings().FirmName);
    head.FieldByName("CelkemSDPH")->SetAsFloat(withVat);
    head.FieldByName("CelkemBDPH")->SetAsFloat(withoutVat);
    head.FieldByName("Uzivatel")->SetAsString(Session().CurrentUser.Jmeno);
    head.FieldByName("SymbolMeny")->SetAsString(FirmSettings().CurrencySymbol);
    head.Post();
}

int MarkOfferSent() {
    // Returns -1 when nothing could be done (no offer, no rights, locked, record in use or lock
    // not taken), and 0 otherwise.
    if (!HasOffer()) return -1;
    if (Session().CurrentUser.Nabidky_AR == TAccessLevel::ReadOnly ||
        Session().CurrentUser.Nabidky_AR == TAccessLevel::NoAccess)
        return -1;
    TADOQuery& list = Offers();
    if (list.FieldByName("Zamek")->AsBoolean()) return -1;
    const auto state = static_cast<TOfferState>(list.FieldByName("IDStav")->AsInteger());
    // Only an offer in preparation or in correction moves to sent; any other state is left as it
    // is.
    if (state != TOfferState::InPreparation && state != TOfferState::Correction) return 0;
    const int id = list.FieldByName("ID")->AsInteger();
    TRecordLock lock;
    // The record lock is taken before the question is asked.
    switch (lock.Take(RecordLockPath("Nabidky", id))) {
        case TRecordLock::Taken:
            break;
        case TRecordLock::InUse:
            ShowInformation(QString::fromUtf8(kRecordInUseText));
            return -1;
        case TRecordLock::Failed:
            return -1;
    }
    // Answering no leaves the state unchanged and returns 0.
    if (!AskQuestion(QString::fromUtf8(kMarkSentQuestion).arg(list.FieldByName("Doklad")->AsString())))
        return 0;
    // The state change goes through the main data's adcAgenda1, with both values bound.
    TADOCommand& command = MainData().adcAgenda1;
    command.SetCommandText("UPDATE Nabidky SET IDStav = :Stav WHERE ID = :ID");
    command.Parameters.ParamByName("Stav")->Value = static_cast<int>(TOfferState::Sent);
    command.Parameters.ParamByName("ID")->Value = id;
    command.Execute();
    lock.Release();
    // Marks are cleared and the list read again, so the grid shows the new state colour.
    if (TfrmNabidky* window = TfrmNabidky::Existing()) window->grNabidky->MarkedRows().ClearMarks();
    RequeryAndLocate(list);
    return 0;
}
