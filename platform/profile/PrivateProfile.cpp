/*
 * Joins ProfileText, which knows the INI rules, to the file functions of LockedFileUpdate. Each
 * read loads and parses the file anew, and each write runs as an edit inside UpdatePrivateProfile,
 * so it works on the text found under the lock.
 */
#include "PrivateProfile.h"

#include "LockedFileUpdate.h"

namespace platform::profile {

ProfileText ReadPrivateProfile(const std::string& file)
{
    std::string text;
    if (!ReadWholeFile(file, text))
        return {};
    return ProfileText(text);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& file, std::size_t maxLength)
{
    return ReadPrivateProfile(file).getString(section, key, defaultValue, maxLength);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& file)
{
    return ReadPrivateProfile(file).getInt(section, key, defaultValue);
}

bool UpdatePrivateProfile(const std::string& file, const std::function<bool(ProfileText&)>& edit,
                          std::string* error)
{
    return UpdateFileUnderLock(file, [&](std::string& content) {
        // Both sides of the comparison below are rendered by text(). Setting a key to the value it
        // has in a CR LF file gives equal texts, so content keeps its bytes and no replacement
        // follows.
        const ProfileText original(content);
        ProfileText text = original;
        if (!edit(text))
            return false;
        // Only a real change rewrites the file (line ends stay as they were otherwise).
        if (text.text() != original.text())
            content = text.text();
        return true;
    }, error);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file)
{
    return UpdatePrivateProfile(file, [&](ProfileText& text) { return text.set(section, key, value); });
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key, const std::string& file)
{
    return UpdatePrivateProfile(file, [&](ProfileText& text) {
        // The result is ignored on purpose: a missing key leaves the text unchanged, which counts
        // as success.
        text.removeKey(section, key);
        return true;
    });
}

bool DeletePrivateProfileSection(std::string_view section, const std::string& file)
{
    return UpdatePrivateProfile(file, [&](ProfileText& text) {
        text.removeSection(section);
        return true;
    });
}

}  // namespace platform::profile
