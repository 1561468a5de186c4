// Every window of the program on a small screen: 1366×768 with a desktop panel along its foot and a
// window manager's frame round each window. A window opens inside that area, frame included, its
// closing buttons in reach and outside any scrolled part, and nothing in it squeezed below the room
// its content needs: a text broken into lines shows all its lines, a box all its rows. One that
// scrolls keeps the field the user types into in view; the offer card, where the work is done, keeps
// ten rows for its items.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTest>
#include <functional>
#include <memory>

#include "addressbook/AdrKart.h"
#include "addressbook/Adresar.h"
#include "addressbook/AresOvereni.h"
#include "addressbook/Kontakt.h"
#include "addressbook/Odkaz.h"
#include "addressbook/Psc.h"
#include "addressbook/PscDetail.h"
#include "app/About.h"
#include "app/DetailUzivatele.h"
#include "app/Main.h"
#include "app/Nastaveni.h"
#include "app/PriceListAppFixture.h"
#include "app/PurchasePriceFixture.h"
#include "app/SeznamFirem.h"
#include "app/UpgradeNeedWarning.h"
#include "app/Uzivatele.h"
#include "common/ActiveWindow.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/HistoryAction.h"
#include "core/Informace.h"
#include "core/Poznamky.h"
#include "core/Session.h"
#include "core/Splash.h"
#include "core/VyberLocNet.h"
#include "exchange/ExpXML.h"
#include "exchange/PoslatMail.h"
#include "exchange/SestVlast.h"
#include "exchange/Synchronization.h"
#include "exchange/Tisk.h"
#include "exchange/TiskExpCeniku.h"
#include "exchange/VyberDealerCeny.h"
#include "exchange/VyberFiltru.h"
#include "exchange/ZalObnov.h"
#include "exchange/Zalohovani.h"
#include "import/DBTabulky.h"
#include "import/ImportMain.h"
#include "import/ImportNastaveni.h"
#include "offers/CommentUpdater.h"
#include "offers/EditTRtf.h"
#include "offers/ItemsImportFileParser.h"
#include "offers/MassChangesNabidky.h"
#include "offers/NabFiltr.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/Nabidky.h"
#include "offers/NadpisovaPol.h"
#include "offers/PolozkaNab.h"
#include "offers/PrefiltrNabidky.h"
#include "offers/ReCalcDiscount.h"
#include "offers/RozpisIdentif.h"
#include "offers/Sablony.h"
#include "offers/SablonyDetail.h"
#include "offers/SlevaKarta.h"
#include "offers/SoucetCen.h"
#include "offers/SummaryReportNabidky.h"
#include "offers/UpravaCeny.h"
#include "offers/VolnyText.h"
#include "offers/VolnyTextList.h"
#include "offers/Zakazka.h"
#include "offers/ZakazkaList.h"
#include "platform/data/Field.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/VnDialog.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/CenSkup.h"
#include "pricelist/CenSkupDetail.h"
#include "pricelist/CenaCenHlad.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/HromadneTexty.h"
#include "pricelist/IdentifDetail.h"
#include "pricelist/KartaSkladu.h"
#include "pricelist/KartaSkupiny.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/Preceneni.h"
#include "pricelist/Presun.h"
#include "pricelist/SezIdentif.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "pricelist/ZasobyFiltr.h"
#include "widgets/SchemeButton.h"

