// Crawl threads share one cookie store: each takes cookies and asks for headers while the
// others do, through the URIs and the installed store.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CookieManager.h"
#include "UriFactory.h"
#include "Uri.h"
#include "XTag.h"

namespace {

const std::vector<std::string> kResponses = {
    "HTTP/1.1 200 OK\r\nSet-Cookie: sid=S1; path=/\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie: sid=S2; path=/\r\nSet-Cookie: user=u; path=/\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie: cart=1; path=/shop\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie: pref=a; Version=1; Path=/\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie: sid=gone; path=/; expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n\r\n",
    "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie2: t=1; Version=1; Path=/\r\n\r\n",
    "HTTP/1.1 200 OK\r\nSet-Cookie: s=1; path=/; secure\r\n\r\n",
};
const std::vector<std::string> kPages = {
    "http://www.site.test/",
    "http://www.site.test/shop/a.htm",
    "https://www.site.test/account",
    "http://shop.site.test/x",
    "http://www.site.test/shopping",
};
constexpr int kThreads = 8;
constexpr int kSteps = 150;

// What a crawler sent in each step.
struct Step {
    std::uint32_t state;
    std::string page;
    std::string sent;
    bool secure;
};

// One crawler's walk: every tenth page starts without cookies, the others are requested in
// the state the previous response produced.
template <typename Send, typename Take>
std::vector<Step> crawl(int crawler, Send send, Take take)
{
    std::vector<Step> steps;
    std::uint32_t state = 0;
    for (int step = 0; step < kSteps; ++step) {
        if (step % 10 == 0) {
            state = 0;
        }
        const std::string& page = kPages[(crawler + step) % kPages.size()];
        auto uri = createURIObject(page, {}, false, false, state);
        Step record{state, page, {}, false};
        send(*uri, record);
        steps.push_back(record);
        // Every fourth response carries a value of the crawler's own, so that new states keep
        // being made while the other crawlers read.
        const std::string own = "HTTP/1.1 200 OK\r\nSet-Cookie: visit=" + std::to_string(crawler) + "." +
                                std::to_string(step / 75) + "; path=/\r\n\r\n";
        state = take(*uri, step % 4 == 3 ? own : kResponses[(crawler * 7 + step * 3) % kResponses.size()]);
    }
    return steps;
}

}  // namespace

TEST(CookieManagerThreads, EightCrawlersShareOneStore)
{
    const auto manager = std::make_shared<TCookieManager>();
    const auto previous = SetCookieStore(manager);
    std::vector<std::vector<Step>> parallel(kThreads);
    {
        std::vector<std::thread> threads;
        for (int crawler = 0; crawler < kThreads; ++crawler) {
            // Even crawlers go through their URIs and the installed store, odd ones ask the
            // manager directly (fewer incidental synchronisations between the threads).
            threads.emplace_back([&, crawler] {
                const bool throughUris = crawler % 2 == 0;
                int responses = 0;
                parallel[crawler] = crawl(
                    crawler,
                    [&](CUri& uri, Step& record) {
                        if (throughUris) {
                            uri.cookieHeader(record.sent);
                        } else {
                            record.sent = manager->cookieHeader(uri, record.state);
                        }
                        record.secure = manager->isSecure(uri, record.state);
                    },
                    [&](CUri& uri, const std::string& headers) {
                        if (crawler == 1 && ++responses % 50 == 0) {
                            CXTag tree;  // the site manager saving meanwhile
                            manager->toXTag(tree, "");
                        }
                        return throughUris ? uri.takeCookies(headers)
                                           : manager->takeCookies(headers, uri, uri.cookieState).newCookieState;
                    });
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    SetCookieStore(previous);

    // The same walks one after the other on a store of their own send the same headers.
    TCookieManager alone;
    for (int crawler = 0; crawler < kThreads; ++crawler) {
        const std::vector<Step> sequential = crawl(
            crawler,
            [&](CUri& uri, Step& record) {
                record.sent = alone.cookieHeader(uri, record.state);
                record.secure = alone.isSecure(uri, record.state);
            },
            [&](CUri& uri, const std::string& headers) {
                return alone.takeCookies(headers, uri, uri.cookieState).newCookieState;
            });
        ASSERT_EQ(sequential.size(), parallel[crawler].size());
        for (std::size_t step = 0; step < sequential.size(); ++step) {
            const Step& seen = parallel[crawler][step];
            EXPECT_EQ(seen.sent, sequential[step].sent) << "crawler " << crawler << " step " << step;
            EXPECT_EQ(seen.secure, sequential[step].secure);
            // A state once made answers alike afterwards.
            EXPECT_EQ(manager->cookieHeader(seen.page, seen.state), seen.sent);
        }
    }

    // Equal descriptions share one number: as many states as the walks reached alone, and
    // no two numbers for one description.
    EXPECT_EQ(manager->cookieSetCount(), alone.cookieSetCount());
    EXPECT_EQ(manager->extraCookieSetCount(), alone.extraCookieSetCount());
    std::map<std::string, std::uint32_t> numberOf;
    for (const auto& steps : parallel) {
        for (const Step& step : steps) {
            if (step.state == 0) {
                continue;
            }
            const auto set = manager->cookieSet(step.state);
            ASSERT_NE(set, nullptr) << step.state;
            EXPECT_EQ(numberOf.emplace(set->describe(), step.state).first->second, step.state);
        }
    }
}

TEST(CookieManagerThreads, OneManagerPerProcess)
{
    std::vector<TCookieManager*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &TCookieManager::instance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (TCookieManager* manager : seen) {
        EXPECT_EQ(manager, TCookieManager::sharedInstance().get());
    }
}
