// The description of a page rule's kind: custom rules by name alone, the others by presence
// or absence and the first kind bit in the order of the rule kinds, case sensitivity last.

#include "PageRuleTypeText.h"

#include "AssertionNode.h"

#include <gtest/gtest.h>

namespace {

using R = CAssertionNode;

TEST(PageRuleTypeText, TheFlagsNameTheRuleKind)
{
    const struct {
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {R::kCustomRule | R::kMustBePresent | R::kContentText, "Custom Vettic"},
        {R::kCustomRule | R::kCaseSensitive, "Custom Vettic (Case Sensitive)"},
        {R::kMustBePresent | R::kContentText, "Presence Of Display Text"},
        {R::kContentMarkup, "Absence Of Tag Text"},
        // The first kind bit in the order text, tags, link, form, frame, applet, script,
        // ActiveX, VBScript, pattern decides.
        {R::kLinkRule | R::kHasForm, "Absence Of Link"},
        {R::kHasFrames | R::kHasForm, "Absence Of Form"},
        {R::kMustBePresent | R::kHasFrames, "Presence Of Frame"},
        {R::kHasApplet | R::kHasJavaScript, "Absence Of Java Applet"},
        {R::kHasActiveX | R::kHasJavaScript, "Absence Of JavaScript"},
        {R::kHasActiveX | R::kHasVBScript, "Absence Of ActiveX Control"},
        {R::kHasVBScript | R::kPatternRule, "Absence Of VB Script"},
        {R::kMustBePresent | R::kPatternRule | R::kCaseSensitive, "Presence Of Regular Expression (Case Sensitive)"},
        {R::kSiteWide | R::kSearchFrames, "Absence Of "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageRuleTypeText(c.flags), c.text) << std::hex << c.flags;
}

}  // namespace
