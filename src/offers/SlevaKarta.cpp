// The bulk price dialog of the offer card and the routine that applies its choice to the items.

#include "offers/SlevaKarta.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/FirmSettings.h"
#include "core/Informace.h"
#include "core/Login.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/ValueLimits.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/PolozkaNab.h"
#include "offers/UpravaCeny.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/text/Currency.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

namespace {

// The words of a bulk kind: its name (in the genitive), the accusative, and the item's existing value
// in the dative, whose adjective follows the noun's gender ("stávající slevě", "stávajícímu rabatu").
// A percentage of the VAT rate is "procento", a neuter noun.
struct TBulkWords {
    const char* name;
    const char* accusative;
    const char* existing;
};
const std::array<TBulkWords, 4> kWords{{
    {"slevy", "slevu", "stávající slevě"},
    {"marže", "marži", "stávající marži"},
    {"rabatu", "rabat", "stávajícímu rabatu"},
    {"% sazby DPH", "% sazby DPH", "stávajícímu % sazby DPH"},
}};

// The gate's kind of a value that is a share of a whole: a discount or a rabat up to the whole
// price, a VAT rate from none to the whole base. A margin has no whole.
std::optional<TValueKind> ShareKindOf(TBulkKind kind) {
    switch (kind) {
        case TBulkKind::Discount:
            return TValueKind::Discount;
        case TBulkKind::Rabat:
            return TValueKind::Rabat;
        case TBulkKind::VatRate:
            return TValueKind::VatRate;
        case TBulkKind::Margin:
            break;
    }
    return std::nullopt;
}

const char* const kDiscountPastWhole = "Sleva položky „%1“ by byla vyšší než 100 %. Změna nebyla provedena.";
const char* const kRabatPastWhole = "Rabat položky „%1“ by byl vyšší než 100 %. Změna nebyla provedena.";
const char* const kBulkNotMade = " Změna nebyla provedena.";

const char* const kBulkHelp =
    "Změna se provede pouze na označených položkách (pokud není označena žádná položka, tak na všech "
    "položkách). Uzamčené položky jsou ignorovány.";

const char* ColumnOf(TBulkKind kind) {
    switch (kind) {
        case TBulkKind::Discount:
            return "Sleva";
        case TBulkKind::Margin:
            return "Marze";
        case TBulkKind::Rabat:
            return "Rabat";
        case TBulkKind::VatRate:
            break;
    }
    return "SazbaDPH";
}

// The batch recalculation that follows the changed column: a discount keeps the sale price, a margin
// or rabat recomputes it from the purchase price, a VAT rate keeps it in its price type.
TItemBatchKind BatchKindOf(TBulkKind kind) {
    switch (kind) {
        case TBulkKind::Margin:
            return TItemBatchKind::FromMargin;
        case TBulkKind::Rabat:
            return TItemBatchKind::FromRabat;
        case TBulkKind::Discount:
        case TBulkKind::VatRate:
            break;
    }
    return TItemBatchKind::KeepSalePrice;
}

bool IsLockedOrNotPriced(TDataSet& items) {
    return items.FieldByName("IgnorHr")->AsBoolean() || items.FieldByName("Nadpisova")->AsBoolean() ||
           items.FieldByName("Textova")->AsBoolean();
}

// The marks of the card's item grid, counted once before a walk.
std::vector<TBookmark> CardMarks() {
    TfrmNabidkaKart* card = TfrmNabidkaKart::Existing();
    return card ? MarkedBookmarks(card->grPolozky->MarkedRows()) : std::vector<TBookmark>();
}

// The taken rows as they were before a bulk change, to put back when the change cannot be made
// whole: an offer is never left half changed.
class TRowsBefore {
public:
    explicit TRowsBefore(TMemTable& items) : items_(items) {}
    void Keep(const TBookmark& row) {
        QVariantList values;
        for (int i = 0; i < items_.FieldCount(); ++i) values << items_.Fields()[i]->Value();
        rows_.emplace_back(row, values);
    }
    void PutBack() {
        for (const auto& [row, values] : rows_) {
            items_.GotoBookmark(row);
            items_.Edit();
            for (int i = 0; i < items_.FieldCount(); ++i) items_.Fields()[i]->SetValue(values[i]);
            items_.Post();
        }
    }

private:
    TMemTable& items_;
    std::vector<std::pair<TBookmark, QVariantList>> rows_;
};

}  // namespace

