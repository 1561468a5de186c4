// The import of documents from the accounting program. Every check that can stop the run (files,
// server, indexes) comes before the first row is written, so a refused run leaves the offers as
// they were. Each document is read whole and its values pass the gate of stored values before
// anything of it is written; then it is written with its items as one unit. A document that fails
// the gate is left out with a line that names the value, and the run goes on; a cancel keeps the
// documents imported before it.
#include "import/ImportMoney.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "core/CommonUtils.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/MainData.h"
#include "core/Session.h"
#include "core/ValueLimits.h"
#include "core/Working.h"
#include "offers/OffersApi.h"
#include "platform/db/ADOCommand.h"
#include "platform/db/Statements.h"
#include "platform/db/Transaction.h"
#include "platform/text/OleDate.h"
#include "platform/ui/RichText.h"
#include "pricelist/PriceListApi.h"

namespace {

// Window messages, the progress bar and the cancel are looked at after this many documents.
constexpr int kMoneyEventStep = 5;

// The price codes of "Cena s DPH" that mean the document's prices include VAT.
bool PriceWithVat(const QVariant& code) {
    const int c = code.toInt();
    return c == 1 || c == 4;
}

QString FolderOf(QString path) {
    // Definitions are typed by hand, often copied from the accounting program's own settings
    // with Windows separators.
    path = path.trimmed().replace('\\', '/');
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    return path;
}

QString Text(const QVariant& v) { return v.toString(); }
double Number(const QVariant& v) { return v.toDouble(); }

// A date of the server (a date number, or a date the server typed as such); NULL for 0.
QVariant DateValue(const QVariant& v) {
    double days = 0;
    if (v.typeId() == QMetaType::QDate)
        days = DateTimeToOle(v.toDate());
    else if (v.typeId() == QMetaType::QDateTime)
        days = QDateTimeToOle(v.toDateTime());
    else
        days = v.toDouble();
    return days == 0 ? QVariant() : QVariant(days);
}

// Two key values of the server: numbers when both read as numbers (a document number may come
// as an integer from one table and as a float from the other), texts otherwise.
bool SameKey(const QVariant& a, const QVariant& b) {
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB) return x == y;
    return a.toString().trimmed() == b.toString().trimmed();
}

// Closes the server's tables that the run opened, whatever ends it.
class TOpenTables {
public:
    ~TOpenTables() {
        for (TBFTable* t : open_) t->Close();
    }
    void Add(TBFTable* table) { open_.push_back(table); }

private:
    std::vector<TBFTable*> open_;
};

// One value the run writes: its column, the document's field it is read from (none for what the
// run computes or fixes itself), so that a refusal names what the user finds in the document, and
// whether it is kept as rich text.
struct TWritten {
    const char* Column;
    QVariant Value;
    const char* Field = nullptr;
    bool Rtf = false;
};
using TWrittenRow = std::vector<TWritten>;

// Why a value of a document cannot be stored: the field (or column) that holds it, the value and
// the reason. Thrown while the document is read, so that nothing of it is written.
struct TRefusal {
    QString Field;  // empty for a value the run computed from several (a line's price)
    QString Value;
    QString Why;
};

struct TOfferCommands {
    TADOCommand existing, header, item;
    TOfferCommands();
};

const QStringList kHeaderColumns = {
    "Doklad",       "Popis",       "ZpPlatby",   "Doprava",       "Zakazka",    "DatVystaveni",
    "DatPlatnosti", "DatVyrizeni", "AdrCislo",   "AdrNazev",      "AdrUlice",   "AdrPsc",
    "AdrMisto",     "AdrICO",      "AdrDIC",     "AdrKontakt",    "Nadpis",     "TextPred",
    "TextZa",       "Poznamka",    "IDStav",     "SazDPHZakl",    "SazDPHSniz", "SazDPHDalsiSniz",
    "NabZaok",      "Celkem",      "CelkemBDPH", "Zisk",          "CelkemNC",   "CenHladAdr",
    "Zamek",        "Archivovano", "CenHladina", "TextKomentare", "FlagID",     "VytvorID",
    "UpravID",      "Vytvoril"};
