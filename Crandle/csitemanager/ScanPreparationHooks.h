#pragma once

// What the services that prepare a scan (the local-site walk, the robots.txt fetch) need of
// the site manager besides the graph and the parameters: its cancel flag, its progress
// messages and its events. CSiteManager fills them with its own members; tests with
// recorders. An empty hook does nothing (and never reports a cancellation).

#include "ProgressMessage.h"

#include <cstdint>
#include <functional>
#include <string_view>

struct ScanPreparationHooks {
    // True once the scan has been cancelled (CSiteManager::m_bCancelled).
    std::function<bool()> cancelled;
    // Hands a progress message to the scan's sinks (CSiteManager::send_progress_details).
    std::function<void(const CProgressMessage& progress)> send_progress_details;
    // Fires a numbered event with its two parameters and its text to the subscribers.
    std::function<void(int code, std::uint32_t first, std::uint32_t second, std::string_view text)> fire_event;

    bool is_cancelled() const { return cancelled && cancelled(); }
    void send_status_text(std::string text) const
    {
        if (send_progress_details)
            send_progress_details(CProgressMessage::StatusText(std::move(text)));
    }
    void fire(int code, std::uint32_t first, std::uint32_t second, std::string_view text = {}) const
    {
        if (fire_event)
            fire_event(code, first, second, text);
    }
};
