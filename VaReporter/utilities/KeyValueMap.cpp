// The key-to-value table of a comma-separated text file.

#include "KeyValueMap.h"

#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

std::string Lowered(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char can hold, as bytes above 127 may.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Limited(std::string text)
{
    // A 250-character key keeps its first 199 characters, so two long keys that differ only after
    // that count as the same key in Parse.
    if (text.size() > CKeyValueMap::kMaxField)
        text.resize(CKeyValueMap::kMaxField);
    return text;
}

}  // namespace

CKeyValueMap::CKeyValueMap(const std::string& fileName)
{
    if (!fileName.empty())
        Load(fileName);
}

bool CKeyValueMap::Load(const std::string& fileName)
{
    m_sFileName = fileName;
    m_map.clear();
    // With an error code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error))
        return false;
    return Parse();
}

bool CKeyValueMap::Parse()
{
    // The map is not emptied here, only in Load; parsing the same file again stops at its first
    // pair. Binary mode leaves line ends as they are, hence the "\r" removal below.
    std::ifstream in(m_sFileName, std::ios::binary);
    if (!in) {
        RuntimeTrace(crGeneral2, "CKeyValueMap::Parse: %s could not be opened", m_sFileName.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first comma separates: "a,b,c" gives key "a" and value "b,c". Blanks around
        // either part are kept.
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        if (!Insert(Limited(line.substr(0, comma)), Limited(line.substr(comma + 1))))
            return false;
    }
    return true;
}

bool CKeyValueMap::Insert(const std::string& key, const std::string& value)
{
    // emplace leaves an existing entry alone, so the first value of a key wins.
    return m_map.emplace(Lowered(key), value).second;
}

bool CKeyValueMap::Lookup(const TextOrResource& key, std::string& value) const
{
    const auto found = m_map.find(Lowered(key.text()));
    if (found == m_map.end()) {
        value.clear();
        return false;
    }
    value = found->second;
    return true;
}

void CKeyValueMap::Keys(std::vector<std::string>& keys) const
{
    for (const auto& entry : m_map)
        keys.push_back(entry.first);
}
