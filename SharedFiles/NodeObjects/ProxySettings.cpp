/*
 * Moves proxy settings between four public strings and the profile section named by kSection, and
 * copies, compares and clears those strings. Saving and loading first fetch the scrambling key
 * into m_sScrambleKey, then go through a ProfileSection, with the password handled last and only
 * once the section is known to be open. The key is working state rather than a setting, so
 * copying, comparing and clearing leave it out.
 */
#include "ProxySettings.h"

#include "PasswordScrambling.h"
#include "ProfileSection.h"
#include "VarloRunTime.h"

namespace {

using platform::registry::Status;

constexpr const char* kAddressValue = "Proxy Address";
constexpr const char* kExceptionsValue = "Proxy Exceptions";
constexpr const char* kUserNameValue = "Proxy User Name";
constexpr const char* kPasswordValue = "Proxy Password";

// The places the trace lines name, as every program of the suite reports them.
constexpr const char* kTraceSource = "NodeObjects";
// Fixed labels for the trace, so moving code within this file does not change the reported
// numbers.
constexpr int kSaveOpenLine = 172;
constexpr int kSaveSetLine = 177;
constexpr int kLoadOpenLine = 209;

void traceFailure(int line, Status status)
{
    RuntimeTraceGeneral("File: %s, Line: %d\n", kTraceSource, line);
    RuntimeTraceGeneral("Error - %d\n", static_cast<int>(status));
}

}  // namespace

CProxySettings::CProxySettings(const CProxySettings& other)
    : m_sProxyAddress(other.m_sProxyAddress),
      m_sProxyExceptions(other.m_sProxyExceptions),
      m_sProxyUserName(other.m_sProxyUserName),
      m_sProxyPassword(other.m_sProxyPassword)
{
}

// The target keeps the m_sScrambleKey it already held; save and load fetch the key anew.
CProxySettings& CProxySettings::operator=(const CProxySettings& other)
{
    if (this != &other) {
        m_sProxyAddress = other.m_sProxyAddress;
        m_sProxyExceptions = other.m_sProxyExceptions;
        m_sProxyUserName = other.m_sProxyUserName;
        m_sProxyPassword = other.m_sProxyPassword;
    }
    return *this;
}

bool CProxySettings::operator==(const CProxySettings& other) const
{
    return m_sProxyAddress == other.m_sProxyAddress && m_sProxyExceptions == other.m_sProxyExceptions &&
           m_sProxyUserName == other.m_sProxyUserName && m_sProxyPassword == other.m_sProxyPassword;
}

void CProxySettings::Clear()
{
    m_sProxyAddress.clear();
    m_sProxyExceptions.clear();
    m_sProxyUserName.clear();
    m_sProxyPassword.clear();
}

bool CProxySettings::SaveToRegistry()
{
    m_sScrambleKey = PasswordScrambleKey();
    ProfileSection section = ProfileSection::ForWriting(kSection);
    bool stored = section.WriteString(kAddressValue, m_sProxyAddress);
    // The write stands left of && so that it runs even after an earlier one failed; the other way
    // round, short-circuiting would skip it.
    stored = section.WriteString(kExceptionsValue, m_sProxyExceptions) && stored;
    stored = section.WriteString(kUserNameValue, m_sProxyUserName) && stored;
    if (!section.IsOpen()) {
        traceFailure(kSaveOpenLine, section.OpenStatus());
        return false;
    }
    // The result is a plain bool without a status, so the trace gets the general Status::Failed.
    if (!section.WritePassword(kPasswordValue, m_sProxyPassword, m_sScrambleKey)) {
        traceFailure(kSaveSetLine, Status::Failed);
        return false;
    }
    return stored;
}

bool CProxySettings::LoadFromRegistry()
{
    m_sScrambleKey = PasswordScrambleKey();
    const ProfileSection section = ProfileSection::ForReading(kSection);
    // The three texts are assigned before the open test, so they are replaced even when the
    // section did not open.
    m_sProxyAddress = section.GetString(kAddressValue);
    m_sProxyExceptions = section.GetString(kExceptionsValue);
    m_sProxyUserName = section.GetString(kUserNameValue);
    if (!section.IsOpen()) {
        traceFailure(kLoadOpenLine, section.OpenStatus());
        return true;
    }
    m_sProxyPassword = section.GetPassword(kPasswordValue, m_sScrambleKey);
    return true;
}
