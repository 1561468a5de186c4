// The offer card's work with the price list: adding picked items, the offer's price level, the
// repricing of items from the current price list, the VAT rate of items and the bulk price buttons.
// Prices are computed only by the item card's calculators (EditOfferItem); this file decides which
// items go there and with what.

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <cmath>
#include <vector>

#include "core/FirmSettings.h"
#include "core/Informace.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "offers/ItemsImportFileParser.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaKart.h"
#include "offers/NabidkaSoucty.h"
#include "offers/PolozkaNab.h"
#include "offers/ReCalcDiscount.h"
#include "offers/SlevaKarta.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/Currency.h"
#include "platform/text/JetText.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"
#include "widgets/VnScopeGuard.h"

namespace {

QString Quoted(const QString& text) { return "\"" + text + "\""; }

// The columns repricing sets on an item before its recalculation.
const char* const kRepricedColumns[] = {"SazbaDPH", "NakCena", "ProdCena", "SDPH", "CenHladina"};

// The line of one item the repricing could not change.
QString ItemLine(TDataSet& items, const QString& tail) {
    return QString::fromUtf8("• ") + items.FieldByName("Popis")->AsString() + " (ID " +
           QString::number(items.FieldByName("CisloKarty")->AsInteger()) + tail;
}

// VAT rates are held at two decimals wherever they are typed.
bool SameRate(long double a, double b) { return std::fabs(static_cast<double>(a) - b) < 0.00005; }

}  // namespace

// ---- adding from the price list
// -----------------------------------------------------------------------

void TfrmNabidkaKart::btnPridatSklPolClick() {
    if (!btnPridatSklPol->isEnabled()) return;
    bool picked = false;
    if (!MainData().adqZasoby.Active())
        picked = ShowPriceList(TPriceListMode::Pick, false, TPriceListPhase::OpenShow) == TShowResult::Ok;
    else
        picked = PickFromPriceListAgain();
    if (!picked) {
        grPolozky->setFocus();
        return;
    }
    bool fromMarks = false;
    for (;;) {
        const bool showCard = !(FirmSettings().BulkAddMarkedItems && MarkedPriceListItems() > 0);
        EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .ShowCard = showCard});
        UnmarkPickedPriceListItem();
        if (MarkedPriceListItems() > 0) {
            if (!TakeOldestMarkedPriceListItem()) break;
            fromMarks = true;
            continue;
        }
        if (fromMarks || !PickFromPriceListAgain()) break;
    }
    UpdateOfferItemButtons();
    UpdateMarkLabel();
    grPolozky->setFocus();
}

// ---- the offer's price level
// --------------------------------------------------------------------------

QString TfrmNabidkaKart::LevelLine() const {
    const QString level = edtCenHlad->text();
    if (level.isEmpty()) return QString::fromUtf8(kLevelLineBase);
    return QString::fromUtf8(kLevelLineSet) + Quoted(level);
}

QString TfrmNabidkaKart::MarkLine() const {
    const int marked = grPolozky->MarkedRows().MarkCount();
    if (marked > 0) return QString::fromUtf8(kMarkLineMarked).arg(marked);
    return QString::fromUtf8(kMarkLineNone);
}

namespace {
QString LevelQuestion(const QString& levelLine) {
    return QString::fromUtf8(kLevelQuestionHead) + levelLine + "\r\r" + QString::fromUtf8(kAllItemsLine) +
           "\r\r\r" + QString::fromUtf8(kContinueQuestion);
}
}  // namespace

void TfrmNabidkaKart::btnVyberCenHladClick() {
    TADOQuery& levels = MainData().adqCenHlad;
    const bool chosen = ShowPriceLevelList(TListUse::Pick, QString(), false, false) == TShowResult::Ok &&
                        levels.Active() && !levels.IsEmpty();
    if (chosen) {
        document_->OfferPriceLevel = levels.FieldByName("Zkratka")->AsString();
        edtCenHlad->setText(document_->OfferPriceLevel);
    }
    levels.Close();
    if (chosen && AskQuestion(LevelQuestion(LevelLine()))) UpdateItemPricesFromPriceList(false, true);
}

