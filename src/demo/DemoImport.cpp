// The demonstration firm's import definitions. Their texts are written by the same writer the
// definition card uses, so the demonstration shows exactly what a user's own definition holds.
#include "demo/DemoImport.h"

#include <memory>

#include "import/ImportDefinition.h"
#include "import/ImportSources.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Parameters.h"
#include "platform/db/Rowset.h"

namespace {

// Returns the ID of the first row of the table whose Nazev equals name, or 0 when the rowset is
// null or empty. The table name is spliced into the SQL text, while the name is bound as a
// parameter.
int IdOf(TADOConnection& con, const char* table, const char* name) {
    TParameters params;
    params.AddParameter("Nazev")->Value = QString::fromUtf8(name);
    const auto rows = con.OpenRowset(QString("SELECT ID FROM %1 WHERE Nazev = :Nazev").arg(table), params);
    return rows && rows->RowCount() > 0 ? rows->Value(0, 0).toInt() : 0;
}

// Stores one definition row. type is the TImportType value as an int, text is the serialized
// settings written to Nastaveni, and name and note go to Nazev and Popis.
void Insert(TADOConnection& con, int type, const char* name, const char* note, const QString& text) {
    TParameters params;
    params.AddParameter("TypOperace")->Value = type;
    params.AddParameter("Nastaveni")->Value = text;
    params.AddParameter("Nazev")->Value = QString::fromUtf8(name);
    params.AddParameter("Popis")->Value = QString::fromUtf8(note);
    con.Execute(
        "INSERT INTO Import (TypOperace, Nastaveni, Nazev, Popis) VALUES (:TypOperace, :Nastaveni, :Nazev, "
        ":Popis)",
        params);
}

// A CSV file in the user's import folder whose rows find their records by one column, and whose
// rows that find none become new records.
TImportDefinition CsvDefinition(const char* fileName, const char* refField, const char* refDbField) {
    // Every CSV definition starts from these settings: the file in a fixed import folder, a table
    // name derived from that path, matching by reference turned on, and new records for unmatched
    // rows. The second argument names the record field and the third the file's column, as the
    // calls pair KATALOG with the Kód column and ICO with the IČ column.
    TImportDefinition d;
    d.Source = TImportSourceKind::Text;
    d.FileName = "/home/uzivatel/Dokumenty/import/" + QString::fromUtf8(fileName);
    d.TableName = TextTableName(d.FileName);
    d.Porovnavat = true;
    d.RefField = refField;
    d.RefDBField = QString::fromUtf8(refDbField);
    d.CheckNovaPolozka = true;
    return d;
}

// Maps a field to the named file column. The members for fixed text and fixed number stay empty
// and zero.
TMappedField Column(const char* name) { return {true, TFieldSource::Column, QString::fromUtf8(name), {}, 0}; }

}  // namespace

void AddDemoImportDefinitions(TADOConnection& firm) {
    TImportDefinition items = CsvDefinition("cenik-elektro-velkoobchod.csv", "KATALOG", "Kód");
    // Both IDs are looked up by name in the existing price list. A missing warehouse or group
    // leaves 0 in the definition rather than raising an error.
    items.IDListu = IdOf(firm, "Sklady", "Elektroinstalace");
    items.IDSkup = IdOf(firm, "Skupiny", "Kabely a vodiče");
    items.Items[ifKatalog] = Column("Kód");
    items.Items[ifPopis] = Column("Název");
    items.Items[ifTextMJ] = Column("MJ");
    items.Items[ifNakCena] = Column("Nákupní cena");
    // A fixed source carries a number in its last member, here a VAT rate of 21. The country below
    // carries text in the fourth member instead.
    items.Items[ifSazbaDPH] = {true, TFieldSource::Fixed, {}, {}, 21};
    items.CheckNastavNaNove = true;
    items.CheckCenSkup = true;
    items.CenSkupina = "MAT";
    items.CheckPrepocitat = true;
    items.ValuePrepocitat = TImportRecalculate::Yes;
    items.ValuePrepocPodle = TImportValueKind::Margin;
    Insert(firm, int(TImportType::Items), "Ceník velkoobchodu Elektro (CSV)",
           "Aktualizace nákupních cen podle katalogového čísla; nové položky se zařadí do skupiny Kabely a "
           "vodiče.",
           WriteImportDefinition(items, TImportType::Items));

    // Addresses match on the ICO field through the file's IČ column, which is also the column
    // mapped to afICO.
    TImportDefinition addresses = CsvDefinition("adresar-ucetnictvi.csv", "ICO", "IČ");
    addresses.Addresses[afNazev] = Column("Firma");
    addresses.Addresses[afUlice] = Column("Ulice");
    addresses.Addresses[afPSC] = Column("PSČ");
    addresses.Addresses[afMisto] = Column("Obec");
    addresses.Addresses[afICO] = Column("IČ");
    addresses.Addresses[afDIC] = Column("DIČ");
    addresses.Addresses[afTelefon] = Column("Telefon");
    addresses.Addresses[afEmail] = Column("E-mail");
    addresses.Addresses[afStat] = {true, TFieldSource::Fixed, {}, QString::fromUtf8("Česká republika"), 0};
    Insert(firm, int(TImportType::Addresses), "Adresář z účetnictví (CSV)",
           "Synchronizace odběratelů podle IČ s exportem adresáře z ekonomického systému.",
           WriteImportDefinition(addresses, TImportType::Addresses));

    // The accounting program's definition is typed by hand; its text is kept as it stands.
    Insert(firm, int(TImportType::Accounting), "Objednávky z Money",
           "Import přijatých objednávek z ekonomického systému Money.",
           "YearPath=C:\\Money\\Data\\2026\\\r\nAgendaPath=C:\\Money\\Data\\\r\nImportPC=-1\r\nDruhDokl=N");
}
