#pragma once

// The desktop program run in the test's own process: a private settings store and XDG
// folders, a private bus whose engine server is registered for activation, a private Xvfb
// display (one for the whole test program: the window toolkit opens its display once), and
// the program's application object started as the program starts it. The test drives it
// with wx calls and lets its events run through Pump.

#include "CTSLApp.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMainFrame;
class CTSLDoc;

namespace desktoptest {

struct SessionOptions {
    bool registerEngine = true;  // without it no engine can be created
    bool unattended = false;     // the run quits when done (m_bQuitWhenDone)
    bool hidden = false;         // the window stays hidden
    std::string file;            // the document to open ("" for a new one)
    std::vector<std::string> arguments;  // the switches of the command line (the debug key allowed)
    bool startupEditor = false;  // the scan-parameter editor opens at start-up (its stored choice)
    // The tip of the day's stored start-up switch (off, so that no test meets a tip it did
    // not ask for); none keeps what is stored.
    std::optional<bool> startupTip = false;
};

class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();

    // Why the session cannot run here ("" when it can): no Xvfb, or the toolkit did not start.
    static std::string Unavailable();
    // The per-user folder that the toolkit's GLib reads for the variable (XDG_DATA_HOME,
    // XDG_CONFIG_HOME, ...): GLib reads it once for the whole test program, so desktop entries
    // and default applications a test registers go there, not into the session's folder.
    static std::filesystem::path ToolkitFolder(const std::string& variable);

    // Starts the program; the result of its start-up.
    bool Start(const SessionOptions& options);
    // Runs the program's events until done answers true or the limit passes; the last answer.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Closes the main window as the user does and lets the program end.
    void Close();

    CTSLApp& App();
    CMainFrame* Frame();
    CTSLDoc* Doc();
    const std::filesystem::path& Folder() const { return m_env.root(); }
    // Message boxes the program showed while the test ran, and the toolkit's own error and
    // warning messages (it installs recorders after start-up, so that no box waits for a
    // click).
    const std::vector<std::string>& Prompts() const { return m_prompts; }

private:
    testsupport::IsolatedEnvironment m_env;
    std::unique_ptr<testsupport::PrivateBus> m_bus;
    std::vector<std::string> m_prompts;
    bool m_bStarted = false;
};

// Saves a picture of the window (as the screen shows it) as PNG; false when it cannot.
bool SaveWindowShot(wxWindow& window, const std::string& path);
// Saves a picture of the whole screen (popup menus are windows of their own) as PNG.
bool SaveScreenShot(const std::string& path);
// The folder for pictures and other results kept after the tests.
std::string ArtifactFolder();
// An xdg-open in the folder that writes each address it gets as a line of the file it
// answers (put the folder first on PATH to record what the program opens).
std::filesystem::path WriteRecordingOpener(const testsupport::TempDir& bin);

}  // namespace desktoptest

// Skips the test, saying why, where the desktop program cannot run (no Xvfb).
#define SKIP_WITHOUT_DISPLAY()                                                                \
    do {                                                                                      \
        const std::string why = ::desktoptest::DesktopSession::Unavailable();                 \
        if (!why.empty())                                                                     \
            GTEST_SKIP() << "no display for the desktop program: " << why;                    \
    } while (0)
