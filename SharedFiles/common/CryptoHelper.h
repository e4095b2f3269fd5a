#pragma once

// Password encryption for the scan-parameter XML: RC4 under a session key derived, as the
// base cryptographic provider derives it, from the MD5 hash of a fixed key material. The
// encrypted form of a password of n bytes is 2n upper-case hexadecimal digits.
//
// The key material is a machine setting (LocalMachine, kSettingsKey, value
// kParameterKeyValue, a binary value of kParameterKeySize bytes); when the setting is
// absent the built-in default applies, so every program reads the passwords another wrote.
// Nothing here is traced, and the key material is never shown.

#include "BaseProviderKey.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCryptoHelper {
public:
    static constexpr const char* kSettingsKey = "Software\\Varlo Software Inc.\\Settings";
    static constexpr const char* kParameterKeyValue = "ParameterKey";
    static constexpr std::size_t kParameterKeySize = 31;

    // No handles and empty key material.
    CCryptoHelper();
    // No handles; the key material is the given bytes.
    explicit CCryptoHelper(std::vector<std::uint8_t> keyMaterial);
    ~CCryptoHelper();
    CCryptoHelper(const CCryptoHelper&) = delete;
    CCryptoHelper& operator=(const CCryptoHelper&) = delete;

    // Sets the key material of the parameter passwords from the machine setting, or the
    // built-in default when the setting is absent. False, with the key material emptied (so
    // every later transformation fails), when the setting exists but is not a binary value
    // of kParameterKeySize bytes or the settings store cannot be read.
    bool SetParameterKey();

    // Releases whatever is held, acquires the provider and derives the session key; on a
    // failure of the derivation everything is released again.
    bool Initialize();
    // Gives back the session key, the hash and the provider.
    void Release();
    // Fails when a provider is held already.
    bool AcquireContext();
    // An MD5 hash on the held provider; false without a provider or with a hash held.
    bool CreateHash();
    // Hashes the whole key material and derives the RC4 session key from it; fails when the
    // key material is empty or a session key or hash exists already.
    bool DeriveKey();

    // Replaces a non-empty byte sequence with its encryption (or decryption) under a freshly
    // derived key, so the key stream starts anew for every call. False for an empty
    // sequence or on any failure, the bytes then unchanged.
    bool Transform(std::vector<std::uint8_t>& bytes, bool encrypt);

    // False for an empty text; otherwise hex is the encrypted form. On failure hex is left
    // unchanged.
    bool EncryptToHex(const std::string& text, std::string& hex);
    // False for an empty input or one of odd length; otherwise text is the decrypted
    // password. Digits "0"-"9", "A"-"F", "a"-"f"; any other character counts as 0. On
    // failure text is left unchanged.
    bool DecryptFromHex(const std::string& hex, std::string& text);

private:
    void setKeyMaterial(std::vector<std::uint8_t> bytes);
    void wipeKeyMaterial();

    // Stand-ins for the provider's handles: the provider context, the hash object (its value
    // once the key material is hashed) and the derived session key.
    bool m_hasProvider = false;
    bool m_hasHash = false;
    std::optional<platform::crypto::Md5Digest> m_hashValue;
    std::optional<platform::crypto::Rc4SessionKey> m_sessionKey;
    std::vector<std::uint8_t> m_keyMaterial;
};
