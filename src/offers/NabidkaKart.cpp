/*
 * Runs the offer card, a modal dialog over one offer document's header, items, documents and
 * totals. Instance creates a single card under the main window and registers hooks through which
 * the offer document calls ShowOffer; ShowOffer binds the document's memory tables to the grids'
 * sources, FillFromDocument copies the header into the widgets, and exec waits. OK checks the
 * card, WriteToDocument copies the header back and the document's Save runs; cancel and closing
 * ask first when the document is modified. Changes mark the document modified through SetModified,
 * which ignores the filling; the divider between the items and the headings' table is placed by
 * PlaceItemsDivider and its height kept in the session.
 */
#include "offers/NabidkaKart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "addressbook/AddressBookApi.h"
#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/HistoryAction.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ShellHooks.h"
#include "core/UserSettings.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaSoucty.h"
#include "offers/PolozkaNab.h"
#include "offers/RozpisIdentif.h"
#include "offers/Sablony.h"
#include "offers/SlevaKarta.h"
#include "offers/UpravaCeny.h"
#include "offers/VolnyTextList.h"
#include "offers/ZakazkaList.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/text/MemoText.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/OneLineEntry.h"
#include "platform/ui/RichText.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// The card Instance hands out: taken by the first card constructed and given up only by its
// destructor.
TfrmNabidkaKart* theCard = nullptr;

const char* const kHelpPage = "pgNovaNab.htm";
// The "...", "x" and "i" buttons beside the fields.
constexpr int kSmallButtonWidth = 28;
// Tooltips of the address pick button, for a typed customer and for one linked to the address
// book; SetAddressFieldsState chooses between them.
const char* const kPickCustomerHint = "Výběr firmy z adresáře (Alt+A)";
const char* const kPickOtherCustomerHint = "Výběr jiné firmy z adresáře (Alt+A)";
// Spacing inside the items' find panel.
constexpr int kSearchGap = 5;
// Room between the groups of the totals, so that a figure does not read as the next caption's.
constexpr int kTotalsGap = 24;
// Minimum width of the totals' value columns 1 and 5.
constexpr int kTotalsValueWidth = 100;
// The header's rows and the card's parts stand closer than a dialog's usually do: every few pixels
// they take from the height of a laptop's screen are a row of items less.
constexpr int kCardSpacing = 4;
constexpr int kHeaderMargin = 4;
constexpr int kHeaderRowSpacing = 3;
// Between the headings' table and the totals.
constexpr int kBelowItemsSpacing = 4;
// The items keep as many whole rows as a laptop's screen lets them keep beside the header and the
// totals, whatever height the divider was given on a taller screen.
constexpr int kItemRowsKept = 10;
// The headings' table is as tall as its rows up to this many, until the user moves the divider.
constexpr int kHeadingRowsShown = 5;
// Length limit the number field gets when btnZrusCisloClick opens it for typing.
constexpr int kNumberLength = 10;
// The customer's IČ and DIČ as their columns (and the address book) hold them.
constexpr int kIcoLength = 10;
constexpr int kDicLength = 20;

// The state colours of the shape and of the state list's entries.
QColor StateShapeColour(TOfferState state) {
    // Every state not named here, NoResponse among them, takes dark red.
    switch (state) {
        case TOfferState::InPreparation:
            return Qt::blue;
        case TOfferState::Sent:
            return Qt::black;
        case TOfferState::Correction:
            return QColor(128, 0, 128);
        case TOfferState::Accepted:
            return QColor(0, 128, 0);
        default:
            return QColor(128, 0, 0);
    }
}

QColor StateListColour(TOfferState state) {
    // Relies on the order of TOfferState: NoResponse and every state after it are red in the list;
    // the earlier ones share the shape's colour.
    return state >= TOfferState::NoResponse ? QColor(Qt::red) : StateShapeColour(state);
}

// A 16×16 transparent image handed to the painting callback with antialiasing on, for the item
// icons of the constructor.
QImage SmallPicture(const std::function<void(QPainter&)>& paint) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return image;
}

// Converts through Currency so that the figure is formatted as the app's money values are.
QString Money(double value) { return FormatMoney(Currency::FromDouble(value)); }

// The contact the offer names for a firm: the first of its contacts shown on documents.
QString ShownContactOf(int addressId) {
    // Shares the main data's free query, so it is closed before use and again after; any query
    // open on it is lost. Returns an empty text when the firm has no contact marked shown.
    TADOQuery& q = MainData().adqAgendaFree1;
    q.Close();
    q.SetSQL("SELECT * FROM Kontakty WHERE CisloAdr = :ID");
    q.Parameters().ParamByName("ID")->Value = addressId;
    q.Open();
    QString contact;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!q.FieldByName("Zobrazit")->AsBoolean()) continue;
        auto text = [&](const char* field) { return q.FieldByName(field)->AsString(); };
        // The name parts are joined with single spaces and only the ends are trimmed: with both
        // titles empty, " surname name " becomes "surname name".
        contact = (text("TitulPred") + " " + text("Prijmeni") + " " + text("Jmeno") + " " + text("TitulZa"))
                      .trimmed();
        break;
    }
    q.Close();
    return contact;
}

// The header's pages take the height their fields need, not the height a text editor would like to
// have: what the window has beyond it belongs to the items.
class THeaderPages : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    // Keeps the tab widget's own width but asks only for its minimum height, so the layout gives
    // spare height to the items.
    QSize sizeHint() const override { return {QTabWidget::sizeHint().width(), minimumSizeHint().height()}; }
};

// The height the grid takes to show its titles and `rows` whole rows, with its frame, scroll bar and
// footer as they stand. Measured by its parts, not by its view: a grid squeezed flat has none.
int HeightForRows(TVnDBGrid* grid, int rows) {
    // Example: frame 1, no scroll bar, no footer, one title row of 20 with a line of 1 and rows of
    // 18 plus a line of 1; ten rows need 2 + 21 + 190 = 213.
    const TGridOptions lines = grid->TCustomGrid::Options();
    const int titleLine = (lines & (goHorzLine | goFixedHorzLine)) ? grid->GridLineWidth() : 0;
    int titles = 0;
    for (int r = 0; r < grid->TitleOffset() && r < grid->RowCount(); ++r)
        titles += grid->RowHeights(r) + titleLine;
    const int row = grid->DefaultRowHeight() + ((lines & goHorzLine) ? grid->GridLineWidth() : 0);
    const QScrollBar* bar = grid->horizontalScrollBar();
    const int scrollBar = bar->isVisibleTo(grid) ? bar->sizeHint().height() : 0;
    // The footer is whatever the base grid's client area has beyond the data-aware grid's.
    const int footer = grid->TCustomGrid::ClientRect().Height() - grid->ClientRect().Height();
    return 2 * grid->frameWidth() + scrollBar + footer + titles + rows * row;
}

}  // namespace

// Test or host hooks: when empty, the card falls back to ShowOfferLinkCard and OpenOfferDocument.
std::function<bool(TfrmNabidkaKart::TLinkCardData&)> TfrmNabidkaKart::LinkCardHandler;
std::function<void(const QString&)> TfrmNabidkaKart::OpenDocumentHandler;

// ---- the window
// ---------------------------------------------------------------------------------------

TfrmNabidkaKart::TfrmNabidkaKart(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmNabidkaKart");
    setWindowTitle(QString::fromUtf8(kOfferCardCaption));
    // The order of these three pictures gives their indices in ilItems.
    ilItems.AddMasked(SmallPicture([](QPainter& p) {
                          p.setPen(QColor(0, 90, 160));
                          p.setBrush(QColor(200, 225, 250));
                          p.drawRect(2, 3, 11, 10);
                          p.drawLine(4, 6, 11, 6);
                          p.drawLine(4, 9, 11, 9);
                      }),
                      clNone);
    ilItems.AddMasked(SmallPicture([](QPainter& p) {
                          p.setPen(QColor(160, 0, 0));
                          p.setBrush(QColor(250, 200, 200));
                          p.drawEllipse(3, 3, 10, 10);
                      }),
                      clNone);
    ilItems.AddMasked(SmallPicture([](QPainter& p) {
                          p.setPen(QPen(QColor(90, 90, 90), 1.5));
                          p.drawArc(QRectF(4, 1, 7, 8), 0, 180 * 16);
                          p.setBrush(QColor(230, 180, 40));
                          p.drawRect(QRectF(3, 6, 9, 7));
                      }),
                      clNone);
    // The widgets are built before ConnectModified connects their change signals and before the
    // session is given the items grid.
    BuildWindow();
    AddPurchasePriceAction(this);
    SetSessionGrid(TSessionGrid::OfferItems, grPolozky);
    SetSessionWindow(TSessionWindow::OfferCard, this);
    ApplyGridLayout(TSessionGrid::OfferItems, grPolozky, QString());
    ConnectModified();
    resize(1000, 700);
    // Only the first card becomes the shared one; a later one is used by whoever holds it.
    if (theCard == nullptr) theCard = this;
}

TfrmNabidkaKart::~TfrmNabidkaKart() {
    // Only the shared card clears the session's entries and the hooks, so another card's
    // destruction leaves them to the one registered.
    if (theCard == this) {
        theCard = nullptr;
        SetSessionGrid(TSessionGrid::OfferItems, nullptr);
        SetSessionWindow(TSessionWindow::OfferCard, nullptr);
        OfferCardHooks().ShowCard = nullptr;
        OfferCardHooks().TotalsChanged = nullptr;
        OfferItemHooks().UpdateOfferItemButtons = nullptr;
        OfferItemHooks().RenumberOfferItems = nullptr;
        OfferCardHooks().ClosePriceList = nullptr;
    }
    // The grids go before the sources they show.
    delete grPolozky;
    grPolozky = nullptr;
    delete grDokumenty;
    grDokumenty = nullptr;
    delete grNadpisoveSoucty;
    grNadpisoveSoucty = nullptr;
}

