#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

#include "core/PrintSource.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/VnDialog.h"
#include "widgets/VnEditTools.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TADOQuery;
class TColumn;
class TField;
class TVnDBGrid;
class TfrmNabFiltr;

// The offer list "Seznam nabídek" over the main window's adqNabidky: the offers of the open firm
// as the user's rights and prefilter let him see them, with flags, edit locks and comments. The
// window lives for the whole run; every opening rebuilds its query. It never writes an offer's
// header or items itself: that is the offer card's business.

// The coloured flag an offer carries (`Nabidky.FlagID`).
enum class TOfferFlag : int { None = 0, Red = 1, Green = 2, Blue = 3, Grey = 4, Yellow = 5, Purple = 6 };

// What the list is opened for. Browsing, the one use any caller has, lets a double click and Enter
// open the current offer; the number is the window's stored mode.
enum class TOfferListMode : int { Browse = 0 };

// The modal result that asks the caller to open the list again with archived offers shown.
inline constexpr int kOfferListShowArchived = -999;
// The modal result of "Zavřít".
inline constexpr int kOfferListClosed = ModalCode(TModalResult::mrCancel);

inline constexpr const char* kOfferListCaption = "Seznam nabídek";
inline constexpr const char* kOfferListLoading = "Načítám seznam Nabídek\rprosím čekejte...";
inline constexpr const char* kConfirmDeleteOne =
    "Vyjmutí dokladu je nevratná operace. Opravdu chcete pokračovat ?";
inline constexpr const char* kConfirmDeleteMarked =
    "Varování: chystáte se smazat několik záznamů najednou!\r\rVyjmutí dokladu je nevratná operace - opravdu "
    "chcete pokračovat a nenávratně smazat označené doklady?";
inline constexpr const char* kDeletingOffers = "Mazání dokladů\rprosím čekejte...";
inline constexpr const char* kLockedOfferCannotBeDeleted = "Uzamčený doklad není možné smazat.";
inline constexpr const char* kSettingLocks = "Nastavení zámků";
inline constexpr const char* kSettingFlags = "Nastavení vlajek";
inline constexpr const char* kShowArchivedCaption = "Znovu zobrazit seznam nabídek včetně archivovaných";
inline constexpr const char* kClearArchiveCaption = "Zrušit příznak archivace u označených dokladů";
inline constexpr const char* kConfirmArchiveMarked =
    "Opravdu chcete označené doklady přesunout do archivu (tzn. nezobrazovat v seznamu nabídek)?%1Pozn.: "
    "budete-li chtít v budoucnu archivované doklady znovu zviditelnit, zvolte z menu \"%2\".";
inline constexpr const char* kArchiving = "Probíhá archivace";
inline constexpr const char* kClearingArchive = "Probíhá zrušení archivace";
inline constexpr const char* kCommentTitle = "                  Komentář k nabídce %1";
inline constexpr const char* kFindHint = "vyhledávací políčko zavřete klávesou Tab";
// A flag, lock or archive mark that could not be written is not passed over in silence.
inline constexpr const char* kOfferFieldNotSaved =
    "Při ukládání záznamu došlo k chybě: metoda \"Execute\" tabulky %1 selhala.";

class TfrmNabidky : public TVnDialog {
    Q_OBJECT
public:
    explicit TfrmNabidky(QWidget* parent = nullptr);
    ~TfrmNabidky() override;

    // The one list of the run: made at start-up, or on first use where start-up did not run.
    static TfrmNabidky* Instance();
    static TfrmNabidky* Existing();

    TADOQuery& List() const;

    TDataSource dsNabidky;
    TVnDBGrid* grNabidky = nullptr;
    QPushButton* btnStorno = nullptr;
    QPushButton* btnPridat = nullptr;
    QPushButton* btnOpravit = nullptr;
    QPushButton* btnKopirovat = nullptr;
    QPushButton* btnVyjmout = nullptr;
    QPushButton* btnObnovit = nullptr;
    QPushButton* btnFiltr = nullptr;
    QPushButton* btnTisk = nullptr;
    QPushButton* btnOstatni = nullptr;
    QPushButton* btnNapoveda = nullptr;
    QCheckBox* chckLegenda = nullptr;
    QFrame* panLegenda = nullptr;
    QLabel* imgKomentarLegenda = nullptr;
    QLabel* imgZamekLegenda = nullptr;
    QLabel* imgVlajkaLegenda = nullptr;

    QMenu* pmOstatni = nullptr;
    QAction* acSoucet = nullptr;
    QAction* acExportXml = nullptr;
    QAction* acHistorieAkci = nullptr;
    QAction* acPrehledoveSestavy = nullptr;
    QMenu* mnuArchivace = nullptr;
    QAction* acArchivovatStarsi = nullptr;
    QAction* acArchivovatOznacene = nullptr;
    QAction* acZrusitArchivaci = nullptr;
    QAction* acZobrazitArchivovane = nullptr;
    QAction* acUzamknout = nullptr;
    QAction* acOdemknout = nullptr;
    QAction* acKomentar = nullptr;

