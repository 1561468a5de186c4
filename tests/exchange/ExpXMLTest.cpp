// The XML export as the programs that read it see the files: exact documents of a small offer and
// of two addresses, the offers chosen by marks, a file that cannot be written, and the dialog that
// checks the target, remembers its choices and starts the external program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTime>
#include <functional>
#include <optional>

#include "addressbook/Adresar.h"
#include "common/FakeProgramLauncher.h"
#include "common/FilePermissions.h"
#include "common/ModalDriver.h"
#include "common/OtherProgram.h"
#include "common/ScriptedDialogs.h"
#include "common/ScriptedFileDialogs.h"
#include "core/FirmSettings.h"
#include "core/Login.h"
#include "core/Session.h"
#include "core/UserSettings.h"
#include "exchange/ExpXML.h"
#include "exchange/Tisk.h"
#include "offers/NabidkaTisk.h"
#include "offers/Nabidky.h"
#include "offers/OfferFixture.h"
#include "offers/RozpisIdentif.h"
#include "platform/files/FileUtils.h"
#include "platform/text/Clock.h"
#include "platform/text/Cp1250.h"
#include "platform/text/OleDate.h"
#include "platform/ui/RichText.h"
#include "widgets/SchemeButton.h"
#include "widgets/VnDBGrids.h"

namespace {

// The firm's own data goes into every offer header; the test fixes it so the document is known.
struct TFirmData {
    // value points at the setting or session field to overwrite; fixed is the UTF-8 text it gets.
    QString* value;
    const char* fixed;
};

// Fixes the firm data, the user name, a logo and the clock before each test, so the exported
// documents can be compared byte for byte. TearDown undoes the dialogs, the clock and any offer
// marks.
class ExpXMLTest : public OfferFixture {
protected:
    void SetUp() override {
        OfferFixture::SetUp();
        const TFirmData kFirm[] = {
            {&FirmSettings().FirmName, "Elektro Světlo s.r.o."},
            {&FirmSettings().FirmStreet, "Masarykova 12"},
            {&FirmSettings().FirmPostalCode, "602 00"},
            {&FirmSettings().FirmTown, "Brno"},
            {&FirmSettings().FirmICO, "12345678"},
            {&FirmSettings().FirmDIC, "CZ12345678"},
            {&FirmSettings().FirmPhone, "545 000 111"},
            {&FirmSettings().FirmFax, ""},
            {&FirmSettings().FirmMobile, "602 111 222"},
            {&FirmSettings().FirmEmail, "info@svetlo.cz"},
            {&FirmSettings().FirmWeb, "www.svetlo.cz"},
            {&FirmSettings().FirmCountry, "Česko"},
            {&FirmSettings().CurrencySymbol, "Kč"},
            {&Session().CurrentUser.Jmeno, "Jana Malá"},
        };
        // Converting from UTF-8 keeps the Czech letters of the fixed texts intact.
        for (const TFirmData& f : kFirm) *f.value = QString::fromUtf8(f.fixed);
        // A non-empty logo is set, yet the expected small-offer document has no logo element, so
        // the export leaves the logo out of the header.
        FirmSettings().FirmLogoData = QByteArray("\x89PNG", 4);
        // The fixed clock supplies the ExportDate 2026-12-11 and ExportTime 08:05:09 written into
        // both golden documents.
        clock_.emplace(QDateTime(QDate(2026, 12, 11), QTime(8, 5, 9)));
        // A message nobody expects fails the test instead of waiting for a user.
        quiet_ = std::make_unique<TScriptedDialogs>();
    }
    void TearDown() override {
        quiet_.reset();
        clock_.reset();
        // Marks left on the offer grid would make the next test export the marked offers instead
        // of the current row.
        if (TfrmNabidky* list = TfrmNabidky::Existing()) list->grNabidky->MarkedRows().ClearMarks();
        OfferFixture::TearDown();
    }

