#include "VetticFileFormat.h"

#include "LinkTextCoding.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace vettic_files {

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The decimal number at the start of text as the C library reads it (blanks, a sign,
// digits), wrapped to 32 bits; 0 without digits.
std::uint32_t LeadingNumber(const std::string& text)
{
    return static_cast<std::uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// One rule line as the quoted-line reader gives it: up to and including the second double
// quote, or up to a NUL byte or the end (a closing quote is then supplied). False when
// the line does not fit kLineLimit.
bool ReadQuotedLine(const std::string& data, std::size_t& pos, std::string& line)
{
    line.clear();
    int quotes = 0;
    while (pos < data.size() && data[pos] != '\0') {
        if (line.size() == kLineLimit)
            return false;
        const char c = data[pos++];
        line += c;
        if (c == '"' && ++quotes == 2)
            break;
    }
    if (quotes < 2) {
        if (line.size() == kLineLimit)
            return false;
        line += '"';
    }
    while (pos < data.size() && (IsLineEnd(data[pos]) || data[pos] == '\0'))
        ++pos;
    return true;
}

}  // namespace

std::string NumberSuffix(int number)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return "." + digits;
}

int ParseNumberedName(std::string_view fileName, std::string& stem)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.size() - dot - 1 < 3 || fileName.size() - dot - 1 > 9)
        return -1;
    int number = 0;
    for (const char c : fileName.substr(dot + 1)) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    if (NumberSuffix(number) != fileName.substr(dot))
        return -1;
    stem.assign(fileName.substr(0, dot));
    return number;
}

bool ReadRuleFile(const std::string& path, std::size_t firstLineLimit, bool withRules, RuleFile& file)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    file = RuleFile{};
    std::size_t pos = 0;
    while (pos < data.size() && !IsLineEnd(data[pos]) && data[pos] != '\0') {
        if (file.pageKey.size() == firstLineLimit)
            return true;  // the line does not fit: nothing more is read
        file.pageKey += data[pos++];
    }
    while (pos < data.size() && (IsLineEnd(data[pos]) || data[pos] == '\0'))
        ++pos;

    std::string line;
    while (withRules && pos < data.size()) {
        if (!ReadQuotedLine(data, pos, line))
            break;
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        StoredRule rule;
        rule.flags = LeadingNumber(line.substr(0, comma));
        // After the comma: the opening quote, the text, the closing quote.
        const std::size_t start = comma + 2;
        if (start < line.size())
            rule.target = line.substr(start, line.size() - 1 - start);
        PercentDecodeChar(rule.target, '"');
        file.rules.push_back(std::move(rule));
    }
    return true;
}

void AppendRules(const std::vector<StoredRule>& stored, CAssertionNodeList& rules)
{
    for (const StoredRule& entry : stored) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_nFlags = entry.flags;
        rule->m_sTarget = entry.target;
        rules.AddTail(std::move(rule));
    }
}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

}  // namespace vettic_files
