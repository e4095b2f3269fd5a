/*
 * Checks that string lists and profile values survive the trip through the settings store and that
 * absent ones give defaults. Each test works in an isolated settings environment, so the first
 * reads find nothing stored. Lists are saved and loaded through the helpers, while the Key
 * interface is used beside them to look at the stored form or to plant values.
 */
#include <gtest/gtest.h>

#include "SettingsHelpers.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <memory>

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// Ends with a backslash, so the tests append the rest of a key path directly.
constexpr const char* kProfile = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\";

TEST(SettingsHelpers, StringListsRoundTripThroughTheSettingsStore)
{
    testsupport::IsolatedEnvironment env;
    std::vector<std::string> list = {"stale"};
    // With nothing stored the list must come back empty, so the old "stale" item may not remain.
    LoadStringListFromRegistry("Sites\\One", kExcludePaths, list);
    EXPECT_TRUE(list.empty());

    ASSERT_TRUE(SaveStringListToRegistry("Sites\\One", kExcludePaths, {"/private", "/tmp", "/cgi-bin"}));
    LoadStringListFromRegistry("Sites\\One", kExcludePaths, list);
    EXPECT_EQ(list, (std::vector<std::string>{"/private", "/tmp", "/cgi-bin"}));

    // The stored form: a decimal count and one value per index, under the type's key.
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::open(Root::CurrentUser, std::string(kProfile) + "Sites\\One\\exclude_paths", Access::Read, key), Status::Ok);
    std::string number;
    EXPECT_EQ(key->readString("number", number), Status::Ok);
    EXPECT_EQ(number, "3");

    // Saving again replaces the whole list; empty items are dropped on reading.
    ASSERT_TRUE(SaveStringListToRegistry("Sites\\One", kExcludePaths, {"", "/only"}));
    LoadStringListFromRegistry("Sites\\One", kExcludePaths, list);
    EXPECT_EQ(list, (std::vector<std::string>{"/only"}));

    // Each type has its own key.
    ASSERT_TRUE(SaveStringListToRegistry("Sites\\One", kServers, {"www.example.com"}));
    ASSERT_TRUE(SaveStringListToRegistry("Sites\\One", kNetDataMappings, {"m"}));
    ASSERT_TRUE(SaveStringListToRegistry("Sites\\One", kNetDataMacroPaths, {"p"}));
    // Loaded after two other types were saved for the same site, so a shared key would show their
    // items here.
    LoadStringListFromRegistry("Sites\\One", kServers, list);
    EXPECT_EQ(list, (std::vector<std::string>{"www.example.com"}));
    EXPECT_EQ(Key::open(Root::CurrentUser, std::string(kProfile) + "Sites\\One\\net_data_macropaths", Access::Read, key),
              Status::Ok);
    // Type 3 must be refused, although the site and the list are acceptable.
    EXPECT_FALSE(SaveStringListToRegistry("Sites\\One", 3, {"x"}));
}

TEST(SettingsHelpers, ProfileValuesWithTheirDefaults)
{
    testsupport::IsolatedEnvironment env;
    // Nothing is stored yet, so this and the font below show the defaults: 0 and an empty face
    // name, with the height taken from the call.
    EXPECT_EQ(ReadParseWordDocsSetting(), 0u);
    FontRequest font;
    CreateSettingsFont(font, 12);
    EXPECT_EQ(font.faceName, "");
    EXPECT_EQ(font.height, 12);

    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::CurrentUser, std::string(kProfile) + "settings", Access::ReadWrite, key), Status::Ok);
    ASSERT_EQ(key->writeDword("ParseWordDocs", 1), Status::Ok);
    ASSERT_EQ(Key::create(Root::CurrentUser, std::string(kProfile) + "Font", Access::ReadWrite, key), Status::Ok);
    // The face name is the unnamed default value of the Font key.
    ASSERT_EQ(key->writeString("", "DejaVu Sans"), Status::Ok);
    EXPECT_EQ(ReadParseWordDocsSetting(), 1u);
    CreateSettingsFont(font, 10);
    EXPECT_EQ(font.faceName, "DejaVu Sans");
    EXPECT_EQ(font.weight, FW_DONTCARE);

    // The same object still holds "DejaVu Sans", so the empty name shows that this call resets the
    // face and does not use the stored one.
    CreateGuiFont(font, 9, true);
    EXPECT_EQ(font.faceName, "");
    EXPECT_EQ(font.height, 9);
    EXPECT_EQ(font.weight, FW_BOLD);
}

}  // namespace