    // An export into a folder that takes no write answers -1 after telling the user, and leaves no
    // file of the name behind.
    void ExpectRefusedWrite(const std::function<int(const QString&)>& exportTo, const QString& name) {
        // The folder can be read and entered but not written, so creating a file inside it fails.
        QDir().mkdir(PathOf("zamceno"));
        QFile::setPermissions(PathOf("zamceno"), QFile::ReadOwner | QFile::ExeOwner);
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectError(QString::fromUtf8(kXmlSaveFailed));
            TFilePermissionsApply modes;
            // The export is expected to return -1 and to show exactly the save-failed error, which
            // Verify checks before the dialogs object goes out of scope.
            EXPECT_EQ(exportTo(PathOf("zamceno/" + name)), -1);
            dialogs.Verify();
        }
        EXPECT_FALSE(QFile::exists(PathOf("zamceno/" + name)));
        // Only EXPECT checks come before this line, so write permission is given back to the
        // folder even when one of them fails.
        QFile::setPermissions(PathOf("zamceno"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Builds named query parameters from name and value pairs; each name matches a colon
    // placeholder in the SQL it is passed with.
    TParameters Params(std::initializer_list<std::pair<const char*, QVariant>> values) {
        TParameters params;
        for (const auto& [name, value] : values) params.AddParameter(QLatin1String(name))->Value = value;
        return params;
    }

    // A small offer with something of every kind of value: a typed customer whose name needs
    // escaping, a rich text before the items, a memo of two lines, a validity date, a heading and
    // one priced item with an identifier.
    int AddSmallOffer() {
        // The rich text is stored as RTF. The golden document shows the export flattening it to
        // plain paragraphs joined by a line break, with the ampersand escaped again.
        QTextDocument rich;
        rich.setHtml(QString::fromUtf8("<p><b>Vážený</b> zákazníku,</p><p>nabízíme &amp; dodáme:</p>"));
        // AdrCislo 0 makes the customer a typed one rather than an address-book row. 'A & B <x>'
        // must come out as entities, while the quotes in the description stay as they are. Celkem
        // 1250.5, set against the 1210 gross of the one priced item, yields the document's
        // Zaokrouhleno of 40.5.
        Firm().Execute(
            "INSERT INTO Nabidky (Doklad, Popis, ZpPlatby, Doprava, DatVystaveni, DatPlatnosti, AdrCislo, "
            "AdrNazev, AdrUlice, AdrPsc, AdrMisto, AdrICO, Nadpis, TextPred, TextZa, Poznamka, Celkem, "
            "CelkemBDPH, CelkemNC, Zisk, SazDPHZakl, SazDPHSniz, SazDPHDalsiSniz, Vytvoril, VytvorID, "
            "Zakazka) VALUES ('NB24017', :Popis, 'převodem', '', :Vyst, :Plat, 0, 'A & B <x>', 'Nádražní 5', "
            "'796 01', 'Prostějov', '87654321', 'Cenová nabídka', :TextPred, 'Děkujeme.', :Poznamka, "
            "1250.5, 1033.47, 800, 200, 21, 12, 0, 'Jana Malá', 0, 'ZAK-7')",
            Params({{"Popis", QString::fromUtf8("Rozvody \"U Lípy\"")},
                    {"Vyst", DateTimeToOle(QDate(2024, 12, 1))},
                    {"Plat", DateTimeToOle(QDate(2024, 12, 31))},
                    {"TextPred", QString::fromLatin1(DocumentToRtf(rich))},
                    {"Poznamka", QString::fromUtf8("první řádek\r\ndruhý řádek")}}));
        // The new offer is the row with the highest ID; the items below reference it through
        // CisloNab.
        const int id = Scalar("SELECT MAX(ID) FROM Nabidky").toInt();
        // A heading item with no prices and no identifier. Its empty code is kept out of the
        // RozpisIdentif breakdown.
        Firm().Execute(
            "INSERT INTO NabPolozky (CisloNab, Poradi, Popis, Nadpisova, Textova, Nakladova) "
            "VALUES (:ID, 1, 'Materiál', True, False, False)",
            Params({{"ID", id}}));
        // The priced item is 2 m at 500 net and 605 gross each, giving 1000 and 1210 for the line,
        // 210 VAT, and 200 profit against a purchase price of 400 each (800 in NakCenaPol). Its
        // identifier '_KABEL_' appears in the breakdown under the code KABEL.
        Firm().Execute(
            "INSERT INTO NabPolozky (CisloNab, Poradi, Popis, Nadpisova, Textova, Nakladova, SazbaDPH, "
            "PocetMJ, MJ, ProdCena, NakCena, PCBDPHMJ, PCSDPHMJ, PCBDPHPOL, PCSDPHPOL, VyseDPHMJ, "
            "VyseDPHPol, ZiskMJ, ZiskPol, Sleva, Marze, Rabat, Identif, Zkratka, CisloKarty, CisloSkladu, "
            "CisloSkup, SDPH) VALUES (:ID, 2, 'Kabel <CYKY> 3x1,5', False, False, False, 21, 2, 'm', 500, "
            "400, 500, 605, 1000, 1210, 105, 210, 100, 200, 0, 25, 0, '_KABEL_', 'CYKY315', 0, 0, 0, False)",
            Params({{"ID", id}}));
        return id;
    }

    void StandOn(int id) {
        // Reopening the list makes it see rows just inserted through the firm connection, before
        // Locate moves the cursor onto the wanted offer.
        List().Close();
        List().Open();
        ASSERT_TRUE(List().Locate("ID", id));
    }

    // A missing or unreadable file gives an empty array, which then fails the byte comparisons.
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The header numbers of the offers in a document, in document order.
    static QStringList OfferNumbers(const QByteArray& document) {
        // Relies on the exporter's fixed layout: each offer's Doklad sits alone on a CR LF line,
        // indented six spaces. The text between the 14-character opening tag and the first '</' is
        // therefore the number.
        QStringList numbers;
        for (const QString& line : DecodeCp1250(document).split("\r\n"))
            if (line.startsWith("      <Doklad>")) numbers << line.mid(14, line.indexOf("</") - 14);
        return numbers;
    }

    // Set in SetUp and reset in TearDown, so the fixed time covers only the running test.
    std::optional<TFixedClock> clock_;
    // While this lives, tests create their own TScriptedDialogs to script the messages they do
    // expect.
    std::unique_ptr<TScriptedDialogs> quiet_;
};

// The document of the small offer: the header without the logo, the heading and the item, and the
// one identifier shown (the heading's empty code is kept out of the breakdown).
const char* const kSmallOfferDocument = R"(<?xml version="1.0" encoding="windows-1250"?>
<VNData description="Nabídky" ExportDate="2026-12-11" ExportTime="08:05:09">
  <SeznamNabidek>
    <Nabidka>
      <Doklad>NB24017</Doklad>
      <Popis>Rozvody "U Lípy"</Popis>
      <ZpPlatby>převodem</ZpPlatby>
      <Doprava></Doprava>
      <DatVystaveni>2024-12-01</DatVystaveni>
      <DatVyrizeni></DatVyrizeni>
      <DatPlatnosti>2024-12-31</DatPlatnosti>
      <AdrNazev>A &amp; B &lt;x&gt;</AdrNazev>
      <AdrUlice>Nádražní 5</AdrUlice>
      <AdrPsc>796 01</AdrPsc>
      <AdrMisto>Prostějov</AdrMisto>
      <AdrICO>87654321</AdrICO>
      <AdrDIC></AdrDIC>
      <Nadpis>Cenová nabídka</Nadpis>
      <TextPred>Vážený zákazníku,
nabízíme &amp; dodáme:</TextPred>
      <TextZa>Děkujeme.</TextZa>
      <Poznamka>první řádek
druhý řádek</Poznamka>
      <AdrKontakt></AdrKontakt>
      <Celkem>1250.5</Celkem>
      <DodNazev>Elektro Světlo s.r.o.</DodNazev>
      <DodUlice>Masarykova 12</DodUlice>
      <DodPSC>602 00</DodPSC>
      <DodMisto>Brno</DodMisto>
      <DodICO>12345678</DodICO>
      <DodDIC>CZ12345678</DodDIC>
      <DodTel>545 000 111</DodTel>
      <DodFax></DodFax>
      <DodMobil>602 111 222</DodMobil>
      <DodEmail>info@svetlo.cz</DodEmail>
      <DodWWW>www.svetlo.cz</DodWWW>
      <CelkemBDPH>1033.47</CelkemBDPH>
      <DodStat>Česko</DodStat>
      <CelkemNC>800</CelkemNC>
      <Zisk>200</Zisk>
      <Vytvoril>Jana Malá</Vytvoril>
      <Uzivatel>Jana Malá</Uzivatel>
      <AdrStat></AdrStat>
      <AdrTelefon></AdrTelefon>
      <AdrFax></AdrFax>
      <AdrEmail></AdrEmail>
      <AdrWWW></AdrWWW>
      <AdrPoznamka></AdrPoznamka>
      <AdrEANKod></AdrEANKod>
      <AdrZprava></AdrZprava>
      <ZaklSazbaDPH>21</ZaklSazbaDPH>
      <SnizSazbaDPH>12</SnizSazbaDPH>
      <ZakladDPHNula>0</ZakladDPHNula>
      <ZakladDPHSniz>0</ZakladDPHSniz>
      <ZakladDPHZakl>1000</ZakladDPHZakl>
      <DPHSniz>0</DPHSniz>
      <DPHZakl>210</DPHZakl>
      <CelkemSDPHSniz>0</CelkemSDPHSniz>
      <CelkemSDPHZakl>1210</CelkemSDPHZakl>
      <Zaokrouhleno>40.5</Zaokrouhleno>
      <Mena>Kč</Mena>
      <KontaktVytvoril></KontaktVytvoril>
      <CelkemVyseSlevyBDPH>0</CelkemVyseSlevyBDPH>
      <CelkemVyseSlevySDPH>0</CelkemVyseSlevySDPH>
      <DalsiSnizSazbaDPH>0</DalsiSnizSazbaDPH>
      <ZakladDPHDalsiSniz>0</ZakladDPHDalsiSniz>
      <DPHDalsiSniz>0</DPHDalsiSniz>
      <CelkemSDPHDalsiSniz>0</CelkemSDPHDalsiSniz>
      <TextKomentare></TextKomentare>
      <Zakazka>ZAK-7</Zakazka>
      <SeznamPolozek>
        <Polozka>
          <Popis>Materiál</Popis>
          <Poradi>1</Poradi>
          <Katalog></Katalog>
          <BarCode></BarCode>
          <Poznamka></Poznamka>
          <SazbaDPH>0</SazbaDPH>
          <Sleva>0</Sleva>
          <NakCena>0</NakCena>
          <PocetMJ>0</PocetMJ>
          <MJ></MJ>
          <PCSDPHMJ>0</PCSDPHMJ>
          <PCBDPHMJ>0</PCBDPHMJ>
          <PCSDPHPOL>0</PCSDPHPOL>
          <PCBDPHPOL>0</PCBDPHPOL>
          <ZiskMJ>0</ZiskMJ>
          <ZiskPol>0</ZiskPol>
          <VyseDPHMJ>0</VyseDPHMJ>
          <VyseDPHPol>0</VyseDPHPol>
          <PLU></PLU>
          <Zkratka></Zkratka>
          <ProdCena>0</ProdCena>
          <NakCenaPol>0</NakCenaPol>
          <Marze>0</Marze>
          <Rabat>0</Rabat>
          <IDKarty>0</IDKarty>
          <IDListu>0</IDListu>
          <IDSkupiny>0</IDSkupiny>
          <CenHladina></CenHladina>
          <Identif></Identif>
          <Obrazek></Obrazek>
          <Mena>Kč</Mena>
          <Nadpisova>True</Nadpisova>
          <Textova>False</Textova>
          <VyseSlBDPHCelk>0</VyseSlBDPHCelk>
          <VyseSlSDPHCelk>0</VyseSlSDPHCelk>
        </Polozka>
        <Polozka>
          <Popis>Kabel &lt;CYKY&gt; 3x1,5</Popis>
          <Poradi>2</Poradi>
          <Katalog></Katalog>
          <BarCode></BarCode>
          <Poznamka></Poznamka>
          <SazbaDPH>21</SazbaDPH>
          <Sleva>0</Sleva>
          <NakCena>400</NakCena>
          <PocetMJ>2</PocetMJ>
          <MJ>m</MJ>
          <PCSDPHMJ>605</PCSDPHMJ>
          <PCBDPHMJ>500</PCBDPHMJ>
          <PCSDPHPOL>1210</PCSDPHPOL>
          <PCBDPHPOL>1000</PCBDPHPOL>
          <ZiskMJ>100</ZiskMJ>
          <ZiskPol>200</ZiskPol>
          <VyseDPHMJ>105</VyseDPHMJ>
          <VyseDPHPol>210</VyseDPHPol>
          <PLU></PLU>
          <Zkratka>CYKY315</Zkratka>
          <ProdCena>500</ProdCena>
          <NakCenaPol>800</NakCenaPol>
          <Marze>25</Marze>
          <Rabat>0</Rabat>
          <IDKarty>0</IDKarty>
          <IDListu>0</IDListu>
          <IDSkupiny>0</IDSkupiny>
          <CenHladina></CenHladina>
          <Identif>_KABEL_</Identif>
          <Obrazek></Obrazek>
          <Mena>Kč</Mena>
          <Nadpisova>False</Nadpisova>
          <Textova>False</Textova>
          <VyseSlBDPHCelk>0</VyseSlBDPHCelk>
          <VyseSlSDPHCelk>0</VyseSlSDPHCelk>
        </Polozka>
      </SeznamPolozek>
      <RozpisIdentif>
        <Identifikator>
          <ZkrIdent>KABEL</ZkrIdent>
          <PopisIdent>Kabely a vodiče</PopisIdent>
          <NakCena>800</NakCena>
          <ProdBDPH>1000</ProdBDPH>
          <ProdSDPH>1210</ProdSDPH>
          <Zisk>200</Zisk>
          <Nepouzivat>False</Nepouzivat>
        </Identifikator>
      </RozpisIdentif>
    </Nabidka>
  </SeznamNabidek>
</VNData>
)";

// The golden text as the file holds it: CR LF line ends, windows-1250.
QByteArray FileBytes(const char* golden) {
    // Line ends become CR LF before encoding, because the exporter writes CR LF and the comparison
    // is byte by byte.
    QString text = QString::fromUtf8(golden);
    text.replace("\n", "\r\n");
    return EncodeCp1250(text);
}

}  // namespace

// With no offer marked, the export writes only the row the list stands on.
TEST_F(ExpXMLTest, TheCurrentOfferIsWrittenAsTheExactDocumentWhenNothingIsMarked) {
    const int id = AddSmallOffer();
    StandOn(id);
    const QString path = PathOf("nabidka.xml");
    // 0 is the success result; ExpectRefusedWrite shows -1 for a failed write.
    ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), path), 0);
    const QByteArray written = ReadFile(path);
    EXPECT_EQ(written, FileBytes(kSmallOfferDocument));
    // Czech letters are single windows-1250 bytes ("í" is 0xED), not UTF-8 pairs.
    EXPECT_TRUE(
        written.contains("description=\"Nab\xED"
                         "dky\""));
    // The list stands where it stood, and the breakdown window of the print data is gone.
    EXPECT_EQ(List().FieldByName("ID")->AsInteger(), id);
    EXPECT_EQ(PrintBreakdownWindow(), nullptr);
}

