/*
 * Keeps passwords in the registry XORed with a repeating key text. Writing scrambles a copy and
 * stores it as binary; reading copies the value into a fixed buffer, applies the same XOR and
 * takes the text up to the first NUL. Both directions need the same key text, and an empty one is
 * refused before a byte is changed.
 */
#include "PasswordScrambling.h"

#include <cstring>
#include <memory>

#include "FilePath.h"
#include "VarloRunTime.h"
#include "registry/Registry.h"

namespace {

constexpr std::size_t kLongestStoredPassword = 255;

// XOR undoes itself, so this serves both directions: 0x41 with key byte 0x6B gives 0x2A, and 0x2A
// with 0x6B gives 0x41. The key must not be empty, as its size is the divisor.
void scramble(std::string_view keyText, unsigned char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] ^= static_cast<unsigned char>(keyText[i % keyText.size()]);
}

}  // namespace

std::string PasswordScrambleKey()
{
    using namespace platform::registry;
    std::unique_ptr<Key> settings;
    std::string key;
    if (Key::open(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::Read, settings) == Status::Ok &&
        settings->readString(kPasswordScrambleValueName, key) == Status::Ok && !key.empty())
        return key;
    return std::string(kPasswordScrambleKeyDefault);
}

bool EncryptPassword(std::string_view keyText, void* buffer, std::size_t length)
{
    if (keyText.empty()) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", FileNameFromPath(__FILE__), __LINE__);
        RuntimeTraceGeneral("Warning!! No key for encryption in EncryptPassword()\n");
        return false;
    }
    scramble(keyText, static_cast<unsigned char*>(buffer), length);
    return true;
}

bool DecryptPassword(std::string_view keyText, char* buffer, std::size_t length)
{
    if (keyText.empty()) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", FileNameFromPath(__FILE__), __LINE__);
        RuntimeTraceGeneral("Warning!! No key for decryption in DecryptPassword()\n");
        return false;
    }
    scramble(keyText, reinterpret_cast<unsigned char*>(buffer), length);
    buffer[length] = '\0';
    return true;
}

bool WriteScrambledRegValue(std::string_view keyText, std::string_view password, platform::registry::Key& key,
                            const std::string& valueName)
{
    std::string scrambled(password);
    if (!EncryptPassword(keyText, scrambled.data(), scrambled.size()))
        return false;
    // A password character equal to its key byte becomes zero, so the value is stored as binary
    // with an explicit length.
    return key.writeBinary(valueName, scrambled.data(), scrambled.size()) == platform::registry::Status::Ok;
}

bool ReadScrambledRegValue(std::string& password, std::string_view keyText, const platform::registry::Key& key,
                           const std::string& valueName)
{
    password.clear();
    platform::registry::Value value;
    const bool read = key.queryValue(valueName, value) == platform::registry::Status::Ok &&
                      value.data.size() <= kLongestStoredPassword;
    // One byte more than the longest accepted value leaves room for the NUL that decryption puts
    // at index length.
    char buffer[kLongestStoredPassword + 1] = {};
    const std::size_t length = read ? value.data.size() : 0;
    if (length > 0)
        std::memcpy(buffer, value.data.data(), length);
    if (!DecryptPassword(keyText, buffer, length))
        return false;
    password = buffer;
    return read;
}
