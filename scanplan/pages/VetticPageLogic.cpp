/*
 * Edits the page rules, which are kept as one string in the record, each rule being a start marker
 * followed by name, flags, value and path. No parsed list is cached: each listing, removal or edit
 * parses the string afresh, and a line number is an index into that result. Edit moves a rule out
 * of the string into the input fields, and Add checks those fields and appends a rule. Malformed
 * records get no line and stay in the string untouched.
 */
#include "VetticPageLogic.h"

#include "AssertionNode.h"
#include "CheckerModuleLoader.h"
#include "RuleTextRecords.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace {

using platform::framework::MB_ICONINFORMATION;
using platform::framework::MB_OK;

// Two characters long; ParseRules relies on that length in its offsets.
constexpr const char* kRecordStart = "\r\f";

// Kind bits by type index, in the dialog's order of the type buttons.
constexpr std::array<std::uint32_t, CVetticPageLogic::kTypeCount> kTypeFlags{
    CAssertionNode::kContentText, CAssertionNode::kContentMarkup, CAssertionNode::kLinkRule,
    CAssertionNode::kHasFrames,   CAssertionNode::kHasForm,       CAssertionNode::kPatternRule,
    CAssertionNode::kHasActiveX,  CAssertionNode::kHasApplet,     CAssertionNode::kHasVBScript,
    CAssertionNode::kHasJavaScript, CAssertionNode::kCustomRule};

// The kind bits in the order in which a flags word is matched, with their list texts.
struct KindText {
    std::uint32_t flag;
    const char* text;
};
// The order matters when a flags word has several kind bits: the first match decides both the type
// and the list text. Custom rules are absent here and handled separately.
constexpr std::array<KindText, 10> kKindTexts{{{CAssertionNode::kContentText, "display text"},
                                               {CAssertionNode::kContentMarkup, "tag text"},
                                               {CAssertionNode::kLinkRule, "link text"},
                                               {CAssertionNode::kHasFrames, "frame"},
                                               {CAssertionNode::kHasForm, "form"},
                                               {CAssertionNode::kHasActiveX, "ActiveX control"},
                                               {CAssertionNode::kHasApplet, "Java applet"},
                                               {CAssertionNode::kHasVBScript, "VB script"},
                                               {CAssertionNode::kHasJavaScript, "JavaScript"},
                                               {CAssertionNode::kPatternRule, "Regular Expression"}}};

// Types whose rules need a value; the others test only for the element's presence.
bool needsValue(int type)
{
    return type == CVetticPageLogic::kDisplayText || type == CVetticPageLogic::kTagText ||
           type == CVetticPageLogic::kLink || type == CVetticPageLogic::kRegularExpression ||
           type == CVetticPageLogic::kCustom;
}

bool parseFlags(const std::string& text, std::uint32_t& flags)
{
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, flags);
    // The whole text must be one number: an empty text, "12x", a sign or a value too large for 32
    // bits is refused, as is a number with unknown bits.
    return !text.empty() && error == std::errc() && at == end && (flags & ~CAssertionNode::kKnownFlags) == 0;
}

std::string entryText(const std::string& name, std::uint32_t flags, const std::string& value, const std::string& path)
{
    // Each field gets its separator even when empty, so a written rule has the four separators
    // that ParseRules demands.
    return std::string(kRecordStart) + name + '\f' + std::to_string(flags) + '\f' + value + '\f' + path + '\f';
}

}  // namespace

CVetticPageLogic::CVetticPageLogic(TStartupParameters& record) : m_record(&record) {}

std::uint32_t CVetticPageLogic::TypeFlag(int type)
{
    // An index outside the table gives no bits, so callers needn't check the range first.
    return type >= 0 && type < kTypeCount ? kTypeFlags[type] : 0;
}

int CVetticPageLogic::TypeOfFlags(std::uint32_t flags)
{
    // Finds the first matching kind bit, then turns it into a type index by its position in
    // kTypeFlags, because the two tables are ordered differently.
    for (const KindText& kind : kKindTexts)
        if (flags & kind.flag)
            return static_cast<int>(std::find(kTypeFlags.begin(), kTypeFlags.end(), kind.flag) - kTypeFlags.begin());
    return (flags & kCustomFlag) ? kCustom : kNoType;
}