// Rows are marked in the order third, first, last, and the cursor is then left on the unmarked
// second row. This lets the test tell a marked export from a current-row export, and marking order
// from list order.
TEST_F(ExpXMLTest, MarkedOffersAreWrittenInTheOrderTheyWereMarkedAndTheListKeepsItsPlace) {
    TfrmNabidky* window = TfrmNabidky::Instance();
    TBookmarkList& marks = window->grNabidky->MarkedRows();
    QStringList numbers;
    for (List().First(); !List().Eof(); List().Next()) numbers << List().FieldByName("Doklad")->AsString();
    ASSERT_GE(numbers.size(), 4);
    const QStringList chosen = {numbers[2], numbers[0], numbers.last()};
    for (const QString& number : chosen) {
        ASSERT_TRUE(List().Locate("Doklad", number));
        marks.SetCurrentRowMarked(true);
    }
    ASSERT_TRUE(List().Locate("Doklad", numbers[1]));
    const QString path = PathOf("oznacene.xml");
    ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), path), 0);
    // The document follows the order of marking, not the order of the list.
    EXPECT_EQ(OfferNumbers(ReadFile(path)), chosen);
    EXPECT_EQ(List().FieldByName("Doklad")->AsString(), numbers[1]);
    EXPECT_EQ(marks.MarkCount(), 3);

    // With the marks cleared, the same call falls back to the current row, numbers[1].
    marks.ClearMarks();
    ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), path), 0);
    EXPECT_EQ(OfferNumbers(ReadFile(path)), QStringList{numbers[1]});
}

