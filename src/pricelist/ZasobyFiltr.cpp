// The item filter of the price list: its window, the text it builds and its application to the item
// query. User text enters the filter only quoted, so a quote in a name can never end the condition.
#include "pricelist/ZasobyFiltr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <iterator>

#include "core/MainData.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/ui/Dialogs.h"
#include "pricelist/CenHlad.h"
#include "pricelist/CenSkup.h"
#include "pricelist/EditorIdentif.h"
#include "pricelist/PriceListUi.h"
#include "pricelist/Sklady.h"

namespace {

const char* const kCaption = "Filtr";
const char* const kFrame = "Zobrazovat jen položky";
const char* const kActive = "filtr aktivní (chcete-li vypnout filtr, zrušte zaškrtnutí tohoto přepínače)";
const char* const kPart = "jen část";
// The most characters the name entry takes; the catalogue entry is held to kCatalogueMaxLength in
// the same way.
constexpr int kNameMaxLength = 50;
constexpr int kCatalogueMaxLength = 20;

// With part set, the text gets a '*' on each side before it is quoted, so name "ab" gives (Popis
// LIKE '*ab*'). Without part, the comparison is exact: (Popis = 'ab'). The wildcards sit inside
// the quotes, so a quote typed by the user is doubled with the rest.
QString Condition(const QString& column, const QString& text, bool part) {
    if (part) return "(" + column + " LIKE " + QuotedFilterText("*" + text + "*") + ")";
    return "(" + column + " = " + QuotedFilterText(text) + ")";
}

}  // namespace

// Each single quote becomes two, then the whole text is enclosed in quotes: O'Neil gives
// 'O''Neil', and an empty text gives ''.
QString QuotedFilterText(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return "'" + doubled + "'";
}

// The plain criteria are joined with AND. Ticked identifiers then turn the result into one branch
// per code, each repeating the plain conditions. With condition N and codes A and B, the result is
// (N AND (Identif LIKE '*_A_*')) OR (N AND (Identif LIKE '*_B_*')). Unticked criteria are ignored
// whatever their values.
QString BuildItemFilter(const TItemFilterCriteria& c) {
    QStringList conditions;
    if (c.byName) conditions << Condition("Popis", c.name, c.namePart);
    if (c.byCatalogue) conditions << Condition("Katalog", c.catalogue, c.cataloguePart);
    // The price group is compared by its code text from the entry, not by priceGroupId_.
    if (c.byPriceGroup) conditions << "(CenSkupina = " + QuotedFilterText(c.priceGroup) + ")";
    // The combo position is turned into the stored code by AvailabilityCode, so the combo order
    // must match that mapping.
    if (c.byAvailability)
        conditions << "(Dostupnost = " + QuotedFilterText(AvailabilityCode(c.availability)) + ")";
    QString filter = conditions.join(" AND ");
    // Without identifiers the joined text is the whole filter; it is empty when nothing is ticked.
    if (!c.byIdentifiers) return filter;
    // The trailing " AND " becomes the prefix of each identifier branch and of the empty-list
    // condition below.
    if (!filter.isEmpty()) filter += " AND ";
    // An empty text is not parsed at all and goes straight to the empty-list case.
    QStringList codes = c.identifiers.isEmpty() ? QStringList() : ParseIdentifierList(c.identifiers);
    // A list of separators only names no code; it selects what an empty list selects.
    codes.removeAll(QString());
    // No code given: only items with an empty Identif pass, still under the other conditions
    // through the prefix.
    if (codes.isEmpty()) return filter + "Identif = ''";
    QStringList branches;
    for (const QString& code : codes)
        branches << "(" + filter + "(Identif LIKE " + QuotedFilterText("*_" + code + "_*") + "))";
    return branches.join(" OR ");
}