// Creates the card on the first call; the constructor makes it theCard, so later calls return the
// same card. The hooks capture it and are cleared by its destructor.
TfrmNabidkaKart* TfrmNabidkaKart::Instance() {
    if (theCard == nullptr) {
        // Owned by the main window; the offer document reaches it through its hook.
        auto* card = new TfrmNabidkaKart(ShellMainWindow());
        RestoreSessionWindow(TSessionWindow::OfferCard);
        // The offer document shows the card through this hook, with ShowOffer's result as its
        // answer.
        OfferCardHooks().ShowCard = [card](TOfferDocument& document) { return card->ShowOffer(document); };
        OfferCardHooks().TotalsChanged = [card] { card->ShowTotals(); };
        OfferItemHooks().UpdateOfferItemButtons = [card] { card->UpdateOfferItemButtons(); };
        OfferItemHooks().RenumberOfferItems = [card] { card->RenumberOfferItems(); };
        // Picks leave the price list open on the picked row; the card's closing ends that opening.
        OfferCardHooks().ClosePriceList = [] {
            ShowPriceList(TPriceListMode::Pick, true, TPriceListPhase::CloseOnly);
        };
    }
    return theCard;
}

// Never creates a card; null when none exists.
TfrmNabidkaKart* TfrmNabidkaKart::Existing() { return theCard; }

// Both need document_, which only ShowOffer sets.
TMemTable& TfrmNabidkaKart::Items() const { return document_->mtTmpPolozky; }
TMemTable& TfrmNabidkaKart::Documents() const { return document_->mtTmpDokumenty; }

// Lays the window out top to bottom: button bar, VAT warning panel, header tabs, price bar, items
// with what is under them, item buttons.
void TfrmNabidkaKart::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(kCardSpacing);

    auto* bar = new QHBoxLayout;
    btnOK = AddButton(this, bar, "btnOK", "OK", QKeySequence("Shift+F12"),
                      QString::fromUtf8("Uložit nabídku (Shift+F12)"));
    btnStorno = AddButton(this, bar, "btnStorno", "Storno", QKeySequence(),
                          QString::fromUtf8("Opustit doklad bez uložení (Esc)"));
    btnVyberSablony = AddButton(this, bar, "btnVyberSablony", QString::fromUtf8("Šablony"),
                                QKeySequence("Alt+S"), "(Alt+S)");
    btnKalkulacka = AddCalculatorButton(this, bar);
    btnRozpisIdentif =
        AddButton(this, bar, "btnRozpisIdentif", QString::fromUtf8("Rozpis identifikátorů"),
                  QKeySequence(Qt::Key_F3), QString::fromUtf8("Cenový rozpis identifikátorů (F3)"));
    btnNapoveda = AddHelpButton(this, bar, QString::fromUtf8("Nápověda (F1)"));
    btnDPH = AddButton(this, bar, "btnDPH", "DPH");
    btnHistorie = AddButton(this, bar, "btnHistorie", QString::fromUtf8("Historie akcí"));
    bar->addStretch();
    layout->addLayout(bar);
    for (QPushButton* b : {btnOK, btnStorno}) b->setAutoDefault(false);

    // Hidden until ShowTotals finds an unknown VAT rate or a line past the range; while it shows,
    // btnOKClick refuses to save.
    panNeexistujiciSazbaDPHNaPolozkach = new QLabel(QString::fromUtf8(kUnknownVatRateText), this);
    panNeexistujiciSazbaDPHNaPolozkach->setObjectName("panNeexistujiciSazbaDPHNaPolozkach");
    panNeexistujiciSazbaDPHNaPolozkach->setStyleSheet("background: #ffd0d0; color: #800000; padding: 3px;");
    panNeexistujiciSazbaDPHNaPolozkach->hide();
    layout->addWidget(panNeexistujiciSazbaDPHNaPolozkach);

    pgcHeader = new THeaderPages(this);
    pgcHeader->setObjectName("pgcHeader");
    pgcHeader->addTab(BuildHeaderPage(), QString::fromUtf8("Hlavička dokladu"));
    pgcHeader->addTab(BuildRichPage(reTextPred, acPismoPred, "reTextPred", "acPismoPred"),
                      QString::fromUtf8("Text před položkami"));
    pgcHeader->addTab(BuildRichPage(reTextZa, acPismoZa, "reTextZa", "acPismoZa"),
                      QString::fromUtf8("Text za položkami"));
    pgcHeader->addTab(BuildNotePage(), QString::fromUtf8("Poznámka"));
    pgcHeader->addTab(BuildDocumentsPage(), "Dokumenty");
    memTextKomentare = MemoEntry(this, "memTextKomentare");
    pgcHeader->addTab(memTextKomentare, QString::fromUtf8("Komentář"));
    layout->addWidget(pgcHeader);
    layout->addWidget(BuildPriceBar());
    // Stretch 1 gives the items part all height the other rows leave.
    layout->addWidget(BuildItems(), 1);
    layout->addWidget(BuildItemBar());

    connect(btnOK, &QPushButton::clicked, this, &TfrmNabidkaKart::btnOKClick);
    connect(btnStorno, &QPushButton::clicked, this, &TfrmNabidkaKart::reject);
    connect(btnNapoveda, &QPushButton::clicked, this, [] { ShowHelpTopic(QString::fromLatin1(kHelpPage)); });
    connect(btnHistorie, &QPushButton::clicked, this, &TfrmNabidkaKart::btnHistorieClick);
    connect(btnDPH, &QPushButton::clicked, this, [this] {
        if (!ChangeOfferVatRates()) SetModified();
    });
    connect(btnVyberSablony, &QPushButton::clicked, this, [this] { ChooseOfferTemplate(*this); });
    connect(btnRozpisIdentif, &QPushButton::clicked, this,
            [] { ShowIdentifierBreakdown(TBreakdownSource::OfferCard); });

    // Window-wide shortcuts with no button of their own.
    auto shortcut = [this](const char* name, const QKeySequence& key, std::function<void()> handler) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, std::move(handler));
    };
    shortcut("acVyberAdresy", QKeySequence("Alt+A"), [this] { PickCustomer(); });
    shortcut("acFocusPolozky", QKeySequence(Qt::Key_F11), [this] { grPolozky->setFocus(); });
}

