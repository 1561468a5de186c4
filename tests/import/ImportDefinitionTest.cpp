#include <gtest/gtest.h>

#include <QRegularExpression>

#include "import/ImportDefinition.h"
#include "platform/text/FormatSettings.h"

namespace {

QStringList Keys(const QString& text) {
    QStringList keys;
    for (const QString& line : DefinitionLines(text)) keys << line.section('=', 0, 0);
    return keys;
}

TImportDefinition SampleItems() {
    TImportDefinition d;
    d.Source = TImportSourceKind::Text;
    d.FileName = "/data/cenik.csv";
    d.TableName = "cenik#csv";
    d.Porovnavat = true;
    d.RefField = "KATALOG";
    d.RefDBField = "Kód";
    d.CheckNovaPolozka = true;
    d.IDListu = 2;
    d.IDSkup = 7;
    d.Items[ifKatalog] = {true, TFieldSource::Column, "Kód", {}, 0};
    d.Items[ifTextMJ] = {true, TFieldSource::Fixed, {}, "ks", 0};
    d.Items[ifSazbaDPH] = {true, TFieldSource::Fixed, {}, {}, 12.5L};
    d.Items[ifProdCena] = {true, TFieldSource::Column, "Cena", {}, 0};
    d.ProdCenaTypCeny = TImportPriceVat::WithVat;
    d.TypHodnota = TImportValueKind::Rabat;
    d.CheckCenSkup = true;
    d.CenSkupina = "MAT";
    d.CheckPrepocitat = true;
    d.ValuePrepocitat = TImportRecalculate::No;
    d.ValuePrepocPodle = TImportValueKind::Rabat;
    return d;
}

}  // namespace

TEST(ImportDefinitionTest, ItemTextHasItsSixtyThreeKeysInOrder) {
    const QString text = WriteImportDefinition(SampleItems(), TImportType::Items);
    const QStringList expected = {
        "DBSource",        "DBFileName",        "DBTableName",       "Porovnavat",      "RefField",
        "RefDBField",      "CheckNovaPolozka",  "IDListu",           "IDSkup",          "CheckHledatPouzeV",
        "IDListuHLedatV",  "CheckHledatVeSkup", "IDSkupHledatV",     "CheckPopis",      "SourcePopis",
        "ValuePopis",      "CheckKatalog",      "SourceKatalog",     "ValueKatalog",    "CheckBarCode",
        "SourceBarCode",   "ValueBarCode",      "CheckPLU",          "SourcePLU",       "ValuePLU",
        "CheckPoznamka",   "SourcePoznamka",    "ValuePoznamka",     "CheckZkratka",    "SourceZkratka",
        "ValueZkratka",    "CheckTextMJ",       "SourceTextMJ",      "ValueTextMJ",     "CheckSazbaDPH",
        "SourceSazbaDPH",  "ValueSazbaDPH",     "CheckObrazek",      "SourceObrazek",   "ValueObrazek",
        "CheckNakCena",    "SourceNakCena",     "ValueNakCena",      "CheckHodnota",    "TypHodnota",
        "SourceHodnota",   "ValueHodnota",      "CheckProdCena",     "ProdCenaTypCeny", "SourceProdCena",
        "ValueProdCena",   "CheckNastavNaNove", "CheckCenSkup",      "CenSkupina",      "CheckIdentif",
        "Identif",         "CheckZaokrouhleni", "ValueZaokrouhleni", "CheckTypCeny",    "ValueTypCeny",
        "CheckPrepocitat", "ValuePrepocitat",   "ValuePrepocPodle"};
    EXPECT_EQ(expected.size(), 63);
    EXPECT_EQ(Keys(text), expected);
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));
    EXPECT_TRUE(text.startsWith("DBSource=CSV\r\nDBFileName=/data/cenik.csv\r\n"));
    // Flags as -1/0, numbers with the program's decimal comma.
    EXPECT_TRUE(text.contains("\r\nPorovnavat=-1\r\n"));
    EXPECT_TRUE(text.contains("\r\nCheckHledatPouzeV=0\r\n"));
    EXPECT_TRUE(text.contains("\r\nValueSazbaDPH=12,5\r\n"));
    EXPECT_TRUE(text.contains("\r\nValueTextMJ=ks\r\n"));
}