void TfrmNabidkaKart::btnZrusCenHladClick() {
    document_->OfferPriceLevel.clear();
    edtCenHlad->clear();
    if (AskQuestion(QString::fromUtf8(kClearLevelQuestion))) UpdateItemPricesFromPriceList(false, true);
}

void TfrmNabidkaKart::chckCHzadresyClick() {
    SetModified();
    // New items from the price list take the level that applies now, before the card is confirmed.
    document_->Header.CenHladAdr = chckCHzadresy->isChecked();
    const QString before = edtCenHlad->text();
    ShowOfferPriceLevel();
    if (edtCenHlad->text() != before && AskQuestion(LevelQuestion(LevelLine())))
        UpdateItemPricesFromPriceList(false, true);
}

void TfrmNabidkaKart::acNastavitHladinuClick() {
    const QString question = QString::fromUtf8(kSetLevelQuestionHead) + LevelLine() + "\r\r" + MarkLine() +
                             "\r\r\r" + QString::fromUtf8(kContinueQuestion);
    if (AskQuestion(question)) UpdateItemPricesFromPriceList(false, false);
}

void TfrmNabidkaKart::acAktualizovatCenyClick() {
    const QString question = QString::fromUtf8(kUpdatePricesQuestionHead) + MarkLine() + "\r\r\r" +
                             QString::fromUtf8(kContinueQuestion);
    if (AskQuestion(question)) UpdateItemPricesFromPriceList(true, false);
}

// ---- repricing from the price list
// --------------------------------------------------------------------

void TfrmNabidkaKart::UpdateItemPricesFromPriceList(bool keepItemLevels, bool ignoreMarks) {
    TMemTable& items = Items();
    if (items.IsEmpty()) return;
    TBookmarkList& marks = grPolozky->MarkedRows();
    QStringList savedMarks;
    if (ignoreMarks) {
        marks.SaveMarks(savedMarks);
        marks.ClearMarks();
    }
    const std::vector<TBookmark> markList = MarkedBookmarks(marks);
    const QSet<TBookmark> taken(markList.begin(), markList.end());
    const bool useMarks = !taken.isEmpty();

    QStringList lines{QString::fromUtf8(kRepriceHeading), QString()};
    const int headingLines = lines.size();
    const TBookmark here = items.GetBookmark();
    const std::vector<TBookmark> rows = RowsInOrder(items);
    items.DisableControls();
    document_->SuppressMarkSums = true;
    // The totals are summed once, when the run has ended.
    TOfferItemsRun run(*document_, items);
    const QString offerLevel = edtCenHlad->text();
    TADOQuery& q = MainData().adqAgendaFree2;
    for (const TBookmark& row : rows) {
        items.GotoBookmark(row);
        ShowWorking(true, QString::fromUtf8(kRepriceWorking) + items.FieldByName("Popis")->AsString());
        if (useMarks && !taken.contains(row)) continue;
        const int card = items.FieldByName("CisloKarty")->AsInteger();
        if (card <= 0 || items.FieldByName("Nadpisova")->AsBoolean() ||
            items.FieldByName("Textova")->AsBoolean())
            continue;
        if (items.FieldByName("IgnorHr")->AsBoolean()) {
            lines << ItemLine(items, QString::fromUtf8(kRepriceLocked));
            continue;
        }
        const QString level = keepItemLevels ? items.FieldByName("CenHladina")->AsString() : offerLevel;
        q.Close();
        q.SetSQL("SELECT * FROM Zasoby WHERE ID = :ID");
        q.Parameters().ParamByName("ID")->Value = card;
        q.Open();
        if (q.IsEmpty()) {
            lines << ItemLine(items, QString::fromUtf8(kRepriceGone));
            continue;
        }
        // A row whose recalculation did not finish holds prices that do not belong together;
        // the picker refuses it, and so does the repricing.
        if (q.FieldByName("Chyba")->AsBoolean()) {
            lines << ItemLine(items, QString::fromUtf8(kRepriceInError));
            continue;
        }
        LoadOfferItemPriceLevels(q, q.FieldByName("CenSkupina")->AsString());
        TMemTable& levels = OfferItemEditor().mtCenHlad;
        // The level the code names as a new item of the offer takes it: of two whose codes differ only
        // in letter case, the one of exactly this code; the item stores the level's own code.
        const int found = OfferItemLevelRow(level);
        if (found == 0) {
            lines << ItemLine(items,
                              ") - hladina " + Quoted(level) + QString::fromUtf8(kRepriceLevelMissing));
            continue;
        }
        levels.SetRecNo(found);
        const bool withVat = levels.FieldByName("SDPH")->AsBoolean();
        // An item whose new price would pass the largest amount keeps the price it had.
        QVariantList kept;
        for (const char* column : kRepricedColumns) kept << items.FieldByName(column)->Value();
        run.WriteRow([&] {
            items.FieldByName("SazbaDPH")->SetAsFloat(q.FieldByName("SazbaDPH")->AsFloat());
            if (keepItemLevels) items.FieldByName("NakCena")->SetAsFloat(q.FieldByName("NakCena")->AsFloat());
            items.FieldByName("ProdCena")
                ->SetAsFloat(levels.FieldByName(withVat ? "CenaSDPH" : "CenaBDPH")->AsFloat());
            items.FieldByName("SDPH")->SetAsBoolean(withVat);
            items.FieldByName("CenHladina")
                ->SetAsString(found > 1 ? levels.FieldByName("Zkratka")->AsString() : QString());
        });
        q.Close();
        try {
            EditOfferItem({.FromPriceList = true});
        } catch (const EAmountRange& e) {
            run.WriteRow([&] {
                for (int i = 0; i < kept.size(); ++i)
                    items.FieldByName(kRepricedColumns[i])->SetValue(kept[i]);
            });
            lines << ItemLine(items, ") - " + e.Text());
        }
    }
    q.Close();
    run.End();
    items.GotoBookmark(here);
    items.EnableControls();
    if (ignoreMarks) marks.LoadMarks(savedMarks);
    document_->SuppressMarkSums = false;
    document_->Modified = true;
    RecalcOfferTotals();
    ShowWorking(false);
    UpdateMarkLabel();
    if (lines.size() > headingLines) {
        ShowInformationLines(lines);
    }
}