TEST_F(ExpXMLTest, AllDemoOffersMakeADocumentThatXmllintAccepts) {
    TBookmarkList& marks = TfrmNabidky::Instance()->grNabidky->MarkedRows();
    // Every row is marked, so the document holds all the demo offers.
    for (List().First(); !List().Eof(); List().Next()) marks.SetCurrentRowMarked(true);
    const int offers = marks.MarkCount();
    const QString path = PathOf("demo.xml");
    ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), path), 0);
    const QByteArray written = ReadFile(path);
    // Each exported offer contributes exactly one Doklad line.
    EXPECT_EQ(OfferNumbers(written).size(), offers);
    // The demo items carry identifiers, so the breakdown reaches the document.
    EXPECT_TRUE(written.contains("        <Identifikator>\r\n          <ZkrIdent>"));

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // The document checks above run even without xmllint; only the external validation is skipped.
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    QProcess lint;
    // --noout parses without echoing the document, so the exit code alone says whether it is
    // well-formed.
    lint.start(xmllint, {"--noout", path});
    ASSERT_TRUE(lint.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    // Counting Nabidka elements with XPath confirms that a real parser sees as many offers as were
    // marked.
    lint.start(xmllint, {"--xpath", "count(/VNData/SeznamNabidek/Nabidka)", path});
    ASSERT_TRUE(lint.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(lint.readAllStandardOutput().trimmed(), QByteArray::number(offers));
}

namespace {

// The text an XML reader gets back from the file at each path (elements by their path under the
// root, values joined by a line), or nothing when python3 is not there to read it.
std::optional<QString> ReadBackWithPython(const QString& file, const QStringList& paths) {
    // Each path goes to ElementTree's find relative to the root. An empty element yields '', so
    // the joined output keeps one line per path.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) return std::nullopt;
    QProcess reader;
    // The script writes UTF-8 bytes straight to stdout, so the result decodes with fromUtf8
    // whatever encoding the console uses.
    const QStringList arguments = QStringList{"-c",
                                              "import sys, xml.etree.ElementTree as ET\n"
                                              "root = ET.parse(sys.argv[1]).getroot()\n"
                                              "out = [root.find(p).text or '' for p in sys.argv[2:]]\n"
                                              "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n",
                                              file} +
                                  paths;
    reader.start(python, arguments);
    // Failures are recorded with EXPECT rather than ASSERT, so the helper still returns whatever
    // was read.
    EXPECT_TRUE(reader.waitForFinished(kOtherProgramLimitMs));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Characters windows-1250 has no byte for, beside ones it has.
const char* const kBeyondCodePage = "Pokládka \"NYM\" <3x1,5> & ½ m² 😀";

}  // namespace

// A character the code page of the file cannot hold goes as a character reference: an XML reader
// gets the text back exactly, and the file stays windows-1250.
TEST_F(ExpXMLTest, CharactersBeyondTheCodePageReachTheReaderAsTyped) {
    // The offer description, the second item's description and its unit all get text with
    // characters outside windows-1250.
    const QString text = QString::fromUtf8(kBeyondCodePage);
    const int id = AddSmallOffer();
    Firm().Execute("UPDATE Nabidky SET Popis = :Text WHERE ID = :ID", Params({{"Text", text}, {"ID", id}}));
    Firm().Execute("UPDATE NabPolozky SET Popis = :Text, MJ = :MJ WHERE CisloNab = :ID AND Poradi = 2",
                   Params({{"Text", text}, {"MJ", QString::fromUtf8("m²")}, {"ID", id}}));
    StandOn(id);
    const QString offers = PathOf("znaky.xml");
    ASSERT_EQ(ExportOffersXml(OfferListPrintSource(), offers), 0);
    const QByteArray written = ReadFile(offers);
    // The declaration still names windows-1250 even though the text holds characters that code
    // page lacks.
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"));
    // &, < and > become entities, the letter á stays a single windows-1250 byte, and ½, ² and the
    // emoji become hexadecimal character references.
    EXPECT_TRUE(
        written.contains("Pokl\xE1"
                         "dka \"NYM\" &lt;3x1,5&gt; &amp; &#xBD; m&#xB2; &#x1F600;"));
    // Rules out the characters being replaced by question marks, which a lossy conversion of ' ½
    // m²' would produce.
    EXPECT_FALSE(written.contains('?' + QByteArray(" m?")));

    // An address with the same text, plus a street with ½ and ², checks the address export on the
    // same characters.
    Firm().Execute(
        "INSERT INTO Adresar (Nazev, Ulice, Misto, Psc, CenHladina) VALUES (:Text, :Street, 'Zlín', "
        "'760 01', 'VO')",
        Params({{"Text", text}, {"Street", QString::fromUtf8("Náměstí ½ 2²")}}));
    const int address = Scalar("SELECT MAX(ID) FROM Adresar").toInt();
    TfrmAdresar* window = AddressListWindow();
    TADOQuery& addresses = MainData().adqAdresar;
    addresses.Close();
    // Narrowing the address query to the new row means only that row can be marked and exported.
    addresses.SetSQL("SELECT * FROM Adresar WHERE ID = " + QString::number(address));
    addresses.Open();
    ASSERT_TRUE(addresses.Locate("ID", address));
    window->grAdresar->MarkedRows().SetCurrentRowMarked(true);
    const QString book = PathOf("znaky-adresy.xml");
    ASSERT_EQ(ExportAddressesXml(AddressListPrintSource(), book), 0);
    // The mark and the narrowed query are undone before the files are read back.
    window->grAdresar->MarkedRows().ClearMarks();
    addresses.Close();

    // Reading back through a separate XML parser proves that the references decode to the typed
    // text, not merely that the bytes look right.
    const std::optional<QString> fromOffers = ReadBackWithPython(
        offers, {"SeznamNabidek/Nabidka/Popis", "SeznamNabidek/Nabidka/SeznamPolozek/Polozka[2]/Popis",
                 "SeznamNabidek/Nabidka/SeznamPolozek/Polozka[2]/MJ"});
    // The skip comes after both exports, so the byte checks above still run without python3.
    if (!fromOffers) GTEST_SKIP() << "python3 is not installed";
    EXPECT_EQ(*fromOffers, text + "\n" + text + "\n" + QString::fromUtf8("m²"));
    EXPECT_EQ(ReadBackWithPython(book, {"SeznamAdres/Adresa/Nazev", "SeznamAdres/Adresa/Ulice"}),
              text + "\n" + QString::fromUtf8("Náměstí ½ 2²"));
}

TEST_F(ExpXMLTest, AFileThatCannotBeWrittenIsReportedAndTheListIsLeftAsItWas) {
    StandOn(AddSmallOffer());
    // The helper locks a folder, exports into it, expects -1 with the save-failed error, and
    // checks that no file is left behind.
    ExpectRefusedWrite([](const QString& path) { return ExportOffersXml(OfferListPrintSource(), path); },
                       "nabidka.xml");
    // After the failed write the list still stands on the small offer.
    EXPECT_EQ(List().FieldByName("Doklad")->AsString(), "NB24017");
    EXPECT_EQ(PrintBreakdownWindow(), nullptr);
}

// ---- addresses

namespace {

// %1 is replaced with the inserted address's ID through QString::arg. The CR LF stored in Poznamka
// comes out as a line break, and its quotes stay unescaped.
const char* const kAddressDocument = R"(<?xml version="1.0" encoding="windows-1250"?>
<VNData description="Adresář" ExportDate="2026-12-11" ExportTime="08:05:09">
  <SeznamAdres>
    <Adresa>
      <Nazev>Kovo &amp; Dřevo &lt;Zlín&gt;</Nazev>
      <Ulice>Třída Tomáše Bati 21</Ulice>
      <Misto>Zlín</Misto>
      <Psc>760 01</Psc>
      <Stat>Česko</Stat>
      <ICO>11223344</ICO>
      <Telefon>577 000 111</Telefon>
      <Fax></Fax>
      <Email>kovo@drevo.cz</Email>
      <WWW></WWW>
      <Poznamka>Volat "dopoledne"
jen v týdnu</Poznamka>
      <DIC>CZ11223344</DIC>
      <EANKod></EANKod>
      <CenHladina>VO</CenHladina>
      <Zprava></Zprava>
      <ID>%1</ID>
    </Adresa>
  </SeznamAdres>
</VNData>
)";

}  // namespace

TEST_F(ExpXMLTest, MarkedAddressesAreWrittenAsTheExactDocumentAndAnEmptyListAsAnEmptyOne) {
    Firm().Execute(
        "INSERT INTO Adresar (Nazev, Ulice, Misto, Psc, Stat, ICO, Telefon, Email, Poznamka, DIC, "
        "CenHladina) "
        "VALUES ('Kovo & Dřevo <Zlín>', 'Třída Tomáše Bati 21', 'Zlín', '760 01', 'Česko', '11223344', "
        "'577 000 111', 'kovo@drevo.cz', :Poznamka, 'CZ11223344', 'VO')",
        Params({{"Poznamka", QString::fromUtf8("Volat \"dopoledne\"\r\njen v týdnu")}}));
    const int id = Scalar("SELECT MAX(ID) FROM Adresar").toInt();
    TfrmAdresar* window = AddressListWindow();
    TADOQuery& addresses = MainData().adqAdresar;
    addresses.Close();
    // Ordered by name, the list's first row need not be the marked one. Moving to First() after
    // marking shows that the marks, not the cursor, decide what is written.
    addresses.SetSQL("SELECT * FROM Adresar ORDER BY Nazev");
    addresses.Open();
    ASSERT_TRUE(addresses.Locate("ID", id));
    window->grAdresar->MarkedRows().SetCurrentRowMarked(true);
    addresses.First();

    const QString path = PathOf("adresy.xml");
    ASSERT_EQ(ExportAddressesXml(AddressListPrintSource(), path), 0);
    // The golden text is filled in as a QString and turned back into UTF-8, because FileBytes
    // takes UTF-8 bytes.
    EXPECT_EQ(ReadFile(path), FileBytes(QString::fromUtf8(kAddressDocument).arg(id).toUtf8().constData()));
    window->grAdresar->MarkedRows().ClearMarks();

    // Nothing to list gives no Adresa element rather than one of empty fields.
    addresses.Close();
    // ID 0 matches no row, which gives the export an empty list.
    addresses.SetSQL("SELECT * FROM Adresar WHERE ID = 0");
    addresses.Open();
    ASSERT_EQ(ExportAddressesXml(AddressListPrintSource(), path), 0);
    // mid(2, 2) takes the third and fourth lines of the file. They must be the opening and closing
    // SeznamAdres tags, with no Adresa between them.
    EXPECT_EQ(DecodeCp1250(ReadFile(path)).split("\r\n").mid(2, 2),
              (QStringList{"  <SeznamAdres>", "  </SeznamAdres>"}));

    // A file that takes no write is told as an offer list's is.
    ExpectRefusedWrite([](const QString& path) { return ExportAddressesXml(AddressListPrintSource(), path); },
                       "adresy.xml");
    addresses.Close();
}

// ---- the dialog

namespace {

// Each dialog test stands the offer list on the small offer, so every export from the dialog
// writes only NB24017.
class ExpXMLDialogTest : public ExpXMLTest {
protected:
    void SetUp() override {
        ExpXMLTest::SetUp();
        StandOn(AddSmallOffer());
    }
    // Reads the user setting with that number through UserSetting and kLoad; the value comes back
    // through the out parameter.
    static QString Stored(int number) {
        QString value;
        UserSetting(kLoad, number, {}, value);
        return value;
    }
    // Writes the user setting through UserSetting and kSave; the out parameter is not needed.
    static void Store(int number, const QString& value) {
        QString unused;
        UserSetting(kSave, number, value, unused);
    }
};

}  // namespace

TEST_F(ExpXMLDialogTest, OkChecksTheTargetAndTheProgramBeforeItExports) {
    // FileThere writes 'old' at the path first. ReadOnlyFolder does the same and then removes
    // write permission from that file's folder.
    enum TSetup { Nothing, FileThere, ReadOnlyFolder };
    struct Case {
        const char* name;
        const char* path;  // in a fresh folder unless blank or a bare name
        bool program;
        const char* programPath;
        TSetup setup;
        std::vector<TExpectedDialog> dialogs;
        bool exported;
    };
    const TExpectedDialog noFile = TExpectedDialog::Information(QString::fromUtf8(kExportFileMissing));
    const TExpectedDialog noProgram = TExpectedDialog::Information(QString::fromUtf8(kXmlNoProgram));
    const TExpectedDialog noFolder = TExpectedDialog::Information(QString::fromUtf8(kExportFolderMissing));
    auto create = [](bool yes) { return TExpectedDialog::Question("neexistuje. Chcete ji vytvořit?", yes); };
    auto overwrite = [](bool yes) {
        return TExpectedDialog::Question("již existuje, chcete ho přepsat ?", yes);
    };
    // Every export that was written says where.
    const TExpectedDialog done = TExpectedDialog::Information("Export do XML je dokončen");
    // The cases show that one missing folder can be created on request, but two nested missing
    // folders end in an error. They also show that refusing a question leaves the dialog open with
    // nothing written.
    const Case kCases[] = {
        {"empty path", "   ", false, "", Nothing, {noFile}, false},
        {"program asked for but not named", "a.xml", true, "  ", Nothing, {noProgram}, false},
        {"no folder", "nabidka.xml", false, "", Nothing, {noFolder}, false},
        {"missing folder refused", "nova/a.xml", false, "", Nothing, {create(false)}, false},
        {"missing folder made", "nova/a.xml", false, "", Nothing, {create(true), done}, true},
        {"two missing folders",
         "x/y/a.xml",
         false,
         "",
         Nothing,
         {create(true), TExpectedDialog::Error("Chyba : nelze vytvořit adresář")},
         false},
        {"file kept", "a.xml", false, "", FileThere, {overwrite(false)}, false},
        {"file replaced", "a.xml", false, "", FileThere, {overwrite(true), done}, true},
        {"file that cannot go",
         "ro/a.xml",
         false,
         "",
         ReadOnlyFolder,
         {overwrite(true), TExpectedDialog::Warning("Chyba: nelze přepsat výstupní soubor")},
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString base = folder.path() + "/";
        QString path = QString::fromUtf8(c.path);
        // A bare name such as nabidka.xml stays relative, so the dialog reports a missing folder.
        // The blank path stays as it is. Paths with a folder, a prepared file or a program named
        // go under the fresh temporary folder.
        if (path.contains('/') || c.setup != Nothing || c.program) path = base + path;
        if (c.setup != Nothing) {
            QDir().mkpath(ExtractFilePath(path));
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        if (c.setup == ReadOnlyFolder)
            QFile::setPermissions(ExtractFilePath(path), QFile::ReadOwner | QFile::ExeOwner);
        // A fresh dialog for each case, built on the offer list as its source.
        TfrmExpXML window(OfferListPrintSource());
        window.edtExpSoubor->setText(path);
        window.chckExtProgram->setChecked(c.program);
        window.edtExtProgram->setText(QString::fromUtf8(c.programPath));
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectAll(c.dialogs);
            TFilePermissionsApply modes;
            window.btnOk->click();
            dialogs.Verify();
            // For a written export, the last message shown names the exact path written.
            if (c.exported) {
                EXPECT_EQ(dialogs.Shown().back().text, QString::fromUtf8(kXmlExportDone).arg(path));
            }
        }
        // The dialog is accepted exactly when the export was written.
        EXPECT_EQ(window.result() == QDialog::Accepted, c.exported);
        if (c.exported) {
            EXPECT_TRUE(ReadFile(path).startsWith("<?xml"));
        } else if (c.setup == FileThere) {
            // A refused overwrite leaves the earlier file's 'old' content untouched.
            EXPECT_EQ(ReadFile(path), "old");
        }
        // Restores write permission so the temporary folder can be removed when it goes out of
        // scope.
        if (c.setup == ReadOnlyFolder)
            QFile::setPermissions(ExtractFilePath(path),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(ExpXMLDialogTest, TheChoicesOfAKindAreRememberedAfterOkAndTheProgramGetsTheFile) {
    // The address settings must not leak into the offer dialog, nor a value that is no flag.
    Store(34, PathOf("stara.xml"));
    // Settings 34 to 37 prefill the file, the program, the program check box and the parameter
    // check box. '-1' reads as checked, while 'ano' does not.
    Store(35, "/opt/zpracovani/nacti");
    Store(36, "-1");
    Store(37, "ano");
    Store(43, "-1");
    // The fake launcher records each program started and its arguments instead of running them.
    TFakeProgramLauncher launcher;
    const QString path = PathOf("s mezerou/nabidka.xml");
    QDir().mkdir(PathOf("s mezerou"));
    // The body runs once the dialog shows modally, so its checks see the fields as loaded from the
    // stored settings.
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmExpXML*>(modal);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(kXmlExportCaption));
        EXPECT_EQ(window->edtExpSoubor->text(), PathOf("stara.xml"));
        EXPECT_TRUE(window->chckExtProgram->isChecked());
        EXPECT_FALSE(window->chckPridatParam->isChecked());
        EXPECT_TRUE(window->edtExtProgram->isEnabled());
        // The program's entry, its button and the parameter box follow the check box.
        window->chckExtProgram->click();
        EXPECT_FALSE(window->edtExtProgram->isEnabled());
        EXPECT_FALSE(window->btnProchazetExtProg->isEnabled());
        EXPECT_FALSE(window->chckPridatParam->isEnabled());
        // The disabled program entry also gets a base colour other than the application's, and
        // enabling it again restores the application's colour.
        EXPECT_NE(window->edtExtProgram->palette().color(QPalette::Base),
                  QApplication::palette().color(QPalette::Base));
        window->chckExtProgram->click();
        EXPECT_TRUE(window->chckPridatParam->isEnabled());
        EXPECT_EQ(window->edtExtProgram->palette().color(QPalette::Base),
                  QApplication::palette().color(QPalette::Base));
        window->chckPridatParam->setChecked(true);
        // The blanks around the path are trimmed for the export, but the text is stored as typed.
        window->edtExpSoubor->setText(" " + path + " ");
        window->btnOk->click();
    });
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kXmlExportDone).arg(path));
        ShowXmlExportDialog(OfferListPrintSource());
    }
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, "/opt/zpracovani/nacti");
    // The path with its blank reaches the program whole, as its one argument.
    EXPECT_EQ(launcher.started[0].second, QStringList{path});
    EXPECT_EQ(OfferNumbers(ReadFile(path)), QStringList{"NB24017"});
    EXPECT_EQ(Stored(34), " " + path + " ");
    EXPECT_EQ(Stored(36), "-1");
    // After OK the parameter flag is stored as -1, replacing 'ano'.
    EXPECT_EQ(Stored(37), "-1");

    // Without the parameter box the program starts without arguments; Storno then keeps everything.
    Store(37, "0");
    OnNextModal([&](QWidget* modal) { qobject_cast<TfrmExpXML*>(modal)->btnOk->click(); });
    {
        TScriptedDialogs dialogs;
        // The file from the first run now exists, so the overwrite question comes before the done
        // message.
        dialogs.ExpectQuestion("již existuje", true);
        dialogs.ExpectInformation(QString::fromUtf8(kXmlExportDone).arg(path));
        ShowXmlExportDialog(OfferListPrintSource());
    }
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_TRUE(launcher.started[1].second.isEmpty());
    // Storno with changed entries stores nothing, writes nothing and starts nothing.
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmExpXML*>(modal);
        window->edtExpSoubor->setText(PathOf("jina.xml"));
        window->chckExtProgram->setChecked(false);
        window->btnStorno->click();
    });
    ShowXmlExportDialog(OfferListPrintSource());
    EXPECT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(Stored(34), " " + path + " ");
    EXPECT_EQ(Stored(36), "-1");
    EXPECT_FALSE(QFile::exists(PathOf("jina.xml")));
}