QWidget* TfrmNabidkaKart::BuildHeaderPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, kHeaderMargin);

    // The state shape is a small frame painted with the palette's Window colour by ShowOfferState;
    // it paints only with its background filled.
    shStav = new QFrame(page);
    shStav->setObjectName("shStav");
    shStav->setFixedSize(14, 14);
    shStav->setAutoFillBackground(true);
    // Typed numbers take at most 10 characters; the limit is set when the field opens for typing, so
    // that "<automaticky>" shows whole.
    edtCisloDokl = TextEntry(page, "edtCisloDokl", 32767);
    btnZrusCislo = SmallButton(page, "btnZrusCislo", "x", kSmallButtonWidth,
                               QString::fromUtf8("Zrušení čísla dokladu"), TEnterOnButton::GoesToWindow);
    edtPopisDokl = TextEntry(page, "edtPopisDokl", 50);
    cbxZpusobPlatby = new QComboBox(page);
    cbxZpusobPlatby->setObjectName("cbxZpusobPlatby");
    cbxDoprava = new QComboBox(page);
    cbxDoprava->setObjectName("cbxDoprava");
    // Typed payment and delivery kinds keep to 20 characters, the same cut WriteToDocument makes
    // on the combos' text.
    for (QComboBox* c : {cbxZpusobPlatby, cbxDoprava}) {
        c->setEditable(true);
        c->lineEdit()->setMaxLength(20);
    }
    edtZakazka = TextEntry(page, "edtZakazka", 10);
    // The order code changes only through the pick, detail and clear buttons beside it.
    edtZakazka->setReadOnly(true);
    btnVyberZakazky = SmallButton(page, "btnVyberZakazky", "...", kSmallButtonWidth,
                                  QString::fromUtf8("Výběr zakázky"), TEnterOnButton::GoesToWindow);
    btnZrusZakazku = SmallButton(page, "btnZrusZakazku", "x", kSmallButtonWidth,
                                 QString::fromUtf8("Zrušení zakázky"), TEnterOnButton::GoesToWindow);
    btnDetailZakazky = SmallButton(page, "btnDetailZakazky", "i", kSmallButtonWidth,
                                   QString::fromUtf8("Detail zakázky"), TEnterOnButton::GoesToWindow);
    cbxStav = new QComboBox(page);
    cbxStav->setObjectName("cbxStav");
    edtNadpis = TextEntry(page, "edtNadpis", 50);

    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) box->addWidget(w);
        return box;
    };
    auto* left = new QFormLayout;
    left->setVerticalSpacing(kHeaderRowSpacing);
    auto* number = row({edtCisloDokl, btnZrusCislo});
    // The state shape stands before the number.
    number->insertWidget(0, shStav);
    left->addRow(QString::fromUtf8("Číslo dokladu"), number);
    left->addRow(QString::fromUtf8("Interní popis"), edtPopisDokl);
    left->addRow("Platba/doprava", row({cbxZpusobPlatby, cbxDoprava}));
    left->addRow(QString::fromUtf8("Zakázka"),
                 row({edtZakazka, btnVyberZakazky, btnZrusZakazku, btnDetailZakazky}));
    left->addRow(QString::fromUtf8("Stav nabídky"), cbxStav);
    left->addRow("Nadpis dokladu", edtNadpis);
    // Three columns: the document's fields, the dates and the customer.
    grid->addLayout(left, 0, 0);

    auto* dates = new QGroupBox("Datum", page);
    auto* dateForm = new QFormLayout(dates);
    dateForm->setVerticalSpacing(kHeaderRowSpacing);
    edtDatVystaveni = new TDateEdit(dates);
    edtDatVystaveni->setObjectName("edtDatVystaveni");
    edtDatPlatnost = new TDateEdit(dates);
    edtDatPlatnost->setObjectName("edtDatPlatnost");
    edtDatVyrizeni = new TDateEdit(dates);
    edtDatVyrizeni->setObjectName("edtDatVyrizeni");
    // An offer keeps no date apart from the date stored as 0, so that date is one like any other.
    for (TDateEdit* edit : {edtDatVystaveni, edtDatPlatnost, edtDatVyrizeni}) edit->SetZeroIsDate(true);
    dateForm->addRow(QString::fromUtf8("Vystavení"), edtDatVystaveni);
    dateForm->addRow("Platnost do", edtDatPlatnost);
    dateForm->addRow(QString::fromUtf8("Vyřízení (zamítnutí)"), edtDatVyrizeni);
    grid->addWidget(dates, 0, 1);

    auto* customer = new QGroupBox(QString::fromUtf8("Odběratel"), page);
    auto* form = new QFormLayout(customer);
    form->setVerticalSpacing(kHeaderRowSpacing);
    edtAdrNazev = TextEntry(customer, "edtAdrNazev", 50, QString::fromUtf8("Odběratel - název firmy"));
    edtAdrUlice = TextEntry(customer, "edtAdrUlice", 30);
    edtAdrPsc = TextEntry(customer, "edtAdrPsc", 10);
    edtAdrMisto = TextEntry(customer, "edtAdrMisto", 40);
    edtAdrKontakt = TextEntry(customer, "edtAdrKontakt", 85);
    edtAdrICO = TextEntry(customer, "edtAdrICO", kIcoLength);
    edtAdrDIC = TextEntry(customer, "edtAdrDIC", kDicLength);
    btnVyberAdresu = SmallButton(customer, "btnVyberAdresu", "...", kSmallButtonWidth,
                                 QString::fromUtf8(kPickCustomerHint), TEnterOnButton::GoesToWindow);
    btnDetailAdresy = SmallButton(customer, "btnDetailAdresy", "i", kSmallButtonWidth,
                                  QString::fromUtf8("Zobrazit detail adresy (jen pro čtení)"),
                                  TEnterOnButton::GoesToWindow);
    form->addRow(QString::fromUtf8("Název"), row({edtAdrNazev, btnVyberAdresu, btnDetailAdresy}));
    form->addRow("Ulice", edtAdrUlice);
    form->addRow(QString::fromUtf8("PSČ, místo"), row({edtAdrPsc, edtAdrMisto}));
    form->addRow("Kontakt", edtAdrKontakt);
    form->addRow(QString::fromUtf8("IČ, DIČ"), row({edtAdrICO, edtAdrDIC}));
    grid->addWidget(customer, 0, 2);
    for (QLineEdit* edit : {edtPopisDokl, edtNadpis, edtAdrNazev, edtAdrUlice, edtAdrPsc, edtAdrMisto,
                            edtAdrKontakt, edtAdrICO, edtAdrDIC})
        KeepOneLine(edit);

    connect(btnZrusCislo, &QPushButton::clicked, this, &TfrmNabidkaKart::btnZrusCisloClick);
    connect(btnVyberAdresu, &QPushButton::clicked, this, &TfrmNabidkaKart::PickCustomer);
    connect(btnDetailAdresy, &QPushButton::clicked, this, &TfrmNabidkaKart::ShowCustomerDetail);
    // After a change of the order field, ShowOfferPriceLevel redraws the price-level display.
    connect(btnVyberZakazky, &QPushButton::clicked, this, [this] {
        if (auto code = PickOrderCode(edtZakazka->text())) {
            ShowStoredText(edtZakazka, *code);
            SetModified();
            ShowOfferPriceLevel();
        }
    });
    connect(btnDetailZakazky, &QPushButton::clicked, this, [this] {
        if (auto code = ShowOrderDetail(edtZakazka->text())) {
            ShowStoredText(edtZakazka, *code);
            SetModified();
            ShowOfferPriceLevel();
        }
    });
    connect(btnZrusZakazku, &QPushButton::clicked, this, [this] {
        edtZakazka->clear();
        SetModified();
        ShowOfferPriceLevel();
    });
    // activated fires only on the user's choice, not on FillFromDocument's setting of the index;
    // marking the change is left to ConnectModified.
    connect(cbxStav, &QComboBox::activated, this, [this] { ShowOfferState(); });
    return page;
}

// Builds a rich-text page and returns its editor and font action through the two references.
QWidget* TfrmNabidkaKart::BuildRichPage(QTextEdit*& edit, QAction*& font, const char* editName,
                                        const char* fontName) {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    edit = RichTextEntry(page, editName);
    edit->setAcceptRichText(true);
    // The lambdas capture the editor pointer by value; `edit` is a reference into the card and
    // `tool` captures locals that live only during this call.
    QTextEdit* target = edit;
    auto tool = [&](const QString& caption, const QKeySequence& key, std::function<void()> handler) {
        auto* action = new QAction(caption, page);
        action->setShortcut(key);
        // The keys act only while the focus is inside this page, so Ctrl+B on one text page does
        // not reach the other.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        page->addAction(action);
        auto* button = new QToolButton(page);
        button->setDefaultAction(action);
        tools->addWidget(button);
        connect(action, &QAction::triggered, this, std::move(handler));
        return action;
    };
    tool(QString::fromUtf8("Tučné"), QKeySequence("Ctrl+B"), [target] {
        // Any weight above normal counts as bold, so the toggle turns bold off.
        target->setFontWeight(target->fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    });
    tool("Kurzíva", QKeySequence("Ctrl+I"), [target] { target->setFontItalic(!target->fontItalic()); });
    tool(QString::fromUtf8("Podtržení"), QKeySequence("Ctrl+U"),
         [target] { target->setFontUnderline(!target->fontUnderline()); });
    font =
        tool(QString::fromUtf8("Písmo"), QKeySequence(), [this, target] { ApplyFontDialog(target, this); });
    font->setObjectName(fontName);
    // Enabled only while one of the rich editors has the focus, by the event filter.
    font->setEnabled(false);
    tool(QString::fromUtf8("Vybrat text z databáze"), QKeySequence(),
         [target] { PutFreeText(target, false); });
    tool(QString::fromUtf8("Připojit text z databáze na konec"), QKeySequence(),
         [target] { PutFreeText(target, true); });
    tools->addStretch();
    column->addLayout(tools);
    column->addWidget(edit);
    // The filter enables the font action and is shared with the find fields.
    edit->installEventFilter(this);
    return page;
}

QWidget* TfrmNabidkaKart::BuildNotePage() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    memPoznamka = MemoEntry(page, "memPoznamka");
    // Two buttons from one table: false picks a stored text, true appends one at the end of the
    // note.
    const std::pair<const char*, bool> kFreeTextButtons[] = {{"Vybrat text z databáze", false},
                                                             {"Připojit text z databáze na konec", true}};
    for (const auto& entry : kFreeTextButtons) {
        auto* button = new QPushButton(QString::fromUtf8(entry.first), page);
        button->setAutoDefault(false);
        const bool append = entry.second;
        connect(button, &QPushButton::clicked, this, [this, append] { PutFreeText(memPoznamka, append); });
        tools->addWidget(button);
    }
    tools->addStretch();
    column->addLayout(tools);
    column->addWidget(memPoznamka);
    return page;
}