const QStringList kItemColumns = {
    "CisloNab",  "Popis",      "Katalog",  "BarCode",    "Poznamka",    "PLU",
    "Zkratka",   "MJ",         "Poradi",   "CisloKarty", "CisloSkladu", "CisloSkup",
    "Zaok",      "CenHladina", "Identif",  "IgnorHr",    "Nakladova",   "Nadpisova",
    "Textova",   "SazbaDPH",   "SDPH",     "NakCena",    "ProdCena",    "Sleva",
    "PocetMJ",   "ProdCenaPo", "PCBDPHMJ", "PCSDPHMJ",   "PCBDPHPOL",   "PCSDPHPOL",
    "VyseDPHMJ", "VyseDPHPol", "ZiskMJ",   "ZiskPol",    "Marze",       "Rabat"};

TOfferCommands::TOfferCommands() {
    TADOConnection* con = &MainData().ADOConAgenda;
    existing.Connection = header.Connection = item.Connection = con;
    // Jet compares text without regard to case, so "n-12" is the document "N-12" already there.
    existing.SetCommandText("SELECT COUNT(*) FROM Nabidky WHERE Doklad = :Doklad");
    header.SetCommandText(InsertStatement("Nabidky", kHeaderColumns));
    item.SetCommandText(InsertStatement("NabPolozky", kItemColumns));
}

void Set(TADOCommand& c, const char* name, const QVariant& value) {
    c.Parameters.ParamByName(QLatin1String(name))->Value = value;
}

// The numbers of the document that the run stores or computes from, each of the kind it is stored
// as: a value past its limits is refused as the document holds it, before anything is computed
// from it. A text the run reads as 0 stays 0, as it always has.
struct TSourceNumber {
    const char* Field;
    TValueKind Kind;
};
const TSourceNumber kHeaderNumbers[] = {{"SazbaDPH2", TValueKind::VatRate},
                                        {"SazbaDPH1", TValueKind::VatRate}};
const TSourceNumber kHeaderPrices[] = {{"Celkem", TValueKind::Amount},
                                       {"Zaklad0", TValueKind::Amount},
                                       {"Zaklad5", TValueKind::Amount},
                                       {"Zaklad22", TValueKind::Amount}};
const TSourceNumber kItemNumbers[] = {
    {"SlevaZakl", TValueKind::Amount}, {"PocetMJ", TValueKind::Quantity}, {"Sazba DPH", TValueKind::VatRate}};
const TSourceNumber kItemPrices[] = {{"Sleva", TValueKind::Discount}};

void CheckNumber(const QString& field, TValueKind kind, const QVariant& value) {
    const long double number = Number(value);
    if (const std::optional<QString> why = NumberFault(kind, number))
        throw TRefusal{field, ValueText(static_cast<double>(number)), *why};
}

template <size_t N>
void CheckNumbers(TBFTable& table, const TSourceNumber (&numbers)[N]) {
    for (const TSourceNumber& n : numbers)
        CheckNumber(QLatin1String(n.Field), n.Kind, table.Value(QLatin1String(n.Field)));
}

// The offer of the current header, its sums still 0.
TWrittenRow HeaderRow(TBFTable& h, bool withPrices) {
    CheckNumbers(h, kHeaderNumbers);
    if (withPrices) CheckNumbers(h, kHeaderPrices);
    TWrittenRow row;
    auto copy = [&](const char* column, const char* field) {
        row.push_back({column, Text(h.Value(field)), field});
    };
    copy("Doklad", "Doklad");
    copy("Popis", "Popis");
    copy("ZpPlatby", "PlatPodm");
    copy("Doprava", "Doprava");
    copy("Zakazka", "Zakazka");
    row.push_back({"DatVystaveni", DateValue(h.Value("Vystaveno")), "Vystaveno"});
    row.push_back({"DatPlatnosti", DateValue(h.Value("Vyridit do")), "Vyridit do"});
    row.push_back({"DatVyrizeni", QVariant()});
    row.push_back({"AdrCislo", 0});
    copy("AdrNazev", "O_NazevOb");
    copy("AdrUlice", "O_UliceOb");
    copy("AdrPsc", "O_PscOb");
    copy("AdrMisto", "O_MestoOb");
    copy("AdrICO", "A_ICO");
    copy("AdrDIC", "A_DIC");
    copy("AdrKontakt", "A_Jmeno");
    row.push_back({"Nadpis", QString::fromUtf8(kMoneyOfferHeading)});
    row.push_back({"TextPred", Text(h.Value("TextPredPo")), "TextPredPo", true});
    row.push_back({"TextZa", Text(h.Value("TextZaPol")), "TextZaPol", true});
    copy("Poznamka", "Poznamka");
    row.push_back({"IDStav", 0});
    row.push_back({"SazDPHZakl", Number(h.Value("SazbaDPH2")), "SazbaDPH2"});
    row.push_back({"SazDPHSniz", Number(h.Value("SazbaDPH1")), "SazbaDPH1"});
    // The document brings no further reduced rate; the offer card reads a number here.
    row.push_back({"SazDPHDalsiSniz", 0.0});
    row.push_back({"NabZaok", FirmSettings().RoundOfferTotal});
    row.push_back({"Celkem", withPrices ? Number(h.Value("Celkem")) : 0.0, "Celkem"});
    row.push_back({"CelkemBDPH", withPrices ? Number(h.Value("Zaklad0")) + Number(h.Value("Zaklad5")) +
                                                  Number(h.Value("Zaklad22"))
                                            : 0.0});
    row.push_back({"CenHladAdr", false});
    row.push_back({"Zamek", false});
    row.push_back({"Archivovano", false});
    row.push_back({"CenHladina", QString()});
    row.push_back({"TextKomentare", QString()});
    row.push_back({"FlagID", 0});
    row.push_back({"VytvorID", Session().CurrentUser.UzivID});
    row.push_back({"UpravID", Session().CurrentUser.UzivID});
    row.push_back({"Vytvoril", Session().CurrentUser.Jmeno});
    return row;
}

