#pragma once

// The regular-expression tester without a window toolkit: the expression history kept in
// the profile ("Settings" / "RegEx"), the search over the source view's text (byte offsets)
// and the stepping through its matches.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRegexTesterModel {
public:
    static constexpr std::size_t kHistoryEntries = 11;
    static constexpr const char* kNoMatch = "No match.";

    // The time limit comes from the profile.
    CRegexTesterModel();

    struct Match {
        std::size_t start = 0;
        std::size_t end = 0;
        bool operator==(const Match&) const = default;
    };

    // The entries of a stored history ("|a|b": a, b; text before the first "|" ignored).
    static std::vector<std::string> ParseHistory(const std::string& stored);
    // The first eleven non-empty entries, each preceded by "|".
    static std::string FormatHistory(const std::vector<std::string>& entries);
    // Reads and writes "Settings" / "RegEx".
    void LoadHistory();
    void SaveHistory() const;
    const std::vector<std::string>& History() const { return m_history; }

    // A change of the expression, the case switch or the sub-expression searches again.
    void SetExpression(const std::string& expression);
    void SetMatchCase(bool matchCase);
    void SetSubExpression(int number);
    const std::string& Expression() const { return m_expression; }

    // Find: the first press searches the text, later presses step to the next match (after
    // the last one back to the first). sourceShown false only reports that. Returns the
    // match to select.
    std::optional<Match> Find(std::string_view text, bool sourceShown);
    // A new text: the next Find searches again.
    void Reset();

    const std::string& Result() const { return m_result; }
    int CurrentMatch() const { return m_current; }
    const std::vector<Match>& Matches() const { return m_matches; }
    // How long one search may take ("Settings" / "RegExTimeLimit", milliseconds).
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

private:
    bool Search(std::string_view text);
    void PutOnTopOfHistory(const std::string& expression);

    std::vector<std::string> m_history;
    std::string m_expression;
    bool m_matchCase = false;
    int m_subExpression = 0;
    int m_current = -1;
    std::vector<Match> m_matches;
    std::string m_result = kNoMatch;
    std::chrono::milliseconds m_timeLimit;
};
