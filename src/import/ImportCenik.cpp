// The import of price-list items. The whole run is one transaction of the firm database: the
// items it writes are marked unfinished (Chyba, Znacka) until their prices are recalculated, and a
// run that does not come to its end -- cancelled, or stopped by an error in either phase -- is
// rolled back, so the price list is exactly as it was before: no item is deleted that only was
// updated, none keeps old values half overwritten, none stays marked unfinished. The transaction
// also makes the run fast: the engine writes the file once, not once per row. Since nobody outside
// the transaction sees a row before the run's end, a new item is priced as it is written instead
// of being written unfinished and again in phase II: the recalculation reads nothing but the values
// the row is written with, so the item ends exactly as phase II would have left it. Phase II
// recalculates the updated items, whose other columns are the stored ones.
#include <QHash>

#include "core/CommonUtils.h"
#include "core/Locks.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/Working.h"
#include "import/ImportRun.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Transaction.h"
#include "platform/text/Currency.h"
#include "platform/text/OleDate.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/PriceListApi.h"

namespace {

// The widths of the text columns of Zasoby, in characters.
constexpr int kPopisWidth = 50;
constexpr int kKatalogWidth = 20;
constexpr int kBarCodeWidth = 20;
constexpr int kTextMJWidth = 10;
constexpr int kObrazekWidth = 30;
constexpr int kPLUWidth = 6;
constexpr int kZkratkaWidth = 20;
constexpr int kCenSkupinaWidth = 10;
constexpr int kIdentifWidth = 255;

// The columns of a new item, in the order of the INSERT. A row's values go to the statements'
// parameters by these positions, so no column is looked up by its name while the rows run.
enum TInsertColumn : int {
    icSklad,
    icSkupina,
    icPopis,
    icKatalog,
    icBarCode,
    icPoznamka,
    icTextMJ,
    icPLU,
    icZkratka,
    icCenSkupina,
    icIdentif,
    icCenHlad1,
    icCenHlad2,
    icCenHlad3,
    icDostupnost,
    icObrazek,
    icNakCena,
    icPrCenaSDPH,
    icPrCenaBDPH,
    icSazbaDPH,
    icZaok,
    icMarze,
    icRabat,
    icTypHodnoty,
    icPrCenaSDPH1,
    icPrCenaBDPH1,
    icSDPH1,
    icPrCenaSDPH2,
    icPrCenaBDPH2,
    icSDPH2,
    icPrCenaSDPH3,
    icPrCenaBDPH3,
    icSDPH3,
    icSDPH,
    icNakladova,
    icPrepocitat,
    icChyba,
    icZnacka,
    icRepID
};
const char* const kInsertColumns[] = {
    "Sklad",       "Skupina", "Popis",       "Katalog",     "BarCode",     "Poznamka", "TextMJ",
    "PLU",         "Zkratka", "CenSkupina",  "Identif",     "CenHlad1",    "CenHlad2", "CenHlad3",
    "Dostupnost",  "Obrazek", "NakCena",     "PrCenaSDPH",  "PrCenaBDPH",  "SazbaDPH", "Zaok",
    "Marze",       "Rabat",   "TypHodnoty",  "PrCenaSDPH1", "PrCenaBDPH1", "SDPH1",    "PrCenaSDPH2",
    "PrCenaBDPH2", "SDPH2",   "PrCenaSDPH3", "PrCenaBDPH3", "SDPH3",       "SDPH",     "Nakladova",
    "Prepocitat",  "Chyba",   "Znacka",      "RepID"};
constexpr int kInsertColumnCount = static_cast<int>(std::size(kInsertColumns));
static_assert(kInsertColumnCount == 39 && icRepID == kInsertColumnCount - 1);

// The text fields with their columns and widths; 0 keeps the whole text (a memo).
struct TTextField {
    int field;
    const char* column;
    int width;
    int insert;  // TInsertColumn
    TTextKind kind = TTextKind::Line;
};
constexpr TTextField kTextFields[] = {{ifPopis, "Popis", kPopisWidth, icPopis},
                                      {ifKatalog, "Katalog", kKatalogWidth, icKatalog},
                                      {ifBarCode, "BarCode", kBarCodeWidth, icBarCode},
                                      {ifPoznamka, "Poznamka", 0, icPoznamka, TTextKind::Memo},
                                      {ifTextMJ, "TextMJ", kTextMJWidth, icTextMJ},
                                      {ifObrazek, "Obrazek", kObrazekWidth, icObrazek},
                                      {ifPLU, "PLU", kPLUWidth, icPLU},
                                      {ifZkratka, "Zkratka", kZkratkaWidth, icZkratka}};

// What a new item holds before the imported fields and settings replace some of it; the sheet,
// the group and the key are the run's and the row's own.
std::vector<QVariant> NewItemDefaults() {
    std::vector<QVariant> values(kInsertColumnCount);
    for (int text : {icPopis, icKatalog, icBarCode, icPoznamka, icTextMJ, icPLU, icZkratka, icCenSkupina,
                     icIdentif, icCenHlad1, icCenHlad2, icCenHlad3, icDostupnost, icObrazek})
        values[text] = QString();
    for (int number : {icNakCena, icPrCenaSDPH, icPrCenaBDPH, icSazbaDPH, icMarze, icRabat, icPrCenaSDPH1,
                       icPrCenaBDPH1, icPrCenaSDPH2, icPrCenaBDPH2, icPrCenaSDPH3, icPrCenaBDPH3})
        values[number] = 0.0;
    for (int integer : {icZaok, icTypHodnoty}) values[integer] = 0;
    for (int flag : {icSDPH1, icSDPH2, icSDPH3, icSDPH, icNakladova, icPrepocitat}) values[flag] = false;
    return values;
}

// The parameter of a column in the row of a batch of new items.
QString InsertParamName(int slot, const QString& column) {
    return QLatin1Char('r') + QString::number(slot) + QLatin1Char('_') + column;
}
QString InsertParamName(int slot, const char* column) {
    return InsertParamName(slot, QString::fromLatin1(column));
}

// The statement that writes the given number of new items at once. A conflict ends the whole
// transaction instead of just the statement: the run is one transaction, and a write that fails
// rolls all of it back anyway. A statement that may end alone and writes several rows makes the
// engine keep a journal of its own, in a temporary file, of every page it changes.
QString InsertSql(int rows) {
    QStringList columns;
    for (const char* c : kInsertColumns) columns << QString::fromLatin1(c);
    QStringList values;
    for (int slot = 0; slot < rows; ++slot) {
        QStringList params;
        for (const QString& c : columns) params << ":" + InsertParamName(slot, c);
        values << "(" + params.join(", ") + ")";
    }
    return "INSERT OR ROLLBACK INTO Zasoby (" + columns.join(", ") + ") VALUES " + values.join(", ");
}

// The column a reference field matches, by its RefField value.
QString RefColumn(const QString& refField) {
    static const std::pair<const char*, const char*> kColumns[] = {{"KATALOG", "Katalog"},
                                                                   {"BARCODE", "BarCode"},
                                                                   {"PLU", "PLU"},
                                                                   {"ZKRATKA", "Zkratka"},
                                                                   {"POPIS", "Popis"}};
    for (const auto& [value, column] : kColumns)
        if (refField == QLatin1String(value)) return QString::fromLatin1(column);
    return QString();
}

// A prepared statement of the run: the text is parsed once, each row only sets its values.
class TRunStatement {
public:
    explicit TRunStatement(const QString& sql) {
        command_.Connection = &MainData().ADOConAgenda;
        command_.SetCommandText(sql);
    }
    // The parameter of a name, found once per run rather than once per row.
    TParameter* Param(const QString& name) { return command_.Parameters.ParamByName(name); }
    // Null when the statement has no such parameter.
    TParameter* Find(const QString& name) { return command_.Parameters.FindParam(name); }
    int Execute() { return command_.Execute(); }

private:
    TADOCommand command_;
};

class TItemImportRun {
public:
    TItemImportRun(const TImportDefinition& def, IImportProtocol& protocol)
        : def_(def), protocol_(protocol) {}
    int Run();

private:
    void Line(const QString& text, TProtocolKind kind = TProtocolKind::Plain) {
        protocol_.AddProtocolLine(text, kind);
    }
    void Line(const char* text, TProtocolKind kind = TProtocolKind::Plain) {
        Line(QString::fromUtf8(text), kind);
    }
    // A write the database refused, in red in the protocol.
    void SaveRefused(const std::exception& e) {
        Line(QString::fromUtf8(kRunSaveError) + ErrorCauseText(e), TProtocolKind::Red);
    }
    bool Matching() const { return def_.Porovnavat; }
    bool CreatesNew() const { return !def_.Porovnavat || def_.CheckNovaPolozka; }
    bool SettingsOnUpdate() const { return !def_.CheckNastavNaNove; }
    // Whether a row writes the kind of the recalculation: a new item's always, a stored one's where
    // the user may choose it. A user who may only switch the recalculation off leaves the kind as
    // the item stores it.
    bool WritesKind(bool isNew) const {
        return def_.CheckPrepocitat && (isNew || (SettingsOnUpdate() && MayPriceFromPurchasePrices()));
    }
    // Tells in the protocol that the user lacks the purchase-price right for what `lead` names.
    void RightRefused(const QString& lead, const TPurchasePricing& pricing);
    bool CheckTargets();
    void LoadSearchedItems();
    void WriteHeader(int count);
    QString UpdateSql() const;
    // One source row; false ends the run with the result in result_.
    bool ImportRow(int row);
    struct TSearchedItem;
    // Whether the row may bring its item (stored as `stored`, null for a new one, whose settings
    // stand in params) under the definition's price group; false ends the run after the protocol
    // names the row and the right.
    bool GroupMoveTaken(int row, const TSearchedItem* stored, TParameter* const* params);
    void PriceNewItem(int slot);
    // Writes the rows of the batch filled in so far; false ends the run with the result in result_.
    bool WriteNewItems();
    bool PhaseTwo();

