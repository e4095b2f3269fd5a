#include "DesktopSession.h"

#include "CMainFrame.h"
#include "ProfileSection.h"
#include "TSLDoc.h"

#include "ScreenCapture.h"
#include "XvfbDisplay.h"
#include "framework/MessageBoxRouter.h"

#include <gtest/gtest.h>

#include <wx/imagpng.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>

namespace desktoptest {

namespace {

// The process's display and toolkit, made on first use and kept until the process ends.
struct Toolkit {
    std::unique_ptr<testsupport::TempDir> folders;
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<testsupport::ScopedEnv> noAccessibilityBus;
    std::unique_ptr<testsupport::ScopedEnv> settingsInMemory;
    std::string whyNot;
    CTSLApp* app = nullptr;
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
};

// GLib reads the temporary and per-user folders once, on first use, and keeps them for the
// process; a session's folders go with the session. The toolkit gets folders of its own that
// live as long as it does: a print job spools into the temporary one, and after the first
// session's had gone every print failed.
std::unique_ptr<testsupport::TempDir> ToolkitFolders()
{
    std::unique_ptr<testsupport::TempDir> root;
    {
        testsupport::ScopedEnv outside("TMPDIR", P_tmpdir);
        root = std::make_unique<testsupport::TempDir>();
    }
    const std::pair<const char*, const char*> folders[] = {
        {"TMPDIR", "g_get_tmp_dir"},
        {"XDG_CACHE_HOME", "g_get_user_cache_dir"},
        {"XDG_CONFIG_HOME", "g_get_user_config_dir"},
        {"XDG_DATA_HOME", "g_get_user_data_dir"},
    };
    for (const auto& [variable, reader] : folders) {
        const std::filesystem::path folder = root->path() / variable;
        std::filesystem::create_directories(folder);
        testsupport::ScopedEnv set(variable, folder.string());
        // GLib is the toolkit's and is not linked by name: its reader is looked up.
        if (auto read = reinterpret_cast<const char* (*)()>(::dlsym(RTLD_DEFAULT, reader)))
            read();
        else
            ADD_FAILURE() << reader << " is not in the program";
    }
    return root;
}

Toolkit& TheToolkit()
{
    static Toolkit toolkit = [] {
        Toolkit t;
        t.folders = ToolkitFolders();
        t.display = std::make_unique<testsupport::XvfbDisplay>();
        if (!t.display->available()) {
            t.whyNot = t.display->whyNot();
            return t;
        }
        // GTK would otherwise look for the accessibility bus of a desktop session.
        t.noAccessibilityBus = std::make_unique<testsupport::ScopedEnv>("NO_AT_BRIDGE", "1");
        // The toolkit's own settings (a file dialog's) stay in memory: written through dconf
        // they would hold a connection to a session's private bus, whose end GIO answers by
        // ending the process.
        t.settingsInMemory = std::make_unique<testsupport::ScopedEnv>("GSETTINGS_BACKEND", "memory");
        t.app = new CTSLApp;
        wxApp::SetInstance(t.app);
        static int argc = 1;
        static char name[] = "varlo-desktop";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            t.whyNot = "the window toolkit did not start on display " + t.display->name();
            return t;
        }
        t.loop = std::make_unique<wxGUIEventLoop>();
        t.active = std::make_unique<wxEventLoopActivator>(t.loop.get());
        return t;
    }();
    return toolkit;
}

// The toolkit's own messages of a level that its log would show in a message box (a print
// job that failed): recorded among the session's prompts and written to the test's output,
// so that no box waits for a click.
class PromptLog : public wxLog {
public:
    explicit PromptLog(std::vector<std::string>& prompts) : m_prompts(prompts) {}

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        std::fprintf(stderr, "wxWidgets: %s\n", text.utf8_string().c_str());
        if (level <= wxLOG_Warning)
            m_prompts.push_back(text.utf8_string());
    }

private:
    std::vector<std::string>& m_prompts;
};

}  // namespace

std::string DesktopSession::Unavailable()
{
    return TheToolkit().whyNot;
}

