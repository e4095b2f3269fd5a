#pragma once

// The timing and outcome of one HTTP request of a scan. The fetch layer stamps it while it
// sends and answers the request; every site-map node keeps one and archives it.


#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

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

// Stamps the requests of one reader. The zone's offset and daylight flag of the last second
// stamped are kept and used again while the clock stays in that second, so that a reader
// looks the zone up (and takes the C library's zone lock) at most once a second, not twice a
// request. A zone's offset changes only at whole seconds, so a stamp is the same as Now's.
class CRequestClock {
public:
    TRequestTimeStamp now();
    // The stamp of a given instant of the real-time clock.
    TRequestTimeStamp at(const timespec& instant);

private:
    bool m_bKnown = false;
    std::int64_t m_second = 0;  // the second whose zone fields these are
    std::int16_t m_timezone = 0;
    std::int16_t m_dstflag = 0;
};

// A plain value without the object base: a site map keeps one in each of its nodes, and
// its owner archives it in place.
class CHTTPRequestData {
public:
    // Outcomes derived from the request's error record.
    enum Outcome : std::int32_t { kNoError = 0, kRequestTimedOut = 1, kOtherError = 2, kReadTimedOut = 3 };

    CHTTPRequestData() = default;
    CHTTPRequestData(const CHTTPRequestData& other);
    CHTTPRequestData& operator=(const CHTTPRequestData& other);
    ~CHTTPRequestData();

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
    // The four stamps in the order the record stores them.
    enum Stamp : std::size_t { kFourth = 0, kThird = 1, kResponse = 2, kRequestStart = 3, kStamps = 4 };
    struct AllStamps {
        std::array<std::uint32_t, kStamps> seconds {};
        std::array<std::uint16_t, kStamps> millitm {};
        std::array<std::int16_t, kStamps> timezone {};
        std::array<std::int16_t, kStamps> dstflag {};
    };

    void put(Stamp which, const TRequestTimeStamp& stamp);
    TRequestTimeStamp get(Stamp which) const;
    // The block of all four stamps, made from the two packed ones on the first need.
    AllStamps& all_stamps_to_edit();

    // Every node keeps one record, and the fetch layer sets only the request-start and
    // response stamps, with milliseconds under 1000, a zone offset of a few hours and a
    // daylight flag of 0 or 1. Those two stamps lie in the record: their seconds in 32 bits
    // (1970 to 2106, as an archive reads them back), their other fields in m_packed. Any
    // other value, or a third or fourth stamp that is not zero (only site maps of other
    // writers hold one), moves all four stamps into a heap block, whose address then lies in
    // m_seconds' place. The outcome (0 to 3) is a byte; the record ends after m_bAllStamps,
    // so that a node can lay fields of its own in its tail padding.
    static constexpr int kPackedStampBits = 23;  // milliseconds 10, zone 12, daylight 1
    static bool packs(const TRequestTimeStamp& stamp);
    static std::uint64_t pack(const TRequestTimeStamp& stamp);
    static TRequestTimeStamp unpack(std::uint32_t seconds, std::uint64_t bits);
    static int packed_slot(Stamp which) { return which == kRequestStart ? 0 : 1; }
    AllStamps* all() const;

    std::array<std::uint32_t, 2> m_seconds {};  // request start, response; or the block's address
    std::uint64_t m_packed = 0;
    std::int32_t m_nStatusCode = 0;
    std::int8_t m_nOutcome = 0;
    bool m_bAllStamps = false;
};