namespace {

// A screen of 1366×768 whose desktop panel takes 40 px along its foot.
const QRect kArea(0, 0, 1366, 728);
// The frame a window manager draws round a window (openbox's title bar is 25 px high); the offscreen
// screen of the tests draws next to none, so it is put round the window here.
constexpr int kTitleBar = 30;
constexpr int kBorder = 4;

// The buttons that close a window or open its help: they must be in reach whatever its content.
const QSet<QString> kClosingButtons = {"btnOK",    "btnOk",       "btnStorno", "btnZavrit",
                                       "btnKonec", "btnNapoveda", "btnCancel", "btnClose"};

QString NameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

bool InScrolledPart(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (qobject_cast<const QScrollArea*>(up)) return true;
    return false;
}

// Checks the shown window against the area.
void ExpectFits(QWidget* window, const QRect& area = kArea) {
    QApplication::processEvents();
    const QRect frame = window->geometry().adjusted(-kBorder, -kTitleBar, kBorder, kBorder);
    // A maximised window is the window manager's to fit.
    if (!window->isMaximized()) {
        EXPECT_TRUE(area.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!kClosingButtons.contains(button->objectName()) || !button->isVisibleTo(window)) continue;
        const QRect at(button->mapTo(window, QPoint()), button->size());
        EXPECT_TRUE(window->rect().contains(at))
            << button->objectName().toStdString() << " out of the window";
        EXPECT_FALSE(InScrolledPart(button, window)) << button->objectName().toStdString() << " scrolls away";
    }
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow()) continue;
        const std::string name = NameOf(widget).toStdString();
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            if (label->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) continue;
            const int needed =
                label->wordWrap() ? label->heightForWidth(label->width()) : label->minimumSizeHint().height();
            EXPECT_GE(label->height(), needed) << "label cut: " << label->text().left(40).toStdString();
        }
        QLayout* layout = widget->layout();
        if (!layout || !layout->isEnabled()) continue;
        const QSize least = layout->totalMinimumSize();
        EXPECT_GE(widget->width(), least.width()) << name << " squeezed";
        EXPECT_GE(widget->height(), least.height()) << name << " squeezed";
        if (layout->hasHeightForWidth()) {
            EXPECT_GE(widget->height(), layout->totalHeightForWidth(widget->width()))
                << name << " cuts its lines";
        }
    }
}

class WindowFitTest : public TPriceListAppFixture {
protected:
    void SetUp() override {
        TPriceListAppFixture::SetUp();
        previous_ = SetWindowAreaSource([](const QWidget*) { return kArea; });
    }
    void TearDown() override {
        SetWindowAreaSource(previous_);
        TPriceListAppFixture::TearDown();
    }

private:
    TWindowAreaSource previous_;
};

// A window made for the test, with what it works on when it needs a plain class of its own.
struct TMade {
    std::shared_ptr<void> owner;
    std::unique_ptr<QWidget> window;
};
template <class TWindow, class... TArgs>
TMade Window(TArgs&&... args) {
    return {nullptr, std::make_unique<TWindow>(std::forward<TArgs>(args)...)};
}
template <class TWindow, class TOwner, class... TOwnerArgs>
TMade OwnedWindow(TOwnerArgs&&... args) {
    auto owner = std::make_shared<TOwner>(std::forward<TOwnerArgs>(args)...);
    auto window = std::make_unique<TWindow>(*owner);
    return {owner, std::move(window)};
}

