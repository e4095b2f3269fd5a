// The enabling rules of the document's commands over a stored map of the end-to-end fixture
// site: every rule against each scan status, the selected page's editability and Select All
// by the active view.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "RegexTesterPort.h"
#include "SourceView.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "E2eSite.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using doctest::ScanUi;

class DocumentEnabling : public doctest::DocumentOnPrivateBus<ScanUi> {
protected:
    std::string page(const std::string& path) const { return "file://" + testsupport::e2eSite::folder().string() + path; }
};

TEST_F(DocumentEnabling, EachRuleFollowsTheScanStatus)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    doc.SetCurrentNode(*doc.MakeSiteUri(page("/about.html")));
    ASSERT_TRUE(doc.CanEditCurrentNode());

    // The statuses each rule enables; the report root and the file view's single selection
    // given.
    doc.SetReportPathAndName((environment.root() / "report.html").string());
    const std::map<std::string, std::set<int>> enabled {
        {"smart rescan 40172", {3, 5, 7, 8, 11}},
        {"comparison report 40127", {11}},
        {"item properties 40137", {3, 7, 11}},
        {"edit page 40142", {3, 5, 7, 8}},
        {"expand, collapse, tester", {3, 7, 11}},
    };
    for (int status = 0; status <= 11; ++status) {
        doc.SetScanStatus(status);
        const std::map<std::string, bool> seen {
            {"smart rescan 40172", doc.OnUpdateSmartRescan()},
            {"comparison report 40127", doc.OnUpdateShowComparisonReport()},
            {"item properties 40137", doc.OnUpdateItemProperties(1)},
            {"edit page 40142", doc.OnUpdateEditPage()},
            {"expand, collapse, tester", doc.OnUpdateLoadedMapCommands()},
        };
        for (const auto& [rule, statuses] : enabled)
            EXPECT_EQ(seen.at(rule), statuses.contains(status)) << rule << " in status " << status;
        // Properties need exactly one selected item in the file view.
        EXPECT_FALSE(doc.OnUpdateItemProperties(0) || doc.OnUpdateItemProperties(2)) << status;
        // The report needs a site map and a report root: none was generated.
        EXPECT_FALSE(doc.OnUpdateShowReport()) << status;
    }
}

TEST_F(DocumentEnabling, OnlyAValidPageOfTheSiteCanBeEdited)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    const std::pair<std::string, bool> cases[] = {
        {page("/index.html"), true},
        {page("/products/"), false},    // a folder
        {page("/missing.html"), false},  // broken
        {page("/img/team.gif"), false},  // broken image
    };
    for (const auto& [url, editable] : cases) {
        doc.SetCurrentNode(*doc.MakeSiteUri(url));
        EXPECT_EQ(doc.CanEditCurrentNode(), editable) << url;
    }
    doc.SetScanStatus(CTSLDoc::kSiteMapLoaded);
    doc.SetCurrentNode(*doc.MakeSiteUri(page("/missing.html")));
    EXPECT_FALSE(doc.OnUpdateEditPage());
}

TEST(DocumentSelectAll, FollowsTheActiveView)
{
    EXPECT_EQ(CTSLDoc::SelectAllRule(3, 0), false);
    EXPECT_EQ(CTSLDoc::SelectAllRule(3, 1), true);
    EXPECT_EQ(CTSLDoc::SelectAllRule(2, 0), true);
    for (const int other : {0, 1, 4, 5, 8})
        EXPECT_EQ(CTSLDoc::SelectAllRule(other, 10), std::nullopt) << other;
}

TEST_F(DocumentEnabling, LoadingTheSourceResetsTheTesterWhileItIsOpen)
{
    loadFixtureMap(environment.root() / "Fixture.vts");
    struct CountingTester : IRegexTester {
        void Reset() override { ++resets; }
        int resets = 0;
    } tester;
    struct IgnoringSource : ISourceView {
        void SetSource(const std::string&, const std::string&, bool) override {}
    } view;
    doc.SetRegexTester(&tester);
    doc.UpdateSource(view);
    EXPECT_EQ(tester.resets, 1);
    doc.SetRegexTester(nullptr);
    doc.UpdateSource(view);
    EXPECT_EQ(tester.resets, 1);
}

}  // namespace
