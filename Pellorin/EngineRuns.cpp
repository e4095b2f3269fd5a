/*
 * Carries engine events and server losses from the bus threads to the controller's thread. Both
 * handlers just post a closure, which looks the tasks up when it runs, so a task deleted in the
 * meantime is not found. Open hands the task set a factory that makes engine tasks over m_bus. The
 * closures hold a plain reference, so the controller has to outlive them.
 */
#include "EngineRuns.h"

#include "ActiveTaskArray.h"
#include "EngineTask.h"
#include "MonitorController.h"

namespace {

// The engine tasks of the set, in the set's order.
std::vector<CEngineTask*> EngineTasks(CActiveTaskArray& tasks)
{
    std::vector<CEngineTask*> found;
    for (CActiveTask* task : tasks.RunningTasks()) {
        if (auto* engineTask = dynamic_cast<CEngineTask*>(task))
            found.push_back(engineTask);
    }
    return found;
}

}  // namespace

CEngineRuns::CEngineRuns(CMonitorController& controller)
    : m_controller(controller),
      m_bus(
          [&controller](std::uint32_t sink, std::uint32_t message) {
              controller.Post([&controller, sink, message] {
                  // An event of a sink no task owns any more (a late one) is dropped.
                  for (CEngineTask* task : EngineTasks(controller.Timers().Tasks())) {
                      if (const int side = task->SideOfSink(sink); side >= 0) {
                          task->OnEngineEvent(side, message);
                          return;
                      }
                  }
              });
          },
          [&controller](const std::string& server) {
              controller.Post([&controller, server] {
                  // No early return here: one server may hold the engines of several tasks, and
                  // each of them has to end.
                  for (CEngineTask* task : EngineTasks(controller.Timers().Tasks())) {
                      if (task->UsesServer(server))
                          task->OnServerLost();
                  }
              });
          })
{
}

CEngineRuns::~CEngineRuns()
{
    // The factory holds this object's address and must be gone before m_bus is.
    m_controller.Timers().Tasks().SetEngineTaskFactory(nullptr);
}

bool CEngineRuns::Open(std::string& message)
{
    if (!m_bus.Open(message))
        return false;
    m_controller.Timers().Tasks().SetEngineTaskFactory(
        [this](CActiveTaskArray& set, CScheduleInfo& event) { return CEngineTask::Create(set, event, m_bus); });
    return true;
}