std::filesystem::path DesktopSession::ToolkitFolder(const std::string& variable)
{
    return TheToolkit().folders->path() / variable;
}

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    Close();
    platform::framework::SetMessageBoxHandler({});
    delete wxLog::SetActiveTarget(nullptr);
}

CTSLApp& DesktopSession::App()
{
    return *TheToolkit().app;
}

CMainFrame* DesktopSession::Frame()
{
    return App().GetMainFrame();
}

CTSLDoc* DesktopSession::Doc()
{
    return Frame() ? Frame()->GetActiveSiteDocument() : nullptr;
}

bool DesktopSession::Start(const SessionOptions& options)
{
    if (options.registerEngine &&
        std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()) != 0)
        return false;
    // The bus of an earlier start goes first: it restores the bus address it replaced.
    m_bus.reset();
    m_bus = std::make_unique<testsupport::PrivateBus>();
    // The editor's own "Show at startup" box, as the user left it.
    ProfileSection::ForWriting("Scan Parameters Dialog Options").WriteInt("Show at startup", options.startupEditor ? 1 : 0);
    if (options.startupTip)
        ProfileSection::ForWriting("Settings").WriteInt("ShowWelcome", *options.startupTip ? 1 : 0);
    CTSLApp& app = App();
    app.m_bQuitWhenDone = options.unattended;
    app.m_nShowCommand = options.hidden ? kShowHide : kShow;
    app.m_sCommandLineFile = options.file;
    app.m_cmdInfo = CTSLCommandLineInfo(true);
    app.m_cmdInfo.Parse(options.arguments);
    app.m_bScriptRunning = false;
    app.m_bShowReports = true;
    app.m_bExitCodes = false;
    app.m_nExitCode = 0;
    m_bStarted = app.OnInit();
    // A failed check of the toolkit fails the test that caused it.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message) {
        ADD_FAILURE() << "wxWidgets check failed at " << file.utf8_string() << ":" << line << ": "
                      << condition.utf8_string() << " " << message.utf8_string();
    });
    if (m_bStarted) {
        platform::framework::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            m_prompts.push_back(text);
            return static_cast<int>(platform::framework::IDOK);
        });
        // Where the program lets the toolkit show its messages (not in a run that may not
        // prompt, which traces them).
        if (dynamic_cast<wxLogGui*>(wxLog::GetActiveTarget()))
            delete wxLog::SetActiveTarget(new PromptLog(m_prompts));
    }
    return m_bStarted;
}

bool DesktopSession::Pump(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxGUIEventLoop& loop = *TheToolkit().loop;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessIdle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxMilliSleep(10);
    }
}

void DesktopSession::Close()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    if (CMainFrame* frame = Frame()) {
        frame->Close(true);
        Pump([] { return false; }, std::chrono::milliseconds(200));
    }
    App().OnExit();
}

namespace {

// Saves the screen area as the X server holds it as PNG.
bool SaveScreenArea(const wxRect& rect, const std::string& path)
{
    testsupport::ScreenPicture picture;
    std::string why;
    if (!testsupport::CaptureScreenArea(wxGetDisplay(), rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight(),
                                        picture, why)) {
        ADD_FAILURE() << "no screenshot for " << path << ": " << why;
        return false;
    }
    const wxImage image(picture.width, picture.height, picture.rgb.data(), true);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace

bool SaveWindowShot(wxWindow& window, const std::string& path)
{
    const wxRect rect = window.GetScreenRect();
    if (rect.IsEmpty())
        return false;
    // The window draws what it shows now; the picture is the X server's, read after the
    // toolkit's connection has handed over every drawing request (a screen DC would give
    // back the picture of its first read).
    window.Refresh();
    window.Update();
    return SaveScreenArea(rect, path);
}

bool SaveScreenShot(const std::string& path)
{
    return SaveScreenArea(wxRect(wxPoint(0, 0), wxGetDisplaySize()), path);
}

std::string ArtifactFolder()
{
    return VARLO_TEST_ARTIFACT_DIR;
}

}  // namespace desktoptest
