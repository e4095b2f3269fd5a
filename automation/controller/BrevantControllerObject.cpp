/*
 * Serves the controller's bus interface with two threads, so that a long operation does not block
 * the bus. The adaptor receives a call on the bus thread and queues it; the worker runs queued
 * calls one at a time and puts the outcomes in a second queue; run() sends those answers from the
 * bus thread again. One mutex guards both queues and the count of open calls. When no call is open
 * and the idle time has passed, run() gives up the bus name and returns.
 */
#include "BrevantControllerObject.h"

#include "DriverRun.h"
#include "IAutomateBrevant_adaptor.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// The operations' hr: the call was made; its outcome is the exit code.
constexpr std::int32_t kCallMade = 0;

}  // namespace

// Translates bus methods into DriverCall objects. The replies are asynchronous: a method returns
// once its call is queued, and the stored Result is answered later from answerFinished().
class CBrevantControllerObject::Adaptor final
    : public sdbus::AdaptorInterfaces<org::varlo::Brevant::IAutomateBrevant_adaptor,
                                      org::varlo::Brevant::Outcome_adaptor> {
public:
    Adaptor(CBrevantControllerObject& owner, sdbus::IConnection& connection)
        : AdaptorInterfaces(connection, kObjectPath), m_owner(owner)
    {
        registerAdaptor();
    }
    ~Adaptor() { unregisterAdaptor(); }

private:
    using Answer = sdbus::Result<std::int32_t, std::int32_t>;

    std::string caller() const
    {
        // There is a current message only while the bus is delivering one, so this must be asked
        // inside a method handler.
        const sdbus::Message* message = getObject().getCurrentlyProcessedMessage();
        return message ? message->getSender() : std::string();
    }

    void call(Answer&& result, DriverOperation operation, std::vector<std::string> arguments)
    {
        // Throws the bus error AccessDenied for a caller of another user: the call is refused.
        m_owner.m_peers.checkCaller(getObject());
        // A Result can be moved but not copied; holding it through a shared_ptr keeps the answer
        // callback copyable.
        auto shared = std::make_shared<Answer>(std::move(result));
        m_owner.submit({operation, std::move(arguments)},
                       [this, shared, sender = caller()](long exitCode, const std::string& failure) {
                           // Stored before the reply goes out, so a caller that asks for the
                           // reason right after its answer finds it. A success stores an empty
                           // string and so clears an older reason.
                           m_failures[sender] = failure;
                           shared->returnResults(kCallMade, static_cast<std::int32_t>(exitCode));
                       });
    }

    std::string LastFailure() override
    {
        m_owner.m_peers.checkCaller(getObject());
        auto found = m_failures.find(caller());
        return found == m_failures.end() ? std::string() : found->second;
    }

    // In this and the following handlers the list order must match the positions CallAutomation
    // reads.
    void AnalyzeSiteRecord(Answer&& result, std::string plan) override
    {
        call(std::move(result), DriverOperation::Record, {plan});
    }
    void AnalyzeSitePlayBack(Answer&& result, std::string plan, std::string map, std::string log) override
    {
        call(std::move(result), DriverOperation::PlayBack, {plan, map, log});
    }
    void AnalyzeSiteOpen(Answer&& result, std::string map) override
    {
        call(std::move(result), DriverOperation::Open, {map});
    }
    void CSRecord(Answer&& result, std::string baseline, std::string plan) override
    {
        call(std::move(result), DriverOperation::CompareRecord, {baseline, plan});
    }
    void CSPlayBack(Answer&& result, std::string baseline, std::string plan, std::string map,
                    std::string reports) override
    {
        call(std::move(result), DriverOperation::ComparePlayBack, {baseline, plan, map, reports});
    }
    void CSOpen(Answer&& result, std::string baseline, std::string map) override
    {
        call(std::move(result), DriverOperation::CompareOpen, {baseline, map});
    }
    void WebPageRecord(Answer&& result, std::string url, std::string plan) override
    {
        call(std::move(result), DriverOperation::WebPageRecord, {url, plan});
    }
    void WebPagePlayBack(Answer&& result, std::string plan, std::string map) override
    {
        call(std::move(result), DriverOperation::WebPagePlayBack, {plan, map});
    }
    void WebPageOpen(Answer&& result, std::string map) override
    {
        call(std::move(result), DriverOperation::WebPageOpen, {map});
    }

    CBrevantControllerObject& m_owner;
    // The reason of each caller's last operation (bus thread only).
    std::map<std::string, std::string> m_failures;
};

