/*
 * Drives the transfer object through failing downloads and uploads while the runtime writes its
 * trace to a log file, then searches that file for the password. The log settings go into an
 * isolated registry first, because the runtime is started afterwards under the same component key.
 * The runtime is stopped before the log is read back.
 */
#include "FTPFileOps.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "com/ComPtr.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace platform::registry;

constexpr const char* kComponent = "Software\\Varlo Software Inc.\\FtpTraceTest";
constexpr const char* kRuntimeKey = "software\\varlo software inc.\\ftptracetest\\runtime";

// Every transfer, failed or not, with every trace category on: the password shows nowhere.
TEST(FtpPasswordTrace, PasswordsNeverReachTheTrace)
{
    testsupport::IsolatedEnvironment env;
    const std::filesystem::path log = env.root() / "trace.log";
    {
        // The block closes the settings key before StartRuntime runs.
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, kRuntimeKey, Access::ReadWrite, key), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeReportType", "trace"), Status::Ok);
        ASSERT_EQ(key->writeDword("RunTimeReportCategories", 0xFFFFFFFFu), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeLogFile", log.string()), Status::Ok);
    }
    const std::string secret = "Zq7-clear-secret";
    loopback::FtpPeer peer("tracer", secret);
    const std::string server = "127.0.0.1:" + std::to_string(peer.port());
    testsupport::writeFile(peer.root() / "a.txt", "a");
    ASSERT_TRUE(StartRuntime(kComponent, "desktop", nullptr));
    {
        // The object lives in its own block, so it is released before StopRuntime.
        ComPtr<CFTPFileOps> ops = ComPtr<CFTPFileOps>::Adopt(new CFTPFileOps());
        std::uint8_t* block = nullptr;
        std::int32_t size = 0;
        // The wrong passwords are the secret plus one letter, so the single search for the secret
        // at the end covers them as well.
        EXPECT_EQ(ops->GetFile(server, "tracer", secret + "x", 0, "", "/a.txt", &block, &size), E_FAIL);
        EXPECT_EQ(ops->GetFile(server, "tracer", secret, 0, "", "/missing.txt", &block, &size), E_FAIL);
        EXPECT_EQ(ops->PutBufferToFile(server, "tracer", secret, 0, "", "x", "/no/such/folder.txt"), E_FAIL);
        std::vector<BSTR> names{"\\x.htm"};
        std::vector<BSTR> failed;
        size = 1;
        EXPECT_EQ(ops->PutFiles(server, "tracer", secret + "y", 0, "", "", "/tmp", &size, names.data(), &failed),
                  E_FAIL);
    }
    StopRuntime();
    const std::string trace = testsupport::readFile(log);
    // These two finds show that the failures really were logged; with an empty log the check for
    // the secret would pass without proving anything.
    EXPECT_NE(trace.find("CFtpWininet::connect error opening connection to 127.0.0.1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("CFtpWininet::get Error opening /missing.txt"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(secret), std::string::npos) << trace;
}

}  // namespace
