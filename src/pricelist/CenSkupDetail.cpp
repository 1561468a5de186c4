#include "pricelist/CenSkupDetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "core/CardProtocol.h"
#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/TableRows.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Parameters.h"
#include "platform/db/Rowset.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenHladDetail.h"
#include "pricelist/KartaZasobyCena.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/PriceRules.h"
#include "widgets/VnDBGrids.h"

namespace {

const char* const kCaption = "Karta cenové skupiny";
const char* const kZakladni = "Údaje vztažené k Základní prodejní ceně";
const char* const kHladiny = "Cenové hladiny přiřazené k cenové skupině";
const char* const kPrepocitat = "cenu automaticky přepočítat podle";
const char* const kVlastni = "vlastní nastavení na každé položce v ceníku";
const char* const kBezHladin =
    "Cenová skupina může obsahovat libovolný počet cenových hladin, z toho však maximálně 3 fixní. Cenové "
    "hladiny přiřadíte tlačítkem \"Přidat cenovou hladinu\".";
const char* const kLevelListed = "Tato cenová hladina již v seznamu existuje.";
const char* const kLevelGone = "Tato cenová hladina již neexistuje!";
const char* const kLevelGoneError = "Chyba: tato cenová hladina již neexistuje!";
const char* const kOriginalGone = "Chyba: původní cenová hladina již neexistuje v seznamu cenových hladin!";
const char* const kConfirmEditLevel =
    "Změna původní cenové hladiny se promítne i do případných ostatních cenových skupin, ve kterých je tato "
    "hladina použita. Pokračovat ?";
const char* const kRulesChanged =
    "Upozornění: u některých cenových hladin došlo mezitím ke změně zkratky nebo některých hodnot, případně "
    "byla "
    "původní cenová hladina smazána. Zkontrolujte nyní upravenou definici cenové skupiny a znovu kartu "
    "uložte "
    "tlačítkem OK.";
const char* const kConfirmCodeChange =
    "Změnu zkratky musí program promítnout i do souvisejících databází (ceník, ...), což může při větším "
    "počtu "
    "záznamů chvilku trvat. Opravdu chcete změnit zkratku této cenové skupiny ?";
const char* const kWait = "Prosím čekejte...";
const char* const kRuleSaveFailed =
    "Při ukládání záznamu do \"CenSkupPol\" došlo k chybě: metoda \"Execute\" selhala.";
const char* const kRecalculateLater =
    "Pokud byly změněny údaje vztažené k základní prodejní ceně, změny na položkách v ceníku se projeví až "
    "po "
    "provedení přepočtu cen (funkci můžete spustit z hlavní plochy volbou Ostatní >> Operace s ceníkem >> "
    "Přecenění nákupních a prodejních cen nebo přímo ze seznamu ceníku).";
const char* const kFixedMark = "[fixní]";

const QStringList& SdphTexts() {
    static const QStringList texts = {QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")};
    return texts;
}

QString TextAt(const QStringList& texts, int index) {
    return index >= 0 && index < texts.size() ? texts[index] : QString();
}

// The rule grid shows the stored numbers as the card's choice texts, and a fixed rule's unused
// values as "[fixní]".
class TRuleGrid : public TVnDBGrid {
public:
    using TVnDBGrid::TVnDBGrid;

protected:
    QString GetCellText(TColumn* column) override {
        TDataSet* rules = DataSource() ? DataSource()->DataSet() : nullptr;
        if (!rules || !rules->Active() || rules->IsEmpty()) return TVnDBGrid::GetCellText(column);
        const QString name = column->FieldName();
        const bool fixed = !rules->FieldByName("Prepocitat")->AsBoolean();
        if (name == "Prevzato") return rules->FieldByName("Prevzato")->AsBoolean() ? "P" : QString();
        if (fixed && (name == "Hodnota" || name == "TypHodnoty" || name == "VychCena"))
            return QString::fromUtf8(kFixedMark);
        if (name == "TypHodnoty") return TextAt(LevelKindTexts(), rules->FieldByName(name)->AsInteger());
        if (name == "VychCena") return TextAt(LevelStartTexts(), rules->FieldByName(name)->AsInteger());
        if (name == "Zaok") return TextAt(ZaokTexts(), rules->FieldByName(name)->AsInteger());
        if (name == "SDPH") return SdphTexts()[rules->FieldByName(name)->AsBoolean() ? 1 : 0];
        return TVnDBGrid::GetCellText(column);
    }
};

void SetRuleValues(TDataSet& rule, const TLevelValues& v) {
    rule.FieldByName("Hodnota")->SetAsFloat(v.Hodnota);
    rule.FieldByName("TypHodnoty")->SetAsInteger(int(v.TypHodnoty));
    rule.FieldByName("VychCena")->SetAsInteger(int(v.VychCena));
    rule.FieldByName("Zaok")->SetAsInteger(v.Zaok);
    rule.FieldByName("Prepocitat")->SetAsBoolean(v.Prepocitat);
    rule.FieldByName("SDPH")->SetAsBoolean(v.SDPH);
}

}  // namespace

TfrmCenSkupDetail::TfrmCenSkupDetail(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmCenSkupDetail");
    setWindowTitle(QString::fromUtf8(kCaption));

    TFieldDefs& defs = mtCenHladAdd.FieldDefs();
    defs.Add("Zkratka", ftString, 10);
    defs.Add("Hodnota", ftFloat);
    defs.Add("TypHodnoty", ftInteger);
    defs.Add("VychCena", ftInteger);
    defs.Add("Prevzato", ftBoolean);
    defs.Add("Zaok", ftInteger);
    defs.Add("Prepocitat", ftBoolean);
    defs.Add("SDPH", ftBoolean);
    defs.Add("ID", ftInteger);
    mtCenHladAdd.CreateTable();

    edtZkratka = TextEntry(this, "edtZkratka");
    MakeCodeEdit(edtZkratka, 10);
    edtPopis = TextEntry(this, "edtPopis", 50);

    gbZakladni = new QGroupBox(QString::fromUtf8(kZakladni), this);
    gbZakladni->setObjectName("gbZakladni");
    cmbSDPH = Choice(gbZakladni, "cmbSDPH", {QString::fromUtf8("bez daně"), QString::fromUtf8("s daní")});
    cmbZaok = Choice(gbZakladni, "cmbZaok", ZaokTexts());
    chckPrepocitat = CheckOption(gbZakladni, "chckPrepocitat", QString::fromUtf8(kPrepocitat));
    cmbTypHodnoty = Choice(gbZakladni, "cmbTypHodnoty", ValueRuleTexts());
    edtMarze = new TCurrencyEdit(gbZakladni);
    edtMarze->setObjectName("edtMarze");
    edtMarze->SetDisplayFormat(",0.00;-,0.00");
    edtRabat = new TCurrencyEdit(gbZakladni);
    edtRabat->setObjectName("edtRabat");
    edtRabat->SetDisplayFormat(",0.00;-,0.00");
    chckVlastni = CheckOption(gbZakladni, "chckVlastni", QString::fromUtf8(kVlastni));
    auto* basic = new QFormLayout(gbZakladni);
    basic->addRow("Typ ceny", cmbSDPH);
    basic->addRow(QString::fromUtf8("Zaokrouhlení při výpočtu"), cmbZaok);
    basic->addRow(chckPrepocitat, cmbTypHodnoty);
    basic->addRow(QString::fromUtf8("Pevná marže %"), edtMarze);
    basic->addRow(QString::fromUtf8("Pevný rabat %"), edtRabat);
    basic->addRow(chckVlastni);

    gbHladiny = new QGroupBox(QString::fromUtf8(kHladiny), this);
    gbHladiny->setObjectName("gbHladiny");
    grCenHladAdd = new TRuleGrid(gbHladiny);
    grCenHladAdd->setObjectName("grCenHladAdd");
    grCenHladAdd->SetOptions((kDefaultDBGridOptions & ~(dgEditing | dgConfirmDelete)) | dgRowSelect |
                             dgAlwaysShowSelection);
    grCenHladAdd->SetReadOnly(true);
    grCenHladAdd->SetDataSource(&dsCenHladAdd);
    const std::pair<const char*, const char*> columns[] = {
        {"Prevzato", ""},       {"Zkratka", "Zkratka"},       {"Hodnota", "Hodnota  %"},
        {"TypHodnoty", "Typ "}, {"VychCena", "Výchozí cena"}, {"Zaok", "Zaokrouhlení"},
        {"SDPH", "Typ ceny"}};
    // The grid is read-only, so no editor ever offers these lists: they are the words the cells
    // show for the stored numbers, and they size the columns so that each word shows whole, read
    // from its beginning like every other word.
    const QStringList fixedMark = {QString::fromUtf8(kFixedMark)};
    const std::map<QString, QStringList> words = {{"TypHodnoty", LevelKindTexts() + fixedMark},
                                                  {"VychCena", LevelStartTexts() + fixedMark},
                                                  {"Zaok", ZaokTexts()},
                                                  {"SDPH", SdphTexts()}};
    for (const auto& [field, title] : columns) {
        TColumn* column = grCenHladAdd->Columns().AddColumn();
        column->SetFieldName(field);
        column->Title()->SetCaption(QString::fromUtf8(title));
        if (const auto texts = words.find(field); texts != words.end()) {
            column->SetPickList(&texts->second);
            column->SetAlignment(taLeftJustify);
        }
    }
    // The mark of a taken-over rule stays in place; the cursor belongs to the rule's values.
    grCenHladAdd->SetFrozenCols(1);
    grCenHladAdd->SetCol(grCenHladAdd->DataToRawColumn(1));
    grCenHladAdd->OnColEnter = [this](QObject*) {
        if (grCenHladAdd->CurrentDataColumn() < 1) grCenHladAdd->SetCol(grCenHladAdd->DataToRawColumn(1));
    };
    auto* ruleButtons = new QHBoxLayout;
    btnVyjmoutHl = AddButton(this, ruleButtons, "btnVyjmoutHl", "Vyjmout");
    btnUpravitHl = AddButton(this, ruleButtons, "btnUpravitHl", "Upravit");
    btnUpravitPuvodni = AddButton(this, ruleButtons, "btnUpravitPuvodni",
                                  QString::fromUtf8("Upravit hodnoty původní cenové hladiny"));
    ruleButtons->addStretch();
    auto* rules = new QVBoxLayout(gbHladiny);
    rules->addWidget(grCenHladAdd, 1);
    rules->addLayout(ruleButtons);

    lblBezHladin = new QLabel(QString::fromUtf8(kBezHladin), this);
    lblBezHladin->setObjectName("lblBezHladin");
    lblBezHladin->setWordWrap(true);
    lblNakupniPravo = new QLabel(QString::fromUtf8(kPurchasePricingRight), gbZakladni);
    lblNakupniPravo->setObjectName("lblNakupniPravo");
    lblNakupniPravo->setWordWrap(true);
    basic->addRow(lblNakupniPravo);

    auto* form = new QFormLayout;
    form->addRow("Zkratka", edtZkratka);
    form->addRow(QString::fromUtf8("Název"), edtPopis);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gbZakladni);
    layout->addWidget(gbHladiny, 1);
    layout->addWidget(lblBezHladin);
    btnPridatHl = AddButton(this, nullptr, "btnPridatHl", QString::fromUtf8("Přidat cenovou hladinu"));
    AddOkStornoRow(this, layout, btnOK, btnStorno, true)->insertWidget(0, btnPridatHl);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCenSkupDetail::btnOKClick);
    connect(btnPridatHl, &QPushButton::clicked, this, &TfrmCenSkupDetail::btnPridatHlClick);
    connect(btnUpravitHl, &QPushButton::clicked, this, &TfrmCenSkupDetail::btnUpravitHlClick);
    connect(btnVyjmoutHl, &QPushButton::clicked, this, &TfrmCenSkupDetail::btnVyjmoutHlClick);
    connect(btnUpravitPuvodni, &QPushButton::clicked, this, &TfrmCenSkupDetail::btnUpravitPuvodniClick);
    connect(chckVlastni, &QCheckBox::toggled, this, &TfrmCenSkupDetail::UpdateControls);
    AddHelpKey(this, kHelpPage);
    resize(640, 520);
    UpdateControls();
}