// Every window the program opens, made as it comes up (lists, cards, wizards, choices). The main
// window is checked with a stored geometry; the offer card stands only over an offer the offer list
// opens, maximised until the user sizes it, and is checked opened that way.
struct TWindowCase {
    const char* window;
    std::function<TMade()> make;
};
std::vector<TWindowCase> EveryWindow() {
    return {
        {"TfrmFontDialog", [] { return Window<TfrmFontDialog>(); }},
        {"TfrmAdrKart", [] { return Window<TfrmAdrKart>(); }},
        {"TfrmAdresar", [] { return Window<TfrmAdresar>(); }},
        {"TfrmKontakt", [] { return Window<TfrmKontakt>(); }},
        {"TfrmOdkaz", [] { return Window<TfrmOdkaz>(); }},
        {"TfrmPsc", [] { return Window<TfrmPsc>(); }},
        {"TfrmPscDetail", [] { return Window<TfrmPscDetail>(); }},
        {"TfrmCenHlad", [] { return Window<TfrmCenHlad>(TListUse::Manage); }},
        {"TfrmCenHladDetail", [] { return Window<TfrmCenHladDetail>(false); }},
        {"TfrmCenHladDetail (pravidlo)", [] { return Window<TfrmCenHladDetail>(true); }},
        {"TfrmCenSkup", [] { return Window<TfrmCenSkup>(TListUse::Manage); }},
        {"TfrmCenSkupDetail", [] { return Window<TfrmCenSkupDetail>(); }},
        {"TfrmCenaCenHlad", [] { return Window<TfrmCenaCenHlad>(); }},
        {"TfrmEditorIdentif", [] { return Window<TfrmEditorIdentif>(); }},
        {"TfrmIdentifDetail", [] { return Window<TfrmIdentifDetail>(); }},
        {"TfrmKartaSkladu", [] { return Window<TfrmKartaSkladu>(); }},
        {"TfrmKartaSkupiny", [] { return Window<TfrmKartaSkupiny>(); }},
        {"TfrmKartaZasoby", [] { return Window<TfrmKartaZasoby>(); }},
        {"TfrmZasobyFiltr", [] { return Window<TfrmZasobyFiltr>(); }},
        {"TfrmSezIdentif", [] { return Window<TfrmSezIdentif>(TListUse::Manage); }},
        {"TfrmSklSkupiny", [] { return Window<TfrmSklSkupiny>(0); }},
        {"TfrmSklady", [] { return Window<TfrmSklady>(TSheetListMode::Manage, true); }},
        {"TfrmZasoby", [] { return Window<TfrmZasoby>(); }},
        {"TfrmPreceneni", [] { return Window<TfrmPreceneni>(); }},
        {"TfrmPresunZkopiruj", [] { return Window<TfrmPresunZkopiruj>(TMoveMode::ItemsToGroup, 0); }},
        {"TfrmNastavText", [] { return Window<TfrmNastavText>(); }},
        {"TfrmNastaveni", [] { return Window<TfrmNastaveni>(); }},
        {"TfrmSeznamFirem", [] { return Window<TfrmSeznamFirem>(false); }},
        {"TfrmAbout", [] { return Window<TfrmAbout>(); }},
        {"TfrmDetailUzivatele", [] { return Window<TfrmDetailUzivatele>(); }},
        {"TfrmUzivatele", [] { return Window<TfrmUzivatele>(TListUse::Manage); }},
        {"TfrmSablony", [] { return Window<TfrmSablony>(); }},
        {"TfrmSablonyDetail", [] { return Window<TfrmSablonyDetail>(); }},
        {"TfrmSlevaKarta", [] { return Window<TfrmSlevaKarta>(TBulkKind::Discount); }},
        {"TfrmUpravaCeny", [] { return Window<TfrmUpravaCeny>(); }},
        {"TfrmRozpisIdentif", [] { return Window<TfrmRozpisIdentif>(); }},
        {"TfrmDPH", [] { return Window<TfrmDPH>(); }},
        {"TfrmCommentUpdater", [] { return Window<TfrmCommentUpdater>(); }},
        {"TfrmNabidky", [] { return Window<TfrmNabidky>(); }},
        {"TfrmNabFiltr", [] { return Window<TfrmNabFiltr>(); }},
        {"TfrmReCalcDiscount", [] { return Window<TfrmReCalcDiscount>(); }},
        {"TfrmPolozkaNab", [] { return Window<TfrmPolozkaNab>(); }},
        {"TfrmSoucetCen", [] { return Window<TfrmSoucetCen>(); }},
        {"TfrmEditTRtf", [] { return Window<TfrmEditTRtf>(); }},
        {"TfrmItemsImportFileParser",
         [] { return OwnedWindow<TfrmItemsImportFileParser, TItemsImportFileParser>(); }},
        {"TfrmMassChangesNabidky",
         [] { return OwnedWindow<TfrmMassChangesNabidky, TMassChangesNabidky>(TMassChangeKind::Archiving); }},
        {"TfrmSummaryReportNabidky",
         [] { return OwnedWindow<TfrmSummaryReportNabidky, TSummaryReportNabidky>(); }},
        {"TfrmVyberFiltru", [] { return Window<TfrmVyberFiltru>(); }},
        {"TfrmVyberFiltruDetail", [] { return Window<TfrmVyberFiltruDetail>(); }},
        {"TfrmPoslatMail", [] { return Window<TfrmPoslatMail>(); }},
        {"TfrmSynchronization", [] { return OwnedWindow<TfrmSynchronization, TSynchronization>(true); }},
        {"TfrmExpXML", [] { return Window<TfrmExpXML>(AddressListPrintSource()); }},
        {"TfrmTiskExpCeniku", [] { return Window<TfrmTiskExpCeniku>(); }},
        {"TfrmZalObnov", [] { return Window<TfrmZalObnov>("Aktivní", "Ze zálohy", true, true); }},
        {"TfrmZalohovani", [] { return Window<TfrmZalohovani>(TfrmZalohovani::tsVytvoreni); }},
        {"TfrmVyberDealerCeny", [] { return Window<TfrmVyberDealerCeny>(QString("Cena")); }},
        {"TfrmSestVlast", [] { return Window<TfrmSestVlast>(); }},
        {"TfrmImportNastaveni", [] { return Window<TfrmImportNastaveni>(); }},
        {"TfrmDBTabulky", [] { return Window<TfrmDBTabulky>(); }},
        {"TfrmTextPozn", [] { return Window<TfrmTextPozn>(); }},
        {"TfrmHistoryAction", [] { return OwnedWindow<TfrmHistoryAction, THistoryAction>(); }},
        {"TfrmKartaPozn", [] { return Window<TfrmKartaPozn>(); }},
        {"TfrmInformace", [] { return Window<TfrmInformace>(); }},
        {"TfrmVyberLocNet", [] { return Window<TfrmVyberLocNet>(Session().ProgramFolder); }},
        {"TfrmSplash", [] { return Window<TfrmSplash>(); }},
        {"TfrmAresOvereni", [] { return OwnedWindow<TfrmAresOvereni, TAresOvereni>(); }},
        {"TfrmNadpisovaPol", [] { return OwnedWindow<TfrmNadpisovaPol, TNadpisovaPol>(); }},
        {"TfrmPrefiltrNabidky", [] { return OwnedWindow<TfrmPrefiltrNabidky, TPrefiltrNabidky>(); }},
        {"TfrmSummaryReportFilterNabidky",
         [] { return OwnedWindow<TfrmSummaryReportFilterNabidky, TSummaryReportFilterNabidky>(); }},
        {"TfrmVolnyText", [] { return OwnedWindow<TfrmVolnyText, TVolnyText>(); }},
        {"TfrmVolnyTextList", [] { return OwnedWindow<TfrmVolnyTextList, TVolnyTextList>(); }},
        {"TfrmZakazka", [] { return OwnedWindow<TfrmZakazka, TZakazka>(); }},
        {"TfrmZakazkaList", [] { return OwnedWindow<TfrmZakazkaList, TZakazkaList>(); }},
        {"TfrmUpgradeNeedWarning",
         [] {
             auto owner = std::make_shared<TUpgradeNeedWarning>();
             return TMade{owner, std::make_unique<TfrmUpgradeNeedWarning>(owner.get())};
         }},
        {"TfrmTisk", [] { return Window<TfrmTisk>(AddressListPrintSource()); }},
    };
}

}  // namespace