    const TImportDefinition& def_;
    IImportProtocol& protocol_;
    TDefinitionNames names_;
    TImportDefinition resolved_;
    std::unique_ptr<TImportRows> rows_;
    TDateTime runTime_ = 0;
    int result_ = 0;
    // A message for the user that waits until the run's transaction is undone.
    QString untold_;
    int added_ = 0, updated_ = 0;
    // The searched items: the reference value (case folded) of each, first item first.
    QHash<QString, int> searched_;
    // What the row of a searched item needs of it besides the imported values.
    struct TSearchedItem {
        int id;
        double rate;  // SazbaDPH
        int zaok;
        bool sdph;
        QString group;  // CenSkupina
        TItemPricing own;
    };
    std::vector<TSearchedItem> searchedItems_;
    // New items are written kBatchRows at a time, by one statement with a set of parameters per
    // row: a statement's own work (opening the table, the counter of its keys, ending) then comes
    // once per batch instead of once per row, where it was a third of the engine's work. Larger
    // batches spare little more and cost more to prepare.
    static constexpr int kBatchRows = 8;
    std::unique_ptr<TRunStatement> insert_, insertOne_, update_;
    int pending_ = 0;  // rows of the batch filled in and not yet written
    // The statements' parameters by column of kInsertColumns (null where the UPDATE has none); the
    // INSERT's of each row of the batch one after another.
    std::vector<TParameter*> insertParams_, insertOneParams_, updateParams_;
    TParameter* updateId_ = nullptr;
    // The INSERT's parameters of the columns the recalculation saves, in its order, per row of the
    // batch.
    std::vector<TParameter*> savedParams_;
    std::unique_ptr<TItemRecalcRun> recalc_;
    // The definition's price group as the items store it, and what bringing them under it does.
    QString groupCode_;
    std::unique_ptr<TPriceGroupMove> groupMove_;
    // What every new item starts from.
    const std::vector<QVariant> newItem_ = NewItemDefaults();
};

void TItemImportRun::RightRefused(const QString& lead, const TPurchasePricing& pricing) {
    for (const QString& line : PurchasePricingRefusal(pricing.Reason()).split('\r'))
        Line(lead + line, TProtocolKind::Red);
}

bool TItemImportRun::CheckTargets() {
    // A setting the run reads that holds a value no box offers would be read as some other value.
    if (const TImportChoiceFault* fault = UsedChoiceFault(def_)) {
        Line(QString::fromUtf8(kItemRunRefused) + ImportChoiceFault(fault->Choice, fault->Value),
             TProtocolKind::Red);
        return false;
    }
    // Refused before anything is read or written, the reason and the right needed in the protocol.
    if (const TPurchasePricing pricing = ImportPurchasePricing(def_);
        pricing.NeedsRight() && !MayPriceFromPurchasePrices()) {
        RightRefused(QString::fromUtf8(kItemRunRefused), pricing);
        return false;
    }
    resolved_ = def_;
    ResolveDefinitionRows(resolved_, names_);
    if (CreatesNew() && (resolved_.IDListu == 0 || resolved_.IDSkup == 0)) {
        Line(kItemRunNoTarget, TProtocolKind::Red);
        return false;
    }
    if (def_.CheckHledatPouzeV) {
        if (resolved_.IDListuHledatV == 0) {
            Line(kItemRunNoFilterSheet, TProtocolKind::Red);
            return false;
        }
        if (def_.CheckHledatVeSkup && resolved_.IDSkupHledatV == 0) {
            Line(kItemRunNoFilterGroup, TProtocolKind::Red);
            return false;
        }
    }
    return true;
}

void TItemImportRun::LoadSearchedItems() {
    TADOQuery& q = MainData().adqAgendaFree2;
    q.Close();
    QString sql = "SELECT * FROM Zasoby";
    if (def_.CheckHledatPouzeV) {
        if (def_.CheckHledatVeSkup)
            sql += " WHERE (Sklad = " + QString::number(resolved_.IDListuHledatV) +
                   ") AND (Skupina = " + QString::number(resolved_.IDSkupHledatV) + ")";
        else
            sql += " WHERE Sklad = " + QString::number(resolved_.IDListuHledatV);
    }
    q.SetSQL(sql);
    q.Open();
    const QString column = RefColumn(def_.RefField);
    TField* ref = column.isEmpty() ? nullptr : q.FieldByName(column);
    TField* id = q.FieldByName("ID");
    TField* rate = q.FieldByName("SazbaDPH");
    TField* zaok = q.FieldByName("Zaok");
    TField* sdph = q.FieldByName("SDPH");
    TField* group = q.FieldByName("CenSkupina");
    TField* prepocitat = q.FieldByName("Prepocitat");
    TField* typHodnoty = q.FieldByName("TypHodnoty");
    TField* marze = q.FieldByName("Marze");
    TField* rabat = q.FieldByName("Rabat");
    searchedItems_.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next()) {
        if (!ref) break;
        // Jet compares text without regard to letter case; the first item of a code wins.
        const QString key = ref->AsString().toCaseFolded();
        if (!searched_.contains(key)) searched_.insert(key, static_cast<int>(searchedItems_.size()));
        searchedItems_.push_back(
            {id->AsInteger(),
             rate->AsFloat(),
             zaok->AsInteger(),
             sdph->AsBoolean(),
             group->AsString(),
             {prepocitat->AsBoolean(), typHodnoty->AsInteger(), marze->AsFloat(), rabat->AsFloat()}});
    }
    q.Close();
}

