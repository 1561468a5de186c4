/*
 * Checks HttpGet and HttpGetAnswer against a loopback server whose replies each test scripts.
 * HttpGet returns true, together with the body, only for a whole successful answer, and it empties
 * the output otherwise. HttpGetAnswer returns Answered, Status and Body, and it reports error
 * statuses as answers. The option lists passed in braces decide whether redirects are followed and
 * how long a silent server is waited for. A shared stop flag ends a get before it is answered.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/LoopbackHttpServer.h"
#include "platform/shell/HttpGet.h"

namespace {

// HostAndPort gives bytes, so they are read as Latin-1 into the URL.
QString UrlOf(const TLoopbackHttpServer& server, const char* target) {
    return QString::fromLatin1("http://" + server.HostAndPort() + target);
}

}  // namespace

TEST(HttpGet, AWholeAnswerIsTheBodyAndTheTargetIsSentAsGiven) {
    TLoopbackHttpServer server;
    const QByteArray body = "<?xml version=\"1.0\"?><a>Čáslav</a>";
    server.SetBody(body);
    QByteArray got;
    // The query string reaches the server unchanged, in exactly one request.
    ASSERT_TRUE(HttpGet(UrlOf(server, "/cgi-bin/x.cgi?ico=123"), got));
    EXPECT_EQ(got, body);
    ASSERT_EQ(server.Requests().size(), 1);
    EXPECT_EQ(server.Requests()[0], "/cgi-bin/x.cgi?ico=123");
}

TEST(HttpGet, AnythingShortOfAWholeSuccessfulAnswerIsAFailureWithNoBody) {
    struct Case {
        const char* what;
        QByteArray reply;
    };
    // The 404, 500 and 302 replies fail here even though HttpGetAnswer reports them as answers.
    const Case kCases[] = {
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n<a>only a part"},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n"},
        {"no HTTP at all", "garbage"},
        {"closed at once", ""},
    };
    TLoopbackHttpServer server;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        server.SetReply(c.reply);
        // The "stale" preset shows that a failure clears the output rather than leaving it as it
        // was.
        QByteArray got = "stale";
        EXPECT_FALSE(HttpGet(UrlOf(server, "/"), got));
        EXPECT_TRUE(got.isEmpty());
    }
}

TEST(HttpGet, NoServerAndOtherSchemesFail) {
    QByteArray got;
    // A port on the loopback that nobody listens on: the server is made and gone again.
    QString deadUrl;
    {
        // The server is destroyed at the end of the block, so nothing listens on its port any
        // more.
        TLoopbackHttpServer server;
        deadUrl = UrlOf(server, "/");
    }
    EXPECT_FALSE(HttpGet(deadUrl, got, {2000, 5000}));
    // A file: URL fails even though the file may exist.
    EXPECT_FALSE(HttpGet("file:///etc/hostname", got));
    EXPECT_TRUE(got.isEmpty());
}

TEST(HttpGet, RedirectsAreFollowedOnlyWhenAskedAndOnlyToWebAddresses) {
    TLoopbackHttpServer server;
    const QByteArray there = "http://" + server.HostAndPort() + "/nove/123";
    server.SetReplyFor("/stare/123", "HTTP/1.1 301 Moved Permanently\r\nLocation: " + there +
                                         "\r\nContent-Length: 0\r\n\r\n");
    // A redirect to a file: address is refused even when redirects are followed.
    server.SetReplyFor("/jinam",
                       "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
    server.SetBody("{\"ico\":\"123\"}", "application/json");
    // With {2000, 5000, 3} the 301 is followed to /nove/123, and the server logs both paths.
    const THttpAnswer followed = HttpGetAnswer(UrlOf(server, "/stare/123"), {2000, 5000, 3});
    EXPECT_TRUE(followed.Answered);
    EXPECT_EQ(followed.Status, 200);
    EXPECT_EQ(followed.Body, "{\"ico\":\"123\"}");
    EXPECT_EQ(server.Requests(), (QList<QByteArray>{"/stare/123", "/nove/123"}));
    // With the default options the same 301 is not an answer.
    EXPECT_FALSE(HttpGetAnswer(UrlOf(server, "/stare/123")).Answered);
    EXPECT_FALSE(HttpGetAnswer(UrlOf(server, "/jinam"), {2000, 5000, 3}).Answered);
}

TEST(HttpGet, AnErrorStatusIsAnAnswerWithItsStatusAndAServerThatKeepsSilentTimesOut) {
    TLoopbackHttpServer server;
    server.SetReply(
        "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    const THttpAnswer missing = HttpGetAnswer(UrlOf(server, "/x"));
    EXPECT_TRUE(missing.Answered);
    EXPECT_EQ(missing.Status, 404);
    // Once silent, the server never replies; with {2000, 200, 0} the get gives up without an
    // answer.
    server.SetSilent(true);
    EXPECT_FALSE(HttpGetAnswer(UrlOf(server, "/x"), {2000, 200, 0}).Answered);
}

// A register that does not answer holds only the thread that asks, and only until it is told to
// stop: the GET then ends without an answer, long before its time-out.
TEST(HttpGet, AGetToldToStopEndsWithoutAnAnswer) {
    TLoopbackHttpServer server;
    server.SetSilent(true);
    // The flag is shared through a shared_ptr to an atomic, so both threads see the store.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    THttpOptions options;
    options.stop = stop;
    std::promise<void> asked;
    THttpAnswer answer;
    std::thread getter([&] {
        asked.set_value();
        answer = HttpGetAnswer(UrlOf(server, "/"), options);
    });
    // The promise only ensures the thread has started; the stop may come before or during the
    // request.
    asked.get_future().wait();
    stop->store(true);
    getter.join();
    EXPECT_FALSE(answer.Answered);
    EXPECT_TRUE(answer.Body.isEmpty());
    // Told before it starts, it does not ask at all.
    EXPECT_FALSE(HttpGetAnswer(UrlOf(server, "/neni"), options).Answered);
}
