// The sums of the offer list.

#include "offers/SoucetCen.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/CommonUtils.h"
#include "core/PurchasePrices.h"
#include "core/Working.h"
#include "offers/NabidkaData.h"
#include "offers/NabidkaSoucty.h"
#include "offers/Nabidky.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "widgets/VnDBGrids.h"

namespace {

// Shown under the sums. It matches SumOffers, which takes the marked rows, or every row of the
// list when none is marked.
const char* const kSumNote =
    "Do součtové sestavy vstupují pouze označené doklady (označení je viditelné na levé straně seznamu). "
    "Pokud nebyl označen žádný doklad, sestava sumuje všechny zobrazené nabídky (množinu zobrazených dat "
    "můžete omezit klepnutím na tlačítko \"Filtr\").";

// Adds the current list row to row 0 and to the row of its state. For example, IDStav 2 goes into
// sums[3] as well as sums[0].
void AddOffer(TOfferSums& sums, TDataSet& list) {
    const long double net = list.FieldByName("CelkemBDPH")->AsFloat();
    const long double gross = list.FieldByName("Celkem")->AsFloat();
    const long double profit = list.FieldByName("Zisk")->AsFloat();
    auto add = [&](TOfferSumRow& row) {
        ++row.Count;
        row.CelkemBDPH += net;
        row.Celkem += gross;
        row.Zisk += profit;
    };
    add(sums[0]);
    const int state = list.FieldByName("IDStav")->AsInteger();
    // A state outside the known ones counts only among all offers.
    if (state >= 0 && state < kOfferStateCount) add(sums[static_cast<size_t>(state) + 1]);
}

}  // namespace

// Walks the list with the grid's updates switched off, then returns to the row it started on.
TOfferSums SumOffers(TfrmNabidky& window) {
    TOfferSums sums{};
    TADOQuery& list = window.List();
    // An inactive or empty list gives all counts and totals as zero.
    if (!list.Active() || list.IsEmpty()) return sums;
    const TBookmark here = list.GetBookmark();
    list.DisableControls();
    TBookmarkList& marks = window.grNabidky->MarkedRows();
    if (marks.MarkCount() > 0) {
        for (int i = 0; i < marks.MarkCount(); ++i) {
            // A mark whose row is no longer valid in the list is skipped. If every mark is
            // invalid, the sums stay zero and do not fall back to the whole list.
            if (!list.BookmarkValid(marks.MarkAt(i))) continue;
            list.GotoBookmark(marks.MarkAt(i));
            AddOffer(sums, list);
        }
    } else {
        for (list.First(); !list.Eof(); list.Next()) AddOffer(sums, list);
    }
    list.GotoBookmark(here);
    list.EnableControls();
    return sums;
}

TfrmSoucetCen::TfrmSoucetCen(QWidget* parent) : TVnDialog(parent) {
    setObjectName("frmSoucetCen");
    setWindowTitle(QString::fromUtf8(kSumCaption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("Zobrazit součet pro"), this), 0, 0);
    cbxStav = new QComboBox(this);
    cbxStav->setObjectName("cbxStav");
    cbxStav->addItem(QString::fromUtf8(kAllOffersText));
    // Combo index 0 is all offers and index i+1 is state i, the same as the rows of TOfferSums, so
    // the index selects the grid row.
    for (int i = 0; i < kOfferStateCount; ++i) cbxStav->addItem(OfferStateName(static_cast<unsigned>(i)));
    grid->addWidget(cbxStav, 0, 1);
    // Adds a caption and a right-aligned value label on one grid row, and returns the caption so
    // the profit caption can be named.
    auto value = [&](QLabel*& label, const char* name, const char* title, int row) {
        auto* caption = new QLabel(QString::fromUtf8(title), this);
        label = new QLabel(this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row, 0);
        grid->addWidget(label, row, 1);
        return caption;
    };
    value(lblPocetCelkem, "lblPocetCelkem", "Počet", 1);
    value(lblBDPHCelkem, "lblBDPHCelkem", "Celkem bez DPH", 2);
    value(lblSDPHCelkem, "lblSDPHCelkem", "Celkem s DPH", 3);
    lblZiskTitle = value(lblZiskCelkem, "lblZiskCelkem", "Celkem zisk", 4);
    lblZiskTitle->setObjectName("lblZiskTitle");
    layout->addLayout(grid);
    auto* note = new QLabel(QString::fromUtf8(kSumNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    // The hidden table holds the formatted sums, one row per TOfferSums row with columns count,
    // net, gross and profit. The labels show one row of it.
    strgrSumace = new QTableWidget(kSumRows, 4, this);
    strgrSumace->setObjectName("strgrSumace");
    strgrSumace->hide();
    auto* close = new QPushButton(QString::fromUtf8("Zavřít"), this);
    close->setObjectName("btnZavrit");
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbxStav, &QComboBox::currentIndexChanged, this, [this] { ShowOfferSumRow(); });
    AddPurchasePriceAction(this);
    ApplyPurchasePriceDisplay(this);
}

// setItem replaces any earlier item in a cell, so calling SetSums again overwrites the previous
// sums.
void TfrmSoucetCen::SetSums(const TOfferSums& sums) {
    for (int row = 0; row < kSumRows; ++row) {
        const TOfferSumRow& r = sums[static_cast<size_t>(row)];
        const QString cells[] = {QString::number(r.Count), SumOfAmountsText(r.CelkemBDPH),
                                 SumOfAmountsText(r.Celkem), SumOfAmountsText(r.Zisk)};
        for (int col = 0; col < 4; ++col) strgrSumace->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    ShowOfferSumRow();
}

void TfrmSoucetCen::ShowOfferSumRow() {
    // currentIndex is -1 when the combo has no current item, and that case falls back to the row
    // of all offers.
    const int row = std::max(0, cbxStav->currentIndex());
    auto cell = [&](int col) {
        const QTableWidgetItem* item = strgrSumace->item(row, col);
        // Before SetSums has run, the cells are empty and the labels are cleared.
        return item ? item->text() : QString();
    };
    lblPocetCelkem->setText(cell(0));
    lblBDPHCelkem->setText(cell(1));
    lblSDPHCelkem->setText(cell(2));
    lblZiskCelkem->setText(cell(3));
}

// The working indicator covers only the summing and is hidden before the dialog runs modally.
TShowResult SumOfferList(TfrmNabidky& list) {
    ShowWorking(true, QString::fromUtf8(kSumWorking));
    TfrmSoucetCen window;
    window.SetSums(SumOffers(list));
    window.cbxStav->setCurrentIndex(0);
    ShowWorking(false);
    return ShowResultOf(window.exec());
}
