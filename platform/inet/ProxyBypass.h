#pragma once

// The list of hosts that are reached directly although a proxy is configured. Entries are
// separated by semicolons, commas or blanks; an entry is a host name or address compared
// without regard to case, "*" in an entry matches any run of characters, and the entry
// "<local>" matches every host name without a dot.

#include <string>
#include <string_view>
#include <vector>

namespace platform::inet {

class ProxyBypass {
public:
    ProxyBypass() = default;
    explicit ProxyBypass(std::string_view list);

    bool matches(std::string_view host) const;
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<std::string> m_entries;  // lower-cased
};

}  // namespace platform::inet
