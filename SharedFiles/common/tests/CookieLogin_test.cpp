// A log-in flow against a loopback HTTP site. The client is libcurl with its own cookie
// engine off: it sends the Cookie header the store gives for each request and hands the
// raw response headers back to the store. The site checks the Cookie header of every
// request against its script.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CookieManager.h"
#include "UriFactory.h"
#include "Uri.h"
#include "XTag.h"

namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request of the script: the host and path expected, the Cookie header expected
// (nothing: no Cookie header at all) and the headers of the answer.
struct Exchange {
    std::string host;
    std::string path;
    std::optional<std::string> cookie;
    HeaderList answer;
};

// A site on 127.0.0.1 that plays a script of exchanges in order; stopped when it goes.
class ScriptedSite {
public:
    explicit ScriptedSite(std::vector<Exchange> script) : m_script(std::move(script))
    {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& answer) {
            serve(request, answer);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port > 0) {
            // The socket listens from the bind on; requests wait until the loop runs.
            m_thread = std::thread([this] {
                m_server.listen_after_bind();
                m_loopEnded = true;
            });
        }
    }
    ~ScriptedSite()
    {
        // stop() only ends a loop that has started.
        while (m_thread.joinable() && !m_server.is_running() && !m_loopEnded) {
            std::this_thread::yield();
        }
        m_server.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    ScriptedSite(const ScriptedSite&) = delete;
    ScriptedSite& operator=(const ScriptedSite&) = delete;

    int port() const { return m_port; }
    std::vector<std::string> problems() const
    {
        std::lock_guard lock(m_lock);
        return m_problems;
    }

private:
    void serve(const httplib::Request& request, httplib::Response& answer)
    {
        std::lock_guard lock(m_lock);
        const std::size_t index = m_next++;
        if (index >= m_script.size()) {
            m_problems.push_back("unexpected request " + request.path);
            answer.status = 500;
            return;
        }
        const Exchange& step = m_script[index];
        const std::string host = request.get_header_value("Host");
        const std::string where = step.host + ":" + std::to_string(m_port);
        const std::optional<std::string> cookie =
            request.has_header("Cookie") ? std::optional(request.get_header_value("Cookie")) : std::nullopt;
        bool ok = true;
        if (host != where || request.path != step.path) {
            m_problems.push_back("step " + std::to_string(index) + ": asked for " + host + request.path);
            ok = false;
        }
        if (cookie != step.cookie) {
            m_problems.push_back("step " + std::to_string(index) + " " + step.path + ": Cookie " +
                                 (cookie ? "\"" + *cookie + "\"" : "missing") + ", expected " +
                                 (step.cookie ? "\"" + *step.cookie + "\"" : "none"));
            ok = false;
        }
        for (const auto& [name, value] : step.answer) {
            answer.set_header(name, value);
        }
        answer.status = ok ? 200 : 412;
        answer.set_content("<html></html>", "text/html");
    }

    std::vector<Exchange> m_script;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    std::atomic<bool> m_loopEnded{false};
    mutable std::mutex m_lock;
    std::size_t m_next = 0;
    std::vector<std::string> m_problems;
};

std::size_t collectHeaders(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::size_t dropBody(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

struct Fetched {
    long status = 0;
    std::string headers;
};

// GET with the given Cookie header line (none when empty); the site's names all lead to
// 127.0.0.1. No cookie file is set, so curl neither keeps nor sends cookies itself.
Fetched fetch(const std::string& url, const std::string& cookieLine, int port)
{
    Fetched fetched;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* resolve = nullptr;
    for (const char* name : {"www.site.test", "shop.site.test", "evilsite.test"}) {
        resolve = curl_slist_append(resolve, (std::string(name) + ":" + std::to_string(port) + ":127.0.0.1").c_str());
    }
    curl_slist* headers = cookieLine.empty() ? nullptr : curl_slist_append(nullptr, cookieLine.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, collectHeaders);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &fetched.headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, dropBody);
    if (curl_easy_perform(curl.get()) == CURLE_OK) {
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &fetched.status);
    }
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    return fetched;
}

// Installs a store for the URIs and puts the previous one back.
class InstalledStore {
public:
    explicit InstalledStore(std::shared_ptr<CookieStore> store) : m_previous(SetCookieStore(std::move(store))) {}
    ~InstalledStore() { SetCookieStore(m_previous); }
    InstalledStore(const InstalledStore&) = delete;
    InstalledStore& operator=(const InstalledStore&) = delete;

private:
    std::shared_ptr<CookieStore> m_previous;
};

}  // namespace

