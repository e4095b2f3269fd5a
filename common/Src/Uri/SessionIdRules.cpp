/*
 * Holds the session identifier rules and the cookie option that the whole process shares.
 * setSessionIdRules parses the rule text into a new list and swaps it in; the two lookups search a
 * text for the rule names in the list current at that moment.
 */
#include "SessionIdRules.h"

#include <atomic>
#include <memory>
#include <vector>

namespace {

using RuleList = std::vector<SessionIdRule>;

// Written when a scan is prepared and read by every thread that makes URI objects; the
// list is swapped whole, so a reader always sees one complete list.
std::atomic<std::shared_ptr<const RuleList>>& ruleList()
{
    static std::atomic<std::shared_ptr<const RuleList>> rules{std::make_shared<const RuleList>()};
    return rules;
}

// Lets the common case (no rules) skip the list.
std::atomic<bool> g_haveRules{false};
std::atomic<bool> g_manageCookies{false};

}  // namespace

void setSessionIdRules(std::string_view text)
{
    auto rules = std::make_shared<RuleList>();
    std::size_t pos = 0;
    // An entry counts only when "||" ends it; text after the last "||" is not read.
    for (std::size_t end = text.find("||"); end != std::string_view::npos; end = text.find("||", pos)) {
        const std::string_view entry = text.substr(pos, end - pos);
        pos = end + 2;
        SessionIdRule rule;
        const std::size_t first = entry.find('|');
        // "sid|;|host||" gives the name "sid", the delimiter ";" and the scope "host"; an entry
        // without a single '|' is a name alone.
        rule.name.assign(entry.substr(0, first));
        if (first != std::string_view::npos) {
            const std::size_t second = entry.find('|', first + 1);
            rule.delimiter.assign(entry.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
            if (second != std::string_view::npos) {
                rule.scope.assign(entry.substr(second + 1));
            }
        }
        rules->push_back(std::move(rule));
    }
    const bool haveRules = !rules->empty();
    ruleList().store(std::move(rules));
    // Stored after the list, so a thread that reads true from here finds the matching list already
    // in place.
    g_haveRules.store(haveRules);
}

SessionIdRule findSessionIdRule(std::string_view text, int& position)
{
    // The loaded pointer keeps its list alive even if another thread swaps in a new one meanwhile.
    const auto rules = ruleList().load();
    // Searched from the end: where several rules match, the last one given wins.
    for (auto rule = rules->rbegin(); rule != rules->rend(); ++rule) {
        const std::size_t at = text.find(rule->name);
        if (at != std::string_view::npos) {
            position = static_cast<int>(at);
            return *rule;
        }
    }
    position = -1;
    return {};
}

bool matchesSessionIdRule(std::string_view text)
{
    if (!g_haveRules.load()) {
        return false;
    }
    const auto rules = ruleList().load();
    for (const SessionIdRule& rule : *rules) {
        if (text.find(rule.name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void setUriOptions(bool manageCookies)
{
    g_manageCookies.store(manageCookies, std::memory_order_relaxed);
}

bool isManagingCookies()
{
    return g_manageCookies.load(std::memory_order_relaxed);
}
