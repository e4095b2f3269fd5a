#pragma once

// What the engine server's tests share: a sink that records what it hears, the scan
// parameters of a local folder, and a generated site written to a folder.

#include "SubscriberSink.h"

#include "FixtureSite.h"
#include "StartupParameters.h"

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace enginetest {

struct HeardEvent {
    std::uint32_t window = 0;
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    bool operator==(const HeardEvent&) const = default;
};

// Records every event; an optional hook runs before each is recorded (a test's slow or
// blocking handler).
class EventRecorder : public ISubscriberSink {
public:
    std::function<void(const HeardEvent&)> beforeRecording;

    HRESULT SentSubscriberEvent(std::uint32_t window, std::uint32_t message, std::uint32_t wParam,
                                std::uint32_t lParam, const std::string&) override
    {
        const HeardEvent event{window, message, wParam, lParam};
        if (beforeRecording)
            beforeRecording(event);
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
        }
        m_changed.notify_all();
        return S_OK;
    }
    HRESULT SentProgressDetails(const std::string&) override { return S_OK; }

    std::vector<HeardEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Waits until count events with the message arrived; false after the time limit.
    bool waitForMessage(std::uint32_t message, std::chrono::milliseconds limit, std::size_t count = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            std::size_t heard = 0;
            for (const auto& event : m_events)
                if (event.message == message)
                    ++heard;
            return heard >= count;
        });
    }
    // Waits until at least count events arrived; false after the time limit.
    bool waitForCount(std::size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_events.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HeardEvent> m_events;
};

// The scan parameters (XML) of a local folder with its index.html as start page.
inline std::string LocalScanPlans(const std::filesystem::path& folder, int threads = 2)
{
    TStartupParameters params;
    params.start_URI = "file://" + (folder / "index.html").string();
    params.site_root = "file://" + folder.string();
    params.home_page_type = TStartupParameters::kLocalSite;
    params.num_scanning_threads = threads;
    std::string text;
    params.WriteXml(text);
    return text;
}

// Runs a command through the shell and answers its exit status and output (both streams).
inline std::pair<int, std::string> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, ""};
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A generated site of the given number of pages written below root.
inline void WriteSite(const std::filesystem::path& root, std::size_t pages)
{
    testsupport::FixtureSiteOptions options;
    options.pages = pages;
    testsupport::FixtureSite(options).write(root);
}

}  // namespace enginetest
