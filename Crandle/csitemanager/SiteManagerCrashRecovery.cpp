// Crash recovery: every N processed files the recovery thread pauses the crawl (the links in
// hand are finished first and count once), writes the whole site map to the recovery file
// through the engine and resumes the crawl. A save that fails is reported and counted; the
// thread and the crawl go on.

#include "SiteManager.h"

#include "MasterExpander.h"

#include "ProgressMessage.h"
#include "RuntimeScope.h"
#include "SiteEngine.h"
#include "SiteMapFile.h"
#include "VarloRunTime.h"

void CSiteManager::SetCrashRecovery(int frequency, const std::string& path)
{
    CRuntimeScope scope(crThreadControl, "CSiteManager::SetCrashRecovery");
    std::lock_guard lock(m_crashLock);
    m_sCrashFile = path;
    m_nCrashFrequency = frequency;
    if (frequency == 0 || path.empty() || m_crashThread.joinable())
        return;
    m_bCrashQuit = false;
    m_bCrashSaveRequested = false;
    m_crashThread = std::thread([this] { CrashRecoveryThread(); });
}

void CSiteManager::check_crash_recovery()
{
    const int done = ++m_nFilesDone;
    {
        std::lock_guard lock(m_crashLock);
        if (m_nCrashFrequency > 0 && !m_sCrashFile.empty() && done % m_nCrashFrequency == 0) {
            RuntimeTrace(crThreadControl, "Initiating Crash Recovery:\nFiles done = %d\nFrequency = %d\nCrash File = %s",
                         done, m_nCrashFrequency, m_sCrashFile.c_str());
            m_bCrashSaveRequested = true;
            m_crashWake.notify_one();
        }
    }
    send_progress_details(CProgressMessage::ScanProgress(done, links_left_of(), current_level_of()));
}

void CSiteManager::CrashRecoveryThread()
{
    RuntimeTrace(crThreadControl, "starting crash recovery");
    std::unique_lock lock(m_crashLock);
    for (;;) {
        m_crashWake.wait(lock, [this] { return m_bCrashQuit || m_bCrashSaveRequested; });
        // A save asked for before the end is still written when the crawl is over (a short
        // crawl can end before this thread wakes); a running crawl is not saved unpaused.
        const bool quitting = m_bCrashQuit;
        if (quitting && (!m_bCrashSaveRequested || state() == kScanning))
            return;
        // Several requests before the thread wakes make one save.
        m_bCrashSaveRequested = false;
        lock.unlock();
        if (quitting) {
            if (m_pEngine)
                write_crash_file();
            return;
        }
        // Only a running crawl is paused and resumed. The pause leaves the crawl "stopped";
        // it goes on after the save unless it was stopped, cancelled or ended meanwhile (a
        // crawl that has ended is not started again).
        const int endRequests = m_nEndRequests.load();
        if (state() == kScanning) {
            RuntimeTrace(crThreadControl, "CrashRecoveryThread pausing the crawl");
            m_pMasterExpander->pause([this, endRequests] {
                // The map written now holds every file counted so far: a save asked for
                // meanwhile (the pause counts the files finished in it) is this one, and is
                // not carried out again beside the crawl that goes on.
                {
                    std::lock_guard requests(m_crashLock);
                    m_bCrashSaveRequested = false;
                }
                if (m_pEngine)
                    write_crash_file();
                return state() == kStopped && m_nEndRequests.load() == endRequests;
            });
        } else if (m_pEngine) {
            write_crash_file();
        }
        lock.lock();
    }
}

void CSiteManager::write_crash_file()
{
    std::string path;
    {
        std::lock_guard lock(m_crashLock);
        path = m_sCrashFile;
    }
    send_progress_details(CProgressMessage::SerializeProgress("Saving crash recovery file.", 1, 1));
    std::string error;
    if (FAILED(StoreFileSafely(path, [this](CArchive& ar) { m_pEngine->SerializeSiteMap(ar); }, error))) {
        ++m_nCrashSaveFailures;
        RuntimeError("File Exception\n\tFile: %s\n\tLine:%d\n\t%s", "csitemanager", __LINE__, error.c_str());
        return;
    }
    ++m_nCrashSaves;
    RuntimeTrace(crThreadControl, "CrashRecoveryThread file created");
}

void CSiteManager::end_crash_recovery()
{
    std::thread thread;
    {
        std::lock_guard lock(m_crashLock);
        m_bCrashQuit = true;
        m_crashWake.notify_all();
        thread = std::move(m_crashThread);
    }
    if (thread.joinable())
        thread.join();
}