TEST(ImportDefinitionTest, AddressTextHasItsFiftyTwoKeysInOrder) {
    TImportDefinition d;
    d.Source = TImportSourceKind::Excel;
    d.Addresses[afICO] = {true, TFieldSource::Column, "ICO", {}, 0};
    d.CheckCenHladAdr = true;
    d.CenHladAdr = "VO";
    const QStringList keys = Keys(WriteImportDefinition(d, TImportType::Addresses));
    ASSERT_EQ(keys.size(), 52);
    EXPECT_EQ(keys.mid(0, 7), QStringList({"DBSource", "DBFileName", "DBTableName", "Porovnavat", "RefField",
                                           "RefDBField", "CheckNovaPolozka"}));
    const QStringList stems = {"NazevAdr", "UliceAdr",    "PSCAdr",    "MistoAdr",   "StatAdr",
                               "ICOAdr",   "DICAdr",      "ZpravaAdr", "TelefonAdr", "FaxAdr",
                               "EmailAdr", "InternetAdr", "EANAdr",    "PoznamkaAdr"};
    for (int i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i].toStdString());
        EXPECT_EQ(keys.mid(7 + 3 * i, 3),
                  QStringList({"Check" + stems[i], "Source" + stems[i], "Value" + stems[i]}));
    }
    EXPECT_EQ(keys.mid(49), QStringList({"CheckNastavNaNoveAdr", "CheckCenHladAdr", "CenHladAdr"}));
}

TEST(ImportDefinitionTest, WrittenTextReadsBackToTheSameDefinition) {
    const TImportDefinition d = SampleItems();
    TImportDefinition back;
    ParseImportDefinition(WriteImportDefinition(d, TImportType::Items), TImportType::Items, back);
    EXPECT_EQ(WriteImportDefinition(back, TImportType::Items), WriteImportDefinition(d, TImportType::Items));
    EXPECT_EQ(back.Items[ifSazbaDPH].Number, 12.5L);
    EXPECT_EQ(back.Items[ifTextMJ].Fixed, "ks");
    EXPECT_EQ(back.IDSkup, 7);
}

TEST(ImportDefinitionTest, KeysAreFoundInAnyCaseAndTheFirstLineCounts) {
    const TDefinitionText t(
        "porovnavat=True\r\nPOROVNAVAT=0\r\nDBFileName=a=b.csv\r\nx\r\nIDListu=abc\r\nIDSkup= 4");
    EXPECT_TRUE(t.Flag("Porovnavat"));
    EXPECT_EQ(t.Text("dbfilename"), "a=b.csv");
    EXPECT_EQ(t.Integer("IDListu"), 0);
    EXPECT_EQ(t.Integer("IDSkup"), 4);
    EXPECT_EQ(t.Integer("Missing", 7), 7);
}

TEST(ImportDefinitionTest, FlagsReadLeniently) {
    struct Case {
        const char* value;
        bool expected;
    };
    const Case kCases[] = {{"-1", true},     {"0", false},   {"1", true}, {"2", true},   {"TRUE", true},
                           {"false", false}, {"ano", false}, {"", false}, {"0,0", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TDefinitionText(QString("CheckX=") + c.value).Flag("CheckX"), c.expected);
    }
}

TEST(ImportDefinitionTest, NumbersReadWhateverDecimalSeparatorTheyWereStoredWith) {
    struct Case {
        const char* text;
        long double value;
    };
    const Case kCases[] = {
        {"21", 21}, {"12,5", 12.5L}, {"12.5", 12.5L}, {"1 234,75", 1234.75L}, {"-0.25", -0.25L}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        TImportDefinition d;
        ParseImportDefinition(QString("SourceNakCena=1\r\nValueNakCena=") + c.text, TImportType::Items, d);
        EXPECT_EQ(d.Items[ifNakCena].Number, c.value);
    }
    TImportDefinition d;
    EXPECT_THROW(ParseImportDefinition("SourceNakCena=1\r\nValueNakCena=dvanáct", TImportType::Items, d),
                 EConvertError);
    // A column name in the value of a numeric field is no number to read.
    EXPECT_NO_THROW(ParseImportDefinition("SourceNakCena=0\r\nValueNakCena=Cena", TImportType::Items, d));
    EXPECT_EQ(d.Items[ifNakCena].Column, "Cena");
}

TEST(ImportDefinitionTest, MissingKeysTakeTheirDefaultsAndAnUnknownSourceKeepsTheKind) {
    TImportDefinition d;
    d.Source = TImportSourceKind::DBase;
    ParseImportDefinition("DBSource=ODBC\r\nRefField=katalog", TImportType::Items, d);
    EXPECT_EQ(d.Source, TImportSourceKind::DBase);
    EXPECT_EQ(d.RefField, "KATALOG");
    EXPECT_FALSE(d.Porovnavat);
    EXPECT_EQ(d.IDListu, 0);
    ParseImportDefinition("DBSource=xls", TImportType::Items, d);
    EXPECT_EQ(d.Source, TImportSourceKind::Excel);
}

