// The desktop's command line without a display: a table of command lines to their parsed
// form (good ones, unknown switches, missing values, "/" paths, the debug switches with and
// without the debug key of the machine store), and start-up scripts to their entries.

#include "StartupScript.h"
#include "TSLCommandLineInfo.h"

#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The arguments of a command line written with blanks between them, or with "|" between them
// where an argument holds a blank.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    if (line.find('|') != std::string::npos) {
        std::istringstream in(line);
        for (std::string word; std::getline(in, word, '|');)
            words.push_back(word);
        return words;
    }
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The parsed form as one line, so that a table row can say all of it.
std::string Parsed(const CTSLCommandLineInfo& info)
{
    std::ostringstream out;
    const auto text = [&](const char* name, const std::string& value) {
        if (!value.empty())
            out << name << "=" << value << " ";
    };
    const auto flag = [&](const char* name, bool value) {
        if (value)
            out << name << " ";
    };
    text("file", info.m_strFileName);
    flag("scan", info.m_bScan);
    text("plan", info.m_sScanPlanPath);
    flag("savemap", info.m_bSaveMap);
    text("map", info.m_sSiteMapPath);
    flag("report", info.m_bReport);
    text("reportpath", info.m_sReportPath);
    if (info.m_nReportKind != 2)
        out << "kind=" << info.m_nReportKind << " ";
    flag("script", info.m_bScript);
    text("scriptpath", info.m_sScriptPath);
    flag("compare", info.m_bCompare);
    text("baseline", info.m_sBaselinePath);
    text("compared", info.m_sComparePath);
    flag("usage", info.m_bUsage);
    flag("nogui", info.m_bNoGui);
    flag("convert", info.m_bConvert);
    text("convertpath", info.m_sConvertPath);
    flag("showproblems", info.m_bShowProblems);
    flag("ratcodes", info.m_bExitCodes);
    if (info.m_nShowEditor == 0)
        out << "nodialog ";
    for (const std::string& problem : info.Problems())
        out << "[" << problem << "] ";
    std::string line = out.str();
    if (!line.empty())
        line.pop_back();
    return line;
}

struct CommandLineCase {
    std::string line;
    bool debugKey;
    std::string parsed;
};