TfrmCenSkupDetail::~TfrmCenSkupDetail() { delete grCenHladAdd; }

void TfrmCenSkupDetail::UpdateControls() {
    const bool own = chckVlastni->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbSDPH, cmbZaok, chckPrepocitat, cmbTypHodnoty, edtMarze, edtRabat})
        w->setEnabled(!own);
    const bool rules = !mtCenHladAdd.IsEmpty();
    gbHladiny->setVisible(rules);
    lblBezHladin->setVisible(!rules);

    // The margin with an item's sale price would tell its purchase price, and changing any of these
    // would set the items' sale prices through it.
    const bool right = MayPriceFromPurchasePrices();
    lblNakupniPravo->setVisible(!right);
    if (right) return;
    auto* basic = static_cast<QFormLayout*>(gbZakladni->layout());
    basic->setRowVisible(edtMarze, false);
    basic->setRowVisible(edtRabat, false);
    chckPrepocitat->setEnabled(false);
    cmbTypHodnoty->setEnabled(false);
    // "vlastní" stays his: what flipping it does to the group's items is weighed at OK, item by item,
    // so he is refused only where it would change what he cannot see.
}

TGroupPricing TfrmCenSkupDetail::Pricing() const {
    // The group as it would be stored, read as the recalculation will read it.
    TPriceGroupRow row;
    row.Vlastni = chckVlastni->isChecked();
    row.Prepocitat = chckPrepocitat->isChecked();
    row.TypHodnoty = cmbTypHodnoty->currentIndex();
    row.Marze = static_cast<double>(edtMarze->Value());
    row.Rabat = static_cast<double>(edtRabat->Value());
    row.SDPH = cmbSDPH->currentIndex() == 1;
    row.Zaok = cmbZaok->currentIndex();
    return {GroupImposed(row), row.Vlastni};
}

