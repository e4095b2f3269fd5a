#pragma once

// The RC4 stream cipher. Encrypting and decrypting are the same operation: the data is
// combined with the key stream, which continues from call to call.

#include <array>
#include <cstdint>
#include <span>

namespace platform::crypto {

class Rc4 {
public:
    // The key holds 1 to 256 bytes; any other length throws std::invalid_argument.
    explicit Rc4(std::span<const std::uint8_t> key);
    ~Rc4();
    Rc4(const Rc4&) = delete;
    Rc4& operator=(const Rc4&) = delete;

    // Combines the data in place with the next data.size() bytes of the key stream.
    void apply(std::span<std::uint8_t> data);

private:
    std::array<std::uint8_t, 256> m_state{};
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

}  // namespace platform::crypto
