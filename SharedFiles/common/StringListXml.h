#pragma once

// The string list of the engine's interfaces: an XML document whose root "str_coll" holds one
// "str_ntry" element per string, in list order, written compact by the light XML writer.

#include <string>
#include <string_view>
#include <vector>

// Writes the string list of texts into out.
void BuildStringListXml(const std::vector<std::string>& texts, std::string& out);
// The texts of every "str_ntry" element of a document, in document order wherever they stand;
// none for an empty or unreadable text.
std::vector<std::string> ReadStringListXml(std::string_view xml);
