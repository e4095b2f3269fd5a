/*
 * Takes the first five bytes of an MD5 hash as a zero-padded 16-byte RC4 key, and runs a copy of a
 * buffer through a newly started cipher.
 */
#include "BaseProviderKey.h"

#include "Rc4.h"

#include <algorithm>

namespace platform::crypto {

Rc4SessionKey deriveBaseProviderRc4Key(const Md5Digest& hash)
{
    Rc4SessionKey key{};  // the salt bytes stay zero
    std::copy_n(hash.begin(), kBaseProviderKeyBytes, key.begin());
    return key;
}

std::vector<std::uint8_t> rc4FinalBlock(const Rc4SessionKey& key, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out(data.begin(), data.end());
    Rc4 cipher(key);
    cipher.apply(out);
    return out;
}

}  // namespace platform::crypto
