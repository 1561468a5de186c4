/*
 * Tests the register look-up TAres and the card functions CheckAddressInRegister and
 * FillCardFromRegister against a loopback HTTP server that stands in for the register's address.
 * The fixture saves AresAddress and AresHttpOptions, points the address at the XML query path and
 * restores both afterwards, so tests that switch to the JSON path or shorten the time-out leave
 * nothing behind. Helpers build replies in the XML and JSON shapes the look-up reads. Tests check
 * the parsed fields, the error sentence, the requests the server recorded, and what a card's line
 * edits hold afterwards. Message boxes are scripted with TScriptedDialogs and windows are driven
 * with OnNextModal.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <future>
#include <thread>

#include "addressbook/Ares.h"
#include "addressbook/AresOvereni.h"
#include "common/LoopbackHttpServer.h"
#include "common/ModalDriver.h"
#include "common/ScriptedDialogs.h"
#include "core/Working.h"

namespace {

// A reply of the register in its own format, with the address elements given.
QByteArray Reply(const QByteArray& address, const QByteArray& name = "Elektro Novák s.r.o.",
                 const QByteArray& count = "1") {
    // The record count goes into Pocet_zaznamu, so Reply("", "", "0") gives an answer with no firm
    // in it, which the "count 0" and unknown-firm tests use. The IČ inside is always 25596641.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<are:Ares_odpovedi xmlns:are=\"http://example.invalid/are\" "
           "xmlns:dtt=\"http://example.invalid/dtt\">\n"
           " <are:Odpoved>\n"
           "  <are:Pocet_zaznamu>" +
           count +
           "</are:Pocet_zaznamu>\n"
           "  <are:Zaznam>\n"
           "   <are:Obchodni_firma>" +
           name +
           "</are:Obchodni_firma>\n"
           "   <are:ICO>25596641</are:ICO>\n"
           "   <are:Identifikace><are:Adresa_ARES>" +
           address +
           "</are:Adresa_ARES></are:Identifikace>\n"
           "  </are:Zaznam>\n"
           " </are:Odpoved>\n"
           "</are:Ares_odpovedi>\n";
}

// The register's answer for a firm, shaped as the register writes it, with the seat given.
QByteArray JsonFirm(const QByteArray& seat, const QByteArray& dic = "\"dic\":\"CZ25596641\",") {
    // The seat text is spliced into sidlo, and a comma follows it only when it is non-empty, so an
    // empty seat still gives valid JSON. Passing "" as dic drops the VAT key entirely, which is
    // how the street cases check that DIC stays empty.
    return "{\"ico\":\"25596641\",\"obchodniJmeno\":\"Elektro Novák s.r.o.\"," + dic +
           "\"pravniForma\":\"112\",\"financniUrad\":\"451\",\"datumVzniku\":\"1998-04-01\",\"sidlo\":{" +
           seat + (seat.isEmpty() ? "" : ",") +
           "\"kodStatu\":\"CZ\",\"nazevStatu\":\"Česká republika\",\"kodKraje\":52},"
           "\"adresaDorucovaci\":{\"radekAdresy1\":\"Gočárova třída 1754/48a\"},"
           "\"seznamRegistraci\":{\"stavZdrojeVr\":\"AKTIVNI\"},\"czNace\":[\"4321\",\"4651\"]}";
}

// The expected street "Gočárova třída 1754/48a" matches house number 1754, orientation number 48
// and letter "a" given here.
const QByteArray kJsonSeat =
    "\"nazevObce\":\"Hradec Králové\",\"nazevCastiObce\":\"Pražské Předměstí\",\"nazevUlice\":\"Gočárova "
    "třída\","
    "\"cisloDomovni\":1754,\"cisloOrientacni\":48,\"cisloOrientacniPismeno\":\"a\",\"psc\":50002,"
    "\"textovaAdresa\":\"Gočárova třída 1754/48a, Pražské Předměstí, 50002 Hradec Králové\"";

// Content-Length is taken from the body, so a JSON body can be sent under any status line, such as
// 404 or 500. SetReply is given this whole response, while SetBody is given only a body.
QByteArray JsonReply(const QByteArray& body, const QByteArray& status = "200 OK") {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Where the register's older XML service asked.
constexpr const char* kXmlQueryPath = "/cgi-bin/ares/darv_std.cgi?ico=";
// Where the register asks now, on the test's server.
constexpr const char* kJsonPath = "/ekonomicke-subjekty-v-be/rest/ekonomicke-subjekty/";

// Both a house number (1754) and an address number (48a) are present. The first test expects only
// 1754 in the street when both are given.
const QByteArray kFullAddress =
    "<dtt:Nazev_obce>Hradec Králové</dtt:Nazev_obce><dtt:Nazev_ulice>Gočárova třída</dtt:Nazev_ulice>"
    "<dtt:Cislo_domovni>1754</dtt:Cislo_domovni><dtt:Cislo_do_adresy>48a</dtt:Cislo_do_adresy>"
    "<dtt:PSC>50002</dtt:PSC>";

// Points the register at a server of the test's own for as long as it lives, asking the way the
// older XML service was asked; the JSON tests ask as the register does now.
class AresTest : public ::testing::Test {
protected:
    // The globals are saved before anything changes them, so TearDown can put back exactly what
    // the test found.
    void SetUp() override {
        savedAddress_ = AresAddress;
        savedOptions_ = AresHttpOptions;
        // The XML query path is the default. JSON tests overwrite AresAddress again inside their
        // own body.
        AresAddress = Address(kXmlQueryPath);
    }
    void TearDown() override {
        AresAddress = savedAddress_;
        AresHttpOptions = savedOptions_;
    }
    // The URL uses the host and port of this fixture's server. Each path ends in a query prefix or
    // a slash, and the look-up appends the IČ digits to it, as the recorded request in the first
    // test shows.
    QString Address(const char* path) const {
        return QString::fromLatin1("http://" + server_.HostAndPort()) + QString::fromLatin1(path);
    }

    // The server lives as long as the fixture, so its port stays valid for every look-up in a
    // test.
    TLoopbackHttpServer server_;
    QString savedAddress_;
    THttpOptions savedOptions_;
};

}  // namespace

TEST_F(AresTest, AFoundFirmGivesItsNameAndAddressAndTheIcoIsSentWithoutBlanks) {
    server_.SetBody(Reply(kFullAddress));
    TAres ares;
    // Blanks inside and around the IČ are accepted. The request below shows them removed: " 255
    // 966 41 " becomes 25596641.
    ASSERT_TRUE(ares.AresLookup(" 255 966 41 "));
    EXPECT_EQ(ares.Name, QString::fromUtf8("Elektro Novák s.r.o."));
    // The house number is the first of the two numbers the register gives.
    EXPECT_EQ(ares.Street, QString::fromUtf8("Gočárova třída 1754"));
    EXPECT_EQ(ares.PostalCode, "50002");
    EXPECT_EQ(ares.Town, QString::fromUtf8("Hradec Králové"));
    EXPECT_EQ(ares.ICO, "25596641");
    EXPECT_TRUE(ares.Error.isEmpty());
    ASSERT_EQ(server_.Requests().size(), 1);
    // Exactly one request is sent, and it is the query path followed by the eight digits.
    EXPECT_EQ(server_.Requests()[0], QByteArray(kXmlQueryPath) + "25596641");
}

TEST_F(AresTest, TheRegistersJsonAnswerGivesNameAddressAndVatNumber) {
    AresAddress = Address(kJsonPath);
    server_.SetReply(JsonReply(JsonFirm(kJsonSeat)));
    TAres ares;
    ASSERT_TRUE(ares.AresLookup(" 255 966 41 "));
    EXPECT_EQ(ares.Name, QString::fromUtf8("Elektro Novák s.r.o."));
    // Unlike the XML answer, the JSON street carries the orientation number and its letter after a
    // slash.
    EXPECT_EQ(ares.Street, QString::fromUtf8("Gočárova třída 1754/48a"));
    EXPECT_EQ(ares.PostalCode, "50002");
    EXPECT_EQ(ares.Town, QString::fromUtf8("Hradec Králové"));
    EXPECT_EQ(ares.ICO, "25596641");
    EXPECT_EQ(ares.DIC, "CZ25596641");
    EXPECT_TRUE(ares.Error.isEmpty());
    // The list comparison checks that exactly one request was made, to the JSON path plus the
    // digits.
    EXPECT_EQ(server_.Requests(), QList<QByteArray>{QByteArray(kJsonPath) + "25596641"});
}

TEST_F(AresTest, TheJsonStreetIsBuiltFromWhatTheSeatHas) {
    AresAddress = Address(kJsonPath);
    struct Case {
        const char* what;
        QByteArray seat;
        const char* street;
    };
    // A seat with no street name still gives a space before the number (" 45"). An empty seat
    // gives an empty street. Odd numbers are written as they came: 12.5, -7, and 4.8e61 as
    // "4.8e+61".
    const Case kCases[] = {
        {"street and house", "\"nazevUlice\":\"Palackého\",\"cisloDomovni\":12", "Palackého 12"},
        {"street, house and number on the street",
         "\"nazevUlice\":\"Palackého\",\"cisloDomovni\":12,\"cisloOrientacni\":3", "Palackého 12/3"},
        {"a village without streets", "\"nazevObce\":\"Lhota\",\"cisloDomovni\":45", " 45"},
        {"street without number", "\"nazevUlice\":\"Na Výsluní\"", "Na Výsluní"},
        {"nothing", "", ""},
        // Numbers no register writes are shown as they came, never cut or wrapped to other digits.
        {"a house number with a fraction", "\"nazevUlice\":\"Palackého\",\"cisloDomovni\":12.5",
         "Palackého 12.5"},
        {"a house number past every whole number", "\"nazevUlice\":\"Palackého\",\"cisloDomovni\":4.8e61",
         "Palackého 4.8e+61"},
        {"a negative house number", "\"nazevUlice\":\"Palackého\",\"cisloDomovni\":-7", "Palackého -7"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // No VAT key is sent, so each case also checks that DIC is left empty.
        server_.SetReply(JsonReply(JsonFirm(c.seat, "")));
        TAres ares;
        ASSERT_TRUE(ares.AresLookup("25596641"));
        EXPECT_EQ(ares.Street, QString::fromUtf8(c.street));
        EXPECT_TRUE(ares.DIC.isEmpty());
    }
}

TEST_F(AresTest, ARegisterThatMovedIsFollowedToItsNewAddress) {
    AresAddress = Address("/stare/");
    // Only the old path answers 301. Every other path gets the JSON reply set just below, so
    // success at the end shows the Location header was followed.
    server_.SetReplyFor("/stare/25596641",
                        "HTTP/1.1 301 Moved Permanently\r\nLocation: " + Address(kJsonPath).toLatin1() +
                            "25596641\r\nContent-Length: 0\r\n\r\n");
    server_.SetReply(JsonReply(JsonFirm(kJsonSeat)));
    TAres ares;
    ASSERT_TRUE(ares.AresLookup("25596641"));
    EXPECT_EQ(ares.Town, QString::fromUtf8("Hradec Králové"));
}

TEST_F(AresTest, TheStreetIsBuiltFromWhatTheAddressHas) {
    struct Case {
        const char* what;
        QByteArray address;
        const char* street;
    };
    // Without a house number, the address number (7b) is used. Without either number, only the
    // street name remains.
    const Case kCases[] = {
        {"street and house",
         "<dtt:Nazev_ulice>Palackého</dtt:Nazev_ulice><dtt:Cislo_domovni>12</dtt:Cislo_domovni>",
         "Palackého 12"},
        {"street and address number only",
         "<dtt:Nazev_ulice>Palackého</dtt:Nazev_ulice><dtt:Cislo_do_adresy>7b</dtt:Cislo_do_adresy>",
         "Palackého 7b"},
        {"a village without streets", "<dtt:Cislo_domovni>45</dtt:Cislo_domovni>", " 45"},
        {"street without number", "<dtt:Nazev_ulice>Na Výsluní</dtt:Nazev_ulice>", "Na Výsluní"},
        {"nothing", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        server_.SetBody(Reply(c.address));
        TAres ares;
        ASSERT_TRUE(ares.AresLookup("25596641"));
        EXPECT_EQ(ares.Street, QString::fromUtf8(c.street));
    }
}

TEST_F(AresTest, FailuresCarryTheirOwnSentence) {
    // The XML cases are wrapped in a plain 200 response that has no Content-Type header.
    const auto ok = [](const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // kAresUnreadable and kAresNotFound take the IČ as their argument. kAresUnreachable takes
    // none.
    const QString unreadable = QString::fromUtf8(kAresUnreadable).arg("25596641");
    const QString unreachable = QString::fromUtf8(kAresUnreachable);
    struct Case {
        const char* path;
        const char* what;
        QByteArray reply;
        QString error;
    };
    // A 404 counts as not found. JSON that is broken, is not an object, or names no firm counts as
    // unreadable. Server errors, a connection closed without reply, and a body shorter than its
    // Content-Length of 900 count as unreachable.
    const Case kCases[] = {
        {kJsonPath, "unknown IČ",
         JsonReply("{\"kod\":\"NENALEZENO\",\"popis\":\"Ekonomický subjekt nenalezen.\"}", "404 Not Found"),
         QString::fromUtf8(kAresNotFound).arg("25596641")},
        {kJsonPath, "malformed JSON", JsonReply("{\"ico\":\"25596641\",\"obchodniJmeno\":"), unreadable},
        {kJsonPath, "not an object", JsonReply("[]"), unreadable},
        {kJsonPath, "no firm in it", JsonReply("{\"kod\":\"CHYBA\"}"), unreadable},
        {kJsonPath, "JSON server error", JsonReply("{}", "500 Internal Server Error"), unreachable},
        {kJsonPath, "closed at once", "", unreachable},
        {kXmlQueryPath, "count 0", ok(Reply("", "", "0")), QString::fromUtf8(kAresNotFound).arg("25596641")},
        {kXmlQueryPath, "not XML", ok("no answer"), unreadable},
        {kXmlQueryPath, "broken XML", ok("<a><are:Odpoved></a>"), unreadable},
        {kXmlQueryPath, "no answer element",
         ok("<?xml version=\"1.0\"?><are:Ares_odpovedi><are:Jina/></are:Ares_odpovedi>"), unreadable},
        {kXmlQueryPath, "no count",
         ok("<are:Ares_odpovedi><are:Odpoved><are:Zaznam/></are:Odpoved></are:Ares_odpovedi>"), unreadable},
        {kXmlQueryPath, "count without record",
         ok("<are:Ares_odpovedi><are:Odpoved><are:Pocet_zaznamu>1</are:Pocet_zaznamu></are:Odpoved>"
            "</are:Ares_odpovedi>"),
         unreadable},
        {kXmlQueryPath, "cut short",
         "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n<?xml version=\"1.0\"?><are:A>", unreachable},
        {kXmlQueryPath, "server error", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
         unreachable},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own path, and a fresh TAres makes sure no earlier result is carried
        // over.
        AresAddress = Address(c.path);
        server_.SetReply(c.reply);
        TAres ares;
        EXPECT_FALSE(ares.AresLookup("25596641"));
        EXPECT_EQ(ares.Error, c.error);
    }
    // A register that never answers is given up after the look-up's time.
    AresHttpOptions.totalMs = 200;
    server_.SetSilent(true);
    TAres ares;
    EXPECT_FALSE(ares.AresLookup("25596641"));
    EXPECT_EQ(ares.Error, unreachable);
}

TEST_F(AresTest, AnUnreachableRegisterAndAnIcoThatIsNoNumber) {
    // Nobody listens on the port of a server that has gone.
    {
        TLoopbackHttpServer gone;
        // The address is taken while the server still exists. Once the scope ends, nothing listens
        // on that port.
        AresAddress = QString::fromLatin1("http://" + gone.HostAndPort() + "/");
    }
    TAres ares;
    EXPECT_FALSE(ares.AresLookup("25596641"));
    EXPECT_EQ(ares.Error, QString::fromUtf8(kAresUnreachable));

    // Only digits ever reach the register's query.
    AresAddress = Address(kXmlQueryPath);
    server_.SetBody(Reply(kFullAddress));
    // Inputs containing non-digits, or only blanks, fail with the unreadable sentence. The
    // expected text is built with AresIco from the same input, so the test does not fix what
    // AresIco returns.
    for (const char* ico : {"1234&x=1", "12 34#", "", "   "}) {
        SCOPED_TRACE(ico);
        TAres other;
        EXPECT_FALSE(other.AresLookup(QString::fromLatin1(ico)));
        EXPECT_EQ(other.Error, QString::fromUtf8(kAresUnreadable).arg(AresIco(QString::fromLatin1(ico))));
    }
    // The server's request list stays empty, so none of these inputs ever reached the register.
    EXPECT_TRUE(server_.Requests().isEmpty());
}

namespace {

// The five edits of an address card that the register touches, and one it must never touch.
struct TCardEdits {
    // There are seven edits, but phone is left out of Fields, so the register code never gets it.
    // Values and Set cover six edits in the order name, street, postal code, town, IČ, phone, and
    // leave out dic.
    QLineEdit name, street, postalCode, town, ico, phone, dic;
    TRegisterCardFields Fields() { return {&name, &street, &postalCode, &town, &ico, &dic}; }
    QStringList Values() const {
        return {name.text(), street.text(), postalCode.text(), town.text(), ico.text(), phone.text()};
    }
    void Set(const QStringList& values) {
        QLineEdit* edits[] = {&name, &street, &postalCode, &town, &ico, &phone};
        // The loop reads six values, so values must hold at least six entries.
        for (int i = 0; i < 6; ++i) edits[i]->setText(values[i]);
    }
};

// These are the four address values the XML reply with kFullAddress produces. The street has no
// "/48a" in this form.
const QStringList kRegisterValues = {QString::fromUtf8("Elektro Novák s.r.o."),
                                     QString::fromUtf8("Gočárova třída 1754"), "50002",
                                     QString::fromUtf8("Hradec Králové")};

}  // namespace

// First the IČ is empty: the user is told kAresNeedsIco and no request is sent. Then a card
// holding only the IČ and the phone is filled without any question.
TEST_F(AresTest, TheRegisterButtonAsksForAnIcoAndFillsAnEmptyCard) {
    server_.SetBody(Reply(kFullAddress));
    TCardEdits card;
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(QString::fromUtf8(kAresNeedsIco));
        CheckAddressInRegister(card.Fields());
    }
    EXPECT_TRUE(server_.Requests().isEmpty());

    card.Set({"", "", "", "", "25596641", "495 000 111"});
    TScriptedDialogs dialogs;
    CheckAddressInRegister(card.Fields());
    // The four register values fill the empty fields, and the IČ and phone stay as typed.
    EXPECT_EQ(card.Values(), (kRegisterValues + QStringList{"25596641", "495 000 111"}));
}

// An empty card takes the VAT number along with the rest. A filled card is only compared:
// confirming it replaces the name but leaves dic unchanged.
TEST_F(AresTest, AnEmptyCardTakesTheVatNumberTooAndAVerificationNever) {
    AresAddress = Address(kJsonPath);
    server_.SetReply(JsonReply(JsonFirm(kJsonSeat)));
    TCardEdits card;
    card.ico.setText("25596641");
    {
        TScriptedDialogs dialogs;
        CheckAddressInRegister(card.Fields());
    }
    EXPECT_EQ(card.name.text(), QString::fromUtf8("Elektro Novák s.r.o."));
    EXPECT_EQ(card.dic.text(), "CZ25596641");
    // A filled card is only compared; its VAT number stays whatever it holds.
    card.dic.setText("CZ1");
    card.name.setText("Jiná firma");
    // This confirms the verification window that opens because the name differs from the
    // register's.
    OnNextModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnAno")->click(); });
    TScriptedDialogs dialogs;
    CheckAddressInRegister(card.Fields());
    EXPECT_EQ(card.name.text(), QString::fromUtf8("Elektro Novák s.r.o."));
    EXPECT_EQ(card.dic.text(), "CZ1");
}

// Even after the not-found message, the card shows the IČ, although the card started out empty.
TEST_F(AresTest, AFirmTheRegisterDoesNotKnowLeavesOnlyTheIcoOnTheCard) {
    server_.SetBody(Reply("", "", "0"));
    TCardEdits card;
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(
        QString::fromUtf8(kAresCannotLoad).arg(QString::fromUtf8(kAresNotFound).arg("25596641")));
    FillCardFromRegister(card.Fields(), "25596641");
    EXPECT_EQ(card.Values(), (QStringList{"", "", "", "", "25596641", ""}));
}

TEST_F(AresTest, VerifyingAFilledCard) {
    server_.SetBody(Reply(kFullAddress));
    // The name differs from the register's only in letter case and the postal code only by a blank
    // ("500 02" against "50002"). Street and town match.
    const QStringList filled = {QString::fromUtf8("ELEKTRO NOVÁK s.r.o."),
                                QString::fromUtf8("Gočárova třída 1754"),
                                "500 02",
                                QString::fromUtf8("Hradec Králové"),
                                "25596641",
                                "495 000 111"};
    struct Case {
        const char* what;
        const char* button;
        QStringList after;
    };
    const Case kCases[] = {
        // "Ano" takes exactly the four address values; the IČ and the phone stay.
        {"yes", "btnAno", kRegisterValues + QStringList{"25596641", "495 000 111"}},
        {"no", "btnNe", filled},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TCardEdits card;
        card.Set(filled);
        QStringList differing;
        // This runs when the verification window opens. It collects the register's value of every
        // row the window marks as differing.
        OnNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<TfrmAresOvereni*>(modal);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->lblInfo->text(), QString::fromUtf8("Výsledek ověření IČ 25596641"));
            // A difference only in letter case is a difference.
            for (int row = 0; row < 4; ++row)
                if (window->Differs(row)) differing << window->lblAres[row]->text();
            // A differing row (the name) is shown in bold, and a matching row (the street) is not.
            EXPECT_TRUE(window->lblAres[0]->font().bold());
            EXPECT_FALSE(window->lblAres[1]->font().bold());
            window->findChild<QPushButton*>(c.button)->click();
        });
        TScriptedDialogs dialogs;
        CheckAddressInRegister(card.Fields());
        // Exactly the name and postal code rows differ, so letter case and blanks both count as
        // differences.
        EXPECT_EQ(differing, (QStringList{kRegisterValues[0], "50002"}));
        EXPECT_EQ(card.Values(), c.after);
    }

    // A card that matches is told so and stays as it is.
    TCardEdits card;
    // A card already equal to the register shows kAresMatches with no verification window, and
    // stays unchanged.
    card.Set(kRegisterValues + QStringList{"25596641", "495 000 111"});
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kAresMatches));
    CheckAddressInRegister(card.Fields());
    EXPECT_EQ(card.Values(), (kRegisterValues + QStringList{"25596641", "495 000 111"}));
}

TEST_F(AresTest, AVerificationThatCannotReachTheRegisterChangesNothing) {
    // An HTTP 500 is reported inside kAresCannotLoad as unreachable, and the filled card is left
    // exactly as it was.
    server_.SetReply("HTTP/1.1 500 Error\r\nContent-Length: 0\r\n\r\n");
    TCardEdits card;
    const QStringList filled = {"Firma", "Ulice 1", "11000", "Praha 1", "25596641", ""};
    card.Set(filled);
    TScriptedDialogs dialogs;
    dialogs.ExpectInformation(QString::fromUtf8(kAresCannotLoad).arg(QString::fromUtf8(kAresUnreachable)));
    CheckAddressInRegister(card.Fields());
    EXPECT_EQ(card.Values(), filled);
}

// A register that does not answer: the card stays usable while the look-up waits, and the working
// window's interrupt label ends the wait at once, without sitting out the time-out.
TEST_F(AresTest, ALookupThatGetsNoAnswerDoesNotHoldTheCardAndCanBeStopped) {
    // AresHttpGet is replaced for this test and put back only after the replacement has returned.
    const auto saved = AresHttpGet;
    auto ended = std::make_shared<std::promise<void>>();
    // This is static so that the capture-less lambda queued onto the application object can call
    // it.
    static std::function<void()> whileWaiting;
    AresHttpGet = [ended](const QString&, const THttpOptions& options) {
        // The check is queued onto the event loop, so it runs while the look-up is still waiting.
        // This is what shows the card stays usable during the wait.
        QMetaObject::invokeMethod(
            qApp, [] { whileWaiting(); }, Qt::QueuedConnection);
        // The answer that does not come: only a stop ends the wait.
        while (!options.stop || !options.stop->load()) std::this_thread::yield();
        // The promise tells the test that the waiting function has returned before AresHttpGet is
        // put back.
        ended->set_value();
        return THttpAnswer{};
    };
    TCardEdits card;
    bool interruptShown = false;
    whileWaiting = [&] {
        TfrmWorking* working = TfrmWorking::Instance();
        // This records whether the working window and its interrupt label were showing during the
        // wait.
        interruptShown = working->isVisible() && working->lblPrerusit->isVisible();
        // Typing into the street edit during the wait shows the card still takes input. The check
        // at the end confirms the interrupted fill left this text in place.
        QTest::keyClicks(&card.street, "Typed meanwhile");
        // Clicking the interrupt label is expected to set options.stop, which ends the spin loop
        // above.
        QTest::mouseClick(working->lblPrerusit, Qt::LeftButton);
    };
    {
        TScriptedDialogs dialogs;
        dialogs.ExpectInformation(
            QString::fromUtf8(kAresCannotLoad).arg(QString::fromUtf8(kAresInterrupted)));
        FillCardFromRegister(card.Fields(), "25596641");
    }
    // The test waits for the replaced function to finish before restoring the saved one.
    ended->get_future().wait();
    AresHttpGet = saved;
    EXPECT_TRUE(interruptShown);
    EXPECT_EQ(card.street.text(), "Typed meanwhile");
    EXPECT_EQ(card.ico.text(), "25596641");
    // Once the look-up has ended, the working window is hidden again.
    EXPECT_FALSE(TfrmWorking::Instance()->isVisible());
}