// The place a definition holds for a stored choice, as a number.
int Stored(const TImportDefinition& d, TImportChoice choice) {
    switch (choice) {
        case TImportChoice::TypHodnota:
            return int(d.TypHodnota);
        case TImportChoice::ProdCenaTypCeny:
            return int(d.ProdCenaTypCeny);
        case TImportChoice::ValueZaokrouhleni:
            return int(d.ValueZaokrouhleni);
        case TImportChoice::ValueTypCeny:
            return int(d.ValueTypCeny);
        case TImportChoice::ValuePrepocitat:
            return int(d.ValuePrepocitat);
        case TImportChoice::ValuePrepocPodle:
            return int(d.ValuePrepocPodle);
    }
    return -1;
}

// Only a place of the setting's choice box is taken; any other text would be one value to the card
// and another to the run, and an item would store a number no card offers, so the definition is
// refused with the setting, its key, the value as stored and the places the box has named. A
// missing key takes the first place.
TEST(ImportDefinitionTest, AStoredChoiceOutsideItsBoxIsRefusedAndNamed) {
    using C = TImportChoice;
    struct Case {
        C choice;
        const char* value;  // null: the key is missing
        int expected;       // -1: refused
    };
    const Case kCases[] = {
        {C::ValuePrepocitat, "0", 0},
        {C::ValuePrepocitat, " 1 ", 1},
        {C::ValuePrepocitat, nullptr, 0},
        {C::ValuePrepocitat, "2", -1},
        {C::ValuePrepocitat, "-1", -1},
        {C::ValuePrepocitat, "ne", -1},
        {C::ValuePrepocitat, "", -1},
        {C::ValuePrepocitat, "0,5", -1},
        {C::ValuePrepocPodle, "1", 1},
        {C::ValuePrepocPodle, nullptr, 0},
        {C::ValuePrepocPodle, "7", -1},
        {C::TypHodnota, "1", 1},
        {C::TypHodnota, "2", -1},
        {C::ProdCenaTypCeny, "1", 1},
        {C::ProdCenaTypCeny, "-1", -1},
        {C::ValueTypCeny, "1", 1},
        {C::ValueTypCeny, "s daní", -1},
        // Rounding has three places: 2 is one of them, 3 is not.
        {C::ValueZaokrouhleni, "2", 2},
        {C::ValueZaokrouhleni, "3", -1},
    };
    for (const Case& c : kCases) {
        const QString key = ImportChoiceKey(c.choice);
        SCOPED_TRACE((key + "=" + (c.value ? c.value : "(missing)")).toStdString());
        // Refused with every box unchecked too: a faulty value is faulty whether it is used or not.
        QString text = "CheckTypCeny=0\r\nCheckZaokrouhleni=0\r\nCheckPrepocitat=0";
        // The key in another letter case: keys are read in any.
        if (c.value) text += "\r\n" + key.toLower() + "=" + QString::fromUtf8(c.value);
        // Every place held before is one the text does not give, so a kept value would show.
        TImportDefinition d;
        d.TypHodnota = TImportValueKind::Rabat;
        d.ProdCenaTypCeny = TImportPriceVat::WithVat;
        d.ValueZaokrouhleni = TImportRounding::WholeCrowns;
        d.ValueTypCeny = TImportPriceVat::WithVat;
        d.ValuePrepocitat = TImportRecalculate::No;
        d.ValuePrepocPodle = TImportValueKind::Rabat;
        if (c.expected >= 0) {
            ParseImportDefinition(text, TImportType::Items, d);
            EXPECT_EQ(Stored(d, c.choice), c.expected);
            continue;
        }
        try {
            ParseImportDefinition(text, TImportType::Items, d);
            ADD_FAILURE() << "not refused";
        } catch (const EImportDefinitionFault& e) {
            const QString value = QString::fromUtf8(c.value);
            EXPECT_EQ(e.Message(), ImportChoiceFault(c.choice, value));
            EXPECT_TRUE(e.Message().contains("(" + key + ")"));
            EXPECT_TRUE(e.Message().contains("\"" + value + "\""));
            // Every place is named with the text the user picks it by.
            const QStringList places = ImportChoiceTexts(c.choice);
            for (int i = 0; i < places.size(); ++i)
                EXPECT_TRUE(e.Message().contains(QString("%1 (%2)").arg(i).arg(places[i]))) << i;
        }
    }
}