void TItemImportRun::WriteHeader(int count) {
    protocol_.SetProgressMax(count);
    if (Matching()) {
        Line(QString::fromUtf8(kRunStartMatching) + ItemRefCaption(def_.RefField) +
             QString::fromUtf8(kRunStartMatchingSource) + def_.RefDBField + "]");
        if (def_.CheckHledatPouzeV) {
            Line(QString::fromUtf8(kItemRunFilterSheet) + "\"" + names_.FilterSheet + "\"");
            if (def_.CheckHledatVeSkup)
                Line(QString::fromUtf8(kItemRunFilterGroup) + "\"" + names_.FilterGroup + "\"");
        } else {
            Line(kItemRunFilterOff);
        }
    } else {
        Line(kRunStartAllNew);
    }
    Line(kRunMayTakeLong);
    Line(kItemRunPhaseOne);
}

// The UPDATE of a matched item, with a clause for every imported field and applied setting. Its
// TypHodnoty follows the automatic recalculation's basis when that is set, else the kind of the
// imported value: the value imported as a margin (or rabat) is then what the price follows.
QString TItemImportRun::UpdateSql() const {
    QString sql = "UPDATE Zasoby SET Chyba = :Chyba, Znacka = :Znacka";
    for (const TTextField& t : kTextFields) {
        if (t.field == ifTextMJ && def_.Items[ifSazbaDPH].Check) sql += ", SazbaDPH = :SazbaDPH";
        if (def_.Items[t.field].Check) sql += QString(", %1 = :%1").arg(QLatin1String(t.column));
    }
    if (def_.Items[ifNakCena].Check) sql += ", NakCena = :NakCena";
    if (def_.Items[ifHodnota].Check)
        sql += def_.TypHodnota == TImportValueKind::Rabat ? ", Rabat = :Rabat, TypHodnoty = :TypHodnoty"
                                                          : ", Marze = :Marze, TypHodnoty = :TypHodnoty";
    if (def_.Items[ifProdCena].Check) sql += ", PrCenaBDPH = :PrCenaBDPH, PrCenaSDPH = :PrCenaSDPH";
    if (SettingsOnUpdate()) {
        if (def_.CheckCenSkup) sql += ", CenSkupina = :CenSkupina";
        if (def_.CheckIdentif) sql += ", Identif = :Identif";
        if (def_.CheckZaokrouhleni) sql += ", Zaok = :Zaok";
        if (def_.CheckTypCeny) sql += ", SDPH = :SDPH";
        if (def_.CheckPrepocitat) sql += ", Prepocitat = :Prepocitat";
    }
    if (WritesKind(false) && !def_.Items[ifHodnota].Check) sql += ", TypHodnoty = :TypHodnoty";
    return sql + " WHERE ID = :IDZaznamu";
}

