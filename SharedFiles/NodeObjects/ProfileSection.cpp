/*
 * Opens one registry key below the profile root and reads or writes typed values through it. A
 * section comes from ForWriting or ForReading, which keep the store's answer as the status and
 * hold the key only on success. Every later call checks the key first, so callers may use a
 * section that failed to open: writes return false and reads give the default or an empty
 * password.
 */
#include "ProfileSection.h"

#include "PasswordScrambling.h"
#include "ProfileKeys.h"
#include "registry/Registry.h"

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

}  // namespace

// Drops the key unless the status is Ok, so that IsOpen and OpenStatus agree on a newly made
// section.
ProfileSection::ProfileSection(Status status, std::unique_ptr<Key> key)
    : m_status(status), m_key(status == Status::Ok ? std::move(key) : nullptr)
{
}
// The source is left with a null key and from then on behaves like a section that is not open.
ProfileSection::ProfileSection(ProfileSection&&) noexcept = default;
ProfileSection& ProfileSection::operator=(ProfileSection&&) noexcept = default;
ProfileSection::~ProfileSection() = default;

std::string ProfileSection::PathOf(const std::string& section)
{
    return ProfileListKeyPath(section, "");
}

ProfileSection ProfileSection::ForWriting(const std::string& section)
{
    std::unique_ptr<Key> key;
    const Status status = Key::create(Root::CurrentUser, PathOf(section), Access::ReadWrite, key);
    return ProfileSection(status, std::move(key));
}

ProfileSection ProfileSection::ForReading(const std::string& section)
{
    std::unique_ptr<Key> key;
    const Status status = Key::open(Root::CurrentUser, PathOf(section), Access::Read, key);
    return ProfileSection(status, std::move(key));
}

bool ProfileSection::WriteString(const std::string& name, const std::string& value)
{
    return m_key && m_key->writeString(name, value) == Status::Ok;
}

bool ProfileSection::WriteInt(const std::string& name, int value)
{
    // A negative number is stored as its 32-bit two's complement, -1 as 0xFFFFFFFF, and GetInt's
    // cast turns it back into -1.
    return m_key && m_key->writeDword(name, static_cast<std::uint32_t>(value)) == Status::Ok;
}

bool ProfileSection::WritePassword(const std::string& name, const std::string& password,
                                   const std::string& scrambleKey)
{
    return m_key && WriteScrambledRegValue(scrambleKey, password, *m_key, name);
}

std::string ProfileSection::GetString(const std::string& name, const std::string& defaultValue) const
{
    std::string value;
    // On a failed read the default is returned rather than value, whatever the call may have left
    // in it.
    if (!m_key || m_key->readString(name, value) != Status::Ok)
        return defaultValue;
    return value;
}

int ProfileSection::GetInt(const std::string& name, int defaultValue) const
{
    std::uint32_t value = 0;
    if (!m_key || m_key->readDword(name, value) != Status::Ok)
        return defaultValue;
    return static_cast<int>(value);
}

std::string ProfileSection::GetPassword(const std::string& name, const std::string& scrambleKey) const
{
    std::string password;
    // The result of the read is not passed on, so a caller cannot tell a missing password from an
    // empty one.
    if (m_key)
        ReadScrambledRegValue(password, scrambleKey, *m_key, name);
    return password;
}