// Every window shown as it comes up opens inside the area.
TEST_F(WindowFitTest, EveryWindowOpensInsideASmallScreensFreeArea) {
    TScriptedDialogs dialogs;
    for (const TWindowCase& c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        TMade made = c.make();
        made.window->show();
        ExpectFits(made.window.get());
        made.window->hide();
    }
}

// The two tallest windows as the user opens them, by a user who sees purchase prices and by one who
// does not (their windows show other boxes and a note about the right): the import definition
// editor added, edited and copied from the import wizard, and the item card of the price list.
TEST_F(WindowFitTest, TheImportDefinitionEditorAndTheItemCardFitOpenedAsTheUserOpensThem) {
    TScriptedDialogs dialogs;
    enum class TRoute { AddItems, AddAddresses, Edit, Copy };
    struct Case {
        const char* route;
        TRoute how;
    };
    const Case kEditorCases[] = {{"Přidat › definici pro import ceníku", TRoute::AddItems},
                                 {"Přidat › definici pro import adresáře firem", TRoute::AddAddresses},
                                 {"Opravit", TRoute::Edit},
                                 {"Kopírovat", TRoute::Copy}};
    for (const bool right : {true, false}) {
        Session().CurrentUser.NakupniCeny_AR = right;
        SCOPED_TRACE(right ? "with the purchase-price right" : "without the purchase-price right");
        for (const Case& c : kEditorCases) {
            SCOPED_TRACE(c.route);
            TModalDriver driver;
            driver
                .On<TfrmImportMain>([&](TfrmImportMain& wizard) {
                    wizard.btnDalsi->click();
                    ASSERT_TRUE(wizard.adqImportDef.Locate("TypOperace", 0));
                    switch (c.how) {
                        case TRoute::AddItems:
                            wizard.popPridat->findChild<QAction*>("miPridatCenik")->trigger();
                            break;
                        case TRoute::AddAddresses:
                            wizard.popPridat->findChild<QAction*>("miPridatAdresar")->trigger();
                            break;
                        case TRoute::Edit:
                            wizard.btnOpravit->click();
                            break;
                        case TRoute::Copy:
                            wizard.btnKopirovat->click();
                            break;
                    }
                    wizard.btnZavrit->click();
                })
                .On<TfrmImportNastaveni>([](TfrmImportNastaveni& editor) {
                    ExpectFits(&editor);
                    editor.btnStorno->click();
                });
            main_->Importdat1->trigger();
            driver.Verify();
        }
        TModalDriver driver;
        driver
            .On<TfrmZasoby>([](TfrmZasoby& list) {
                list.btnOpravit->click();
                list.btnStorno->click();
            })
            .On<TfrmKartaZasoby>([](TfrmKartaZasoby& card) {
                ExpectFits(&card);
                card.btnZavrit->click();
            });
        main_->btnCenik->click();
        driver.Verify();
    }
}

