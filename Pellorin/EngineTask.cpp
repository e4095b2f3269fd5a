/*
 * Drives one or two remote engines through an analysis, a comparison or a crash recovery. The
 * constructor of a run does the whole start: it creates the engine, subscribes a sink where a scan
 * will run, hands over the settings and starts, and a failure that stops the start ends the run
 * there with its result. Afterwards OnEngineEvent, OnServerLost and Tick move the run along.
 * EndRun and EndRunWithCode record the result under the event's lock and then call
 * ShutDownScanner, which marks the task finished and lets both engines go.
 */
#include "EngineTask.h"

#include "CrandleClient.h"
#include "DateMacros.h"
#include "EngineBus.h"
#include "EventCodes.h"
#include "EventLog.h"
#include "MonitorSettings.h"
#include "ObjectBytes.h"
#include "StartupParms.h"
#include "SubscriberHost.h"
#include "VarloRunTime.h"
#include "com/HResultText.h"

#include <sdbus-c++/Error.h>

#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace {

// The window the engines' events are subscribed for; each engine has a sink of its own, so
// one number serves all.
constexpr std::int32_t kEngineWindow = 1;
// The events that end a scan, a start that failed or was cancelled, and the end of the engine.
const std::vector<std::int32_t> kSubscribedEvents{EVENT_SCAN_COMPLETE,   EVENT_SCAN_STOPPED,    EVENT_ENGINE_ENDS,
                                                  EVENT_CONNECTION_LOST, EVENT_START_FAILED,    EVENT_START_CANCELLED};
// Site property of the scan's status (3: complete) and the action that ends an unfinished
// scan's remaining work.
constexpr std::int32_t kScanStatusProperty = 65;
constexpr std::int32_t kForceParsingAgentToComplete = 104;
constexpr std::int32_t kScanComplete = 3;
// Task ids of the two engines of a comparison.
constexpr std::int32_t kBaselineTaskOffset = 3000;
constexpr std::int32_t kComparisonTaskOffset = 4000;
constexpr auto kProgressInterval = std::chrono::seconds(1);
// How long an engine may hold no scan (its status 0, or no answer about it) before the run
// ends as not completed: MonitorSettings\ScanStartTimeLimit, in seconds.
constexpr const char* kScanStartLimitValue = "ScanStartTimeLimit";
constexpr int kDefaultScanStartLimit = 300;
constexpr std::int32_t kScanStatusReady = 0;

// Zero or a negative setting falls back to the default: -5 gives 300 seconds, 20 gives 20.
std::chrono::seconds ScanStartLimit()
{
    const int seconds = MonitorProfileInt(kMonitorSettingsSection, kScanStartLimitValue, kDefaultScanStartLimit);
    return std::chrono::seconds(seconds > 0 ? seconds : kDefaultScanStartLimit);
}

void TraceFailure(const char* call, HRESULT status)
{
    RuntimeTrace(crGeneral1, "%s failed:\n%s\n", call, HResultText(status).c_str());
}

}  // namespace

// ---- CEngineTask ----

std::unique_ptr<CActiveTask> CEngineTask::Create(CActiveTaskArray& set, CScheduleInfo& event, CEngineBus& bus)
{
    // The constructors start the run themselves, so the task returned may already have ended; an
    // event type without an engine run gives null.
    switch (event.m_nEventType) {
    case kEventAnalyzeSite: return std::make_unique<CExternalTask>(set, &event, bus);
    case kEventCompareSites: return std::make_unique<CCompareTask>(set, &event, bus);
    case kEventCrashRecovery: return std::make_unique<CCrashRecoveryTask>(set, &event, bus);
    default: return nullptr;
    }
}

// The start limit is read once per task, so a changed setting takes effect with the next task.
CEngineTask::CEngineTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus)
    : CActiveTask(set, event, kTaskRun, 1), m_bus(bus), m_scanStartLimit(ScanStartLimit())
{
}

