// The user a client works for and the folder of that user's custom fields, kept in the
// machine settings under "Software\Varlo Software Inc.\VARLO Tessarine\6.0\Users\<id>".

#include "Crandle.h"

#include "RegistryKey.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::uint32_t kEngineTrace = 0x2;
constexpr const char* kUsersKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Users\\";
constexpr const char* kPathValue = "PathToCustomFields";
constexpr std::size_t kMaxUserIdLength = 64;
constexpr std::uint32_t kPathBufferSize = 260;

// The stored path of the user, or the default path when the key or value is missing.
std::string StoredOrDefaultPath(CRegistryKey& key, const std::string& userId)
{
    char buffer[kPathBufferSize] = {};
    if (key.QueryString(kPathValue, buffer, sizeof buffer))
        return buffer;
    return CCrandle::DefaultUserPath(userId);
}

}  // namespace

bool CCrandle::IsValidUserId(const std::string& userId)
{
    if (userId.empty() || userId.size() > kMaxUserIdLength)
        return false;
    return std::all_of(userId.begin(), userId.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
}

std::string CCrandle::UserKeyPath(const std::string& userId)
{
    return kUsersKey + userId;
}

std::string CCrandle::DefaultUserPath(const std::string& userId)
{
    // Per-user files live in the user's data folder, one plain folder per user id.
    return UserDataHome() + "/varlo/Users/" + userId + "/";
}

HRESULT CCrandle::SetUserInfo(const std::string& userId, const std::string& path)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::SetUserInfo()");
    const std::string id = userId.empty() ? kDefaultUserId : userId;
    // The id becomes a settings key and a folder name: nothing but a plain name is taken.
    if (!IsValidUserId(id)) {
        RuntimeError("SetUserInfo: the user id is not a plain name (letters, digits, '-', '_')");
        return E_INVALIDARG;
    }
    m_userId = id;
    CRegistryKey key(UserKeyPath(id), platform::registry::Access::ReadWrite, platform::registry::Root::LocalMachine);
    if (!key.Create())
        return E_FAIL;
    const std::string value = path.empty() ? StoredOrDefaultPath(key, id) : path;
    if (key.access() != platform::registry::Access::ReadWrite || !key.key())
        return E_FAIL;
    const auto status = key.key()->setValue(kPathValue, platform::registry::ValueType::String, value.c_str(),
                                            value.size() + 1);
    return status == platform::registry::Status::Ok ? S_OK : E_FAIL;
}

HRESULT CCrandle::GetUserInfo(std::string& userId, std::string& path)
{
    CRuntimeScope scope(kEngineTrace, "STDMETHODIMP CCrandle::GetUserInfo()");
    userId = m_userId;
    CRegistryKey key(UserKeyPath(m_userId), platform::registry::Access::Read, platform::registry::Root::LocalMachine);
    path = StoredOrDefaultPath(key, m_userId);
    return S_OK;
}
