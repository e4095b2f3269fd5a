// IScannerTools::WebServiceQuery and EnumWebServices of the engine object: the service
// description of a web service, fetched through the fetch layer, and the engine's list of
// web-service names.

#include "Crandle.h"

#include "Error.h"
#include "RuntimeScope.h"
#include "SiteManager.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kWebServiceTrace = 0x2;
// The web server of this computer, when the parameters name no internet root.
constexpr const char* kLocalWebServer = "http://localhost/";

}  // namespace

HRESULT CCrandle::WebServiceQuery(const std::string& service, std::string& description)
{
    CRuntimeScope scope(kWebServiceTrace, "STDMETHODIMP CCrandle::WebServiceQuery()");
    description.clear();
    if (parametersBusy("CCrandle::WebServiceQuery"))
        return E_FAIL;
    const std::string base = m_params.m_sInternetRoot.empty() ? kLocalWebServer : m_params.m_sInternetRoot;
    const std::string address = base + service;
    const std::unique_ptr<CUri> uri = createURIObject(address, {}, m_params.m_bCaseSensitive == 0);
    if (!uri || uri->validity == 0 || uri->kind != kUriKindHttp) {
        RuntimeError("WebServiceQuery(): no web address can be made of \"%s\"", address.c_str());
        return E_FAIL;
    }
    // The engine's scan settings (proxy, user agent) carry the call.
    const std::shared_ptr<CSiteManager> manager = siteManager();
    CFetchContext::Binding fetch(manager ? manager->fetch_context() : nullptr);
    CVFile file;
    CError error;
    // Where a redirect led does not matter here: the description is what came back.
    file.open_web_element(*uri, error, CVFile::kGet);
    // The reader loads pages by itself; a description is XML, loaded here.
    if (error.is_ok() && !file.is_buffered()) {
        file.load_file_data_into_buffer(0);
        file.get_last_error(error);
    }
    const int status = file.request_data_of().GetStatusCode();
    if (error.is_error() || status >= 400) {
        RuntimeError("WebServiceQuery(): %s could not be fetched (status %d, error %d)", address.c_str(), status,
                     error.code_of());
        CError closing;
        file.close(closing);
        return E_FAIL;
    }
    description = file.copy_of_buffer();
    CError closing;
    file.close(closing);
    return S_OK;
}

HRESULT CCrandle::EnumWebServices(std::string& names)
{
    CRuntimeScope scope(kWebServiceTrace, "STDMETHODIMP CCrandle::EnumWebServices()");
    names.clear();
    std::lock_guard lock(m_webServiceLock);
    for (const std::string& name : m_webServiceFiles)
        names += name + ";";
    return S_OK;
}
