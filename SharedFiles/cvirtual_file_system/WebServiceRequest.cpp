/*
 * Fetches one address with a GET and returns either the answer's text or a readable reason for
 * having none. The address is checked before any connection is made, a redirect target is checked
 * through the virtual file, and the size is checked both before and after loading. A separate
 * helper then takes the value out of the returned text.
 */
#include "WebServiceRequest.h"

#include "FetchErrorCodes.h"
#include "RuntimeScope.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <memory>

namespace {

WebServiceAnswer refused(std::string reason)
{
    WebServiceAnswer answer;
    answer.m_sReason = std::move(reason);
    return answer;
}

}  // namespace

WebServiceAnswer CallWebService(const std::string& url)
{
    CRuntimeScope scope(crGeneral2, "CallWebService");
    const std::unique_ptr<CUri> uri = createURIObject(TextOrResource(url));
    if (!uri || uri->kind != kUriKindHttp || uri->host().empty())
        return refused("not an HTTP address");
    if (!CVFile::is_own_server(*uri))
        return refused("the server " + std::string(uri->host()) + (uri->port().empty() ? "" : ":" + std::string(uri->port())) +
                       " is not one of the site's servers");

    CVFile file;
    // With the read bounded, an answer that declares no length can still be caught: the load stops
    // at the bound and cut_at() then reports a position of 0 or more.
    file.set_read_bound(static_cast<std::uint32_t>(kWebServiceAnswerBound));
    // Redirects to other servers are not followed either.
    file.set_own_servers_only(true);
    file.prepare_request();
    CError error;
    const std::unique_ptr<CUri> moved =
        file.connect_and_make_HTTP_request(*uri, error, CVFile::kGet, CVFile::kRootRealm, false, false);
    WebServiceAnswer answer;
    // This test comes before the general error branch so that the reason names the foreign server
    // rather than the bare fetch error.
    if (error.is_error() && moved && !CVFile::is_own_server(*moved)) {
        answer.m_sReason = "redirected to " + std::string(moved->host()) + (moved->port().empty() ? "" : ":" + std::string(moved->port())) +
                           ", which is not one of the site's servers";
    } else if (error.is_error()) {
        answer.m_sReason = FailureReasonOf(error);
    } else if (file.document_length() > 0 && static_cast<std::size_t>(file.document_length()) > kWebServiceAnswerBound) {
        answer.m_sReason = "the answer is larger than " + std::to_string(kWebServiceAnswerBound) + " bytes";
    } else {
        file.load_file_data_into_buffer(0);
        file.get_last_error(error);
        if (error.is_error())
            answer.m_sReason = FailureReasonOf(error);
        else if (file.cut_at() >= 0)
            answer.m_sReason = "the answer is larger than " + std::to_string(kWebServiceAnswerBound) + " bytes";
        else
            answer.m_sBody = file.copy_of_buffer();
        // An empty body still counts as a success, because only the reason decides.
        answer.m_bOk = answer.m_sReason.empty();
    }
    CError closing;
    file.close(closing);
    return answer;
}

std::string WebServiceValueOf(std::string_view answer)
{
    const std::size_t open = answer.rfind('<');
    // An open of 0 must leave here, since open - 1 would wrap to npos and search the whole text.
    if (open == std::string_view::npos || open == 0)
        return {};
    const std::size_t close = answer.rfind('>', open - 1);
    if (close == std::string_view::npos)
        return {};
    // For "<v>42</v>" open is 5 and close is 2, so two characters are taken from position 3.
    return std::string(answer.substr(close + 1, open - close - 1));
}
