#include "HTTPRequestData.h"

#include "Error.h"
#include "HelperSwitches.h"
#include "framework/Archive.h"

#include <ctime>

FW_IMPLEMENT_SERIAL(CHTTPRequestData, CObject, 1)

namespace {

// Site maps before this file version carry no outcome.
constexpr int kFirstVersionWithOutcome = 5;

void storeStamp(CArchive& ar, const TRequestTimeStamp& stamp)
{
    ar << static_cast<std::uint32_t>(stamp.time) << stamp.millitm << stamp.timezone << stamp.dstflag;
}

void loadStamp(CArchive& ar, TRequestTimeStamp& stamp)
{
    std::uint32_t seconds = 0;
    ar >> seconds >> stamp.millitm >> stamp.timezone >> stamp.dstflag;
    stamp.time = seconds;
}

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
    : CObject(other),
      m_tRequestStart(other.m_tRequestStart),
      m_tResponse(other.m_tResponse),
      m_tThird(other.m_tThird),
      m_tFourth(other.m_tFourth),
      m_nStatusCode(other.m_nStatusCode),
      m_nOutcome(other.m_nOutcome)
{
}

CHTTPRequestData& CHTTPRequestData::operator=(const CHTTPRequestData& other)
{
    if (this != &other) {
        m_tRequestStart = other.m_tRequestStart;
        m_tResponse = other.m_tResponse;
        m_tThird = other.m_tThird;
        m_tFourth = other.m_tFourth;
        m_nStatusCode = other.m_nStatusCode;
        m_nOutcome = other.m_nOutcome;
    }
    return *this;
}

void CHTTPRequestData::Reset()
{
    for (TRequestTimeStamp* stamp : {&m_tRequestStart, &m_tResponse, &m_tThird, &m_tFourth}) {
        stamp->time = 0;
        stamp->millitm = 0;
    }
    m_nStatusCode = 0;
    m_nOutcome = kNoError;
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
        for (const TRequestTimeStamp* stamp : {&m_tFourth, &m_tThird, &m_tResponse, &m_tRequestStart})
            storeStamp(ar, *stamp);
        ar << m_nOutcome;
        return;
    }
    ar >> m_nStatusCode;
    for (TRequestTimeStamp* stamp : {&m_tFourth, &m_tThird, &m_tResponse, &m_tRequestStart})
        loadStamp(ar, *stamp);
    if (GetSiteMapFileVersion() >= kFirstVersionWithOutcome)
        ar >> m_nOutcome;
}