QWidget* TfrmNabidkaKart::BuildPriceBar() {
    auto* panel = new QWidget(this);
    panel->setObjectName("panCenovaLista");
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    btnSleva = AddButton(panel, bar, "btnSleva", "Sleva", QKeySequence(Qt::Key_F7));
    btnMarze = AddButton(panel, bar, "btnMarze", QString::fromUtf8("Marže"), QKeySequence(Qt::Key_F5));
    btnRabat = AddButton(panel, bar, "btnRabat", "Rabat", QKeySequence(Qt::Key_F6));
    btnHromadneOperace = AddButton(panel, bar, "btnHromadneOperace", QString::fromUtf8("Hromadné operace"));
    // The discount is open to every user.
    connect(btnSleva, &QPushButton::clicked, this, [this] { BulkPriceClick(TBulkKind::Discount); });
    // Margin and rabat set in bulk show the purchase prices back (a margin of 0 % makes every selling
    // price its purchase price), so they are the purchase-price right's, whichever way they are reached.
    connect(btnMarze, &QPushButton::clicked, this, [this] {
        if (Session().CurrentUser.SeesPurchasePrices()) BulkPriceClick(TBulkKind::Margin);
    });
    connect(btnRabat, &QPushButton::clicked, this, [this] {
        if (Session().CurrentUser.SeesPurchasePrices()) BulkPriceClick(TBulkKind::Rabat);
    });

    pmAktualizace = new QMenu(this);
    pmAktualizace->setObjectName("pmAktualizace");
    auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> handler) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(handler));
        return action;
    };
    // Bulk operations under one menu.
    item(pmAktualizace, "acOznacitVse", "Označit všechny položky (Ctrl+plus)",
         [this] { MarkAllItems(true); });
    item(pmAktualizace, "acZrusitOznaceni", "Zrušit označení všech položek (Ctrl+mínus)",
         [this] { MarkAllItems(false); });
    pmAktualizace->addSeparator();
    item(pmAktualizace, "acNastavitHladinu", "Nastavit na položky aktuální cenovou hladinu",
         [this] { acNastavitHladinuClick(); });
    item(pmAktualizace, "acAktualizovatCeny", "Aktualizovat všechny ceny položek z ceníku",
         [this] { acAktualizovatCenyClick(); });
    pmAktualizace->addSeparator();
    // The menu passes true as the second argument where the grid's popup passes false.
    item(pmAktualizace, "acNastavitZamek", "Nastavit zámek na položkách",
         [this] { SetItemsLock(true, true); });
    item(pmAktualizace, "acZrusitZamek", "Zrušit zámek na položkách", [this] { SetItemsLock(false, true); });
    pmAktualizace->addSeparator();
    item(pmAktualizace, "acZmenitDPH", "Změnit na položkách % sazbu DPH", [this] { acZmenitDPHClick(); });
    item(pmAktualizace, "acDopocitatSlevu", "Dopočítat slevu podle ručně zadané ceny celkem",
         [this] { DopocitatSlevuClick(); });
    pmAktualizace->addSeparator();
    item(pmAktualizace, "acPolozkyZeSouboru", "Přidat položky z ceníku podle klíčů v souboru",
         [this] { PridatPolozkyZeSouboruClick(); });
    btnHromadneOperace->setMenu(pmAktualizace);

    bar->addSpacing(16);
    bar->addWidget(new QLabel(QString::fromUtf8("Cenová hladina ceníku"), panel));
    edtCenHlad = TextEntry(panel, "edtCenHlad", 10);
    // The price level changes only through the pick and clear buttons and the "z adresy" option.
    edtCenHlad->setReadOnly(true);
    chckCHzadresy = CheckOption(panel, "chckCHzadresy", "z adresy");
    btnVyberCenHlad = SmallButton(panel, "btnVyberCenHlad", "...", kSmallButtonWidth,
                                  QString::fromUtf8("Výběr cenové hladiny"), TEnterOnButton::GoesToWindow);
    btnZrusCenHlad = SmallButton(panel, "btnZrusCenHlad", "x", kSmallButtonWidth,
                                 QString::fromUtf8("Zrušení cenové hladiny"), TEnterOnButton::GoesToWindow);
    bar->addWidget(edtCenHlad);
    bar->addWidget(chckCHzadresy);
    bar->addWidget(btnVyberCenHlad);
    bar->addWidget(btnZrusCenHlad);
    bar->addStretch();
    connect(chckCHzadresy, &QCheckBox::clicked, this, &TfrmNabidkaKart::chckCHzadresyClick);
    connect(btnVyberCenHlad, &QPushButton::clicked, this, &TfrmNabidkaKart::btnVyberCenHladClick);
    connect(btnZrusCenHlad, &QPushButton::clicked, this, &TfrmNabidkaKart::btnZrusCenHladClick);
    return panel;
}

QWidget* TfrmNabidkaKart::BuildItems() {
    // The items are the card's work: they take what the window has beyond the header and the totals,
    // and the divider lets the user give them what the headings' table has too.
    splPolozky = new QSplitter(Qt::Vertical, this);
    splPolozky->setObjectName("splPolozky");
    // Neither part can be dragged down to nothing.
    splPolozky->setChildrenCollapsible(false);
    auto* panel = new QWidget(splPolozky);
    panel->setObjectName("panPolozky");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QString::fromUtf8("Položky dokladu"), panel));
    panPolozkyEmptyInfoCaption = new QLabel(QString::fromUtf8(kEmptyItemsInfo), panel);
    panPolozkyEmptyInfoCaption->setObjectName("panPolozkyEmptyInfoCaption");
    panPolozkyEmptyInfoCaption->setWordWrap(true);
    column->addWidget(panPolozkyEmptyInfoCaption);
    BuildItemGrid(panel);
    column->addWidget(grPolozky, 1);

    panPolozkyFind = new QFrame(panel);
    panPolozkyFind->setObjectName("panPolozkyFind");
    auto* find = new QHBoxLayout(panPolozkyFind);
    find->setContentsMargins(0, 0, 0, 0);
    find->setSpacing(kSearchGap);
    lblPolozkyFindCaption = new QLabel(panPolozkyFind);
    lblPolozkyFindCaption->setObjectName("lblPolozkyFindCaption");
    edtPolozkyFind = TextEntry(panPolozkyFind, "edtPolozkyFind");
    lblPolozkyFindHint = new QLabel(QString::fromUtf8(kSearchHint), panPolozkyFind);
    find->addWidget(lblPolozkyFindCaption);
    find->addWidget(edtPolozkyFind);
    find->addWidget(lblPolozkyFindHint);
    find->addStretch();
    panPolozkyFind->hide();
    column->addWidget(panPolozkyFind);
    connect(edtPolozkyFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Ignored while the panel is hidden, for an empty text and before an offer is attached.
        if (!panPolozkyFind->isVisible() || text.isEmpty() || document_ == nullptr) return;
        TColumn* focused = grPolozky->SelectedColumn();
        // A number typed into a hidden purchase-price column would find the row that has it.
        if (focused == nullptr || focused->FieldName().isEmpty() ||
            PurchasePriceFieldHidden(focused->FieldName()))
            return;
        // Searches in the field of the column that has the focus.
        LocateTyped(grPolozky, focused->FieldName(), text);
    });
    connect(edtPolozkyFind, &QLineEdit::returnPressed, this, &TfrmNabidkaKart::CloseItemFind);
    edtPolozkyFind->installEventFilter(this);

    auto* below = new QWidget(splPolozky);
    below->setObjectName("panPodPolozkami");
    auto* belowColumn = new QVBoxLayout(below);
    belowColumn->setContentsMargins(0, 0, 0, 0);
    belowColumn->setSpacing(kBelowItemsSpacing);
    panNadpisoveSoucty = new QWidget(below);
    panNadpisoveSoucty->setObjectName("panNadpisoveSoucty");
    auto* subtotalsLayout = new QVBoxLayout(panNadpisoveSoucty);
    subtotalsLayout->setContentsMargins(0, 0, 0, 0);
    grNadpisoveSoucty = new TVnDBGrid(panNadpisoveSoucty);
    grNadpisoveSoucty->setObjectName("grNadpisoveSoucty");
    grNadpisoveSoucty->SetReadOnly(true);
    grNadpisoveSoucty->SetOptions((grNadpisoveSoucty->Options() | dgRowSelect) & ~dgEditing);
    grNadpisoveSoucty->SetDataSource(&dsNadpisoveSoucty);
    grNadpisoveSoucty->Columns().Clear();
    for (const auto& [field, title] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Nadpis", "Nadpis"},
                                                                    {"PCBDPH", "Celkem bez DPH"},
                                                                    {"PCSDPH", "Celkem s DPH"},
                                                                    {"NCBDPH", "Nákupní cena"},
                                                                    {"Zisk", "Zisk"}}) {
        TColumn* c = grNadpisoveSoucty->Columns().AddColumn();
        c->SetFieldName(field);
        c->Title()->SetCaption(QString::fromUtf8(title));
        // Headings get 260, the figures 112 each.
        c->SetWidth(std::string_view(field) == "Nadpis" ? 260 : 112);
    }
    // The divider decides its height: down to a row of headings, whatever a scroll area would ask.
    grNadpisoveSoucty->setMinimumHeight(1);
    // A double click jumps to the heading's row among the items.
    grNadpisoveSoucty->OnDblClick = [this](QObject*) { JumpToHeading(); };
    subtotalsLayout->addWidget(grNadpisoveSoucty);
    // Shown by ShowTotals only when the offer has heading totals.
    panNadpisoveSoucty->hide();
    // Stretch 1 gives the headings' table what the lower part has beyond the totals.
    belowColumn->addWidget(panNadpisoveSoucty, 1);

    auto* totals = new QGroupBox(QString::fromUtf8("Celkové součty za doklad"), below);
    totals->setObjectName("panCelkoveSoucty");
    // A fixed height keeps the totals at their size hint, the height PlaceItemsDivider counts
    // with.
    totals->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    panCelkoveSoucty = totals;
    // Two lines, the sale figures beside the purchase ones and the discount beside them both: on a
    // laptop's screen every line here is a row of items less.
    auto* sums = new QGridLayout(totals);
    sums->setVerticalSpacing(2);
    // Adds caption, value and currency in three columns from c; the currency labels get their
    // symbol in showEvent. Returns the caption.
    auto total = [&](QLabel*& value, const char* name, const char* caption, int r, int c) {
        auto* label = new QLabel(QString::fromUtf8(caption), totals);
        value = new QLabel(totals);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLabel* currency = TextLabel(totals, QString());
        currency->setObjectName(QString(name) + "Mena");
        currencyLabels.push_back(currency);
        sums->addWidget(label, r, c);
        sums->addWidget(value, r, c + 1);
        sums->addWidget(currency, r, c + 2);
        return label;
    };
    total(lblZakladCelkem, "lblZakladCelkem", " Celkem bez DPH", 0, 0);
    total(lblCelkemZaDokladSDPH, "lblCelkemZaDokladSDPH", " Celkem s DPH po zaokrouhlení", 1, 0);
    // Wide enough for the usual figures, so that the captions do not move with every change of them.
    for (int valueColumn : {1, 5}) sums->setColumnMinimumWidth(valueColumn, kTotalsValueWidth);
    sums->setColumnMinimumWidth(3, kTotalsGap);
    // The caption gets a name of its own, apart from the value label's.
    total(lblNCBDPHCelkem, "lblNCBDPHCelkem", " Celkem nákupní cena", 0, 4)
        ->setObjectName("lblNCCelkemLabel");
    QLabel* profitCaption = total(lblZiskCelkem, "lblZiskCelkem", " Celkový zisk", 1, 4);
    profitCaption->setObjectName("lblZiskCelkemLabel");
    // The caption's empty filler, hidden with the profit when purchase prices are not shown.
    auto* profitFiller = new QLabel(totals);
    profitFiller->setObjectName("lblZiskCelkemLabelEmpty");
    sums->addWidget(profitFiller, 1, 7);
    // Coloured together by ShowTotals; the currency label is found by the name `total` built for
    // it.
    profitLabels = {lblZiskCelkem, profitCaption, profitFiller,
                    totals->findChild<QLabel*>("lblZiskCelkemMena")};
    panCelkemSlevy = new QFrame(totals);
    panCelkemSlevy->setObjectName("panCelkemSlevy");
    auto* discount = new QGridLayout(panCelkemSlevy);
    discount->setContentsMargins(0, 0, 0, 0);
    discount->setVerticalSpacing(2);
    // Value labels of the discount panel, right-aligned.
    auto small = [&](QLabel*& value, const char* name, int r, int c) {
        value = new QLabel(panCelkemSlevy);
        value->setObjectName(name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        discount->addWidget(value, r, c);
    };
    discount->addWidget(new QLabel(QString::fromUtf8("Před slevou"), panCelkemSlevy), 0, 0);
    discount->addWidget(new QLabel(QString::fromUtf8("Výše slevy"), panCelkemSlevy), 1, 0);
    small(lblPredSlevouBDPH, "lblPredSlevouBDPH", 0, 1);
    small(lblPredSlevouSDPH, "lblPredSlevouSDPH", 0, 2);
    small(lblVyseSlevyBDPH, "lblVyseSlevyBDPH", 1, 1);
    small(lblVyseSlevySDPH, "lblVyseSlevySDPH", 1, 2);
    sums->setColumnMinimumWidth(8, kTotalsGap);
    // The discount panel spans both lines of the totals.
    sums->addWidget(panCelkemSlevy, 0, 9, 2, 1);
    // The last column takes the spare width, so the totals stay left.
    sums->setColumnStretch(10, 1);
    belowColumn->addWidget(totals);

    splPolozky->addWidget(panel);
    splPolozky->addWidget(below);
    // A window made taller or shorter changes the items; what is under them keeps its height.
    splPolozky->setStretchFactor(0, 1);
    splPolozky->setStretchFactor(1, 0);
    connect(splPolozky, &QSplitter::splitterMoved, this, [this] { KeepItemsDividerPlace(); });
    return splPolozky;
}

