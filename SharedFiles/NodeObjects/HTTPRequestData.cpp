/*
 * Stamps HTTP requests with local wall-clock time and keeps four such stamps, a status code and an
 * outcome in a small record. Stamps go in through put and come out through get, which hide whether
 * the record holds two packed stamps or owns a heap block with all four. m_bAllStamps decides how
 * the bytes of m_seconds are read, as seconds or as the block's address, so the two must change
 * together. Once made, a block stays until the record is destroyed or assigned to. Serialize uses
 * the same put and get, so the archive form does not depend on the layout.
 */
#include "HTTPRequestData.h"

#include "Error.h"
#include "HelperSwitches.h"
#include "framework/Archive.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace {

// Site maps before this file version carry no outcome.
constexpr int kFirstVersionWithOutcome = 5;

}  // namespace

TRequestTimeStamp TRequestTimeStamp::Now()
{
    // A fresh clock has nothing cached, so each call looks the zone up; a kept CRequestClock
    // avoids that.
    return CRequestClock().now();
}

TRequestTimeStamp CRequestClock::now()
{
    timespec instant{};
    clock_gettime(CLOCK_REALTIME, &instant);
    return at(instant);
}

TRequestTimeStamp CRequestClock::at(const timespec& instant)
{
    // m_bKnown is needed because m_second starts at 0, which is itself a valid second.
    if (!m_bKnown || instant.tv_sec != m_second) {
        tm local{};
        localtime_r(&instant.tv_sec, &local);
        // Example: one hour east of UTC with daylight saving in force, tm_gmtoff is 7200, so -120
        // + 60 stores -60, the same standard offset as in winter.
        const bool daylight = local.tm_isdst > 0;
        // tm_gmtoff is the offset in force, east of UTC; the stamp holds the standard offset
        // west of UTC and the daylight flag for the hour on top.
        m_timezone = static_cast<std::int16_t>(-local.tm_gmtoff / 60 + (daylight ? 60 : 0));
        m_dstflag = daylight ? 1 : 0;
        m_second = instant.tv_sec;
        m_bKnown = true;
    }
    TRequestTimeStamp stamp;
    stamp.time = instant.tv_sec;
    // Whole milliseconds, rounded down: 987654321 ns gives 987. The result stays below 1000 and so
    // fits the ten packed bits.
    stamp.millitm = static_cast<std::uint16_t>(instant.tv_nsec / 1000000);
    stamp.timezone = m_timezone;
    stamp.dstflag = m_dstflag;
    return stamp;
}

CHTTPRequestData::CHTTPRequestData(const CHTTPRequestData& other)
    : m_seconds(other.m_seconds),
      m_packed(other.m_packed),
      m_nStatusCode(other.m_nStatusCode),
      m_nOutcome(other.m_nOutcome)
{
    // The copied m_seconds may hold the other record's block address. It is replaced by the
    // address of a block of its own, or both destructors would delete the same one.
    if (const AllStamps* stamps = other.all()) {
        AllStamps* const made = std::make_unique<AllStamps>(*stamps).release();
        std::memcpy(m_seconds.data(), &made, sizeof made);
        m_bAllStamps = true;
    }
}

CHTTPRequestData& CHTTPRequestData::operator=(const CHTTPRequestData& other)
{
    if (this != &other) {
        // The copy is made before anything here changes, so a failed allocation leaves this record
        // as it was. After the swaps the copy holds the old block, if there was one, and its
        // destructor frees it.
        CHTTPRequestData copy(other);
        std::swap(m_seconds, copy.m_seconds);
        std::swap(m_packed, copy.m_packed);
        std::swap(m_bAllStamps, copy.m_bAllStamps);
        m_nStatusCode = other.m_nStatusCode;
        m_nOutcome = other.m_nOutcome;
    }
    return *this;
}

CHTTPRequestData::~CHTTPRequestData()
{
    // In packed form all() gives null, and deleting null does nothing.
    delete all();
}

CHTTPRequestData::AllStamps* CHTTPRequestData::all() const
{
    if (!m_bAllStamps)
        return nullptr;
    AllStamps* stamps = nullptr;
    // The address is copied bytewise because m_seconds is an array of 32-bit integers, neither
    // typed nor necessarily aligned for a pointer.
    std::memcpy(&stamps, m_seconds.data(), sizeof stamps);
    return stamps;
}

CHTTPRequestData::AllStamps& CHTTPRequestData::all_stamps_to_edit()
{
    if (AllStamps* stamps = all())
        return *stamps;
    auto made = std::make_unique<AllStamps>();
    // The packed stamps must be read before m_seconds is overwritten with the address below. The
    // third and fourth stamps stay at the zeros the new block starts with, which is what get
    // returned for them before.
    for (const Stamp which : {kRequestStart, kResponse}) {
        const TRequestTimeStamp stamp = get(which);
        made->seconds[which] = static_cast<std::uint32_t>(stamp.time);
        made->millitm[which] = stamp.millitm;
        made->timezone[which] = stamp.timezone;
        made->dstflag[which] = stamp.dstflag;
    }
    AllStamps* const stamps = made.release();
    std::memcpy(m_seconds.data(), &stamps, sizeof stamps);
    m_packed = 0;
    m_bAllStamps = true;
    return *stamps;
}

