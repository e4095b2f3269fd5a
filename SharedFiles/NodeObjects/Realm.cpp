/*
 * Copies, compares and archives the credentials of a realm. Serialize handles both directions and
 * must keep them in step: realm, user name, password length, scrambled bytes. It fetches the
 * scrambling key on entry, and a password it cannot scramble, unscramble or measure ends in a
 * CArchiveException.
 */
#include "Realm.h"

#include "PasswordScrambling.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"

#include <limits>

FW_IMPLEMENT_SERIAL(CRealm, CObject, 1)

CRealm::CRealm(std::string realm, std::string userName, std::string password)
    : m_sRealm(std::move(realm)), m_sUserName(std::move(userName)), m_sPassword(std::move(password))
{
}

CRealm::CRealm(const CRealm& other)
    : CObject(other), m_sRealm(other.m_sRealm), m_sUserName(other.m_sUserName), m_sPassword(other.m_sPassword)
{
}

CRealm& CRealm::operator=(const CRealm& other)
{
    m_sRealm = other.m_sRealm;
    m_sUserName = other.m_sUserName;
    m_sPassword = other.m_sPassword;
    return *this;
}

void CRealm::Serialize(CArchive& ar)
{
    RuntimeTraceDetail(crGeneral1, "CRealm::Serialize entering routine: IsStoring()=%d\n", ar.IsStoring() ? 1 : 0);
    const std::string key = PasswordScrambleKey();
    if (ar.IsStoring()) {
        ar << m_sRealm << m_sUserName;
        // The length is stored as a signed 32-bit value, so a size above 2147483647 could not be
        // represented.
        if (m_sPassword.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw CArchiveException(CArchiveException::generic);
        // Scrambling works in place, so it gets a copy and m_sPassword stays clear text.
        std::string scrambled = m_sPassword;
        // Without a key the password would go out in clear: refuse to write it.
        if (!EncryptPassword(key, scrambled.data(), scrambled.size()))
            throw CArchiveException(CArchiveException::generic);
        ar << static_cast<std::int32_t>(scrambled.size());
        ar.Write(scrambled.data(), scrambled.size());
    } else {
        ar >> m_sRealm >> m_sUserName;
        std::int32_t length = 0;
        ar >> length;
        if (length < 0)
            throw CArchiveException(CArchiveException::generic);
        // Tested before the buffer is allocated: a length of 1000 with 20 bytes left throws here
        // instead of reserving memory for it. The negative test must come first, since the cast
        // would turn a negative length into a huge one.
        if (static_cast<std::uint64_t>(length) > ar.GetBytesLeft())
            throw CArchiveException(CArchiveException::endOfFile);
        std::string password(static_cast<std::size_t>(length) + 1, '\0');
        ar.ReadExact(password.data(), static_cast<std::size_t>(length));
        if (!DecryptPassword(key, password.data(), static_cast<std::size_t>(length)))
            throw CArchiveException(CArchiveException::generic);
        password.resize(static_cast<std::size_t>(length));
        // The member changes only after unscrambling succeeded; a throw above leaves the old
        // password, although realm and user name are already replaced.
        m_sPassword = std::move(password);
    }
    RuntimeTraceDetail(crGeneral1, "CRealm::Serialize exiting routine: IsStoring()=%d\n", ar.IsStoring() ? 1 : 0);
}

bool CRealm::operator==(const CRealm& other) const
{
    return m_sRealm == other.m_sRealm && m_sUserName == other.m_sUserName && m_sPassword == other.m_sPassword;
}
