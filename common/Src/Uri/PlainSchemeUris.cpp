#include "Uri.h"

CFtpUri::CFtpUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindFtp)
{
}
CFtpUri::~CFtpUri() = default;

CGopherUri::CGopherUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindGopher)
{
}
CGopherUri::~CGopherUri() = default;

CNewsUri::CNewsUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindNews)
{
}
CNewsUri::~CNewsUri() = default;

CTelnetUri::CTelnetUri(std::string_view text, std::string_view fullText, bool lowerCase)
    : CUri(text, fullText, lowerCase, kUriKindTelnet)
{
}
CTelnetUri::~CTelnetUri() = default;