bool TItemImportRun::ImportRow(int row) {
    const TImportRows& rows = *rows_;
    int match = -1;
    if (Matching()) {
        QString value;
        try {
            value = rows.Text(row, rows.ColumnIndex(def_.RefDBField));
        } catch (const std::exception& e) {
            Line(QString::fromUtf8(kRunReadError) + ErrorCauseText(e), TProtocolKind::Red);
            result_ = -1;
            return false;
        }
        if (value.isEmpty()) {
            Line(QString::fromUtf8(kRunEmptyRefWarning) + QString::number(row + 1) +
                 QString::fromUtf8(kRunEmptyRefWarningEnd) + def_.RefDBField + ")");
        } else {
            auto found = searched_.constFind(value.toCaseFolded());
            if (found != searched_.constEnd()) match = *found;
        }
        if (match < 0 && !def_.CheckNovaPolozka) return true;
    }
    const bool isNew = match < 0;

    // The row's values go straight into the parameters of its statement: for a new item every
    // column, starting from the defaults, for an update only the columns of its clauses.
    TParameter* const* params =
        isNew ? insertParams_.data() + pending_ * kInsertColumnCount : updateParams_.data();
    auto put = [&](int column, const QVariant& value) {
        Q_ASSERT(params[column]);
        params[column]->Value = value;
    };
    if (isNew) {
        for (int i = 0; i < kInsertColumnCount; ++i) params[i]->Value = newItem_[static_cast<size_t>(i)];
        // New items go into the sheet that holds the chosen group, whatever sheet the definition
        // names beside it: an item whose sheet and group disagree would be lost to the list.
        put(icSklad, names_.GroupSheet != 0 ? names_.GroupSheet : resolved_.IDListu);
        put(icSkupina, resolved_.IDSkup);
        put(icRepID, NewGuidString());
    }
    double vatRate = isNew ? 0.0 : searchedItems_[match].rate;
    double prodCena = 0;

    int field = -1;
    try {
        for (field = 0; field < kItemFieldCount; ++field) {
            const TMappedField& m = def_.Items[field];
            if (!m.Check) continue;
            switch (field) {
                case ifSazbaDPH:
                    vatRate = MappedNumber(m, rows, row, TValueKind::VatRate);
                    put(icSazbaDPH, vatRate);
                    break;
                case ifNakCena:
                    put(icNakCena, MappedNumber(m, rows, row, TValueKind::Amount));
                    break;
                case ifHodnota: {
                    // A rabat past the whole sale price would price the item below nothing.
                    const bool rabat = def_.TypHodnota == TImportValueKind::Rabat;
                    put(rabat ? icRabat : icMarze,
                        MappedNumber(m, rows, row, rabat ? TValueKind::Rabat : TValueKind::Percent));
                    break;
                }
                case ifProdCena:
                    // Converted once the row's rounding and price group are known, below.
                    prodCena = MappedNumber(m, rows, row, TValueKind::Amount);
                    break;
                default:
                    for (const TTextField& t : kTextFields)
                        if (t.field == field)
                            put(t.insert, FittedMappedText(m, rows, row, t.width, t.kind, protocol_));
            }
        }
    } catch (const std::exception& e) {
        QString name = ItemFieldStem(field);
        if (field == ifHodnota) name = "Marze\" nebo \"Rabat";
        // The row and the column are named with the value, so that the file can be mended there.
        Line(FieldReadErrorLine(name) + SourcePlace(def_.Items[field], row) + ": " + ErrorCauseText(e),
             TProtocolKind::Red);
        result_ = -1;
        return false;
    }

    if (isNew || SettingsOnUpdate()) {
        if (def_.CheckCenSkup) put(icCenSkupina, groupCode_);
        if (def_.CheckIdentif) put(icIdentif, FitText(def_.Identif, kIdentifWidth, TTextKind::Line).Text);
        if (def_.CheckZaokrouhleni) put(icZaok, int(def_.ValueZaokrouhleni));
        if (def_.CheckTypCeny) put(icSDPH, def_.ValueTypCeny == TImportPriceVat::WithVat);
        if (def_.CheckPrepocitat) put(icPrepocitat, SwitchesRecalculationOn(def_));
    }
    if (WritesKind(isNew))
        put(icTypHodnoty, int(def_.ValuePrepocPodle));
    else if (!isNew && def_.Items[ifHodnota].Check)
        put(icTypHodnoty, int(def_.TypHodnota));
    if (def_.CheckCenSkup && (isNew || SettingsOnUpdate()) &&
        !GroupMoveTaken(row, isNew ? nullptr : &searchedItems_[match], params))
        return false;
    if (def_.Items[ifProdCena].Check) {
        // The recalculation takes the price of the item's own kind (its group's, when the group
        // imposes its settings) as the entered one. An imported price of the other kind is written
        // as it came, and the price derived from it is then what the item keeps: it is derived as
        // the card derives its second price, rounded as the item is priced, or an item rounded to
        // crowns would keep a price in hellers. A new item's statement carries every column, an
        // update only those of its clauses; the rest is as stored.
        int zaok = params[icZaok] ? params[icZaok]->Value.toInt() : searchedItems_[match].zaok;
        bool sdph = params[icSDPH] ? params[icSDPH]->Value.toBool() : searchedItems_[match].sdph;
        recalc_->PricedAs(
            params[icCenSkupina] ? params[icCenSkupina]->Value.toString() : searchedItems_[match].group, zaok,
            sdph);
        const bool withVat = def_.ProdCenaTypCeny == TImportPriceVat::WithVat;
        // When the imported price is of the item's own kind, the derived one is replaced by the
        // recalculation.
        const long double other =
            sdph == withVat
                ? CalcVat(withVat, withVat ? TVatKind::Net : TVatKind::Gross, prodCena, vatRate)
                : SecondBasePrice(FieldValue(prodCena, kItemPriceDecimals), withVat, vatRate, zaok);
        put(icPrCenaSDPH, withVat ? prodCena : static_cast<double>(other));
        put(icPrCenaBDPH, withVat ? static_cast<double>(other) : prodCena);
    }
    put(icChyba, true);
    put(icZnacka, runTime_);
    if (isNew) {
        try {
            PriceNewItem(pending_);
        } catch (const EAmountRange& e) {
            // A new item is priced past the range as an updated one would be: refused, the run undone.
            Line(RowRefusedLine(row) + e.Text(), TProtocolKind::Red);
            result_ = -1;
            return false;
        }
        ++added_;
        return ++pending_ < kBatchRows || WriteNewItems();
    }

    int affected = 0;
    try {
        updateId_->Value = searchedItems_[match].id;
        affected = update_->Execute();
    } catch (const std::exception& e) {
        SaveRefused(e);
        result_ = -1;
        return false;
    }
    if (affected == 0) {
        // Told once the run is undone: the open write would keep every other station waiting.
        untold_ = QString::fromUtf8(kItemRunExecuteFailed);
        result_ = -1;
        return false;
    }
    ++updated_;
    return true;
}

