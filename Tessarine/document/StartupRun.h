#pragma once

// CStartupRun: the work a command line starts, as far as it needs no window: "scan:" (open
// the scan plan as the document, take "savemap:" and "report:" as its post-scan actions,
// scan, and end the program after the scan's follow-up) and "script:" (the same for each
// entry of a start-up script, one after the other). The application object of the desktop
// and the console form without a display both run it; they hand it the way a file is
// opened as their document.

#include "StartupScript.h"

#include <functional>
#include <string>

class CEngineEventHandler;
class CTSLCommandLineInfo;
class CTSLDoc;

class CStartupRun {
public:
    // Opens a scan plan as the document: the document, or null when it cannot be opened.
    using OpenDocument = std::function<CTSLDoc*(const std::string& path)>;

    // The application's flags of the run, which the run sets.
    struct Flags {
        bool& quitWhenDone;   // the program ends when the run is done
        bool& scriptRunning;  // entries of the script are being worked through
        bool& showReports;    // reports made after a scan are shown
    };

    CStartupRun(const CTSLCommandLineInfo& info, CEngineEventHandler& handler, OpenDocument open, Flags flags);

    enum class Outcome {
        kNothingToRun,  // neither "scan:" nor "script:"
        kStarted,       // a scan runs; the handler ends the program when the run is done
        kFailed,        // nothing could be started (the reason is reported)
    };
    // Starts what the command line asks.
    Outcome Start();
    // Starts the next entry of the script not yet done; false when none is left (reports are
    // shown again from then on).
    bool RunNextScriptEntry();

    CStartupScript m_script;
    // The reason a start failed.
    std::string m_sFailure;

private:
    // The scan plan opened as the document; null when it is not there or cannot be opened.
    CTSLDoc* OpenPlan(const std::string& path);
    // The document's post-scan actions from the paths, then the scan.
    // Local addresses of the plan written relative to it are made absolute first. False when
    // the plan names no start address (reported).
    bool StartScan(CTSLDoc& doc, const std::string& planPath, const std::string& siteMapPath,
                   const std::string& reportPath, int reportKind);

    const CTSLCommandLineInfo& m_info;
    CEngineEventHandler& m_handler;
    OpenDocument m_open;
    Flags m_flags;
};