// ---- VAT rate and bulk prices
// -------------------------------------------------------------------------

void TfrmNabidkaKart::acZmenitDPHClick() {
    for (;;) {
        long double value = 0;
        if (!ShowBulkPriceDialog(TBulkKind::VatRate, value)) return;
        const bool valid = value == 0 || SameRate(value, Session().OfferRateReduced) ||
                           SameRate(value, Session().OfferRateBasic) ||
                           SameRate(value, Session().OfferRateFurtherReduced);
        if (!valid) {
            ShowWarning(QString::fromUtf8(kInvalidVatRate));
            continue;
        }
        ApplyBulkPriceChange(TBulkMode::Set, TBulkKind::VatRate, value);
        SetModified();
        UpdateMarkLabel();
        return;
    }
}

void TfrmNabidkaKart::BulkPriceClick(TBulkKind kind) {
    long double value = 0;
    if (const std::optional<TBulkMode> mode = ShowBulkPriceDialog(kind, value))
        ApplyBulkPriceChange(*mode, kind, value);
    UpdateMarkLabel();
    grPolozky->setFocus();
}

void TfrmNabidkaKart::DopocitatSlevuClick() {
    TMemTable& items = Items();
    if (items.IsEmpty()) {
        ShowInformation(QString::fromUtf8(kDiscountNoItems));
        return;
    }
    bool withoutVat = LoadUserFlag(kDiscountWithoutVatSetting, true);
    TReCalcDiscount request;
    request.WithoutVat = withoutVat;
    request.Total =
        Currency::FromDouble(withoutVat ? document_->Totals.ZakladCelkem : document_->Totals.CelkemSDPH);
    if (!request.Execute()) return;
    withoutVat = request.WithoutVat;
    SaveUserSetting(kDiscountWithoutVatSetting, BoolToStoredText(withoutVat));

    ApplyBulkPriceChange(TBulkMode::Zero, TBulkKind::Discount, 0);
    const std::vector<TBookmark> marks = MarkedBookmarks(grPolozky->MarkedRows());
    const char* column = withoutVat ? "PCBDPHPOL" : "PCSDPHPOL";
    Currency fixed;
    Currency variable;
    const TBookmark here = items.GetBookmark();
    items.DisableControls();
    for (items.First(); !items.Eof(); items.Next()) {
        const Currency line = Currency::FromDouble(items.FieldByName(column)->AsFloat());
        const bool unmarked =
            !marks.empty() && std::find(marks.begin(), marks.end(), items.GetBookmark()) == marks.end();
        if (items.FieldByName("IgnorHr")->AsBoolean() || unmarked)
            fixed += line;
        else
            variable += line;
    }
    items.GotoBookmark(here);
    items.EnableControls();
    if (variable == Currency()) {
        ShowWarning(QString::fromUtf8(kDiscountNothingToDiscount));
        return;
    }
    const Currency rest = request.Total - fixed;
    if (rest <= Currency()) {
        ShowWarning(QString::fromUtf8(kDiscountBelowFixed));
        return;
    }
    ApplyBulkPriceChange(TBulkMode::Set, TBulkKind::Discount, UniformDiscount(rest, variable));
    SetModified();
    grPolozky->setFocus();
}

