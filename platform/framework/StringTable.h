#pragma once

// User-visible texts by number, compiled into the program. Each library registers its own
// rows at start-up; a number registered twice keeps the last text.

#include <string>
#include <utility>

namespace platform::framework {

struct StringRow {
    unsigned id;
    const char* text;
};

// Adds rows to the table; returns true so it can initialise a static.
bool RegisterStrings(const StringRow* rows, std::size_t count);

template <std::size_t N>
bool RegisterStrings(const StringRow (&rows)[N])
{
    return RegisterStrings(rows, N);
}

// Looks a text up; false when the number has no text.
bool LoadStringResource(unsigned id, std::string& out);

}  // namespace platform::framework