bool TItemImportRun::GroupMoveTaken(int row, const TSearchedItem* stored, TParameter* const* params) {
    // What the row leaves of the item's own settings: a stored item keeps those it does not write.
    TItemPricing after = stored ? stored->own : TItemPricing();
    if (params[icPrepocitat]) after.Prepocitat = params[icPrepocitat]->Value.toBool();
    if (params[icTypHodnoty]) after.TypHodnoty = params[icTypHodnoty]->Value.toInt();
    if (params[icMarze]) after.Marze = params[icMarze]->Value.toDouble();
    if (params[icRabat]) after.Rabat = params[icRabat]->Value.toDouble();
    const TPurchasePricing pricing =
        stored ? groupMove_->Of(stored->group, stored->own, after) : groupMove_->OfNew(after);
    if (!pricing.NeedsRight() || MayPriceFromPurchasePrices()) return true;
    RightRefused(RowRefusedLine(row), pricing);
    result_ = -1;
    return false;
}

bool TItemImportRun::WriteNewItems() {
    const int rows = pending_;
    pending_ = 0;
    if (rows == 0) return true;
    int affected = 0;
    try {
        if (rows == kBatchRows) {
            affected = insert_->Execute();
        } else {
            // The last batch of a run is shorter: its rows are written one by one.
            for (int slot = 0; slot < rows; ++slot) {
                const size_t first = static_cast<size_t>(slot) * static_cast<size_t>(kInsertColumnCount);
                for (int c = 0; c < kInsertColumnCount; ++c)
                    insertOneParams_[static_cast<size_t>(c)]->Value =
                        insertParams_[first + static_cast<size_t>(c)]->Value;
                affected += insertOne_->Execute();
            }
        }
    } catch (const std::exception& e) {
        SaveRefused(e);
        result_ = -1;
        return false;
    }
    if (affected != rows) {
        // Told once the run is undone: the open write would keep every other station waiting.
        untold_ = QString::fromUtf8(kItemRunExecuteFailed);
        result_ = -1;
        return false;
    }
    return true;
}