TGroupState TfrmCenSkupDetail::State() {
    TGroupState state;
    state.Exists = true;
    state.Pricing = Pricing();
    // The rules as they stand on the card, the grid left on the rule it stood on.
    TMemTable& rules = mtCenHladAdd;
    const TBookmark here = rules.IsEmpty() ? TBookmark() : rules.GetBookmark();
    rules.DisableControls();
    for (rules.First(); !rules.Eof(); rules.Next())
        state.Rules.push_back({rules.FieldByName("Zkratka")->AsString(), TLevelValues::Of(rules)});
    if (!here.isEmpty()) rules.GotoBookmark(here);
    rules.EnableControls();
    return state;
}

void TfrmCenSkupDetail::KeepStoredPricing(int id, const QString& code) {
    storedId_ = id;
    storedCode_ = code;
    UpdateControls();
}

bool TfrmCenSkupDetail::CopyLevelIntoRule() {
    if (FindPriceLevelId(mtCenHladAdd.FieldByName("Zkratka")->AsString()) < 0) {
        ShowInformation(QString::fromUtf8(kOriginalGone));
        return false;
    }
    mtCenHladAdd.Edit();
    SetRuleValues(mtCenHladAdd, TLevelValues::Of(MainData().adqCenHlad));
    mtCenHladAdd.Post();
    return true;
}

