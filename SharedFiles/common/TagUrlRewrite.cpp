/*
 * Finds an old URL in a tag and puts a new one in its place. The search runs on a decoded copy and
 * the edit on the raw text, with a table of offsets leading from one to the other.
 * FixCodebaseLinks reads the present attribute values and passes each to ReplaceUrlInTag as the
 * old URL.
 */
#include "TagUrlRewrite.h"

#include "Error.h"
#include "LinkAttribute.h"
#include "LinkTextCoding.h"
#include "PathHelpers.h"

#include <algorithm>
#include <vector>

namespace {

// Changes ASCII letters only and keeps the length, so a position found in the copy is valid in the
// original.
std::string lowerCopy(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// True when position lies within the value of the attribute "alt" that starts at alt.
bool insideAttributeValue(std::string_view text, std::size_t alt, std::size_t position)
{
    const std::string_view attribute = text.substr(alt);
    const std::size_t eq = FindAttributeEquals(attribute);
    if (eq == std::string_view::npos) {
        return false;
    }
    int opening = 0;
    const int last = AttributeValueSpan(attribute, &opening);
    if (last == 0) {
        return false;
    }
    // The span is counted from the "=", so alt + eq turns both ends into positions in text; the
    // last one is inclusive.
    const std::size_t first = alt + eq + static_cast<std::size_t>(opening);
    return position >= first && position <= alt + eq + static_cast<std::size_t>(last);
}

// The value of the attribute that starts at position, taken as parse_primary_link takes it;
// empty when it is malformed.
std::string attributeValue(std::string_view tagText, std::size_t position)
{
    std::string attribute(tagText.substr(position));
    std::string value;
    CError error;
    parse_primary_link(value, attribute, error);
    return error.is_ok() ? value : std::string();
}

}  // namespace

void ReplaceUrlInTag(std::string& tagText, std::string_view oldUrl, std::string_view newUrl)
{
    const std::string_view oldPath = oldUrl.substr(0, oldUrl.find('?'));
    // A URL that is empty or begins with "?" has no path, and an empty search text would match at
    // position 0.
    if (oldPath.empty()) {
        return;
    }
    std::string newPath(newUrl.substr(0, newUrl.find('?')));
    PercentEncodeChar(newPath, ' ', 0);
    std::replace(newPath.begin(), newPath.end(), '\\', '/');

    std::string decoded;
    std::vector<std::size_t> rawOffsets;
    UnescapeLinkTextMapped(tagText, decoded, rawOffsets);

    std::size_t at = decoded.find(oldPath);
    if (at == std::string::npos) {
        return;
    }
    // A URL quoted in an alternative text is not the one to rewrite.
    const std::size_t alt = decoded.find("alt");
    if (alt != std::string::npos && alt < at) {
        const std::size_t later = decoded.find(oldPath, at + oldPath.size());
        if (later != std::string::npos) {
            at = later;
        } else if (insideAttributeValue(decoded, alt, at)) {
            return;
        }
    }
    // Where several raw characters decode to one, the raw span is longer than oldPath, so both
    // ends go through the table. The second index equals decoded.size() when the URL ends the
    // text; the table needs an entry for that end too.
    const std::size_t rawBegin = rawOffsets[at];
    const std::size_t rawEnd = rawOffsets[at + oldPath.size()];
    tagText.replace(rawBegin, rawEnd - rawBegin, newPath);
}

void FixCodebaseLinks(std::string& tagText, std::string_view newCodebase, std::string_view newCode)
{
    const std::size_t codebase = lowerCopy(tagText).find("codebase");
    if (codebase == std::string::npos) {
        // With no "codebase" in the tag, the first "code" cannot be the start of that name.
        const std::size_t code = lowerCopy(tagText).find("code");
        const std::string value = code == std::string::npos ? std::string() : attributeValue(tagText, code);
        if (!value.empty()) {
            std::string joined;
            AppendPathPart(newCodebase, newCode, joined);
            ReplaceUrlInTag(tagText, value, joined);
        }
        return;
    }

    const std::string codebaseValue = attributeValue(tagText, codebase);
    if (!codebaseValue.empty()) {
        ReplaceUrlInTag(tagText, codebaseValue, newCodebase);
    }
    // The first "code" may be the beginning of "codebase"; the code attribute is then the
    // next one.
    const std::string lower = lowerCopy(tagText);
    // The lowered copy is made afresh, because the codebase edit above may have shifted the
    // positions behind it.
    std::size_t code = lower.find("code");
    // In codebase="a" code="b" the first hit is at 0 and is followed by "b"; searching on from 4
    // finds the real attribute at 13.
    if (code != std::string::npos && code + 4 < lower.size() && lower[code + 4] == 'b') {
        code = lower.find("code", code + 4);
    }
    const std::string value = code == std::string::npos ? std::string() : attributeValue(tagText, code);
    if (!value.empty()) {
        ReplaceUrlInTag(tagText, value, newCode);
    }
}
