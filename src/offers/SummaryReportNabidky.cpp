// The summary reports of accepted offers.

#include "offers/SummaryReportNabidky.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <exception>

#include "core/CommonUtils.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PurchasePrices.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "core/Working.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/Currency.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// The per-user settings of the choice.
enum : int {
    // Each filter field has its own setting number, and LoadSettings and SaveSettings must use the
    // same number for it.
    usReportKind = 60,
    usUseIssueDate = 61,
    usIssueDateFrom = 62,
    usIssueDateTo = 63,
    usCustomerGrouping = 64,
    usIncludeArchived = 65,
};

// Indexed by TSummaryReportKind; the checked caption becomes the report's name, shown above the
// result grid.
const char* const kKindCaptions[] = {"nejziskovější odběratelé", "odběratelé s největším obratem bez DPH",
                                     "nejziskovější zakázky", "zakázky s největším obratem bez DPH"};
// In combo-box order, so the current index casts straight to TCustomerGrouping, InternalNumber
// first and Town last.
const char* const kGroupingCaptions[] = {"interního čísla firmy", "IČ firmy", "názvu firmy", "PSČ", "místa"};
const char* const kMoneyFormat = "# ### ### ##0.00";

// Profit reports need the purchase-price right; btnOKClick refuses them without it.
bool IsProfitReport(TSummaryReportKind kind) {
    return kind == TSummaryReportKind::ProfitableCustomers || kind == TSummaryReportKind::ProfitableJobs;
}
// Job reports group by the job code and ignore the customer grouping.
bool IsJobReport(TSummaryReportKind kind) {
    return kind == TSummaryReportKind::ProfitableJobs || kind == TSummaryReportKind::JobsByTurnover;
}

// A stored bound read back as a date; empty text, or text StrToDate throws on, gives no bound
// instead of failing LoadSettings.
std::optional<TDateTime> StoredDate(int number) {
    try {
        const QString text = LoadUserSetting(number);
        if (!text.isEmpty()) return StrToDate(text);
    } catch (const std::exception&) {
        // An unreadable date counts as none.
    }
    return std::nullopt;
}

// The key field, the name field and the name of the group of offers without a key.
struct TGroupingFields {
    // Column whose value, with whitespace removed and compared without case, identifies a group.
    const char* key;
    // Column that names the row, read from the group's first offer.
    const char* name;
    // Replaces the name of the group whose key is empty, or "0" under the internal-number
    // grouping.
    const char* emptyName;
};
// Job reports group by Zakazka whatever the grouping. Postal-code groups are named by the town of
// their first offer. InternalNumber, and any value outside the enum, falls through to the address
// number.
TGroupingFields FieldsOf(TSummaryReportKind kind, TCustomerGrouping grouping) {
    if (IsJobReport(kind)) return {"Zakazka", "Zakazka", "[nabídky bez zakázky]"};
    switch (grouping) {
        case TCustomerGrouping::Ico:
            return {"AdrICO", "AdrNazev", "[nabídky bez IČ]"};
        case TCustomerGrouping::Name:
            return {"AdrNazev", "AdrNazev", "[nabídky bez názvu firmy]"};
        case TCustomerGrouping::PostalCode:
            return {"AdrPSC", "AdrMisto", "[nabídky bez PSČ]"};
        case TCustomerGrouping::Town:
            return {"AdrMisto", "AdrMisto", "[nabídky bez místa]"};
        case TCustomerGrouping::InternalNumber:
            break;
    }
    return {"AdrCislo", "AdrNazev", "[nabídky bez vazby na adresář firem]"};
}

}  // namespace

// ---- the choice
// ---------------------------------------------------------------------------------------

void TSummaryReportFilterNabidky::LoadSettings() {
    // The second arguments are the counts of kinds and of groupings.
    ReportKind = static_cast<TSummaryReportKind>(LoadUserChoice(usReportKind, 4));
    UseIssueDate = LoadUserFlag(usUseIssueDate, false);
    IssueDateFrom = StoredDate(usIssueDateFrom);
    IssueDateTo = StoredDate(usIssueDateTo);
    CustomerGrouping = static_cast<TCustomerGrouping>(LoadUserChoice(usCustomerGrouping, 5));
    IncludeArchived = LoadUserFlag(usIncludeArchived, false);
}