// Recalculates the new item whose values stand in the INSERT's parameters, reading them as phase
// II would read the written row, and leaves the prices and the cleared mark in the parameters.
void TItemImportRun::PriceNewItem(int slot) {
    TParameter* const* p = insertParams_.data() + slot * kInsertColumnCount;
    auto number = [p](int column) { return p[column]->Value.toDouble(); };
    TItemPriceRow item;
    item.Chyba = p[icChyba]->Value.toBool();
    item.Zaok = p[icZaok]->Value.toInt();
    item.Prepocitat = p[icPrepocitat]->Value.toBool();
    item.SazbaDPH = number(icSazbaDPH);
    item.SDPH = p[icSDPH]->Value.toBool();
    item.NakCena = number(icNakCena);
    item.Marze = number(icMarze);
    item.Rabat = number(icRabat);
    item.TypHodnoty = p[icTypHodnoty]->Value.toInt();
    item.PrCenaSDPH = number(icPrCenaSDPH);
    item.PrCenaBDPH = number(icPrCenaBDPH);
    item.CenSkupina = p[icCenSkupina]->Value.toString();
    const int slotTexts[] = {icCenHlad1, icCenHlad2, icCenHlad3};
    const int slotGross[] = {icPrCenaSDPH1, icPrCenaSDPH2, icPrCenaSDPH3};
    const int slotNet[] = {icPrCenaBDPH1, icPrCenaBDPH2, icPrCenaBDPH3};
    for (int i = 0; i < 3; ++i) {
        item.CenHlad[i] = p[slotTexts[i]]->Value.toString();
        item.PrCenaSDPHSlot[i] = number(slotGross[i]);
        item.PrCenaBDPHSlot[i] = number(slotNet[i]);
    }
    recalc_->Calculate(item, savedParams_.data() + slot * TItemRecalcRun::SavedColumns().size());
}