TEST_F(ExpXMLDialogTest, AFailedSaveKeepsTheDialogOpenAndStartsNoProgram) {
    QDir().mkdir(PathOf("zamceno"));
    QFile::setPermissions(PathOf("zamceno"), QFile::ReadOwner | QFile::ExeOwner);
    // The stored path lies in the locked folder, so OK with these settings fails to save.
    Store(34, PathOf("zamceno/nabidka.xml"));
    Store(35, "/opt/zpracovani/nacti");
    Store(36, "-1");
    TFakeProgramLauncher launcher;
    bool stayedOpen = false;
    OnNextModal([&](QWidget* modal) {
        auto* window = qobject_cast<TfrmExpXML*>(modal);
        {
            TScriptedDialogs dialogs;
            dialogs.ExpectError(QString::fromUtf8(kXmlSaveFailed));
            TFilePermissionsApply modes;
            window->btnOk->click();
        }
        // Read while the modal loop is still running: the dialog stays visible after the failed
        // save.
        stayedOpen = window->isVisible();
        // Storno ends the modal loop, so ShowXmlExportDialog returns.
        window->btnStorno->click();
    });
    ShowXmlExportDialog(OfferListPrintSource());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(launcher.started.empty());
    // Restores write permission on the locked folder after the dialog has closed.
    QFile::setPermissions(PathOf("zamceno"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExpXMLDialogTest, TheBrowseButtonsStartInTheFolderOfTheirPathAndPutOnTheDefaultExtension) {
    // The scripted chooser records each request and returns answer instead of asking anyone.
    TScriptedFileDialogs chooser;
    TfrmExpXML window(AddressListPrintSource());
    window.edtExpSoubor->setText("/data/export/adresy.xml");
    chooser.answer = "/data/jine/adresar";
    window.btnProchazet->click();
    // The chosen name has no extension, so .XML is appended in upper case.
    EXPECT_EQ(window.edtExpSoubor->text(), "/data/jine/adresar.XML");
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].Kind, TFileDialogKind::Save);
    // The save dialog starts in the folder part of the current entry, keeping its trailing slash.
    EXPECT_EQ(chooser.asked[0].Start, "/data/export/");
    EXPECT_EQ(chooser.asked[0].Title, QString::fromUtf8(kXmlSaveTitle));
    EXPECT_EQ(chooser.asked[0].Filter, QString::fromUtf8("Soubory XML (*.xml);;Všechny soubory (*.*)"));
    // A program that is there keeps its name; a cancelled pick keeps the entry.
    window.edtExtProgram->setText("/usr/bin/nic");
    chooser.answer = QStandardPaths::findExecutable("sh");
    window.btnProchazetExtProg->click();
    EXPECT_EQ(window.edtExtProgram->text(), chooser.answer);
    ASSERT_EQ(chooser.asked.size(), 2u);
    // The program picker is an Open dialog that starts in the folder part of the program entry.
    EXPECT_EQ(chooser.asked[1].Kind, TFileDialogKind::Open);
    EXPECT_EQ(chooser.asked[1].Start, "/usr/bin/");
    EXPECT_EQ(chooser.asked[1].Title, QString::fromUtf8(kXmlProgramTitle));
    EXPECT_EQ(chooser.asked[1].Filter, QString::fromUtf8("Programy (*.exe);;Všechny soubory (*.*)"));
    // An empty answer is the cancelled pick; the entry must keep the program chosen before.
    chooser.answer.clear();
    window.btnProchazetExtProg->click();
    EXPECT_EQ(window.edtExtProgram->text(), QStandardPaths::findExecutable("sh"));
}
