#pragma once

// One call of a web service of the scanned site: a GET of an HTTP or HTTPS address through
// the virtual file, with the fetch layer's session (its connect and receive time-outs, its
// certificate checks). Only the scan's own servers are called, the hosts that also get the
// realm credentials; an answer larger than kWebServiceAnswerBound is refused.

#include <cstddef>
#include <string>
#include <string_view>

// The largest answer a web-service rule reads.
inline constexpr std::size_t kWebServiceAnswerBound = 1024 * 1024;

struct WebServiceAnswer {
    bool m_bOk = false;
    std::string m_sBody;    // the answer's text up to its first NUL, when ok
    std::string m_sReason;  // why there is no answer, when not ok
};

WebServiceAnswer CallWebService(const std::string& url);

// The value a web-service answer gives: the text between the last '>' that comes before
// the answer's last '<' and that '<' ("42" for an answer ending in "<value>42</value>");
// empty when the answer lacks either.
std::string WebServiceValueOf(std::string_view answer);
