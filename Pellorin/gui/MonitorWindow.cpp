#include "MonitorWindow.h"

#include "CPellorinDialog.h"

#include <wx/app.h>
#include <wx/html/htmlwin.h>
#include <wx/init.h>

namespace {

class MonitorGuiApp : public wxApp {
public:
    bool OnInit() override { return true; }
    CPellorinDialog* m_window = nullptr;
};

MonitorGuiApp* App()
{
    return dynamic_cast<MonitorGuiApp*>(wxApp::GetInstance());
}

} // namespace

bool MonitorWindow::StartToolkit(std::string& why)
{
    // The scan-parameter editor, loaded from its own library while the window runs, shows its
    // tips in an HTML window: the HTML library's tag handlers are modules, which the toolkit
    // starts only when that library is loaded with the program, so the program refers to it.
    [[maybe_unused]] const wxClassInfo* volatile htmlLibrary = wxCLASSINFO(wxHtmlWindow);
    wxApp::SetInstance(new MonitorGuiApp);
    int argc = 1;
    char name[] = "varlo-monitor";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        why = "the window toolkit cannot start (no display?)";
        return false;
    }
    return true;
}

void MonitorWindow::Run(CMonitorController& controller, bool startHidden, std::function<bool()> stopRequested,
                        bool setupLogEvent)
{
    MonitorGuiApp* app = App();
    auto* window = new CPellorinDialog(controller, startHidden, std::move(stopRequested));
    if (setupLogEvent)
        window->RequestSetupLogEvent();
    SetWindow(window);
    window->Bind(wxEVT_DESTROY, [app, window](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == window)
            app->ExitMainLoop();
    });
    app->SetExitOnFrameDelete(false);
    app->OnRun();
}

void MonitorWindow::SetWindow(CPellorinDialog* window)
{
    MonitorGuiApp* app = App();
    if (!app)
        return;
    app->m_window = window;
    if (window) {
        window->Bind(wxEVT_DESTROY, [app, window](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == window && app->m_window == window)
                app->m_window = nullptr;
        });
    }
}

void MonitorWindow::ShowRequest(std::uint32_t request)
{
    if (MonitorGuiApp* app = App())
        app->CallAfter([app, request] {
            if (app->m_window)
                app->m_window->OnSecondStart(request);
        });
}

void MonitorWindow::StopToolkit()
{
    wxEntryCleanup();
}