void TfrmCenSkupDetail::btnPridatHlClick() {
    const QString current =
        mtCenHladAdd.IsEmpty() ? QString() : mtCenHladAdd.FieldByName("Zkratka")->AsString();
    TADOQuery& levels = MainData().adqCenHlad;
    if (ShowPriceLevelList(TListUse::Pick, current, false, true) == TShowResult::Ok && !levels.IsEmpty()) {
        const QString code = levels.FieldByName("Zkratka")->AsString();
        bool listed = false;
        mtCenHladAdd.DisableControls();
        for (mtCenHladAdd.First(); !mtCenHladAdd.Eof() && !listed; mtCenHladAdd.Next())
            listed = SameCode(mtCenHladAdd.FieldByName("Zkratka")->AsString(), code);
        mtCenHladAdd.EnableControls();
        if (listed) {
            ShowInformation(QString::fromUtf8(kLevelListed));
        } else if (!PurchasePricingRefused(PurchaseStartPricing(TLevelValues(), TLevelValues::Of(levels)))) {
            // The rule takes the level's values over, and with them its start, which the gate has let
            // through.
            mtCenHladAdd.Append();
            mtCenHladAdd.FieldByName("ID")->SetAsInteger(-1);
            mtCenHladAdd.FieldByName("Zkratka")->SetAsString(code);
            mtCenHladAdd.FieldByName("Prevzato")->SetAsBoolean(true);
            SetRuleValues(mtCenHladAdd, TLevelValues::Of(levels));
            mtCenHladAdd.Post();
        }
    }
    UpdateControls();
}

