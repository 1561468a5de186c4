// The offer list's filter window and the expression it gives the list query.

#include "offers/NabFiltr.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "addressbook/AddressBookApi.h"
#include "core/CommonUtils.h"
#include "core/MainData.h"
#include "offers/NabidkaData.h"
#include "offers/Nabidky.h"
#include "offers/ZakazkaList.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/DateFormat.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DateEntry.h"
#include "platform/ui/Dialogs.h"
#include "widgets/FormKit.h"
#include "widgets/VnDBGrids.h"

namespace {

// Longest text the free-text condition fields accept.
constexpr int kTextLength = 50;

// A text between the wild cards of LIKE, quoted for the expression: a quote in a firm name such as
// O'Neil must not end the text.
QString LikeText(const QString& text) { return "'*" + QString(text).replace("'", "''") + "*'"; }

// Exact-match counterpart of LikeText, used for the order code; quotes are doubled the same way.
QString Quoted(const QString& text) { return "'" + QString(text).replace("'", "''") + "'"; }

// Amounts are written with "." whatever the station's decimal separator, as the expression reads them.
QString Amount(long double value) {
    // QString::number ignores the station's locale and gives the shortest form that reads back as
    // the same double, e.g. 250.5 becomes 250.5, never 250,50.
    return QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
}

// Both bounds are inclusive and written as DateToStr gives them, e.g. DatVystaveni >= from AND
// DatVystaveni <= to.
QString DateRange(const char* field, TDateEdit* from, TDateEdit* to) {
    auto text = [](TDateEdit* edit) { return edit->IsEmpty() ? QString() : DateToStr(edit->Date()); };
    return QString("%1 >= %2 AND %1 <= %3").arg(field, text(from), text(to));
}

}  // namespace

