/*
 * Implements RC4 on a 256-byte permutation that the constructor shuffles with the key and apply()
 * keeps stirring as it produces output.
 */
#include "Rc4.h"

#include <stdexcept>
#include <utility>

namespace platform::crypto {

Rc4::Rc4(std::span<const std::uint8_t> key)
{
    if (key.empty() || key.size() > m_state.size())
        throw std::invalid_argument("RC4 key must hold 1 to 256 bytes");
    for (std::size_t n = 0; n < m_state.size(); ++n)
        m_state[n] = static_cast<std::uint8_t>(n);
    std::uint8_t j = 0;
    for (std::size_t n = 0; n < m_state.size(); ++n) {
        // A key shorter than 256 bytes repeats, and the cast wraps the sum so that j stays a valid
        // index.
        j = static_cast<std::uint8_t>(j + m_state[n] + key[n % key.size()]);
        std::swap(m_state[n], m_state[j]);
    }
}

Rc4::~Rc4()
{
    // The schedule is key material: leave none of it behind in freed memory.
    volatile std::uint8_t* state = m_state.data();
    // Writing through the volatile pointer keeps the compiler from dropping these stores as dead.
    for (std::size_t n = 0; n < m_state.size(); ++n)
        state[n] = 0;
}

void Rc4::apply(std::span<std::uint8_t> data)
{
    for (std::uint8_t& byte : data) {
        m_i = static_cast<std::uint8_t>(m_i + 1);
        m_j = static_cast<std::uint8_t>(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        byte ^= m_state[static_cast<std::uint8_t>(m_state[m_i] + m_state[m_j])];
    }
}

}  // namespace platform::crypto
