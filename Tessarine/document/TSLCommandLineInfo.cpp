/*
 * Sorts command-line arguments into switches and files and stores the result in the public members
 * that start-up code reads. Parse strips the dashes, ParseParam separates files from switches, and
 * ParseSwitch matches a word against two tables, value switches first. Nothing stops the parsing:
 * arguments that cannot be used are collected in four lists, which Problems turns into texts.
 * Whether the debug switches are allowed is settled at construction, before any argument is seen.
 */
#include "TSLCommandLineInfo.h"

#include "VarloRunTime.h"
#include "registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

enum class Gate { Open, DebugKey };

// The value switches, tested in this order; each takes the rest of its argument.
struct ValueSwitch {
    const char* name;
    Gate gate;
    std::string CTSLCommandLineInfo::*path;
    bool CTSLCommandLineInfo::*given;  // set when the value is not empty (null: see below)
};

// Each name ends in its colon, so none is the beginning of another and the order decides no match.
// An entry with a null flag pointer needs its own branch in ParseSwitch, or it is taken for a
// comparison switch.
const ValueSwitch kValueSwitches[] = {
    {"scan:", Gate::Open, &CTSLCommandLineInfo::m_sScanPlanPath, &CTSLCommandLineInfo::m_bScan},
    {"savemap:", Gate::Open, &CTSLCommandLineInfo::m_sSiteMapPath, &CTSLCommandLineInfo::m_bSaveMap},
    {"baseline:", Gate::Open, &CTSLCommandLineInfo::m_sBaselinePath, nullptr},
    {"compare:", Gate::Open, &CTSLCommandLineInfo::m_sComparePath, nullptr},
    {"report:", Gate::DebugKey, &CTSLCommandLineInfo::m_sReportPath, &CTSLCommandLineInfo::m_bReport},
    {"type:", Gate::DebugKey, nullptr, nullptr},
    {"script:", Gate::DebugKey, &CTSLCommandLineInfo::m_sScriptPath, &CTSLCommandLineInfo::m_bScript},
    {"vtstox:", Gate::DebugKey, &CTSLCommandLineInfo::m_sConvertPath, nullptr},
};

// The flag switches, recognised by the whole word.
struct FlagSwitch {
    const char* name;
    Gate gate;
};

const FlagSwitch kFlagSwitches[] = {
    {"showproblems", Gate::Open}, {"ratcodes", Gate::Open}, {"mrvcodes", Gate::Open}, {"nodialog", Gate::Open},
    {"?", Gate::DebugKey},        {"nogui", Gate::DebugKey},
};

std::string Lowered(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

int ReportKindOfTypeSwitch(const std::string& value)
{
    // Stays 0 when the value is empty, not a number or too large, so the range check below catches
    // these cases too.
    int kind = 0;
    std::from_chars(value.data(), value.data() + value.size(), kind);
    if (kind < 1 || kind > 4) {
        kind = CTSLCommandLineInfo::kDefaultReportKind;
        RuntimeWarning(crGeneral2, "Unknown report type on command line, defaulting to Sentinel report");
    }
    // One expression maps the value once: 3 gives 4 and is not carried on to 5. The script's
    // "type" attribute has a different mapping, where 4 gives 2.
    return kind == 3 ? 4 : kind == 4 ? 5 : kind;
}

CTSLCommandLineInfo::CTSLCommandLineInfo() : m_bDebugSwitchesAllowed(DebugKeyPresent()) {}

bool CTSLCommandLineInfo::DebugKeyPresent()
{
    std::unique_ptr<platform::registry::Key> key;
    // Any status other than Ok counts as no key, so a store that cannot be read leaves the debug
    // switches refused.
    return platform::registry::Key::open(platform::registry::Root::LocalMachine, kDebugKey,
                                         platform::registry::Access::Read, key) == platform::registry::Status::Ok;
}

void CTSLCommandLineInfo::Parse(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isLast = i + 1 == arguments.size();
        if (argument.size() > 1 && argument[0] == '-') {
            // "--scan:a" and "-scan:a" both become "scan:a". A bare "--" becomes an empty word,
            // which matches no switch and is listed as unknown.
            const std::size_t dashes = argument.compare(0, 2, "--") == 0 ? 2 : 1;
            ParseParam(argument.substr(dashes), true, isLast);
        } else if (argument == "-") {
            m_UnknownSwitches.push_back(argument);
        } else {
            ParseParam(argument, false, isLast);
        }
    }
}

void CTSLCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool)
{
    if (!isFlag) {
        if (m_strFileName.empty())
            m_strFileName = param;
        else
            m_ExtraFiles.push_back(param);
        return;
    }
    if (!ParseSwitch(param))
        m_UnknownSwitches.push_back("-" + param);
}

