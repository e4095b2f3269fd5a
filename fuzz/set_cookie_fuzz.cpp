// Set-Cookie handling on any response header text, for an http and an https request. What
// the response sets gives a Cookie header for the request and for a link below it; the
// store, written in its stored form, reads back into a store that writes the same.

#include "CookieManager.h"
#include "FuzzSupport.h"
#include "UriFactory.h"
#include "XTag.h"

#include <memory>
#include <string>

namespace {

std::string storedForm(const TCookieManager& manager)
{
    CXTag tree;
    manager.toXTag(tree, "");
    std::string text;
    tree.toText(text, false);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string headers(fuzz::textOf(data, size));
    static const std::unique_ptr<CUri> pages[] = {
        createURIObject(TextOrResource("http://www.example.com/shop/cart/index.htm")),
        createURIObject(TextOrResource("https://secure.example.com:8443/account/")),
    };
    static const std::unique_ptr<CUri> links[] = {
        createURIObject(TextOrResource("http://shop.www.example.com/shop/cart/item?id=1")),
        createURIObject(TextOrResource("https://secure.example.com:8443/account/login")),
    };

    TCookieManager manager;
    for (std::size_t i = 0; i < 2; ++i) {
        const CookieStore::Intake first = manager.takeCookies(headers, *pages[i], 0);
        // The same response again, now in the state the first one made.
        const CookieStore::Intake second = manager.takeCookies(headers, *pages[i], first.newCookieState);
        for (const std::uint32_t state : {first.newCookieState, second.newCookieState}) {
            manager.cookieHeader(*pages[i], state);
            manager.cookieHeader(*links[i], state);
            manager.isSecure(*links[i], state);
        }
    }

    const std::string stored = storedForm(manager);
    CXTag tree;
    fuzz::check(tree.parse(stored), "the stored cookies are an XML document", stored);
    TCookieManager again;
    again.fromXTag(tree);
    fuzz::check(storedForm(again) == stored, "the stored cookies read back equal", stored, storedForm(again));
    fuzz::check(again.cookieSetCount() == manager.cookieSetCount() &&
                    again.extraCookieSetCount() == manager.extraCookieSetCount(),
                "the stored cookies read back every set", stored);
    return 0;
}
