#pragma once

// The cookie store the URI objects talk to: the state numbers an address is requested in,
// the intake of Set-Cookie headers, the Cookie header for a request. The scan installs its
// store before its threads start; with none installed a URI sends no Cookie header and
// takes no cookies.

#include <cstdint>
#include <memory>
#include <string>

class CUri;

class CookieStore {
public:
    struct Intake {
        std::uint32_t responseCookieSet = 0;  // the set of cookies the response carried
        std::uint32_t newCookieState = 0;     // the state the page's links are requested in
    };

    virtual ~CookieStore() = default;

    // Takes the cookies of a response (its raw header text) to a request for uri made in
    // cookieState.
    virtual Intake takeCookies(const std::string& responseHeaderText, const CUri& uri, std::uint32_t cookieState) = 0;
    // The Cookie request header for uri in cookieState; empty when no cookie applies or the
    // state is unknown.
    virtual std::string cookieHeader(const CUri& uri, std::uint32_t cookieState) = 0;
    // True when cookieState holds a secure cookie for uri.
    virtual bool isSecure(const CUri& uri, std::uint32_t cookieState) = 0;
};

// Installs the process-wide store (null removes it); returns the previous one.
std::shared_ptr<CookieStore> SetCookieStore(std::shared_ptr<CookieStore> store);
std::shared_ptr<CookieStore> GetCookieStore();
