/*
 * Fills the report tables of one offer from the current row of the main window's offer query: one
 * header row, the printed items and the heading subtotals, plus the VAT recap and the rounding
 * difference written back into the header. BuildOfferPrintData works in a fixed order. FillHeader
 * runs first, because the recap needs the offer's three VAT rates from the header row. The item
 * rows are then read once through one scratch query, and each row feeds the recap and, unless it
 * is a cost item, the items table. Pictures, recap fields, the index, the identifier breakdown and
 * the subtotals follow. Amounts are summed as integers of 1/10000, and items whose rate matches
 * none of the offer's are collected in g_problems and shown at the end.
 */
#include "offers/NabidkaTisk.h"

#include <cmath>

#include "core/FirmSettings.h"
#include "core/Informace.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/PrintTable.h"
#include "core/Session.h"
#include "offers/NabidkaSoucty.h"
#include "offers/RozpisIdentif.h"
#include "platform/data/Field.h"
#include "platform/db/ADOQuery.h"
#include "platform/text/Currency.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "pricelist/PriceListApi.h"

namespace {

// Display format given to the money fields below; only the item discount uses kPercent, and the
// VAT rates carry no format at all.
constexpr const char* kMoney = "# ### ### ##0.00";
constexpr const char* kPercent = "0.00";
// Name of the items index on Poradi; the constructor creates it and selects it, so an active items
// table reads in print order.
constexpr const char* kPoradiIndex = "Poradi";
// The recap sums are kept in 1/10000 of the currency, as the document's amounts are stored.
constexpr long double kRecapScale = 10000.0L;
// One problem line per item with an unknown rate: %1 is the item's text, %2 its rate with at most
// two decimals.
constexpr const char* kUnknownRateLine = "• %1 (sazba DPH %2 %)";
// Heading put before the first problem line only: %1 is the offer number, %2 the shared
// unknown-rate text.
constexpr const char* kUnknownRateHeading = "Nabídka %1: %2";

// The customer's address as the offer and the list of offers both print it.
const TPrintField kCustomerFields[] = {
    {"AdrNazev", ftString, 50, "Odběratel - název", nullptr},
    {"AdrUlice", ftString, 30, "Odběratel - ulice", nullptr},
    {"AdrPsc", ftString, 10, "Odběratel - PSČ", nullptr},
    {"AdrMisto", ftString, 40, "Odběratel - místo", nullptr},
    {"AdrICO", ftString, 10, "Odběratel - IČO", nullptr},
    {"AdrDIC", ftString, 20, "Odběratel - DIČ", nullptr},
};

// Header fields in front of the customer block; the constructor joins this array, kCustomerFields
// and kHeaderFieldsAfterCustomer, in that order, into one header table. The three dates here are
// ten-character strings filled by DateText, not date fields.
const TPrintField kHeaderFields[] = {
    {"Doklad", ftString, 10, "Číslo nabídky", nullptr},
    {"Popis", ftString, 50, "Popis nabídky", nullptr},
    {"ZpPlatby", ftString, 20, "Způsob platby", nullptr},
    {"Doprava", ftString, 20, nullptr, nullptr},
    {"DatVystaveni", ftString, 10, "Datum vystavení", nullptr},
    {"DatVyrizeni", ftString, 10, "Datum vyřízení", nullptr},
    {"DatPlatnosti", ftString, 10, "Datum platnosti", nullptr},
};

// Header fields after the customer block. The supplier fields come from the firm settings and the
// extra Adr* fields from the address book. The recap and rounding fields are written only after
// the items have been read.
const TPrintField kHeaderFieldsAfterCustomer[] = {
    {"Nadpis", ftString, 50, "Nadpis dokladu", nullptr},
    {"TextPred", ftMemo, 0, "Text před položkami", nullptr},
    {"TextZa", ftMemo, 0, "Text za položkami", nullptr},
    {"Poznamka", ftMemo, 0, "Poznámka", nullptr},
    {"AdrKontakt", ftString, 85, "Odběratel - kontakt. osoba", nullptr},
    {"Celkem", ftFloat, 0, "Cena celkem s DPH", kMoney},
    {"DodNazev", ftString, 50, "Dodavatel - Název", nullptr},
    {"DodUlice", ftString, 30, "Dodavatel - ulice", nullptr},
    {"DodPSC", ftString, 10, "Dodavatel - PSČ", nullptr},
    {"DodMisto", ftString, 40, "Dodavatel - Místo", nullptr},
    {"DodICO", ftString, 10, "Dodavatel - IČO", nullptr},
    {"DodDIC", ftString, 20, "Dodavatel - DIČ", nullptr},
    {"DodTel", ftString, 40, "Dodavatel - Telefon", nullptr},
    {"DodFax", ftString, 40, "Dodavatel - Fax", nullptr},
    {"DodMobil", ftString, 40, "Dodavatel - Mobil", nullptr},
    {"DodEmail", ftString, 50, "Dodavatel - Email", nullptr},
    {"DodWWW", ftString, 50, "Dodavatel - WWW", nullptr},
    {"CelkemBDPH", ftFloat, 0, "Cena celkem bez DPH", kMoney},
    {"DodStat", ftString, 20, "Dodavatel - Stát", nullptr},
    {"Logo", ftGraphic, 0, "Dodavatel - Logo", nullptr},
    {"CelkemNC", ftFloat, 0, "Nák. cena celkem", kMoney},
    {"Zisk", ftFloat, 0, "Zisk celkem", kMoney},
    {"Vytvoril", ftString, 50, "Vytvořil", nullptr},
    {"Uzivatel", ftString, 50, "Přihlášený uživatel", nullptr},
    {"AdrStat", ftString, 20, "Odběratel - stát", nullptr},
    {"AdrTelefon", ftString, 30, "Odběratel - telefon", nullptr},
    {"AdrFax", ftString, 30, "Odběratel - fax", nullptr},
    {"AdrEmail", ftString, 50, "Odběratel - e-mail", nullptr},
    {"AdrWWW", ftString, 50, "Odběratel - www", nullptr},
    {"AdrPoznamka", ftMemo, 0, "Odběratel - poznámka", nullptr},
    {"AdrEANKod", ftString, 20, "Odběratel - EAN kód", nullptr},
    {"AdrZprava", ftString, 255, "Odběratel - zpráva", nullptr},
    {"ZaklSazbaDPH", ftFloat, 0, "Základní sazba DPH", nullptr},
    {"SnizSazbaDPH", ftFloat, 0, "Snížená sazba DPH", nullptr},
    {"ZakladDPHNula", ftFloat, 0, "Základ DPH v nulové sazbě", kMoney},
    {"ZakladDPHSniz", ftFloat, 0, "Základ DPH ve snížené sazbě", kMoney},
    {"ZakladDPHZakl", ftFloat, 0, "Základ DPH v základní sazbě", kMoney},
    {"DPHSniz", ftFloat, 0, "DPH celk. ve snížené sazbě", kMoney},
    {"DPHZakl", ftFloat, 0, "DPH celk. v základní sazbě", kMoney},
    {"CelkemSDPHSniz", ftFloat, 0, "S DPH celk. ve snížené sazbě", kMoney},
    {"CelkemSDPHZakl", ftFloat, 0, "S DPH celk. v základní sazbě", kMoney},
    {"Zaokrouhleno", ftFloat, 0, "Zaokrouhleno s DPH", kMoney},
    {"Mena", ftString, 4, "Měna", nullptr},
    {"KontaktVytvoril", ftString, 255, "Vytvořil (kontakt)", nullptr},
    {"CelkemVyseSlevyBDPH", ftFloat, 0, "Celkem výše slevy bez DPH", kMoney},
    {"CelkemVyseSlevySDPH", ftFloat, 0, "Celkem výše slevy s DPH", kMoney},
    {"DalsiSnizSazbaDPH", ftFloat, 0, "Další snížená sazba DPH", nullptr},
    {"ZakladDPHDalsiSniz", ftFloat, 0, "Základ DPH v další snížené sazbě", kMoney},
    {"DPHDalsiSniz", ftFloat, 0, "DPH celk. v další snížené sazbě", kMoney},
    {"CelkemSDPHDalsiSniz", ftFloat, 0, "S DPH celk. v další snížené sazbě", kMoney},
    {"TextKomentare", ftMemo, 0, "Komentář", nullptr},
    {"Zakazka", ftString, 10, "Zakázka", nullptr},
};

// One row of mtPolozkyNab per printed item. IDKarty, IDListu and IDSkupiny take the source's
// CisloKarty, CisloSkladu and CisloSkup. Obrazek stays empty unless SetPictures finds a picture.
const TPrintField kItemFields[] = {
    {"Popis", ftString, 50, "Popis položky", nullptr},
    {"Poradi", ftInteger, 0, "Pořadí tisku", nullptr},
    {"Katalog", ftString, 20, nullptr, nullptr},
    {"BarCode", ftString, 20, "Čárový kód", nullptr},
    {"Poznamka", ftMemo, 0, "Poznámka", nullptr},
    {"SazbaDPH", ftFloat, 0, "Sazba DPH", nullptr},
    {"Sleva", ftFloat, 0, "Sleva v %", kPercent},
    {"NakCena", ftFloat, 0, "Nák. cena za mj", kMoney},
    {"PocetMJ", ftFloat, 0, "Počet m.j.", kMoney},
    {"MJ", ftString, 10, "Text m.j.", nullptr},
    {"PCSDPHMJ", ftFloat, 0, "Prod. s DPH za m.j.", kMoney},
    {"PCBDPHMJ", ftFloat, 0, "Prod. bez DPH za m.j.", kMoney},
    {"PCSDPHPOL", ftFloat, 0, "Prod. s DPH za pol.", kMoney},
    {"PCBDPHPOL", ftFloat, 0, "Prod. bez DPH za pol.", kMoney},
    {"ZiskMJ", ftFloat, 0, "Zisk za m.j.", kMoney},
    {"ZiskPol", ftFloat, 0, "Zisk za pol.", kMoney},
    {"VyseDPHMJ", ftFloat, 0, "Výše DPH za m.j.", kMoney},
    {"VyseDPHPol", ftFloat, 0, "Výše DPH za pol.", kMoney},
    {"PLU", ftString, 6, nullptr, nullptr},
    {"Zkratka", ftString, 20, nullptr, nullptr},
    {"ProdCena", ftFloat, 0, "Prodejní cena", kMoney},
    {"NakCenaPol", ftFloat, 0, "Nák. cena za pol.", kMoney},
    {"Marze", ftFloat, 0, "Marže", kMoney},
    {"Rabat", ftFloat, 0, nullptr, kMoney},
    {"IDKarty", ftInteger, 0, "ID karty", nullptr},
    {"IDListu", ftInteger, 0, "ID listu", nullptr},
    {"IDSkupiny", ftInteger, 0, "ID skupiny", nullptr},
    {"CenHladina", ftString, 10, "Cenová hladina", nullptr},
    {"Identif", ftString, 255, nullptr, nullptr},
    {"Obrazek", ftString, 255, nullptr, nullptr},
    {"Mena", ftString, 4, "Měna", nullptr},
    {"Nadpisova", ftBoolean, 0, nullptr, nullptr},
    {"Textova", ftBoolean, 0, nullptr, nullptr},
    {"VyseSlBDPHCelk", ftFloat, 0, "Výše slevy bez DPH za položku", kMoney},
    {"VyseSlSDPHCelk", ftFloat, 0, "Výše slevy s DPH za položku", kMoney},
};

// One row of mtNadpisoveSoucty, filled by AddToHeadingSubtotals; none of these fields has a label
// of its own.
const TPrintField kSubtotalFields[] = {
    {"Nadpis", ftString, 50, nullptr, nullptr}, {"NCBDPH", ftFloat, 0, nullptr, kMoney},
    {"PCBDPH", ftFloat, 0, nullptr, kMoney},    {"PCSDPH", ftFloat, 0, nullptr, kMoney},
    {"Zisk", ftFloat, 0, nullptr, kMoney},
};

// Offer-list fields before the customer block; unlike the single-offer header, the dates here are
// real date fields, and DatVyst and DatPlat take the offer's DatVystaveni and DatPlatnosti.
const TPrintField kOfferListFields[] = {
    {"Doklad", ftString, 10, "Číslo dokladu", nullptr},
    {"Popis", ftString, 50, "Popis dokladu", nullptr},
    {"ZpPlatby", ftString, 20, "Způsob platby", nullptr},
    {"Doprava", ftString, 20, nullptr, nullptr},
    {"DatVyst", ftDate, 0, "Datum vystavení", nullptr},
    {"DatVyrizeni", ftDate, 0, "Datum vyřízení", nullptr},
    {"DatPlat", ftDate, 0, "Datum platnosti", nullptr},
};

// Offer-list fields after the customer block; CelkemSDPH takes the offer's Celkem when the list
// data is built.
const TPrintField kOfferListFieldsAfterCustomer[] = {
    {"Poznamka", ftMemo, 0, "Poznámka", nullptr},
    {"AdrKontakt", ftString, 85, "Odběratel - kontakt", nullptr},
    {"CelkemSDPH", ftFloat, 0, "Celkem s DPH", nullptr},
    {"CelkemBDPH", ftFloat, 0, "Celkem bez DPH", nullptr},
    {"Vytvoril", ftString, 50, "Vytvořil", nullptr},
    {"Mena", ftString, 4, "Měna", nullptr},
    {"Zakazka", ftString, 10, nullptr, nullptr},
};

// The single summary row of the offer list: firm name, the two sums over the listed offers, the
// user and the currency symbol. Their labels are set each time the list data is built.
const TPrintField kOfferListHeaderFields[] = {
    {"FaNazev", ftString, 50, nullptr, nullptr},   {"CelkemBDPH", ftFloat, 0, nullptr, nullptr},
    {"CelkemSDPH", ftFloat, 0, nullptr, nullptr},  {"Uzivatel", ftString, 50, nullptr, nullptr},
    {"SymbolMeny", ftString, 4, nullptr, nullptr},
};

// A date column as the reports print it: short-date text, empty when the date is not set.
QString DateText(const TField* field) { return field->IsNull() ? QString() : DateToStr(field->AsDateTime()); }

// value × 10000 + sum, rounded half to even: the recap never carries more than four decimals, so
// a long offer cannot drift from what its items show. Lines each inside the range can still pass the
// count together (a file written elsewhere): that throws EAmountRange rather than wrap round.
qint64 AddToRecap(qint64 sum, long double value) {
    // Example: sum 50000 (5.0000) plus value 12.34567 gives about 123456.7 + 50000, rounded to
    // 173457, i.e. 17.3457. A NaN total also fails the range test below, because no comparison
    // with NaN is true.
    const long double total = std::nearbyintl(value * kRecapScale + static_cast<long double>(sum));
    // 2^63 itself is past the count; every long double below it converts exactly.
    if (!(std::fabs(total) < 9'223'372'036'854'775'808.0L)) throw EAmountRange(total / kRecapScale);
    // Only totals strictly inside plus or minus 2^63 reach this cast, so it is exact.
    return static_cast<qint64>(total);
}

// The recap of one VAT class: base, VAT and total with VAT, in 1/10000.
struct TRecapClass {
    // Sum of the items' PCBDPHPOL in this class.
    qint64 Base = 0;
    // Sum of the items' VyseDPHPol in this class.
    qint64 Vat = 0;
    // Sum of the items' PCSDPHPOL in this class.
    qint64 Gross = 0;
};

// The whole recap of one build: one class per non-zero rate of the offer, all starting at zero.
struct TRecap {
    TRecapClass Basic, Reduced, Further;
    // Zero-rate items add only their base here, as they carry no VAT; BuildOfferPrintData counts
    // this base as gross when it works out the rounding.
    qint64 ZeroBase = 0;
};

// Back from 1/10000 to currency for the header fields: 173457 gives 17.3457. The division is done
// in long double, and only the result is narrowed to double.
double FromRecap(qint64 sum) { return static_cast<double>(static_cast<long double>(sum) / kRecapScale); }

// Closes the scratch query on every way out, a database error included.
struct TScratchQuery {
    // The query is borrowed, not owned; BuildOfferPrintData hands it MainData().adqAgendaFree1 for
    // the address lookup, the item rows and the picture lookups in turn.
    TADOQuery& Query;
    ~TScratchQuery() { Query.Close(); }
    // Each Open closes the query first, so one query serves a series of lookups; opening drops
    // whatever rows were read before, so a caller must be done with them.
    void Open(const QString& sql) {
        Query.Close();
        Query.SetSQL(sql);
        Query.Open();
    }
};

// Problems of the current build, cleared at its start and shown at its end; LastOfferPrintProblems
// hands out this same list.
QStringList g_problems;

// Empties the header table and writes its one row: offer text fields, dates as text, totals, VAT
// rates, supplier data and the customer's extra address fields. The row is appended at the start
// and posted only at the end, so every set below goes into the same pending row.
void FillHeader(TMemTable& header, TDataSet& offer, TScratchQuery& scratch) {
    header.Close();
    header.Open();
    header.Append();
    // set writes into the pending appended row; text and number read the offer's current row.
    auto set = [&](const char* name, const QVariant& value) {
        header.FieldByName(QString::fromUtf8(name))->SetValue(value);
    };
    auto text = [&](const char* name) { return offer.FieldByName(QString::fromUtf8(name))->AsString(); };
    auto number = [&](const char* name) { return offer.FieldByName(QString::fromUtf8(name))->AsFloat(); };
    // These offer fields copy under the same name into the header as strings; memo fields such as
    // TextPred arrive as their text.
    for (const char* name : {"Doklad", "Popis", "ZpPlatby", "Doprava", "AdrNazev", "AdrUlice", "AdrPsc",
                             "AdrMisto", "AdrICO", "AdrDIC", "Nadpis", "TextPred", "TextZa", "Poznamka",
                             "AdrKontakt", "Vytvoril", "TextKomentare", "Zakazka"})
        set(name, text(name));
    // A null date becomes an empty string rather than the zero date.
    for (const char* name : {"DatVystaveni", "DatVyrizeni", "DatPlatnosti"})
        set(name, DateText(offer.FieldByName(QString::fromUtf8(name))));
    set("Celkem", number("Celkem"));
    set("CelkemBDPH", number("CelkemBDPH"));
    // Without the right to see purchase prices, both the purchase total and the profit are written
    // as zero, so no report made from this row can show them.
    const bool purchase = Session().CurrentUser.SeesPurchasePrices();
    set("CelkemNC", purchase ? number("CelkemNC") : 0.0);
    set("Zisk", purchase ? number("Zisk") : 0.0);
    set("ZaklSazbaDPH", number("SazDPHZakl"));
    set("SnizSazbaDPH", number("SazDPHSniz"));
    set("DalsiSnizSazbaDPH", number("SazDPHDalsiSniz"));

    set("DodNazev", FirmSettings().FirmName);
    set("DodUlice", FirmSettings().FirmStreet);
    set("DodPSC", FirmSettings().FirmPostalCode);
    set("DodMisto", FirmSettings().FirmTown);
    set("DodICO", FirmSettings().FirmICO);
    set("DodDIC", FirmSettings().FirmDIC);
    set("DodTel", FirmSettings().FirmPhone);
    set("DodFax", FirmSettings().FirmFax);
    set("DodMobil", FirmSettings().FirmMobile);
    set("DodEmail", FirmSettings().FirmEmail);
    set("DodWWW", FirmSettings().FirmWeb);
    set("DodStat", FirmSettings().FirmCountry);
    set("Mena", FirmSettings().CurrencySymbol);
    // With no logo stored, the Logo field is left unset.
    if (!FirmSettings().FirmLogoData.isEmpty()) set("Logo", FirmSettings().FirmLogoData);
    set("Uzivatel", Session().CurrentUser.Jmeno);
    set("KontaktVytvoril", Session().CurrentUser.GetUserInfo(offer.FieldByName("VytvorID")->AsInteger()));

    // A typed customer, or one deleted from the address book since, leaves the address fields empty.
    scratch.Open(QStringLiteral("SELECT * FROM Adresar WHERE ID = %1")
                     .arg(offer.FieldByName("AdrCislo")->AsInteger()));
    // The scratch query now holds the address row, if any; it is closed below before the header
    // row is posted.
    TADOQuery& address = scratch.Query;
    if (!address.IsEmpty()) {
        // Pairs of header field and Adresar column.
        const std::pair<const char*, const char*> kAddressFields[] = {
            {"AdrStat", "Stat"},     {"AdrTelefon", "Telefon"}, {"AdrFax", "Fax"},
            {"AdrEmail", "Email"},   {"AdrWWW", "WWW"},         {"AdrPoznamka", "Poznamka"},
            {"AdrEANKod", "EANKod"}, {"AdrZprava", "Zprava"},
        };
        for (const auto& [target, source] : kAddressFields)
            set(target, address.FieldByName(QString::fromUtf8(source))->AsString());
    }
    address.Close();
    // Posting completes the header row; BuildOfferPrintData opens it for editing again to add the
    // recap fields.
    header.Post();
}

// Appends one printed item to mtPolozkyNab from the current NabPolozky row, and adds its discount
// amounts to the caller's running totals, which end up in the header's CelkemVyseSlevy fields.
void AddItemRow(TMemTable& items, TDataSet& row, long double& discountNet, long double& discountGross) {
    // Read once per row; every purchase-dependent field below is zero when it is false, NakCenaPol
    // included.
    const bool purchase = Session().CurrentUser.SeesPurchasePrices();
    auto source = [&](const char* name) { return row.FieldByName(QString::fromUtf8(name)); };
    items.Append();
    auto set = [&](const char* name, const QVariant& value) {
        items.FieldByName(QString::fromUtf8(name))->SetValue(value);
    };
    for (const char* name :
         {"Popis", "Katalog", "BarCode", "Poznamka", "MJ", "PLU", "Zkratka", "CenHladina", "Identif"})
        set(name, source(name)->AsString());
    for (const char* name : {"SazbaDPH", "Sleva", "PocetMJ", "PCSDPHMJ", "PCBDPHMJ", "PCSDPHPOL", "PCBDPHPOL",
                             "VyseDPHMJ", "VyseDPHPol", "ProdCena"})
        set(name, source(name)->AsFloat());
    // The margin and the rabat give the purchase price back from the selling price, so they go
    // with it: print, preview, e-mail, the sheet and the XML export are all made from these rows.
    for (const char* name : {"NakCena", "ZiskMJ", "ZiskPol", "Marze", "Rabat"})
        set(name, purchase ? source(name)->AsFloat() : 0.0);
    set("NakCenaPol", purchase ? source("NakCena")->AsFloat() * source("PocetMJ")->AsFloat() : 0.0);
    set("Poradi", source("Poradi")->AsInteger());
    set("IDKarty", source("CisloKarty")->AsInteger());
    set("IDListu", source("CisloSkladu")->AsInteger());
    set("IDSkupiny", source("CisloSkup")->AsInteger());
    set("Nadpisova", source("Nadpisova")->AsBoolean());
    set("Textova", source("Textova")->AsBoolean());
    set("Mena", FirmSettings().CurrencySymbol);
    set("Obrazek", QString());

    // Example: two items with net discounts of 10.50 and 4.25 leave discountNet at 14.75 after
    // both calls; each item's own amounts go into its VyseSl fields.
    const TItemDiscount discount = OfferItemDiscount(row);
    set("VyseSlBDPHCelk", static_cast<double>(discount.Net));
    set("VyseSlSDPHCelk", static_cast<double>(discount.Gross));
    discountNet += discount.Net;
    discountGross += discount.Gross;
    // Posted last, after the discount fields, so the row goes in complete.
    items.Post();
}

// Each item counts in one class of the recap, the class the offer totals put it in, so equal
// rates cannot count it twice. An item whose rate is none of the offer's counts nowhere and is
// reported, since its amount then shows up only as a rounding difference.
void AddToRecap(TRecap& recap, TDataSet& row, double basic, double reduced, double further,
                const QString& offerNumber) {
    // The rate decides the class; the three amounts are widened to long double before AddToRecap
    // scales them to 1/10000.
    const double rate = row.FieldByName("SazbaDPH")->AsFloat();
    const long double base = row.FieldByName("PCBDPHPOL")->AsFloat();
    const long double vat = row.FieldByName("VyseDPHPol")->AsFloat();
    const long double gross = row.FieldByName("PCSDPHPOL")->AsFloat();
    // Adds all three amounts of the item to one class, each rounded to 1/10000 as it goes in.
    auto add = [&](TRecapClass& c) {
        c.Base = AddToRecap(c.Base, base);
        c.Vat = AddToRecap(c.Vat, vat);
        c.Gross = AddToRecap(c.Gross, gross);
    };
    // The class is chosen from the item's rate against the offer's three rates.
    switch (OfferVatClass(rate, basic, reduced, further)) {
        case TVatClass::Basic:
            add(recap.Basic);
            break;
        case TVatClass::Reduced:
            add(recap.Reduced);
            break;
        case TVatClass::FurtherReduced:
            add(recap.Further);
            break;
        case TVatClass::Zero:
            recap.ZeroBase = AddToRecap(recap.ZeroBase, base);
            break;
        case TVatClass::None:
            // The heading goes in once, before the first problem line, so the information window
            // shows it at the top.
            if (g_problems.isEmpty())
                g_problems << QString::fromUtf8(kUnknownRateHeading)
                                  .arg(offerNumber, QString::fromUtf8(kUnknownVatRateText));
            g_problems << QString::fromUtf8(kUnknownRateLine)
                              .arg(row.FieldByName("Popis")->AsString(), FormatFloat("0.##", rate));
            break;
    }
}

// Fills Obrazek for items whose stock card has a picture, but only when the firm setting asks for
// pictures in print. It runs before the items index is switched back on, so it walks the rows in
// the order they were appended.
void SetPictures(TMemTable& items, TScratchQuery& scratch) {
    if (!FirmSettings().LoadPicturesForPrint) return;
    for (items.First(); !items.Eof(); items.Next()) {
        const int card = items.FieldByName("IDKarty")->AsInteger();
        // Items with no card (IDKarty 0) are skipped without a query.
        if (card == 0) continue;
        // One lookup per item through the shared scratch query; a card that no longer exists
        // yields no picture.
        scratch.Open(QStringLiteral("SELECT * FROM Zasoby WHERE ID = %1").arg(card));
        const QString picture =
            scratch.Query.IsEmpty() ? QString() : scratch.Query.FieldByName("Obrazek")->AsString();
        // A name that is no file of the store puts nothing into the print; a picture that is goes
        // in as a private copy, which nobody can swap before the report program reads it.
        const std::optional<QString> path = picture.isEmpty() ? std::nullopt : ItemPictureForPrint(picture);
        if (!path) continue;
        // Only rows that get a picture are edited and posted.
        items.Edit();
        items.FieldByName("Obrazek")->SetAsString(*path);
        items.Post();
    }
    scratch.Query.Close();
}

// Rebuilds the heading subtotals by walking every printed item; it is called after the Poradi
// index is on, so the items arrive in print order.
void FillSubtotals(TMemTable& subtotals, TMemTable& items) {
    subtotals.Close();
    subtotals.Open();
    // The same right that zeroed the items' purchase fields is passed to each subtotal step.
    const bool purchase = Session().CurrentUser.SeesPurchasePrices();
    for (items.First(); !items.Eof(); items.Next()) AddToHeadingSubtotals(subtotals, items, purchase);
}

// The information window appears only when the build collected at least one problem.
void ReportProblems() {
    if (!g_problems.isEmpty()) ShowInformationLines(g_problems);
}

}  // namespace

