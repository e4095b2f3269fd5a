#pragma once

// Scrambling of the passwords kept in the settings store and in archives: a repeating-key
// XOR with a key text. The key is a machine setting that every program reads; its default
// is a built-in text, the same in every program so that each reads what another wrote.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::registry {
class Key;
}

inline constexpr const char* kPasswordScrambleSettingsKey = "Software\\Varlo Software Inc.\\Settings";
inline constexpr const char* kPasswordScrambleValueName = "PasswordScrambleKey";
inline constexpr std::string_view kPasswordScrambleKeyDefault =
    "Stored passwords of the Varlo programs are scrambled with this text; every program reads the same "
    "setting, so a new key makes saved passwords unreadable.";

// The key text: the machine setting kPasswordScrambleValueName under
// kPasswordScrambleSettingsKey when it is present and not empty, else the built-in default.
std::string PasswordScrambleKey();

// XORs bytes 0 to length-1 of the buffer in place with the key text repeated over them.
// With an empty key it changes nothing, traces a warning and returns false: the caller must
// then not store the buffer, which still holds the password in clear.
[[nodiscard]] bool EncryptPassword(std::string_view keyText, void* buffer, std::size_t length);

// The same XOR, then a NUL at index length (the buffer holds length + 1 bytes). With an
// empty key it changes nothing, traces a warning and returns false.
[[nodiscard]] bool DecryptPassword(std::string_view keyText, char* buffer, std::size_t length);

// Stores the password scrambled as a binary value of as many bytes as it has characters
// (zero bytes for an empty password). Refuses, storing nothing, when the key text is empty;
// false also when the store cannot be written.
bool WriteScrambledRegValue(std::string_view keyText, std::string_view password, platform::registry::Key& key,
                            const std::string& valueName);

// Reads a scrambled value and unscrambles it into password. A missing value or one of more
// than 255 bytes reads as the empty password; false, with an empty password, when the value
// is missing, too long or the key text is empty.
bool ReadScrambledRegValue(std::string& password, std::string_view keyText, const platform::registry::Key& key,
                           const std::string& valueName);
