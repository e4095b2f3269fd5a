/*
 * Builds single column records, from constructor arguments or from an XML element, and renders one
 * as a line of trace text. A title given as a string-table number is resolved once, on
 * construction, so the record holds plain text afterwards. Numeric attributes pass through
 * LeadingInt(), which turns malformed text into a number instead of failing.
 */
#include "ColumnInfo.h"

#include "FilePath.h"
#include "VarloRunTime.h"
#include "XTagElement.h"
#include "framework/StringTable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

std::string TitleText(const TextOrResource& title)
{
    if (!title.isResource())
        return title.text();
    std::string loaded;
    if (!platform::framework::LoadStringResource(title.resourceId(), loaded)) {
        RuntimeTraceGeneral("String not loaded 0x%X\n", title.resourceId());
        RuntimeTraceGeneral("File: %s, Line: %d\n", FileNameFromPath(__FILE__), __LINE__);
        RuntimeTraceGeneral("Can't load string %u\n", title.resourceId());
        return {};
    }
    return loaded;
}

}  // namespace

ColumnInfo::ColumnInfo(TextOrResource titleText, bool isSelected, std::int32_t columnId, bool isRequired,
                       bool isHidden, std::int32_t alignment, std::int32_t columnPosition)
    : title(TitleText(titleText)),
      id(columnId),
      selected(isSelected),
      required(isRequired),
      hidden(isHidden),
      align(alignment),
      position(columnPosition)
{
}

const ColumnInfo& ColumnInfo::default_column()
{
    // Built on first use and kept until the program ends, so a reference to it outlives any table.
    static const ColumnInfo column;
    return column;
}

std::string ColumnInfo::dump() const
{
    // The title is padded or cut to 25 bytes, so the line fits however long it is.
    char line[160];
    std::snprintf(line, sizeof line, "%25.25s\tSel: %d, Req: %d, Hide: %d, pos: %d", title.c_str(), selected ? 1 : 0,
                  required ? 1 : 0, hidden ? 1 : 0, position);
    return line;
}

ColumnInfo ColumnInfo::fromXml(const CXTagElement& element)
{
    ColumnInfo column;
    column.title = element.getText();
    column.id = LeadingInt(element.getAttribute("id"));
    column.selected = element.getAttribute("sel") == "true";
    column.required = element.getAttribute("req") == "true";
    column.hidden = element.getAttribute("hide") == "true";
    column.align = LeadingInt(element.getAttribute("align"));
    column.position = LeadingInt(element.getAttribute("order"));
    return column;
}

std::int32_t LeadingInt(const std::string& text)
{
    // long may be wider than 32 bits, hence the clamps: "12px" gives 12, "abc" gives 0,
    // "3000000000" gives 2147483647.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}