// ---- items by keys from a file
// -------------------------------------------------------------------------

void TfrmNabidkaKart::PridatPolozkyZeSouboruClick() {
    if (Session().CurrentUser.Cenik_AR >= TAccessLevel::NoAccess) {
        TUser::ShowNoRightsMessage();
        return;
    }
    TItemsImportFileParser parser;
    parser.LoadSettings();
    if (!parser.Execute()) return;
    parser.SaveSettings();
    AddItemsByKeys(parser.Pairs, parser.KeyFieldName());
}

namespace {

// The working window tells how far a run of many keys got every this many pairs, and reads then
// whether the user interrupted it: often enough to answer at once, rarely enough to cost nothing.
constexpr int kKeysProgressStep = 25;

// The price-list rows by the key column, read once for a whole run: a lookup per key reads the whole
// price list, which for thousands of keys over a large price list takes minutes. Keys are matched as
// the database compares the column's text, so a key finds here exactly the rows a lookup would.
class TPriceListKeys {
public:
    explicit TPriceListKeys(const QString& keyField) {
        TADOQuery& q = MainData().adqAgendaFree2;
        q.Close();
        q.SetSQL(QString("SELECT ID, %1 FROM Zasoby").arg(keyField));
        q.Open();
        const TField* id = q.FieldByName("ID");
        const TField* key = q.FieldByName(keyField);
        for (q.First(); !q.Eof(); q.Next())
            if (!key->IsNull()) ids_[JetSortKey(key->AsString())].push_back(id->AsInteger());
        q.Close();
    }
    // The IDs of the rows whose key equals this one.
    const std::vector<int>& Find(const QString& key) const {
        static const std::vector<int> kNone;
        const auto it = ids_.constFind(JetSortKey(key));
        return it == ids_.cend() ? kNone : *it;
    }

private:
    QHash<QByteArray, std::vector<int>> ids_;
};

// The working window over a run of many items, with its interrupt label named as the bulk windows'
// button; everything goes back as it was on every way out.
class TKeysProgress {
public:
    explicit TKeysProgress(int all) : all_(all) {}
    ~TKeysProgress() {
        if (!shown_) return;
        TfrmWorking* window = TfrmWorking::Instance();
        window->hide();
        window->lblPrerusit->setText(interruptText_);
    }
    TKeysProgress(const TKeysProgress&) = delete;
    TKeysProgress& operator=(const TKeysProgress&) = delete;

    // After each pair: true when the user asked to stop.
    bool Step(int done) {
        if (done % kKeysProgressStep != 0 || done >= all_) return false;
        TfrmWorking* window = TfrmWorking::Instance();
        if (!shown_) {
            shown_ = true;
            interruptText_ = window->lblPrerusit->text();
            window->lblPrerusit->setText(QString::fromUtf8(kImportInterrupt));
        }
        ShowWorking(true, QString::fromUtf8(kImportProgress).arg(done).arg(all_), true);
        return Session().WorkingCancelled;
    }

private:
    int all_;
    bool shown_ = false;
    QString interruptText_;
};

}  // namespace