CBrevantControllerObject::CBrevantControllerObject(sdbus::IConnection& connection, CAutomationServices services,
                                                   std::chrono::milliseconds idleTime)
    : m_connection(connection), m_controller(std::move(services)), m_peers(connection, [](const std::string&) {}),
      m_idleTime(idleTime), m_lastAnswer(std::chrono::steady_clock::now())
{
    // Started in the constructor body, when the members the worker uses exist, and before the
    // adaptor can bring in calls.
    m_worker = std::thread([this] { work(); });
    m_adaptor = std::make_unique<Adaptor>(*this, connection);
}

// The adaptor goes first so that no new call arrives. The join waits for an operation already
// running; calls still queued are dropped without an answer.
CBrevantControllerObject::~CBrevantControllerObject()
{
    m_adaptor.reset();
    {
        std::lock_guard lock(m_mutex);
        m_leaving = true;
    }
    m_queued.notify_all();
    m_worker.join();
}

void CBrevantControllerObject::submit(const DriverCall& call, Answer answer)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.emplace_back(call, std::move(answer));
        // Counts a call from here until its answer is sent, so waiting, running and finished calls
        // all hold off the idle end.
        ++m_callsInHand;
    }
    m_queued.notify_one();
}

void CBrevantControllerObject::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_queued.wait(lock, [this] { return m_leaving || !m_waiting.empty(); });
        if (m_leaving)
            return;
        // Moved out before pop_front destroys the queue's entry.
        auto [call, answer] = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Unlocked during the operation, so the bus thread can queue more calls and send answers
        // meanwhile.
        lock.unlock();
        const long exitCode = CallAutomation(m_controller, call);
        // Read before the next call is taken, because CallAutomation clears the reason at its
        // start.
        std::string failure = exitCode == 0 ? std::string() : m_controller.LastFailure();
        lock.lock();
        m_finished.push_back({std::move(answer), exitCode, std::move(failure)});
        // Gets run() out of its wait so that the outcome is sent.
        wake();
    }
}

void CBrevantControllerObject::wake()
{
    m_waker.Wake();
}

void CBrevantControllerObject::answerFinished()
{
    std::deque<Finished> finished;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the shared queue in one step, so the answers are sent without holding
        // the mutex.
        finished.swap(m_finished);
    }
    for (Finished& done : finished)
        done.answer(done.exitCode, done.failure);
    if (!finished.empty()) {
        std::lock_guard lock(m_mutex);
        m_callsInHand -= static_cast<int>(finished.size());
        // The idle time starts anew from the last answer, not from the arrival of the call.
        m_lastAnswer = std::chrono::steady_clock::now();
    }
}

// Empty while a call is open, otherwise the time left, which may be negative: with an idle time of
// 1000 ms and the last answer 1200 ms ago it is -200 ms, and run() treats that as expired.
std::optional<std::chrono::steady_clock::duration> CBrevantControllerObject::idleTimeLeft()
{
    std::lock_guard lock(m_mutex);
    if (m_callsInHand > 0)
        return std::nullopt;
    return m_lastAnswer + m_idleTime - std::chrono::steady_clock::now();
}

void CBrevantControllerObject::run()
{
    m_lastAnswer = std::chrono::steady_clock::now();
    while (true) {
        while (m_connection.processPendingRequest()) {
        }
        answerFinished();
        // Answers sent above may still wait in the connection's queue: flushing them is
        // what the next round of processing does, so loop once more before sleeping.
        if (m_connection.processPendingRequest())
            continue;
        // The idle end is decided here, once every call that came is answered and sent. The
        // name goes first: a call the bus routed here before that is read in the next round
        // and served, and the next caller starts a new controller.
        const auto idleLeft = idleTimeLeft();
        if (idleLeft && idleLeft->count() <= 0) {
            // The first expired pass releases the name and loops; a later one returns. A call
            // served in between renews the idle time, so the return waits for that to run out as
            // well.
            if (m_nameReleased)
                return;
            m_connection.releaseName(kBusName);
            m_nameReleased = true;
            continue;
        }
        // Reached only with a call open or idle time left.
        m_waker.Wait(m_connection, idleLeft);
    }
}
