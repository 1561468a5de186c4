#include "platform/shell/HttpGet.h"

#include <curl/curl.h>

#include <memory>

#include "platform/files/SharedLibrary.h"

namespace {

// The functions of libcurl the look-up calls, taken from the library when the first look-up is
// made; null when it cannot be loaded, and a look-up then gets no answer, as with no network.
struct TCurlFunctions {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
};

const TCurlFunctions* Curl() {
    static TSharedLibrary library(VN_LIBCURL_SONAME);
    return LoadFunctions<TCurlFunctions>(library, [](TSharedLibrary& lib, TCurlFunctions& f) {
        const bool all =
            lib.Bind(f.global_init, "curl_global_init") && lib.Bind(f.easy_init, "curl_easy_init") &&
            lib.Bind(f.easy_setopt, "curl_easy_setopt") && lib.Bind(f.easy_perform, "curl_easy_perform") &&
            lib.Bind(f.easy_getinfo, "curl_easy_getinfo") && lib.Bind(f.easy_cleanup, "curl_easy_cleanup");
        if (!all) return false;
        f.global_init(CURL_GLOBAL_DEFAULT);
        return true;
    });
}

// An answer bigger than this is no answer of a register look-up; stopping keeps a broken server
// from filling the memory.
constexpr size_t kMaxBody = 16 * 1024 * 1024;

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<QByteArray*>(user);
    const size_t bytes = size * count;
    // Answering fewer bytes than given makes curl stop with an error.
    if (static_cast<size_t>(body->size()) + bytes > kMaxBody) return 0;
    body->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// curl asks this about once a second and at every piece of the transfer; an answer other than 0
// ends the transfer with an error.
int StopRequested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

struct TCurlDeleter {
    void operator()(CURL* handle) const { Curl()->easy_cleanup(handle); }
};

}  // namespace

THttpAnswer HttpGetAnswer(const QString& url, const THttpOptions& options) {
    THttpAnswer answer;
    const TCurlFunctions* lib = Curl();
    if (!lib) return answer;
    const std::unique_ptr<CURL, TCurlDeleter> curl(lib->easy_init());
    if (!curl) return answer;
    const QByteArray address = url.toUtf8();
    QByteArray received;
    lib->easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    lib->easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    lib->easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendBody);
    lib->easy_setopt(curl.get(), CURLOPT_WRITEDATA, &received);
    lib->easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectMs));
    lib->easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalMs));
    // Only web addresses: a URL, or a redirect, must not reach a local file or another protocol.
    lib->easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    lib->easy_setopt(curl.get(), CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    // Signals would interrupt the program's own thread; time-outs work without them.
    lib->easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    if (options.stop) {
        if (options.stop->load()) return answer;
        lib->easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        lib->easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, StopRequested);
        lib->easy_setopt(curl.get(), CURLOPT_XFERINFODATA,
                         const_cast<std::atomic<bool>*>(options.stop.get()));
    }
    if (lib->easy_perform(curl.get()) != CURLE_OK) return answer;
    long status = 0;
    lib->easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // A redirect that was not followed is no answer to the question asked.
    if (status >= 300 && status <= 399) return answer;
    answer.Answered = true;
    answer.Status = status;
    answer.Body = received;
    return answer;
}

bool HttpGet(const QString& url, QByteArray& body, const THttpOptions& options) {
    THttpAnswer answer = HttpGetAnswer(url, options);
    body.clear();
    if (!answer.Answered || answer.Status < 200 || answer.Status > 299) return false;
    body = answer.Body;
    return true;
}