// A window whose content scrolls keeps its fields' order of Tab as it was built.
TEST_F(WindowFitTest, AScrolledWindowKeepsTheOrderOfTabOfItsFields) {
    TScriptedDialogs dialogs;
    TfrmImportNastaveni editor;
    editor.PrepareForType(TImportType::Items);
    const auto chain = [&editor] {
        QStringList names;
        for (QWidget* w = editor.nextInFocusChain(); w != &editor; w = w->nextInFocusChain())
            if (!w->objectName().isEmpty() && w->focusPolicy() & Qt::TabFocus) names << w->objectName();
        return names;
    };
    const QStringList built = chain();
    editor.show();
    ASSERT_NE(editor.findChild<QScrollArea*>(), nullptr) << "the editor does not scroll on this screen";
    EXPECT_EQ(chain(), built);
    editor.hide();
}

// A stored geometry from a larger screen (the main window and the lists keep theirs for the user)
// brings the window back inside this screen's free area, no larger than the area.
TEST_F(WindowFitTest, AWindowRestoredPastTheScreensEdgeComesBackInside) {
    TScriptedDialogs dialogs;
    TfrmZasoby list;
    struct Case {
        const char* window;
        QWidget* shown;
        QRect stored;
    };
    const Case kCases[] = {
        {"TfrmMain beyond the right and the foot", main_.get(), QRect(1200, 600, 900, 500)},
        {"TfrmMain taller than the screen", main_.get(), QRect(10, 10, 1000, 1100)},
        {"TfrmZasoby above and left of it", &list, QRect(-300, -200, 800, 500)},
        {"TfrmZasoby wider than the screen", &list, QRect(100, 50, 1900, 600)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.window);
        c.shown->setGeometry(c.stored);
        c.shown->show();
        ExpectFits(c.shown);
        c.shown->hide();
    }
}

namespace {

// The scrolled part of a window whose content scrolls; nullptr for one that does not.
QScrollArea* ScrolledContent(QWidget* window) {
    return window->findChild<QScrollArea*>("sbObsah", Qt::FindDirectChildrenOnly);
}

// The field stands whole in the view of the scrolled part.
::testing::AssertionResult WhollyInView(QScrollArea* area, QWidget* field) {
    const QRect at(field->mapTo(area->viewport(), QPoint()), field->size());
    if (area->viewport()->rect().contains(at)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << NameOf(field).toStdString() << " at " << at.top() << ".." << at.bottom() << " of a view "
           << area->viewport()->height() << " px high";
}

// The last field of the scrolled content that Tab reaches.
QWidget* LastScrolledField(QWidget* window, QScrollArea* area) {
    QWidget* last = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
            area->widget()->isAncestorOf(w))
            last = w;
    return last;
}

}  // namespace

// A window that scrolls opens on the field its showing gives the focus to, and follows the focus when
// the window itself moves it to a field out of view (as a refusal does to the field it names).
TEST_F(WindowFitTest, AWindowThatScrollsShowsItsFocusedField) {
    TScriptedDialogs dialogs;
    QStringList scrolling;
    for (const TWindowCase& c : EveryWindow()) {
        SCOPED_TRACE(c.window);
        TMade made = c.make();
        QWidget* window = made.window.get();
        ASSERT_TRUE(ShowActive(window));
        QScrollArea* area = ScrolledContent(window);
        if (area != nullptr) {
            scrolling << c.window;
            QWidget* focused = window->focusWidget();
            ASSERT_NE(focused, nullptr);
            if (area->widget()->isAncestorOf(focused)) {
                EXPECT_TRUE(WhollyInView(area, focused));
            }
            QWidget* last = LastScrolledField(window, area);
            ASSERT_NE(last, nullptr);
            last->setFocus();
            EXPECT_TRUE(WhollyInView(area, last));
        }
        window->hide();
    }
    // The test means something only while some window needs the room it cannot have.
    EXPECT_FALSE(scrolling.isEmpty());
}