bool CTSLCommandLineInfo::ParseSwitch(const std::string& param)
{
    // Lowering keeps the length, so an offset found in the lowered word also fits the original:
    // "Scan:/A.spln" matches "scan:" and yields the value "/A.spln" with its case kept.
    const std::string word = Lowered(param);
    for (const ValueSwitch& entry : kValueSwitches) {
        const std::string name = entry.name;
        if (word.compare(0, name.size(), name) != 0)
            continue;
        if (entry.gate == Gate::DebugKey && !m_bDebugSwitchesAllowed) {
            m_RefusedSwitches.push_back("-" + param);
            // True means the word was recognised; returning false would list the refused switch as
            // unknown as well.
            return true;
        }
        const std::string value = param.substr(name.size());
        // Must be handled before the assignment below, since this entry's path pointer is null and
        // may not be dereferenced.
        if (name == "type:") {
            if (value.empty())
                m_EmptyValues.push_back("-" + param);
            m_nReportKind = ReportKindOfTypeSwitch(value);
            return true;
        }
        this->*entry.path = value;
        if (entry.given) {
            // The last occurrence wins: an empty "-scan:" after "-scan:a.spln" clears both the
            // path and the flag.
            this->*entry.given = !value.empty();
            if (value.empty())
                m_EmptyValues.push_back("-" + param);
        } else if (name == "vtstox:") {
            // The conversion runs even for an empty path (and then converts nothing).
            m_bConvert = true;
            m_bNoGui = true;
        } else {
            // Reached by "baseline:" and "compare:"; either one alone asks for a comparison, even
            // with an empty value.
            m_bCompare = true;
        }
        return true;
    }
    for (const FlagSwitch& entry : kFlagSwitches) {
        if (word != entry.name)
            continue;
        if (entry.gate == Gate::DebugKey && !m_bDebugSwitchesAllowed) {
            m_RefusedSwitches.push_back("-" + param);
            return true;
        }
        // The last branch stands for "nogui", so a flag added to the table without a branch of its
        // own here would switch the window off.
        if (word == "showproblems")
            m_bShowProblems = true;
        else if (word == "ratcodes" || word == "mrvcodes")  // mrvcodes: the test tool's name for it
            m_bExitCodes = true;
        else if (word == "nodialog") {
            m_nShowEditor = 0;
            m_bNoDialog = true;
        }
        else if (word == "?")
            m_bUsage = true;
        else
            m_bNoGui = true;
        return true;
    }
    return false;
}

std::vector<std::string> CTSLCommandLineInfo::Problems() const
{
    // The texts come out grouped by kind, not in the order of the arguments.
    std::vector<std::string> problems;
    for (const std::string& text : m_UnknownSwitches)
        problems.push_back("unknown switch " + text);
    for (const std::string& text : m_RefusedSwitches)
        problems.push_back("the switch " + text + " needs the debug key HKEY_LOCAL_MACHINE\\" + kDebugKey +
                           " in the machine's settings store");
    for (const std::string& text : m_EmptyValues)
        problems.push_back("the switch " + text + " needs a value after its colon");
    for (const std::string& text : m_ExtraFiles)
        problems.push_back("only one file can be opened; " + text + " is one too many");
    return problems;
}

std::vector<std::string> CTSLCommandLineInfo::SwitchWords()
{
    // Built from the tables the parser uses, so a new entry appears here by itself; the usage text
    // is written by hand and has to be extended separately.
    std::vector<std::string> words;
    for (const ValueSwitch& entry : kValueSwitches)
        words.push_back(entry.name);
    for (const FlagSwitch& entry : kFlagSwitches)
        words.push_back(entry.name);
    return words;
}

std::string CTSLCommandLineInfo::UsageText()
{
    return "varlo-desktop [FILE] [switches]\n"
           "\n"
           "FILE                  a scan plan (.spln) or site map (.vts) to open\n"
           "-scan:PLAN.spln       scan with the plan, then end the program\n"
           "-savemap:MAP.vts      store the site map of that scan\n"
           "-baseline:A.vts       compare this site map ...\n"
           "-compare:B.vts        ... with this one\n"
           "-showproblems         list every problem once the site map is open\n"
           "-ratcodes             end an unattended run with 0 (problems found) or 1 (none)\n"
           "-mrvcodes             the same as -ratcodes\n"
           "-nodialog             do not open the scan-parameter editor at start-up\n"
           "\n"
           "With the debug key of the machine's settings store:\n"
           "-report:PATH          write the report of the scan there\n"
           "-type:N               1 site properties (XML), 2 summary report (default),\n"
           "                      3 site map as XML, 4 the HTML report set (PATH is its folder)\n"
           "-script:FILE.xml      run the scans of a start-up script one after the other\n"
           "-nogui                with -scan:, -script: or -vtstox: run without a window or display\n"
           "-vtstox:PATH          write a scan plan beside the site map PATH (or each map of a folder)\n"
           "-?                    this text\n";
}