CEngineTask::~CEngineTask()
{
    RuntimeTrace(crGeneral1, "~CEngineTask()\n");
    m_set.Unregister(this);
    // A run that reached its own end keeps the result it recorded; one still running gets
    // StoppedResult before the engines are shut down.
    if (IsRunning() && Started()) {
        // Deleted before its end: stopped, or past its duration limit.
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_nResult = StoppedResult();
    }
    // After EndRun or EndRunWithCode this second pass finds both engines null and makes no bus
    // call.
    ShutDownScanner();
    if (Started()) {
        PlayFailureSound();
        SendNotificationIfNeeded();
    }
    RuntimeTrace(crGeneral1, "Task %lx terminated\n", static_cast<unsigned long>(m_dwId));
}

// Moves the last result to m_nPreviousResult and lets "not completed" stand until an end of the
// run writes another. Calling it twice in one run would lose the real previous result, as the
// second call would save "not completed" in its place.
void CEngineTask::BeginRun()
{
    ::unlink(m_pEvent->ResultTextPath().c_str());
    std::lock_guard lock(m_pEvent->m_csLock);
    m_pEvent->m_nPreviousResult = m_pEvent->m_nResult;
    m_pEvent->m_nResult = kResultNotCompleted;
}

bool CEngineTask::CreateEngine(int side)
{
    EngineSide& s = m_sides[side];
    s.engine = m_bus.CreateEngine();
    if (FAILED(s.engine->status())) {
        TraceFailure("Creating the engine", s.engine->status());
        s.engine.reset();
        return false;
    }
    // Kept for UsesServer, which compares it with the name the bus reports as gone.
    s.server = s.engine->serverName();
    // The start limit counts from here, so a new engine gets the full time before Tick gives it
    // up.
    s.lastScanSign = std::chrono::steady_clock::now();
    return true;
}

// Has to come before the scan is started, or an early end or start failure would reach no sink.
// The sink is exported first because advise needs its bus name and path. A set s.sink also marks
// the side as subscribed: SideOfSink and ShutDownScanner test it.
bool CEngineTask::Subscribe(int side)
{
    EngineSide& s = m_sides[side];
    try {
        s.sink = m_bus.ExportSink(s.sinkNumber);
    } catch (const sdbus::Error& error) {
        RuntimeTrace(crGeneral1, "The event sink cannot be exported: %s\n", error.getMessage().c_str());
        return false;
    }
    HRESULT status = s.engine->advise(s.sink->busName(), s.sink->path(), s.cookie);
    if (SUCCEEDED(status))
        status = s.engine->call([](CCrandleProxy& e) {
            return e.SetSubscribeList(kEngineWindow, static_cast<std::int32_t>(kSubscribedEvents.size()),
                                      kSubscribedEvents);
        });
    if (FAILED(status)) {
        TraceFailure("SetSubscribeList", status);
        s.sink.reset();
        s.sinkNumber = 0;
        return false;
    }
    return true;
}

void CEngineTask::EndRun(int result)
{
    // A negative result leaves m_nResult as it stands.
    if (result >= 0) {
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->m_nResult = result;
    }
    ShutDownScanner();
}

void CEngineTask::EndRunWithCode(int exitCode)
{
    {
        // The inner block gives m_csLock back before ShutDownScanner, which takes the same lock
        // and then makes bus calls.
        std::lock_guard lock(m_pEvent->m_csLock);
        m_pEvent->SetResultFromCode(exitCode);
    }
    ShutDownScanner();
}

// Reports the failure without ending the run, because the code depends on the caller: 101 or 102
// in a comparison, 110 in a crash recovery.
bool CEngineTask::LoadSiteMap(int side, const std::string& path)
{
    const HRESULT status =
        m_sides[side].engine->call([&](CCrandleProxy& e) { return e.LoadSiteMap(BusFilePath(path)); });
    if (FAILED(status)) {
        RuntimeTrace(crGeneral1, "LoadSiteMap(%s) failed:\n%s\n", path.c_str(), HResultText(status).c_str());
        return false;
    }
    return true;
}

void CEngineTask::SetStartupParams(int side, const CStartupParms& parameters)
{
    CStartupParms copy(parameters);
    const HRESULT status =
        m_sides[side].engine->call([&](CCrandleProxy& e) { return e.SetStartupParams(UTL::ObjectToBytes(copy)); });
    // A failure is traced and not returned; the calls that follow in StartSide and the crash
    // recovery decide whether the run goes on.
    if (FAILED(status))
        TraceFailure("SetStartupParams", status);
}