// The import definition editor is one window for the wizard's opening: left scrolled down on one
// definition, it opens on the name of the next one, where the user starts typing.
TEST_F(WindowFitTest, TheImportDefinitionEditorOpensOnTheNameWhereverItWasLeftScrolled) {
    TScriptedDialogs dialogs;
    TModalDriver driver;
    driver
        .On<TfrmImportMain>([](TfrmImportMain& wizard) {
            wizard.btnDalsi->click();
            ASSERT_TRUE(wizard.adqImportDef.Locate("TypOperace", 0));
            wizard.btnOpravit->click();
            wizard.popPridat->findChild<QAction*>("miPridatCenik")->trigger();
            wizard.btnZavrit->click();
        })
        .On<TfrmImportNastaveni>([](TfrmImportNastaveni& editor) {
            QScrollArea* area = ScrolledContent(&editor);
            ASSERT_NE(area, nullptr) << "the editor does not scroll on this screen";
            // The user reads the definition to its end, as the wheel scrolls it.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            ASSERT_FALSE(WhollyInView(area, editor.edtNazev));
            editor.btnStorno->click();
        })
        .On<TfrmImportNastaveni>([](TfrmImportNastaveni& editor) {
            EXPECT_EQ(editor.focusWidget(), editor.edtNazev);
            EXPECT_TRUE(WhollyInView(ScrolledContent(&editor), editor.edtNazev));
            editor.btnStorno->click();
        });
    main_->Importdat1->trigger();
    driver.Verify();
}

namespace {

// The demo's offer with ten lines under two headings.
const char* const kTenLineOffer = "Elektroinstalace bytu 3+1";
// The laptop screens the card is used on: 1366×768 with a desktop panel of 40 px and of 32 px.
const QRect kLaptopAreas[] = {QRect(0, 0, 1366, 728), QRect(0, 0, 1366, 736)};
// The grid writes a cell's text 3 px in from either edge; what is wider is cut.
constexpr int kCellTextMargins = 6;

// Drags the divider over the card's totals by dy pixels, as the user's mouse does.
void DragDivider(TfrmNabidkaKart& card, int dy) {
    ASSERT_TRUE(MakeActive(&card));
    QSplitterHandle* handle = card.splPolozky->handle(1);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(0, dy));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, dy));
}

// The program started as the owner or the clerk logs in, on a laptop's screen.
class OfferCardFitTest : public TPurchasePriceFixture {
protected:
    void SetUp() override {
        TPurchasePriceFixture::SetUp();
        previous_ = SetWindowAreaSource([this](const QWidget*) { return area_; });
    }
    void TearDown() override {
        SetWindowAreaSource(previous_);
        TPurchasePriceFixture::TearDown();
    }

    // Opens each offer of the descriptions from the offer list as the user does; act plays the user at
    // its card, which fills the area frame included (no more room than a window manager's maximised
    // window has), and leaves it with Storno.
    void OnCards(std::initializer_list<const char*> offers,
                 const std::function<void(TfrmNabidkaKart&)>& act) {
        TModalDriver driver;
        driver.On<TfrmNabidky>([&](TfrmNabidky& list) {
            for (const char* offer : offers) {
                SCOPED_TRACE(offer);
                ASSERT_TRUE(list.List().Locate("Popis", QString::fromUtf8(offer)));
                OnWindow<TfrmNabidkaKart>([&](TfrmNabidkaKart& card) {
                    card.setWindowState(Qt::WindowNoState);
                    card.setGeometry(area_.adjusted(kBorder, kTitleBar, -kBorder, -kBorder));
                    QApplication::processEvents();
                    act(card);
                    card.btnStorno->click();
                });
                list.btnOpravit->click();
            }
            list.btnStorno->click();
        });
        main_->btnNabidky->click();
        driver.Verify();
    }
    // The height of the headings' table on the ten-line offer's card.
    int HeadingsHeight() {
        int height = -1;
        OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) { height = card.grNadpisoveSoucty->height(); });
        return height;
    }

    QRect area_ = kArea;