void TfrmCenSkupDetail::btnUpravitHlClick() {
    if (mtCenHladAdd.IsEmpty()) return;
    if (FindPriceLevelId(mtCenHladAdd.FieldByName("Zkratka")->AsString()) < 0) {
        ShowInformation(QString::fromUtf8(kLevelGone));
        return;
    }
    TADOQuery& levels = MainData().adqCenHlad;
    TfrmCenHladDetail card(true, this);
    ShowStoredText(card.edtZkratka, levels.FieldByName("Zkratka")->AsString());
    ShowStoredText(card.edtPopis, levels.FieldByName("Popis")->AsString());
    card.edtZkratka->setReadOnly(true);
    card.edtPopis->setReadOnly(true);
    const bool takenOver = mtCenHladAdd.FieldByName("Prevzato")->AsBoolean();
    const TLevelValues level = TLevelValues::Of(levels);
    card.chckPrevzit->setChecked(takenOver);
    card.SetValues(TLevelValues::Of(mtCenHladAdd));
    // A taken-over rule prices by its level's values, whatever the card last copied.
    card.GuardPurchaseStart(takenOver ? level : TLevelValues::Of(mtCenHladAdd), level);
    card.btnOK->setEnabled(btnOK->isEnabled());
    if (card.exec() != kResultOk) return;
    mtCenHladAdd.Edit();
    SetRuleValues(mtCenHladAdd, card.Values());
    mtCenHladAdd.FieldByName("Prevzato")->SetAsBoolean(card.chckPrevzit->isChecked());
    mtCenHladAdd.Post();
    if (card.chckPrevzit->isChecked()) CopyLevelIntoRule();
}

void TfrmCenSkupDetail::btnVyjmoutHlClick() {
    if (!mtCenHladAdd.IsEmpty()) mtCenHladAdd.Delete();
    UpdateControls();
}

void TfrmCenSkupDetail::btnUpravitPuvodniClick() {
    if (mtCenHladAdd.IsEmpty()) return;
    if (!AskQuestion(QString::fromUtf8(kConfirmEditLevel))) return;
    if (FindPriceLevelId(mtCenHladAdd.FieldByName("Zkratka")->AsString()) < 0) {
        ShowInformation(QString::fromUtf8(kLevelGoneError));
        return;
    }
    if (EditPriceLevel(false) != kResultOk) return;
    // The level may have a new code by now; the rule follows it.
    mtCenHladAdd.Edit();
    mtCenHladAdd.FieldByName("Zkratka")->SetAsString(
        MainData().adqCenHlad.FieldByName("Zkratka")->AsString());
    mtCenHladAdd.Post();
    if (mtCenHladAdd.FieldByName("Prevzato")->AsBoolean()) CopyLevelIntoRule();
}

void TfrmCenSkupDetail::btnOKClick() {
    const QString code = CheckedCode(btnOK, edtZkratka);
    if (code.isEmpty()) return;
    // The controls already keep to what the user may set; this holds whatever set them, and what the
    // group does to the items it has and the items its code brings under it.
    if (PurchasePricingRefused(PriceGroupChangePricing(storedId_, storedCode_, code, State()))) return;
    // The card's values pass the rule the transfer asks of a group read from a file. The margin and
    // the rabat are saved with "vlastní nastavení" ticked too, and unticking it imposes them, so they
    // are held to their limits either way: the field refused is opened for the mending, since with
    // the box ticked it would stand disabled.
    const std::vector<TStoredFault> faults = PriceGroupFaults([this](const char* column) -> QVariant {
        const QLatin1String name(column);
        if (name == QLatin1String("Marze")) return static_cast<double>(edtMarze->Value());
        if (name == QLatin1String("Rabat")) return static_cast<double>(edtRabat->Value());
        if (name == QLatin1String("TypHodnoty")) return cmbTypHodnoty->currentIndex();
        if (name == QLatin1String("Zaok")) return cmbZaok->currentIndex();
        return QVariant();
    });
    if (!faults.empty()) {
        ShowInformation(faults.front().Why);
        TCurrencyEdit* field = qstrcmp(faults.front().Column, "Marze") == 0 ? edtMarze : edtRabat;
        field->setEnabled(true);
        field->setFocus();
        return;
    }
    if (mtCenHladAdd.IsEmpty()) {
        done(kResultOk);
        return;
    }

    // Another station may have changed or deleted a level since the card was filled.
    bool changed = false;
    int fixed = 0;
    QString fault;
    mtCenHladAdd.DisableControls();
    mtCenHladAdd.First();
    while (!mtCenHladAdd.Eof()) {
        if (FindPriceLevelId(mtCenHladAdd.FieldByName("Zkratka")->AsString()) < 0) {
            mtCenHladAdd.Delete();
            changed = true;
            continue;
        }
        const TLevelValues level = TLevelValues::Of(MainData().adqCenHlad);
        if (mtCenHladAdd.FieldByName("Prevzato")->AsBoolean() && !(TLevelValues::Of(mtCenHladAdd) == level)) {
            mtCenHladAdd.Edit();
            SetRuleValues(mtCenHladAdd, level);
            mtCenHladAdd.Post();
            changed = true;
        }
        const TLevelValues rule = TLevelValues::Of(mtCenHladAdd);
        if (!rule.Prepocitat) ++fixed;
        if (fault.isEmpty() && !mtCenHladAdd.FieldByName("Prevzato")->AsBoolean())
            fault = LevelValueFault(rule);
        mtCenHladAdd.Next();
    }
    mtCenHladAdd.First();
    mtCenHladAdd.EnableControls();

    if (changed) {
        UpdateControls();
        ShowWarning(QString::fromUtf8(kRulesChanged));
        return;
    }
    if (!fault.isEmpty()) {
        ShowInformation(fault);
        return;
    }
    if (const QString tooMany = FixedRulesFault(fixed); !tooMany.isEmpty()) {
        ShowInformation(tooMany);
        return;
    }
    done(kResultOk);
}

