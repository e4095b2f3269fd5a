// Web-service rules: each calls a service of the site once at the end of the scan and
// compares the value of its answer with the value the rule expects.

#include "LinkGraph.h"

#include "RuntimeScope.h"
#include "SiteManagerServices.h"
#include "UriText.h"
#include "UriUtils.h"
#include "VarloRunTime.h"
#include "WebServiceRequest.h"

namespace {

constexpr const char* kNoValue = "n/a";
constexpr const char* kNoInternetRoot =
    "not run: the site is scanned from local files and its scan plan gives no Internet site root to call the service at";

// The address of a rule's call: service path, "/", method, "?" and query, resolved against
// the site root taken as a folder. Empty when it does not resolve.
std::string addressOf(const CWebServiceAssertion& rule, std::string base)
{
    if (!base.empty() && base.back() != '/')
        base += '/';
    const std::string relative = rule.m_sService + "/" + rule.m_sMethod + "?" + rule.m_sQuery;
    std::string address;
    const unsigned status = uriUtils::resolveRelativePath(base, relative, address, std::string());
    if ((status & (kResolveFailed | kResolveNoScheme)) != 0)
        address.clear();
    return address;
}

}  // namespace

void CLinkGraph::set_web_service_assertions(const WebServiceAssertionList& rules)
{
    m_WebServiceRules = WebServiceAssertionList(rules);
}

void CLinkGraph::evaluate_web_service_assertions()
{
    CRuntimeScope scope(crG28, "CLinkGraph::evaluate_web_service_assertions");
    // Services are called at the site's Internet root; a site scanned over HTTP is its own
    // root when none is given. A site of local files without one has no address to call.
    std::string base = m_pSiteManager ? m_pSiteManager->internet_site_root_of() : std::string();
    if (base.empty() && m_pSiteManager) {
        const std::string site = m_pSiteManager->site_string_of();
        if (uri_text::startsWithNoCase(site, "http:") || uri_text::startsWithNoCase(site, "https:"))
            base = site;
    }
    for (const auto& held : m_WebServiceRules.rules()) {
        CWebServiceAssertion& rule = *held;
        if (m_pSiteManager && m_pSiteManager->stop_requested()) {
            RuntimeTrace(crG28, "Web-service rules left when the scan was stopped");
            break;
        }
        if (base.empty()) {
            rule.m_nOutcome = CWebServiceAssertion::kNotRun;
            rule.m_sResponse = kNoInternetRoot;
            RuntimeWarning(crG28, "Web-service rule %s not run: %s", rule.m_sName.c_str(), kNoInternetRoot);
            continue;
        }
        // Each run starts from no value, so a value of an earlier run never decides this one.
        rule.m_sResponse.clear();
        const std::string address = addressOf(rule, base);
        const WebServiceAnswer answer =
            address.empty() ? WebServiceAnswer {false, {}, "no address"} : CallWebService(address);
        if (answer.m_bOk)
            rule.m_sResponse = WebServiceValueOf(answer.m_sBody);
        else
            RuntimeWarning(crG28, "Web-service rule %s: %s not called or not answered: %s", rule.m_sName.c_str(),
                           address.c_str(), answer.m_sReason.c_str());
        if (rule.m_sResponse.empty()) {
            rule.m_nOutcome = CWebServiceAssertion::kFailed;
            rule.m_sResponse = kNoValue;
        } else {
            rule.m_nOutcome = rule.m_sResponse == rule.m_sExpected ? CWebServiceAssertion::kPassed
                                                                   : CWebServiceAssertion::kFailed;
        }
        RuntimeTrace(crG28, "Web-service rule %s: %s gave \"%s\", expected \"%s\": %s", rule.m_sName.c_str(),
                     address.c_str(), rule.m_sResponse.c_str(), rule.m_sExpected.c_str(),
                     rule.m_nOutcome == CWebServiceAssertion::kPassed ? "passed" : "failed");
    }
}
