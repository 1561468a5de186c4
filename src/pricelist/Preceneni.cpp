// The repricing wizard and its run. The run never clears an item's error flag itself: only the
// silent recalculation of the item card does, so a flagged item is always one whose prices may not
// match its values.
#include "pricelist/Preceneni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "core/FirmSettings.h"
#include "core/Informace.h"
#include "core/Locks.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/Upgrade.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/db/Transaction.h"
#include "platform/text/Currency.h"
#include "platform/text/OleDate.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/BulkRun.h"
#include "pricelist/CenSkup.h"
#include "pricelist/KartaZasoby.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceRules.h"
#include "pricelist/SklSkupiny.h"
#include "pricelist/Sklady.h"
#include "pricelist/Zasoby.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kWelcomeHeading = "Vítá Vás průvodce přeceněním nákupních a prodejních cen v ceníku.";
const char* const kWelcomeText =
    "Tato funkce přepočítá prodejní ceny položek ceníku. Zaškrtnete-li volbu níže, nastaví na položkách "
    "také vybrané cenové hodnoty (např. jinou cenovou skupinu, pevný rabat a podobně).";
const char* const kTip =
    "Tip: pokud chcete operaci provést v celém listu (nebo celé skupině), je vhodnější tuto funkci spustit "
    "z hlavní plochy volbou Ostatní / Operace s ceníkem >> přecenění nákupních a prodejních cen.";
const char* const kContinue = "Pokračovat můžete tlačítkem [Další]";
const char* const kWarningTitle = "Varování:";
const char* const kWarningText =
    "provedené změny budou nevratné! Před spuštěním funkce proto doporučujeme provést zálohu dat (volba "
    "Ostatní / Zálohování >> Vytvoření zálohy).";
const char* const kGroupFirstNote =
    "Pozor: hodnoty nastavené v cenové skupině mají přednost! Proměnné označené *) proto mohou mít po "
    "přepočtu jinou hodnotu, než je nastavené v této funkci.";
const char* const kFinish = "Operaci dokončíte stisknutím tlačítka [Další]";
const char* const kWorking = "Pracuji, prosím čekejte...";

const QStringList kAmountActions = {"Nastavit jednotně", "Navýšit o", "Vynásobit koef."};
const QStringList kPercentActions = {"Nastavit jednotně", "Navýšit o"};

// The "..." and "x" buttons beside a field.
constexpr int kSmallButtonWidth = 24;

TRepriceAction ActionOf(const QComboBox* box) { return static_cast<TRepriceAction>(box->currentIndex()); }

// A statement outside a transaction is a commit of its own, and each commit waits until the disk
// holds it (the firm's file may lie on a network share): row by row, a run over tens of thousands
// of items spent minutes waiting. The run's writes are therefore committed in batches of a
// fraction of a second, so another station waits for the file no longer than that, and what was
// written before an error or an interruption stays written, as it did row by row.
constexpr qint64 kBatchMs = 250;

class TWriteBatches {
public:
    explicit TWriteBatches(TADOConnection& connection) : connection_(connection) {}
    ~TWriteBatches() {
        // Also while an error unwinds the run: the rows before it were written.
        try {
            Commit();
        } catch (...) {
        }
    }
    TWriteBatches(const TWriteBatches&) = delete;
    TWriteBatches& operator=(const TWriteBatches&) = delete;

    // Before a row is written. A caller's own transaction is left alone: its rows go into it.
    void BeforeRow() {
        if (batch_ && clock_.elapsed() >= kBatchMs) Commit();
        if (batch_ || connection_.InTransaction()) return;
        batch_.emplace(connection_);
        clock_.start();
    }
    // Before the run waits for the user: nobody else waits for the file meanwhile.
    void Commit() {
        if (!batch_) return;
        // Stored or refused, the batch is over: a refused one is undone rather than left open on
        // the firm's connection for every later statement to fall into.
        auto end = qScopeGuard([this] { batch_.reset(); });
        batch_->Commit();
    }

private:
    TADOConnection& connection_;
    std::optional<TTransaction> batch_;
    QElapsedTimer clock_;
};

// Whether every amount bound for an item's row is one the program holds.
bool AmountsInRange(const TParameters& params) {
    for (int i = 0; i < params.Count(); ++i)
        if (AmountPastRange(params[i].Value)) return false;
    return true;
}

// How many of the items a run left out its protocol names; the rest are counted.
constexpr size_t kLeftOutNamed = 10;

// The protocol of the items a run left out, the first of them each by its catalogue number and
// description.
QStringList LeftOutLines(const char* heading, const std::vector<int>& ids) {
    QStringList lines{QString::fromUtf8(heading), QString()};
    QStringList keys;
    for (size_t i = 0; i < ids.size() && i < kLeftOutNamed; ++i) keys << QString::number(ids[i]);
    const auto rows = MainData().ADOConAgenda.OpenRowset("SELECT Katalog, Popis FROM Zasoby WHERE ID IN (" +
                                                         keys.join(", ") + ") ORDER BY Katalog");
    for (size_t i = 0; i < rows->RowCount(); ++i)
        lines << QString::fromUtf8("• ") + rows->Value(i, 0).toString() + " - " +
                     rows->Value(i, 1).toString();
    if (ids.size() > kLeftOutNamed) lines << QString::fromUtf8(kRepriceLeftOutMore).arg(ids.size());
    return lines;
}

