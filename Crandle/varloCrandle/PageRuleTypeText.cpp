/*
 * Builds a one-line description of a page rule from its flag bits, with the wording fetched from
 * the string table by number. The rows are registered while static data is initialised, and
 * PageRuleTypeText then joins up to three pieces: how the rule asks, what it looks for, and the
 * case note.
 */
#include "PageRuleTypeText.h"

#include "AssertionNode.h"
#include "framework/StringTable.h"

#include <utility>

namespace {

constexpr unsigned kPresenceOf = 8058;
constexpr unsigned kAbsenceOf = 8059;
constexpr unsigned kCaseSensitiveText = 8068;
constexpr unsigned kCustomRuleText = 8070;

const platform::framework::StringRow kStrings[] = {
    {kPresenceOf, "Presence Of "},      {kAbsenceOf, "Absence Of "},   {8060, "Display Text"},
    {8061, "Tag Text"},                 {8062, "Form"},                {8063, "Frame"},
    {8064, "Java Applet"},              {8065, "ActiveX Control"},     {8066, "JavaScript"},
    {8067, "VB Script"},                {kCaseSensitiveText, " (Case Sensitive)"},
    {kCustomRuleText, "Custom Vettic"}, {8071, "Link"},                {8129, "Regular Expression"}};
const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

// What a rule looks for, by its first kind bit in this order.
const std::pair<std::uint32_t, unsigned> kKindTexts[] = {
    {CAssertionNode::kContentText, 8060}, {CAssertionNode::kContentMarkup, 8061}, {CAssertionNode::kLinkRule, 8071},
    {CAssertionNode::kHasForm, 8062},     {CAssertionNode::kHasFrames, 8063},     {CAssertionNode::kHasApplet, 8064},
    {CAssertionNode::kHasJavaScript, 8066}, {CAssertionNode::kHasActiveX, 8065}, {CAssertionNode::kHasVBScript, 8067},
    {CAssertionNode::kPatternRule, 8129}};

std::string stringOf(unsigned id)
{
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}

}  // namespace

std::string PageRuleTypeText(std::uint32_t flags)
{
    (void)g_stringsRegistered;
    std::string text;
    if (flags & CAssertionNode::kCustomRule) {
        text = stringOf(kCustomRuleText);
    } else {
        text = stringOf(flags & CAssertionNode::kMustBePresent ? kPresenceOf : kAbsenceOf);
        // The table's order decides when several kind bits are set: the first match ends the loop,
        // so a rule with both kHasJavaScript and kHasActiveX reads "JavaScript". With no listed
        // bit set, the text stays at the bare "Presence Of " or "Absence Of ".
        for (const auto& [bit, id] : kKindTexts) {
            if (flags & bit) {
                text += stringOf(id);
                break;
            }
        }
    }
    // Applies to custom rules too, which can read "Custom Vettic (Case Sensitive)".
    if (flags & CAssertionNode::kCaseSensitive)
        text += stringOf(kCaseSensitiveText);
    return text;
}
