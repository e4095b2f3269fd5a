#pragma once

// What the HTML report tests share: style sheets that echo their parameters and what the
// XML they were given holds, one "name=value" line each, and a reader of such a page.

#include "BusTestSupport.h"
#include "CrandleClient.h"
#include "TestEnvironment.h"
#include "VaReporterLib.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace htmlreporttest {

inline constexpr const char* kSheets[] = {"summary.xsl", "problems.xsl", "sitestats.xsl",
                                          "broken.xsl",  "pgswbroken.xsl", "vettics.xsl",
                                          "orphans.xsl", "permmoved.xsl",  "slowpages.xsl"};

inline constexpr const char* kParameters[] = {
    "num_orphans", "num_permmoved", "num_slowpages", "broken",     "pgswbroken",    "vettics",     "slowpages",
    "permmoved",   "orphans",       "root_report",   "num_entries", "total_num_pages", "page_number"};

// An echo sheet named sheet: its name, the rows and items of report data, the root of the
// document, every parameter but the time, and the time's length.
inline std::string EchoSheet(const std::string& sheet)
{
    std::string text = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                       "<xsl:output method=\"text\"/>\n<xsl:param name=\"current_time_date\"/>\n";
    for (const char* name : kParameters)
        text += std::string("<xsl:param name=\"") + name + "\"/>\n";
    const std::string newline = "<xsl:text>&#10;</xsl:text>\n";
    text += "<xsl:template match=\"/\">sheet=" + sheet + newline +
            "root=<xsl:value-of select=\"name(/*)\"/>" + newline +
            "rows=<xsl:value-of select=\"count(//report_row)\"/>" + newline +
            "items=<xsl:value-of select=\"/*/number_of_items\"/>" + newline +
            "time_length=<xsl:value-of select=\"string-length($current_time_date)\"/>" + newline;
    for (const char* name : kParameters)
        text += std::string(name) + "=<xsl:value-of select=\"$" + name + "\"/>" + newline;
    text += "</xsl:template>\n</xsl:stylesheet>\n";
    return text;
}

// Writes the nine echo sheets into folder (made when missing), leaving out skip.
inline void WriteEchoSheets(const std::filesystem::path& folder, const std::string& skip = {})
{
    std::filesystem::create_directories(folder);
    for (const char* sheet : kSheets)
        if (sheet != skip)
            testsupport::writeFile(folder / sheet, EchoSheet(sheet));
}

// The "name=value" lines of an echo page.
inline std::map<std::string, std::string> EchoedValues(const std::filesystem::path& page)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(testsupport::readFile(page));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// Starts the scan of the plans in the engine server of the running private bus, waits for
// it to complete and binds a new reporter, loaded through the class registry, to its
// engine object.
inline void ScanAndBindReporter(const std::string& plans, std::unique_ptr<sdbus::IConnection>& connection,
                                std::unique_ptr<CCrandleClient>& engine, IReporter*& reporter)
{
    connection = bustest::RunningConnection();
    engine = std::make_unique<CCrandleClient>(*connection);
    ASSERT_EQ(engine->status(), S_OK);
    ASSERT_EQ(engine->call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    ASSERT_EQ(bustest::WaitForScanStatus(*engine, 3), 3) << "the scan did not complete";

    void* object = nullptr;
    ASSERT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object), S_OK);
    reporter = static_cast<IReporter*>(object);
    CScanningObjectRef ref(engine->serverName(), engine->objectPath());
    ASSERT_EQ(reporter->SetScanningObject(&ref), S_OK);
}

}  // namespace htmlreporttest
