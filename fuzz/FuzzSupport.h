#pragma once

// What the fuzz harnesses share: a property check that fails the run the way a crash does
// (libFuzzer keeps the input), a private settings store so that no harness reads or writes
// the user's, and byte helpers to split one input into several texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prints what property failed, with the texts that show it, and aborts.
[[noreturn]] void fail(std::string_view property, std::string_view first = {}, std::string_view second = {});

inline void check(bool holds, std::string_view property, std::string_view first = {}, std::string_view second = {})
{
    if (!holds)
        fail(property, first, second);
}

// Points the settings store at a fresh temporary folder, once per process.
void isolateSettings();

inline std::string_view textOf(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at every occurrence of a separator byte: one input gives several texts.
std::vector<std::string> splitAt(std::string_view input, char separator);

}  // namespace fuzz
