#include "pricelist/CenHladDetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Rowset.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/GroupPurchasePricing.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/PriceRules.h"

namespace {

const char* const kCaption = "Cenová hladina";
const char* const kFixni = "fixní cenová hladina";
const char* const kPrevzit = "převzít nastavení z původní cenové hladiny";
const char* const kHint =
    "Pokud se chcete vyhnout rozdílům při dopočtu druhé ceny (s nebo bez DPH), nastavte stejný \"Typ ceny\", "
    "jaký máte u zákl. prod. ceny na položce v ceníku (program zohledňuje výpočet \"shora\" a \"zdola\").";
const char* const kConfirmCodeChange =
    "Změnu zkratky musí program promítnout i do souvisejících databází (cenové skupiny, ceník, ...), což "
    "může "
    "při větším počtu záznamů chvilku trvat. Opravdu chcete změnit zkratku této cenové hladiny ?";
const char* const kWait = "Prosím čekejte...";
const char* const kAskAddresses = "Chcete změnit zkratku cenové hladiny i v adesáři firem (doporučeno) ?";
const char* const kFourthFixed =
    "Cenovou hladinu nelze uložit jako fixní: cenová skupina %1 by obsahovala více než 3 fixní hladiny. "
    "Skupina může obsahovat maximálně 3 fixní hladiny.";

// The group, if any, that would hold more than three fixed rules once the level's taken-over rules
// follow its new values. Only a level that becomes fixed can do that, and only in a group that takes
// a rule over from it: a rule taken over from a level whose code differs only in letter case stays
// as it is.
QString GroupOverFixedLimit(int id, const QString& oldCode, bool fixed) {
    if (!fixed || oldCode.isEmpty()) return QString();
    const TLevelFollowers follows(id, oldCode);
    const std::unique_ptr<TRowset> rows = MainData().ADOConAgenda.OpenRowset(
        "SELECT g.Zkratka, r.IDCenSkup, r.Zkratka, r.Prevzato, r.Prepocitat FROM CenSkupPol r INNER JOIN "
        "CenSkup g ON g.ID = r.IDCenSkup ORDER BY g.Zkratka, r.IDCenSkup");
    bool following = false;
    int fixedRules = 0;
    for (size_t i = 0; i < rows->RowCount(); ++i) {
        const bool taken = rows->Value(i, 3).toBool() && follows.Before(rows->Value(i, 2).toString());
        following = following || taken;
        if (taken || !rows->Value(i, 4).toBool()) ++fixedRules;
        const bool groupEnds = i + 1 == rows->RowCount() || rows->Value(i + 1, 1) != rows->Value(i, 1);
        if (!groupEnds) continue;
        if (following && !FixedRulesFault(fixedRules).isEmpty()) return rows->Value(i, 0).toString();
        following = false;
        fixedRules = 0;
    }
    return QString();
}

}  // namespace

TLevelFollowers::TLevelFollowers(int id, const QString& code) : id_(id) {
    const std::unique_ptr<TRowset> rows =
        MainData().ADOConAgenda.OpenRowset("SELECT ID, Zkratka FROM CenHlad ORDER BY ID");
    QString oldCode;
    for (size_t i = 0; i < rows->RowCount(); ++i) {
        before_.push_back({rows->Value(i, 0).toInt(), rows->Value(i, 1).toString()});
        if (before_.back().Id == id) oldCode = before_.back().Zkratka;
    }
    after_ = before_;
    for (TStoredCode& level : after_)
        if (level.Id == id) level.Zkratka = code;
    for (const TStoredCode& level : before_)
        hasTwin_ = hasTwin_ ||
                   (level.Id != id && (SameCode(level.Zkratka, oldCode) || SameCode(level.Zkratka, code)));
}

bool TLevelFollowers::Before(const QString& stored) const { return LevelNamedBy(before_, stored) == id_; }

bool TLevelFollowers::After(const QString& stored) const { return LevelNamedBy(after_, stored) == id_; }

