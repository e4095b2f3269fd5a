/*
 * Defines the address classes whose schemes need no parsing of their own: each constructor hands
 * the text and a scheme kind to CUri, which parses the text and builds the key at once. Each clone
 * copies the object as its own class, so the class survives where the caller holds a CUri pointer.
 */
#include "Uri.h"

CFtpUri::CFtpUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindFtp)
{
}
CFtpUri::~CFtpUri() = default;
std::unique_ptr<CUri> CFtpUri::clone() const { return std::make_unique<CFtpUri>(*this); }

CGopherUri::CGopherUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindGopher)
{
}
CGopherUri::~CGopherUri() = default;
std::unique_ptr<CUri> CGopherUri::clone() const { return std::make_unique<CGopherUri>(*this); }

CNewsUri::CNewsUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindNews)
{
}
CNewsUri::~CNewsUri() = default;
std::unique_ptr<CUri> CNewsUri::clone() const { return std::make_unique<CNewsUri>(*this); }

CTelnetUri::CTelnetUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindTelnet)
{
}
CTelnetUri::~CTelnetUri() = default;
std::unique_ptr<CUri> CTelnetUri::clone() const { return std::make_unique<CTelnetUri>(*this); }

COtherSchemeUri::COtherSchemeUri(std::string_view text, std::string_view fullText)
    : CUri(text, fullText, false, kUriKindOther)
{
    // Its parts are not checked: the address is only reported, never requested.
    kind = kUriKindOther;
    // Set after the base constructor has parsed, so it replaces both a 0 from a failed check and
    // the 2 of a link given with its full text.
    validity = 1;
}
COtherSchemeUri::~COtherSchemeUri() = default;
std::unique_ptr<CUri> COtherSchemeUri::clone() const { return std::make_unique<COtherSchemeUri>(*this); }
