#pragma once

// Element names and texts of the report dumps. Column titles become element names and cell
// texts come from crawled pages, so both are brought into what XML 1.0 accepts here, before
// they reach a document: a dump of any site always parses.

#include <string>
#include <string_view>
#include <vector>

class ColumnInfoArray;

// A column title as an element name: every space and full stop becomes "_", and a name that
// starts with a decimal digit gets "_" in front. Beyond that, whatever no XML name may hold
// (a ":" as in "og:title", which a namespace-aware reader refuses unbound, other punctuation,
// control characters, bytes that are no UTF-8) becomes "_", and a name that would still not
// start as a name must ("-", a combining mark) gets "_" in front. An empty title gives "_".
std::string ReportXmlName(std::string_view title);

// The names of the selected columns in display order (positions 0 to count - 1).
std::vector<std::string> ReportCellNames(const ColumnInfoArray& columns);

// The text with every byte sequence that is no UTF-8 and every character XML 1.0 forbids
// (control characters other than tab, line feed and carriage return; U+FFFE, U+FFFF)
// replaced by U+FFFD; everything else kept.
std::string XmlSafeText(std::string_view text);
