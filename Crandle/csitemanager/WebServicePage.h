#pragma once

// Which web-service rules belong to a page of the site. The engine lists a site's services
// by their names below the site root ("svc/calc.asmx") and the Web Methods view stores its
// rules with those names; rules of older scan plans name the page by an absolute text (its
// URL text, its path or its full address). A rule belongs to the page when its service path
// equals any of these, byte for byte; the problem reports and the site counts both ask here.

#include "WebServiceAssertion.h"

#include <string>
#include <string_view>
#include <vector>

class CElement;

// The name of the file or page at address below the site root, as the engine lists a
// site's services: "file://" taken off both, then the root and the "/" after it. An address
// outside the root keeps its text (without "file://").
std::string NameBelowSiteRoot(std::string_view address, std::string_view siteRoot);

class WebServicePage {
public:
    // The page's texts; siteRoot is the site root the scan was given. A page with a query
    // (a service's description, "calc.asmx?WSDL") is not named by its path alone.
    WebServicePage(CElement& page, std::string_view siteRoot);

    // Whether the rule names this page; a rule without a service path names none.
    bool Owns(const CWebServiceAssertion& rule) const;
    // The rules of the list that belong to this page, in list order.
    std::vector<const CWebServiceAssertion*> RulesOf(const WebServiceAssertionList& rules) const;

private:
    // URL text, path, full address and their names below the root; empty texts are left out.
    std::vector<std::string> m_names;
};