// Builds one grid row per criterion: a check box, its entry and, where there is one, a picker
// button. The constructor ends with UpdateControls, so the entries start enabled or disabled to
// match their unticked boxes.
TfrmZasobyFiltr::TfrmZasobyFiltr(QWidget* parent) : TFormDialog(parent) {
    setObjectName("frmZasobyFiltr");
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QString::fromUtf8(kFrame), this);
    auto* grid = new QGridLayout(frame);
    layout->addWidget(frame);

    // Every criterion box re-runs UpdateControls when the user clicks it, so its entry follows the
    // tick at once.
    auto check = [this](const char* name, const char* text) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(name);
        connect(box, &QCheckBox::clicked, this, &TfrmZasobyFiltr::UpdateControls);
        return box;
    };
    // Entries get an object name, a length limit and a read-only state; read-only entries are
    // filled only by their buttons.
    auto entry = [this](const char* name, int maxLength, bool readOnly) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        edit->setReadOnly(readOnly);
        return edit;
    };

    chckPopisPol = check("chckPopisPol", "s popisem položky");
    edtPopisPol = entry("edtPopisPol", kNameMaxLength, false);
    chckPopisPolCast = check("chckPopisPolCast", kPart);
    grid->addWidget(chckPopisPol, 0, 0);
    grid->addWidget(edtPopisPol, 0, 1);
    grid->addWidget(chckPopisPolCast, 0, 2);

    chckKatalog = check("chckKatalog", "s katalogem");
    edtKatalog = entry("edtKatalog", kCatalogueMaxLength, false);
    chckKatalogCast = check("chckKatalogCast", kPart);
    grid->addWidget(chckKatalog, 1, 0);
    grid->addWidget(edtKatalog, 1, 1);
    grid->addWidget(chckKatalogCast, 1, 2);

    chckCenSkup = check("chckCenSkup", "s cen. skupinou");
    // Read-only: only btnCenSkupClick fills the price group entry, and only btnCenSkupZrusitClick
    // clears it, so the text and priceGroupId_ change together.
    edtCenSkup = entry("edtCenSkup", kIdentifierCodeMaxLength, true);
    btnCenSkup = AddButton(this, nullptr, "btnCenSkup", "...", QKeySequence(),
                           QString::fromUtf8("Výběr cenové skupiny"));
    btnCenSkupZrusit = AddButton(this, nullptr, "btnCenSkupZrusit", "x", QKeySequence(),
                                 QString::fromUtf8("Zrušení cenové skupiny"));
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(btnCenSkup);
    groupButtons->addWidget(btnCenSkupZrusit);
    grid->addWidget(chckCenSkup, 2, 0);
    grid->addWidget(edtCenSkup, 2, 1);
    grid->addLayout(groupButtons, 2, 2);

    chckDostupnost = check("chckDostupnost", "s dostupností");
    cbxDostupnost = new QComboBox(this);
    cbxDostupnost->setObjectName("cbxDostupnost");
    cbxDostupnost->addItems(AvailabilityTexts());
    grid->addWidget(chckDostupnost, 3, 0);
    grid->addWidget(cbxDostupnost, 3, 1);

    chckIdentif = check("chckIdentif", "s identifikátory");
    // Read-only: the identifier list changes only through EditIdentifierList behind btnIdentif.
    edtIdentif = entry("edtIdentif", kIdentifierListMaxLength, true);
    btnIdentif = AddButton(this, nullptr, "btnIdentif", "...", QKeySequence(),
                           QString::fromUtf8("Úprava identifikátorů"));
    grid->addWidget(chckIdentif, 4, 0);
    grid->addWidget(edtIdentif, 4, 1);
    grid->addWidget(btnIdentif, 4, 2);

    auto* second = new QGroupBox(this);
    auto* secondLayout = new QVBoxLayout(second);
    // The active switch sits in its own frame. ApplyItemFilter ticks it before each showing, and
    // the user unticks it to drop the filter.
    chckFiltrAktivni = CheckOption(second, "chckFiltrAktivni", QString::fromUtf8(kActive));
    secondLayout->addWidget(chckFiltrAktivni);
    layout->addWidget(second);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = AddButton(this, buttons, "btnOK", "OK");
    btnStorno = AddButton(this, buttons, "btnStorno", "Storno");
    // The default button, so Enter runs btnOKClick and its checks.
    btnOK->setDefault(true);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmZasobyFiltr::btnOKClick);
    // Storno rejects, and ApplyItemFilter then returns -1 without touching the item query or the
    // marks.
    connect(btnStorno, &QPushButton::clicked, this, &TfrmZasobyFiltr::reject);
    connect(btnCenSkup, &QPushButton::clicked, this, &TfrmZasobyFiltr::btnCenSkupClick);
    connect(btnCenSkupZrusit, &QPushButton::clicked, this, &TfrmZasobyFiltr::btnCenSkupZrusitClick);
    connect(btnIdentif, &QPushButton::clicked, this, &TfrmZasobyFiltr::btnIdentifClick);
    UpdateControls();
}

// The values of unticked criteria are copied too; BuildItemFilter decides from the by… flags
// alone.
TItemFilterCriteria TfrmZasobyFiltr::Criteria() const {
    TItemFilterCriteria c;
    c.byName = chckPopisPol->isChecked();
    c.name = edtPopisPol->text();
    c.namePart = chckPopisPolCast->isChecked();
    c.byCatalogue = chckKatalog->isChecked();
    c.catalogue = edtKatalog->text();
    c.cataloguePart = chckKatalogCast->isChecked();
    c.byPriceGroup = chckCenSkup->isChecked();
    c.priceGroup = edtCenSkup->text();
    c.byAvailability = chckDostupnost->isChecked();
    c.availability = cbxDostupnost->currentIndex();
    c.byIdentifiers = chckIdentif->isChecked();
    c.identifiers = edtIdentif->text();
    return c;
}

