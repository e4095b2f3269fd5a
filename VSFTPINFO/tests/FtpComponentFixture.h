#pragma once

// What the component's tests share: an isolated settings store with the library
// registered in it (as an installer registers it), and a loopback FTP server.

#include "LoopbackPeers.h"
#include "TestEnvironment.h"
#include "VSFtpInfoLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ftp_test {

inline constexpr const char* kUser = "deployer";
inline constexpr const char* kPassword = "pa55-Word!";

// Creates an object of the component through the class registry, as a client does.
template <class Interface>
ComPtr<Interface> Create(const std::string& classIdOrProgId, const char* iid, HRESULT* result = nullptr)
{
    void* object = nullptr;
    const HRESULT created = platform::com::CoCreateInstance(classIdOrProgId, iid, &object);
    if (result)
        *result = created;
    return ComPtr<Interface>::Adopt(SUCCEEDED(created) ? static_cast<Interface*>(object) : nullptr);
}

class RegisteredComponent : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK); }

    std::string server() const { return "127.0.0.1:" + std::to_string(peer->port()); }

    testsupport::IsolatedEnvironment env;
    std::unique_ptr<loopback::FtpPeer> peer = std::make_unique<loopback::FtpPeer>(kUser, kPassword);
};

}  // namespace ftp_test
