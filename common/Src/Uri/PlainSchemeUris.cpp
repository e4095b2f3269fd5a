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
