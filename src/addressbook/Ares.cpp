#include "addressbook/Ares.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QTimer>
#include <cmath>
#include <optional>
#include <thread>

#include "core/Session.h"
#include "platform/xml/XXmlDom.h"

QString AresAddress = QString::fromLatin1(kAresDefaultAddress);

// The register answers within seconds; a look-up that hangs longer than this blocks the user for
// nothing. The register has moved before: a redirect to its new place is followed.
THttpOptions AresHttpOptions{10000, 30000, 5};

std::function<THttpAnswer(const QString& url, const THttpOptions& options)> AresHttpGet = HttpGetAnswer;

namespace {

// The register's answer for an IČ it does not know.
constexpr long kHttpNotFound = 404;

// Only an IČ made of digits is sent: anything else cannot be an IČ, and sending it as it stands
// would let the text reach the address unchecked.
bool SendableIco(const QString& ico) {
    if (ico.isEmpty()) return false;
    for (const QChar c : ico)
        if (c < u'0' || c > u'9') return false;
    return true;
}

TXmlDNode* Child(const TXmlDNode* node, const char* name) {
    return node ? node->FindChild(QString::fromLatin1(name)) : nullptr;
}

// Past this a double no longer holds every whole number, so digits printed from it would be made up.
constexpr double kExactWholeNumbers = 9007199254740992.0;  // 2^53

// House numbers and postal codes come as numbers, other values as texts; the card wants text. A
// number that is no plain whole number (a fraction, or past what a double holds exactly) is shown as
// the answer has it rather than cut to a whole number the register never sent.
QString Text(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (!value.isDouble()) return {};
    const double number = value.toDouble();
    if (std::abs(number) <= kExactWholeNumbers && std::trunc(number) == number)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// The number of a building as Czech addresses write it: the house number, and after a slash the
// number on the street with its letter ("1754/48a").
QString HouseNumber(const QJsonObject& seat) {
    QString number = Text(seat.value("cisloDomovni"));
    const QString onStreet = Text(seat.value("cisloOrientacni")) + Text(seat.value("cisloOrientacniPismeno"));
    if (!onStreet.isEmpty()) number = number.isEmpty() ? onStreet : number + u'/' + onStreet;
    return number;
}

// What a look-up's thread and the window share. The thread may outlive a wait the user stopped, so
// it holds its own share; `loop` is touched on the window's thread only.
struct TPendingGet {
    THttpAnswer answer;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// How often the wait looks at the cancel flag, which a click on the working window sets.
constexpr int kCancelCheckMs = 100;

// The GET on a thread of its own while the window's events go on: the window is painted, and the
// user may stop the wait instead of sitting out the time-out. Nothing when stopped.
std::optional<THttpAnswer> GetWithoutHoldingTheWindow(const QString& url) {
    auto pending = std::make_shared<TPendingGet>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    THttpOptions options = AresHttpOptions;
    options.stop = stop;
    std::thread([pending, url, options, get = AresHttpGet] {
        THttpAnswer answer = get(url, options);
        // The answer is handed over on the window's thread, so the two never touch it at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, answer = std::move(answer)] {
                pending->answer = answer;
                pending->done = true;
                if (pending->loop) pending->loop->quit();
            },
            Qt::QueuedConnection);
    }).detach();
    Session().WorkingCancelled = false;
    QEventLoop loop;
    pending->loop = &loop;
    QTimer cancelCheck;
    QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&loop] {
        if (Session().WorkingCancelled) loop.quit();
    });
    cancelCheck.start(kCancelCheckMs);
    if (!pending->done) loop.exec();
    pending->loop = nullptr;
    Session().WorkingCancelled = false;
    if (pending->done) return pending->answer;
    // The thread ends by itself within a moment; its answer, should one still come, goes nowhere.
    stop->store(true);
    return std::nullopt;
}

}  // namespace

QString AresIco(const QString& ico) {
    QString plain = ico;
    plain.remove(u' ');
    return plain;
}

