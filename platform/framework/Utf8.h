#pragma once

// UTF-8 encoding of one code point, for readers that turn wider text or character
// references into narrow text.

#include <cstdint>
#include <string>

namespace platform::framework {

// Appends the UTF-8 form of code (at most 0x10FFFF) to out.
void AppendUtf8(std::string& out, std::uint32_t code);

}  // namespace platform::framework
