#pragma once

// The timing and outcome of one HTTP request of a scan. The fetch layer stamps it while it
// sends and answers the request; every site-map node keeps one and archives it.


#include <array>
#include <cstddef>
#include <cstdint>

class CArchive;
class CError;

// A wall-clock stamp in the shape the site-map format stores: seconds since 1 January 1970
// UTC, milliseconds, the zone's standard offset in minutes west of UTC and whether daylight
// saving time was in force.
struct TRequestTimeStamp {
    std::int64_t time = 0;
    std::uint16_t millitm = 0;
    std::int16_t timezone = 0;
    std::int16_t dstflag = 0;

    bool operator==(const TRequestTimeStamp&) const = default;

    // The current time from the system's real-time clock, in the local time zone.
    static TRequestTimeStamp Now();
};

// A plain value without the object base: a site map keeps one in each of its nodes, and
// its owner archives it in place.
class CHTTPRequestData {
public:
    // Outcomes derived from the request's error record.
    enum Outcome : std::int32_t { kNoError = 0, kRequestTimedOut = 1, kOtherError = 2, kReadTimedOut = 3 };

    CHTTPRequestData() { Reset(); }
    CHTTPRequestData(const CHTTPRequestData& other);
    CHTTPRequestData& operator=(const CHTTPRequestData& other);
    ~CHTTPRequestData() = default;

    // Zeroes the seconds and milliseconds of the four stamps, the status code and the
    // outcome; the zone and daylight fields stay.
    void Reset();

    void SetRequestStartTime(const TRequestTimeStamp& stamp) { put(kRequestStart, stamp); }
    void SetResponseTime(const TRequestTimeStamp& stamp) { put(kResponse, stamp); }
    void SetThirdTime(const TRequestTimeStamp& stamp) { put(kThird, stamp); }
    void SetFourthTime(const TRequestTimeStamp& stamp) { put(kFourth, stamp); }
    TRequestTimeStamp GetRequestStartTime() const { return get(kRequestStart); }
    TRequestTimeStamp GetResponseTime() const { return get(kResponse); }
    TRequestTimeStamp GetThirdTime() const { return get(kThird); }
    TRequestTimeStamp GetFourthTime() const { return get(kFourth); }

    std::int32_t GetStatusCode() const { return m_nStatusCode; }
    void SetStatusCode(std::int32_t code) { m_nStatusCode = code; }
    std::int32_t GetOutcome() const { return m_nOutcome; }
    // 0 without error, 1 when the request timed out, 3 when the read timed out, else 2.
    void SetOutcomeFromError(const CError& error);

    // 48 bytes, little-endian, no key: the status code; the fourth, third, response and
    // request-start stamps, each as 32-bit seconds, 16-bit milliseconds, zone and daylight
    // flag; the outcome. The outcome is always written and read only from site maps of file
    // version 5 on; the record keeps its outcome otherwise. Seconds are stored in 32 bits
    // and read back as unsigned, so stamps from 1970 to 2106 survive.
    void Serialize(CArchive& ar);

private:
    // The four stamps lie field by field in arrays, in the order the record stores them.
    enum Stamp : std::size_t { kFourth = 0, kThird = 1, kResponse = 2, kRequestStart = 3, kStamps = 4 };

    void put(Stamp which, const TRequestTimeStamp& stamp);
    TRequestTimeStamp get(Stamp which) const;

    // Every node keeps one record, so the stamps are held as the site-map stores them:
    // seconds in 32 bits (1970 to 2106, as an archive reads them back), the other fields as
    // they are, and the outcome (0 to 3) in a byte last, after which a node can lay fields
    // of its own.
    std::array<std::uint32_t, kStamps> m_seconds {};
    std::array<std::uint16_t, kStamps> m_millitm {};
    std::array<std::int16_t, kStamps> m_timezone {};
    std::array<std::int16_t, kStamps> m_dstflag {};
    std::int32_t m_nStatusCode = 0;
    std::int8_t m_nOutcome = 0;
};