// Loaded settings are returned as they are. A refused block is logged and replaced by the
// defaults; the remaining outcome takes the defaults without a log line.
CStartupParms CEngineTask::SettingsOf(const CEventSite& block, const std::string& site) const
{
    CStartupParms parameters;
    const BlockLoad loaded = block.LoadSettings(parameters);
    if (loaded == BlockLoad::Loaded)
        return parameters;
    if (loaded == BlockLoad::Refused)
        LogLine("The scan settings of " + site + " could not be read; the site is scanned with the default settings");
    // The defaults with the event's own address (the defaults' address is a bare "http://").
    parameters.m_sStartURI = site;
    // Has to follow the new address, since StartSide chooses between a stored map and a scan by
    // the type derived here.
    parameters.DeriveHomePageType();
    return parameters;
}

void CEngineTask::LogLine(const std::string& text) const
{
    AppendEventLog(m_dwId, JoinEventLogFields({FormatEventTime(std::time(nullptr)), text, m_pEvent->GetTypeName(),
                                               m_pEvent->m_strName}));
}

// A side whose sink has been dropped matches nothing, so an event that was still queued when the
// run ended gives -1 and the caller discards it.
int CEngineTask::SideOfSink(std::uint32_t sink) const
{
    for (int side : {kBaseline, kComparison}) {
        if (m_sides[side].sink && m_sides[side].sinkNumber == sink)
            return side;
    }
    return -1;
}

// A side without an engine does not count, so a run that has released its engines is not told of
// the loss.
bool CEngineTask::UsesServer(const std::string& server) const
{
    for (const EngineSide& s : m_sides) {
        if (s.engine && s.server == server)
            return true;
    }
    return false;
}

void CEngineTask::OnEngineEvent(int side, std::uint32_t message)
{
    // Events are queued from another thread and can arrive after the run has ended or this side's
    // engine has been dropped.
    if (!IsRunning() || !m_sides[side].engine)
        return;
    if (message == MessageOfEvent(EVENT_ENGINE_ENDS)) {
        RuntimeTrace(crGeneral1, "Task %lx: the engine ends\n", static_cast<unsigned long>(m_dwId));
        LogLine("Not completed: the scanning engine ended during the scan");
        // Dropped before EndRun, so that ShutDownScanner sends no calls to an engine that is going
        // away.
        m_sides[side].engine.reset();
        EndRun(kResultNotCompleted);
        return;
    }
    if (message == MessageOfEvent(EVENT_START_FAILED)) {
        // The engine took the start and then could not open the site.
        RuntimeTrace(crGeneral1, "Task %lx: the scan failed to start\n", static_cast<unsigned long>(m_dwId));
        LogLine("The scan failed to start");
        // The run's constructor stored the code for this side: 100 for an analysis, 101 or 102 for
        // the sides of a comparison, 109 for a crash recovery.
        EndRunWithCode(m_startFailureCode[side]);
        return;
    }
    if (message == MessageOfEvent(EVENT_START_CANCELLED)) {
        LogLine("Not completed: the scan was cancelled before it started");
        EndRun(kResultNotCompleted);
        return;
    }
    // A stopped scan and a lost connection take the same path as a completed one; the side tells a
    // comparison which of its two scans has come to its end.
    if (message == MessageOfEvent(EVENT_SCAN_COMPLETE) || message == MessageOfEvent(EVENT_SCAN_STOPPED) ||
        message == MessageOfEvent(EVENT_CONNECTION_LOST))
        OnSiteExpansionComplete(side);
}

void CEngineTask::OnServerLost()
{
    // The bus watch and Tick can both notice the same loss; the later report finds the run ended
    // and does not log it again.
    if (!IsRunning())
        return;
    RuntimeTrace(crGeneral1, "Task %lx: the engine server has gone\n", static_cast<unsigned long>(m_dwId));
    LogLine("Not completed: the engine server ended during the scan");
    EndRun(kResultNotCompleted);
}