TEST(CommandLine, EachCommandLineGivesItsParsedForm)
{
    const char* needsKey = "needs the debug key HKEY_LOCAL_MACHINE\\Software\\Varlo Software Inc.\\Debug Keys\\access "
                           "in the machine's settings store";
    const std::string refusedNogui = std::string("[the switch -nogui ") + needsKey + "]";
    const std::string refusedReport = std::string("[the switch -report:/tmp/R ") + needsKey + "]";
    const std::string refusedAll = refusedReport + " [the switch -type:4 " + needsKey + "] [the switch -script:s.xml " +
                                   needsKey + "] [the switch -? " + needsKey + "] " + refusedNogui +
                                   " [the switch -vtstox:/m " + needsKey + "]";
    const CommandLineCase cases[] = {
        {"", true, ""},
        // a "/" starts a path, never a switch; its case is kept
        {"/Sites/Main Site.spln|-ratcodes", true, "file=/Sites/Main Site.spln ratcodes"},
        {"/scan:x", true, "file=/scan:x"},
        {"-nodialog -scan:/Sites/A.spln -savemap:/Maps/A.vts -MrvCodes", true,
         "scan plan=/Sites/A.spln savemap map=/Maps/A.vts ratcodes nodialog"},
        {"-scan:/Sites/A.spln -savemap:/Maps/A.vts -report:/Out/Rep -type:4 -nogui -ratcodes", true,
         "scan plan=/Sites/A.spln savemap map=/Maps/A.vts report reportpath=/Out/Rep kind=5 nogui ratcodes"},
        // switch words without regard to case, values as given; "--" works as "-"
        {"-SCAN:/UPPER/Plan.SPLN --NoGui", true, "scan plan=/UPPER/Plan.SPLN nogui"},
        {"-type:1", true, "kind=1"},
        {"-type:2", true, ""},
        {"-type:3", true, "kind=4"},
        {"-type:0", true, ""},
        {"-type:9", true, ""},
        {"-type:abc", true, ""},
        {"-script:/s/Script.xml -nogui", true, "script scriptpath=/s/Script.xml nogui"},
        {"-baseline:/m/a.vts -compare:/m/b.vts", true, "compare baseline=/m/a.vts compared=/m/b.vts"},
        {"-baseline:/m/a.vts", true, "compare baseline=/m/a.vts"},
        {"site.vts -showproblems -nodialog", true, "file=site.vts showproblems nodialog"},
        {"-vtstox:/Maps", true, "nogui convert convertpath=/Maps"},
        {"-vtstox:", true, "nogui convert"},
        {"-?", true, "usage"},
        // missing values: the switch is known, nothing is given, and the run is told
        {"-scan:", true, "[the switch -scan: needs a value after its colon]"},
        {"-savemap: -report:", true,
         "[the switch -savemap: needs a value after its colon] [the switch -report: needs a value after its colon]"},
        {"-type:", true, "[the switch -type: needs a value after its colon]"},
        // only the program's words are switches
        {"-scanx:/a.spln", true, "[unknown switch -scanx:/a.spln]"},
        {"-scan /a.spln", true, "file=/a.spln [unknown switch -scan]"},
        {"-noguix -ratcode", true, "[unknown switch -noguix] [unknown switch -ratcode]"},
        {"- a.spln b.spln", true, "file=a.spln [unknown switch -] [only one file can be opened; b.spln is one too many]"},
        // without the debug key the six debug switches are refused, the others work
        {"-scan:/a.spln -nogui -ratcodes", false, "scan plan=/a.spln ratcodes " + refusedNogui},
        {"-report:/tmp/R -type:4 -script:s.xml -? -nogui -vtstox:/m -savemap:/m.vts", false,
         "savemap map=/m.vts " + refusedAll},
    };
    for (const CommandLineCase& row : cases) {
        SCOPED_TRACE(row.line);
        CTSLCommandLineInfo info(row.debugKey);
        info.Parse(Words(row.line));
        EXPECT_EQ(Parsed(info), row.parsed) << row.line << (row.debugKey ? "" : " (no debug key)");
    }
}

TEST(CommandLine, TheUsageTextListsWhatTheCommandLineAccepts)
{
    // Every switch of the text is accepted (with the debug key), and every accepted switch
    // is in the text.
    const std::string text = CTSLCommandLineInfo::UsageText();
    std::vector<std::string> listed;  // each switch word of the text: up to its colon or blank
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("-"))
            continue;
        const std::size_t end = line.find_first_of(" :", 1);
        listed.push_back(end == std::string::npos ? line.substr(1)
                                                  : line.substr(1, line[end] == ':' ? end : end - 1));
    }
    for (const std::string& word : CTSLCommandLineInfo::SwitchWords())
        EXPECT_NE(text.find("\n-" + word), std::string::npos) << word;
    for (const std::string& line : listed) {
        CTSLCommandLineInfo info;
        info.m_bDebugSwitchesAllowed = true;
        info.Parse({"-" + line + (line.ends_with(":") ? "1" : "")});
        EXPECT_EQ(info.Problems(), std::vector<std::string> {}) << line;
    }
}

TEST(CommandLine, RunsWithoutDisplayOnlyWithWorkToDo)
{
    const std::pair<const char*, bool> cases[] = {
        {"-nogui", false},
        {"-nogui -scan:/a.spln", true},
        {"-nogui -script:/s.xml", true},
        {"-vtstox:/m", true},
        {"-scan:/a.spln", false},
    };
    for (const auto& [line, headless] : cases) {
        CTSLCommandLineInfo info(true);
        info.Parse(Words(line));
        EXPECT_EQ(info.RunsWithoutDisplay(), headless) << line;
    }
}