// The purchase price of an item: the last one of its stock card, 0 without a card.
long double PurchasePrice(TBFTable& item, TBFTable& cards) {
    const QVariant card = item.Value("Cislo Zas.");
    if (Number(card) == 0) return 0;
    if (cards.Find(QVariantList{item.Value("Sklad"), card}) != kBFFound) return 0;
    CheckNumber(QStringLiteral("Posl.N.Cen"), TValueKind::Amount, cards.Value("Posl.N.Cen"));
    return Number(cards.Value("Posl.N.Cen"));
}

// The item's numbers from the offer item calculators, as the item card would compute them from
// the document's sale price, discount and quantity and the stock card's purchase price.
TOfferItemCalc PricedItem(TBFTable& item, TBFTable& cards) {
    TOfferItemCalc calc;
    const QVariant rate = item.Value("Sazba DPH");
    bool numeric = false;
    const double rateNumber = rate.toDouble(&numeric);
    calc.VatRates = QStringList{numeric ? VatRateText(rateNumber) : Text(rate).trimmed()};
    calc.VatIndex = 0;
    calc.WithVat = PriceWithVat(item.Value("Cena s DPH"));
    calc.Set(TItemValue::NakCena, PurchasePrice(item, cards));
    calc.Set(TItemValue::ProdCena, Number(item.Value("SlevaZakl")));
    calc.Set(TItemValue::Sleva, Number(item.Value("Sleva")));
    calc.Set(TItemValue::PocetMJ, Number(item.Value("PocetMJ")));
    calc.RecalcMargin(false);
    calc.RecalcRabat(false);
    calc.RecalcDiscount();
    // Each value within the range can still make a line past it (a price times a quantity).
    if (const std::optional<long double> past = calc.PastRange())
        throw TRefusal{QString(), ValueText(static_cast<double>(*past)), AmountRangeText(*past)};
    return calc;
}

struct TSums {
    long double Zisk = 0;
    long double CelkemNC = 0;
};

