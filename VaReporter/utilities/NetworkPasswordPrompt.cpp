// The network-password dialog's start and its texts.

#include "NetworkPasswordPrompt.h"

#include "TextOrResource.h"
#include "framework/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kProductName = "VARLO Tessarine";

const platform::framework::StringRow kStrings[] = {
    {CNetworkPasswordPrompt::IDS_NETWORK_PASSWORD_MESSAGE,
     "%s needs a user name and password to reach this network server."},
};
[[maybe_unused]] const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

}  // namespace

CNetworkPasswordPrompt::~CNetworkPasswordPrompt()
{
    std::fill(m_sPassword.begin(), m_sPassword.end(), '\0');
}

unsigned CNetworkPasswordPrompt::OnInitDialog()
{
    // The format is the program's own string; only its one "%s" is filled.
    const std::string format = TextOrResource(IDS_NETWORK_PASSWORD_MESSAGE).text();
    const std::size_t at = format.find("%s");
    m_sMessage = at == std::string::npos ? format : format.substr(0, at) + kProductName + format.substr(at + 2);
    return kUserNameControl;
}
