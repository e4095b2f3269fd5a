// Refused cookies are reported with their names and attributes, never their values.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CookieSet.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"

using namespace platform::registry;

// Turns trace output on through registry values, makes the cookie code refuse four things and then
// searches the log it wrote. The refusals are a duplicate, a missing path, a foreign domain and an
// unlisted port. The registry values are written before StartRuntime, and the log is read after
// StopRuntime. All five cookie values contain "secret", so one search at the end covers the whole
// log.
TEST(CookieTrace, RefusalsNameTheCookieButNotItsValue)
{
    testsupport::IsolatedEnvironment environment;
    const std::string log = (environment.root() / "runtime.log").string();
    {
        // The inner scope releases the key before the runtime starts. Its path is the one passed
        // to StartRuntime plus "\runtime"; the difference in case does not matter to registry key
        // names.
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, "software\\varlo tests\\cookies\\runtime", Access::ReadWrite, key),
                  Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeEnvironment", "desktop"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeReportType", "trace"), Status::Ok);
        ASSERT_EQ(key->writeDword("RunTimeReportCategories", kGROUP_ALL), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeLogFile", log), Status::Ok);
    }
    ASSERT_TRUE(StartRuntime("Software\\Varlo Tests\\Cookies", "desktop", nullptr));

    TCookieSet set;
    set.insertCookie(TCookie("dup", "secret-one", kCookieNetscape, {{"path", "/"}}));
    set.insertCookie(TCookie("dup", "secret-two", kCookieNetscape, {{"path", "/"}}));
    set.insertCookie(TCookie("nopath", "secret-three", kCookieRfc2109, {{"version", "1"}}));
    const TCookieSet foreign({{"foreign", "secret-four"}, {"domain", "evil.test"}}, "/x/y.htm", "www.site.test",
                             kCookieNetscape);
    TCookie ported("p", "secret-five", kCookieRfc2965, {{"path", "/"}, {"domain", ".site.test"}, {"port", "80"}});
    EXPECT_FALSE(ported.matches("/", "www.site.test:81", false));
    StopRuntime();

    const std::string text = testsupport::readFile(log);
    EXPECT_NE(text.find("insertCookie(). Cookie already exists in set, cannot insert it:\ndup=*"), std::string::npos)
        << text;
    EXPECT_NE(text.find("insertCookie() failed: cookie without path attribue:\n $Version=\"1\"; nopath=\"*\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("domain \"evil.test\" does not cover the responding host \"www.site.test\":\nforeign=*"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TCookie::matches() The RFC is really freaking vague here."), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}
