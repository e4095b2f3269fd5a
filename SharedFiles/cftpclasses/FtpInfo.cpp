/*
 * Moves an FTP record between memory, an archive and the registry, scrambling the password on the
 * way out and unscrambling it on the way in. Both directions use m_strKey, which is set only
 * during construction, so a record goes on using that key even if the settings change later.
 * Archive trouble is thrown as CArchiveException, whereas registry trouble is only traced.
 */
#include "FtpInfo.h"

#include "PasswordScrambling.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "registry/Registry.h"

#include <cstdint>
#include <memory>
#include <vector>

FW_IMPLEMENT_SERIAL(CFtpInfo, CObject, 1)

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

constexpr const char* kProfileKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\";
constexpr const char* kServerValue = "FtpServer";
constexpr const char* kUserNameValue = "FtpUsername";
constexpr const char* kPasswordValue = "FtpPassword";

void traceStoreFailure(Status status)
{
    RuntimeTrace(crGeneral1, "Error - %d\n", static_cast<int>(status));
}

}  // namespace

CFtpInfo::CFtpInfo() : m_strKey(PasswordScrambleKey()) {}

// The key is fetched anew rather than taken from the other record.
CFtpInfo::CFtpInfo(const CFtpInfo& other)
    : CObject(other),
      m_strServer(other.m_strServer),
      m_strUserName(other.m_strUserName),
      m_strPassword(other.m_strPassword),
      m_strKey(PasswordScrambleKey())
{
}

// m_strKey is left out on purpose of the copied members: the target keeps the key it was
// constructed with.
CFtpInfo& CFtpInfo::operator=(const CFtpInfo& other)
{
    if (this != &other) {
        m_strServer = other.m_strServer;
        m_strPassword = other.m_strPassword;
        m_strUserName = other.m_strUserName;
    }
    return *this;
}

void CFtpInfo::Clear()
{
    m_strServer.clear();
    m_strUserName.clear();
    m_strPassword.clear();
}

void CFtpInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Scrambling works in place, so it is done on a copy to keep m_strPassword plain.
        std::string scrambled = m_strPassword;
        // Without a key the password would go out in clear: store nothing.
        if (!EncryptPassword(m_strKey, scrambled.data(), scrambled.size()))
            throw CArchiveException(CArchiveException::generic);
        // The length goes ahead of the bytes because a scrambled password may contain zero bytes,
        // so no end mark could be relied on.
        ar << m_strServer << m_strUserName << static_cast<std::int32_t>(scrambled.size());
        ar.Write(scrambled.data(), scrambled.size());
        return;
    }

    std::int32_t length = 0;
    // These go straight into the members, so an exception further down leaves the new server and
    // user name beside the old password.
    ar >> m_strServer >> m_strUserName >> length;
    // The sign is tested before the cast: as an unsigned number -1 would be huge and be reported
    // as endOfFile instead of generic.
    if (length < 0)
        throw CArchiveException(CArchiveException::generic);
    // Comes before the buffer is made, so a length of 0x7FFFFFFF in a short archive throws instead
    // of allocating 2 GB.
    if (static_cast<std::uint64_t>(length) > ar.GetBytesLeft())
        throw CArchiveException(CArchiveException::endOfFile);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    ar.ReadExact(buffer.data(), static_cast<std::size_t>(length));
    // An empty key leaves the bytes as they were read (and traces a warning).
    (void)DecryptPassword(m_strKey, buffer.data(), static_cast<std::size_t>(length));
    m_strPassword.assign(buffer.data(), static_cast<std::size_t>(length));
}

int CFtpInfo::SaveToRegistry(const std::string& section)
{
    std::unique_ptr<Key> key;
    Status status = Key::create(Root::CurrentUser, kProfileKey + section, Access::ReadWrite, key);
    if (status != Status::Ok) {
        traceStoreFailure(status);
        return 1;
    }
    // The first failure ends the chain and leaves its code in status. The password is then not
    // written, but a server name already written stays.
    if ((status = key->writeString(kServerValue, m_strServer)) != Status::Ok ||
        (status = key->writeString(kUserNameValue, m_strUserName)) != Status::Ok) {
        traceStoreFailure(status);
        return 1;
    }
    // This call reports only success or failure, so the trace gets the general Failed code.
    if (!WriteScrambledRegValue(m_strKey, m_strPassword, *key, kPasswordValue))
        traceStoreFailure(Status::Failed);
    return 1;
}

int CFtpInfo::LoadFromRegistry(const std::string& section)
{
    m_strServer.clear();
    m_strUserName.clear();
    std::unique_ptr<Key> key;
    const Status status = Key::open(Root::CurrentUser, kProfileKey + section, Access::Read, key);
    if (status != Status::Ok) {
        traceStoreFailure(status);
        return 1;
    }
    (void)key->readString(kServerValue, m_strServer);
    (void)key->readString(kUserNameValue, m_strUserName);
    // A missing or unreadable value leaves the password empty.
    (void)ReadScrambledRegValue(m_strPassword, m_strKey, *key, kPasswordValue);
    return 1;
}