void TfrmNabidkaKart::BuildItemGrid(QWidget* parent) {
    grPolozky = new TVnDBGrid(parent);
    grPolozky->setObjectName("grPolozky");
    grPolozky->setToolTip(QString::fromUtf8("Položky nabídky (F11)"));
    grPolozky->SetReadOnly(true);
    // Row indicator and marking of several rows; no editing in cells, as items change through
    // their own card.
    grPolozky->SetOptions((grPolozky->Options() | dgIndicator | dgMultiSelect | dgTitleClicked) & ~dgEditing);
    grPolozky->SetDataSource(&dsTmpPolozky);
    grPolozky->SetFrozenCols(kOfferItemsFixedColumns);
    grPolozky->SetDefaultDrawing(false);
    grPolozky->OnDrawColumnCell = [this](QObject*, QPainter& canvas, const TRect& rect, int dataColumn,
                                         TColumn* column, TGridDrawState state) {
        DrawItemCell(canvas, rect, dataColumn, column, state);
    };
    grPolozky->OnTitleClick = [this](TColumn* column) { SortItemsByColumn(column); };
    grPolozky->OnDblClick = [this](QObject*) { btnOpravitPolClick(); };
    // Enter and double click edit the current item.
    OnEnterKey(grPolozky, [this] { btnOpravitPolClick(); });
    grPolozky->OnKeyPress = [this](QObject*, QChar& key) {
        // Printable characters open the find panel in the focused column and are consumed.
        if (key.unicode() > 31) {
            OpenItemFind(key);
            key = QChar();
        }
    };
    grPolozky->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers modifiers) {
        // Only Ctrl alone counts; Ctrl+Shift+Up leaves the grid's own handling. A handled key is
        // cleared so the grid does not act on it too.
        if (modifiers != Qt::ControlModifier) return;
        if (key == Qt::Key_Delete) {
            btnVyjmoutPolClick();
            key = 0;
        } else if (key == Qt::Key_Up) {
            MoveOfferItem(-1);
            key = 0;
        } else if (key == Qt::Key_Down) {
            MoveOfferItem(1);
            key = 0;
        }
    };
    dsTmpPolozky.OnDataChange = [this](TDataSource*, TField*) {
        // Bulk changes can set SuppressMarkSums on the document to skip the mark label's update on
        // each row.
        if (document_ != nullptr && !document_->SuppressMarkSums) UpdateMarkLabel();
    };
    grPolozky->OnBookmarksChanged = [this](QObject*) {
        // Marking in a hidden grid changes no label.
        if (document_ != nullptr && grPolozky->isVisible()) UpdateMarkLabel();
    };
    pmGrPolozky = new QMenu(this);
    pmGrPolozky->setObjectName("pmGrPolozky");
    auto item = [this](const char* caption, std::function<void()> handler) {
        connect(pmGrPolozky->addAction(QString::fromUtf8(caption)), &QAction::triggered, this,
                std::move(handler));
    };
    item("Označit vše (Ctrl+plus)", [this] { MarkAllItems(true); });
    item("Zrušit označení (Ctrl+mínus)", [this] { MarkAllItems(false); });
    pmGrPolozky->addSeparator();
    item("Nastavit zámek", [this] { SetItemsLock(true, false); });
    item("Zrušit zámek", [this] { SetItemsLock(false, false); });
    // Every right click in the grid gets the same menu.
    grPolozky->OnPopupMenu = [this](QObject*, TGridHitTest, TGridCoord, QMenu*& popup) {
        popup = pmGrPolozky;
    };
}

QWidget* TfrmNabidkaKart::BuildItemBar() {
    auto* panel = new QWidget(this);
    panel->setObjectName("panPolozkyBtn");
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(0, 0, 0, 0);
    btnVyjmoutPol = AddButton(panel, bar, "btnVyjmoutPol", "Vyjmout", QKeySequence("Alt+V"),
                              QString::fromUtf8("Alt+V (nebo Ctrl+Del)"));
    btnOpravitPol = AddButton(panel, bar, "btnOpravitPol", "Opravit", QKeySequence("Alt+O"),
                              QString::fromUtf8("Alt+O (nebo Enter)"));
    btnPridatPol = AddButton(panel, bar, "btnPridatPol", QString::fromUtf8("Přidat položku"),
                             QKeySequence("Alt+P"), QString::fromUtf8("Alt+P (nebo F2)"));
    btnPridatSklPol = AddButton(panel, bar, "btnPridatSklPol", QString::fromUtf8("Přidat položku z ceníku"),
                                QKeySequence("Alt+C"), QString::fromUtf8("Alt+C (nebo F4)"));
    btnPridatNadpis = AddButton(panel, bar, "btnPridatNadpis", QString::fromUtf8("Přidat nadpis"),
                                QKeySequence("Alt+N"), QString::fromUtf8("Alt+N (nebo F9)"));
    btnPridatText = AddButton(panel, bar, "btnPridatText", QString::fromUtf8("Přidat text"),
                              QKeySequence("Alt+T"), QString::fromUtf8("Alt+T (nebo F12)"));
    btnKopirovatPol = AddButton(panel, bar, "btnKopirovatPol", QString::fromUtf8("Kopírovat"),
                                QKeySequence("Alt+K"), QString::fromUtf8("Alt+K (nebo F8)"));
    bar->addWidget(new QLabel(QString::fromUtf8("Změna pořadí"), panel));
    btnPolNahoru = SmallButton(panel, "btnPolNahoru", QString::fromUtf8("▲"), kSmallButtonWidth,
                               QString::fromUtf8("Posunout položku nahoru (Ctrl+šipka nahoru)"),
                               TEnterOnButton::GoesToWindow);
    btnPolDolu = SmallButton(panel, "btnPolDolu", QString::fromUtf8("▼"), kSmallButtonWidth,
                             QString::fromUtf8("Posunout položku dolů (Ctrl+šipka dolů)"),
                             TEnterOnButton::GoesToWindow);
    bar->addWidget(btnPolNahoru);
    bar->addWidget(btnPolDolu);
    bar->addStretch();
    lblOznaceni = new QLabel(panel);
    lblOznaceni->setObjectName("lblOznaceni");
    lblOznaceni->hide();
    bar->addWidget(lblOznaceni);
    chckSouctovat = CheckOption(panel, "chckSouctovat", QString::fromUtf8("součet ozn."));
    chckSouctovat->setToolTip(QString::fromUtf8("Součtovat označené položky"));
    bar->addWidget(chckSouctovat);

    // Second keys of the item actions, beside the Alt keys of the buttons.
    auto key = [this](QPushButton* button, const QKeySequence& sequence) {
        auto* action = new QAction(button);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, button, [button] {
            if (button->isVisible() && button->isEnabled()) button->click();
        });
    };
    key(btnPridatPol, QKeySequence(Qt::Key_F2));
    key(btnPridatSklPol, QKeySequence(Qt::Key_F4));
    key(btnPridatNadpis, QKeySequence(Qt::Key_F9));
    key(btnPridatText, QKeySequence(Qt::Key_F12));
    key(btnKopirovatPol, QKeySequence(Qt::Key_F8));

    connect(btnVyjmoutPol, &QPushButton::clicked, this, &TfrmNabidkaKart::btnVyjmoutPolClick);
    connect(btnOpravitPol, &QPushButton::clicked, this, &TfrmNabidkaKart::btnOpravitPolClick);
    connect(btnPridatPol, &QPushButton::clicked, this, &TfrmNabidkaKart::btnPridatPolClick);
    connect(btnPridatSklPol, &QPushButton::clicked, this, &TfrmNabidkaKart::btnPridatSklPolClick);
    connect(btnPridatNadpis, &QPushButton::clicked, this, &TfrmNabidkaKart::btnPridatNadpisClick);
    connect(btnPridatText, &QPushButton::clicked, this, &TfrmNabidkaKart::btnPridatTextClick);
    connect(btnKopirovatPol, &QPushButton::clicked, this, &TfrmNabidkaKart::acbtnKopirovatPolExecute);
    connect(btnPolNahoru, &QPushButton::clicked, this, [this] { MoveOfferItem(-1); });
    connect(btnPolDolu, &QPushButton::clicked, this, [this] { MoveOfferItem(1); });
    connect(chckSouctovat, &QCheckBox::clicked, this, [this] { UpdateMarkedItemSums(); });
    return panel;
}

