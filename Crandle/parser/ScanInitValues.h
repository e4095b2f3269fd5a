#pragma once

// Nine integers that a client hands to the engine's scan-option operation: a kind code,
// then values 2 to 9. The engine only keeps them; their meaning is the client's.

#include <array>
#include <cstdint>

class CScanInitValues {
public:
    void SetValue1(std::int32_t value) { m_values[0] = value; }
    void SetValue2(std::int32_t value) { m_values[1] = value; }
    void SetValue3(std::int32_t value) { m_values[2] = value; }
    void SetValue4(std::int32_t value) { m_values[3] = value; }
    void SetValue5(std::int32_t value) { m_values[4] = value; }
    void SetValue6(std::int32_t value) { m_values[5] = value; }
    void SetValue7(std::int32_t value) { m_values[6] = value; }
    void SetValue8(std::int32_t value) { m_values[7] = value; }
    void SetValue9(std::int32_t value) { m_values[8] = value; }

    std::int32_t GetValue1() const { return m_values[0]; }
    std::int32_t GetValue2() const { return m_values[1]; }
    std::int32_t GetValue3() const { return m_values[2]; }
    std::int32_t GetValue4() const { return m_values[3]; }
    std::int32_t GetValue5() const { return m_values[4]; }
    std::int32_t GetValue6() const { return m_values[5]; }
    std::int32_t GetValue7() const { return m_values[6]; }
    std::int32_t GetValue8() const { return m_values[7]; }
    std::int32_t GetValue9() const { return m_values[8]; }

private:
    std::array<std::int32_t, 9> m_values{};
};
