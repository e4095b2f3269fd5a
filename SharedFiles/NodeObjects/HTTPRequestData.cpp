#include "HTTPRequestData.h"

#include "Error.h"
#include "HelperSwitches.h"
#include "framework/Archive.h"

#include <ctime>

namespace {

// Site maps before this file version carry no outcome.
constexpr int kFirstVersionWithOutcome = 5;

}  // namespace

TRequestTimeStamp TRequestTimeStamp::Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const bool daylight = local.tm_isdst > 0;
    TRequestTimeStamp stamp;
    stamp.time = now.tv_sec;
    stamp.millitm = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    // tm_gmtoff is the offset in force, east of UTC; the stamp holds the standard offset
    // west of UTC and the daylight flag for the hour on top.
    stamp.timezone = static_cast<std::int16_t>(-local.tm_gmtoff / 60 + (daylight ? 60 : 0));
    stamp.dstflag = daylight ? 1 : 0;
    return stamp;
}

CHTTPRequestData::CHTTPRequestData(const CHTTPRequestData& other)
    : m_seconds(other.m_seconds),
      m_millitm(other.m_millitm),
      m_timezone(other.m_timezone),
      m_dstflag(other.m_dstflag),
      m_nStatusCode(other.m_nStatusCode),
      m_nOutcome(other.m_nOutcome)
{
}

CHTTPRequestData& CHTTPRequestData::operator=(const CHTTPRequestData& other)
{
    if (this != &other) {
        m_seconds = other.m_seconds;
        m_millitm = other.m_millitm;
        m_timezone = other.m_timezone;
        m_dstflag = other.m_dstflag;
        m_nStatusCode = other.m_nStatusCode;
        m_nOutcome = other.m_nOutcome;
    }
    return *this;
}

void CHTTPRequestData::Reset()
{
    m_seconds.fill(0);
    m_millitm.fill(0);
    m_nStatusCode = 0;
    m_nOutcome = kNoError;
}

void CHTTPRequestData::put(Stamp which, const TRequestTimeStamp& stamp)
{
    m_seconds[which] = static_cast<std::uint32_t>(stamp.time);
    m_millitm[which] = stamp.millitm;
    m_timezone[which] = stamp.timezone;
    m_dstflag[which] = stamp.dstflag;
}

TRequestTimeStamp CHTTPRequestData::get(Stamp which) const
{
    return {m_seconds[which], m_millitm[which], m_timezone[which], m_dstflag[which]};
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
    default:
        m_nOutcome = kOtherError;
        break;
    }
}

void CHTTPRequestData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nStatusCode;
        for (std::size_t i = 0; i < kStamps; ++i)
            ar << m_seconds[i] << m_millitm[i] << m_timezone[i] << m_dstflag[i];
        ar << static_cast<std::int32_t>(m_nOutcome);
        return;
    }
    ar >> m_nStatusCode;
    for (std::size_t i = 0; i < kStamps; ++i)
        ar >> m_seconds[i] >> m_millitm[i] >> m_timezone[i] >> m_dstflag[i];
    if (GetSiteMapFileVersion() >= kFirstVersionWithOutcome) {
        std::int32_t outcome = 0;
        ar >> outcome;
        m_nOutcome = static_cast<std::int8_t>(outcome);
    }
}