// Recalculates the run's items. False when the run is not to be kept: cancelled, or an item failed.
bool TItemImportRun::PhaseTwo() {
    Line(kItemRunPhaseTwo);
    // Only updated items are left marked: new ones were priced as they were written.
    if (updated_ == 0) {
        protocol_.SetProgressMax(0);
        return true;
    }
    TADOQuery& q = MainData().adqAgendaFree2;
    q.Close();
    // Each row is recalculated as the silent item card recalculates it, by one run that reads the
    // groups and their rules once; the query reads only the columns the recalculation needs.
    q.SetSQL("SELECT " + TItemRecalcRun::Columns() +
             " FROM Zasoby WHERE Chyba = True AND Znacka = :CasZnacka");
    q.Parameters().ParamByName("CasZnacka")->Value = runTime_;
    q.Open();
    protocol_.SetProgressMax(q.RecordCount());
    int counter = 1;
    bool keep = true;
    TItemRecalcRun& recalc = *recalc_;
    const TItemPriceRowReader row(q);
    TField* id = q.FieldByName("ID");
    for (q.First(); !q.Eof(); q.Next()) {
        int recalculated = 0;
        try {
            recalculated = recalc.Recalculate(id->AsInteger(), row.Read());
        } catch (const std::exception& e) {
            // A save the database refuses is a failed recalculation too, and the protocol says why.
            SaveRefused(e);
            recalculated = -1;
        }
        if (recalculated != 0) {
            result_ = -2;
            keep = false;
            break;
        }
        if (RunStepStops(protocol_, ++counter, kItemRunConfirmStopPhaseTwo)) {
            keep = false;
            break;
        }
    }
    q.Close();
    return keep;
}