void TfrmNabidkaKart::ConnectModified() {
    auto modified = [this] { SetModified(); };
    // The date edits derive from QLineEdit, so their typed text marks the change as the other
    // edits do.
    for (QLineEdit* e :
         {edtCisloDokl, edtPopisDokl, edtNadpis, edtAdrNazev, edtAdrUlice, edtAdrPsc, edtAdrMisto,
          edtAdrKontakt, edtAdrICO, edtAdrDIC, edtCenHlad, static_cast<QLineEdit*>(edtDatVystaveni),
          static_cast<QLineEdit*>(edtDatPlatnost), static_cast<QLineEdit*>(edtDatVyrizeni)})
        connect(e, &QLineEdit::textChanged, this, modified);
    for (QComboBox* c : {cbxZpusobPlatby, cbxDoprava})
        connect(c, &QComboBox::editTextChanged, this, modified);
    // Also fires while FillFromDocument rebuilds the list; filling_ keeps that from counting.
    connect(cbxStav, &QComboBox::currentIndexChanged, this, modified);
    for (QTextEdit* t : {reTextPred, reTextZa}) connect(t, &QTextEdit::textChanged, this, modified);
    for (QPlainTextEdit* t : {memPoznamka, memTextKomentare})
        connect(t, &QPlainTextEdit::textChanged, this, modified);
}

void TfrmNabidkaKart::SetModified() {
    // Changes made while the card is filled, and any before an offer is attached, are not the
    // user's.
    if (!filling_ && document_ != nullptr) document_->Modified = true;
}

bool TfrmNabidkaKart::eventFilter(QObject* watched, QEvent* event) {
    // "Písmo" works on the rich text that has the focus.
    if (watched == reTextPred || watched == reTextZa) {
        QAction* font = watched == reTextPred ? acPismoPred : acPismoZa;
        if (event->type() == QEvent::FocusIn) font->setEnabled(true);
        if (event->type() == QEvent::FocusOut) font->setEnabled(false);
    }
    // Leaving a find field closes its panel.
    if (event->type() == QEvent::FocusOut) {
        if (watched == edtPolozkyFind && panPolozkyFind->isVisible()) CloseItemFind();
        if (watched == edtDokumentyFind && panDokumentyFind->isVisible()) CloseDocumentFind();
    }
    // Never consumes the event; the base filter gets every one.
    return TVnDialog::eventFilter(watched, event);
}

// ---- filling and reading back
// ---------------------------------------------------------------------------

int TfrmNabidkaKart::CustomerLink() const { return edtAdrNazev->property("Tag").toInt(); }
// The link rides on a "Tag" property of the name field; kTypedCustomer marks a customer typed by
// hand.
void TfrmNabidkaKart::SetCustomerLink(int id) { edtAdrNazev->setProperty("Tag", id); }

// Shows the card modally for one offer; true when it closed through OK after the document was
// saved.
bool TfrmNabidkaKart::ShowOffer(TOfferDocument& document) {
    document_ = &document;
    dsTmpPolozky.SetDataSet(&document.mtTmpPolozky);
    dsTmpDokumenty.SetDataSet(&document.mtTmpDokumenty);
    dsNadpisoveSoucty.SetDataSet(&document.mtNadpisoveSoucty);
    FillFromDocument();
    // Cleared for each showing, so closing the window asks again until OK has saved.
    closingWithOk_ = false;
    const int result = exec();
    // Read after exec, when the dialog has closed.
    Session().SumMarkedItems = chckSouctovat->isChecked();
    // Keeps the divider height the user left for the next offer.
    KeepItemsDividerPlace();
    return result == QDialog::Accepted;
}

void TfrmNabidkaKart::FillFromDocument() {
    // Set for the whole filling, so the widgets' change signals do not mark the offer modified.
    filling_ = true;
    TOfferDocument& doc = *document_;
    const TOfferHeader& h = doc.Header;
    templateAsked_ = false;
    pgcHeader->setCurrentIndex(0);
    // The limit a typed number had on the last offer goes first, or it would cut this one's number.
    edtCisloDokl->setMaxLength(32767);
    // The number field stays closed until btnZrusCisloClick opens it for typing.
    edtCisloDokl->setText(h.AutomaticNumber ? QString::fromUtf8(kAutomaticNumberText) : h.Doklad);
    edtCisloDokl->setEnabled(false);
    // The button's tag steers btnZrusCisloClick and the typed-customer question in btnOKClick: 0
    // takes one path, any other value the other.
    btnZrusCislo->setProperty("Tag", h.NumberCancelTag);
    ShowStoredText(edtPopisDokl, h.Popis);
    cbxZpusobPlatby->clear();
    cbxZpusobPlatby->addItems(OfferPaymentKinds());
    ShowStoredText(cbxZpusobPlatby->lineEdit(), h.ZpPlatby);
    cbxDoprava->clear();
    cbxDoprava->addItems(OfferDeliveryKinds());
    ShowStoredText(cbxDoprava->lineEdit(), h.Doprava);
    cbxStav->clear();
    for (int i = 0; i < kOfferStateCount; ++i) {
        cbxStav->addItem(OfferStateName(static_cast<unsigned>(i)));
        // Each state's entry is drawn in its list colour.
        cbxStav->setItemData(i, StateListColour(static_cast<TOfferState>(i)), Qt::ForegroundRole);
    }
    cbxStav->setCurrentIndex(h.IDStav);
    ShowStoredText(edtNadpis, h.Nadpis);
    auto setDate = [](TDateEdit* edit, const std::optional<TDateTime>& date) {
        if (date)
            edit->SetDate(*date);
        else
            edit->Clear();
    };
    setDate(edtDatVystaveni, h.DatVystaveni);
    setDate(edtDatPlatnost, h.DatPlatnosti);
    setDate(edtDatVyrizeni, h.DatVyrizeni);
    SetCustomerLink(h.AdrCislo);
    ShowStoredText(edtAdrNazev, h.AdrNazev);
    ShowStoredText(edtAdrKontakt, h.AdrKontakt);
    ShowStoredText(edtAdrUlice, h.AdrUlice);
    ShowStoredText(edtAdrPsc, h.AdrPsc);
    ShowStoredText(edtAdrMisto, h.AdrMisto);
    ShowStoredText(edtAdrICO, h.AdrICO);
    ShowStoredText(edtAdrDIC, h.AdrDIC);
    // Only a typed customer's address can be edited; one from the address book is shown disabled.
    SetAddressFieldsState(h.AdrCislo == kTypedCustomer);
    LoadRichText(h.TextPred, reTextPred);
    LoadRichText(h.TextZa, reTextZa);
    // Memo text keeps CR LF; the edits want one line break per line.
    memPoznamka->setPlainText(MemoToEdit(h.Poznamka));
    memTextKomentare->setPlainText(MemoToEdit(h.TextKomentare));
    chckCHzadresy->setChecked(h.CenHladAdr);
    ShowStoredText(edtZakazka, h.Zakazka);
    ResetOfferTemplateQuestion(*this);
    edtPolozkyFind->clear();
    panPolozkyFind->hide();
    grPolozky->MarkedRows().ClearMarks();
    chckSouctovat->setChecked(Session().SumMarkedItems);
    // A read-only view can be looked at but not saved.
    btnOK->setEnabled(!doc.ReadOnlyView);
    ApplySortField(grPolozky, "Poradi", "PORADI");
    UpdateOfferItemButtons();
    // Run after the data sources are bound, so the buttons read the new offer's tables.
    UpdateOfferDocButtons();
    ShowTotals();
    filling_ = false;
}