void TSummaryReportFilterNabidky::SaveSettings() const {
    // Each field goes under the number LoadSettings reads it from; an absent date bound is stored
    // as empty text, which StoredDate reads back as no bound.
    SaveUserSetting(usReportKind, QString::number(static_cast<int>(ReportKind)));
    SaveUserSetting(usUseIssueDate, BoolToStoredText(UseIssueDate));
    SaveUserSetting(usIssueDateFrom, IssueDateFrom ? DateToStr(*IssueDateFrom) : QString());
    SaveUserSetting(usIssueDateTo, IssueDateTo ? DateToStr(*IssueDateTo) : QString());
    SaveUserSetting(usCustomerGrouping, QString::number(static_cast<int>(CustomerGrouping)));
    SaveUserSetting(usIncludeArchived, BoolToStoredText(IncludeArchived));
}

// The window loads the stored settings when shown and writes the filter back only on an accepted
// OK, so a cancel leaves the fields as loaded.
bool TSummaryReportFilterNabidky::Execute() {
    TfrmSummaryReportFilterNabidky window(*this);
    return window.exec() == QDialog::Accepted;
}

TfrmSummaryReportFilterNabidky::TfrmSummaryReportFilterNabidky(TSummaryReportFilterNabidky& filter,
                                                               QWidget* parent)
    : TVnDialog(parent), filter_(filter) {
    setObjectName("frmSummaryReportFilterNabidky");
    setWindowTitle(QString::fromUtf8(kSummaryChoiceCaption));
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QGroupBox(this);
    auto* kindBox = new QVBoxLayout(kinds);
    // Each radio button re-runs UpdateChoiceControls, so the grouping row shows only for the two
    // customer reports.
    for (int i = 0; i < 4; ++i) {
        rbKind[i] = new QRadioButton(QString::fromUtf8(kKindCaptions[i]), kinds);
        rbKind[i]->setObjectName(QString("rbKind%1").arg(i));
        kindBox->addWidget(rbKind[i]);
        connect(rbKind[i], &QRadioButton::toggled, this, [this] { UpdateChoiceControls(); });
    }
    layout->addWidget(kinds);
    chckDatum = CheckOption(this, "chckDatum", QString::fromUtf8("pouze nabídky s datem vystavení"));
    edtDatumOd = new TDateEdit(this);
    edtDatumOd->setObjectName("edtDatumOd");
    edtDatumDo = new TDateEdit(this);
    edtDatumDo->setObjectName("edtDatumDo");
    // A bound is kept as a date apart from no bound, so the date stored as 0 is one like any other.
    for (TDateEdit* edit : {edtDatumOd, edtDatumDo}) edit->SetZeroIsDate(true);
    auto* dates = new QHBoxLayout;
    dates->addWidget(chckDatum);
    dates->addWidget(edtDatumOd);
    dates->addWidget(new QLabel("-", this));
    dates->addWidget(edtDatumDo);
    layout->addLayout(dates);
    auto* grouping = new QHBoxLayout;
    lblSeskupit = new QLabel(QString::fromUtf8("odběratele seskupovat podle"), this);
    cbxSeskupit = new QComboBox(this);
    cbxSeskupit->setObjectName("cbxSeskupit");
    for (const char* caption : kGroupingCaptions) cbxSeskupit->addItem(QString::fromUtf8(caption));
    grouping->addWidget(lblSeskupit);
    grouping->addWidget(cbxSeskupit);
    layout->addLayout(grouping);
    chckArchiv =
        CheckOption(this, "chckArchiv", QString::fromUtf8("včetně archivovaných (skrytých) nabídek"));
    layout->addWidget(chckArchiv);
    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(chckDatum, &QCheckBox::toggled, this, [this] { UpdateChoiceControls(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmSummaryReportFilterNabidky::btnOKClick);
}

// Settings are reloaded on every show, so a window opened again from the result window starts from
// the last saved choice.
void TfrmSummaryReportFilterNabidky::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    filter_.LoadSettings();
    // ReportKind indexes rbKind directly, so it must lie in 0..3.
    rbKind[static_cast<int>(filter_.ReportKind)]->setChecked(true);
    chckDatum->setChecked(filter_.UseIssueDate);
    for (auto [edit, date] :
         {std::pair{edtDatumOd, filter_.IssueDateFrom}, std::pair{edtDatumDo, filter_.IssueDateTo}}) {
        // A missing bound clears its edit, which btnOKClick then reads as empty.
        if (date)
            edit->SetDate(*date);
        else
            edit->Clear();
    }
    cbxSeskupit->setCurrentIndex(static_cast<int>(filter_.CustomerGrouping));
    chckArchiv->setChecked(filter_.IncludeArchived);
    // Called explicitly because setChecked emits no toggled signal when the state does not change,
    // which would leave the controls' states stale.
    UpdateChoiceControls();
}

void TfrmSummaryReportFilterNabidky::UpdateChoiceControls() {
    edtDatumOd->setEnabled(chckDatum->isChecked());
    edtDatumDo->setEnabled(chckDatum->isChecked());
    // The customer kinds are rbKind 0 and 1; for job reports the grouping is hidden but is still
    // read and saved.
    const bool customers = rbKind[0]->isChecked() || rbKind[1]->isChecked();
    lblSeskupit->setVisible(customers);
    cbxSeskupit->setVisible(customers);
}

void TfrmSummaryReportFilterNabidky::btnOKClick() {
    // A date still being typed is judged before the dates are read.
    if (!TDateEntry::TakeTexts(this)) return;
    // The last checked button wins; with none checked the kind stays 0.
    int checked = 0;
    for (int i = 0; i < 4; ++i)
        if (rbKind[i]->isChecked()) checked = i;
    const auto kind = static_cast<TSummaryReportKind>(checked);
    // Checked before the dates; the window stays open, so the user can pick another kind.
    if (IsProfitReport(kind) && !Session().CurrentUser.SeesPurchasePrices()) {
        ShowInformation(QString::fromUtf8(kProfitReportRefused));
        return;
    }
    // Both bounds are required only when the date filter is on; with the box unchecked, whatever
    // dates the edits hold are still saved for next time.
    if (chckDatum->isChecked() && (edtDatumOd->IsEmpty() || edtDatumDo->IsEmpty())) {
        ShowWarning(QString::fromUtf8(kIssueDateRangeMissing));
        return;
    }
    filter_.ReportKind = kind;
    // The radio caption becomes the report's heading, capitalised in ShowReport.
    filter_.ReportName = rbKind[checked]->text();
    filter_.UseIssueDate = chckDatum->isChecked();
    filter_.IssueDateFrom =
        edtDatumOd->IsEmpty() ? std::nullopt : std::optional<TDateTime>(edtDatumOd->Date());
    filter_.IssueDateTo = edtDatumDo->IsEmpty() ? std::nullopt : std::optional<TDateTime>(edtDatumDo->Date());
    filter_.CustomerGrouping = static_cast<TCustomerGrouping>(cbxSeskupit->currentIndex());
    filter_.IncludeArchived = chckArchiv->isChecked();
    // Saved only after every check has passed, so a refused choice is not remembered.
    filter_.SaveSettings();
    accept();
}

// ---- computing
// ----------------------------------------------------------------------------------------

TSummaryReportNabidky::TSummaryReportNabidky() : Filter(std::make_unique<TSummaryReportFilterNabidky>()) {
    // The result table is created once, for the object's lifetime; Compute only empties and
    // refills it.
    CreateResultTable();
}

TSummaryReportNabidky::~TSummaryReportNabidky() = default;

void TSummaryReportNabidky::CreateResultTable() {
    TFieldDefs& d = Result.FieldDefs();
    // SumKey holds the key with its whitespace removed, and OriginalSumKey the key as read, which
    // the job-name lookup needs to match Zkratka.
    d.Add("SumKey", ftString, 255);
    d.Add("SumKeyName", ftString, 255);
    d.Add("OriginalSumKey", ftString, 255);
    d.Add("CelkemBDPH", ftCurrency);
    d.Add("Zisk", ftCurrency);
    Result.CreateTable();
    for (const char* money : {"CelkemBDPH", "Zisk"})
        Result.FieldByName(money)->SetDisplayFormat(kMoneyFormat);
}

// The date and archive conditions are ANDed onto the fixed state condition, and AddCreatorFilter
// receives the finished statement, so it sees every condition.
QString TSummaryReportNabidky::ReportSql() const {
    QString sql =
        "SELECT AdrCislo, AdrNazev, AdrPSC, AdrMisto, AdrICO, CelkemBDPH, Zisk, Zakazka FROM Nabidky WHERE "
        "(IDStav = 3)";
    // The bounds go as values, not as date literals: a literal of a year the engine cannot read
    // (a bound stored before the fields knew their years) would fail the whole report.
    if (Filter->UseIssueDate) sql += " AND ((DatVystaveni >= :DatumOd) AND (DatVystaveni <= :DatumDo))";
    if (!Filter->IncludeArchived) sql += " AND (Archivovano = False)";
    return Session().CurrentUser.AddCreatorFilter(sql);
}

// Rebuilds Result: one pass over the offers adds each offer into its group's row, a second pass
// fills in names, then the rows are sorted by the report's figure. False, with ErrorText set, when
// the offer query cannot be prepared or opened; PastRange starts empty on each run.
bool TSummaryReportNabidky::Compute() {
    Result.EmptyTable();
    PastRange.reset();
    TADOQuery offers{&MainData().ADOConAgenda};
    try {
        offers.SetSQL(ReportSql());
        if (Filter->UseIssueDate) {
            // A missing bound goes as 0; btnOKClick does not accept the date filter without both
            // bounds.
            offers.Parameters().ParamByName("DatumOd")->Value = Filter->IssueDateFrom.value_or(0);
            offers.Parameters().ParamByName("DatumDo")->Value = Filter->IssueDateTo.value_or(0);
        }
        offers.Open();
    } catch (const std::exception& e) {
        ErrorText = QString::fromUtf8(kSummaryLoadFailed) + ErrorCauseText(e);
        return false;
    }
    const TSummaryReportKind kind = Filter->ReportKind;
    const TGroupingFields fields = FieldsOf(kind, Filter->CustomerGrouping);
    // Zisk is summed only for users who may see purchase prices; for everyone else each row's Zisk
    // stays 0.
    const bool profit = Session().CurrentUser.SeesPurchasePrices();
    // Static, so the pattern is built once; it matches any single whitespace character.
    static const QRegularExpression kBlanks("\\s");
    for (offers.First(); !offers.Eof(); offers.Next()) {
        const QString original = offers.FieldByName(fields.key)->AsString();
        // Keys that differ only in blanks, such as IČ "123 45" and "12345", fall into one group,
        // and the comparison below also ignores case.
        const QString key = QString(original).remove(kBlanks);
        // The walk stops on the group found; the offer is added to that row, also when it is the
        // last one (a step past the last row does not move, so stepping back would miss it).
        bool found = false;
        // A linear search over the rows built so far, so this pass costs offers times groups.
        for (Result.First(); !Result.Eof(); Result.Next()) {
            found = Result.FieldByName("SumKey")->AsString().compare(key, Qt::CaseInsensitive) == 0;
            if (found) break;
        }
        if (found) {
            Result.Edit();
        } else {
            // A new group takes its name and original key from its first offer, and both of its
            // sums start at 0.
            Result.Append();
            Result.FieldByName("SumKey")->SetAsString(key);
            Result.FieldByName("OriginalSumKey")->SetAsString(original);
            Result.FieldByName("SumKeyName")->SetAsString(offers.FieldByName(fields.name)->AsString());
            Result.FieldByName("CelkemBDPH")->SetAsFloat(0);
            Result.FieldByName("Zisk")->SetAsFloat(0);
        }
        // A sum that has passed the range stays without a figure: an empty cell, never a wrapped one.
        auto add = [&](const char* field) {
            TField* sum = Result.FieldByName(field);
            if (sum->IsNull()) return;
            const long double amount = offers.FieldByName(field)->AsFloat();
            std::optional<Currency> added;
            if (Currency::InRange(amount))
                added = Currency::SumInRange(Currency::FromDouble(sum->AsFloat()),
                                             Currency::FromDouble(static_cast<double>(amount)));
            if (added) {
                sum->SetAsFloat(added->ToDouble());
                return;
            }
            if (!PastRange) PastRange = Currency::InRange(amount) ? sum->AsFloat() + amount : amount;
            sum->Clear();
        };
        add("CelkemBDPH");
        if (profit) add("Zisk");
        Result.Post();
    }
    offers.Close();

    // Under the internal-number grouping, an offer without an address has the key "0"; every other
    // grouping marks it with an empty key.
    const bool byNumber = !IsJobReport(kind) && Filter->CustomerGrouping == TCustomerGrouping::InternalNumber;
    TADOQuery jobs{&MainData().ADOConAgenda};
    // In the second pass the keyless group gets emptyName, and in job reports each code is looked
    // up for its job's name; other customer rows keep the name of their first offer.
    for (Result.First(); !Result.Eof(); Result.Next()) {
        const QString key = Result.FieldByName("SumKey")->AsString();
        const bool empty = byNumber ? key == "0" : key.isEmpty();
        QString name;
        if (empty) {
            name = QString::fromUtf8(fields.emptyName);
        } else if (IsJobReport(kind)) {
            jobs.Close();
            jobs.SetSQL("SELECT Nazev FROM Zakazka WHERE Zkratka = :Zkratka");
            // Looked up by the code as stored, not by the blank-stripped SumKey, which might not
            // equal Zkratka.
            jobs.Parameters().ParamByName("Zkratka")->Value =
                Result.FieldByName("OriginalSumKey")->AsString();
            jobs.Open();
            // A job deleted meanwhile keeps its code as its name.
            if (!jobs.IsEmpty()) name = jobs.FieldByName("Nazev")->AsString();
            jobs.Close();
        }
        // Rows without a new name are left untouched.
        if (!name.isEmpty()) {
            Result.Edit();
            Result.FieldByName("SumKeyName")->SetAsString(name);
            Result.Post();
        }
    }
    // Profit reports rank by Zisk and the others by turnover, largest first; First puts the cursor
    // on the top row for the grid.
    Result.SetSort(IsProfitReport(kind) ? "Zisk DESC" : "CelkemBDPH DESC");
    Result.First();
    return true;
}

// A cancelled choice returns false without touching Result, so an open result window keeps showing
// the previous report.
bool TSummaryReportNabidky::SelectAndCompute() {
    if (!Filter->Execute()) return false;
    // The working notice is hidden before any error box appears.
    ShowWorking(true, QString::fromUtf8(kSummaryWorking));
    const bool done = Compute();
    ShowWorking(false);
    if (!done) ShowError(ErrorText);
    return done;
}

// PrehlSestavyNab_AR gates the whole report. The result window opens only after a first successful
// computation, and the method returns true whatever the user then does there.
bool TSummaryReportNabidky::Execute() {
    if (!Session().CurrentUser.PrehlSestavyNab_AR) {
        TUser::ShowNoRightsMessage();
        return false;
    }
    if (!SelectAndCompute()) return false;
    TfrmSummaryReportNabidky window(*this);
    window.exec();
    return true;
}

// ---- the result window
// --------------------------------------------------------------------------------

TfrmSummaryReportNabidky::TfrmSummaryReportNabidky(TSummaryReportNabidky& report, QWidget* parent)
    : TVnDialog(parent), report_(report) {
    setObjectName("frmSummaryReportNabidky");
    setWindowTitle(QString::fromUtf8(kSummaryCaption));
    auto* layout = new QVBoxLayout(this);
    lblReportHumanName = new QLabel(this);
    // Plain text, so a caption is never read as rich text.
    lblReportHumanName->setTextFormat(Qt::PlainText);
    lblReportHumanName->setObjectName("lblReportHumanName");
    QFont bold = lblReportHumanName->font();
    bold.setBold(true);
    lblReportHumanName->setFont(bold);
    layout->addWidget(lblReportHumanName);
    lblMimoRozsah = new QLabel(this);
    lblMimoRozsah->setObjectName("lblMimoRozsah");
    lblMimoRozsah->setTextFormat(Qt::PlainText);
    lblMimoRozsah->setWordWrap(true);
    layout->addWidget(lblMimoRozsah);
    // The source points at the report's own table, so a recomputation in place is what the grid
    // then shows.
    dsReport.SetDataSet(&report.Result);
    grReport = new TVnDBGrid(this);
    grReport->setObjectName("grReport");
    grReport->SetReadOnly(true);
    // Whole-row selection and no editing: the grid only displays.
    grReport->SetOptions((grReport->Options() | dgRowSelect) & ~dgEditing);
    grReport->SetDataSource(&dsReport);
    grReport->Columns().Clear();
    const struct {
        const char* field;
        const char* title;
        int width;
        QColor colour;
    } kColumns[] = {{"SumKeyName", "Název", 445, QColor()},
                    {"CelkemBDPH", "Celkem bez DPH", 126, QColor(221, 236, 236)},
                    {"Zisk", "Celkem zisk", 112, QColor(208, 238, 209)}};
    for (const auto& c : kColumns) {
        TColumn* column = grReport->Columns().AddColumn();
        column->SetFieldName(c.field);
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        column->SetWidth(c.width);
        // An invalid QColor leaves the name column in the grid's default colour.
        if (c.colour.isValid()) column->SetColor(FromQColor(c.colour));
    }
    layout->addWidget(grReport, 1);
    auto* buttons = new QHBoxLayout;
    btnJinaSestava = AddButton(this, nullptr, "btnJinaSestava", QString::fromUtf8("Vybrat jinou sestavu"));
    btnZavrit = AddButton(this, nullptr, "btnZavrit", QString::fromUtf8("Zavřít"));
    buttons->addWidget(btnJinaSestava);
    buttons->addStretch();
    buttons->addWidget(btnZavrit);
    layout->addLayout(buttons);
    connect(btnZavrit, &QPushButton::clicked, this, &QDialog::reject);
    // Another report recomputes the same Result in place; the labels are refreshed only when that
    // succeeds.
    connect(btnJinaSestava, &QPushButton::clicked, this, [this] {
        if (report_.SelectAndCompute()) ShowReport();
    });
    AddPurchasePriceAction(this);
    resize(760, 480);
    // Called last, once every label exists.
    ShowReport();
}

TfrmSummaryReportNabidky::~TfrmSummaryReportNabidky() {
    // The grid goes before the source it shows.
    delete grReport;
    grReport = nullptr;
}

void TfrmSummaryReportNabidky::ShowReport() {
    QString name = report_.Filter->ReportName;
    // Only the first letter is raised: "nejziskovější zakázky" becomes "Nejziskovější zakázky".
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    lblReportHumanName->setText(name);
    const std::optional<long double> past = report_.PastRange;
    // The note gives the first amount past the range, then a sentence saying its sum is left out;
    // with no such amount the label is hidden.
    lblMimoRozsah->setText(past ? AmountRangeText(*past) + QString::fromUtf8(kSummaryPastRangeNote)
                                : QString());
    lblMimoRozsah->setVisible(past.has_value());
    ApplyPurchasePriceDisplay(this);
}