// What phase one overwrites on each item, as it was before the run: an item phase two cannot
// recalculate is put back to it, so that the run leaves no item with its values half set, flagged
// and unusable. Kept in memory by the item's key: looking an item up costs the same however many
// the run holds.
class TValuesBefore {
public:
    // The columns the phase-one statement writes, by its parameters (all but the key).
    explicit TValuesBefore(const TParameters& statement) {
        for (const TParameter& p : statement)
            if (p.Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) columns_ << p.Name;
    }
    const QStringList& Columns() const { return columns_; }
    // The rows phase one reads from now: their fields are looked up once for an opening.
    void ReadFrom(const TDataSet& rows) {
        fields_.clear();
        for (const QString& column : columns_) fields_.push_back(rows.FieldByName(column));
    }
    // Before phase one writes the current row. A row met again keeps what it held first.
    void Keep(int id) {
        if (at_.contains(id)) return;
        at_.insert(id, values_.size());
        for (const TField* field : fields_) values_.push_back(field->Value());
    }
    // The kept values into the statement's parameters; false for an item phase one did not write.
    bool Bind(int id, TParameters& statement) const {
        const auto found = at_.constFind(id);
        if (found == at_.cend()) return false;
        for (qsizetype i = 0; i < columns_.size(); ++i)
            statement.ParamByName(columns_[i])->Value = values_[*found + static_cast<size_t>(i)];
        return true;
    }

private:
    QStringList columns_;
    std::vector<const TField*> fields_;
    std::vector<QVariant> values_;
    QHash<int, size_t> at_;
};

// The columns phase one computes an item's values from, its key first.
const char* const kPhaseOneColumns = "ID, NakCena, Marze, Rabat, SDPH, PrCenaSDPH, PrCenaBDPH";

// Reads those columns of the current row; the fields are looked up once for an opening of the query.
class TPhaseOneReader {
public:
    explicit TPhaseOneReader(const TDataSet& rows)
        : id_(rows.FieldByName("ID")),
          nakCena_(rows.FieldByName("NakCena")),
          marze_(rows.FieldByName("Marze")),
          rabat_(rows.FieldByName("Rabat")),
          sdph_(rows.FieldByName("SDPH")),
          gross_(rows.FieldByName("PrCenaSDPH")),
          net_(rows.FieldByName("PrCenaBDPH")) {}
    int Id() const { return id_->AsInteger(); }
    TItemPriceRow Read() const {
        TItemPriceRow row;
        row.NakCena = nakCena_->AsFloat();
        row.Marze = marze_->AsFloat();
        row.Rabat = rabat_->AsFloat();
        row.SDPH = sdph_->AsBoolean();
        row.PrCenaSDPH = gross_->AsFloat();
        row.PrCenaBDPH = net_->AsFloat();
        return row;
    }

private:
    const TField* id_;
    const TField* nakCena_;
    const TField* marze_;
    const TField* rabat_;
    const TField* sdph_;
    const TField* gross_;
    const TField* net_;
};

}  // namespace

long double ApplyRepriceAction(TRepriceAction action, long double itemValue, long double amount) {
    switch (action) {
        case TRepriceAction::Add:
            return itemValue + amount;
        case TRepriceAction::Multiply:
            return itemValue * amount;
        case TRepriceAction::Set:
            break;
    }
    return amount;
}