// Asks each engine two things, at most once per interval: whether it holds a scan, which guards
// against a run that would wait for an end event forever, and how far the scan has come.
void CEngineTask::Tick()
{
    const auto now = std::chrono::steady_clock::now();
    if (!IsRunning() || now - m_lastProgress < kProgressInterval)
        return;
    m_lastProgress = now;
    for (int side : {kBaseline, kComparison}) {
        EngineSide& s = m_sides[side];
        if (!s.engine)
            continue;
        // An engine that holds no scan sends no event that would end the run.
        std::int32_t scanStatus = kScanStatusReady;
        const HRESULT asked = s.engine->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, scanStatus);
        if (asked == RPC_E_DISCONNECTED) {
            // The object or its server went without the bus telling yet.
            OnServerLost();
            return;
        }
        // A non-zero status restarts the limit; a zero status or a failed call lets it run. With
        // the default of 300 seconds and the last sign at second 40, the first check after second
        // 340 ends the run.
        if (SUCCEEDED(asked) && scanStatus != kScanStatusReady)
            s.lastScanSign = now;
        else if (now - s.lastScanSign > m_scanStartLimit) {
            RuntimeTrace(crGeneral1, "Task %lx: the engine holds no scan\n", static_cast<unsigned long>(m_dwId));
            LogLine("Not completed: the scanning engine did not start the scan");
            EndRun(kResultNotCompleted);
            return;
        }
        if (FAILED(asked))
            continue;  // an engine that does not answer is not asked twice a tick
        std::int32_t stage = 0;
        std::uint32_t done = 0, left = 0;
        const HRESULT status = s.engine->call([](CCrandleProxy& e) { return e.GetScanInfo(); }, stage, done, left);
        if (status == RPC_E_DISCONNECTED) {
            OnServerLost();
            return;
        }
        // The figures of the last answer stay in place.
        if (FAILED(status))
            continue;
        Progress progress{stage, static_cast<int>(done), static_cast<int>(left)};
        // m_bChanged is raised only when a figure has moved, so repeated equal answers cause no
        // update.
        if (progress.stage != s.progress.stage || progress.filesDone != s.progress.filesDone ||
            progress.filesLeft != s.progress.filesLeft) {
            s.progress = progress;
            m_bChanged = 1;
            // The task's own figures follow the baseline; those of a comparison's second engine
            // stay in its EngineSide, though they raise m_bChanged too.
            if (side == kBaseline) {
                m_nStage = stage;
                m_nFilesDone = progress.filesDone;
                m_nFilesLeft = progress.filesLeft;
            }
        }
    }
}

// Lets both engines go, in a fixed order: subscriptions, the sink's registration, unfinished work,
// the engine, and last the exported sink. No failed call stops the steps after it, so the sides
// always end up empty and a repeated call has nothing left to do.
void CEngineTask::ShutDownScanner()
{
    RuntimeTrace(crGeneral1, "ShutDownScanner()\n");
    m_nState = kTaskFinished;
    for (int side : {kBaseline, kComparison}) {
        EngineSide& s = m_sides[side];
        // A side with a stored site map, or one whose subscription failed, has no sink; it skips
        // the cancelling but its engine is still released below.
        if (s.engine && s.sink) {
            if (side == kBaseline) {
                std::lock_guard lock(m_pEvent->m_csLock);
                m_pEvent->m_bSubscriptionCanceled = 1;
            }
            for (std::int32_t code : kSubscribedEvents) {
                if (code == EVENT_SCAN_STOPPED)
                    continue;  // not cancellable one by one; it goes with the sink
                const HRESULT status =
                    s.engine->call([&](CCrandleProxy& e) { return e.CancelSubscription(kEngineWindow, code); });
                if (FAILED(status))
                    TraceFailure("CancelSubscription", status);
            }
            const std::uint32_t cookie = s.cookie;
            // The engine must forget the sink before the sink object is removed from the bus
            // further down.
            s.engine->call([&](CCrandleProxy& e) { return e.Unadvise(cookie); });
        }
        if (s.engine) {
            std::int32_t scanStatus = 0;
            // An engine that answers with a status other than 3 is told to finish its remaining
            // work before the release; one that does not answer is just released.
            const HRESULT status =
                s.engine->call([](CCrandleProxy& e) { return e.GetSitePropInt(kScanStatusProperty); }, scanStatus);
            if (FAILED(status))
                TraceFailure("GetSitePropInt(SCANSTATUS)", status);
            else if (scanStatus != kScanComplete) {
                const HRESULT forced =
                    s.engine->call([](CCrandleProxy& e) { return e.SiteActions(kForceParsingAgentToComplete); });
                if (FAILED(forced))
                    TraceFailure("SiteActions(FORCE_PARSING_AGENT_TO_COMPLETE)", forced);
            }
            // Released by an explicit call so that a failure can be traced; the reset below could
            // not report one.
            if (const HRESULT released = s.engine->release(); FAILED(released))
                TraceFailure("Releasing the engine", released);
        }
        s.engine.reset();
        s.sink.reset();
        s.sinkNumber = 0;
    }
}

