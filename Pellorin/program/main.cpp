// The monitor program varlo-monitor: runs the user's scheduled events. With -nogui it runs
// them without a window, toolkit or display until it is stopped (SIGTERM, SIGINT), on the
// user's session bus or, when that cannot start the engine server, on a message bus of its
// own; with -run:NAME it runs one event and ends with its result. Only one monitor runs for
// a user: an exclusive lock decides, and a second start hands its request to the first
// through its message window.

#include "ActiveTaskArray.h"
#include "Dialup.h"
#include "EngineRuns.h"
#include "EventFolders.h"
#include "EventLog.h"
#include "EventStore.h"
#include "MonitorApp.h"
#include "MonitorController.h"
#include "MonitorWindow.h"
#include "PrivateEngineBus.h"
#include "RuntimeRun.h"
#include "VarloRunTime.h"
#include "ipc/LocalNames.h"
#include "ipc/MessageWindow.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kFailureExitCode = 2;

volatile std::sig_atomic_t g_stopRequested = 0;
constexpr const char* kRuntimeKey = "Software\\Varlo Software Inc.\\Pellorin";

// The lock that makes one monitor per user: held from its taking to the end of the process.
class InstanceLock {
public:
    InstanceLock()
    {
        const std::string folder = platform::ipc::runtimeFolder();
        if (folder.empty())
            return;
        m_fd = ::open((folder + "/monitor.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            m_held = true;
    }
    ~InstanceLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A second start: hands the request to the running monitor's window, which the first start
// makes just after its lock (waited for a few seconds).
int HandToRunningMonitor(const MonitorCommandLine& line)
{
    if (line.hide)
        return 0;
    MonitorMessage request{line.setupLogEvent ? kSetupLogEventRequest
                           : line.runLogEvent ? kRunLogEventRequest
                                              : kShowRequest};
    const std::string bytes = request.Encode();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (platform::ipc::sendCopyData(platform::ipc::findWindow(kMonitorWindowTitle), bytes.data(), bytes.size())) {
            std::cerr << "varlo-monitor: a monitor runs for this user already; the request went to it\n";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::cerr << "varlo-monitor: a monitor runs for this user already (running one event) and takes no requests\n";
    return kFailureExitCode;
}

std::string Now()
{
    return FormatEventTime(std::time(nullptr));
}

// The lines of the headless program: each new entry of the event log (a run starting, its
// result, a skipped time), as the log has it.
class RunLines {
public:
    explicit RunLines(std::ostream& out) : m_out(out)
    {
        EventLogStream log = OpenEventLog(EventLogMode::Read);
        if (log && std::fseek(log.get(), 0, SEEK_END) == 0)
            m_offset = EventLogPosition(log.get());
    }
    void Update()
    {
        EventLogStream log = OpenEventLog(EventLogMode::Read);
        if (!log)
            return;
        SeekEventLog(log.get(), m_offset);
        std::string text;
        while (ReadEventLogLine(log.get(), text, true) != kEventLogEnd)
            m_out << text << "\n";
        m_offset = EventLogPosition(log.get());
        m_out.flush();
    }

private:
    std::ostream& m_out;
    std::int64_t m_offset = 0;
};

// Hands the messages of the monitor's window to the controller, range-checked there.
void ReadWindowMessages(platform::ipc::DatagramReceiver& window, platform::ipc::Event& stop,
                        CMonitorController& controller)
{
    std::string datagram;
    while (window.read(datagram, &stop) == platform::ipc::ReadResult::Message) {
        const std::optional<MonitorMessage> message = MonitorMessage::Decode(datagram);
        if (!message) {
            RuntimeTrace(crGeneral1, "A message of %zu bytes to the monitor's window: ignored\n", datagram.size());
            continue;
        }
        // Every request of a second start shows the window (when this run has one).
        if (message->message >= kShowRequest && message->message <= kRunLogEventRequest)
            MonitorWindow::ShowRequest(message->message);
        controller.Post([&controller, m = *message] {
            CMonitorCommands& commands = controller.Commands();
            if (m.message == kRunLogEventRequest) {
                if (!commands.RunLogEvent())
                    RuntimeTrace(crGeneral1, "No log-analysis event to run\n");
            } else if (m.message == kShowRequest || m.message == kSetupLogEventRequest) {
                RuntimeTrace(crGeneral1, "A second start asked for the window\n");
            } else if (!commands.LogToolProgress(m.message, m.wParam, m.lParam)) {
                RuntimeTrace(crGeneral1, "Message %u to the monitor's window: ignored\n", m.message);
            }
        });
    }
}

// Loads the stored events and tells what it skipped; false, said, when the store cannot be
// read: the monitor then stops before anything could save a list in its place.
bool LoadStoredEvents(std::size_t& loaded)
{
    EventStoreLoad load;
    loaded = LoadTasks(&load);
    for (const std::string& skipped : load.skipped)
        std::cerr << "varlo-monitor: " << skipped << "\n";
    if (load.failure.empty())
        return true;
    std::cerr << "varlo-monitor: " << load.failure << "; the store is left as it is\n";
    return false;
}

// -importold:FILE: the older product's events from a registry export, appended to the
// stored events.
int ImportOldEventsOnce(const std::string& file)
{
    std::size_t loaded = 0;
    if (!LoadStoredEvents(loaded))
        return kFailureExitCode;
    std::string problem;
    const std::optional<std::size_t> count = ImportOldEventsFile(file, problem);
    if (!count) {
        std::cerr << "varlo-monitor: " << file << " was not taken: " << problem << "\n";
        return kFailureExitCode;
    }
    std::cout << "Took over " << *count << " event(s) of the older product from " << file << std::endl;
    return 0;
}

int Run(const MonitorCommandLine& line)
{
    CRuntimeRun runtime(kRuntimeKey, "desktop");
    if (!InitEventsFolder()) {
        std::cerr << "varlo-monitor: the events folder " << GetEventsFolder() << " cannot be made\n";
        return kFailureExitCode;
    }
    InstanceLock instance;
    if (!instance.held() && line.runEvent) {
        std::cerr << "varlo-monitor: a monitor runs for this user already; its events run there\n";
        return kFailureExitCode;
    }
    if (!instance.held() && line.importOld) {
        std::cerr << "varlo-monitor: a monitor runs for this user; stop it before taking over older events\n";
        return kFailureExitCode;
    }
    if (!instance.held())
        return HandToRunningMonitor(line);
    if (line.importOld)
        return ImportOldEventsOnce(*line.importOld);
    // The mail defaults first: events whose texts lack them take them.
    MonitorPreferences preferences = MonitorPreferences::Read();
    std::size_t loaded = 0;
    if (!LoadStoredEvents(loaded))
        return kFailureExitCode;
    const bool withWindow = !line.noGui && !line.runEvent;
    if (withWindow) {
        std::string why;
        if (!MonitorWindow::StartToolkit(why)) {
            std::cerr << "varlo-monitor: " << why << "; run the schedule without a window with -nogui\n";
            return kFailureExitCode;
        }
    }

    // A stop signal only sets a flag that the main thread looks at. A handler rather than a
    // blocked mask: the programs the monitor starts (the message bus, the engine server, an
    // event's program) inherit a mask, but get the default action for handled signals.
    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stopRequested = 1; };
    sigemptyset(&stop.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &stop, nullptr);

    std::unique_ptr<CPrivateEngineBus> privateBus;
    if (!SessionBusServesEngine()) {
        privateBus = std::make_unique<CPrivateEngineBus>();
        std::string message;
        if (!privateBus->Start(message)) {
            std::cerr << "varlo-monitor: no session bus with the engine server, and no private message bus: "
                      << message << "\n";
            return kFailureExitCode;
        }
        std::cerr << "varlo-monitor: no session bus with the engine server; the engine server runs on a private "
                     "message bus of this run\n";
    }

    SystemClock clock;
    CActiveTaskArray& tasks = g_activeTasks;
    // Declared before the controller, so it outlives every task that uses it.
    CDialupConnection dialup;
    tasks.SetConnectionStarter(&dialup);
    const std::unique_ptr<CDialupConnection, void (*)(CDialupConnection*)> forgetDialup(
        &dialup, [](CDialupConnection*) { g_activeTasks.SetConnectionStarter(nullptr); });
    CMonitorController controller(clock, tasks);
    CEngineRuns engines(controller);
    std::string message;
    if (!engines.Open(message)) {
        std::cerr << "varlo-monitor: " << message << "\n";
        return kFailureExitCode;
    }

    std::atomic<int> exitCode{0};
    RunLines lines(std::cout);
    std::optional<std::uint32_t> runId;  // the event of -run, once started
    controller.Timers().SetTickObserver([&] {
        lines.Update();
        if (!runId)
            return;
        const CScheduleInfo* event = FindEvent(*runId);
        if (event && !tasks.FindTask(*runId) && event->m_tLastFinished != 0) {
            exitCode = RunExitCode(event->m_nResult);
            controller.Quit();
        }
    });
    const bool started = controller.Start(
        [&] {
            if (line.runEvent) {
                std::size_t index = 0;
                for (const auto& event : g_eventList) {
                    if (event->m_strName == *line.runEvent)
                        break;
                    ++index;
                }
                CScheduleInfo* event = CMonitorCommands::EventAt(index);
                // One event and nothing after it.
                tasks.SetClosing();
                const CommandResult result = event ? controller.Commands().StartNow(index)
                                                   : CommandResult::Refused("There is no event \"" + *line.runEvent + "\".");
                if (!result.done) {
                    std::cerr << "varlo-monitor: " << result.message << "\n";
                    exitCode = kFailureExitCode;
                    controller.Quit();
                    return;
                }
                event->m_tLastFinished = 0;
                runId = event->m_dwEventId;
                lines.Update();
                return;
            }
            controller.Timers().ScheduleNextEvent();
            std::cout << Now() << " Monitoring " << loaded << " event(s)";
            if (const auto due = controller.Timers().DueTime()) {
                const CScheduleInfo* next = FindEvent(controller.Timers().DueEventId());
                std::cout << "; next: \"" << (next ? next->m_strName : "") << "\" at " << FormatEventTime(*due);
            }
            std::cout << std::endl;
            if (line.runLogEvent && !controller.Commands().RunLogEvent())
                std::cerr << "varlo-monitor: there is no log-analysis event\n";
        },
        message);
    if (!started) {
        std::cerr << "varlo-monitor: " << message << "\n";
        return kFailureExitCode;
    }

    std::unique_ptr<platform::ipc::DatagramReceiver> window;
    platform::ipc::Event stopReading(platform::ipc::EventReset::Manual);
    std::thread reader;
    if (!line.runEvent) {
        if (platform::ipc::createMessageWindow(kMonitorWindowTitle, window) == platform::ipc::IpcStatus::Ok)
            reader = std::thread([&] { ReadWindowMessages(*window, stopReading, controller); });
        else
            std::cerr << "varlo-monitor: the monitor's message window cannot be made: " << std::strerror(errno) << "\n";
    }

    // Until a stop signal, the stop command of the window, or the end of the one run.
    if (withWindow)
        MonitorWindow::Run(controller, line.hide, [] { return g_stopRequested != 0; }, line.setupLogEvent);
    else
        while (!g_stopRequested && controller.Post([] {}))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool stopped = g_stopRequested != 0;
    if (stopped) {
        std::cout << Now() << " Stopping" << std::endl;
        if (line.runEvent)
            exitCode = kFailureExitCode;
    }
    controller.Quit();
    controller.Join();
    // The loop has ended: the list is saved and what still runs ends here, with the engine
    // bus still there; ended runs start nothing after them.
    controller.Commands().StopAll();
    lines.Update();
    stopReading.set();
    if (reader.joinable())
        reader.join();
    preferences.Write();
    if (withWindow)
        MonitorWindow::StopToolkit();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    const MonitorCommandLine line = MonitorCommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.problems.empty()) {
        for (const std::string& problem : line.problems)
            std::cerr << "varlo-monitor: " << problem << "\n";
        std::cerr << "\n" << MonitorCommandLine::UsageText();
        return kFailureExitCode;
    }
    if (line.usage) {
        std::cout << MonitorCommandLine::UsageText();
        return 0;
    }
    return Run(line);
}