bool TAres::AresLookup(const QString& ico) {
    const QString plain = AresIco(ico);
    Error = QString::fromUtf8(kAresUnreadable).arg(plain);
    if (!SendableIco(plain)) return false;
    const std::optional<THttpAnswer> got = GetWithoutHoldingTheWindow(AresAddress + plain);
    if (!got) {
        Error = QString::fromUtf8(kAresInterrupted);
        return false;
    }
    const THttpAnswer& answer = *got;
    if (!answer.Answered) {
        Error = QString::fromUtf8(kAresUnreachable);
        return false;
    }
    if (answer.Status == kHttpNotFound) {
        Error = QString::fromUtf8(kAresNotFound).arg(plain);
        return false;
    }
    // Any other refusal (an overloaded or broken register) is the register out of reach.
    if (answer.Status < 200 || answer.Status > 299) {
        Error = QString::fromUtf8(kAresUnreachable);
        return false;
    }
    return ReadReply(answer.Body, plain);
}

bool TAres::ReadReply(const QByteArray& reply, const QString& ico) {
    Error = QString::fromUtf8(kAresUnreadable).arg(ico);
    const bool read = reply.trimmed().startsWith('<') ? ReadXmlReply(reply, ico) : ReadJsonReply(reply);
    if (read) Error.clear();
    return read;
}

bool TAres::ReadJsonReply(const QByteArray& reply) {
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject firm = document.object();
    // An answer without the firm's number is no record of a firm.
    if (Text(firm.value("ico")).isEmpty()) return false;
    Name = Text(firm.value("obchodniJmeno"));
    ICO = Text(firm.value("ico"));
    DIC = Text(firm.value("dic"));
    const QJsonObject seat = firm.value("sidlo").toObject();
    Street = Text(seat.value("nazevUlice"));
    // A house without a street still gets its number, after a blank like any other.
    const QString number = HouseNumber(seat);
    if (!number.isEmpty()) Street += u' ' + number;
    PostalCode = Text(seat.value("psc"));
    Town = Text(seat.value("nazevObce"));
    return true;
}

bool TAres::ReadXmlReply(const QByteArray& reply, const QString& ico) {
    // The reply is read as the UTF-8 it is sent in, so every Czech letter of a name arrives whole.
    try {
        const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
        QBuffer buffer;
        buffer.setData(reply);
        buffer.open(QIODevice::ReadOnly);
        document->LoadFromStream(buffer);
        TXmlDNode* answer = Child(document->DocumentElement(), "are:Odpoved");
        TXmlDNode* count = Child(answer, "are:Pocet_zaznamu");
        if (!count) return false;
        if (count->GetText() == u"0") {
            Error = QString::fromUtf8(kAresNotFound).arg(ico);
            return false;
        }
        TXmlDNode* record = Child(answer, "are:Zaznam");
        if (!record) return false;
        if (TXmlDNode* name = Child(record, "are:Obchodni_firma")) Name = name->GetText();
        if (TXmlDNode* number = Child(record, "are:ICO")) ICO = number->GetText();
        if (TXmlDNode* address = Child(Child(record, "are:Identifikace"), "are:Adresa_ARES")) {
            if (TXmlDNode* street = Child(address, "dtt:Nazev_ulice")) Street = street->GetText();
            // A house without a street still gets its number, after a blank like any other.
            TXmlDNode* house = Child(address, "dtt:Cislo_domovni");
            if (!house) house = Child(address, "dtt:Cislo_do_adresy");
            if (house) Street += u' ' + house->GetText();
            if (TXmlDNode* code = Child(address, "dtt:PSC")) PostalCode = code->GetText();
            if (TXmlDNode* town = Child(address, "dtt:Nazev_obce")) Town = town->GetText();
        }
    } catch (const std::exception&) {
        // A reply that is no readable XML is a failed look-up like any other.
        return false;
    }
    return true;
}