// ---- the bulk dialog
// ----------------------------------------------------------------------------------

TfrmSlevaKarta::TfrmSlevaKarta(TBulkKind kind, QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmSlevaKarta");
    const TBulkWords& words = kWords.at(static_cast<size_t>(kind) - 1);
    setWindowTitle(QString::fromUtf8("Hromadné nastavení ") + QString::fromUtf8(words.name));
    auto* layout = new QVBoxLayout(this);
    lblHodnota = new QLabel(QString::fromUtf8("Zadejte výši ") + QString::fromUtf8(words.name), this);
    lblHodnota->setObjectName("lblHodnota");
    curHodnota = NumberEntry(this, "curHodnota", 2);
    curHodnota->SetValue(0);
    // A discount or a rabat past the whole price, or a VAT rate past the whole base, is no value of
    // an item.
    if (const std::optional<TValueKind> share = ShareKindOf(kind)) LimitField(*curHodnota, *share);
    curHodnota->installEventFilter(this);
    auto* value = new QHBoxLayout;
    value->addWidget(lblHodnota);
    value->addWidget(curHodnota);
    btnKalkulacka = AddCalculatorButton(this, nullptr);
    value->addWidget(btnKalkulacka);
    layout->addLayout(value);

    rgVolba = new QGroupBox(this);
    rgVolba->setObjectName("rgVolba");
    auto* choices = new QVBoxLayout(rgVolba);
    const QString accusative = QString::fromUtf8(words.accusative);
    rbNastavit = new QRadioButton(accusative + QString::fromUtf8(" nastavit na položky jednotně"), rgVolba);
    rbPricist = new QRadioButton(accusative + QString::fromUtf8(" připočíst ke ") +
                                     QString::fromUtf8(words.existing) + QString::fromUtf8(" na položkách"),
                                 rgVolba);
    rbVynulovat = new QRadioButton(
        QString::fromUtf8("vynulovat ") + accusative + QString::fromUtf8(" na položkách"), rgVolba);
    rbNastavit->setObjectName("rbNastavit");
    rbPricist->setObjectName("rbPricist");
    rbVynulovat->setObjectName("rbVynulovat");
    for (QRadioButton* b : {rbNastavit, rbPricist, rbVynulovat}) {
        choices->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this] { UpdateValueState(); });
    }
    rbNastavit->setChecked(true);
    // A VAT rate is only ever set.
    rgVolba->setVisible(kind != TBulkKind::VatRate);
    layout->addWidget(rgVolba);

    auto* help = new QLabel(QString::fromUtf8(kBulkHelp), this);
    help->setWordWrap(true);
    layout->addWidget(help);

    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    AddPurchasePriceAction(this);
    UpdateValueState();
    curHodnota->setFocus();
}

TBulkMode TfrmSlevaKarta::Mode() const {
    if (!rgVolba->isHidden()) {
        if (rbVynulovat->isChecked()) return TBulkMode::Zero;
        if (rbPricist->isChecked()) return TBulkMode::Add;
    }
    return TBulkMode::Set;
}

void TfrmSlevaKarta::UpdateValueState() { curHodnota->setEnabled(!rbVynulovat->isChecked()); }

bool TfrmSlevaKarta::eventFilter(QObject* watched, QEvent* event) {
    if (watched == curHodnota) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The arrows step the value by one, as the spin of the field does.
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                curHodnota->StepBy(key->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            QTimer::singleShot(0, curHodnota, [this] { curHodnota->selectAll(); });
        }
    }
    return TVnDialog::eventFilter(watched, event);
}

std::optional<TBulkMode> ShowBulkPriceDialog(TBulkKind kind, long double& value) {
    // A margin or rabat set in bulk shows the purchase prices back, from whatever window it is asked.
    if ((kind == TBulkKind::Margin || kind == TBulkKind::Rabat) &&
        !Session().CurrentUser.SeesPurchasePrices()) {
        TUser::ShowNoRightsMessage();
        value = 0;
        return std::nullopt;
    }
    TfrmSlevaKarta window(kind);
    const bool ok = window.exec() == QDialog::Accepted;
    value = window.curHodnota->Value();
    if (!ok) return std::nullopt;
    return window.Mode();
}

