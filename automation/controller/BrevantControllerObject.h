#pragma once

// The automation controller on the session bus: one object (kObjectPath) serving the nine
// operations of CAutomateBrevant under the bus name kBusName. Every call is checked first: a
// caller running as another user is refused, since the controller starts programs and
// writes files as its own user.
//
// Threads: the bus thread (run()) takes the calls and sends every answer; the operations run
// one after another on a worker thread, so a play-back that waits for a whole desktop run
// never blocks the bus. A finished operation wakes the bus thread, which answers its call.

#include "AutomateBrevant.h"
#include "DriverCommandLine.h"
#include "com/bus/BusPeers.h"

#include <sdbus-c++/IConnection.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CBrevantControllerObject {
public:
    static constexpr const char* kBusName = "org.varlo.BrevantController";
    static constexpr const char* kObjectPath = "/org/varlo/BrevantController";

    CBrevantControllerObject(sdbus::IConnection& connection, CAutomationServices services);
    ~CBrevantControllerObject();
    CBrevantControllerObject(const CBrevantControllerObject&) = delete;
    CBrevantControllerObject& operator=(const CBrevantControllerObject&) = delete;

    // Serves calls until the bus connection fails (the bus went away).
    void run();

    // Queues the operation of a checked caller; answer(exitCode) is called on the bus thread
    // when it has run.
    void submit(const DriverCall& call, std::function<void(long)> answer);

private:
    struct Finished {
        std::function<void(long)> answer;
        long exitCode;
    };
    void work();
    void wake();
    void answerFinished();

    sdbus::IConnection& m_connection;
    CAutomateBrevant m_controller;
    platform::com::bus::CBusPeers m_peers;
    class Adaptor;
    std::unique_ptr<Adaptor> m_adaptor;
    int m_wakeFd = -1;

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::pair<DriverCall, std::function<void(long)>>> m_waiting;
    std::deque<Finished> m_finished;
    bool m_leaving = false;
    std::thread m_worker;
};
