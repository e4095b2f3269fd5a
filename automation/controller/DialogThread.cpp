/*
 * Hands dialogs from a calling thread to the thread in serve(). show() queues a shared request and
 * sleeps until serve() marks it done; m_mutex guards the queue and the flags, and m_changed wakes
 * both sides. Calling show() from the serving thread would wait for itself forever.
 */
#include "DialogThread.h"

#include <wx/app.h>
#include <wx/init.h>

namespace {

// The toolkit's application: it runs no main loop of its own, only the dialogs' modal loops.
class DialogApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

CDialogThread::CDialogThread(std::string display, Trace trace) : m_display(std::move(display)), m_trace(std::move(trace))
{
}

CDialogThread::~CDialogThread()
{
    if (m_started)
        wxEntryCleanup();
}

bool CDialogThread::show(const std::function<void()>& dialog)
{
    if (m_display.empty()) {
        m_trace("no DISPLAY in the controller's environment: the dialog cannot be shown");
        return false;
    }
    auto request = std::make_shared<Request>();
    request->dialog = dialog;
    std::unique_lock lock(m_mutex);
    if (m_stopped || m_unavailable) {
        m_trace("the window toolkit is not running on " + m_display + ": the dialog cannot be shown");
        return false;
    }
    m_requests.push_back(request);
    // Serving thread and waiting callers share one condition variable, so waking a single waiter
    // could pick the wrong one.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return request->done; });
    return request->shown;
}

bool CDialogThread::startToolkit()
{
    if (m_started)
        return true;
    // Must precede wxEntryStart, which would otherwise look for or create another application
    // object. wxEntryStart does not run OnInit, hence the CallOnInit below.
    wxApp::SetInstance(new DialogApp);
    int argc = 1;
    char name[] = "varlo-brevant-controller";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        m_trace("the window toolkit cannot start on the display " + m_display);
        return false;
    }
    m_started = true;
    return true;
}

void CDialogThread::serve()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_stopped || !m_requests.empty(); });
        // Reached with an empty queue only after stop(). Requests still queued then are first
        // marked done with shown false, so no caller is left waiting.
        if (m_requests.empty())
            return;
        std::shared_ptr<Request> request = m_requests.front();
        m_requests.pop_front();
        if (!m_stopped && !m_unavailable) {
            // Unlocked while the dialog is open, so that stop() and further show() calls are not
            // blocked.
            lock.unlock();
            const bool started = startToolkit();
            if (started)
                request->dialog();
            lock.lock();
            m_unavailable = !started;
            request->shown = started;
        }
        request->done = true;
        m_changed.notify_all();
    }
}

void CDialogThread::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}
