#pragma once

// The automation controller on the session bus: one object (kObjectPath) serving the nine
// operations of CAutomateBrevant under the bus name kBusName. Every call is checked first: a
// caller running as another user is refused, since the controller starts programs and
// writes files as its own user.
//
// Threads: the bus thread (run()) takes the calls and sends every answer; the operations run
// one after another on a worker thread, so a play-back that waits for a whole desktop run
// never blocks the bus. A finished operation wakes the bus thread, which answers its call.
//
// Like a component that unloads when no object of it is alive, the controller ends when no
// call has been waiting or running for the idle time; the bus starts it again on the next.

#include "AutomateBrevant.h"
#include "DriverCommandLine.h"
#include "com/bus/BusLoopWaker.h"
#include "com/bus/BusPeers.h"

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class CBrevantControllerObject {
public:
    static constexpr const char* kBusName = "org.varlo.BrevantController";
    static constexpr const char* kObjectPath = "/org/varlo/BrevantController";
    static constexpr std::chrono::milliseconds kIdleTime{5000};

    CBrevantControllerObject(sdbus::IConnection& connection, CAutomationServices services,
                             std::chrono::milliseconds idleTime = kIdleTime);
    ~CBrevantControllerObject();
    CBrevantControllerObject(const CBrevantControllerObject&) = delete;
    CBrevantControllerObject& operator=(const CBrevantControllerObject&) = delete;

    // Serves calls until the controller has been idle for the idle time, then gives up the
    // bus name and ends; throws sdbus::Error when the bus connection fails (the bus went away).
    void run();

    // Queues the operation of a checked caller; answer(exitCode, failure) is called on the bus
    // thread when it has run, with the reason when it did not succeed.
    using Answer = std::function<void(long exitCode, const std::string& failure)>;
    void submit(const DriverCall& call, Answer answer);

private:
    struct Finished {
        Answer answer;
        long exitCode;
        std::string failure;
    };
    void work();
    void wake();
    void answerFinished();
    // How much of the idle time is left; none while a call waits or runs.
    std::optional<std::chrono::steady_clock::duration> idleTimeLeft();

    sdbus::IConnection& m_connection;
    platform::com::bus::CBusLoopWaker m_waker;
    CAutomateBrevant m_controller;
    platform::com::bus::CBusPeers m_peers;
    class Adaptor;
    std::unique_ptr<Adaptor> m_adaptor;

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::pair<DriverCall, Answer>> m_waiting;
    std::deque<Finished> m_finished;
    bool m_leaving = false;
    int m_callsInHand = 0;  // calls submitted and not yet answered
    bool m_nameReleased = false;
    std::chrono::milliseconds m_idleTime;
    std::chrono::steady_clock::time_point m_lastAnswer;
    std::thread m_worker;
};