TfrmPreceneni::TfrmPreceneni(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmPreceneni");
    setWindowTitle(QString::fromUtf8(kRepriceCaption));
    auto* root = new QVBoxLayout(this);
    pgcMain = new QStackedWidget(this);
    pgcMain->setObjectName("pgcMain");
    root->addWidget(pgcMain);

    // Welcome.
    {
        auto* page = new QWidget(pgcMain);
        auto* l = new QVBoxLayout(page);
        QLabel* heading = WrappedText(page, kWelcomeHeading);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        l->addWidget(heading);
        l->addWidget(WrappedText(page, kWelcomeText));
        lblTipHrOperace = WrappedText(page, kTip);
        lblTipHrOperace->setObjectName("lblTipHrOperace");
        l->addWidget(lblTipHrOperace);
        l->addWidget(WrappedText(page, kContinue));
        QLabel* warning = WrappedText(page, kWarningTitle);
        warning->setFont(bold);
        l->addWidget(warning);
        l->addWidget(WrappedText(page, kWarningText));
        lblNetUpozorneni = WrappedText(page, kRepriceNetWarning);
        lblNetUpozorneni->setObjectName("lblNetUpozorneni");
        l->addWidget(lblNetUpozorneni);
        l->addStretch();
        chckNastavit = CheckOption(page, "chckNastavit", "hromadně nastavit také vybrané cenové hodnoty");
        l->addWidget(chckNastavit);
        pgcMain->addWidget(page);
    }

    // Values.
    {
        auto* page = new QWidget(pgcMain);
        auto* l = new QVBoxLayout(page);
        auto* frame = new QGroupBox(QString::fromUtf8("Nastavit na položky"), page);
        auto* g = new QGridLayout(frame);
        int row = 0;
        auto add = [&](QCheckBox* box, std::initializer_list<QWidget*> controls) {
            g->addWidget(box, row, 0);
            int col = 1;
            for (QWidget* w : controls) g->addWidget(w, row, col++);
            ++row;
        };
        chckSazbaDPH = CheckOption(frame, "chckSazbaDPH", "sazbu DPH");
        curSazbaDPH = NumberEntry(frame, "curSazbaDPH", 0);
        curSazbaDPH->SetMinValue(kMinVatRate);
        curSazbaDPH->SetMaxValue(kMaxVatRate);
        add(chckSazbaDPH, {curSazbaDPH, new QLabel("%", frame)});
        // A row that sets, raises or multiplies one value: its box, the action and the amount.
        auto actionLine = [&](QCheckBox*& box, const char* boxName, const char* caption, QComboBox*& action,
                              const char* actionName, const QStringList& actions, TCurrencyEdit*& amount,
                              const char* amountName) {
            box = CheckOption(frame, boxName, caption);
            action = Choice(frame, actionName, actions);
            amount = NumberEntry(frame, amountName, 2);
            add(box, {action, amount});
        };
        actionLine(chckNakCena, "chckNakCena", "nákupní cenu bez DPH", cbxAkceNakCena, "cbxAkceNakCena",
                   kAmountActions, curNakCena, "curNakCena");
        actionLine(chckMarze, "chckMarze", "pevnou marži *)", cbxAkceMarze, "cbxAkceMarze", kPercentActions,
                   curMarze, "curMarze");
        actionLine(chckRabat, "chckRabat", "pevný rabat *)", cbxAkceRabat, "cbxAkceRabat", kPercentActions,
                   curRabat, "curRabat");
        // A rabat past the whole sale price would price the items below nothing.
        LimitField(*curRabat, TValueKind::Rabat);
        actionLine(chckProdCena, "chckProdCena", "zákl. prodejní cenu", cbxAkceProdCena, "cbxAkceProdCena",
                   kAmountActions, curProdCena, "curProdCena");
        chckCenSkup = CheckOption(frame, "chckCenSkup", "Cenovou skupinu");
        edtCenSkup = TextEntry(frame, "edtCenSkup");
        edtCenSkup->setReadOnly(true);
        btnCenSkupVyber =
            SmallButton(frame, "btnCenSkupVyber", "...", kSmallButtonWidth, "Výběr cenové skupiny");
        btnCenSkupZrus =
            SmallButton(frame, "btnCenSkupZrus", "x", kSmallButtonWidth, "Zrušení cenové skupiny");
        add(chckCenSkup, {edtCenSkup, btnCenSkupVyber, btnCenSkupZrus});
        chckZaokrouhleni = CheckOption(frame, "chckZaokrouhleni", "Zaokrouhlení při výpočtu *)");
        cbxZaokrouhleni = Choice(frame, "cbxZaokrouhleni", ZaokTexts());
        add(chckZaokrouhleni, {cbxZaokrouhleni});
        chckTypCeny = CheckOption(frame, "chckTypCeny", "Typ ceny *)");
        cbxTypCeny =
            Choice(frame, "cbxTypCeny", {QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
        add(chckTypCeny, {cbxTypCeny});
        chckPrepocitat = CheckOption(frame, "chckPrepocitat", "Aut. přepočítat *)");
        cbxPrepocitat = Choice(frame, "cbxPrepocitat", {"ano", "ne"});
        cbxTypHodnoty = Choice(frame, "cbxTypHodnoty", ValueRuleTexts());
        add(chckPrepocitat, {cbxPrepocitat, cbxTypHodnoty});
        l->addWidget(frame);
        l->addWidget(WrappedText(page, kGroupFirstNote));
        lblNakupniPravo = WrappedText(page, kPurchasePricingRight);
        lblNakupniPravo->setObjectName("lblNakupniPravo");
        l->addWidget(lblNakupniPravo);
        l->addStretch();
        pgcMain->addWidget(page);
    }

    // Scope.
    {
        auto* page = new QWidget(pgcMain);
        auto* l = new QVBoxLayout(page);
        chckProvestVse =
            CheckOption(page, "chckProvestVse",
                        "provést změny na všech položkách v ceníku (ve všech listech a skupinách)");
        l->addWidget(chckProvestVse);
        auto* frame = new QGroupBox(QString::fromUtf8("Filtr"), page);
        auto* g = new QGridLayout(frame);
        chckList = CheckOption(frame, "chckList", "pouze list");
        edtList = TextEntry(frame, "edtList");
        edtList->setReadOnly(true);
        btnList = SmallButton(frame, "btnList", "...", kSmallButtonWidth);
        g->addWidget(chckList, 0, 0);
        g->addWidget(edtList, 0, 1);
        g->addWidget(btnList, 0, 2);
        chckSkupina = CheckOption(frame, "chckSkupina", "pouze skupina");
        edtSkupina = TextEntry(frame, "edtSkupina");
        edtSkupina->setReadOnly(true);
        btnSkupina = SmallButton(frame, "btnSkupina", "...", kSmallButtonWidth);
        g->addWidget(chckSkupina, 1, 0);
        g->addWidget(edtSkupina, 1, 1);
        g->addWidget(btnSkupina, 1, 2);
        chckFiltrSazbaDPH = CheckOption(frame, "chckFiltrSazbaDPH", "pouze položky se sazbou DPH");
        curFiltrSazbaDPH = NumberEntry(frame, "curFiltrSazbaDPH", 0);
        g->addWidget(chckFiltrSazbaDPH, 2, 0);
        g->addWidget(curFiltrSazbaDPH, 2, 1);
        g->addWidget(new QLabel("%", frame), 2, 2);
        l->addWidget(frame);
        l->addStretch();
        pgcMain->addWidget(page);
    }

    // Before start.
    {
        auto* page = new QWidget(pgcMain);
        auto* l = new QVBoxLayout(page);
        l->addWidget(WrappedText(page, kFinish));
        l->addStretch();
        pgcMain->addWidget(page);
    }

    // Working.
    {
        auto* page = new QWidget(pgcMain);
        auto* l = new QVBoxLayout(page);
        l->addWidget(WrappedText(page, kWorking));
        lblFaze = WrappedText(page, "");
        lblFaze->setObjectName("lblFaze");
        lblCurrentName = WrappedText(page, "");
        lblCurrentName->setObjectName("lblCurrentName");
        pbWorking = new QProgressBar(page);
        pbWorking->setObjectName("pbWorking");
        l->addWidget(lblFaze);
        l->addWidget(lblCurrentName);
        l->addWidget(pbWorking);
        l->addStretch();
        pgcMain->addWidget(page);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPredchozi = AddButton(this, buttons, "btnPredchozi", QString::fromUtf8("< Zpět"));
    btnDalsi = AddButton(this, buttons, "btnDalsi", QString::fromUtf8("Další >"));
    btnZavrit = AddButton(this, buttons, "btnZavrit", QString::fromUtf8("Storno"));
    btnPrerusit = AddButton(this, buttons, "btnPrerusit", QString::fromUtf8("Přerušit"));
    root->addLayout(buttons);

    connect(btnDalsi, &QPushButton::clicked, this, [this] { btnDalsiClick(); });
    connect(btnPredchozi, &QPushButton::clicked, this, [this] { btnPredchoziClick(); });
    connect(btnZavrit, &QPushButton::clicked, this, [this] { EndModal(*this, TModalResult::mrCancel); });
    connect(btnPrerusit, &QPushButton::clicked, this, [] { Session().WorkingCancelled = true; });
    Filter.ShowIn(edtList, edtSkupina);
    connect(btnList, &QPushButton::clicked, this, [this] { Filter.PickSheet(); });
    connect(btnSkupina, &QPushButton::clicked, this, [this] { Filter.PickGroup(); });
    connect(btnCenSkupVyber, &QPushButton::clicked, this, [this] { btnCenSkupVyberClick(); });
    connect(btnCenSkupZrus, &QPushButton::clicked, this, [this] { btnCenSkupZrusClick(); });
    for (QCheckBox* box :
         {chckSazbaDPH, chckNakCena, chckMarze, chckRabat, chckProdCena, chckCenSkup, chckZaokrouhleni,
          chckTypCeny, chckPrepocitat, chckList, chckSkupina, chckFiltrSazbaDPH})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(chckProvestVse, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            for (QCheckBox* box : {chckList, chckSkupina, chckFiltrSazbaDPH}) box->setChecked(false);
        UpdateControls();
    });
    connect(cbxAkceProdCena, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

void TfrmPreceneni::UpdateControls() {
    // A sale price raised or multiplied keeps the item's own price kind and group: the result is
    // only meaningful in the kind the item entered it in.
    const bool relativePrice = chckProdCena->isChecked() && ActionOf(cbxAkceProdCena) != TRepriceAction::Set;
    if (relativePrice) {
        chckTypCeny->setChecked(false);
        chckCenSkup->setChecked(false);
    }
    chckTypCeny->setEnabled(!relativePrice);
    chckCenSkup->setEnabled(!relativePrice);

    const std::pair<QCheckBox*, std::vector<QWidget*>> rows[] = {
        {chckSazbaDPH, {curSazbaDPH}},
        {chckNakCena, {cbxAkceNakCena, curNakCena}},
        {chckMarze, {cbxAkceMarze, curMarze}},
        {chckRabat, {cbxAkceRabat, curRabat}},
        {chckProdCena, {cbxAkceProdCena, curProdCena}},
        {chckCenSkup, {edtCenSkup, btnCenSkupVyber, btnCenSkupZrus}},
        {chckZaokrouhleni, {cbxZaokrouhleni}},
        {chckTypCeny, {cbxTypCeny}},
        {chckPrepocitat, {cbxPrepocitat, cbxTypHodnoty}},
        {chckList, {btnList}},
        {chckSkupina, {btnSkupina}},
        {chckFiltrSazbaDPH, {curFiltrSazbaDPH}},
    };
    for (const auto& [box, controls] : rows)
        for (QWidget* w : controls) w->setEnabled(box->isChecked());
    const bool all = chckProvestVse->isChecked();
    for (QCheckBox* box : {chckList, chckSkupina, chckFiltrSazbaDPH}) box->setEnabled(!all);

    // Not offered to a user without the purchase-price right: each would set the items' sale prices
    // through the purchase price. The recalculation he may only switch off.
    const bool right = MayPriceFromPurchasePrices();
    lblNakupniPravo->setVisible(!right);
    if (right) return;
    for (QCheckBox* box : {chckNakCena, chckMarze, chckRabat}) box->setEnabled(false);
    cbxPrepocitat->setEnabled(false);
    // Greyed, the kind is never written either (WritesKind).
    cbxTypHodnoty->setEnabled(false);
}

bool TfrmPreceneni::WritesKind() { return MayPriceFromPurchasePrices(); }

TPurchasePricing TfrmPreceneni::ValuesPricing() const {
    const bool recalculated = chckPrepocitat->isChecked() && cbxPrepocitat->currentIndex() == 0;
    if (chckNakCena->isChecked() || chckMarze->isChecked() || chckRabat->isChecked() || recalculated)
        return TPurchasePricing::Through(QString::fromUtf8(kRepricePurchaseValues));
    return TPurchasePricing::Nothing();
}

TPurchasePricing TfrmPreceneni::PurchasePricing() {
    const TPurchasePricing values = ValuesPricing();
    return values.NeedsRight() ? values : GroupMovePricing();
}

TPurchasePricing TfrmPreceneni::GroupMovePricing() {
    if (!chckCenSkup->isChecked()) return TPurchasePricing::Nothing();
    TPriceGroupMove move(edtCenSkup->text());
    TPurchasePricing answer = TPurchasePricing::Nothing();
    int refusedId = 0;
    ForEachRunItem([&](const TRunItem& item) {
        // What the run leaves of the item's own settings besides its group.
        TItemPricing after = item.Own;
        if (chckPrepocitat->isChecked()) {
            after.Prepocitat = cbxPrepocitat->currentIndex() == 0;
            if (WritesKind()) after.TypHodnoty = cbxTypHodnoty->currentIndex();
        }
        answer = move.Of(item.CenSkupina, item.Own, after);
        if (!answer.NeedsRight()) return false;
        refusedId = item.Id;
        return true;
    });
    if (refusedId == 0) return answer;
    const auto name = MainData().ADOConAgenda.OpenRowset("SELECT Popis FROM Zasoby WHERE ID = " +
                                                         QString::number(refusedId));
    const QString popis = name->RowCount() > 0 ? name->Value(0, 0).toString() : QString::number(refusedId);
    return TPurchasePricing::Through(QString::fromUtf8(kPricingItemRefused).arg(popis, answer.Reason()));
}

void TfrmPreceneni::ForEachRunItem(const std::function<bool(const TRunItem& item)>& visit) {
    // The columns a move is weighed by, looked up by name for each row: marked rows are few, and the
    // scope's come from the database already weighed together.
    auto read = [](const TDataSet& rows) {
        auto field = [&rows](const char* name) { return rows.FieldByName(QString::fromLatin1(name)); };
        return TRunItem{field("ID")->AsInteger(), field("CenSkupina")->AsString(),
                        TItemPricing{field("Prepocitat")->AsBoolean(), field("TypHodnoty")->AsInteger(),
                                     field("Marze")->AsFloat(), field("Rabat")->AsFloat()}};
    };
    TfrmZasoby* list = TfrmZasoby::Existing();
    switch (Kind) {
        case TRepriceKind::MarkedItems: {
            if (!list) return;
            TADOQuery& items = MainData().adqZasoby;
            ForEachMarkedRow(items, list->grZasoby->MarkedRows(), [&](int) { return visit(read(items)); });
            return;
        }
        case TRepriceKind::MarkedGroups: {
            if (!list) return;
            TADOQuery& items = MainData().adqZasoby;
            ForEachMarkedRow(MainData().adqSkupiny, list->grSkupiny->MarkedRows(), [&](int) {
                // The group's move loaded its items anew.
                for (items.First(); !items.Eof(); items.Next())
                    if (visit(read(items))) return true;
                return false;
            });
            return;
        }
        case TRepriceKind::Scope: {
            const char* const settings = "CenSkupina, Prepocitat, TypHodnoty, Marze, Rabat";
            const auto rows = MainData().ADOConAgenda.OpenRowset(
                ScopeSql(QString("MIN(ID), %1").arg(settings)) + " GROUP BY " + settings);
            for (size_t i = 0; i < rows->RowCount(); ++i) {
                const TRunItem item{rows->Value(i, 0).toInt(), rows->Value(i, 1).toString(),
                                    TItemPricing{rows->Value(i, 2).toBool(), rows->Value(i, 3).toInt(),
                                                 rows->Value(i, 4).toDouble(), rows->Value(i, 5).toDouble()}};
                if (visit(item)) return;
            }
            return;
        }
    }
}

void TfrmPreceneni::ResetWizard(TRepriceKind kind) {
    Kind = kind;
    Session().WorkingCancelled = false;
    chckNastavit->setChecked(false);
    // "ne" is all a user without the purchase-price right may choose there.
    if (!MayPriceFromPurchasePrices()) cbxPrepocitat->setCurrentIndex(1);
    lblTipHrOperace->setVisible(kind != TRepriceKind::Scope);
    chckProvestVse->setChecked(true);
    Filter.Clear();
    chckFiltrSazbaDPH->setChecked(false);
    curFiltrSazbaDPH->SetValue(0);
    btnZavrit->setVisible(true);
    btnDalsi->setVisible(true);
    btnPrerusit->setVisible(false);
    UpdateControls();
    ShowPage(pgWelcome);
}

void TfrmPreceneni::ShowPage(int page) {
    pgcMain->setCurrentIndex(page);
    if (page == pgWelcome) btnPredchozi->setVisible(false);
}

void TfrmPreceneni::btnDalsiClick() {
    const int page = pgcMain->currentIndex();
    const bool scope = Kind == TRepriceKind::Scope;
    switch (page) {
        case pgWelcome:
            btnPredchozi->setVisible(true);
            ShowPage(chckNastavit->isChecked() ? pgValues : scope ? pgScope : pgBeforeStart);
            break;
        case pgValues:
            // The items a price group moves are known here only for marks; the scope page comes after.
            if (PurchasePricingRefused(scope ? ValuesPricing() : PurchasePricing())) break;
            ShowPage(scope ? pgScope : pgBeforeStart);
            break;
        case pgScope:
            if (!chckProvestVse->isChecked() && !chckList->isChecked() && !chckFiltrSazbaDPH->isChecked()) {
                ShowInformation(QString::fromUtf8(kRepriceScopeMissing));
            } else if (chckList->isChecked() && Filter.SheetId() == 0) {
                ShowInformation(QString::fromUtf8(kRepriceSheetMissing));
            } else if (chckSkupina->isChecked() && Filter.GroupId() == 0) {
                ShowInformation(QString::fromUtf8(kRepriceGroupMissing));
            } else if (!chckNastavit->isChecked() || !PurchasePricingRefused(PurchasePricing())) {
                ShowPage(pgBeforeStart);
            }
            break;
        case pgBeforeStart:
            btnZavrit->setVisible(false);
            btnDalsi->setVisible(false);
            btnPredchozi->setVisible(false);
            btnPrerusit->setVisible(true);
            ShowPage(pgWorking);
            // A run the price groups refused has changed nothing: the caller has nothing to refresh.
            EndModal(*this, RepriceItems() == 0 ? TModalResult::mrOk : TModalResult::mrCancel);
            break;
        default:
            break;
    }
}

void TfrmPreceneni::btnPredchoziClick() {
    const int settingPage = chckNastavit->isChecked() ? pgValues : pgWelcome;
    switch (pgcMain->currentIndex()) {
        case pgValues:
            ShowPage(pgWelcome);
            break;
        case pgScope:
            ShowPage(settingPage);
            break;
        case pgBeforeStart:
            ShowPage(Kind == TRepriceKind::Scope ? pgScope : settingPage);
            break;
        default:
            break;
    }
}

void TfrmPreceneni::btnCenSkupVyberClick() {
    const int current = edtCenSkup->text().isEmpty() ? 0 : FindPriceGroupId(edtCenSkup->text());
    if (ShowPriceGroupList(TListUse::Pick, current > 0 ? current : 0, false) == TShowResult::Ok) {
        TADOQuery& groups = MainData().adqCenSkup;
        if (groups.Active() && !groups.IsEmpty()) {
            // What the group does to the items is asked once the run's items are known.
            edtCenSkup->setText(groups.FieldByName("Zkratka")->AsString());
        }
    }
    MainData().adqCenSkup.Close();
}

void TfrmPreceneni::btnCenSkupZrusClick() { edtCenSkup->clear(); }

QString TfrmPreceneni::ScopeSql(const QString& columns) const {
    QString sql = "SELECT " + columns + " FROM Zasoby";
    if (chckProvestVse->isChecked()) return sql;
    QString joint = " WHERE (";
    if (chckSkupina->isChecked()) {
        sql += joint + "Skupina = " + QString::number(Filter.GroupId()) + ")";
        joint = " AND (";
    }
    if (chckList->isChecked()) {
        sql += joint + "Sklad = " + QString::number(Filter.SheetId()) + ")";
        joint = " AND (";
    }
    if (chckFiltrSazbaDPH->isChecked())
        sql += joint +
               "SazbaDPH = " + QString::number(static_cast<double>(curFiltrSazbaDPH->Value()), 'g', 15) + ")";
    return sql;
}

QString TfrmPreceneni::PhaseOneSql() const {
    QString sql = "UPDATE Zasoby SET Znacka = :Znacka, Chyba = :Chyba";
    if (chckSazbaDPH->isChecked()) sql += ", SazbaDPH = :SazbaDPH";
    if (chckNakCena->isChecked()) sql += ", NakCena = :NakCena";
    if (chckMarze->isChecked()) sql += ", Marze = :Marze";
    if (chckRabat->isChecked()) sql += ", Rabat = :Rabat";
    if (chckProdCena->isChecked()) sql += ", PrCenaSDPH = :PrCenaSDPH, PrCenaBDPH = :PrCenaBDPH";
    if (chckCenSkup->isChecked()) sql += ", CenSkupina = :CenSkupina";
    if (chckZaokrouhleni->isChecked()) sql += ", Zaok = :Zaok";
    if (chckTypCeny->isChecked()) sql += ", SDPH = :SDPH";
    // A user who may only switch the recalculation off leaves its kind as each item stores it.
    if (chckPrepocitat->isChecked())
        sql += WritesKind() ? ", Prepocitat = :Prepocitat, TypHodnoty = :TypHodnoty"
                            : ", Prepocitat = :Prepocitat";
    return sql + " WHERE ID = :ID";
}

bool TfrmPreceneni::RelativeValues() const {
    if (!phaseOne_) return false;
    const std::pair<QCheckBox*, QComboBox*> rows[] = {{chckNakCena, cbxAkceNakCena},
                                                      {chckMarze, cbxAkceMarze},
                                                      {chckRabat, cbxAkceRabat},
                                                      {chckProdCena, cbxAkceProdCena}};
    return std::any_of(std::begin(rows), std::end(rows), [](const auto& row) {
        return row.first->isChecked() && ActionOf(row.second) != TRepriceAction::Set;
    });
}

void TfrmPreceneni::BindRowValues(const TItemPriceRow& row, TParameters& params) const {
    // Every product and sum is taken in extended precision and only then stored as a double, so
    // 100 × 1.1 stores 110 and not the double next to it.
    auto stored = [](long double v) { return QVariant(static_cast<double>(v)); };
    const TAmounts& a = amounts_;
    if (chckSazbaDPH->isChecked()) params.ParamByName("SazbaDPH")->Value = stored(a.SazbaDPH);
    if (chckNakCena->isChecked())
        params.ParamByName("NakCena")->Value =
            stored(ApplyRepriceAction(ActionOf(cbxAkceNakCena), row.NakCena, a.NakCena));
    if (chckMarze->isChecked())
        params.ParamByName("Marze")->Value =
            stored(ApplyRepriceAction(ActionOf(cbxAkceMarze), row.Marze, a.Marze));
    if (chckRabat->isChecked())
        params.ParamByName("Rabat")->Value =
            stored(ApplyRepriceAction(ActionOf(cbxAkceRabat), row.Rabat, a.Rabat));
    if (chckProdCena->isChecked()) {
        const long double entered = row.SDPH ? row.PrCenaSDPH : row.PrCenaBDPH;
        const QVariant price = stored(ApplyRepriceAction(ActionOf(cbxAkceProdCena), entered, a.ProdCena));
        params.ParamByName("PrCenaSDPH")->Value = price;
        params.ParamByName("PrCenaBDPH")->Value = price;
    }
    if (chckCenSkup->isChecked()) params.ParamByName("CenSkupina")->Value = a.CenSkupina;
    if (chckZaokrouhleni->isChecked()) params.ParamByName("Zaok")->Value = cbxZaokrouhleni->currentIndex();
    if (chckTypCeny->isChecked()) params.ParamByName("SDPH")->Value = cbxTypCeny->currentIndex() == 1;
    if (chckPrepocitat->isChecked()) {
        params.ParamByName("Prepocitat")->Value = cbxPrepocitat->currentIndex() == 0;
        if (WritesKind()) params.ParamByName("TypHodnoty")->Value = cbxTypHodnoty->currentIndex();
    }
}

int TfrmPreceneni::RepriceItems() {
    // Whatever ticked the values, a run on them asks the gate before it writes anything.
    if (chckNastavit->isChecked() && PurchasePricingRefused(PurchasePricing())) return -1;
    lblFaze->setText(QString::fromUtf8(kRepriceCheckingGroups));
    QCoreApplication::processEvents();
    if (CheckPriceGroups()) return -1;

    QString unused;
    GetPriceGroupAbbrev(0, false, unused);
    LoadPriceGroupRules(0);
    // A database error ends the run through the program's handler; the stamps must not stay frozen.
    std::optional<TFrozenStamps> frozen;
    frozen.emplace();
    Session().WorkingCancelled = false;
    const TDateTime znacka = Now();
    pbWorking->setValue(0);

    phaseOne_ = chckNastavit->isChecked();
    // The entries cannot change while the run's page is shown: their text is read once, not per row.
    amounts_ = {curSazbaDPH->Value(), curNakCena->Value(),  curMarze->Value(),
                curRabat->Value(),    curProdCena->Value(), edtCenSkup->text()};
    lblFaze->setText(QString::fromUtf8(phaseOne_ ? kRepricePhaseOne : kRepricePhase));
    // The statement of phase one is parsed once; every row only sets its values.
    TADOCommand update;
    update.Connection = &MainData().ADOConAgenda;
    update.SetCommandText(PhaseOneSql());
    update.Parameters.ParamByName("Znacka")->Value = znacka;
    update.Parameters.ParamByName("Chyba")->Value = true;
    TParameter* const updateId = update.Parameters.ParamByName("ID");
    TValuesBefore before(update.Parameters);
    TWriteBatches batches(MainData().ADOConAgenda);
    // What the silent item card does to each item, with the groups and rules looked up once for
    // the run and not once per item: they do not change while it lasts.
    TItemRecalcRun recalc;
    // The columns of the query the rows come from, looked up once for each opening of it: what
    // phase one computes from, or the price columns an item is recalculated from.
    std::optional<TPhaseOneReader> phaseOneRow;
    std::optional<TItemPriceRowReader> priceRow;
    auto readRows = [&](const TDataSet& rows, bool recalculated) {
        if (recalculated) {
            priceRow.emplace(rows);
        } else {
            phaseOneRow.emplace(rows);
            before.ReadFrom(rows);
        }
    };

    // Items whose new values would pass the largest amount are left as they were and named at the end:
    // one that phase one has written gets back every value it had before the run.
    std::vector<int> leftOut;
    // Items whose rabat raised would pass the whole sale price are left as they were, and named too.
    std::vector<int> rabatLeftOut;
    int done = 0;
    // The items the run was to go through, and those it reached before it ended: an interrupted run
    // says how many it never reached.
    int total = 0;
    int reached = 0;
    auto recalculate = [&]() {
        const int id = priceRow->Id();
        try {
            if (recalc.Recalculate(id, priceRow->Read()) == 0) ++done;
        } catch (const EAmountRange&) {
            leftOut.push_back(id);
            if (before.Bind(id, update.Parameters)) {
                updateId->Value = id;
                update.Execute();
            }
        }
    };
    auto rowAction = [&]() {
        ++reached;
        batches.BeforeRow();
        if (!phaseOne_) {
            recalculate();
            return;
        }
        BindRowValues(phaseOneRow->Read(), update.Parameters);
        if (!AmountsInRange(update.Parameters)) {
            leftOut.push_back(phaseOneRow->Id());
            return;
        }
        if (chckRabat->isChecked() &&
            NumberFault(TValueKind::Rabat, update.Parameters.ParamByName("Rabat")->Value.toDouble())) {
            rabatLeftOut.push_back(phaseOneRow->Id());
            return;
        }
        before.Keep(phaseOneRow->Id());
        updateId->Value = phaseOneRow->Id();
        update.Execute();
    };
    TRunProgress progress(pbWorking);

    bool interrupted = false;
    // Marks live in the price-list window: a run over marks without the window has nothing to do.
    TfrmZasoby* list = TfrmZasoby::Existing();
    switch (Kind) {
        case TRepriceKind::MarkedItems: {
            if (!list) break;
            TADOQuery& items = MainData().adqZasoby;
            TBookmarkList& marks = list->grZasoby->MarkedRows();
            total = marks.MarkCount();
            pbWorking->setMaximum(total);
            readRows(items, !phaseOne_);
            ForEachMarkedRow(items, marks, [&](int) {
                rowAction();
                interrupted = progress.Step();
                return interrupted;
            });
            break;
        }
        case TRepriceKind::MarkedGroups: {
            if (!list) break;
            TADOQuery& groups = MainData().adqSkupiny;
            TADOQuery& items = MainData().adqZasoby;
            TBookmarkList& marks = list->grSkupiny->MarkedRows();
            int lastMark = -1;
            ForEachMarkedRow(groups, marks, [&](int mark) {
                lastMark = mark;
                lblCurrentName->setText("[skupina " + groups.FieldByName("Nazev")->AsString() + "]");
                total += items.RecordCount();
                pbWorking->setMaximum(items.RecordCount());
                // The group's move loaded its items anew.
                readRows(items, !phaseOne_);
                for (items.First(); !items.Eof() && !interrupted; items.Next()) {
                    rowAction();
                    interrupted = progress.Step();
                }
                return interrupted;
            });
            // The groups the run did not reach are counted as the list shows them: each loads its items.
            for (int i = lastMark + 1; interrupted && i < marks.MarkCount(); ++i) {
                if (!groups.BookmarkValid(marks.MarkAt(i))) continue;
                groups.GotoBookmark(marks.MarkAt(i));
                total += items.RecordCount();
            }
            break;
        }
        case TRepriceKind::Scope: {
            TADOQuery& rows = MainData().adqAgendaFree2;
            rows.Close();
            // Only the columns the run reads: the rows of a whole price list are many.
            QStringList phaseOneColumns = QString::fromLatin1(kPhaseOneColumns).split(", ");
            for (const QString& column : before.Columns())
                if (!phaseOneColumns.contains(column, Qt::CaseInsensitive)) phaseOneColumns << column;
            rows.SetSQL(ScopeSql(phaseOne_ ? phaseOneColumns.join(", ") : TItemRecalcRun::Columns()));
            rows.Open();
            readRows(rows, !phaseOne_);
            total = rows.RecordCount();
            pbWorking->setMaximum(total);
            for (rows.First(); !rows.Eof() && !interrupted; rows.Next()) {
                rowAction();
                interrupted = progress.Step();
            }
            rows.Close();
            break;
        }
    }

    // Marked items and groups stop at once: the user chose them one by one and sees which are left.
    // A scope run recalculates what it has marked so far.
    const bool toPhaseTwo = phaseOne_ && (!interrupted || Kind == TRepriceKind::Scope);
    if (toPhaseTwo) {
        Session().WorkingCancelled = false;
        lblFaze->setText(QString::fromUtf8(kRepricePhaseTwo));
        lblCurrentName->clear();
        TADOQuery& rows = MainData().adqAgendaFree2;
        rows.Close();
        rows.SetSQL("SELECT " + TItemRecalcRun::Columns() +
                    " FROM Zasoby WHERE Chyba = True AND Znacka = :CasZnacka");
        rows.Parameters().ParamByName("CasZnacka")->Value = znacka;
        rows.Open();
        readRows(rows, true);
        pbWorking->setValue(0);
        pbWorking->setMaximum(rows.RecordCount());
        TRunProgress phaseTwo(pbWorking);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            batches.BeforeRow();
            recalculate();
            if (phaseTwo.Step()) {
                batches.Commit();
                if (AskQuestion(QString::fromUtf8(kRepriceConfirmStop))) {
                    interrupted = true;
                    break;
                }
                Session().WorkingCancelled = false;
            }
        }
        rows.Close();
    }
    batches.Commit();

    // An interrupted run shows how far it came over all it was to do, never a full bar.
    if (interrupted) {
        pbWorking->setMaximum(qMax(total, 1));
        pbWorking->setValue(qMin(done, total));
    } else {
        pbWorking->setValue(pbWorking->maximum());
    }
    MainData().adqCenSkup.Close();
    frozen.reset();
    // How the run ended and how many items it repriced; after an interruption how many items it never
    // reached and how many it left flagged, and how to finish each.
    QString summary = QString::fromUtf8(interrupted ? kRepriceInterrupted : kRepriceDone) + "\r" +
                      QString::fromUtf8(kRepriceCount).arg(done);
    if (interrupted && total > reached) {
        summary += "\r\r" + QString::fromUtf8(kRepriceNotReached).arg(total - reached) + " " +
                   QString::fromUtf8(RelativeValues() ? kRepriceFinishRest : kRepriceFinishAgain);
    }
    if (interrupted && phaseOne_) {
        TADOQuery& rows = MainData().adqAgendaFree2;
        rows.Close();
        rows.SetSQL("SELECT COUNT(*) AS Pocet FROM Zasoby WHERE Chyba = True AND Znacka = :CasZnacka");
        rows.Parameters().ParamByName("CasZnacka")->Value = znacka;
        rows.Open();
        const int unfinished = rows.FieldByName("Pocet")->AsInteger();
        rows.Close();
        if (unfinished > 0) summary += "\r\r" + QString::fromUtf8(kRepriceUnfinished).arg(unfinished);
    }
    if (leftOut.empty() && rabatLeftOut.empty()) {
        ShowInformation(summary);
    } else {
        // Never "done" alone over items that were not repriced: the protocol names them.
        QStringList lines = summary.split('\r');
        if (!leftOut.empty()) lines << QString() << LeftOutLines(kRepriceLeftOut, leftOut);
        if (!rabatLeftOut.empty()) lines << QString() << LeftOutLines(kRepriceRabatLeftOut, rabatLeftOut);
        ShowInformationLines(lines);
    }
    return 0;
}

bool ShowRepriceWizard(TRepriceKind kind) {
    if (Session().CurrentUser.Cenik_AR >= TAccessLevel::ReadOnly ||
        !Session().CurrentUser.HromadnePreceneni_AR) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    TfrmPreceneni wizard(ApplicationMainWindow());
    // Another station in the main database only slows the run down; the user is told, nothing more.
    wizard.lblNetUpozorneni->setVisible(OtherStationPresent(MainData().ADOConGlobal));
    wizard.ResetWizard(kind);
    const int result = wizard.exec();
    Session().ChangeStampsSuspended = false;
    return result == ModalCode(TModalResult::mrOk);
}
