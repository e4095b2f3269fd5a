#include <gtest/gtest.h>

#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace platform::registry;

namespace {

constexpr const char* kComponent = "Software\\Varlo Software Inc.\\ParameterTraceTest";
constexpr const char* kRuntimeKey = "software\\varlo software inc.\\parametertracetest\\runtime";

}  // namespace

// The reader traces every value it reads, passwords excepted: in clear or encrypted, a
// password never reaches a trace line.
TEST(StartupParametersTrace, PasswordsNeverReachTheTrace)
{
    testsupport::IsolatedEnvironment env;
    const fs::path log = env.root() / "trace.log";
    {
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, kRuntimeKey, Access::ReadWrite, key), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeReportType", "trace"), Status::Ok);
        ASSERT_EQ(key->writeDword("RunTimeReportCategories", 0xFFFFFFFFu), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeLogFile", log.string()), Status::Ok);
    }
    ASSERT_TRUE(StartRuntime(kComponent, "desktop", nullptr));
    TStartupParameters p;
    const bool read = p.ParseXml("<startup_parameters><start_URI>http://trace.example.com/</start_URI>"
                                 "<proxy_password>VARLO_EP7CEF96E037FD8C1EEC25</proxy_password>"
                                 "<ftp_password>clearFtpSecret</ftp_password>"
                                 "<realms><realm_entry><real_name>R</real_name><user_name>u</user_name>"
                                 "<password>realmClearSecret</password></realm_entry></realms>"
                                 "</startup_parameters>");
    StopRuntime();
    ASSERT_TRUE(read);
    ASSERT_EQ(p.proxy_password, "proxy-pass");
    ASSERT_EQ(p.ftp_password, "clearFtpSecret");

    const std::string trace = testsupport::readFile(log);
    EXPECT_NE(trace.find("1 = getStringValue(start_URI, http://trace.example.com/)"), std::string::npos) << trace;
    EXPECT_NE(trace.find("1 = getStringValue(proxy_password, (hidden))"), std::string::npos) << trace;
    EXPECT_NE(trace.find("1 = getStringValue(ftp_password, (hidden))"), std::string::npos) << trace;
    for (const char* secret : {"proxy-pass", "7CEF96E037FD8C1EEC25", "clearFtpSecret", "realmClearSecret"})
        EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
}