private:
    TWindowAreaSource previous_;
};

}  // namespace

// At 1366×768 with a desktop panel the card of the ten-line offer shows all ten lines, and the
// headings' table under them its two rows, for the owner and for the clerk (who sees no purchase
// figures).
TEST_F(OfferCardFitTest, TheOfferCardShowsTenItemRowsOnALaptopScreen) {
    for (const char* user : {kOwner, kClerk}) {
        SCOPED_TRACE(user);
        StartAs(user);
        for (const QRect& area : kLaptopAreas) {
            SCOPED_TRACE(area.height());
            area_ = area;
            OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) {
                ASSERT_EQ(card.Items().RecordCount(), 10);
                EXPECT_GE(card.grPolozky->VisibleRowCount(), 10);
                EXPECT_EQ(card.grNadpisoveSoucty->VisibleRowCount(),
                          card.Document().mtNadpisoveSoucty.RecordCount());
                ExpectFits(&card, area);
            });
        }
    }
}

// The divider over the totals stays where the user left it: at the next opening of the card and after
// the program starts again, for his profile only. It stops where the items would lose their ten rows.
TEST_F(OfferCardFitTest, TheDividerOverTheTotalsStaysWhereEachUserLeftIt) {
    StartAs(kOwner);
    const int built = HeadingsHeight();
    int left = -1;
    OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) {
        // Up by a row: the headings' table takes a row of the room the items do not need.
        DragDivider(card, -18);
        left = card.grNadpisoveSoucty->height();
        EXPECT_EQ(left, built + 18);
        EXPECT_GE(card.grPolozky->VisibleRowCount(), 10);
    });
    EXPECT_EQ(HeadingsHeight(), left);
    SaveUserProfileAndExit();
    StartAs(kOwner);
    EXPECT_EQ(HeadingsHeight(), left);
    SaveUserProfileAndExit();
    StartAs(kClerk);
    EXPECT_EQ(HeadingsHeight(), built);

    OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) {
        DragDivider(card, -300);
        left = card.grNadpisoveSoucty->height();
        EXPECT_GT(left, built);
        EXPECT_LT(left, built + 300);
        EXPECT_GE(card.grPolozky->VisibleRowCount(), 10);
    });
    EXPECT_EQ(HeadingsHeight(), left);
    // Down, the items take the room of the headings' table down to its last row.
    OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) {
        DragDivider(card, 300);
        EXPECT_EQ(card.grNadpisoveSoucty->VisibleRowCount(), 1);
        left = card.grNadpisoveSoucty->height();
        EXPECT_LT(left, built);
    });
    EXPECT_EQ(HeadingsHeight(), left);
}

