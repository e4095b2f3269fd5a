// Which web-service rules belong to a page: a rule names its page by the name the engine lists
// the service by (below the site root) or by one of the page's absolute texts, byte for byte.

#include "WebServicePage.h"

#include "Element.h"
#include "SiteManagerDouble.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<CWebServiceAssertion> RuleFor(const std::string& name, const std::string& service)
{
    auto rule = std::make_unique<CWebServiceAssertion>();
    rule->m_sName = name;
    rule->m_sService = service;
    return rule;
}

// A service file of a local site as the folder walk adds it, and web pages as links reach them.
class WebServicePageTest : public ::testing::Test {
protected:
    CElement localFile(const std::string& path)
    {
        return CElement(*createURIObject(path, "file://" + path), &local);
    }
    CElement webPage(const std::string& link) { return CElement(link.c_str(), "http://h:81/index.html", &web, 0); }

    SiteManagerDouble local {"file:///site/"};
    SiteManagerDouble web {"http://h:81/"};
};

TEST_F(WebServicePageTest, ARuleBelongsByItsNameBelowTheRootOrAnAbsoluteTextOfThePage)
{
    CElement calc = localFile("/site/svc/calc.asmx");
    CElement root = localFile("/site/");
    CElement quote = webPage("quote.asmx");
    CElement below = webPage("sub/x.asmx");
    CElement described = webPage("quote.asmx?WSDL");
    const struct {
        const char* root;
        CElement& page;
        const char* service;
        bool belongs;
    } cases[] = {
        // A local site's service file, by the engine's name and by the older absolute forms.
        {"file:///site/", calc, "svc/calc.asmx", true},
        {"file:///site", calc, "svc/calc.asmx", true},
        {"/site", calc, "svc/calc.asmx", true},
        {"file:///site/", calc, "/site/svc/calc.asmx", true},
        {"file:///site/", calc, "file:///site/svc/calc.asmx", true},
        // Exact texts only: no prefix, other case, or a bare file name.
        {"file:///site/", calc, "svc/calc.asm", false},
        {"file:///site/", calc, "SVC/calc.asmx", false},
        {"file:///site/", calc, "calc.asmx", false},
        // A root that only begins the folder's name, or another folder, gives no name below it.
        {"file:///sit", calc, "e/svc/calc.asmx", false},
        {"file:///other", calc, "svc/calc.asmx", false},
        // A web site's page: its path, its full address and its name below the root.
        {"http://h:81/", quote, "quote.asmx", true},
        {"http://h:81/", quote, "/quote.asmx", true},
        {"http://h:81/", quote, "http://h:81/quote.asmx", true},
        {"http://h:81/sub", below, "x.asmx", true},
        {"http://h:81/sub", below, "sub/x.asmx", false},
        // The service's description is a page of its own, not the service's.
        {"http://h:81/", described, "quote.asmx", false},
        {"http://h:81/", described, "/quote.asmx", false},
        {"http://h:81/", described, "quote.asmx?WSDL", true},
        // The root's own page has an empty name, and a rule without a service names no page.
        {"file:///site", root, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.page.path_text_of() + " <- " + c.service);
        EXPECT_EQ(WebServicePage(c.page, c.root).Owns(*RuleFor("r", c.service)), c.belongs);
    }
}

TEST_F(WebServicePageTest, RulesOfAPageComeInListOrder)
{
    WebServiceAssertionList rules;
    rules.Add(RuleFor("first", "svc/calc.asmx"));
    rules.Add(RuleFor("other", "svc/stock.asmx"));
    rules.Add(RuleFor("second", "/site/svc/calc.asmx"));
    rules.Add(RuleFor("third", "svc/calc.asmx"));
    CElement calc = localFile("/site/svc/calc.asmx");
    std::vector<std::string> names;
    for (const CWebServiceAssertion* rule : WebServicePage(calc, "file:///site").RulesOf(rules))
        names.push_back(rule->m_sName);
    EXPECT_EQ(names, (std::vector<std::string> {"first", "second", "third"}));
}

// The engine lists a local site's service files by the same names.
TEST(WebServiceNames, ServiceNamesAreThePathsBelowTheSiteFolder)
{
    EXPECT_EQ(NameBelowSiteRoot("/site/svc/calc.asmx", "/site"), "svc/calc.asmx");
    EXPECT_EQ(NameBelowSiteRoot("FILE:///site/calc.asmx", "file:///site/"), "calc.asmx");
    EXPECT_EQ(NameBelowSiteRoot("/elsewhere/calc.asmx", "/site"), "/elsewhere/calc.asmx");
}

}  // namespace