namespace {

// Writes the group with its rules and the items that follow its code, as one unit. 0 when it is
// stored, -1 when a step refused (the user has been told); a database error escapes with nothing
// stored and the list back on what is stored.
int SaveGroup(TfrmCenSkupDetail& window, TCardSession& card, bool add, int id, const QString& oldCode,
              const QString& code) {
    TADOQuery& groups = MainData().adqCenSkup;
    TWorkingShown working(QString::fromUtf8(kWait));
    // The group, its rules and the items that follow its code are stored as one unit: a save cut
    // short never leaves a group with part of its rules, or items naming a code no group has.
    TCardTransaction transaction(groups);
    // Its items follow it to a new code only where it prices them: of groups whose codes differ only in
    // letter case the code finds the first stored, and a later one prices none. Read before the group
    // changes its code.
    const bool pricesItsCode = !add && StoredGroupStateOf(oldCode).Id == id;
    const TParamValues values = {{"Popis", window.edtPopis->text()},
                                 {"Marze", static_cast<double>(window.edtMarze->Value())},
                                 {"Rabat", static_cast<double>(window.edtRabat->Value())},
                                 {"SDPH", window.cmbSDPH->currentIndex() == 1},
                                 {"Prepocitat", window.chckPrepocitat->isChecked()},
                                 {"Zkratka", code},
                                 {"Zaok", window.cmbZaok->currentIndex()},
                                 {"Vlastni", window.chckVlastni->isChecked()},
                                 {"TypHodnoty", window.cmbTypHodnoty->currentIndex()}};
    const int groupId = card.SaveRecord(transaction, groups, "CenSkup", values, add, id);
    if (groupId == 0) return -1;

    // The rules by difference: stored rules no longer on the card go, new ones are added, the
    // rest rewritten.
    TMemTable& rules = window.mtCenHladAdd;
    if (!add) {
        TADOQuery& stored = MainData().adqAgendaFree1;
        stored.Close();
        stored.SetSQL("SELECT ID FROM CenSkupPol WHERE IDCenSkup = :ID");
        stored.Parameters().ParamByName("ID")->Value = id;
        stored.Open();
        std::vector<int> gone;
        for (stored.First(); !stored.Eof(); stored.Next()) {
            const int ruleId = stored.FieldByName("ID")->AsInteger();
            if (!rules.Locate("ID", ruleId)) gone.push_back(ruleId);
        }
        stored.Close();
        for (int ruleId : gone)
            MainData().ADOConAgenda.Execute("DELETE FROM CenSkupPol WHERE ID = :ID", {{"ID", ruleId}});
    }
    for (rules.First(); !rules.Eof(); rules.Next()) {
        const TLevelValues v = TLevelValues::Of(rules);
        const TParamValues rule = {{"Hodnota", v.Hodnota},
                                   {"TypHodnoty", int(v.TypHodnoty)},
                                   {"VychCena", int(v.VychCena)},
                                   {"Prevzato", rules.FieldByName("Prevzato")->AsBoolean()},
                                   {"Zaok", v.Zaok},
                                   {"Prepocitat", v.Prepocitat},
                                   {"SDPH", v.SDPH},
                                   {"Zkratka", rules.FieldByName("Zkratka")->AsString()}};
        const int ruleId = rules.FieldByName("ID")->AsInteger();
        const int written =
            WriteChildRow(MainData().ADOConAgenda, "CenSkupPol", rule, ruleId, "IDCenSkup", groupId);
        if (written == 0) {
            // Undone before the message, so that no other station waits while it is read.
            transaction.Rollback();
            working.Hide();
            ShowError(QString::fromUtf8(kRuleSaveFailed));
            return -1;
        }
    }

    if (pricesItsCode && code != oldCode)
        MainData().ADOConAgenda.Execute("UPDATE Zasoby SET CenSkupina = :CenSkupina WHERE CenSkupina = :Old",
                                        {{"CenSkupina", code}, {"Old", oldCode}});
    transaction.Commit();
    return 0;
}

}  // namespace