// Sets up the five tables once; the header and the list table are each made of three field arrays
// joined in order, with the shared customer block in the middle.
TOfferPrintTables::TOfferPrintTables() {
    CreatePrintTable(mtHlavickaNab, {kHeaderFields, kCustomerFields, kHeaderFieldsAfterCustomer});
    CreatePrintTable(mtPolozkyNab, {kItemFields});
    // The Poradi index is created and selected here; BuildOfferPrintData turns index maintenance
    // off while it appends rows and back on at the end.
    mtPolozkyNab.AddIndex(QString::fromUtf8(kPoradiIndex), "Poradi");
    mtPolozkyNab.SetIndexName(QString::fromUtf8(kPoradiIndex));
    CreatePrintTable(mtNadpisoveSoucty, {kSubtotalFields});
    CreatePrintTable(mtSeznamNab, {kOfferListFields, kCustomerFields, kOfferListFieldsAfterCustomer});
    CreatePrintTable(mtHlavNab, {kOfferListHeaderFields});
}

// Built on the first call and kept for the whole run.
TOfferPrintTables& OfferPrintTables() {
    static TOfferPrintTables tables;
    return tables;
}

// Stays filled after a build until the next build clears it.
const QStringList& LastOfferPrintProblems() { return g_problems; }

void BuildOfferPrintData() {
    TOfferPrintTables& t = OfferPrintTables();
    TDataSet& offer = MainData().adqNabidky;
    // One borrowed query serves every lookup of this build, and its destructor closes it even when
    // an exception leaves early.
    TScratchQuery scratch{MainData().adqAgendaFree1};
    // Cleared before anything else, so problems of an earlier offer never show with this one.
    g_problems.clear();

    // The header comes first: the three rates read back from it below decide each item's recap
    // class, and Doklad names the offer in the problem lines.
    FillHeader(t.mtHlavickaNab, offer, scratch);
    TMemTable& header = t.mtHlavickaNab;
    const double basic = header.FieldByName("ZaklSazbaDPH")->AsFloat();
    const double reduced = header.FieldByName("SnizSazbaDPH")->AsFloat();
    const double further = header.FieldByName("DalsiSnizSazbaDPH")->AsFloat();
    const QString number = header.FieldByName("Doklad")->AsString();

    TMemTable& items = t.mtPolozkyNab;
    items.Close();
    items.Open();
    // Index maintenance stays off while rows are appended and SetPictures edits them; it is turned
    // back on before the identifier breakdown and the subtotals, which then read the items in
    // Poradi order.
    items.SetIndexesActive(false);
    // All classes start at zero for this offer.
    TRecap recap;
    long double discountNet = 0, discountGross = 0;
    // The items of the current offer, selected by its ID.
    scratch.Open(QStringLiteral("SELECT * FROM NabPolozky WHERE CisloNab = %1")
                     .arg(offer.FieldByName("ID")->AsInteger()));
    TADOQuery& rows = scratch.Query;
    // Each stored line is checked, added to the recap, and printed unless it is a cost item; the
    // check comes first, so an out-of-range line adds nothing before the print stops.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // A line stored past the largest amount leaves no total to print: the print stops with the
        // value named rather than show a figure the offer does not have.
        if (const auto past = OfferItemPastRange(rows)) throw EAmountRange(*past);
        // A cost item is priced into the recap but never printed.
        AddToRecap(recap, rows, basic, reduced, further, number);
        // Cost items are in the recap's classes, and so in the rounding figure, yet have no row in
        // mtPolozkyNab.
        if (!rows.FieldByName("Nakladova")->AsBoolean()) AddItemRow(items, rows, discountNet, discountGross);
    }
    // Closed before SetPictures reuses the same query.
    rows.Close();
    SetPictures(items, scratch);

    // The posted header row is opened for editing again to receive the recap, rounding and
    // discount totals.
    header.Edit();
    auto set = [&](const char* name, double value) {
        header.FieldByName(QString::fromUtf8(name))->SetAsFloat(value);
    };
    set("ZakladDPHNula", FromRecap(recap.ZeroBase));
    set("ZakladDPHSniz", FromRecap(recap.Reduced.Base));
    set("DPHSniz", FromRecap(recap.Reduced.Vat));
    set("CelkemSDPHSniz", FromRecap(recap.Reduced.Gross));
    set("ZakladDPHZakl", FromRecap(recap.Basic.Base));
    set("DPHZakl", FromRecap(recap.Basic.Vat));
    set("CelkemSDPHZakl", FromRecap(recap.Basic.Gross));
    set("ZakladDPHDalsiSniz", FromRecap(recap.Further.Base));
    set("DPHDalsiSniz", FromRecap(recap.Further.Vat));
    set("CelkemSDPHDalsiSniz", FromRecap(recap.Further.Gross));
    // The gross of every class plus the zero-rate base, still in 1/10000: the amount the recap
    // accounts for. Items of no class are not in it.
    const long double classes = static_cast<long double>(recap.Basic.Gross) + recap.Reduced.Gross +
                                recap.ZeroBase + recap.Further.Gross;
    // Example: a Celkem of 1000.00 gives 10000000; with classes at 9999550, the difference of 450
    // is written as Zaokrouhleno 0.045.
    const long double total = static_cast<long double>(header.FieldByName("Celkem")->AsFloat()) * kRecapScale;
    set("Zaokrouhleno", static_cast<double>(std::nearbyintl(total - classes) / kRecapScale));
    set("CelkemVyseSlevyBDPH", static_cast<double>(discountNet));
    set("CelkemVyseSlevySDPH", static_cast<double>(discountGross));
    header.Post();

    items.SetIndexesActive(true);
    // The identifier breakdown of the printed items goes to the print breakdown window, whose
    // mtRozpisIdentif the record report takes.
    ShowIdentifierBreakdown(TBreakdownSource::PrintData);
    FillSubtotals(t.mtNadpisoveSoucty, items);
    // Leaves the items on their first row in print order for the report.
    items.First();
    // Problems are shown last, once every table is complete.
    ReportProblems();
}