// ---- the three runs ----

CExternalTask::CExternalTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus) : CEngineTask(set, event, bus)
{
    RuntimeTrace(crGeneral1, "*** Thorough check ***\n");
    // Stored before the start because EVENT_START_FAILED can arrive long after this constructor
    // has returned, and OnEngineEvent then needs the code.
    m_startFailureCode[kBaseline] = 100;
    BeginRun();
    if (!CreateEngine(kBaseline) || !Subscribe(kBaseline)) {
        EndRun(kResultNotCompleted);
        return;
    }
    CStartupParms parameters = SettingsOf(event->m_siteSettings, event->m_strSite);
    parameters.m_nTaskId = static_cast<int>(m_dwId);
    if (event->m_bReportToFolder)
        parameters.m_sHtmlReportLocation = BusFilePath(event->m_strReportFolder);
    // An analysis passes its settings as XML inside StartScan, while StartSide sends them ahead
    // with SetStartupParams and starts without an argument.
    std::string xml;
    parameters.WriteXmlText(xml);
    const HRESULT status = m_sides[kBaseline].engine->call([&](CCrandleProxy& e) { return e.StartScan(xml); });
    // A start refused at once gives the same code, 100, as one the engine accepts and later
    // reports as failed.
    if (FAILED(status)) {
        TraceFailure("StartScan", status);
        EndRunWithCode(100);
    }
}

CCompareTask::CCompareTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus) : CEngineTask(set, event, bus)
{
    RuntimeTrace(crGeneral1, "*** Site Comparison ***\n");
    m_startFailureCode[kBaseline] = 101;
    m_startFailureCode[kComparison] = 102;
    BeginRun();
    // Both engines in one server: the baseline's compares the two site maps.
    if (!CreateEngine(kBaseline) || !CreateEngine(kComparison)) {
        EndRun(kResultNotCompleted);
        return;
    }
    RuntimeTrace(crGeneral1, "CCompareTask: both scanning objects created\n");
    // Taken once for both sides, so that date macros in the two map names expand from the same
    // moment even when the start crosses midnight.
    const std::int64_t now = std::time(nullptr);
    CStartupParms baseline = SettingsOf(event->m_siteSettings, event->m_strSite);
    // StartSide has already ended the run when it returns false, so the constructor just leaves;
    // that end shuts down both sides, including a baseline scan already started.
    if (!StartSide(kBaseline, baseline, now))
        return;
    CStartupParms comparison = SettingsOf(event->m_siteSettings2, event->m_strSite2);
    if (!StartSide(kComparison, comparison, now))
        return;
    // Two stored maps start no scan, so no engine event would come to set off the comparison.
    if (m_bBaselineDone && m_bComparisonDone)
        CompleteComparison();
}