TEST(CookieLogin, LoopbackSiteSeesTheCookiesOfEachStep)
{
    const std::string rfcSession = "$Version=\"1\"; session=\"s2\"; $Path=\"/\"";
    const std::vector<Exchange> script = {
        // The home page sets Netscape cookies: a session, a lasting one, an expired one, one for
        // the whole domain, one for a foreign domain and one for a look-alike (both refused),
        // and a secure one (never sent over http).
        {"www.site.test", "/index.htm", std::nullopt,
         {{"Set-Cookie", "session=s1; path=/"},
          {"Set-Cookie", "theme=blue; path=/; expires=Wed, 01 Jan 2098 00:00:00 GMT"},
          {"Set-Cookie", "stale=x; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT"},
          {"Set-Cookie", "wide=1; domain=.site.test; path=/"},
          {"Set-Cookie", "foreign=1; domain=evilsite.test; path=/"},
          {"Set-Cookie", "lookalike=1; domain=ite.test; path=/"},
          {"Set-Cookie", "hidden=1; path=/; secure"}}},
        // The log-in answers with RFC 2109 cookies: a new session and the user below /app.
        {"www.site.test", "/login.htm", "wide=1; theme=blue; session=s1",
         {{"Set-Cookie", "session=s2; Version=1; Path=/"},
          {"Set-Cookie", "user=\"alice\"; Version=\"1\"; Path=\"/app\"; Max-Age=3600"}}},
        // A Netscape cookie right after an RFC cookie is left out of the header (theme here).
        {"www.site.test", "/app/home.htm", "$Version=\"1\"; user=\"alice\"; $Path=\"/app\"; session=\"s2\"; $Path=\"/\"; wide=1",
         {{"Set-Cookie2", "cart=\"c1\"; Version=\"1\"; Path=\"/app/shop\""}, {"Set-Cookie", "ignored=1; path=/"}}},
        // "/app" cookies stop at the segment boundary: nothing of them for "/appendix".
        {"www.site.test", "/appendix", "wide=1; theme=blue; " + rfcSession, {}},
        {"www.site.test", "/app/shop/list.htm",
         "$Version=\"1\"; cart=\"c1\"; $Path=\"/app/shop\"; user=\"alice\"; $Path=\"/app\"; theme=blue; " + rfcSession,
         {{"Set-Cookie", "user=gone; Version=1; Path=/app; Max-Age=0"}}},
        // The user cookie is gone; "/app/shop" cookies do not go to "/app".
        {"www.site.test", "/app/home.htm", rfcSession + "; wide=1", {}},
        // Another host of the domain gets the domain cookie only; a foreign host gets nothing.
        {"shop.site.test", "/app/shop/x.htm", "wide=1", {}},
        {"evilsite.test", "/", std::nullopt, {}},
        // Log-out removes the session.
        {"www.site.test", "/logout.htm", rfcSession + "; wide=1",
         {{"Set-Cookie", "session=; Version=1; Path=/; Max-Age=0"}}},
        {"www.site.test", "/index.htm", "wide=1; theme=blue", {}},
    };
    ScriptedSite site(script);
    ASSERT_GT(site.port(), 0);
    const std::string origin = ":" + std::to_string(site.port());

    auto store = std::make_shared<TCookieManager>();
    auto installed = std::make_unique<InstalledStore>(store);
    std::uint32_t state = 0;
    std::vector<std::uint32_t> states;
    for (std::size_t step = 0; step < script.size(); ++step) {
        if (step == 5) {
            // The site map is saved and opened again: the scan goes on with the same states.
            CXTag tree;
            store->toXTag(tree, "");
            std::string text;
            tree.toText(text, false);
            store = std::make_shared<TCookieManager>();
            installed.reset();
            installed = std::make_unique<InstalledStore>(store);
            CXTag parsed;
            ASSERT_TRUE(parsed.parse(text));
            store->fromXTag(parsed);
        }
        const Exchange& exchange = script[step];
        const auto uri = createURIObject("http://" + exchange.host + origin + exchange.path, {}, false, false, state);
        ASSERT_NE(uri, nullptr);
        std::string cookieLine;
        uri->cookieHeader(cookieLine);
        EXPECT_FALSE(uri->isSecure());
        const Fetched fetched = fetch(uri->fullOriginal(), cookieLine, site.port());
        EXPECT_EQ(fetched.status, 200) << "step " << step;
        if (exchange.host == "www.site.test") {
            state = uri->takeCookies(fetched.headers);
        }
        states.push_back(state);
    }
    EXPECT_EQ(site.problems(), std::vector<std::string>{});
    EXPECT_NE(states[0], 0u);
    EXPECT_NE(states[8], states[7]);
}