void TfrmNabidkaKart::AddItemsByKeys(TMemTable& pairs, const QString& keyField) {
    // The lookups take the price list's item query over; an opening of the price list ends first.
    TADOQuery& zasoby = MainData().adqZasoby;
    if (zasoby.Active()) ShowPriceList(TPriceListMode::Pick, true, TPriceListPhase::CloseOnly);
    QStringList lines{QString::fromUtf8(kImportHeading)};
    const int headingLines = lines.size();
    const TPriceListKeys priceList(keyField);
    TMemTable& items = Items();
    const int all = pairs.RecordCount();
    Session().WorkingCancelled = false;
    {
        // The new items take the places after the current one, in the pairs' order. The items after it
        // move down once by as many places as there are pairs, the new ones fill them in the table's
        // natural order, and the run numbers the items and sums them once at its end, whichever way it
        // ends: so each item costs the same however many the offer holds.
        const int current = items.IsEmpty() ? 0 : items.FieldByName("Poradi")->AsInteger();
        items.DisableControls();
        // Numbered and summed once the run has ended (its guard goes first).
        const TScopeGuard finish([&] {
            RenumberOfferItems();
            RecalcOfferTotals();
            items.EnableControls();
        });
        TOfferItemsRun run(*document_, items);
        if (!items.IsEmpty()) {
            const TBookmark here = items.GetBookmark();
            for (items.First(); !items.Eof(); items.Next()) {
                const int order = items.FieldByName("Poradi")->AsInteger();
                if (order <= current) continue;
                items.Edit();
                items.FieldByName("Poradi")->SetAsInteger(order + all);
                items.Post();
            }
            items.GotoBookmark(here);
        }
        zasoby.Close();
        zasoby.SetSQL("SELECT * FROM Zasoby WHERE ID = :ID");
        const auto add = [&](int n, const QString& key, double quantity) {
            bool skip = false;
            if (key.trimmed().isEmpty()) {
                lines << QString::fromUtf8(kImportEmptyKey).arg(n);
                skip = true;
            }
            if (quantity <= 0) {
                lines << QString::fromUtf8(kImportBadCount).arg(n);
                skip = true;
            }
            if (skip) return;
            const std::vector<int>& found = priceList.Find(key);
            if (found.size() > 1) {
                lines << QString::fromUtf8(kImportAmbiguous).arg(n).arg(key);
                return;
            }
            if (!found.empty()) {
                zasoby.Close();
                zasoby.Parameters().ParamByName("ID")->Value = found.front();
                zasoby.Open();
            }
            // A row deleted since the keys were read is not found either.
            if (found.empty() || zasoby.IsEmpty()) {
                lines << QString::fromUtf8(kImportNotFound).arg(n).arg(key);
                return;
            }
            // The picker refuses an item whose recalculation did not finish, and so does the key list.
            if (zasoby.FieldByName("Chyba")->AsBoolean()) {
                lines << QString::fromUtf8(kImportInError).arg(n).arg(key);
                return;
            }
            // The item is priced with its quantity before it is written: a pair whose line, or the
            // offer's sums with it, would pass the largest amount leaves no row behind, and the run
            // goes on with the next pair.
            try {
                EditOfferItem({.Action = TItemAction::New, .FromPriceList = true, .Quantity = quantity});
            } catch (const EAmountRange& e) {
                lines << QString::fromUtf8(kImportPastRange).arg(n).arg(key) + e.Text();
            }
        };
        TKeysProgress progress(all);
        int n = 0;
        for (pairs.First(); !pairs.Eof(); pairs.Next()) {
            ++n;
            add(n, pairs.FieldByName("KeyValue")->AsString(), pairs.FieldByName("PocetMJValue")->AsFloat());
            if (progress.Step(n)) break;
        }
        zasoby.Close();
    }
    Session().WorkingCancelled = false;
    UpdateOfferItemButtons();
    UpdateMarkLabel();
    if (lines.size() > headingLines) {
        ShowInformationLines(lines);
    }
    grPolozky->setFocus();
}