// The current item as it is written, its share added to the header's sums.
TWrittenRow ItemRow(TBFTable& item, TBFTable* cards, TSums& sums) {
    CheckNumbers(item, kItemNumbers);
    if (cards != nullptr) CheckNumbers(item, kItemPrices);
    TWrittenRow row;
    for (const char* column : {"Popis", "Katalog", "BarCode", "Poznamka", "PLU", "Zkratka", "MJ"})
        row.push_back({column, Text(item.Value(column)), column});
    row.push_back({"Poradi", item.Value("Poradi").toInt()});
    row.push_back({"CisloKarty", 0});
    row.push_back({"CisloSkladu", 0});
    row.push_back({"CisloSkup", 0});
    row.push_back({"Zaok", int(TZaok::Crowns)});
    row.push_back({"CenHladina", QString()});
    row.push_back({"Identif", QString()});
    for (const char* flag : {"IgnorHr", "Nakladova", "Nadpisova", "Textova"}) row.push_back({flag, false});
    const char* const kCalculated[] = {"ProdCena",  "Sleva",     "ProdCenaPo", "PCBDPHMJ",   "PCSDPHMJ",
                                       "PCBDPHPOL", "PCSDPHPOL", "VyseDPHMJ",  "VyseDPHPol", "ZiskMJ",
                                       "ZiskPol",   "Marze",     "Rabat"};
    if (cards != nullptr) {
        const TOfferItemCalc calc = PricedItem(item, *cards);
        auto value = [&](TItemValue v) { return static_cast<double>(calc.Get(v)); };
        row.push_back({"SazbaDPH", static_cast<double>(calc.Rate()), "Sazba DPH"});
        row.push_back({"SDPH", calc.WithVat});
        row.push_back({"NakCena", value(TItemValue::NakCena), "Posl.N.Cen"});
        row.push_back({"PocetMJ", value(TItemValue::PocetMJ), "PocetMJ"});
        const TItemValue kValues[] = {TItemValue::ProdCena,  TItemValue::Sleva,     TItemValue::ProdCenaPo,
                                      TItemValue::PCBDPHMJ,  TItemValue::PCSDPHMJ,  TItemValue::PCBDPHPOL,
                                      TItemValue::PCSDPHPOL, TItemValue::VyseDPHMJ, TItemValue::VyseDPHPol,
                                      TItemValue::ZiskMJ,    TItemValue::ZiskPol,   TItemValue::Marze,
                                      TItemValue::Rabat};
        static_assert(std::size(kValues) == std::size(kCalculated));
        for (size_t i = 0; i < std::size(kValues); ++i) row.push_back({kCalculated[i], value(kValues[i])});
        sums.Zisk += calc.Get(TItemValue::ZiskPol);
        sums.CelkemNC += calc.Get(TItemValue::NakCena) * calc.Get(TItemValue::PocetMJ);
    } else {
        // Without prices the document's sale price stands as the purchase price, and the offer
        // is priced later in the offer card.
        const long double price = Number(item.Value("SlevaZakl"));
        const long double quantity = Number(item.Value("PocetMJ"));
        row.push_back({"SazbaDPH", Number(item.Value("Sazba DPH")), "Sazba DPH"});
        row.push_back({"SDPH", false});
        row.push_back({"NakCena", static_cast<double>(price), "SlevaZakl"});
        row.push_back({"PocetMJ", static_cast<double>(quantity), "PocetMJ"});
        for (const char* column : kCalculated) row.push_back({column, 0.0});
        sums.CelkemNC += RoundPrice(TRoundMode::Nearest, 2, price * quantity);
    }
    return row;
}

// Every value of the row through the gate of stored values; the first that fails is thrown. Texts
// other than the document's number are made fit for their columns instead, and `notes` gets a line
// for each one changed: a name longer than the firm keeps is no reason to lose the document. The
// number is the document's key and is never cut: cut, it would stand for another document, and the
// next run would not know the document as imported.
void GateRow(const char* table, TWrittenRow& row, QStringList& notes) {
    for (TWritten& w : row) {
        const TColumnLimit limit = FirmColumnLimit(QLatin1String(table), QLatin1String(w.Column));
        const QString field = QLatin1String(w.Field != nullptr ? w.Field : w.Column);
        if (limit.Content == TColumnContent::Text && qstrcmp(w.Column, "Doklad") != 0) {
            const TFittedText fitted = FitText(w.Value.toString(), limit.MaxLength, limit.TextKind);
            if (fitted.Changed()) {
                notes
                    << QString::fromUtf8(kMoneyFieldNote).arg(field, FittedTextNote(fitted, limit.MaxLength));
                w.Value = fitted.Text;
            }
            continue;
        }
        if (const std::optional<QString> why = ColumnValueFault(limit, w.Value))
            throw TRefusal{field, ValueText(w.Value, limit.Content), *why};
    }
}

void Write(TADOCommand& c, const TWrittenRow& row) {
    for (const TWritten& w : row)
        c.Parameters.ParamByName(QLatin1String(w.Column))->Value =
            w.Rtf ? QVariant(AccountingTextToRtf(w.Value.toString())) : w.Value;
    c.Execute();
}

bool Wanted(TBFTable& h, const TAccountingDefinition& def, TOfferCommands& cmd) {
    if (Text(h.Value("Druh dokl.")).trimmed().toUpper() != def.DruhDokl) return false;
    if (Number(h.Value("Vyrizeno")) != 0) return false;
    const QString number = Text(h.Value("Doklad"));
    if (number.trimmed().isEmpty()) return false;
    Set(cmd.existing, "Doklad", number);
    return cmd.existing.OpenRowset()->Value(0, 0).toInt() == 0;
}