void TLevelFollowers::ForRowsNamingBefore(const QString& table, const QString& column, const QString& code,
                                          const QString& statement, TParamValues values,
                                          const QString& condition) const {
    ForRowsNaming(before_, table, column, code, statement, std::move(values), condition);
}

void TLevelFollowers::ForRowsNamingAfter(const QString& table, const QString& column, const QString& code,
                                         const QString& statement, TParamValues values,
                                         const QString& condition) const {
    ForRowsNaming(after_, table, column, code, statement, std::move(values), condition);
}

void TLevelFollowers::ForRowsNaming(const std::vector<TStoredCode>& levels, const QString& table,
                                    const QString& column, const QString& code, const QString& statement,
                                    TParamValues values, const QString& condition) const {
    TADOConnection& con = MainData().ADOConAgenda;
    const QString where = column + " = :Naming" + (condition.isEmpty() ? QString() : " AND " + condition);
    if (!hasTwin_) {
        values.push_back({"Naming", code});
        con.Execute(statement + " WHERE " + where, values);
        return;
    }
    TParameters params;
    params.AddParameter("Naming")->Value = code;
    const std::unique_ptr<TRowset> rows =
        con.OpenRowset("SELECT ID, " + column + " FROM " + table + " WHERE " + where, params);
    values.push_back({"ID", QVariant()});
    for (size_t i = 0; i < rows->RowCount(); ++i) {
        const QString stored = rows->Value(i, 1).toString();
        if (LevelNamedBy(levels, stored) != id_) continue;
        values.back().second = rows->Value(i, 0);
        con.Execute(statement + " WHERE ID = :ID", values);
    }
}

TLevelValues TLevelValues::Of(const TDataSet& row) {
    TLevelValues v;
    v.Hodnota = row.FieldByName("Hodnota")->AsFloat();
    v.TypHodnoty = TLevelValueKind(row.FieldByName("TypHodnoty")->AsInteger());
    v.VychCena = TLevelStartPrice(row.FieldByName("VychCena")->AsInteger());
    v.SDPH = row.FieldByName("SDPH")->AsBoolean();
    v.Zaok = row.FieldByName("Zaok")->AsInteger();
    v.Prepocitat = row.FieldByName("Prepocitat")->AsBoolean();
    return v;
}

QString LevelValueFault(const TLevelValues& values) {
    // The card asks the rule the transfer asks of a level read from a file.
    const std::vector<TStoredFault> faults = PriceLevelFaults([&](const char* column) -> QVariant {
        const QLatin1String name(column);
        if (name == QLatin1String("Hodnota")) return values.Hodnota;
        if (name == QLatin1String("TypHodnoty")) return int(values.TypHodnoty);
        if (name == QLatin1String("VychCena")) return int(values.VychCena);
        if (name == QLatin1String("Zaok")) return values.Zaok;
        if (name == QLatin1String("Prepocitat")) return values.Prepocitat;
        if (name == QLatin1String("SDPH")) return values.SDPH;
        return QVariant();
    });
    return faults.empty() ? QString() : faults.front().Why;
}

bool StartsFromPurchasePrice(const TLevelValues& values) {
    return values.Prepocitat && values.VychCena == TLevelStartPrice::Purchase;
}

bool NeedsPurchasePriceRight(const TLevelValues& before, const TLevelValues& after) {
    if (StartsFromPurchasePrice(before)) return !(after == before);
    return StartsFromPurchasePrice(after);
}

TPurchasePricing PurchaseStartPricing(const TLevelValues& before, const TLevelValues& after) {
    return NeedsPurchasePriceRight(before, after)
               ? TPurchasePricing::Through(QString::fromUtf8(kPurchaseStartRefused))
               : TPurchasePricing::Nothing();
}

