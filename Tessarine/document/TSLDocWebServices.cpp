// The engine's web services: their names and one service's description.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"

int CTSLDoc::GetWSDLForService(const std::string& service, std::string& description)
{
    if (!m_pCrandle) {
        Fatal("Could not obtain interface for IID_IScannerTools");
        return 1;
    }
    std::string text;
    const HRESULT status =
        m_pCrandle->call([&](CCrandleProxy& e) { return e.WebServiceQuery(service); }, text);
    if (FAILED(status)) {
        NoteCallStatus(status);
        Fatal(TextWithStatus("GetWSDLForService() failed:\n%s", status));
        return 1;
    }
    description = std::move(text);
    return 0;
}

std::string CTSLDoc::EnumWebServices()
{
    if (!m_pCrandle) {
        Fatal("Could not obtain interface for IID_IScannerTools");
        return {};
    }
    std::string names;
    const HRESULT status = m_pCrandle->call([&](CCrandleProxy& e) { return e.EnumWebServices(); }, names);
    if (FAILED(status)) {
        NoteCallStatus(status);
        Fatal(TextWithStatus("EnumWebServices() failed:\n%s", status));
        return {};
    }
    m_sWebServices = names;
    return names;
}