// "položka 2 „Kabel CYKY“": where in its document a value stands.
QString ItemPlace(int number, const QString& name) {
    return QString::fromUtf8(kMoneyItemPlace).arg(QString::number(number), ValueText(name));
}

// The current document, read whole and passed through the gate before anything of it is written,
// then written as one unit with its items; true when it was stored. A document with a value the
// firm cannot hold is refused with a red line that names it, and the run goes on with the next.
bool ImportDocument(TOfferCommands& cmd, TBFTable& headers, TBFTable& items, TBFTable* cards,
                    IImportProtocol& protocol) {
    const QString doklad = Text(headers.Value("Doklad"));
    QStringList place;     // where the value being read stands: empty for the header, else its item
    QStringList notes;     // the texts made fit for their columns
    QStringList fitted;    // the same, from one row
    bool setItem = false;  // an item of type SADA was imported
    TWrittenRow header;
    std::vector<TWrittenRow> rows;
    try {
        header = HeaderRow(headers, cards != nullptr);
        GateRow("Nabidky", header, fitted);
        for (const QString& note : fitted) notes << note;
        TSums sums;
        const QVariant number = headers.Value("Cislo");
        if (items.Find(number) == kBFFound) {
            bool itemsLeft = true;
            while (itemsLeft && SameKey(items.Value("Cislo"), number)) {
                // Parts of a set are priced in their head; only the head is an item.
                if (Number(items.Value("MasterCisl")) == 0) {
                    place =
                        QStringList{ItemPlace(static_cast<int>(rows.size()) + 1, Text(items.Value("Popis")))};
                    if (Text(items.Value("TypPolozky")).trimmed().toUpper() == "S") setItem = true;
                    rows.push_back(ItemRow(items, cards, sums));
                    fitted.clear();
                    GateRow("NabPolozky", rows.back(), fitted);
                    for (const QString& note : fitted)
                        notes << QStringList(place + QStringList{note}).join(", ");
                }
                itemsLeft = items.Next() != kBFEndPassed;
            }
        }
        place.clear();
        TWrittenRow totals{{"Zisk", static_cast<double>(sums.Zisk)},
                           {"CelkemNC", static_cast<double>(sums.CelkemNC)}};
        GateRow("Nabidky", totals, fitted);
        header.insert(header.end(), totals.begin(), totals.end());
    } catch (const TRefusal& refusal) {
        QStringList parts = place;
        if (!refusal.Field.isEmpty()) parts << QString::fromUtf8(kMoneyFieldPlace).arg(refusal.Field);
        parts << QString::fromUtf8(kMoneyValueFault).arg(refusal.Value, refusal.Why);
        protocol.AddProtocolLine(
            QString::fromUtf8(kMoneyDocumentRefused).arg(ValueText(doklad), parts.join(", ")),
            TProtocolKind::Red);
        return false;
    }

    // The offer and its items are stored together: an offer never stands without the items it came with.
    TTransaction transaction(MainData().ADOConAgenda);
    Write(cmd.header, header);
    const int offerId = MainData().ADOConAgenda.LastInsertId();
    for (TWrittenRow& row : rows) {
        row.push_back({"CisloNab", offerId});
        Write(cmd.item, row);
    }
    transaction.Commit();
    if (setItem)
        protocol.AddProtocolLine(
            QString::fromUtf8(kMoneySetWarning) + doklad + QString::fromUtf8(kMoneySetWarningEnd),
            TProtocolKind::Red);
    for (const QString& note : notes)
        protocol.AddProtocolLine(QString::fromUtf8(kMoneyTextFitted).arg(doklad, note), TProtocolKind::Plain);
    return true;
}

}  // namespace

TAccountingDefinition ReadAccountingDefinition(const QString& text) {
    const TDefinitionText t(text);
    TAccountingDefinition def;
    def.YearPath = FolderOf(t.Text("YearPath"));
    def.AgendaPath = FolderOf(t.Text("AgendaPath"));
    def.ImportPC = t.Flag("ImportPC", true);
    const QString kind = t.Text("DruhDokl").trimmed().toUpper();
    if (!kind.isEmpty()) def.DruhDokl = kind;
    return def;
}

QString AccountingTextToRtf(const QString& text) {
    QTextDocument document;
    document.setPlainText(QString(text).replace("\r\n", "\n").replace('\r', '\n'));
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Arial")});
    format.setFontPointSize(9);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    cursor.setCharFormat(format);
    return QString::fromLatin1(DocumentToRtf(document));
}