TfrmCenHladDetail::TfrmCenHladDetail(bool ruleMode, QWidget* parent)
    : TFormDialog(parent), ruleMode_(ruleMode) {
    setObjectName("frmCenHladDetail");
    setWindowTitle(QString::fromUtf8(kCaption));

    edtZkratka = TextEntry(this, "edtZkratka");
    MakeCodeEdit(edtZkratka, 10);
    edtPopis = TextEntry(this, "edtPopis", 50);
    edtHodnota = new TCurrencyEdit(this);
    edtHodnota->setObjectName("edtHodnota");
    edtHodnota->SetDisplayFormat(",0.00;-,0.00");
    cmbTypHodnoty = Choice(this, "cmbTypHodnoty", LevelKindTexts());
    cmbVychCena = Choice(this, "cmbVychCena", LevelStartTexts());
    cmbSDPH = Choice(this, "cmbSDPH", {QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
    cmbZaok = Choice(this, "cmbZaok", ZaokTexts());
    chckFixni = CheckOption(this, "chckFixni", QString::fromUtf8(kFixni));
    chckPrevzit = CheckOption(this, "chckPrevzit", QString::fromUtf8(kPrevzit));
    chckPrevzit->setVisible(ruleMode);
    lblHint = new QLabel(QString::fromUtf8(kHint), this);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    lblNakupni = new QLabel(QString::fromUtf8(kPurchaseStartKept), this);
    lblNakupni->setObjectName("lblNakupni");
    lblNakupni->setWordWrap(true);
    lblNakupni->setVisible(false);

    auto* form = new QFormLayout;
    form->addRow("Zkratka", edtZkratka);
    form->addRow(QString::fromUtf8("Název"), edtPopis);
    lblHodnota = new QLabel("Hodnota %", this);
    form->addRow(lblHodnota, edtHodnota);
    lblTypHodnoty = new QLabel("Typ", this);
    form->addRow(lblTypHodnoty, cmbTypHodnoty);
    lblVychCena = new QLabel(QString::fromUtf8("Vychozí cena"), this);
    form->addRow(lblVychCena, cmbVychCena);
    form->addRow("Typ ceny", cmbSDPH);
    form->addRow(QString::fromUtf8("Zaokrouhlení při výpočtu"), cmbZaok);
    form->addRow(chckFixni);
    form->addRow(chckPrevzit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblNakupni);
    layout->addWidget(lblHint);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCenHladDetail::btnOKClick);
    connect(chckFixni, &QCheckBox::toggled, this, &TfrmCenHladDetail::UpdateControls);
    connect(chckPrevzit, &QCheckBox::toggled, this, &TfrmCenHladDetail::UpdateControls);
    AddHelpKey(this, kHelpPage);
    UpdateControls();
}

TLevelValues TfrmCenHladDetail::Values() const {
    // A level kept as it stands is written back exactly as stored: its fields show it rounded to
    // their decimals, and the user could change none of them.
    if (guarded_ && StartsFromPurchasePrice(stored_)) return stored_;
    TLevelValues v;
    v.Hodnota = static_cast<double>(edtHodnota->Value());
    v.TypHodnoty = TLevelValueKind(cmbTypHodnoty->currentIndex());
    v.VychCena = TLevelStartPrice(cmbVychCena->currentIndex());
    v.SDPH = cmbSDPH->currentIndex() == 1;
    v.Zaok = cmbZaok->currentIndex();
    v.Prepocitat = !chckFixni->isChecked();
    return v;
}

void TfrmCenHladDetail::SetValues(const TLevelValues& v) {
    edtHodnota->SetValue(v.Hodnota);
    cmbTypHodnoty->setCurrentIndex(int(v.TypHodnoty));
    cmbVychCena->setCurrentIndex(int(v.VychCena));
    cmbSDPH->setCurrentIndex(v.SDPH ? 1 : 0);
    cmbZaok->setCurrentIndex(int(ZaokOf(v.Zaok)));
    chckFixni->setChecked(!v.Prepocitat);
    UpdateControls();
}

void TfrmCenHladDetail::UpdateControls() {
    const bool fixed = chckFixni->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblHodnota, edtHodnota, lblTypHodnoty, cmbTypHodnoty,
                                                      lblVychCena, cmbVychCena})
        w->setVisible(!fixed);
    const bool own = !ruleMode_ || !chckPrevzit->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtHodnota, cmbTypHodnoty, cmbVychCena, cmbSDPH, cmbZaok, chckFixni})
        w->setEnabled(own);
    if (!guarded_) return;
    const bool kept = StartsFromPurchasePrice(stored_);
    lblNakupni->setVisible(kept);
    if (kept) {
        for (QWidget* w : std::initializer_list<QWidget*>{edtHodnota, cmbTypHodnoty, cmbVychCena, cmbSDPH,
                                                          cmbZaok, chckFixni, chckPrevzit})
            w->setEnabled(false);
        return;
    }
    // A fixed level may keep a purchase start stored, unused; made recalculated it would price from it.
    if (stored_.VychCena == TLevelStartPrice::Purchase) chckFixni->setEnabled(false);
    // Taking the values over from a level that prices from the purchase price would make the rule one.
    if (ruleMode_ && StartsFromPurchasePrice(level_) && !chckPrevzit->isChecked())
        chckPrevzit->setEnabled(false);
}

