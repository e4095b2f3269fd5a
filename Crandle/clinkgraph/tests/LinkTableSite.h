#pragma once

// The site a table of link cases is resolved for, and the test names of its cases.

#include "SiteManagerDouble.h"

#include <cctype>
#include <string>

struct SiteSetting {
    const char* root;
    bool caseSensitive = true;
    bool xmlParameters = false;
    int agent = 0;
    int siteKind = 0;
};

// A site double with setting's root and rules.
inline void applySiteSetting(SiteManagerDouble& site, const SiteSetting& setting)
{
    site.caseSensitive = setting.caseSensitive;
    site.hasXmlParameters = setting.xmlParameters;
    site.agentNumber = setting.agent;
    site.siteKind = setting.siteKind;
}

// A case's name as a test name: its letters and digits, "_" for the rest.
inline std::string linkCaseTestName(const char* name)
{
    std::string testName;
    for (const char c : std::string(name))
        testName += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return testName;
}
