#pragma once

// The timing and outcome of the last request of a reader: when it was sent and answered,
// its HTTP status and an outcome derived from its error record. The crawl worker copies it
// into the node's request record.

#include <chrono>
#include <cstdint>

class CError;

class RequestTiming {
public:
    using Stamp = std::chrono::system_clock::time_point;
    // Outcomes derived from the request's error record.
    enum Outcome : std::int32_t { kNoError = 0, kRequestTimedOut = 1, kOtherError = 2, kReadTimedOut = 3 };

    void Reset() { *this = RequestTiming(); }

    void SetRequestStartTime(Stamp stamp) { m_tRequestStart = stamp; }
    void SetResponseTime(Stamp stamp) { m_tResponse = stamp; }
    Stamp GetRequestStartTime() const { return m_tRequestStart; }
    Stamp GetResponseTime() const { return m_tResponse; }

    std::int32_t GetStatusCode() const { return m_nStatusCode; }
    void SetStatusCode(std::int32_t code) { m_nStatusCode = code; }
    std::int32_t GetOutcome() const { return m_nOutcome; }
    // 0 without error, 1 when the request timed out (40), 3 when the read timed out (41),
    // else 2.
    void SetOutcomeFromError(const CError& error);

private:
    Stamp m_tRequestStart{};
    Stamp m_tResponse{};
    std::int32_t m_nStatusCode = 0;
    std::int32_t m_nOutcome = kNoError;
};
