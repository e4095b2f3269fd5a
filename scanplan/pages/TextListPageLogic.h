#pragma once

// The logic of the pages that edit one list of texts of the scan parameters: "Exclude"
// (exclude_paths), "Extensions" (HTML_extensions, shown after the built-in extensions) and
// "Servers" (server_names). One entry field, "&Add" and "Remo&ve"; nothing is refused.

#include "StartupParameters.h"

#include <string>
#include <vector>

class CTextListPageLogic {
public:
    static CTextListPageLogic ForExclude(TStartupParameters& record);
    static CTextListPageLogic ForExtensions(TStartupParameters& record);
    static CTextListPageLogic ForServers(TStartupParameters& record);

    // The extensions every scan parses as HTML; listed first on "Extensions", never stored.
    static const std::vector<std::string>& BuiltInExtensions();

    // The list box's lines: the built-in lines, then one per record entry in its order.
    std::vector<std::string> Lines() const;

    // Appends the entry field's text to the record's list and empties the field; false, with
    // nothing changed, when the field is empty. Duplicates are allowed.
    bool Add();
    // Removes the entry of that list line and puts its text into the entry field; false when
    // the line is no record entry (a built-in line or out of range).
    bool Remove(int line);

    // The entry field.
    std::string m_sEntry;

private:
    CTextListPageLogic(TStartupParameters& record, std::vector<std::string> TStartupParameters::*list,
                       const std::vector<std::string>* builtIns);

    std::vector<std::string>& list() const { return m_record->*m_list; }

    TStartupParameters* m_record;
    std::vector<std::string> TStartupParameters::*m_list;
    const std::vector<std::string>* m_builtIns;
};
