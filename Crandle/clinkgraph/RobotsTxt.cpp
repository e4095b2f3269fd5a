#include "RobotsTxt.h"

#include "PathHelpers.h"
#include "TextMatch.h"
#include "VarloRunTime.h"

#include <cstddef>
#include <utility>

namespace {

constexpr std::string_view kUserAgentField = "user-agent:";
constexpr std::string_view kDisallowField = "disallow:";

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The next line of text from pos, which moves past its line end: one CR or LF, and a
// second one right after it.
std::string_view nextLine(std::string_view text, std::size_t& pos)
{
    std::size_t end = pos;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) {
        ++pos;
        if (pos < text.size() && isLineEnd(text[pos]))
            ++pos;
    }
    return line;
}

}  // namespace

CRobotsTxt::CRobotsTxt(std::string agentName) : m_agentName(std::move(agentName)) {}

void CRobotsTxt::parse_robots_txt(std::string_view text, std::optional<std::string_view> base)
{
    m_robotsProcessed = 1;
    if (!base)
        m_robotsTxtPaths.clear();
    // The paths of this text start here; a record naming this scanner drops only those.
    const std::size_t firstOfText = m_robotsTxtPaths.size();

    bool applies = false;
    bool matched = false;
    text = text.substr(0, text.find('\0'));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = nextLine(text, pos);
        if (UTL::StartsWithNoCase(line, kUserAgentField)) {
            if (matched)
                break;
            const std::string_view value = trimmed(line.substr(kUserAgentField.size()));
            if (value == "*") {
                applies = true;
            } else if (!value.empty() && UTL::StartsWithNoCase(m_agentName, value)) {
                m_robotsTxtPaths.erase(m_robotsTxtPaths.begin() + static_cast<std::ptrdiff_t>(firstOfText),
                                       m_robotsTxtPaths.end());
                applies = true;
                matched = true;
            } else {
                applies = false;
            }
        } else if (applies && UTL::StartsWithNoCase(line, kDisallowField)) {
            line = line.substr(0, line.find('#'));
            const std::string_view value = trimmed(line.substr(kDisallowField.size()));
            if (value.empty())
                continue;
            std::string path;
            if (base)
                AppendPathPart(*base, value, path);
            else
                path.assign(value);
            RuntimeTrace(crHeavyLoop, "Robots.txt Excluding %s\n", path.c_str());
            m_robotsTxtPaths.push_back(std::move(path));
        }
    }
}

int CRobotsTxt::GetRobotsText(std::string& text) const
{
    text.clear();
    for (const std::string& path : m_robotsTxtPaths) {
        if (&path != &m_robotsTxtPaths.front())
            text += "\r\n";
        text += path;
    }
    if (text.empty()) {
        text = m_robotsProcessed != 0 ? kNoPathsText : kNotCheckedText;
        return 1;
    }
    return static_cast<int>(m_robotsTxtPaths.size());
}

bool CRobotsTxt::excludes(std::string_view text, bool caseSensitive) const
{
    for (const std::string& path : m_robotsTxtPaths) {
        if (caseSensitive ? UTL::StartsWith(text, path) : UTL::StartsWithNoCase(text, path))
            return true;
    }
    return false;
}
