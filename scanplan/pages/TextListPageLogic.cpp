/*
 * Lets one class serve three pages by holding a pointer to the record's list member. Add and
 * Remove change that list directly, with no separate save step, so the record must outlive the
 * object. Built-in lines are shown first but belong to no entry.
 */
#include "TextListPageLogic.h"

namespace {

// Gives pages without built-ins an empty list to point at, so m_builtIns needs no null test.
const std::vector<std::string> kNoBuiltIns;

}  // namespace

CTextListPageLogic::CTextListPageLogic(TStartupParameters& record, std::vector<std::string> TStartupParameters::*list,
                                       const std::vector<std::string>* builtIns)
    : m_record(&record), m_list(list), m_builtIns(builtIns)
{
}

CTextListPageLogic CTextListPageLogic::ForExclude(TStartupParameters& record)
{
    return CTextListPageLogic(record, &TStartupParameters::exclude_paths, &kNoBuiltIns);
}

CTextListPageLogic CTextListPageLogic::ForExtensions(TStartupParameters& record)
{
    return CTextListPageLogic(record, &TStartupParameters::HTML_extensions, &BuiltInExtensions());
}

CTextListPageLogic CTextListPageLogic::ForServers(TStartupParameters& record)
{
    return CTextListPageLogic(record, &TStartupParameters::server_names, &kNoBuiltIns);
}

const std::vector<std::string>& CTextListPageLogic::BuiltInExtensions()
{
    static const std::vector<std::string> builtIns{"html", "htm", "stml", "stm", "shtml", "shtm",
                                                   "htp",  "asp", "sml",  "cfm", "jsp"};
    return builtIns;
}

std::vector<std::string> CTextListPageLogic::Lines() const
{
    std::vector<std::string> lines(*m_builtIns);
    lines.insert(lines.end(), list().begin(), list().end());
    return lines;
}

bool CTextListPageLogic::Add()
{
    if (m_sEntry.empty())
        return false;
    list().push_back(m_sEntry);
    m_sEntry.clear();
    return true;
}

bool CTextListPageLogic::Remove(int line)
{
    const int entry = line - static_cast<int>(m_builtIns->size());
    if (line < 0 || entry < 0 || entry >= static_cast<int>(list().size()))
        return false;
    // The text is copied before the erase and replaces whatever the entry field held.
    m_sEntry = list()[entry];
    list().erase(list().begin() + entry);
    return true;
}
