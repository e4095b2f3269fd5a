#pragma once

// One section of the product profile in the current user's settings store, reached as the
// programs' profile functions reach it: the profile root
// "Software\Varlo Software Inc.\VARLO Tessarine\6.0\" followed by the section text.
// Numbers are 32-bit Dword values, texts String values, passwords scrambled Binary values.

#include "registry/Registry.h"

#include <memory>
#include <string>

class ProfileSection {
public:
    // The key path of a section, with a trailing backslash while the NT switch is set.
    static std::string PathOf(const std::string& section);

    // Creates the section's key when needed and opens it for writing; the section is not
    // open when the store refuses (a read-only store, say).
    static ProfileSection ForWriting(const std::string& section);
    // Opens an existing section for reading; not open when it does not exist.
    static ProfileSection ForReading(const std::string& section);

    ProfileSection(ProfileSection&&) noexcept;
    ProfileSection& operator=(ProfileSection&&) noexcept;
    ~ProfileSection();

    bool IsOpen() const { return m_key != nullptr; }
    // What the store answered to opening the section.
    platform::registry::Status OpenStatus() const { return m_status; }
    platform::registry::Key* key() const { return m_key.get(); }

    // False when the value was not written (section not open, store refused).
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteInt(const std::string& name, int value);
    // The password scrambled with scrambleKey; false when it was not stored, also for an
    // empty key (the password would otherwise be stored in clear).
    bool WritePassword(const std::string& name, const std::string& password, const std::string& scrambleKey);

    // The stored value, or defaultValue when the section or value is missing or of another
    // type.
    std::string GetString(const std::string& name, const std::string& defaultValue = {}) const;
    int GetInt(const std::string& name, int defaultValue) const;
    // The unscrambled password; empty when missing, longer than 255 bytes or unreadable.
    std::string GetPassword(const std::string& name, const std::string& scrambleKey) const;

private:
    ProfileSection(platform::registry::Status status, std::unique_ptr<platform::registry::Key> key);

    platform::registry::Status m_status;
    std::unique_ptr<platform::registry::Key> m_key;
};
