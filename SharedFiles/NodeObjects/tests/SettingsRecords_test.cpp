#include <gtest/gtest.h>

#include "HtmlReportSettings.h"
#include "PasswordScrambling.h"
#include "ProxySettings.h"
#include "StringIntPair.h"
#include "TestEnvironment.h"
#include "TokenText.h"
#include "registry/Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

constexpr const char* kHttpKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings\\Http";

std::unique_ptr<Key> openKey(const std::string& path)
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::open(Root::CurrentUser, path, Access::Read, key), Status::Ok) << path;
    return key;
}

CProxySettings proxy(const std::string& password)
{
    CProxySettings p;
    p.m_sProxyAddress = "proxy.example.com:8080";
    p.m_sProxyExceptions = "localhost;*.intranet";
    p.m_sProxyUserName = "anna";
    p.m_sProxyPassword = password;
    return p;
}

class SettingsRecordsTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(SettingsRecordsTest, ProxySettingsRoundTripThroughTheStoreWithTheScrambledPassword)
{
    for (const std::string password : {"0123456789", ""}) {
        CProxySettings saved = proxy(password);
        ASSERT_TRUE(saved.SaveToRegistry());

        const auto key = openKey(kHttpKey);
        ASSERT_TRUE(key);
        std::string text;
        EXPECT_EQ(key->readString("Proxy Address", text), Status::Ok);
        EXPECT_EQ(text, "proxy.example.com:8080");
        platform::registry::Value stored;
        ASSERT_EQ(key->queryValue("Proxy Password", stored), Status::Ok);
        EXPECT_EQ(stored.type, platform::registry::ValueType::Binary);
        ASSERT_EQ(stored.data.size(), password.size());
        const std::string scrambleKey = PasswordScrambleKey();
        for (std::size_t i = 0; i < password.size(); ++i)
            EXPECT_EQ(stored.data[i], static_cast<std::uint8_t>(password[i] ^ scrambleKey[i % scrambleKey.size()]));

        CProxySettings loaded;
        loaded.m_sProxyPassword = "previous";
        EXPECT_TRUE(loaded.LoadFromRegistry());
        EXPECT_EQ(loaded, saved);
    }
}

TEST_F(SettingsRecordsTest, ProxySaveFailsWhenTheStoreCannotBeWritten)
{
    const testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
    CProxySettings settings = proxy("secret");
    EXPECT_FALSE(settings.SaveToRegistry());
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::open(Root::CurrentUser, kHttpKey, Access::Read, key), Status::NotFound);
}

TEST_F(SettingsRecordsTest, ProxyLoadWithoutTheSectionKeepsThePassword)
{
    CProxySettings loaded = proxy("kept");
    EXPECT_TRUE(loaded.LoadFromRegistry());
    EXPECT_TRUE(loaded.m_sProxyAddress.empty());
    EXPECT_TRUE(loaded.m_sProxyUserName.empty());
    EXPECT_EQ(loaded.m_sProxyPassword, "kept");
}

TEST_F(SettingsRecordsTest, ProxyCopiesLeaveTheScrambleKeyBehind)
{
    CProxySettings source = proxy("pw");
    ASSERT_TRUE(source.LoadFromRegistry());
    ASSERT_FALSE(source.m_sScrambleKey.empty());
    source.m_sProxyPassword = "pw";

    CProxySettings target;
    target.m_sScrambleKey = "target's own";
    target = source;
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.m_sScrambleKey, "target's own");
    EXPECT_TRUE(CProxySettings(source).m_sScrambleKey.empty());

    target.Clear();
    EXPECT_EQ(target, CProxySettings());
}

TEST_F(SettingsRecordsTest, HtmlReportDefaultsDifferFromAnEmptySectionOnlyInDoReport)
{
    const CHtmlReportSettings defaults;
    EXPECT_EQ(defaults.DoReport, 0);
    EXPECT_EQ(defaults.Properties, 0);
    for (int value : {defaults.BrokenLinks, defaults.PagesWithBrokenLinks, defaults.SlowPages,
                      defaults.PermanentlyMovedPages, defaults.Orphans, defaults.Viruses, defaults.Vettics})
        EXPECT_EQ(value, 1);
    EXPECT_TRUE(defaults.Path.empty());

    CHtmlReportSettings fromEmpty;
    fromEmpty.Path = "old";
    fromEmpty.BrokenLinks = 0;
    CHtmlReportSettings::LoadFromRegistry("Reports", fromEmpty);
    CHtmlReportSettings expected = defaults;
    expected.DoReport = 1;
    EXPECT_EQ(fromEmpty, expected);
}

TEST_F(SettingsRecordsTest, HtmlReportSettingsRoundTripUnderTheCallersSection)
{
    CHtmlReportSettings saved;
    saved.DoReport = 1;
    saved.BrokenLinks = 0;
    saved.Orphans = 0;
    saved.Properties = 1;
    saved.Path = "/srv/reports";
    ASSERT_TRUE(CHtmlReportSettings::SaveToRegistry("Reports", saved));

    const auto key = openKey("Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Reports\\HtmlReports");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"Path", "BrokenLinks", "PagesWithBrokenLinks", "SlowPages",
                                                           "PermanentlyMovedPages", "Orphans", "Viruses",
                                                           "Properties", "Vettics", "DoReport"}));

    CHtmlReportSettings loaded;
    CHtmlReportSettings::LoadFromRegistry("Reports", loaded);
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(CHtmlReportSettings(saved), saved);
}

TEST(SmallRecords, NewTokenTextAndPairStartUnset)
{
    CTokenText token;
    EXPECT_EQ(token.m_nPos, -1);
    EXPECT_TRUE(token.m_sText.empty());
    token.m_sText = "a";
    token.m_nPos = 4;
    token.Clear();
    EXPECT_EQ(token, CTokenText());
    EXPECT_EQ(CStringIntPair().m_nValue, 0);
}
