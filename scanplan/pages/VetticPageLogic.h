#pragma once

// The logic of the "Vettics" page: the page rules of a scan, kept in the record's joined
// text as "\r\f" name "\f" flags (decimal) "\f" value "\f" path "\f" per rule. The page lists
// them, adds one from its inputs after checking them, and takes one back into the inputs for
// editing or removes it.
//
// A record of the text that does not hold a whole rule (missing fields, flags that are no
// decimal number or carry a bit no rule knows) is not listed; it is traced and kept in the
// text as it is, so that nothing is lost and the next record is still read right.
//
// A custom rule names a checker module; checker modules are loaded only from the configured
// checker folder, so such a rule's value is a module's bare file name in that folder.

#include "PageMessage.h"
#include "StartupParameters.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct SPageRuleEntry {
    std::string name;
    std::uint32_t flags = 0;
    std::string value;
    std::string path;
    // Where the record starts in the joined text ("\r\f" included) and how long it is.
    std::size_t offset = 0;
    std::size_t length = 0;
};

class CVetticPageLogic {
public:
    // Radio indices of the rule kinds, in the dialog's order.
    enum Type : int {
        kNoType = -1,
        kDisplayText = 0,
        kTagText,
        kLink,
        kFrame,
        kForm,
        kRegularExpression,
        kActiveX,
        kJavaApplet,
        kVBScript,
        kJavaScript,
        kCustom,
        kTypeCount
    };
    enum Rule : int { kNoRule = -1, kPresence = 0, kAbsence = 1 };
    enum Scope : int { kNoScope = -1, kGlobal = 0, kRelative = 1 };

    static constexpr std::uint32_t kPresenceFlag = 0x0001;
    static constexpr std::uint32_t kCaseFlag = 0x0002;
    static constexpr std::uint32_t kCustomFlag = 0x2000;
    static constexpr std::uint32_t kGlobalFlag = 0x4000;

    // Which inputs are enabled for the current type and scope.
    struct SControlStates {
        bool presenceAbsence = true;
        bool caseSensitive = true;
        bool findModule = false;
        bool value = false;
        bool path = false;
    };

    explicit CVetticPageLogic(TStartupParameters& record);

    // The kind bit of a type (0 for none).
    static std::uint32_t TypeFlag(int type);
    // The type a flags word shows, by the first kind bit that matches; kNoType for none.
    static int TypeOfFlags(std::uint32_t flags);
    // The well-formed rules of a joined text; malformed records are traced and left out.
    static std::vector<SPageRuleEntry> ParseRules(std::string_view joined);
    // The list line of a rule.
    static std::string LineOf(const SPageRuleEntry& rule);

    // The list lines of the record's rules.
    std::vector<std::string> Lines() const;
    // The names of the listed rules.
    std::vector<std::string> Names() const;

    SControlStates ControlStates() const;

    // Empties the inputs (type, rule, value, path, name, case); the scope stays.
    void ClearInputs();
    // A click on a scope button: Global empties the path.
    void SetScope(int scope);
    // The sheet's openings on this page: Relative with a page's path, or Global.
    void SetScopeRelative(const std::string& path);
    void SetScopeGlobal();

    // "&Add": the messages to show in order; the rule was added when none is returned. A
    // refusal changes nothing but the messages; the inputs keep what was typed.
    std::vector<SPageMessage> Add();
    // "&Remove": cuts the rule of that line out of the text; false when out of range.
    bool Remove(int line);
    // "Edit": puts the rule of that line into the inputs and cuts it out of the text.
    bool Edit(int line);

    // "Find DLL": the folder to browse, and the choice of a file in it. A file outside the
    // configured folder is refused with a message; a file in it becomes the value (its bare
    // name). The folder is the checker loader's unless SetModuleFolder gave another.
    std::filesystem::path ModuleFolder() const;
    void SetModuleFolder(std::filesystem::path folder) { m_moduleFolder = std::move(folder); }
    std::vector<SPageMessage> ChooseModule(const std::filesystem::path& file);

    // The inputs.
    int m_nRule = kNoRule;
    bool m_bCaseSensitive = false;
    int m_nType = kNoType;
    std::string m_sValue;
    std::string m_sPath;
    std::string m_sName;
    int m_nScope = kNoScope;
    // Shows "C&ustom" and "Find DLL" (the sheet's flag 0x100).
    bool m_bShowCustom = false;

private:
    TStartupParameters* m_record;
    std::filesystem::path m_moduleFolder;
};
