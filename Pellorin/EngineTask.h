#pragma once

// The runs that the scanning engine carries out: a site analysis, a comparison of two sites
// or site maps, and the recovery of a crashed scan. Each run makes fresh engine objects in
// the user's engine server (both of a comparison in the same server, which compares them),
// each advised with an event sink of its own and subscribed to the events that end a scan:
// 9 complete, 10 stopped and 12 connection lost complete that side; 2 (the start failed
// after the engine took it) fails the run as a refused start does; 1 (the start cancelled),
// 11 (the engine ends), the server or the engine object leaving, and an engine that holds no
// scan for longer than MonitorSettings\ScanStartTimeLimit seconds (300) end the run as not
// completed, with a line in the event log. Progress is asked of the engines at most once a
// second.
//
// The completion (ScanCompletion.cpp) saves the site map "~t<id hex>.vts", writes the HTML
// reports when the event asks for them, has the engine write the problem report
// "~t<id>.txt" whose exit code gives the result, compares the two sides of a comparison,
// and shuts the engines down. A run without an exit code (no engine, a report that failed,
// a comparison without one of its sides) is not completed (result 7), never a success.
//
// All of it runs on the controller's thread.

#include "ActiveTask.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class CCrandleClient;
class CEventSite;
class CEngineBus;
class CStartupParms;
class CSubscriberHost;

class CEngineTask : public CActiveTask {
public:
    enum Side : int { kBaseline = 0, kComparison = 1 };

    // Makes the task of an analysis, comparison or crash-recovery event; null for other types.
    static std::unique_ptr<CActiveTask> Create(CActiveTaskArray& set, CScheduleInfo& event, CEngineBus& bus);

    ~CEngineTask() override;
    bool IsRunning() override { return m_nState.load() != kTaskFinished; }
    void Tick() override;

    // The side that the sink belongs to, or -1.
    int SideOfSink(std::uint32_t sink) const;
    bool UsesServer(const std::string& server) const;
    // An event message of the engine of a side.
    void OnEngineEvent(int side, std::uint32_t message);
    // The engine server of the run has left the bus.
    void OnServerLost();
    // Cancels the subscriptions, has an unfinished scan end its work and releases the
    // engines; the run counts as finished.
    void ShutDownScanner();

    // The progress of each side, from the engines.
    struct Progress {
        int stage = 0;
        int filesDone = 0;
        int filesLeft = 0;
    };
    Progress SideProgress(int side) const { return m_sides[side].progress; }
    // The engine of a side while the run holds it, or null.
    CCrandleClient* Engine(int side) const { return m_sides[side].engine.get(); }

protected:
    CEngineTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus);

    // Removes the result text, keeps the previous result and marks the run not completed.
    void BeginRun();
    // Makes the engine object of a side; false (traced) when none could be made.
    bool CreateEngine(int side);
    // Advises the side's engine with a sink of its own and subscribes it to the events that
    // end a scan; false (traced) when refused.
    bool Subscribe(int side);
    // Ends the run now: result when not negative (set as it is, not counted), engines
    // released.
    void EndRun(int result);
    // Sets the result from an exit code (counted) and ends the run.
    void EndRunWithCode(int exitCode);
    // Loads a stored site map into the side's engine; false (traced) when it fails.
    bool LoadSiteMap(int side, const std::string& path);
    // Hands the side's engine the parameters as its archive; a refusal is traced only.
    void SetStartupParams(int side, const CStartupParms& parameters);
    // The scan settings of a side's block; without settings loaded from it (none stored, as
    // for imported events, or a block that does not read, which is logged) the defaults with
    // the side's site address.
    CStartupParms SettingsOf(const CEventSite& block, const std::string& site) const;
    void LogLine(const std::string& text) const;

    // Completion (ScanCompletion.cpp).
    void OnSiteExpansionComplete(int side);
    void CompleteAnalysis();
    void CompleteComparison();
    std::string GenerateHTMLReport();
    // The exit code of the comparison of both sides: 104 differences, 103 none; -1 when no
    // comparison was made.
    int GeneratComparisonReport(std::string& mainPage);

    struct EngineSide {
        std::shared_ptr<CCrandleClient> engine;
        std::unique_ptr<CSubscriberHost> sink;
        std::uint32_t sinkNumber = 0;
        std::uint32_t cookie = 0;
        std::string server;
        Progress progress;
        // The last time the engine answered that it holds a scan (or was made).
        std::chrono::steady_clock::time_point lastScanSign{};
    };
    CEngineBus& m_bus;
    EngineSide m_sides[2];
    bool m_bBaselineDone = false;
    bool m_bComparisonDone = false;
    bool m_bInCompletion = false;
    // The exit code (counted) of a side whose engine announces that its scan failed to start.
    int m_startFailureCode[2] = {100, 100};
    const std::chrono::seconds m_scanStartLimit;
    std::chrono::steady_clock::time_point m_lastProgress{};
};

// Event type 2.
class CExternalTask : public CEngineTask {
public:
    CExternalTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus);
};

// Event type 3.
class CCompareTask : public CEngineTask {
public:
    CCompareTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus);

private:
    // Starts one side: loads its stored site map, or starts its scan; false when the run
    // has ended.
    bool StartSide(int side, CStartupParms& parameters, std::int64_t now);
};

// Event type 6: makes the event an analysis again and continues its scan from the recovery
// file.
class CCrashRecoveryTask : public CEngineTask {
public:
    CCrashRecoveryTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus);
};
