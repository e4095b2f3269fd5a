#pragma once

// A test fixture with the engine server registered on a private bus and a generated site
// written to a folder, ready for a client to scan it.

#include "BusTestSupport.h"
#include "EngineRegistration.h"
#include "EngineTestSupport.h"

#include "ColumnInfoArray.h"
#include "CrandleClient.h"
#include "FixtureSite.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "ObjectBytes.h"
#include "StartupParms.h"
#include "UriFactory.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace reportxml_test {

class CrawledSiteTest : public ::testing::Test {
protected:
    // Registers the server and writes the site of the options.
    void prepare(const testsupport::FixtureSiteOptions& options)
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        site = std::make_unique<testsupport::FixtureSite>(options);
        site->write(work.path());
        connection = bustest::RunningConnection();
    }

    // Scans the site as a local site through the engine object until the scan completes.
    void scan(CCrandleClient& engine)
    {
        ASSERT_EQ(engine.status(), S_OK);
        ASSERT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(enginetest::LocalScanPlans(work.path())); }),
                  S_OK);
        ASSERT_EQ(bustest::WaitForScanStatus(engine, 3), 3) << "the scan did not complete";
    }

    // The scan parameters of the engine's map.
    static void readParameters(CCrandleClient& engine, CStartupParms& parameters)
    {
        std::vector<std::uint8_t> archived;
        ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.GetStartupParams(); }, archived), S_OK);
        ASSERT_TRUE(UTL::ObjectFromBytes(parameters, archived));
    }

    // A layout of the engine's fields: those of ids selected, in this order.
    static void layoutOf(CCrandleClient& engine, const std::vector<int32_t>& ids, ColumnInfoArray& columns)
    {
        sdbus::Variant titles;
        sdbus::Variant alignments;
        sdbus::Variant fieldIds;
        ASSERT_EQ(engine.call([](CCrandleProxy& e) { return e.Fields(); }, titles, alignments, fieldIds), S_OK);
        const auto titleTexts = titles.get<std::vector<std::string>>();
        const auto idNumbers = fieldIds.get<std::vector<int32_t>>();
        ASSERT_EQ(titleTexts.size(), idNumbers.size());
        for (std::size_t position = 0; position < ids.size(); ++position) {
            const auto at = std::find(idNumbers.begin(), idNumbers.end(), ids[position]);
            ASSERT_NE(at, idNumbers.end()) << ids[position];
            columns.add(ColumnInfo(titleTexts[at - idNumbers.begin()], true, ids[position], false, false, 0,
                                   static_cast<std::int32_t>(position)));
        }
    }

    // The rows of the selected report with the fields of ids, read in batches; answers the
    // last status of the enumeration (S_FALSE when every row was read).
    static HRESULT readRows(CCrandleClient& engine, const std::vector<int32_t>& ids,
                            std::vector<std::vector<std::string>>& rows)
    {
        using BusRow = sdbus::Struct<std::vector<std::string>, int32_t, int32_t>;
        HRESULT hr = engine.call([&](CCrandleProxy& e) { return e.EnumReset(sdbus::Variant(ids)); });
        if (hr != S_OK)
            return hr;
        for (;;) {
            std::vector<BusRow> batch;
            hr = engine.call([](CCrandleProxy& e) { return e.EnumNext(50); }, batch);
            for (const BusRow& row : batch)
                rows.push_back(std::get<0>(row));
            if (hr != S_OK)
                return hr;
        }
    }

    // The key of a site path as the engine files it.
    std::string key(const std::string& path) const
    {
        return normalizeUriText("file://" + work.path().string() + path, false);
    }

    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    testsupport::TempDir work;
    std::unique_ptr<testsupport::FixtureSite> site;
    std::unique_ptr<sdbus::IConnection> connection;
};

}  // namespace reportxml_test