void TfrmCenHladDetail::GuardPurchaseStart(const TLevelValues& stored, const TLevelValues& level) {
    if (MayPriceFromPurchasePrices()) return;
    guarded_ = true;
    stored_ = stored;
    level_ = level;
    // Not offered at all: a choice the user may not make is not on the list. A level that already
    // starts there keeps it shown, and the card keeps its values as they stand.
    if (stored.VychCena != TLevelStartPrice::Purchase)
        cmbVychCena->removeItem(int(TLevelStartPrice::Purchase));
    UpdateControls();
}

void TfrmCenHladDetail::btnOKClick() {
    if (CheckedCode(btnOK, edtZkratka).isEmpty()) return;
    const bool takenOver = ruleMode_ && chckPrevzit->isChecked();
    // The controls already keep to what the user may price; this holds whatever set them.
    if (guarded_ && PurchasePricingRefused(PurchaseStartPricing(stored_, takenOver ? level_ : Values())))
        return;
    // Values taken over from the level are the level's own, checked where the level is saved.
    if (!takenOver) {
        const QString fault = LevelValueFault(Values());
        if (!fault.isEmpty()) {
            ShowInformation(fault);
            return;
        }
    }
    done(kResultOk);
}

namespace {

// Rewrites column of table from the level's code to its new one in the rows whose code names the
// level.
void FollowLevel(const TLevelFollowers& follows, const QString& table, const QString& column,
                 const QString& oldCode, const QString& code) {
    follows.ForRowsNamingBefore(table, column, oldCode, "UPDATE " + table + " SET " + column + " = :New",
                                {{"New", code}});
}

// Writes the level with the rules and items that follow its code, and the address book when
// withAddresses, as one unit. kResultOk when it is stored, -1 when a step refused (the user has been
// told); a database error escapes with nothing stored and the list back on what is stored.
int SaveLevel(const TfrmCenHladDetail& window, TCardSession& card, bool add, int id, const QString& oldCode,
              const QString& code, bool withAddresses) {
    TADOQuery& levels = MainData().adqCenHlad;
    const TLevelValues v = window.Values();
    // The level and everything that follows its code are stored as one unit: a save cut short never
    // leaves items, rules or customers naming a code that no level has, nor a level renamed while
    // the customers the user wanted moved along stay behind.
    TCardTransaction transaction(levels);
    // Which rows name the level is read before the level changes its code.
    const TLevelFollowers follows(id, code);
    const TParamValues values = {{"Zkratka", code},
                                 {"Popis", window.edtPopis->text()},
                                 {"Hodnota", v.Hodnota},
                                 {"SDPH", v.SDPH},
                                 {"Prepocitat", v.Prepocitat},
                                 {"Zaok", v.Zaok},
                                 {"TypHodnoty", int(v.TypHodnoty)},
                                 {"VychCena", int(v.VychCena)}};
    if (card.SaveRecord(transaction, levels, "CenHlad", values, add, id) == 0) return -1;
    if (add) {
        transaction.Commit();
        return kResultOk;
    }

    // The rules and items that name the level follow it; codes are bound, never spliced.
    TWorkingShown working(QString::fromUtf8(kWait));
    if (code != oldCode) FollowLevel(follows, "CenSkupPol", "Zkratka", oldCode, code);
    follows.ForRowsNamingAfter(
        "CenSkupPol", "Zkratka", code,
        "UPDATE CenSkupPol SET Hodnota = :Hodnota, TypHodnoty = :TypHodnoty, VychCena = "
        ":VychCena, Zaok = :Zaok, Prepocitat = :Prepocitat, SDPH = :SDPH",
        {{"Hodnota", v.Hodnota},
         {"TypHodnoty", int(v.TypHodnoty)},
         {"VychCena", int(v.VychCena)},
         {"Zaok", v.Zaok},
         {"Prepocitat", v.Prepocitat},
         {"SDPH", v.SDPH}},
        "Prevzato = True");
    if (code != oldCode)
        for (int n = 1; n <= 3; ++n)
            FollowLevel(follows, "Zasoby", "CenHlad" + QString::number(n), oldCode, code);
    if (withAddresses) FollowLevel(follows, "Adresar", "CenHladina", oldCode, code);
    transaction.Commit();
    return kResultOk;
}

}  // namespace