int EditPriceGroup(bool add) {
    const TAccessLevel level = CenikLevel();
    TADOQuery& groups = MainData().adqCenSkup;
    if (!PrepareCodeCard(groups, "SELECT * FROM CenSkup", level, add)) return -1;

    TCardSession card;
    TfrmCenSkupDetail window(ApplicationMainWindow());
    window.chckVlastni->setChecked(true);
    const int id = add ? 0 : groups.FieldByName("ID")->AsInteger();
    QString oldCode;
    if (!add) {
        if (!LockCardRecord(card, level, "CenSkup", id, window.btnOK)) return -1;
        oldCode = groups.FieldByName("Zkratka")->AsString();
        window.edtZkratka->setText(oldCode);
        ShowStoredText(window.edtPopis, groups.FieldByName("Popis")->AsString());
        window.cmbSDPH->setCurrentIndex(groups.FieldByName("SDPH")->AsBoolean() ? 1 : 0);
        window.cmbZaok->setCurrentIndex(int(ZaokOf(groups.FieldByName("Zaok")->AsInteger())));
        window.chckPrepocitat->setChecked(groups.FieldByName("Prepocitat")->AsBoolean());
        // A kind no box offers, kept from an earlier version, shows as the recalculation reads it, and
        // the save stores what the box shows: the group then holds a value its own check and the
        // transfer take, and prices its items as it did.
        window.cmbTypHodnoty->setCurrentIndex(int(RuleChoice(groups.FieldByName("TypHodnoty")->AsInteger())));
        window.edtMarze->SetValue(groups.FieldByName("Marze")->AsFloat());
        window.edtRabat->SetValue(groups.FieldByName("Rabat")->AsFloat());
        window.chckVlastni->setChecked(groups.FieldByName("Vlastni")->AsBoolean());

        TADOQuery& stored = MainData().adqAgendaFree1;
        stored.Close();
        stored.SetSQL("SELECT * FROM CenSkupPol WHERE IDCenSkup = :ID ORDER BY ID");
        stored.Parameters().ParamByName("ID")->Value = id;
        stored.Open();
        for (stored.First(); !stored.Eof(); stored.Next()) {
            window.mtCenHladAdd.Append();
            for (const char* name : {"Zkratka", "Hodnota", "TypHodnoty", "VychCena", "Prevzato", "Zaok",
                                     "Prepocitat", "SDPH", "ID"})
                window.mtCenHladAdd.FieldByName(name)->SetValue(stored.FieldByName(name)->Value());
            window.mtCenHladAdd.Post();
        }
        stored.Close();
        window.mtCenHladAdd.First();
    }
    window.KeepStoredPricing(id, oldCode);

    QString code;
    int saved = 0;
    for (;;) {
        if (window.exec() != kResultOk) return 0;
        code = window.edtZkratka->text();
        if (!add && code != oldCode && !AskQuestion(QString::fromUtf8(kConfirmCodeChange))) continue;
        if (RefuseTakenCode(groups, add, id, code)) continue;
        // A database error the save cannot wait out brings the card back as the user left it, like
        // a taken code does.
        if (SaveKeepingCardOpen([&] { saved = SaveGroup(window, card, add, id, oldCode, code); })) break;
    }
    if (saved == 0 && !add) ShowInformation(QString::fromUtf8(kRecalculateLater));
    return saved;
}
