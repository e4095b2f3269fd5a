#pragma once

// Where the controller shows the record operations' dialogs: on the program's main thread,
// which the window toolkit needs, on the display named in the controller's environment
// (the bus's activation environment). The toolkit starts with the first dialog. Without a
// display, or when the toolkit cannot start on it, a dialog is refused at once.
//
// The operations run on the controller's worker thread and hand their dialog here with
// show(); the main thread runs serve() until stop().

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CDialogThread {
public:
    using Trace = std::function<void(const std::string&)>;

    // display: the DISPLAY of the environment, empty when there is none.
    CDialogThread(std::string display, Trace trace);
    ~CDialogThread();
    CDialogThread(const CDialogThread&) = delete;
    CDialogThread& operator=(const CDialogThread&) = delete;

    // Runs the dialog on the main thread and returns when it has closed; false when no
    // dialog can be shown (traced), without waiting.
    bool show(const std::function<void()>& dialog);

    // Runs the dialogs handed in until stop(). Called on the main thread.
    void serve();
    // Ends serve() after the dialog it shows; dialogs handed in later are refused.
    void stop();

private:
    struct Request {
        std::function<void()> dialog;
        bool done = false;
        bool shown = false;
    };
    bool startToolkit();

    std::string m_display;
    Trace m_trace;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Request>> m_requests;
    bool m_stopped = false;
    bool m_unavailable = false;  // the toolkit could not start: every dialog is refused
    bool m_started = false;
};
