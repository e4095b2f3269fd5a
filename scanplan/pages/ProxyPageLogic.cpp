/*
 * Finds the desktop's proxy settings and copies them into the scan record. Activate has to run
 * before Copy, which reads from the source found there.
 */
#include "ProxyPageLogic.h"

CProxyPageLogic::CProxyPageLogic(TStartupParameters& record, CDesktopProxySettings settings)
    : m_record(&record), m_settings(std::move(settings))
{
}

void CProxyPageLogic::Activate()
{
    m_source = m_settings.Detect();
    m_sSourceName = CDesktopProxySettings::NameOf(m_source);
}

std::string CProxyPageLogic::CopyButtonText() const
{
    return "Get Proxy Information From " + m_sSourceName;
}

std::vector<SPageMessage> CProxyPageLogic::Copy()
{
    // Reading comes before the first write, so a failure leaves the record as it was.
    const std::optional<SProxyValues> values = m_settings.Read(m_source);
    if (!values)
        return {{"The proxy settings for " + m_sSourceName + " could not be located.",
                 platform::framework::MB_ICONERROR}};
    m_record->proxy_address = values->address;
    m_record->proxy_exceptions = values->exceptions;
    // Credentials entered for the previous proxy would otherwise stay beside the new address.
    m_record->proxy_username.clear();
    m_record->proxy_password.clear();
    return {};
}
