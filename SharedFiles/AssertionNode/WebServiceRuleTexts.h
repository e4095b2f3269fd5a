#pragma once

// The web-service rules a scan's parameters carry as one joined text ("DotNetWebServices"),
// parsed into rule objects when a scan starts. Every record holds five fields: name,
// service path, method, query and expected value. A record with fewer fields is left out
// with a trace; fields after the fifth are ignored.

#include "WebServiceAssertion.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct CParsedWebServiceRules {
    WebServiceAssertionList m_Rules;
    std::size_t m_nSkipped = 0;  // records left out as malformed
};

CParsedWebServiceRules ParseWebServiceRuleText(std::string_view text);

// A rule of a record's five fields (name, service path, method, query, expected value), not
// run yet.
std::unique_ptr<CWebServiceAssertion> WebServiceRuleOfFields(std::array<std::string, 5> fields);