    QMenu* pmNabidky = nullptr;
    std::array<QAction*, 6> pmVlajky{};
    QAction* pmVymazatVlajku = nullptr;
    QAction* pmUzamknout = nullptr;
    QAction* pmOdemknout = nullptr;
    QAction* pmKomentar = nullptr;

    QFrame* panNabidkyFind = nullptr;
    QLineEdit* edtNabidkyFind = nullptr;
    QLabel* lblNabidkyFindHint = nullptr;

    QFrame* panCommentPanel = nullptr;
    QLabel* lblCommentTitle = nullptr;
    QPlainTextEdit* memComment = nullptr;
    QPushButton* btnCommentEdit = nullptr;

    // The filter window of the current opening: made at its first use, released at closing, so that
    // no choice survives a reopening.
    std::unique_ptr<TfrmNabFiltr> frmNabFiltr;
    TfrmNabFiltr& FilterWindow();

    [[nodiscard]] bool ShowArchived() const { return showArchived_; }
    void SetShowArchived(bool value) { showArchived_ = value; }
    [[nodiscard]] TOfferListMode Mode() const { return mode_; }
    void SetMode(TOfferListMode value) { mode_ = value; }
    [[nodiscard]] int CommentRow() const { return commentRow_; }

    void UpdateOfferListButtons();
    // Writes one column on the marked offers, or on the current one when none is marked.
    void SetMarkedOffersField(const QString& fieldName, const QVariant& value, bool clearMarks,
                              const QString& workingText);
    // False when the column could not be written on the current offer.
    [[nodiscard]] bool SetOfferField(const QString& fieldName, const QVariant& value);
    void ShowOfferListLegend(bool visible);
    void btnVyjmoutClick();
    void btnObnovitClick();
    // The title click of a sortable column.
    void SortByColumn(TColumn* column);
    // Opens the find strip with the typed character.
    void OpenFind(QChar typed);
    void CloseFind();
    // The comment panel for the pointer at the grid's client point.
    void TrackComment(int x, int y);
    // The archive entries and the comment of the "Ostatní" menu.
    void ArchiveOlderOffers();
    void ArchiveMarkedOffers();
    void EditCurrentComment();
    void EditComment(int offerId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void BuildLegend(QWidget* parent);
    void BuildFindStrip(QWidget* parent);
    void BuildCommentPanel();
    void DrawOfferCell(QPainter& canvas, const TRect& rect, int dataColumn, TColumn* column,
                       TGridDrawState state);
    void Guarded(QPushButton* button, const std::function<void()>& action);
    void OpenOffer(bool isNew, bool isCopy);
    void ShowHistory();
    [[nodiscard]] bool DeleteOne(int id);

    // The list's fields a cell is drawn from, looked up again only when the list has new fields:
    // every cell of every painted row reads them.
    struct TDrawFields {
        uint64_t Version = 0;
        TField* State = nullptr;
        TField* ValidTo = nullptr;
        TField* Archived = nullptr;
        TField* Comment = nullptr;
        TField* Flag = nullptr;
        TField* Lock = nullptr;
    };
    const TDrawFields& DrawFields();

    TImageList ilMain;
    TDrawFields drawFields_;
    bool showArchived_ = false;
    TOfferListMode mode_ = TOfferListMode::Browse;
    int commentRow_ = -1;
    int commentOfferID_ = 0;
    bool inHandler_ = false;
};

// The offer list, modal. Answers the modal
// result: -1 without the right, kOfferListShowArchived when the user asked for archived offers.
[[nodiscard]] int OpenOfferList(TOfferListMode mode, bool closeAfter, bool showArchived);

// Rebuilds the list's query and puts it where the user left it, as every opening does before the
// window shows.
void PrepareOfferList(TfrmNabidky& window, TOfferListMode mode, bool showArchived);

// The list query's text for the current user: archived offers left out unless asked for, then
// the user's creator prefilter.
QString OfferListSql(bool showArchived);

// What print, XML export and e-mail get of the offer list: the offer reports narrowed by filter
// ("TypSest=1" after a new offer), the current offer or the marked ones, and the e-mail and sent
// mark of the current offer.
TPrintSource OfferListPrintSource(const QString& filter = QString());

// Refills the offer-list report (`mtSeznamNab` with its one-row header `mtHlavNab` of the offer
// print tables) from the offer list: the marked offers, or every listed one when none is marked,
// with their sums in the header row.
void BuildOfferListPrintData();

// Offers to mark the current offer as sent once it was printed or handed to the mail program. -1
// when the question was not asked because of the user's rights or the offer's lock (locked flag,
// or the offer open elsewhere); 0 otherwise. The state is changed under the offer's record lock: a
// card open on another station would otherwise write its own state back over it.
int MarkOfferSent();

inline constexpr const char* kMarkSentQuestion =
    "Chcete nabídku %1 označit příznakem \"odeslaná (čekáme na vyjádření odběratele)\" ?";