TEST(CommandLine, TheDebugKeyIsReadFromTheMachineStore)
{
    testsupport::IsolatedEnvironment environment;
    EXPECT_FALSE(CTSLCommandLineInfo::DebugKeyPresent());
    CTSLCommandLineInfo without;
    without.Parse({"-nogui", "-scan:/a.spln"});
    EXPECT_FALSE(without.m_bNoGui);
    ASSERT_EQ(without.m_RefusedSwitches, std::vector<std::string>{"-nogui"});

    // the key in the user's store does not count
    std::unique_ptr<platform::registry::Key> key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::CurrentUser, CTSLCommandLineInfo::kDebugKey,
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    EXPECT_FALSE(CTSLCommandLineInfo::DebugKeyPresent());

    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine, CTSLCommandLineInfo::kDebugKey,
                                              platform::registry::Access::ReadWrite, key),
              platform::registry::Status::Ok);
    CTSLCommandLineInfo with;
    with.Parse({"-nogui", "-scan:/a.spln"});
    EXPECT_TRUE(with.m_bNoGui);
    EXPECT_TRUE(with.Problems().empty());
}

std::string Entries(const CStartupScript& script)
{
    std::ostringstream out;
    out << "shutdown=" << script.m_bShutDown << " showreport=" << script.m_bShowReport;
    for (const CStartupScript::ScriptEntry& entry : script.m_Entries)
        out << " {" << entry.scanPlanPath << "|" << entry.siteMapPath << "|" << entry.reportPath << "|"
            << entry.reportKind << "}";
    return out.str();
}

TEST(StartupScript, EachScriptGivesItsEntries)
{
    const std::pair<const char*, const char*> cases[] = {
        {"<vtslight_script shutdown=\"0\" showreport=\"1\"><vtslight_script_entry><spln>/A/a.spln</spln>"
         "<map>/A/a.vts</map><report type=\"1\">/A/p.xml</report></vtslight_script_entry>"
         "<vtslight_script_entry><sprm>/B/b.spln</sprm><report type=\"3\">/B/m.xml</report></vtslight_script_entry>"
         "</vtslight_script>",
         "shutdown=0 showreport=1 {/A/a.spln|/A/a.vts|/A/p.xml|1} {/B/b.spln||/B/m.xml|4}"},
        // the older root; attributes missing: shut down, reports not shown
        {"<scan_script><scan_script_entry><spln>c.spln</spln></scan_script_entry></scan_script>",
         "shutdown=1 showreport=0 {c.spln|||2}"},
        {"<vtslight_script showreport=\"0\"><vtslight_script_entry><spln>a</spln></vtslight_script_entry>"
         "</vtslight_script>",
         "shutdown=1 showreport=0 {a|||2}"},
        // the later of "spln" and "sprm" wins; report types 0 and 7 are the summary report
        {"<vtslight_script><vtslight_script_entry><spln>first</spln><sprm>second</sprm>"
         "<report type=\"7\">r</report><other>x</other></vtslight_script_entry>"
         "<vtslight_script_entry><spln>x</spln><report type=\"0\">r0</report></vtslight_script_entry>"
         "</vtslight_script>",
         "shutdown=1 showreport=0 {second||r|2} {x||r0|2}"},
        // an entry without a scan plan is left out, the others stay in order
        {"<vtslight_script><vtslight_script_entry><spln>1</spln></vtslight_script_entry>"
         "<vtslight_script_entry><map>m</map></vtslight_script_entry>"
         "<vtslight_script_entry><spln>3</spln></vtslight_script_entry></vtslight_script>",
         "shutdown=1 showreport=0 {1|||2} {3|||2}"},
        // no script element: as a script element without attributes
        {"<other><scan_script_entry><spln>z</spln></scan_script_entry></other>", "shutdown=1 showreport=0 {z|||2}"},
        {"<vtslight_script shutdown=\"\" showreport=\"\"/>", "shutdown=1 showreport=0"},
    };
    for (const auto& [text, expected] : cases) {
        CStartupScript script;
        EXPECT_TRUE(script.ReadText(text)) << text;
        EXPECT_EQ(Entries(script), expected) << text;
    }
}

TEST(StartupScript, AnUnreadableScriptIsRefused)
{
    testsupport::TempDir dir;
    CStartupScript script;
    EXPECT_FALSE(script.Read((dir.path() / "missing.xml").string()));
    std::ofstream((dir.path() / "bad.xml").string()) << "<vtslight_script><vtslight_script_entry>";
    EXPECT_FALSE(script.Read((dir.path() / "bad.xml").string()));
    EXPECT_TRUE(script.m_Entries.empty());
}

}  // namespace