void TfrmNabidkaKart::WriteToDocument() {
    TOfferHeader& h = document_->Header;
    // A number field the user opened for typing keeps what he typed; otherwise
    // the number is drawn at saving (a new offer) or stays as stored.
    if (edtCisloDokl->isEnabled()) {
        h.Doklad = edtCisloDokl->text().trimmed();
        h.AutomaticNumber = false;
    }
    h.Popis = edtPopisDokl->text();
    // The combos' text is cut to 20 characters; the same limit is set on their line edits.
    h.ZpPlatby = cbxZpusobPlatby->currentText().left(20);
    h.Doprava = cbxDoprava->currentText().left(20);
    auto date = [](TDateEdit* edit) -> std::optional<TDateTime> {
        // An empty date is stored as none.
        if (edit->IsEmpty()) return std::nullopt;
        return edit->Date();
    };
    h.DatVystaveni = date(edtDatVystaveni);
    h.DatPlatnosti = date(edtDatPlatnost);
    h.DatVyrizeni = date(edtDatVyrizeni);
    h.IDStav = cbxStav->currentIndex();
    h.AdrCislo = CustomerLink();
    h.AdrNazev = edtAdrNazev->text();
    h.AdrKontakt = edtAdrKontakt->text();
    h.AdrUlice = edtAdrUlice->text();
    h.AdrPsc = edtAdrPsc->text();
    h.AdrMisto = edtAdrMisto->text();
    h.AdrICO = edtAdrICO->text();
    h.AdrDIC = edtAdrDIC->text();
    // An empty heading is replaced by the default one, in the field as well as in the header.
    if (edtNadpis->text().trimmed().isEmpty()) edtNadpis->setText(QString::fromUtf8(kDefaultOfferHeading));
    h.Nadpis = edtNadpis->text();
    // The RTF bytes are read as Latin-1.
    h.TextPred = QString::fromLatin1(DocumentToRtf(*reTextPred->document()));
    h.TextZa = QString::fromLatin1(DocumentToRtf(*reTextZa->document()));
    h.Poznamka = MemoToStored(memPoznamka->toPlainText());
    h.TextKomentare = MemoToStored(memTextKomentare->toPlainText());
    h.CenHladAdr = chckCHzadresy->isChecked();
    h.Zakazka = edtZakazka->text();
}

void TfrmNabidkaKart::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // The currency symbol is read from the firm settings at each showing.
    for (QLabel* label : currencyLabels) label->setText("  " + FirmSettings().CurrencySymbol);
    // The card outlives a login; hidden, the buttons take their keys F5 and F6 with them.
    btnMarze->setVisible(Session().CurrentUser.SeesPurchasePrices());
    btnRabat->setVisible(Session().CurrentUser.SeesPurchasePrices());
    ApplyPurchasePriceDisplay(this);
    ShowOfferState();
    ShowOfferPriceLevel();
    UpdateMarkLabel();
    UpdateMarkedItemSums();
    // An empty offer starts in its description; one with items starts in the items.
    if (Items().IsEmpty())
        edtPopisDokl->setFocus();
    else
        grPolozky->setFocus();
    // Placed once the dialog is shown, when the splitter has its real height.
    PlaceItemsDivider();
    // Filling the card is no change of the user's.
    document_->Modified = false;
}

void TfrmNabidkaKart::resizeEvent(QResizeEvent* event) {
    TVnDialog::resizeEvent(event);
    // The window's layout has given the divider its new room by now: a smaller window must still
    // leave the items their rows, a larger one gives the headings back the height chosen for them.
    if (isVisible()) PlaceItemsDivider();
}

// Gives the lower part of the splitter the totals' height plus a headings table of the user's
// height or of its rows, never so much that the items lose kItemRowsKept rows. Example: split 600,
// items kept 300, totals 60: room 600 − 300 − 4 − 60 = 236; a wanted 120 gives sizes {416, 184}.
void TfrmNabidkaKart::PlaceItemsDivider() {
    QWidget* below = splPolozky->widget(1);
    const int totals = panCelkoveSoucty->sizeHint().height();
    const int split = splPolozky->height() - splPolozky->handleWidth();
    if (panNadpisoveSoucty->isHidden()) {
        // Nothing to give or take: the totals stand under the items as tall as they are.
        below->setMaximumHeight(totals);
        // −1 records that no headings table was placed, so KeepItemsDividerPlace does nothing and
        // ShowTotals places the divider when headings appear.
        placedHeadings_ = placedHeadingRows_ = -1;
        splPolozky->setSizes({std::max(0, split - totals), totals});
        return;
    }
    below->setMaximumHeight(QWIDGETSIZE_MAX);
    // Without a document one row is assumed.
    const int rows = document_ != nullptr ? document_->mtNadpisoveSoucty.RecordCount() : 1;
    const int chosen = Session().OfferHeadingsHeight;
    const int wanted =
        chosen > 0 ? chosen : HeightForRows(grNadpisoveSoucty, std::clamp(rows, 1, kHeadingRowsShown));
    // A height chosen on a taller screen, or stored by hand, must not take the items' rows.
    QWidget* items = splPolozky->widget(0);
    // The items part with its grid swapped for one of kItemRowsKept rows: label, info and find
    // panel as they stand.
    const int itemsKept = items->height() - grPolozky->height() + HeightForRows(grPolozky, kItemRowsKept);
    const int room = split - itemsKept - kBelowItemsSpacing - totals;
    // At least one row of headings, whatever the room.
    const int headings = std::max(HeightForRows(grNadpisoveSoucty, 1), std::min(wanted, room));
    placedHeadings_ = headings;
    placedHeadingRows_ = rows;
    const int height = headings + kBelowItemsSpacing + totals;
    splPolozky->setSizes({std::max(0, split - height), height});
}

// Takes the height the user dragged the headings' table to as the session's choice, then places
// the divider anew so that the choice cannot take the items' rows. Example: dragged to 400 with
// room for 236, the divider stops at 236 and 236 is stored.
void TfrmNabidkaKart::KeepItemsDividerPlace() {
    if (panNadpisoveSoucty->isHidden() || placedHeadings_ < 0) return;
    // The headings' height is the lower part's size minus the spacing and the totals.
    const int headings =
        splPolozky->sizes().value(1) - kBelowItemsSpacing - panCelkoveSoucty->sizeHint().height();
    if (headings == placedHeadings_) return;
    // Placed anew, the divider stops where the items would lose their rows; that place is the one kept.
    Session().OfferHeadingsHeight = headings;
    PlaceItemsDivider();
    Session().OfferHeadingsHeight = placedHeadings_;
}

void TfrmNabidkaKart::ShowTotals() {
    if (document_ == nullptr) return;
    const TOfferTotals& t = document_->Totals;
    // A line past the range leaves no total to show: the panel names the value instead, and OK
    // refuses the offer with it until the line is corrected or removed.
    panNeexistujiciSazbaDPHNaPolozkach->setText(t.PastRange ? OfferPastRangeText(*t.PastRange)
                                                            : QString::fromUtf8(kUnknownVatRateText));
    panNeexistujiciSazbaDPHNaPolozkach->setVisible(t.UnknownVatRate || t.PastRange);
    // With a line past the range every figure shows blank.
    const auto shown = [&t](double value) { return t.PastRange ? QString() : Money(value); };
    // "Celkem bez DPH" is the total as the items sum up; only the total with VAT is the rounded
    // one the customer pays.
    lblZakladCelkem->setText(shown(t.ZakladCelkem));
    lblNCBDPHCelkem->setText(shown(t.NCBDPHCelkem));
    lblZiskCelkem->setText(shown(t.ZiskCelkem));
    lblCelkemZaDokladSDPH->setText(shown(t.CelkemZaDokladSDPH));
    // Grey for no profit, green for a profit, dark red for a loss, on the value, its caption, the
    // filler and the currency.
    const QColor profit = t.ZiskCelkem == 0  ? QColor(0x80, 0x80, 0x80)
                          : t.ZiskCelkem > 0 ? QColor(0x00, 0x80, 0x00)
                                             : QColor(0x80, 0x00, 0x00);
    for (QLabel* label : profitLabels) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, profit);
        label->setPalette(palette);
    }
    panNadpisoveSoucty->setVisible(!document_->mtNadpisoveSoucty.IsEmpty());
    // A heading added or removed changes what the table under the items needs; the height the user
    // gave it stays.
    const int headingRows = panNadpisoveSoucty->isHidden() ? -1 : document_->mtNadpisoveSoucty.RecordCount();
    // While hidden, the card leaves the placing to showEvent.
    if (isVisible() && headingRows != placedHeadingRows_) PlaceItemsDivider();
    // The discount button tells that the items carry a discount.
    btnSleva->setText(t.HasDiscount ? QStringLiteral("Sleva !") : QStringLiteral("Sleva"));
    QFont font = btnSleva->font();
    font.setBold(t.HasDiscount);
    btnSleva->setFont(font);
    QPalette palette = btnSleva->palette();
    palette.setColor(QPalette::ButtonText,
                     t.HasDiscount ? QColor(0x00, 0x00, 0xFF) : QColor(0x00, 0x00, 0x00));
    btnSleva->setPalette(palette);
    // The discount panel shows only with a discount.
    panCelkemSlevy->setVisible(t.HasDiscount);
    // The suffixes stay even when the figure is blank.
    lblPredSlevouBDPH->setText(shown(t.PredSlevouBDPH) + " bez DPH");
    lblPredSlevouSDPH->setText(shown(t.PredSlevouSDPH) + " s DPH");
    lblVyseSlevyBDPH->setText(shown(t.VyseSlevyBDPH) + " bez DPH");
    lblVyseSlevySDPH->setText(shown(t.VyseSlevySDPH) + " s DPH");
}

