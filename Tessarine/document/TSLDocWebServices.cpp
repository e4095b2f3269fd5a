// The engine's web services: their names and one service's description.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"

CTSLDoc::WebServiceQueryCall CTSLDoc::WebServiceQuerier() const
{
    // The returned function holds its own copy of m_pCrandle and nothing else of the document. It
    // hands failures back through reason instead of calling Fatal or NoteCallStatus, which is left
    // to the caller.
    return [engine = m_pCrandle](const std::string& service, std::string& text, std::string& reason) -> HRESULT {
        if (!engine) {
            reason = "Could not obtain interface for IID_IScannerTools";
            return E_POINTER;
        }
        std::string answer;
        const HRESULT status = engine->call([&](CCrandleProxy& e) { return e.WebServiceQuery(service); }, answer);
        if (FAILED(status)) {
            reason = TextWithStatus("GetWSDLForService() failed:\n%s", status);
            return status;
        }
        // The caller's text is replaced only on success.
        text = std::move(answer);
        return S_OK;
    };
}

HRESULT CTSLDoc::QueryWebService(const std::string& service, std::string& text, std::string& reason)
{
    return WebServiceQuerier()(service, text, reason);
}

int CTSLDoc::GetWSDLForService(const std::string& service, std::string& description)
{
    std::string reason;
    const HRESULT status = QueryWebService(service, description, reason);
    if (FAILED(status)) {
        // E_POINTER is what the querier returns when there was no engine to call, so there is no
        // call status to note. The user is told in either case.
        if (status != E_POINTER)
            NoteCallStatus(status);
        Fatal(reason);
        return 1;
    }
    return 0;
}

void CTSLDoc::SetWebServiceRules(const std::string& text)
{
    // Setting the same rules again must not mark the document as modified.
    if (text == m_ScanParameters.DotNetWebServices)
        return;
    m_ScanParameters.DotNetWebServices = text;
    SetModifiedFlag();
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
    // Kept only after a successful call; a failed one leaves the earlier names in place until
    // OnScanStart clears them.
    m_sWebServices = names;
    return names;
}
