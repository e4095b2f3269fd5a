/*
 * Encrypts texts to upper-case hex digits and decrypts them again with RC4, using a session key
 * derived from the MD5 digest of the key material. The material comes from the constructor,
 * setKeyMaterial or SetParameterKey and must be present before a text is transformed. EncryptToHex
 * and DecryptFromHex both go through Transform, which calls Initialize for a new session key on
 * every non-empty text. Release drops that key and its digest but keeps the material.
 */
#include "CryptoHelper.h"

#include "Md5.h"
#include "registry/Registry.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace {

// The default key material: each byte is computed from its entry here, so the material
// never lies in the program as one block.
constexpr std::array<std::uint8_t, CCryptoHelper::kParameterKeySize> kKeyTable = {
    0x98, 0xFC, 0xFA, 0x2D, 0x20, 0xEF, 0xF8, 0x5E, 0x77, 0x8C, 0xAA, 0x07, 0x64, 0x40, 0xDE, 0xD3,
    0x41, 0xAC, 0x98, 0x41, 0x08, 0xC2, 0xA3, 0xE8, 0xE5, 0xE6, 0xBE, 0x76, 0x9C, 0x7B, 0x43};
constexpr std::uint8_t kKeyTableMask = 0x5C;

// Yields kParameterKeySize bytes, the same length SetParameterKey demands of the stored value.
std::vector<std::uint8_t> defaultParameterKey()
{
    std::vector<std::uint8_t> bytes(kKeyTable.size());
    for (std::size_t n = 0; n < kKeyTable.size(); ++n)
        bytes[n] = static_cast<std::uint8_t>(kKeyTable[n] ^ kKeyTableMask);
    return bytes;
}

void wipe(std::vector<std::uint8_t>& bytes)
{
    // Plain stores to memory that is about to be dropped could be optimised away; the volatile
    // pointer keeps them.
    volatile std::uint8_t* data = bytes.data();
    for (std::size_t n = 0; n < bytes.size(); ++n)
        data[n] = 0;
    bytes.clear();
}

// Takes both letter cases; a character that is no hex digit counts as 0, so "G7" reads as 0x07.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

}  // namespace

CCryptoHelper::CCryptoHelper() = default;

CCryptoHelper::CCryptoHelper(std::vector<std::uint8_t> keyMaterial)
    : m_keyMaterial(std::move(keyMaterial))
{
}

CCryptoHelper::~CCryptoHelper()
{
    Release();
    wipeKeyMaterial();
}

void CCryptoHelper::setKeyMaterial(std::vector<std::uint8_t> bytes)
{
    // Wiped before the move, which could otherwise free the old bytes with their content intact. A
    // session key already derived is left alone, but Transform derives a new one before it uses
    // any.
    wipeKeyMaterial();
    m_keyMaterial = std::move(bytes);
}

void CCryptoHelper::wipeKeyMaterial() { wipe(m_keyMaterial); }

bool CCryptoHelper::SetParameterKey()
{
    using namespace platform::registry;
    try {
        std::unique_ptr<Key> key;
        Status status = Key::open(Root::LocalMachine, kSettingsKey, Access::Read, key);
        std::vector<std::uint8_t> bytes;
        if (status == Status::Ok) {
            Value value;
            status = key->queryValue(kParameterKeyValue, value);
            if (status == Status::Ok) {
                // A value of the wrong type or length counts as a failure and not as a missing
                // value, so the default material does not step in.
                if (value.type != ValueType::Binary || value.data.size() != kParameterKeySize) {
                    wipe(value.data);
                    wipeKeyMaterial();
                    return false;
                }
                bytes = std::move(value.data);
            }
        }
        // NotFound can come from opening the key or from the query, and both lead to the default
        // material. Other failures clear the material, so that later transforms fail instead of
        // going on with an earlier key.
        if (status == Status::NotFound)
            bytes = defaultParameterKey();
        else if (status != Status::Ok) {
            wipeKeyMaterial();
            return false;
        }
        setKeyMaterial(std::move(bytes));
        return true;
    } catch (const std::exception&) {
        wipeKeyMaterial();
        return false;
    }
}

bool CCryptoHelper::Initialize()
{
    // AcquireContext and DeriveKey refuse to run while state of an earlier round is left, so
    // without this a second call would fail.
    Release();
    if (!AcquireContext())
        return false;
    if (!DeriveKey()) {
        Release();
        return false;
    }
    return true;
}

void CCryptoHelper::Release()
{
    m_sessionKey.reset();
    if (m_hashValue)
        m_hashValue->fill(0);
    m_hashValue.reset();
    m_hasHash = false;
    m_hasProvider = false;
}

bool CCryptoHelper::AcquireContext()
{
    // The derived session key is never stored, so no key container is kept on this
    // platform; holding the provider only orders the steps as callers expect.
    if (m_hasProvider)
        return false;
    m_hasProvider = true;
    return true;
}

// Marks the hash step as begun, which needs the provider and works once until Release; the digest
// itself is computed in DeriveKey.
bool CCryptoHelper::CreateHash()
{
    if (!m_hasProvider || m_hasHash)
        return false;
    m_hasHash = true;
    return true;
}

bool CCryptoHelper::DeriveKey()
{
    // Empty material is refused here, which is how a transform without a key comes to fail.
    if (m_keyMaterial.empty() || m_sessionKey || m_hasHash)
        return false;
    if (!CreateHash())
        return false;
    platform::crypto::Md5Digest digest{};
    MD5Digest(m_keyMaterial.data(), m_keyMaterial.size(), digest.data());
    m_hashValue = digest;
    m_sessionKey = platform::crypto::deriveBaseProviderRc4Key(*m_hashValue);
    return true;
}

bool CCryptoHelper::Transform(std::vector<std::uint8_t>& bytes, bool /*encrypt: RC4 is symmetric*/)
{
    if (bytes.empty())
        return false;
    try {
        // A newly derived key for each text means that decryption does not depend on what this
        // object transformed before.
        if (!Initialize())
            return false;
        std::vector<std::uint8_t> result = platform::crypto::rc4FinalBlock(*m_sessionKey, bytes);
        wipe(bytes);
        bytes = std::move(result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CCryptoHelper::EncryptToHex(const std::string& text, std::string& hex)
{
    if (text.empty())
        return false;
    try {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        if (!Transform(bytes, true)) {
            // When Initialize fails, Transform leaves its input as it was, so the plain text is
            // wiped here.
            wipe(bytes);
            return false;
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(bytes.size() * 2);
        for (std::uint8_t byte : bytes) {
            // The high half goes first: the byte 0x4F becomes '4' and then 'F'.
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0x0F]);
        }
        hex = std::move(out);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CCryptoHelper::DecryptFromHex(const std::string& hex, std::string& text)
{
    // An odd count cannot come from the encryption: a digit is missing.
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    try {
        // Two digits make one byte, so four digits give two bytes; the pair "4F" becomes 4 * 16 +
        // 15 = 79.
        std::vector<std::uint8_t> bytes(hex.size() / 2);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            bytes[n] = static_cast<std::uint8_t>(hexValue(hex[2 * n]) << 4 | hexValue(hex[2 * n + 1]));
        if (!Transform(bytes, false))
            return false;
        text.assign(bytes.begin(), bytes.end());
        wipe(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