void CHTTPRequestData::Reset()
{
    // An existing block is cleared in place and kept; the record does not go back to the packed
    // form.
    if (AllStamps* stamps = all()) {
        stamps->seconds.fill(0);
        stamps->millitm.fill(0);
    } else {
        m_seconds.fill(0);
        // The zone and daylight fields stay.
        constexpr std::uint64_t kMillisecondBits = (1u << 10) - 1;
        // Clears bits 0 to 9 of the first slot and bits 23 to 32 of the second.
        m_packed &= ~(kMillisecondBits | (kMillisecondBits << kPackedStampBits));
    }
    m_nStatusCode = 0;
    m_nOutcome = kNoError;
}

// A packed stamp: milliseconds in bits 0 to 9, the zone (two's complement) in bits 10 to 21,
// the daylight flag in bit 22.
bool CHTTPRequestData::packs(const TRequestTimeStamp& stamp)
{
    return stamp.millitm < 1024 && stamp.timezone >= -2048 && stamp.timezone < 2048 &&
           (stamp.dstflag == 0 || stamp.dstflag == 1);
}

std::uint64_t CHTTPRequestData::pack(const TRequestTimeStamp& stamp)
{
    // Example: 250 ms, zone -60 and daylight 1 give 250 | 4036 << 10 | 1 << 22 = 8327418. The mask
    // 0xFFF cuts the zone to twelve bits, so that a negative one does not spill into the daylight
    // flag; packs must have accepted the stamp first.
    return std::uint64_t {stamp.millitm} | (std::uint64_t {static_cast<std::uint16_t>(stamp.timezone)} & 0xFFF) << 10 |
           std::uint64_t {static_cast<std::uint16_t>(stamp.dstflag)} << 22;
}

TRequestTimeStamp CHTTPRequestData::unpack(std::uint32_t seconds, std::uint64_t bits)
{
    // Shifting the twelve bits to the top of a 16-bit value and back restores the sign: 4036 << 4
    // is 64576, which reads as -960, and -960 >> 4 is -60.
    const auto zone = static_cast<std::int16_t>(static_cast<std::int16_t>((bits >> 10 & 0xFFF) << 4) >> 4);
    return {seconds, static_cast<std::uint16_t>(bits & 0x3FF), zone, static_cast<std::int16_t>(bits >> 22 & 1)};
}

void CHTTPRequestData::put(Stamp which, const TRequestTimeStamp& stamp)
{
    const bool packedSlot = which == kRequestStart || which == kResponse;
    // Once a block exists, even a stamp that would pack goes into it, since m_seconds then holds
    // an address.
    if (!all() && packedSlot && packs(stamp)) {
        const int shift = packed_slot(which) * kPackedStampBits;
        m_seconds[packed_slot(which)] = static_cast<std::uint32_t>(stamp.time);
        // Clears the 23 bits of this slot before setting them, leaving the other slot alone: the
        // request start lies at shift 0, the response at shift 23.
        m_packed = (m_packed & ~(((std::uint64_t {1} << kPackedStampBits) - 1) << shift)) | pack(stamp) << shift;
        return;
    }
    if (!all() && !packedSlot && stamp == TRequestTimeStamp {})
        return;  // the third and fourth stamps read as zero until a block holds them
    AllStamps& stamps = all_stamps_to_edit();
    stamps.seconds[which] = static_cast<std::uint32_t>(stamp.time);
    stamps.millitm[which] = stamp.millitm;
    stamps.timezone[which] = stamp.timezone;
    stamps.dstflag[which] = stamp.dstflag;
}

TRequestTimeStamp CHTTPRequestData::get(Stamp which) const
{
    if (const AllStamps* stamps = all())
        return {stamps->seconds[which], stamps->millitm[which], stamps->timezone[which], stamps->dstflag[which]};
    if (which != kRequestStart && which != kResponse)
        return {};
    const int slot = packed_slot(which);
    return unpack(m_seconds[slot], m_packed >> (slot * kPackedStampBits));
}

void CHTTPRequestData::SetOutcomeFromError(const CError& error)
{
    switch (error.code_of()) {
    case CError::NO_ERROR_CODE:
        m_nOutcome = kNoError;
        break;
    case CError::REQUEST_TIMED_OUT:
        m_nOutcome = kRequestTimedOut;
        break;
    case CError::READ_TIMED_OUT:
        m_nOutcome = kReadTimedOut;
        break;
    // Every other error code falls together here, so the exact code cannot be recovered from the
    // record.
    default:
        m_nOutcome = kOtherError;
        break;
    }
}

void CHTTPRequestData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nStatusCode;
        for (const Stamp which : {kFourth, kThird, kResponse, kRequestStart}) {
            const TRequestTimeStamp stamp = get(which);
            ar << static_cast<std::uint32_t>(stamp.time) << stamp.millitm << stamp.timezone << stamp.dstflag;
        }
        ar << static_cast<std::int32_t>(m_nOutcome);
        return;
    }
    ar >> m_nStatusCode;
    for (const Stamp which : {kFourth, kThird, kResponse, kRequestStart}) {
        std::uint32_t seconds = 0;
        TRequestTimeStamp stamp;
        ar >> seconds >> stamp.millitm >> stamp.timezone >> stamp.dstflag;
        // Going through an unsigned 32-bit value keeps seconds above 2147483647 from turning
        // negative in the 64-bit field.
        stamp.time = seconds;
        put(which, stamp);
    }
    // Older records end after the stamps, at 44 bytes; reading an outcome there would consume the
    // first four bytes of whatever follows.
    if (GetSiteMapFileVersion() >= kFirstVersionWithOutcome) {
        std::int32_t outcome = 0;
        ar >> outcome;
        m_nOutcome = static_cast<std::int8_t>(outcome);
    }
}
