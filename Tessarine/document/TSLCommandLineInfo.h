#pragma once

// CTSLCommandLineInfo: the desktop program's command line. On Linux a switch starts with
// "-" (or "--"); an argument starting with anything else, "/" included, is the file to open.
// Only the program's own switch words are switches: the value switches ("scan:",
// "savemap:", ...) are recognised by their name with the colon, the flags ("nogui",
// "ratcodes", ...) by the whole word, without regard to case; values keep their case, since
// paths on Linux are case-sensitive. Six switches need the debug key of the machine store;
// without it they are refused and named in Problems(), never dropped silently.

#include <string>
#include <vector>

class CTSLCommandLineInfo {
public:
    // The machine-store key whose presence allows the debug switches.
    static constexpr const char* kDebugKey = "Software\\Varlo Software Inc.\\Debug Keys\\access";
    // The report kind without "type:" (the summary report).
    static constexpr int kDefaultReportKind = 2;

    // Reads whether the debug key can be opened from the machine store.
    CTSLCommandLineInfo();
    explicit CTSLCommandLineInfo(bool debugSwitchesAllowed) : m_bDebugSwitchesAllowed(debugSwitchesAllowed) {}

    // True when the debug key is there.
    static bool DebugKeyPresent();

    // Every argument after the program name, in order.
    void Parse(const std::vector<std::string>& arguments);
    // One argument as the framework hands it: a switch without its leading dashes (isFlag),
    // or a file.
    void ParseParam(const std::string& param, bool isFlag, bool isLast);

    // The texts of everything the command line asked that the program does not do: unknown
    // switches, debug switches without the key, switches without their value, a second
    // file. Empty for a good command line.
    std::vector<std::string> Problems() const;
    // The usage text of the switches: every switch the command line accepts, each with its
    // "-", the debug switches among them.
    static std::string UsageText();
    // The switch words the command line accepts, without their "-" (a value switch ends in
    // its colon).
    static std::vector<std::string> SwitchWords();

    // "nogui" with work to do: the run is unattended and needs no display. A scan plan to
    // scan ends the program by itself as well, so without a display it runs the same way
    // rather than fail in the window toolkit.
    bool RunsWithoutDisplay(bool displayAvailable = true) const
    {
        return (m_bNoGui && (m_bScan || m_bScript || m_bConvert)) || (!displayAvailable && m_bScan && !m_bCompare);
    }
    // True when the run ends the program by itself once its work is done: no user is
    // expected at the window, so nothing may wait in a modal box.
    bool RunsUnattended() const { return m_bScan || m_bScript || m_bConvert; }

    bool m_bDebugSwitchesAllowed = false;
    bool m_bScan = false;
    bool m_bSaveMap = false;
    bool m_bReport = false;
    bool m_bScript = false;
    bool m_bCompare = false;
    bool m_bUsage = false;
    int m_nReportKind = kDefaultReportKind;
    bool m_bNoGui = false;
    // Set by start-up from "Scan Parameters Dialog Options" / "Show at startup".
    int m_nShowEditor = 1;
    bool m_bConvert = false;
    bool m_bShowProblems = false;
    bool m_bExitCodes = false;
    // "nodialog": started by a program (the automation controller), not by a user.
    bool m_bNoDialog = false;
    std::string m_sScanPlanPath;
    std::string m_sReportPath;
    std::string m_sSiteMapPath;
    std::string m_sScriptPath;
    std::string m_sBaselinePath;
    std::string m_sComparePath;
    std::string m_sConvertPath;
    // The file to open ("" for a new document).
    std::string m_strFileName;

    // What Problems() reports, by kind (each with its leading "-").
    std::vector<std::string> m_UnknownSwitches;
    std::vector<std::string> m_RefusedSwitches;
    std::vector<std::string> m_EmptyValues;
    std::vector<std::string> m_ExtraFiles;

private:
    // One switch of the program (name lower-cased, value as given); false when the word is
    // none of the program's.
    bool ParseSwitch(const std::string& param);
};

// The report kind of a "type:" value: 1 and 2 stay, 3 becomes 4, 4 becomes 5; anything else
// is 2 with a warning.
int ReportKindOfTypeSwitch(const std::string& value);
