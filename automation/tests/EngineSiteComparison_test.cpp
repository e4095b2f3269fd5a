// The comparison play-back's engine work against the engine server on a private bus: maps of
// a local site stored before and after a change, compared by two engine objects of one
// server; a map that cannot be loaded gives no result.

#include "EngineSiteComparison.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class EngineSiteComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_site);
        const std::string command = std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Stores the site map of the folder's site as name.
    fs::path StoreMap(const std::string& name)
    {
        const fs::path map = m_dir / name;
        const std::string command = std::string(VARLO_SCAN_PROGRAM) + " '" + (m_site / "index.html").string() +
                                    "' --quiet --save-map '" + map.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(fs::is_regular_file(map)) << map;
        return map;
    }

    SiteComparisonRequest Request(const fs::path& baseline, const fs::path& result, const std::string& folder)
    {
        SiteComparisonRequest request;
        request.baselineMap = baseline;
        request.resultMap = result;
        request.templateFolder = VARLO_TEMPLATE_DIR;
        request.outputFolder = m_dir / folder;
        request.reportFile = request.outputFolder / "index.html";
        fs::create_directories(request.outputFolder);
        return request;
    }

    testsupport::IsolatedEnvironment m_env;
    // This program's other tests isolate it several times over: the bus socket's path would
    // grow past its limit there.
    testsupport::ScopedEnv m_shortTemp{"TMPDIR", "/tmp"};
    testsupport::PrivateBus m_bus;
    testsupport::TempDir m_dir;
    fs::path m_site = m_dir / "site";
};

TEST_F(EngineSiteComparisonTest, ComparesTwoStoredMapsInTheEngine)
{
    testsupport::writeFile(m_site / "index.html", "<html><body><a href=\"a.html\">a</a></body></html>");
    testsupport::writeFile(m_site / "a.html", "<html><body>a</body></html>");
    const fs::path before = StoreMap("before.vts");
    const fs::path again = StoreMap("again.vts");
    testsupport::writeFile(m_site / "added.html", "<html><body>new</body></html>");
    testsupport::writeFile(m_site / "index.html",
                           "<html><body><a href=\"a.html\">a</a><a href=\"added.html\">added</a></body></html>");
    const fs::path after = StoreMap("after.vts");

    std::vector<std::string> traced;
    const auto trace = [&](const std::string& line) { traced.push_back(line); };
    EXPECT_EQ(CompareSiteMapsInEngine(Request(before, again, "same"), trace), 0);
    EXPECT_EQ(CompareSiteMapsInEngine(Request(before, after, "changed"), trace), -1);
    EXPECT_TRUE(traced.empty()) << traced.front();
    EXPECT_FALSE(fs::is_empty(m_dir / "changed")) << "no comparison report was written";

    // A result map that is not a site map: no result, and the reason traced.
    testsupport::writeFile(m_dir / "broken.vts", "not a site map");
    EXPECT_EQ(CompareSiteMapsInEngine(Request(before, m_dir / "broken.vts", "broken"), trace), std::nullopt);
    ASSERT_FALSE(traced.empty());
    EXPECT_NE(traced.back().find("LoadSiteMap"), std::string::npos) << traced.back();
}

}  // namespace