TfrmNabFiltr::TfrmNabFiltr(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmNabFiltr");
    setWindowTitle(QString::fromUtf8(kOfferFilterCaption));
    auto* layout = new QVBoxLayout(this);
    chckFiltrAktivni = new QCheckBox(
        QString::fromUtf8("filtr aktivní (chcete-li vypnout filtr, zrušte zaškrtnutí tohoto přepínače)"),
        this);
    chckFiltrAktivni->setObjectName("chckFiltrAktivni");
    layout->addWidget(chckFiltrAktivni);
    gbPodminky = new QGroupBox(QString::fromUtf8("Zobrazovat jen nabídky"), this);
    gbPodminky->setObjectName("gbPodminky");
    auto* grid = new QGridLayout(gbPodminky);
    // row is shared by the lambdas: check puts a box on the current row, and inputs puts widgets
    // beside it and only then moves on, so each check needs an inputs call or a ++row after it.
    int row = 0;
    auto check = [&](QCheckBox*& box, const char* name, const char* caption) {
        box = new QCheckBox(QString::fromUtf8(caption), gbPodminky);
        box->setObjectName(name);
        grid->addWidget(box, row, 0);
        // clicked fires only on the user's clicks, not on setChecked from code, which is why
        // showEvent refreshes the enabling too.
        connect(box, &QCheckBox::clicked, this, &TfrmNabFiltr::UpdateFilterControls);
    };
    auto line = [&](QLineEdit*& edit, const char* name) {
        edit = new QLineEdit(gbPodminky);
        edit->setObjectName(name);
        edit->setMaxLength(kTextLength);
        return edit;
    };
    auto inputs = [&](std::initializer_list<QWidget*> widgets) {
        auto* box = new QHBoxLayout;
        for (QWidget* w : widgets) box->addWidget(w);
        grid->addLayout(box, row++, 1);
    };
    auto date = [&](TDateEdit*& edit, const char* name) {
        edit = new TDateEdit(gbPodminky);
        edit->setObjectName(name);
        // An empty bound is told apart by the field itself, so the date stored as 0 is a bound too.
        edit->SetZeroIsDate(true);
        edit->Clear();
        return edit;
    };

    check(chckStav, "chckStav", "se stavem");
    cbxStav = new QComboBox(gbPodminky);
    cbxStav->setObjectName("cbxStav");
    // The list index is the state number: FilterText writes currentIndex as IDStav, so the names
    // must be added in state order from 0.
    for (int i = 0; i < kOfferStateCount; ++i) cbxStav->addItem(OfferStateName(static_cast<unsigned>(i)));
    cbxStav->setCurrentIndex(0);
    inputs({cbxStav});
    check(chckNevyrizene, "chckNevyrizene", "nevyřízené");
    // This condition has no inputs, so the row is advanced by hand.
    ++row;
    check(chckNazevFirmy, "chckNazevFirmy", "s názvem firmy (z adresáře)");
    // Read-only: a firm is set only through the address picker, which stores its ID in the Tag
    // property that FirmId reads; 0 until a firm is picked.
    line(edtNazevFirmy, "edtNazevFirmy")->setReadOnly(true);
    edtNazevFirmy->setText(QString::fromUtf8(kPickFirmText));
    edtNazevFirmy->setProperty("Tag", 0);
    btnVyberAdresu = new QPushButton("...", gbPodminky);
    btnVyberAdresu->setObjectName("btnVyberAdresu");
    btnVyberAdresu->setToolTip(QString::fromUtf8("Výběr firmy z adresáře"));
    // Keeps the picker from becoming the default button that Enter presses while it has focus.
    btnVyberAdresu->setAutoDefault(false);
    inputs({edtNazevFirmy, btnVyberAdresu});
    check(chckCastNazevFirmy, "chckCastNazevFirmy", "s názvem firmy obsahující text");
    inputs({line(edtCastNazevFirmy, "edtCastNazevFirmy")});
    check(chckdleVystaveni, "chckdleVystaveni", "s datem vystavení");
    inputs({date(edtDatVystaveniOd, "edtDatVystaveniOd"), date(edtDatVystaveniDo, "edtDatVystaveniDo")});
    check(chckdlePlatnosti, "chckdlePlatnosti", "s datem platnosti");
    inputs({date(edtDatPlatnostiOd, "edtDatPlatnostiOd"), date(edtDatPlatnostiDo, "edtDatPlatnostiDo")});
    check(chckdleVyrizeni, "chckdleVyrizeni", "s datem vyřízení (zamítnutí)");
    inputs({date(edtDatVyrizeniOd, "edtDatVyrizeniOd"), date(edtDatVyrizeniDo, "edtDatVyrizeniDo")});
    check(chckDlePopisu, "chckDlePopisu", "s popisem obsahující text");
    inputs({line(edtDlePopisu, "edtDlePopisu")});
    check(chckCastkaCelkem, "chckCastkaCelkem", "s celk. částkou");
    cbxCelkemSBDPH = new QComboBox(gbPodminky);
    cbxCelkemSBDPH->setObjectName("cbxCelkemSBDPH");
    cbxCelkemSBDPH->addItems({"s DPH", "bez DPH"});
    auto amount = [&](TCurrencyEdit*& edit, const char* name) {
        edit = NumberEntry(gbPodminky, name, 4, ",0.00;-,0.00");
        // The dialog watches these edits' events; see eventFilter.
        edit->installEventFilter(this);
        return edit;
    };
    inputs({cbxCelkemSBDPH, amount(curCastkaCelkOd, "curCastkaCelkOd"),
            amount(curCastkaCelkDo, "curCastkaCelkDo")});
    check(chckCastVystavil, "chckCastVystavil", "se jménem \"Vystavil\" (i část)");
    inputs({line(edtCastVystavil, "edtCastVystavil")});
    check(chckZakazka, "chckZakazka", "se zakázkou");
    line(edtZakazka, "edtZakazka")->setReadOnly(true);
    btnVyberZakazka = new QPushButton("...", gbPodminky);
    btnVyberZakazka->setObjectName("btnVyberZakazka");
    btnVyberZakazka->setToolTip(QString::fromUtf8("Výběr zakázky"));
    btnVyberZakazka->setAutoDefault(false);
    btnZrusitZakazka = new QPushButton("x", gbPodminky);
    btnZrusitZakazka->setObjectName("btnZrusitZakazka");
    btnZrusitZakazka->setToolTip(QString::fromUtf8("Zrušení zakázky"));
    btnZrusitZakazka->setAutoDefault(false);
    inputs({edtZakazka, btnVyberZakazka, btnZrusitZakazka});
    layout->addWidget(gbPodminky);

    AddOkStornoRow(this, layout, btnOK, btnStorno, true);
    connect(btnOK, &QPushButton::clicked, this, &TfrmNabFiltr::btnOKClick);
    connect(btnVyberAdresu, &QPushButton::clicked, this, &TfrmNabFiltr::btnVyberAdresuClick);
    connect(btnVyberZakazka, &QPushButton::clicked, this, [this] {
        // PickOrderCode gets the current code and gives a value only when an order was chosen;
        // otherwise the field keeps its text.
        if (auto code = PickOrderCode(edtZakazka->text())) {
            edtZakazka->setText(*code);
            UpdateFilterControls();
        }
    });
    connect(btnZrusitZakazka, &QPushButton::clicked, this, [this] {
        // Clears only the code; the order condition stays checked, so FilterText would then match
        // an empty order code.
        edtZakazka->clear();
        UpdateFilterControls();
    });
    UpdateFilterControls();
}

