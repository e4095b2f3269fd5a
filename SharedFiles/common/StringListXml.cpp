/*
 * Converts a list of strings to a small XML document and back, through a CXTag tree built for the
 * one call.
 */
#include "StringListXml.h"

#include "XTag.h"

void BuildStringListXml(const std::vector<std::string>& texts, std::string& out)
{
    CXTag document;
    document.insertElementAt("str_coll", "", "", true);
    for (const std::string& text : texts)
        document.insertElementAt("str_ntry", text, "str_coll", true);
    document.toText(out, false);
}

std::vector<std::string> ReadStringListXml(std::string_view xml)
{
    std::vector<std::string> texts;
    if (xml.empty())
        return texts;
    CXTag document;
    document.parse(xml);
    // findNextTag takes no name: it carries on the search that findFirstTag began on the same
    // document.
    for (CXTagNode* entry = document.findFirstTag("str_ntry"); entry; entry = document.findNextTag())
        texts.push_back(entry->getText());
    return texts;
}
