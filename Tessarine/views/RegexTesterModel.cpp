/*
 * Runs a regular expression over a text, hands out one match per call of Find, and keeps the used
 * expressions in the profile. m_current is the position in m_matches, and -1 means that the next
 * Find must search again; the setters and Reset put it there. Find does not notice a changed text,
 * so Reset has to be called then. m_result receives the message for each outcome.
 */
#include "RegexTesterModel.h"

#include "ProfileSection.h"
#include "RegexRun.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kRegexSettings = "Settings";
constexpr int kDefaultRegexTimeLimitMs = 5000;

}  // namespace

CRegexTesterModel::CRegexTesterModel()
    : m_timeLimit(ProfileSection::ForReading(kRegexSettings).GetInt("RegExTimeLimit", kDefaultRegexTimeLimitMs))
{
}

std::vector<std::string> CRegexTesterModel::ParseHistory(const std::string& stored)
{
    std::vector<std::string> entries;
    std::string text = stored;
    // Entries are cut off from the end and inserted at the front, which keeps the stored order:
    // "|a|b" gives "b", then "a", and returns {a, b}. Text before the first bar is dropped.
    for (std::size_t bar = text.rfind('|'); bar != std::string::npos; bar = text.rfind('|')) {
        std::string entry = text.substr(bar + 1);
        if (!entry.empty())
            entries.insert(entries.begin(), std::move(entry));
        text.resize(bar);
    }
    return entries;
}

std::string CRegexTesterModel::FormatHistory(const std::vector<std::string>& entries)
{
    std::string stored;
    // Newest entries come first, so the limit drops the oldest. An empty entry uses up a place but
    // writes nothing.
    const std::size_t count = std::min(entries.size(), kHistoryEntries);
    for (std::size_t i = 0; i < count; ++i)
        if (!entries[i].empty())
            stored += "|" + entries[i];
    return stored;
}

void CRegexTesterModel::LoadHistory()
{
    m_history = ParseHistory(ProfileSection::ForReading(kRegexSettings).GetString("RegEx"));
}

void CRegexTesterModel::SaveHistory() const
{
    ProfileSection::ForWriting(kRegexSettings).WriteString("RegEx", FormatHistory(m_history));
}

void CRegexTesterModel::SetExpression(const std::string& expression)
{
    // Setting the same expression again keeps the position, so Find goes on to the next match.
    if (expression == m_expression)
        return;
    m_expression = expression;
    m_current = -1;
}

void CRegexTesterModel::SetMatchCase(bool matchCase)
{
    if (matchCase == m_matchCase)
        return;
    m_matchCase = matchCase;
    m_current = -1;
}

void CRegexTesterModel::SetSubExpression(int number)
{
    if (number == m_subExpression)
        return;
    m_subExpression = number;
    m_current = -1;
}

void CRegexTesterModel::Reset()
{
    m_current = -1;
    m_result = kNoMatch;
}

void CRegexTesterModel::PutOnTopOfHistory(const std::string& expression)
{
    // Removing equal entries first means a repeated expression moves up instead of appearing
    // twice.
    std::erase(m_history, expression);
    m_history.insert(m_history.begin(), expression);
}

bool CRegexTesterModel::Search(std::string_view text)
{
    m_matches.clear();
    boost::regex expression;
    try {
        expression.assign(m_expression, m_matchCase ? boost::regex::perl : boost::regex::perl | boost::regex::icase);
    } catch (const std::exception&) {
        m_result = "Invalid regular expression";
        return false;
    }
    // The sign is tested before the cast, which would make a negative number huge. "(a)(b)" has
    // two marks, so 0 to 2 pass and 3 is refused.
    if (m_subExpression < 0 || static_cast<std::size_t>(m_subExpression) > expression.mark_count()) {
        char why[96];
        std::snprintf(why, sizeof why, "The expression has no sub-expression %d.", m_subExpression);
        m_result = why;
        return false;
    }
    // Empty matches are kept (the tester shows where they are); the bytes before each next
    // search count for "^" and look-behinds.
    const findr::RegexRunEnd end =
        findr::RunRegex(expression, text, m_subExpression, false, std::chrono::steady_clock::now() + m_timeLimit,
                        [&](const findr::RegexHit& hit) { m_matches.push_back({hit.start, hit.end}); });
    if (end != findr::RegexRunEnd::kCompleted) {
        // A partial list is dropped, and Find leaves m_current at -1, so its next call searches
        // again.
        m_matches.clear();
        m_result = "The search took too long.";
        return false;
    }
    return true;
}

std::optional<CRegexTesterModel::Match> CRegexTesterModel::Find(std::string_view text, bool sourceShown)
{
    if (!sourceShown) {
        m_result = "SourceView is not available.";
        return std::nullopt;
    }
    PutOnTopOfHistory(m_expression);
    if (m_current == -1) {
        if (!Search(text))
            return std::nullopt;
        // Only a finished search gets here, even one without matches. Later calls step on and
        // wrap: with three matches, index 2 is followed by 0.
        m_current = 0;
    } else if (++m_current >= static_cast<int>(m_matches.size())) {
        m_current = 0;
    }
    if (m_matches.empty()) {
        m_result = kNoMatch;
        return std::nullopt;
    }
    const Match& match = m_matches[static_cast<std::size_t>(m_current)];
    char result[128];
    std::snprintf(result, sizeof result, "Found %d matches. %zu %zu", static_cast<int>(m_matches.size()), match.start,
                  match.end);
    m_result = result;
    return match;
}