// ---- applying a bulk change
// ---------------------------------------------------------------------------

int ApplyBulkPriceChange(TBulkMode bulkMode, TBulkKind bulkKind, long double value) {
    TInformation info;
    info->AddLine(QString::fromUtf8(kBulkRefusedHeading));
    info->AddLine(QString());
    if (bulkMode == TBulkMode::Zero && bulkKind == TBulkKind::Margin &&
        !AskQuestion(QString::fromUtf8(kZeroMarginQuestion)))
        return -1;
    if (bulkMode == TBulkMode::Zero && bulkKind == TBulkKind::Rabat &&
        !AskQuestion(QString::fromUtf8(kZeroRabatQuestion)))
        return -1;
    TOfferDocument& doc = OfferCardData();
    TMemTable& items = doc.mtTmpPolozky;
    if (!items.Active() || items.IsEmpty()) return 0;
    const std::vector<TBookmark> markList = CardMarks();
    const QSet<TBookmark> marks(markList.begin(), markList.end());
    const TBookmark here = items.GetBookmark();
    const std::vector<TBookmark> rows = RowsInOrder(items);
    items.DisableControls();
    const char* column = ColumnOf(bulkKind);
    bool refused = false;
    // An item that would leave the range (or a discount past the whole price) stops the change, and
    // what was changed before it is put back.
    TRowsBefore before(items);
    QString stopped;
    // The totals are summed once, when the run has ended.
    const bool suppressed = doc.SuppressMarkSums;
    doc.SuppressMarkSums = true;
    {
        TOfferItemsRun run(doc, items);
        const TScopeGuard restoreMarkSums([&doc, suppressed] { doc.SuppressMarkSums = suppressed; });
        for (const TBookmark& row : rows) {
            items.GotoBookmark(row);
            if (!marks.isEmpty() && !marks.contains(row)) continue;
            if (IsLockedOrNotPriced(items)) continue;
            long double set = value;
            if (bulkMode == TBulkMode::Add) set = items.FieldByName(column)->AsFloat() + value;
            if (bulkMode == TBulkMode::Zero) set = 0;
            // Without a purchase price a margin or rabat would make the sale price zero.
            const bool needsPurchase = bulkKind == TBulkKind::Margin ||
                                       (bulkKind == TBulkKind::Rabat && bulkMode != TBulkMode::Zero);
            if (needsPurchase && items.FieldByName("NakCena")->AsFloat() == 0) {
                info->AddLine(QString::fromUtf8("• ") + items.FieldByName("Popis")->AsString());
                refused = true;
                continue;
            }
            // A discount or a rabat added to an item's own may take it past the whole price.
            const bool share = bulkKind == TBulkKind::Discount || bulkKind == TBulkKind::Rabat;
            if (share && NumberFault(*ShareKindOf(bulkKind), set)) {
                stopped =
                    QString::fromUtf8(bulkKind == TBulkKind::Discount ? kDiscountPastWhole : kRabatPastWhole)
                        .arg(items.FieldByName("Popis")->AsString());
                break;
            }
            before.Keep(row);
            // A VAT rate changes the line before the discount: the run's sums follow the row.
            run.WriteRow([&] { items.FieldByName(column)->SetAsFloat(static_cast<double>(set)); });
            try {
                EditOfferItem({.Batch = BatchKindOf(bulkKind)});
            } catch (const EAmountRange& e) {
                stopped = e.Text() + QString::fromUtf8(kBulkNotMade);
                break;
            }
        }
    }
    RecalcOfferTotals();
    if (stopped.isEmpty() && doc.Totals.PastRange)
        stopped = AmountRangeText(*doc.Totals.PastRange) + QString::fromUtf8(kBulkNotMade);
    if (!stopped.isEmpty()) {
        before.PutBack();
        RecalcOfferTotals();
    }
    items.GotoBookmark(here);
    items.EnableControls();
    if (!stopped.isEmpty()) {
        ShowError(stopped);
        return 0;
    }
    doc.Modified = true;
    if (refused) info->ShowModal();
    return 0;
}
