/*
 * Decides whether a host is reached without the proxy. The constructor splits the list into
 * lower-cased entries, and matches lowers the host in the same way and tries them in order until
 * one fits. An empty list matches no host.
 */
#include "ProxyBypass.h"

#include <algorithm>
#include <cctype>

namespace platform::inet {

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Matches text against a pattern in which "*" stands for any run of characters.
bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last "*" takes in one more character and matching resumes behind
            // it. With "*.a.b" and "x.a.a.b", the try at the first dot fails at the second "a";
            // the one at the second dot succeeds.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

ProxyBypass::ProxyBypass(std::string_view list)
{
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t end = list.find_first_of("; ,\t\r\n", i);
        if (end == std::string_view::npos)
            end = list.size();
        // Neighbouring separators, as in "a; b", yield no empty entry.
        if (end > i)
            m_entries.push_back(lowered(list.substr(i, end - i)));
        i = end + 1;
    }
}

bool ProxyBypass::matches(std::string_view host) const
{
    // An IPv6 address in brackets is compared without them: "[::1]" becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string name = lowered(host);
    for (const std::string& entry : m_entries) {
        if (entry == "<local>") {
            // The colon test keeps IPv6 addresses, which may have no dot, from counting as local
            // names.
            if (!name.empty() && name.find('.') == std::string::npos && name.find(':') == std::string::npos)
                return true;
        } else if (wildcardMatch(entry, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace platform::inet
