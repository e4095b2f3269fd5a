#pragma once

// The process-wide rules that recognise session identifiers among query and path
// parameters, and the manage-cookies switch. Both are set when a scan is prepared, before
// its threads start, and only read while it runs.

#include <string>
#include <string_view>

struct SessionIdRule {
    std::string name;
    std::string delimiter;
    std::string scope;
};

// Replaces the rule list from entries "name|delimiter|scope", each ended by "||".
void setSessionIdRules(std::string_view text);
// Tries the rules from the last to the first; a rule matches when its name occurs in text.
// Returns the matching rule and sets position to where its name stands, or returns an
// empty rule and sets position to -1.
SessionIdRule findSessionIdRule(std::string_view text, int& position);
// True when some rule matches text (the test the URI classes make for each parameter).
bool matchesSessionIdRule(std::string_view text);

void setUriOptions(bool manageCookies);
bool isManagingCookies();
