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

#include "Utf8Decode.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace {

constexpr std::uint32_t kWebServiceTrace = 0x2;
// The web server of this computer, when the parameters name no internet root.
constexpr const char* kLocalWebServer = "http://localhost/";
// The longest description handed on: the bus carries it as one string.
constexpr std::size_t kMaxDescriptionBytes = 8u << 20;

bool IsUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int length = DecodeUtf8(bytes + i, text.size() - i, code);
        if (length == 0 || code == 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// Where the encoding name of the XML declaration at the start of the text stands (offset
// and length); length 0 when the text declares none.
std::pair<std::size_t, std::size_t> DeclaredEncodingSpan(std::string_view text)
{
    if (!text.starts_with("<?xml"))
        return {0, 0};
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos)
        return {0, 0};
    const std::size_t open = declaration.find_first_of("\"'", name);
    if (open == std::string_view::npos)
        return {0, 0};
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos)
        return {0, 0};
    return {open + 1, close - open - 1};
}

// The bytes converted from the encoding to UTF-8 by iconv; false for an encoding iconv does
// not know or bytes not valid in it.
bool ConvertToUtf8(const std::string& encoding, std::string_view bytes, std::string& out)
{
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    out.clear();
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(converter);
    return ok;
}

// A service description as UTF-8, the text the bus carries: converted from the encoding its
// XML declaration names (which then names UTF-8), taken as UTF-8 without a declared encoding.
// False with the reason when it is not valid in its encoding or the encoding is unknown.
bool DescriptionAsUtf8(std::string_view bytes, std::string& out, std::string& reason)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const auto [offset, length] = DeclaredEncodingSpan(bytes);
    std::string encoding(bytes.substr(offset, length));
    std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (length == 0 || encoding == "UTF-8" || encoding == "UTF8") {
        out.assign(bytes);
    } else {
        // The declaration's own text is ASCII in every encoding a declaration can name here.
        if (!ConvertToUtf8(encoding, bytes, out)) {
            reason = "it is not valid " + encoding;
            return false;
        }
        const auto [convertedOffset, convertedLength] = DeclaredEncodingSpan(out);
        if (convertedLength > 0)
            out.replace(convertedOffset, convertedLength, "UTF-8");
    }
    if (!IsUtf8(out)) {
        reason = "it is not valid UTF-8";
        return false;
    }
    return true;
}

}  // namespace

HRESULT CCrandle::WebServiceQuery(const std::string& service, std::string& description)
{
    CRuntimeScope scope(kWebServiceTrace, "STDMETHODIMP CCrandle::WebServiceQuery()");
    description.clear();
    if (parametersBusy("CCrandle::WebServiceQuery"))
        return E_FAIL;
    const std::string base = m_params.m_sInternetRoot.empty() ? kLocalWebServer : m_params.m_sInternetRoot;
    // The request stays on the server of the Internet root: a service text that could name
    // another host or user ("@", "//", a backslash) is refused, and so is any address whose
    // scheme, host or port differ from the root's.
    const std::string address = base + service;
    const std::size_t authority = address.find("://");
    if (service.find_first_of("@\\") != std::string::npos ||
        (authority != std::string::npos && address.find("//", authority + 3) != std::string::npos)) {
        RuntimeError("WebServiceQuery(): the service text \"%s\" could lead away from %s", service.c_str(),
                     base.c_str());
        return E_FAIL;
    }
    const std::unique_ptr<CUri> uri = createURIObject(address, {}, m_params.m_bCaseSensitive == 0);
    const std::unique_ptr<CUri> root = createURIObject(base, {}, true);
    if (!uri || uri->validity == 0 || uri->kind != kUriKindHttp) {
        RuntimeError("WebServiceQuery(): no web address can be made of \"%s\"", address.c_str());
        return E_FAIL;
    }
    if (!root || root->scheme() != uri->scheme() || root->host() != uri->host() || root->port() != uri->port() ||
        !uri->userInfo().empty()) {
        RuntimeError("WebServiceQuery(): \"%s\" is not on the server of %s", address.c_str(), base.c_str());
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
    const std::string bytes = file.copy_of_buffer();
    CError closing;
    file.close(closing);
    if (bytes.size() > kMaxDescriptionBytes) {
        RuntimeError("WebServiceQuery(): the description of %s is larger than %zu bytes", address.c_str(),
                     kMaxDescriptionBytes);
        return E_FAIL;
    }
    std::string reason;
    if (!DescriptionAsUtf8(bytes, description, reason)) {
        description.clear();
        RuntimeError("WebServiceQuery(): the description of %s cannot be read: %s", address.c_str(), reason.c_str());
        return E_FAIL;
    }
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
