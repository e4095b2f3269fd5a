#pragma once

// Session-key derivation as the platform's base cryptographic provider performs it for RC4
// from an MD5 hash with no flags: the provider's default key length of 40 bits is taken
// from the start of the hash value and completed by 88 bits of zero salt, giving a 128-bit
// RC4 key. Texts encrypted on the original platform decrypt with the same key here.
//
// The hash itself is computed by the caller; this layer only takes its 16-byte value.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::crypto {

inline constexpr std::size_t kMd5DigestSize = 16;
using Md5Digest = std::array<std::uint8_t, kMd5DigestSize>;

inline constexpr std::size_t kRc4SessionKeySize = 16;
inline constexpr std::size_t kBaseProviderKeyBytes = 5;  // 40 bits
using Rc4SessionKey = std::array<std::uint8_t, kRc4SessionKeySize>;

Rc4SessionKey deriveBaseProviderRc4Key(const Md5Digest& hash);

// One final block under a freshly started key stream: what the provider's encryption and
// decryption of a whole buffer do with a derived RC4 key. The result has as many bytes as
// the input.
std::vector<std::uint8_t> rc4FinalBlock(const Rc4SessionKey& key, std::span<const std::uint8_t> data);

}  // namespace platform::crypto