// Gets one side ready: a stored map is loaded and the side counts as done at once, anything else
// is subscribed and scanned. False means that the run has been ended here and the caller must not
// go on.
bool CCompareTask::StartSide(int side, CStartupParms& parameters, std::int64_t now)
{
    const int failure = side == kBaseline ? 101 : 102;
    if (parameters.m_nHomePageType == CStartupParms::kSiteMapFile) {
        // A stored map; its name may carry date macros ("site-$(yymmdd-1d).vts").
        if (!LoadSiteMap(side, ExpandDateMacros(parameters.m_sStartURI, now))) {
            LogLine(std::string("The ") + (side == kBaseline ? "baseline" : "comparison") +
                    " site map could not be loaded");
            EndRunWithCode(failure);
            return false;
        }
        (side == kBaseline ? m_bBaselineDone : m_bComparisonDone) = true;
        return true;
    }
    if (!Subscribe(side)) {
        EndRun(kResultNotCompleted);
        return false;
    }
    // The offsets keep the two scans of one task apart: task 12 scans its baseline as 3012 and its
    // comparison as 4012.
    parameters.m_nTaskId = static_cast<int>(m_dwId) + (side == kBaseline ? kBaselineTaskOffset : kComparisonTaskOffset);
    SetStartupParams(side, parameters);
    const HRESULT status = m_sides[side].engine->call([](CCrandleProxy& e) { return e.StartScan(); });
    if (FAILED(status)) {
        TraceFailure("StartScan", status);
        EndRunWithCode(failure);
        return false;
    }
    return true;
}

// Loads the saved site map into a new engine and continues its scan. Each obstacle has its own
// code: 108 for no recovery file, 110 for a file the engine cannot load, 109 when nothing is left
// to scan or the scan cannot continue.
CCrashRecoveryTask::CCrashRecoveryTask(CActiveTaskArray& set, CScheduleInfo* event, CEngineBus& bus)
    : CEngineTask(set, event, bus)
{
    RuntimeTrace(crGeneral1, "Starting Crash Recovery\n");
    m_startFailureCode[kBaseline] = 109;
    CStartupParms parameters = SettingsOf(event->m_siteSettings, event->m_strSite);
    const std::string recoveryFile = parameters.m_sRecoveryFile;
    // From now on the event is an analysis again, whatever follows.
    event->m_nEventType = kEventAnalyzeSite;
    // With the error argument is_regular_file does not throw; a path that cannot be examined
    // counts as no file.
    std::error_code error;
    if (recoveryFile.empty() || !std::filesystem::is_regular_file(recoveryFile, error)) {
        RuntimeTrace(crGeneral1, "Crash Recovery fails - No Crash File\n");
        {
            // BeginRun has not run on this path, so the previous result is saved here, before
            // EndRunWithCode writes the new one.
            std::lock_guard lock(event->m_csLock);
            event->m_nPreviousResult = event->m_nResult;
        }
        EndRunWithCode(108);
        return;
    }
    BeginRun();
    if (!CreateEngine(kBaseline)) {
        EndRun(kResultNotCompleted);
        return;
    }
    if (!LoadSiteMap(kBaseline, recoveryFile)) {
        EndRunWithCode(110);
        return;
    }
    RuntimeTrace(crGeneral1, "Finished Loading the Crash File\n");
    // Subscribed after the map is loaded but before ContinueScan, so the end of the continued scan
    // is heard.
    if (!Subscribe(kBaseline)) {
        EndRun(kResultNotCompleted);
        return;
    }
    parameters.m_nTaskId = static_cast<int>(m_dwId);
    if (event->m_bReportToFolder)
        parameters.m_sHtmlReportLocation = BusFilePath(event->m_strReportFolder);
    SetStartupParams(kBaseline, parameters);
    std::int32_t left = 0;
    HRESULT status = m_sides[kBaseline].engine->call([](CCrandleProxy& e) { return e.NumUnknownLinksLeft(); }, left);
    // The status is reused, so the test below covers both calls. With 12 links left the scan is
    // continued and its answer decides; with 0 ContinueScan is skipped and the run ends with 109,
    // as it does when the count cannot be had.
    if (SUCCEEDED(status) && left > 0)
        status = m_sides[kBaseline].engine->call([](CCrandleProxy& e) { return e.ContinueScan(); });
    if (FAILED(status) || left <= 0) {
        RuntimeTrace(crGeneral1, "Crash Recovery: nothing left to scan, or the scan cannot continue\n");
        EndRunWithCode(109);
        return;
    }
    m_bChanged = 1;
}