// The address ID that btnVyberAdresuClick stored; 0 while no firm was picked.
int TfrmNabFiltr::FirmId() const { return edtNazevFirmy->property("Tag").toInt(); }

void TfrmNabFiltr::UpdateFilterControls() {
    // Disables the inputs of an unchecked condition and paints their background in the button
    // colour so they look inactive; checked ones get the normal base colour back.
    auto enable = [](QCheckBox* box, std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            w->setEnabled(box->isChecked());
            QPalette palette = w->palette();
            // From the application's palette: the widget's own already holds the last colour set.
            palette.setColor(QPalette::Base, QApplication::palette().color(
                                                 box->isChecked() ? QPalette::Base : QPalette::Button));
            w->setPalette(palette);
        }
    };
    enable(chckStav, {cbxStav});
    enable(chckNazevFirmy, {edtNazevFirmy, btnVyberAdresu});
    enable(chckCastNazevFirmy, {edtCastNazevFirmy});
    enable(chckdleVystaveni, {edtDatVystaveniOd, edtDatVystaveniDo});
    enable(chckdlePlatnosti, {edtDatPlatnostiOd, edtDatPlatnostiDo});
    enable(chckdleVyrizeni, {edtDatVyrizeniOd, edtDatVyrizeniDo});
    enable(chckDlePopisu, {edtDlePopisu});
    enable(chckCastkaCelkem, {cbxCelkemSBDPH, curCastkaCelkOd, curCastkaCelkDo});
    enable(chckCastVystavil, {edtCastVystavil});
    // The order inputs are only enabled or disabled, not recoloured.
    for (QWidget* w : std::initializer_list<QWidget*>{edtZakazka, btnVyberZakazka, btnZrusitZakazka})
        w->setEnabled(chckZakazka->isChecked());
}

void TfrmNabFiltr::showEvent(QShowEvent* event) {
    TVnDialog::showEvent(event);
    // Boxes may have been set from code since the last showing without any click, so the enabling
    // is brought up to date here.
    UpdateFilterControls();
}