std::vector<SPageRuleEntry> CVetticPageLogic::ParseRules(std::string_view joined)
{
    std::vector<SPageRuleEntry> rules;
    for (std::string_view record : SplitRuleRecords(joined)) {
        // The record must be a view into the joined text, since its position comes from the
        // pointer difference. Stepping back 2 covers the start marker, so a record whose text
        // begins at 2 has offset 0.
        const std::size_t offset = static_cast<std::size_t>(record.data() - joined.data()) - 2;
        std::string_view rest = record;
        SPageRuleEntry rule;
        // A whole rule has four fields, each ended by its separator.
        const bool whole = std::count(record.begin(), record.end(), '\f') >= 4;
        rule.name = NextRuleField(rest);
        const std::string flags = NextRuleField(rest);
        rule.value = NextRuleField(rest);
        rule.path = NextRuleField(rest);
        // A bad record is traced and skipped, so the lines after it move up by one; Lines, Names,
        // Remove and Edit share this numbering.
        if (!whole || !parseFlags(flags, rule.flags)) {
            RuntimeTrace(crGeneral2, "Malformed page rule not listed: %.*s", static_cast<int>(record.size()),
                         record.data());
            continue;
        }
        rule.offset = offset;
        // Includes the marker, so erasing this range removes the rule completely: 20 characters of
        // text give a length of 22.
        rule.length = record.size() + 2;
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::string CVetticPageLogic::LineOf(const SPageRuleEntry& rule)
{
    // A presence rule named "Nav" for link text with the value "help" and no path reads "Nav:
    // Presence of link text - help".
    std::string line;
    if (!rule.name.empty())
        line = rule.name + ": ";
    // Presence or absence has no meaning for a custom rule, and Add stores neither for it.
    if (rule.flags & kCustomFlag) {
        line += "Custom Assertion";
    } else {
        line += (rule.flags & kPresenceFlag) ? "Presence of " : "Absence of ";
        for (const KindText& kind : kKindTexts)
            if (rule.flags & kind.flag) {
                line += kind.text;
                break;
            }
    }
    if (!rule.value.empty())
        line += " - " + rule.value;
    if (!rule.path.empty())
        line += " - " + rule.path;
    return line;
}

std::vector<std::string> CVetticPageLogic::Lines() const
{
    std::vector<std::string> lines;
    for (const SPageRuleEntry& rule : ParseRules(m_record->page_rules))
        lines.push_back(LineOf(rule));
    return lines;
}

std::vector<std::string> CVetticPageLogic::Names() const
{
    std::vector<std::string> names;
    // The parsed rules are temporary, so their names can be moved out instead of copied.
    for (SPageRuleEntry& rule : ParseRules(m_record->page_rules))
        names.push_back(std::move(rule.name));
    return names;
}

CVetticPageLogic::SControlStates CVetticPageLogic::ControlStates() const
{
    SControlStates states;
    const bool custom = m_nType == kCustom;
    states.presenceAbsence = !custom;
    states.caseSensitive = !custom;
    states.findModule = custom;
    // Types that test only for presence or absence take no value, so their value field stays
    // disabled.
    states.value = m_nType != kNoType && (needsValue(m_nType));
    states.path = m_nScope == kRelative;
    return states;
}

void CVetticPageLogic::ClearInputs()
{
    // The scope is deliberately not among the cleared inputs here: it stays chosen for the next
    // rule, while its path has to be given again.
    m_nType = kNoType;
    m_nRule = kNoRule;
    m_sValue.clear();
    m_sPath.clear();
    m_sName.clear();
    m_bCaseSensitive = false;
}

void CVetticPageLogic::SetScope(int scope)
{
    m_nScope = scope;
    // A global rule applies without a path, so one left from a relative scope is dropped.
    if (scope == kGlobal)
        m_sPath.clear();
}

void CVetticPageLogic::SetScopeRelative(const std::string& path)
{
    SetScope(kRelative);
    m_sPath = path;
}

void CVetticPageLogic::SetScopeGlobal()
{
    SetScope(kGlobal);
}

std::vector<SPageMessage> CVetticPageLogic::Add()
{
    std::vector<SPageMessage> messages;
    const bool custom = m_nType == kCustom;
    // A custom rule needs none of these three choices confirmed. For the others, the missing ones
    // are gathered into a single message, one per text line.
    if (!custom && (m_nRule == kNoRule || m_nType == kNoType || m_nScope == kNoScope)) {
        std::string text;
        const auto line = [&text](const char* missing) { text += (text.empty() ? "" : "\n") + std::string(missing); };
        if (m_nRule == kNoRule)
            line("Please select a rule.");
        if (m_nType == kNoType)
            line("Please select a type.");
        if (m_nScope == kNoScope)
            line("Please select a scope.");
        messages.push_back({text, MB_ICONINFORMATION});
        return messages;
    }
    // Doesn't return yet, so a missing value can be reported together with the missing path.
    if (m_nScope == kRelative && m_sPath.empty())
        messages.push_back({"A relative assertion requires a path.", MB_OK, SPageMessage::kPathField});
    if (m_sValue.empty() && needsValue(m_nType)) {
        messages.push_back({"Please enter a Rule Value.", MB_OK, SPageMessage::kValueField});
        return messages;
    }
    if (!messages.empty())
        return messages;
    if (custom) {
        // An empty reason means that the module name is accepted.
        const std::string reason = CCheckerModuleLoader::RefusalReason(m_sValue);
        if (!reason.empty()) {
            messages.push_back({"A custom rule names a checker module in the folder " + ModuleFolder().string() +
                                    " by its file name (" + reason + ").",
                                MB_OK, SPageMessage::kValueField, true});
            return messages;
        }
    }
    if (m_sName.empty()) {
        messages.push_back({"Vettic name is a required field.", MB_OK, SPageMessage::kNameField});
        return messages;
    }
    // The comparison is exact, so names that differ only in case count as different.
    const std::vector<std::string> names = Names();
    if (std::find(names.begin(), names.end(), m_sName) != names.end()) {
        messages.push_back({"Vettic name exists.  A unique name is required", MB_OK, SPageMessage::kNameField, true});
        return messages;
    }

    // Relative scope has no bit of its own; it is the absence of the global bit.
    std::uint32_t flags = m_nScope == kGlobal ? kGlobalFlag : 0;
    // The kind, presence and case bits are left out for a custom rule, which is why Edit
    // recognizes it by the custom flag alone.
    if (custom) {
        flags |= kCustomFlag;
    } else {
        if (m_nRule == kPresence)
            flags |= kPresenceFlag;
        if (m_bCaseSensitive)
            flags |= kCaseFlag;
        flags |= TypeFlag(m_nType);
    }
    const std::string entry = entryText(m_sName, flags, m_sValue, m_sPath);
    if (m_record->page_rules.find(entry) == std::string::npos)
        m_record->page_rules += entry;
    // Reached only on success; after a refusal the inputs stay as they were for correction.
    ClearInputs();
    return messages;
}

bool CVetticPageLogic::Remove(int line)
{
    const std::vector<SPageRuleEntry> rules = ParseRules(m_record->page_rules);
    if (line < 0 || line >= static_cast<int>(rules.size()))
        return false;
    // The offset holds only for the text just parsed, so the rules are parsed anew on each call.
    m_record->page_rules.erase(rules[line].offset, rules[line].length);
    return true;
}

bool CVetticPageLogic::Edit(int line)
{
    const std::vector<SPageRuleEntry> rules = ParseRules(m_record->page_rules);
    if (line < 0 || line >= static_cast<int>(rules.size()))
        return false;
    const SPageRuleEntry& rule = rules[line];
    // Must come before the path is set, because choosing the global scope clears the path.
    SetScope((rule.flags & kGlobalFlag) ? kGlobal : kRelative);
    m_nRule = (rule.flags & kPresenceFlag) ? kPresence : kAbsence;
    m_bCaseSensitive = (rule.flags & kCaseFlag) != 0;
    m_nType = TypeOfFlags(rule.flags);
    m_sName = rule.name;
    m_sPath = rule.path;
    m_sValue = rule.value;
    // Taking the rule out lets Add store it again under the same name. Until then it exists only
    // in the input fields.
    m_record->page_rules.erase(rule.offset, rule.length);
    return true;
}

std::filesystem::path CVetticPageLogic::ModuleFolder() const
{
    // A folder set on the object takes precedence over the configured one.
    return m_moduleFolder.empty() ? CCheckerModuleLoader::ConfiguredFolder() : m_moduleFolder;
}

std::vector<SPageMessage> CVetticPageLogic::ChooseModule(const std::filesystem::path& file)
{
    std::error_code error;
    // Resolving links and ".." on both sides lets the folders be compared by real location, and
    // the path need not exist.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(ModuleFolder(), error);
    const std::filesystem::path chosen = std::filesystem::weakly_canonical(file, error);
    // The file must lie directly in the folder: with a folder "/opt/mods", "/opt/mods/sub/a" is
    // refused. The file name must also pass the check that Add uses.
    if (error || chosen.parent_path() != folder || !CCheckerModuleLoader::RefusalReason(chosen.filename().string()).empty())
        return {{"Custom rules can only use checker modules in the folder " + folder.string() + ".",
                 platform::framework::MB_ICONERROR, SPageMessage::kValueField}};
    // Only the file name is kept, the form in which Add expects a module.
    m_sValue = chosen.filename().string();
    return {};
}
