#include <gtest/gtest.h>

#include "ProxyPageLogic.h"
#include "TestEnvironment.h"

#include <map>
#include <memory>

using Source = CDesktopProxySettings;

namespace {

using Values = std::map<std::string, std::string>;

// Desktop settings from two tables: environment variables and "schema key" -> printed value.
CDesktopProxySettings fakeSettings(Values environment, Values gsettings)
{
    return CDesktopProxySettings(
        [environment](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        },
        [gsettings](const std::string& schema, const std::string& key) -> std::optional<std::string> {
            const auto found = gsettings.find(schema + " " + key);
            return found == gsettings.end() ? std::nullopt : std::optional(found->second);
        });
}

const Values kGnomeManual{{"org.gnome.system.proxy mode", "'manual'"},
                          {"org.gnome.system.proxy ignore-hosts", "['localhost', '127.0.0.0/8', '::1']"},
                          {"org.gnome.system.proxy.http host", "'gnome-proxy.example'"},
                          {"org.gnome.system.proxy.http port", "3128"},
                          {"org.gnome.system.proxy.https host", "'tls-proxy.example'"},
                          {"org.gnome.system.proxy.https port", "443"}};

}  // namespace

TEST(ProxyPage, SourceDetectionCopyAndButton)
{
    struct Case {
        const char* what;
        Values environment;
        Values gsettings;
        int source;
        std::optional<std::string> address;  // nothing: the copy fails
        std::string exceptions;
    };
    Values gnomeHttpsOnly = kGnomeManual;
    gnomeHttpsOnly["org.gnome.system.proxy.http host"] = "''";
    Values gnomeNoPort = kGnomeManual;
    gnomeNoPort["org.gnome.system.proxy.http port"] = "0";
    gnomeNoPort["org.gnome.system.proxy ignore-hosts"] = "@as []";
    const Values env{{"http_proxy", "http://user:secret@env-proxy.example:8080/"}, {"no_proxy", "localhost, .lan,,x"}};
    const Case cases[] = {
        {"GNOME manual wins over the environment", env, kGnomeManual, Source::kGnome,
         "gnome-proxy.example:3128", "localhost;127.0.0.0/8;::1"},
        {"GNOME with only an HTTPS proxy", {}, gnomeHttpsOnly, Source::kGnome, "tls-proxy.example:443",
         "localhost;127.0.0.0/8;::1"},
        {"GNOME port 0 gives the host alone", {}, gnomeNoPort, Source::kGnome, "gnome-proxy.example", ""},
        {"environment when GNOME says none", env, {{"org.gnome.system.proxy mode", "'none'"}}, Source::kEnvironment,
         "env-proxy.example:8080", "localhost;.lan;x"},
        {"upper-case environment, https only", {{"HTTPS_PROXY", "proxy.corp:3128"}, {"NO_PROXY", "a,b"}}, {},
         Source::kEnvironment, "proxy.corp:3128", "a;b"},
        {"GNOME none without environment: no proxy", {}, {{"org.gnome.system.proxy mode", "'none'"}}, Source::kGnome,
         "", ""},
        {"GNOME auto cannot be copied", {}, {{"org.gnome.system.proxy mode", "'auto'"}}, Source::kGnome,
         std::nullopt, ""},
        {"GNOME manual without any host", {}, {{"org.gnome.system.proxy mode", "'manual'"}}, Source::kGnome,
         std::nullopt, ""},
        {"nothing at all", {{"http_proxy", "  "}}, {}, Source::kNone, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStartupParameters record;
        record.proxy_address = "old:1";
        record.proxy_exceptions = "old";
        record.proxy_username = "user";
        record.proxy_password = "pw";
        const TStartupParameters before = record;
        CProxyPageLogic page(record, fakeSettings(c.environment, c.gsettings));
        EXPECT_FALSE(page.CopyEnabled());  // before the first activation
        page.Activate();
        EXPECT_EQ(page.CopyEnabled(), c.source != Source::kNone);
        EXPECT_EQ(page.CopyButtonText(), "Get Proxy Information From " + Source::NameOf(static_cast<Source::Source>(c.source)));
        const auto messages = page.Copy();
        if (c.address) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(record.proxy_address, *c.address);
            EXPECT_EQ(record.proxy_exceptions, c.exceptions);
            EXPECT_EQ(record.proxy_username + record.proxy_password, "");
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "The proxy settings for " + page.SourceName() + " could not be located.");
            EXPECT_EQ(record, before);
        }
    }
    TStartupParameters record;
    EXPECT_EQ(CProxyPageLogic(record, fakeSettings({}, {})).CopyButtonText(), "Get Proxy Information From Default Browser");
}

TEST(ProxyPage, ProxyUrlsAndLists)
{
    EXPECT_EQ(Source::AddressOfProxyUrl("http://u:p@w@h.example:81/path?q"), "h.example:81");
    EXPECT_EQ(Source::AddressOfProxyUrl(" socks5://10.0.0.1:1080 "), "10.0.0.1:1080");
    EXPECT_EQ(Source::AddressOfProxyUrl("plain-host"), "plain-host");
    EXPECT_EQ(Source::JoinSettingList("['a', \"b\", '']"), "a;b");
    EXPECT_EQ(Source::UnquoteSetting(" 'manual'\n"), "manual");
}

// The real gsettings program on the in-memory settings backend (the user's own settings are
// neither read nor changed): GNOME's default mode "none" is found and copied as no proxy,
// unless the environment names one.
TEST(ProxyPage, ReadsGnomeSettingsThroughGsettings)
{
    testsupport::IsolatedEnvironment isolated;
    testsupport::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    // Blank variables count as unset.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> blank;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
        blank.push_back(std::make_unique<testsupport::ScopedEnv>(name, ""));
    CDesktopProxySettings desktop;
    ASSERT_EQ(desktop.Detect(), Source::kGnome) << "gsettings with the schema org.gnome.system.proxy is needed";
    const auto values = desktop.Read(Source::kGnome);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->address, "");

    blank.clear();
    testsupport::ScopedEnv proxy("http_proxy", "http://127.0.0.1:3128");
    testsupport::ScopedEnv noProxy("no_proxy", "localhost,127.0.0.1");
    EXPECT_EQ(desktop.Detect(), Source::kEnvironment);
    EXPECT_EQ(desktop.Read(Source::kEnvironment)->exceptions, "localhost;127.0.0.1");
}