bool TfrmNabFiltr::eventFilter(QObject* watched, QEvent* event) {
    // A click into an amount selects it whole, ready to be typed over.
    if ((watched == curCastkaCelkOd || watched == curCastkaCelkDo) &&
        event->type() == QEvent::MouseButtonRelease) {
        auto* edit = static_cast<TCurrencyEdit*>(watched);
        // A zero timer defers the selection until the edit has handled the release itself, which
        // would otherwise place the cursor over it.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    // The event is always passed on, never consumed, so the edit still gets its click.
    return TVnDialog::eventFilter(watched, event);
}

// Each checked condition adds one part and the parts are joined with AND, e.g. state 2 and a firm
// name containing O'Neil give IDStav = 2 AND AdrNazev LIKE '*O''Neil*'; with no box checked the
// text is empty.
QString TfrmNabFiltr::FilterText() const {
    QStringList parts;
    if (chckStav->isChecked()) parts << "IDStav = " + QString::number(cbxStav->currentIndex());
    // Unsettled offers are those with no settlement date.
    if (chckNevyrizene->isChecked()) parts << "DatVyrizeni = NULL";
    if (chckNazevFirmy->isChecked()) parts << "AdrCislo = " + QString::number(FirmId());
    if (chckCastNazevFirmy->isChecked()) parts << "AdrNazev LIKE " + LikeText(edtCastNazevFirmy->text());
    if (chckdleVystaveni->isChecked())
        parts << DateRange("DatVystaveni", edtDatVystaveniOd, edtDatVystaveniDo);
    if (chckdlePlatnosti->isChecked())
        parts << DateRange("DatPlatnosti", edtDatPlatnostiOd, edtDatPlatnostiDo);
    if (chckdleVyrizeni->isChecked()) parts << DateRange("DatVyrizeni", edtDatVyrizeniOd, edtDatVyrizeniDo);
    if (chckDlePopisu->isChecked()) parts << "Popis LIKE " + LikeText(edtDlePopisu->text());
    if (chckCastkaCelkem->isChecked()) {
        // Index 0 is "s DPH" and filters Celkem; index 1 filters CelkemBDPH.
        const QString field = cbxCelkemSBDPH->currentIndex() == 0 ? "Celkem" : "CelkemBDPH";
        parts << QString("%1 >= %2 AND %1 <= %3")
                     .arg(field, Amount(curCastkaCelkOd->Value()), Amount(curCastkaCelkDo->Value()));
    }
    if (chckCastVystavil->isChecked()) parts << "Vytvoril LIKE " + LikeText(edtCastVystavil->text());
    if (chckZakazka->isChecked()) parts << "Zakazka = " + Quoted(edtZakazka->text());
    return parts.join(" AND ");
}

void TfrmNabFiltr::btnOKClick() {
    // A date still being typed is judged before the dates are read.
    if (!TDateEntry::TakeTexts(this)) return;
    // Empty texts are refused only while the filter is on; with it off BuildOfferFilter drops the
    // conditions, so OK is taken at once.
    if (chckFiltrAktivni->isChecked()) {
        const struct {
            QCheckBox* box;
            QLineEdit* edit;
            const char* message;
        } kTexts[] = {{chckCastNazevFirmy, edtCastNazevFirmy, kFillFirmText},
                      {chckDlePopisu, edtDlePopisu, kFillDescriptionText},
                      {chckCastVystavil, edtCastVystavil, kFillCreatorText}};
        // The first checked condition with an empty text stops OK and keeps the window open; date
        // and amount bounds are not checked here.
        for (const auto& t : kTexts) {
            if (t.box->isChecked() && t.edit->text().isEmpty()) {
                ShowWarning(QString::fromUtf8(t.message));
                return;
            }
        }
    }
    accept();
}

void TfrmNabFiltr::btnVyberAdresuClick() {
    // The address list opens in picking mode; the chosen record is then read from the shared
    // address query.
    const bool chosen = ShowAddressList(TAddressListMode::Pick, false, 0) == TShowResult::Ok;
    TADOQuery& address = MainData().adqAdresar;
    // Tag and name change only when a record was picked, so a cancelled pick keeps the previous
    // firm.
    if (chosen && address.Active() && !address.IsEmpty()) {
        edtNazevFirmy->setProperty("Tag", address.FieldByName("ID")->AsInteger());
        edtNazevFirmy->setText(address.FieldByName("Nazev")->AsString());
    }
    // The shared address query is closed on every path, picked or not.
    address.Close();
}

// Returns -1 when no list window exists, on Storno, or when the filter was switched off; 0 when a
// filter text was set, even one the query then refused.
int BuildOfferFilter() {
    TfrmNabidky* list = TfrmNabidky::Existing();
    if (list == nullptr) return -1;
    TfrmNabFiltr& filter = list->FilterWindow();
    // Checked before each showing, so the window always opens with the filter on and the user
    // turns it off by unchecking.
    filter.chckFiltrAktivni->setChecked(true);
    if (filter.exec() != QDialog::Accepted) return -1;
    // Marks are cleared once the window is accepted, since the rows shown may change.
    list->grNabidky->MarkedRows().ClearMarks();
    TADOQuery& query = list->List();
    if (!filter.chckFiltrAktivni->isChecked()) {
        query.SetFilter(QString());
        query.SetFiltered(false);
        return -1;
    }
    // Filtering goes off before the new text is set, so a text the query refuses leaves the list
    // unfiltered rather than filtered by the old expression.
    query.SetFiltered(false);
    try {
        query.SetFilter(filter.FilterText());
        query.SetFiltered(true);
    } catch (const std::exception&) {
        // The user is warned and the list stays unfiltered; the window keeps its choices for the
        // next showing.
        query.SetFiltered(false);
        ShowWarning(QString::fromUtf8(kOfferFilterRejected));
    }
    return 0;
}