// The read-only price group and identifier entries are not switched here; only their buttons
// follow their boxes.
void TfrmZasobyFiltr::UpdateControls() {
    auto enable = [](QLineEdit* edit, bool on) {
        edit->setEnabled(on);
        // The window colour while the entry takes text, the button face while it does not.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base,
                         QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
        edit->setPalette(palette);
    };
    enable(edtPopisPol, chckPopisPol->isChecked());
    chckPopisPolCast->setEnabled(chckPopisPol->isChecked());
    enable(edtKatalog, chckKatalog->isChecked());
    chckKatalogCast->setEnabled(chckKatalog->isChecked());
    btnCenSkup->setEnabled(chckCenSkup->isChecked());
    btnCenSkupZrusit->setEnabled(chckCenSkup->isChecked());
    cbxDostupnost->setEnabled(chckDostupnost->isChecked());
    btnIdentif->setEnabled(chckIdentif->isChecked());
}

// setChecked from code does not emit clicked, so the enabling is refreshed on every showing, for
// example after ApplyItemFilter reopens the reused window.
void TfrmZasobyFiltr::showEvent(QShowEvent* event) {
    TFormDialog::showEvent(event);
    UpdateControls();
}

// A switched-off filter closes without any check. An active one stays open, with a warning, while
// a ticked "part" criterion has empty text.
void TfrmZasobyFiltr::btnOKClick() {
    if (!chckFiltrAktivni->isChecked()) {
        done(kResultOk);
        return;
    }
    const bool emptyName =
        chckPopisPol->isChecked() && chckPopisPolCast->isChecked() && edtPopisPol->text().isEmpty();
    const bool emptyCatalogue =
        chckKatalog->isChecked() && chckKatalogCast->isChecked() && edtKatalog->text().isEmpty();
    if (emptyName || emptyCatalogue) {
        ShowWarning(QString::fromUtf8(kEmptyPartText));
        return;
    }
    done(kResultOk);
}

// On Ok, the current row of adqCenSkup gives the code shown and the ID kept, but only if the query
// is open and has rows. The query is closed in every case, after a cancel too.
void TfrmZasobyFiltr::btnCenSkupClick() {
    TADOQuery& groups = MainData().adqCenSkup;
    if (ShowPriceGroupList(TListUse::Pick, priceGroupId_, false) == TShowResult::Ok && groups.Active() &&
        !groups.IsEmpty()) {
        edtCenSkup->setText(groups.FieldByName("Zkratka")->AsString());
        priceGroupId_ = groups.FieldByName("ID")->AsInteger();
    }
    groups.Close();
}

// ID 0 is what PriceGroupId reports as no group chosen.
void TfrmZasobyFiltr::btnCenSkupZrusitClick() {
    edtCenSkup->clear();
    priceGroupId_ = 0;
}

// The edited list replaces the entry only on Ok; a cancel keeps the previous list.
void TfrmZasobyFiltr::btnIdentifClick() {
    QString list;
    if (EditIdentifierList(edtIdentif->text(), list, TIdentifierEdit::Interactive) == TShowResult::Ok)
        edtIdentif->setText(list);
}

// The item marks are cleared after every Ok, whether a filter is applied or switched off; the link
// to the clearing function may be unset. A cancel returns before the marks are touched.
int TfrmZasobyFiltr::ApplyItemFilter() {
    chckFiltrAktivni->setChecked(true);
    if (exec() != kResultOk) return -1;
    TADOQuery& items = MainData().adqZasoby;
    if (PriceListWindowLinks.ClearItemMarks) PriceListWindowLinks.ClearItemMarks();
    if (!chckFiltrAktivni->isChecked()) {
        items.SetFilter(QString());
        items.SetFiltered(false);
        return -1;
    }
    const QString filter = BuildItemFilter(Criteria());
    // Filtering is switched off before the text changes, so a text the data layer refuses by
    // throwing leaves the items unfiltered rather than under the old filter.
    items.SetFiltered(false);
    try {
        items.SetFilter(filter);
        items.SetFiltered(true);
    } catch (const std::exception&) {
        items.SetFiltered(false);
        ShowWarning(QString::fromUtf8(kFilterRejected));
    }
    // A refused filter also returns 0, after its warning, although the items are then unfiltered.
    return 0;
}