int TItemImportRun::Run() {
    runTime_ = Now();
    protocol_.SetProgress(0);
    Line(kItemRunHeading, TProtocolKind::Bold);
    if (!CheckTargets()) return -1;
    if (!OpenRunSource(def_, protocol_, rows_)) return -1;

    QString unused;
    GetPriceGroupAbbrev(0, false, unused);
    LoadPriceGroupRules(0);
    struct TCloseAtEnd {
        ~TCloseAtEnd() {
            MainData().adqAgendaFree2.Close();
            MainData().adqCenSkup.Close();
            ImportConnection().Close();
        }
    } closeAtEnd;

    if (Matching()) LoadSearchedItems();
    Line(QString(), TProtocolKind::RemoveLast);

    TTransaction transaction(MainData().ADOConAgenda);
    // Undoes the whole run, tells the user what waited for that, and says so in the protocol.
    const auto restore = [&] {
        transaction.Rollback();
        if (!untold_.isEmpty()) ShowError(untold_);
        Line(kItemRunRestored);
    };
    bool cancelled = false;
    const int count = rows_->RecordCount();
    if (count == 0) {
        Line(kRunEmptySource);
    } else {
        WriteHeader(count);
        insert_ = std::make_unique<TRunStatement>(InsertSql(kBatchRows));
        insertOne_ = std::make_unique<TRunStatement>(InsertSql(1));
        for (const char* c : kInsertColumns)
            insertOneParams_.push_back(insertOne_->Param(InsertParamName(0, c)));
        for (int slot = 0; slot < kBatchRows; ++slot) {
            for (const char* c : kInsertColumns)
                insertParams_.push_back(insert_->Param(InsertParamName(slot, c)));
            for (const QString& c : TItemRecalcRun::SavedColumns())
                savedParams_.push_back(insert_->Param(InsertParamName(slot, c)));
        }
        recalc_ = std::make_unique<TItemRecalcRun>();
        if (def_.CheckCenSkup) {
            groupCode_ = FitText(def_.CenSkupina, kCenSkupinaWidth, TTextKind::Line).Text;
            groupMove_ = std::make_unique<TPriceGroupMove>(groupCode_);
        }
        if (Matching()) {
            update_ = std::make_unique<TRunStatement>(UpdateSql());
            for (const char* c : kInsertColumns)
                updateParams_.push_back(update_->Find(QString::fromLatin1(c)));
            updateId_ = update_->Param("IDZaznamu");
        }
        auto failed = [&] {
            restore();
            return result_;
        };
        for (int row = 0; row < count; ++row) {
            if (!ImportRow(row)) return failed();
            if (RunStepStops(protocol_, row + 1, kItemRunConfirmStop)) {
                cancelled = true;
                break;
            }
        }
        // What is left of the last batch of new items.
        if (!cancelled && !WriteNewItems()) return failed();
        if (cancelled) {
            Line(kItemRunRollback);
            Session().WorkingCancelled = false;
            restore();
        } else if (!PhaseTwo()) {
            restore();
            cancelled = result_ == 0;
        }
    }
    if (cancelled) Session().WorkingCancelled = true;
    if (!cancelled && result_ == 0) {
        try {
            transaction.Commit();
        } catch (const std::exception& e) {
            // Nothing of the run is stored: the protocol says so instead of a summary.
            SaveRefused(e);
            restore();
            return -1;
        }
        Line(QString::fromUtf8(kRunSourceCount) + QString::number(count));
        Line(kItemRunPriceList);
        Line(QString::fromUtf8(kRunAdded) + QString::number(added_));
        Line(QString::fromUtf8(kRunUpdated) + QString::number(updated_));
        Line(QString::fromUtf8(kRunWritten) + QString::number(added_ + updated_));
    }
    protocol_.SetProgress(protocol_.ProgressMax());
    protocol_.SetProgress(0);
    if (cancelled) Line(kRunCancelled, TProtocolKind::Bold);
    return result_;
}

}  // namespace

TPurchasePricing ImportPurchasePricing(const TImportDefinition& def) {
    if (def.Items[ifNakCena].Check || def.Items[ifHodnota].Check || SwitchesRecalculationOn(def))
        return TPurchasePricing::Through(QString::fromUtf8(kImportPurchaseValues));
    return TPurchasePricing::Nothing();
}

int ImportPriceListItems(const TImportDefinition& def, IImportProtocol& protocol) {
    return TItemImportRun(def, protocol).Run();
}