// A place stored by a taller screen, or by hand, leaves the items their ten rows and the headings'
// table a row at least; a stored text that is no height leaves the table as tall as its rows.
TEST_F(OfferCardFitTest, AStoredPlaceThatDoesNotFitLeavesTheItemsTheirRows) {
    StartAs(kOwner);
    const int built = HeadingsHeight();
    struct Case {
        const char* stored;
        bool kept;  // the height is the one stored, as far as it fits
    };
    const Case kCases[] = {{"5000", true}, {"-40", false}, {"vysoko", false}, {"", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        SaveUserSetting(usOfferHeadingsHeight, QString::fromUtf8(c.stored));
        StartAs(kOwner);
        OnCards({kTenLineOffer}, [&](TfrmNabidkaKart& card) {
            EXPECT_GE(card.grPolozky->VisibleRowCount(), 10);
            EXPECT_GE(card.grNadpisoveSoucty->VisibleRowCount(), 1);
            if (c.kept) {
                EXPECT_GT(card.grNadpisoveSoucty->height(), built);
            } else {
                EXPECT_EQ(card.grNadpisoveSoucty->height(), built);
            }
            ExpectFits(&card);
        });
    }
}

// "Rozpis identifikátorů" of every demo offer shows its codes, descriptions and sums whole, in a
// window inside the area, to the owner and to the clerk (who has no purchase columns).
TEST_F(OfferCardFitTest, TheIdentifierBreakdownShowsEveryTextWhole) {
    for (const char* user : {kOwner, kClerk}) {
        SCOPED_TRACE(user);
        StartAs(user);
        QStringList codes;
        const auto demoOffers = {kTenLineOffer, "Osvětlení chodeb a recepce", "Nový rozvaděč rodinného domu",
                                 "Revize hromosvodu a spotřebičů"};
        OnCards(demoOffers, [&](TfrmNabidkaKart& card) {
            OnWindow<TfrmRozpisIdentif>([&](TfrmRozpisIdentif& breakdown) {
                ExpectFits(&breakdown);
                TVnDBGrid* grid = breakdown.grRozpisIdentif;
                TMemTable& rows = breakdown.mtRozpisIdentif;
                for (rows.First(); !rows.Eof(); rows.Next()) {
                    codes << rows.FieldByName("ZkrIdent")->AsString();
                    for (int i = 0; i < grid->Columns().Count(); ++i) {
                        TColumn* column = grid->Columns().ColumnAt(i);
                        if (!column->Showing()) continue;
                        const QString text = grid->GetCellText(column);
                        EXPECT_LE(QFontMetrics(column->Font()).horizontalAdvance(text) + kCellTextMargins,
                                  column->Width())
                            << text.toStdString() << " cut in " << column->FieldName().toStdString();
                    }
                }
                breakdown.btnZavrit->click();
            });
            card.btnRozpisIdentif->click();
        });
        EXPECT_TRUE(codes.contains("KOMPONENTA"));
    }
}

namespace {

// The program started as the owner or the clerk logs in, on a laptop's screen with a desktop panel.
class ItemCardFitTest : public TPurchasePriceFixture {
protected:
    void SetUp() override {
        TPurchasePriceFixture::SetUp();
        previous_ = SetWindowAreaSource([](const QWidget*) { return kArea; });
    }
    void TearDown() override {
        SetWindowAreaSource(previous_);
        TPurchasePriceFixture::TearDown();
    }

private:
    TWindowAreaSource previous_;
};

}  // namespace

// The item card opened from the price list on an item without a price group, and on a new one, by the
// owner and by the clerk (who sees no purchase prices and reads why the sale price is locked): the
// group picked there shows its three levels in a panel the card opened without, and the card, already
// as large as the area lets it be, stays inside the area with OK and "Zavřít" in reach.
TEST_F(ItemCardFitTest, TheItemCardStaysInsideTheAreaOnceAGroupWithLevelsIsPicked) {
    // A breaker of the demo's taken out of its group, whose card opens without level rows.
    MainData().ADOConAgenda.Execute("UPDATE Zasoby SET CenSkupina = '' WHERE Katalog = 'JB16'");
    enum class TRoute { Edit, New };
    struct Case {
        const char* user;
        TRoute route;
    };
    const Case kCases[] = {
        {kOwner, TRoute::Edit}, {kOwner, TRoute::New}, {kClerk, TRoute::Edit}, {kClerk, TRoute::New}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.user) + (c.route == TRoute::Edit ? " Opravit" : " Přidat"));
        StartAs(c.user);
        TScriptedDialogs dialogs;
        TModalDriver driver;
        driver.On<TfrmZasoby>([&](TfrmZasoby& list) {
            OnWindow<TfrmKartaZasoby>([](TfrmKartaZasoby& card) {
                EXPECT_TRUE(card.lblBezHladin->isVisible());
                ExpectFits(&card);
                TModalDriver::Current().On("frmCenSkup", [](QWidget* groups) {
                    ASSERT_TRUE(MainData().adqCenSkup.Locate("Zkratka", "MAT"));
                    TModalDriver::Click(groups, "btnOK");
                });
                card.btnCenSkupVyber->click();
                EXPECT_EQ(card.Calc.mtSezCenHlad.RecordCount(), 3);
                EXPECT_TRUE(card.panHladiny->isVisible());
                EXPECT_FALSE(card.lblBezHladin->isVisible());
                ExpectFits(&card);
                card.btnZavrit->click();
            });
            if (c.route == TRoute::Edit) {
                EXPECT_TRUE(MainData().adqZasoby.Locate("Katalog", "JB16"));
                list.btnOpravit->click();
            } else {
                list.PridatPolozku1->trigger();
            }
            list.btnStorno->click();
        });
        main_->btnCenik->click();
        driver.Verify();
    }
}
