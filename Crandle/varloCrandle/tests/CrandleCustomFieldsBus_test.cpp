// Custom fields through the engine server: added and looked up by two clients of one
// server (they share its column table), the layout stored in the user's data folder, the
// older forms answered E_NOTIMPL.

#include "BusTestSupport.h"
#include "EngineRegistration.h"

#include "CrandleClient.h"

#include "PrivateBus.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

namespace {

// Drives the engine server from one client process: the fixture registers the server and opens a
// connection, then two client objects on that connection add, look up and store a custom field.
// What one client changes is checked through the other, and the stored layout is read straight
// from the profile file.
class CustomFieldsOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        ASSERT_TRUE(RegisterServer(VARLO_CRANDLE_PROGRAM, message)) << message;
        connection = bustest::RunningConnection();
    }

    // Members are destroyed in reverse order, so the connection closes before the bus ends, and
    // the environment outlasts both.
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    std::unique_ptr<sdbus::IConnection> connection;
};

}  // namespace

TEST_F(CustomFieldsOnBus, ClientsOfOneServerShareTheCustomFieldsAndTheLayoutIsStored)
{
    CCrandleClient first(*connection);
    CCrandleClient second(*connection);
    ASSERT_EQ(first.status(), S_OK);
    ASSERT_EQ(second.status(), S_OK);

    // A title that is not found still sets the id: 79, one past the highest custom id (39 built-in
    // columns, then ids 39 to 78).
    int id = -1;
    EXPECT_EQ(first.call([](CCrandleProxy& e) { return e.GetIDFromFieldTitle("keywords"); }, id), S_FALSE);
    EXPECT_EQ(id, 79);
    ASSERT_EQ(first.call([](CCrandleProxy& e) { return e.AddCustomField("keywords"); }, id), S_OK);
    // Kept apart because the later calls write to id again, even those that fail.
    const int keywords = id;
    EXPECT_GE(keywords, 39);
    EXPECT_EQ(second.call([](CCrandleProxy& e) { return e.GetIDFromFieldTitle("keywords"); }, id), S_OK);
    EXPECT_EQ(id, keywords);
    EXPECT_EQ(second.call([](CCrandleProxy& e) { return e.AddCustomField("keywords"); }, id), E_FAIL);
    EXPECT_EQ(second.call([](CCrandleProxy& e) { return e.AddCustomField("bad~title"); }, id), E_INVALIDARG);

    // The field must carry the id the server gave it; "order" 1 puts it after Path.
    const std::string layout = "<column_info size=\"2\"><field id=\"0\" sel=\"true\" req=\"true\">Path</field>"
                               "<field id=\"" + std::to_string(keywords) +
                               "\" sel=\"true\" order=\"1\">keywords</field></column_info>";
    ASSERT_EQ(second.call([&](CCrandleProxy& e) { return e.UpdateCustomFields2(layout); }), S_OK);
    const platform::profile::ProfileText stored =
        platform::profile::ReadPrivateProfile(UserDataHome() + "/varlo/VARLOScanner.ini");
    // Searches each stored entry for one that starts with, for id 39, "1~keywords~39~0~0~"
    // (selected, title, id), so neither its key nor the values after the prefix matter. A missing
    // Size gives 0 and leaves found false.
    bool found = false;
    for (int i = 0; i < stored.getInt("VARLOScanner", "Size", 0); ++i)
        found = found || stored.value("VARLOScanner", std::to_string(i)).value_or("").rfind(
                             "1~keywords~" + std::to_string(keywords) + "~0~0~", 0) == 0;
    EXPECT_TRUE(found) << testsupport::readFile(UserDataHome() + "/varlo/VARLOScanner.ini");
    EXPECT_EQ(first.call([](CCrandleProxy& e) { return e.UpdateCustomFields2("not <xml"); }), E_INVALIDARG);

    EXPECT_EQ(first.call([](CCrandleProxy& e) { return e.UpdateCustomFields(sdbus::Variant(std::int32_t(0))); }),
              E_NOTIMPL);
    sdbus::Variant unused;
    EXPECT_EQ(first.call([](CCrandleProxy& e) { return e.RetrieveCustomFields(); }, unused), E_NOTIMPL);
}