bool ImportAccountingDocuments(const TAccountingDefinition& def, TAccountingTables& tables,
                               IImportProtocol& protocol) {
    auto line = [&](const QString& text, TProtocolKind kind = TProtocolKind::Plain) {
        protocol.AddProtocolLine(text, kind);
    };
    auto u = [](const char* text) { return QString::fromUtf8(text); };
    Session().WorkingCancelled = false;
    line(u(kMoneyHeading), TProtocolKind::Bold);
    // The files are read only through the accounting program's server, wherever they lie: without
    // one, that is what the user is told, not that a file of his definition is missing.
    if (!tables.bftObSezObj) tables.bftObSezObj = CreateBFTable();
    if (!tables.bftObSezObj) {
        line(u(kMoneyNoServer), TProtocolKind::Red);
        return true;
    }
    line(u(kMoneyCheckingFiles));

    struct TSource {
        std::unique_ptr<TBFTable>& table;
        QString path;  // without ".dat"
        const char* name;
        const char* index;
    };
    std::vector<TSource> sources{
        {tables.bftObSezObj, def.YearPath + "ObSezObj", "ObSezObj", nullptr},
        {tables.bftObPolObj, def.YearPath + "ObPolObj", "ObPolObj", "Cislo+MasterCisl+Poradi"}};
    if (def.ImportPC)
        sources.push_back({tables.bftSkSezZas, def.AgendaPath + "SkSezZas", "SkSezZas", "Sklad+Cislo"});
    for (const TSource& s : sources) {
        const QString file = s.path + ".dat";
        line(file);
        if (!QFileInfo(file).isFile()) {
            line(u(kMoneyFileMissing) + file + u(kMoneyFileMissingEnd), TProtocolKind::Red);
            return true;
        }
    }
    line(u(kMoneyFilesOk));

    line(u(kMoneyOpening));
    TOpenTables open;
    for (const TSource& s : sources) {
        line(s.path);
        if (!s.table) s.table = CreateBFTable();
        if (!s.table) {
            line(u(kMoneyOpenFailed) + s.path + ".dat", TProtocolKind::Red);
            line(u(kMoneyNoServer), TProtocolKind::Red);
            return true;
        }
        if (s.table->Open(s.path) != kBFOk) {
            line(u(kMoneyOpenFailed) + s.path + ".dat", TProtocolKind::Red);
            return true;
        }
        open.Add(s.table.get());
    }
    line(u(kMoneyOpenOk));

    line(u(kMoneySettingIndex));
    // The stock cards first, then the items, as the protocol lists them.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        if (it->index == nullptr) continue;
        line(QString::fromLatin1(it->name));
        if (it->table->SetIndex(QString::fromLatin1(it->index)) != kBFOk) {
            line(u(kMoneyIndexFailed) + it->path + ".dat", TProtocolKind::Red);
            return true;
        }
    }
    line(u(kMoneyIndexOk));

    line(u(kMoneyInternal));
    line("Nabidky");
    line("NabPolozky");
    TOfferCommands cmd;
    line(u(kMoneyInternalOk));
    line(u(kMoneyImporting));

    TBFTable& headers = *tables.bftObSezObj;
    TBFTable& items = *tables.bftObPolObj;
    TBFTable* cards = def.ImportPC ? tables.bftSkSezZas.get() : nullptr;
    int imported = 0;
    try {
        const int count = headers.RecordCount();
        if (count > 0) {
            headers.First();
            protocol.SetProgressMax(count);
            protocol.SetProgress(0);
            int position = 0;
            bool more = true;
            while (more) {
                if (Wanted(headers, def, cmd) && ImportDocument(cmd, headers, items, cards, protocol))
                    ++imported;
                ++position;
                if (position % kMoneyEventStep == 0) {
                    QCoreApplication::processEvents();
                    protocol.SetProgress(position);
                    if (Session().WorkingCancelled) break;
                }
                more = headers.Next() != kBFEndPassed;
            }
        }
    } catch (const std::exception& e) {
        // A write the database refuses ends the run; what was written before it stays.
        line(u(kRunSaveError) + ErrorCauseText(e), TProtocolKind::Red);
        return true;
    }
    // The cancel has been handled: the documents so far stay and the run ends as a success.
    Session().WorkingCancelled = false;
    protocol.SetProgress(0);
    line(u(kMoneyImported) + QString::number(imported));
    return false;
}