// ---- OK, cancel and closing
// ---------------------------------------------------------------------------

void TfrmNabidkaKart::btnOKClick() {
    // Covers its shortcut as well as a click; a read-only view has OK disabled.
    if (!btnOK->isEnabled()) return;
    // The keyboard OK leaves the focus where it is: a date still being typed is judged here, before
    // anything is read from the card.
    if (!TDateEntry::TakeTexts(this)) return;
    // The panel shows for an unknown VAT rate or a line past the range; its text says which, and
    // the refusal adds to it.
    if (panNeexistujiciSazbaDPHNaPolozkach->isVisible()) {
        ShowError(panNeexistujiciSazbaDPHNaPolozkach->text() + QString::fromUtf8(kSaveRefusedSuffix));
        return;
    }
    // Blanks are no number either: the check must not let through what the list cannot show.
    if (edtCisloDokl->text().trimmed().isEmpty()) {
        ShowInformation(QString::fromUtf8(kOfferNumberMissingText));
        return;
    }
    // Asked only for a named, typed customer when the cancel button's tag is 0; a refusal leaves
    // the card open.
    if (!edtAdrNazev->text().trimmed().isEmpty() && CustomerLink() == kTypedCustomer &&
        btnZrusCislo->property("Tag").toInt() == 0 && !AskQuestion(QString::fromUtf8(kTypedCustomerQuestion)))
        return;
    // The settlement date is open only for settled states: there, an empty one is filled with
    // today after confirmation; otherwise it is cleared so that an unsettled offer keeps none.
    if (edtDatVyrizeni->isEnabled()) {
        if (edtDatVyrizeni->IsEmpty()) {
            if (!AskQuestion(QString::fromUtf8(kSettlementDateQuestion))) return;
            edtDatVyrizeni->SetDate(Date());
        }
    } else {
        edtDatVyrizeni->Clear();
    }
    WriteToDocument();
    // The header is written first; a failed save leaves the card open with the document holding
    // what was written.
    if (!RunCardSave(this, document_->Save)) return;
    // Lets closeEvent through without asking.
    closingWithOk_ = true;
    accept();
}

bool TfrmNabidkaKart::AskToLeave() {
    // No question without a document, without changes, or with the firm's setting off.
    if (document_ == nullptr || !document_->Modified || !FirmSettings().AskOnLeavingOffer) return true;
    return AskQuestion(QString::fromUtf8(kLeaveUnsavedQuestion));
}

// Storno and Esc both come here.
void TfrmNabidkaKart::reject() {
    if (!AskToLeave()) return;
    TVnDialog::reject();
}

// Closing the window asks as cancel does, unless OK has just saved.
void TfrmNabidkaKart::closeEvent(QCloseEvent* event) {
    if (!closingWithOk_ && !AskToLeave()) {
        event->ignore();
        return;
    }
    TVnDialog::closeEvent(event);
}

// ---- header
// -------------------------------------------------------------------------------------------

void TfrmNabidkaKart::SetAddressFieldsState(bool editable) {
    for (QLineEdit* e :
         {edtAdrNazev, edtAdrKontakt, edtAdrUlice, edtAdrPsc, edtAdrMisto, edtAdrICO, edtAdrDIC})
        e->setEnabled(editable);
    btnVyberAdresu->setToolTip(QString::fromUtf8(editable ? kPickCustomerHint : kPickOtherCustomerHint));
    btnDetailAdresy->setVisible(!editable);
}

// Turns the customer into a typed one with no text and drops the customer's price level.
void TfrmNabidkaKart::ClearCustomerAddress() {
    for (QLineEdit* e :
         {edtAdrNazev, edtAdrKontakt, edtAdrUlice, edtAdrPsc, edtAdrMisto, edtAdrICO, edtAdrDIC})
        e->clear();
    SetCustomerLink(kTypedCustomer);
    document_->CustomerPriceLevel.clear();
    SetAddressFieldsState(true);
}

// Takes a customer from the address book. A linked customer is first confirmed away and cleared,
// its ID kept as the session's last address; refusing that ends here.
void TfrmNabidkaKart::PickCustomer() {
    if (CustomerLink() != kTypedCustomer) {
        if (!AskQuestion(QString::fromUtf8(kReplaceCustomerQuestion))) return;
        Session().LastAddressID = CustomerLink();
        ClearCustomerAddress();
        ShowOfferPriceLevel();
        edtAdrNazev->setFocus();
    }
    const bool chosen = ShowAddressList(TAddressListMode::Pick, false, 0) == TShowResult::Ok;
    TADOQuery& address = MainData().adqAdresar;
    QString name;
    QString message;
    // Taken only when the list closed with OK and its query still holds a row.
    const bool taken = chosen && address.Active() && !address.IsEmpty();
    if (taken) {
        auto text = [&](const char* field) { return address.FieldByName(field)->AsString(); };
        const int id = address.FieldByName("ID")->AsInteger();
        name = text("Nazev");
        message = text("Zprava").trimmed();
        SetCustomerLink(id);
        ShowStoredText(edtAdrNazev, name);
        ShowStoredText(edtAdrUlice, text("Ulice"));
        ShowStoredText(edtAdrPsc, text("Psc"));
        ShowStoredText(edtAdrMisto, text("Misto"));
        ShowStoredText(edtAdrICO, text("ICO"));
        ShowStoredText(edtAdrDIC, text("DIC"));
        document_->CustomerPriceLevel = text("CenHladina");
        ShowOfferPriceLevel();
        ShowStoredText(edtAdrKontakt, ShownContactOf(id));
        SetAddressFieldsState(false);
        grPolozky->setFocus();
    }
    // The address query is closed whether a customer was taken or not.
    address.Close();
    // A firm's message is shown after its data are in the card.
    if (!message.isEmpty()) ShowInformation(name + "\r\r" + message);
    // With "z adresy" checked and items present, the new customer's price level may be applied to
    // them after confirmation.
    if (taken && chckCHzadresy->isChecked() && !Items().IsEmpty()) {
        const QString question = QString::fromUtf8(kAddressLevelQuestionHead) + LevelLine() + "\r\r" +
                                 QString::fromUtf8(kAllItemsLine) + "\r\r\r" +
                                 QString::fromUtf8(kAddressLevelQuestionTail);
        if (AskQuestion(question)) UpdateItemPricesFromPriceList(false, true);
    }
}

void TfrmNabidkaKart::ShowCustomerDetail() {
    // A typed customer has no address to show.
    if (CustomerLink() == kTypedCustomer) return;
    ShowAddressList(TAddressListMode::Pick, true, CustomerLink());
}

// Shows what the chosen state allows: the settlement date opens only for Accepted and the states
// after it, with a disabled field drawn in the window colour. Example: Sent closes it, Accepted
// opens it.
void TfrmNabidkaKart::ShowOfferState() {
    const int state = cbxStav->currentIndex();
    const bool settled = state >= static_cast<int>(TOfferState::Accepted);
    edtDatVyrizeni->setEnabled(settled);
    QPalette palette = edtDatVyrizeni->palette();
    palette.setColor(QPalette::Base, settled ? QApplication::palette().color(QPalette::Base)
                                             : QApplication::palette().color(QPalette::Window));
    edtDatVyrizeni->setPalette(palette);
    QPalette shape = shStav->palette();
    // With no state chosen the shape and the list show the colours of an unanswered offer.
    const TOfferState shown = state < 0 ? TOfferState::NoResponse : static_cast<TOfferState>(state);
    shape.setColor(QPalette::Window, StateShapeColour(shown));
    shStav->setPalette(shape);
    QPalette list = cbxStav->palette();
    list.setColor(QPalette::Text, StateListColour(shown));
    list.setColor(QPalette::ButtonText, StateListColour(shown));
    cbxStav->setPalette(list);
}

void TfrmNabidkaKart::btnZrusCisloClick() {
    // With tag 0 the number is cleared, after confirmation when the field is still closed; with
    // any other tag the number is kept and only the overwriting is confirmed.
    if (btnZrusCislo->property("Tag").toInt() == 0) {
        if (!edtCisloDokl->isEnabled()) {
            if (!AskQuestion(QString::fromUtf8(kCancelAutoNumberQuestion))) return;
        }
        edtCisloDokl->clear();
    } else if (!AskQuestion(QString::fromUtf8(kOverwriteNumberQuestion))) {
        return;
    }
    // A drawn number may be longer than a typed one may be; it must not be cut by opening it.
    ShowStoredText(edtCisloDokl, edtCisloDokl->text(), kNumberLength);
    // An opened field makes WriteToDocument take the typed number and turn the automatic number
    // off.
    edtCisloDokl->setEnabled(true);
    edtCisloDokl->setFocus();
}

void TfrmNabidkaKart::btnHistorieClick() {
    // An offer with ID 0 is not saved yet and has no history.
    if (document_->EditedOfferID == 0) {
        ShowInformation(QString::fromUtf8(kHistoryAfterSave));
        return;
    }
    THistoryAction history;
    history.ShowHistory(THistoryObjectType::Offer, document_->EditedOfferID);
}