int EditPriceLevel(bool add) {
    const TAccessLevel level = CenikLevel();
    TADOQuery& levels = MainData().adqCenHlad;
    if (!PrepareCodeCard(levels, "SELECT * FROM CenHlad", level, add)) return -1;

    TCardSession card;
    TfrmCenHladDetail window(false, ApplicationMainWindow());
    window.SetValues(TLevelValues());
    const int id = add ? 0 : levels.FieldByName("ID")->AsInteger();
    QString oldCode;
    if (!add) {
        if (!LockCardRecord(card, level, "CenHlad", id, window.btnOK)) return -1;
        oldCode = levels.FieldByName("Zkratka")->AsString();
        window.edtZkratka->setText(oldCode);
        ShowStoredText(window.edtPopis, levels.FieldByName("Popis")->AsString());
        window.SetValues(TLevelValues::Of(levels));
    }
    window.GuardPurchaseStart(add ? TLevelValues() : TLevelValues::Of(levels), TLevelValues());

    QString code;
    int saved = kResultOk;
    for (;;) {
        const int result = window.exec();
        if (result != kResultOk) return result;
        code = window.edtZkratka->text();
        if (!add && code != oldCode && !AskQuestion(QString::fromUtf8(kConfirmCodeChange))) continue;
        const QString over = add ? QString() : GroupOverFixedLimit(id, oldCode, !window.Values().Prepocitat);
        if (!over.isEmpty()) {
            ShowInformation(QString::fromUtf8(kFourthFixed).arg(over));
            continue;
        }
        // The code must be new among the levels, compared exactly as it was typed.
        if (RefuseTakenCode(levels, add, id, code)) continue;
        // The rules taken over from the level follow it, and a rule of its new code starts to.
        if (!add && PurchasePricingRefused(PriceLevelSavePricing(id, oldCode, code, window.Values())))
            continue;
        // The address book is asked about before anything is written, so that its change joins
        // the save: no question waits for an answer while this station holds the database, and a
        // failed save leaves the customers as they were together with everything else.
        const bool withAddresses = !add && code != oldCode && AskQuestion(QString::fromUtf8(kAskAddresses));
        // A database error the save cannot wait out brings the card back as the user left it, like
        // a taken code does.
        if (SaveKeepingCardOpen(
                [&] { saved = SaveLevel(window, card, add, id, oldCode, code, withAddresses); }))
            break;
    }
    return saved;
}
