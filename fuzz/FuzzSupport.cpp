#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fuzz {

namespace {

void printText(const char* label, std::string_view text)
{
    std::fprintf(stderr, "%s (%zu bytes): \"", label, text.size());
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02X", c);
    }
    std::fputs("\"\n", stderr);
}

}  // namespace

void fail(std::string_view property, std::string_view first, std::string_view second)
{
    std::fprintf(stderr, "\nproperty failed: %.*s\n", static_cast<int>(property.size()), property.data());
    if (!first.empty())
        printText("first", first);
    if (!second.empty())
        printText("second", second);
    std::abort();
}

void isolateSettings()
{
    static const bool done = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "varlo-fuzz-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("cannot make a settings folder under " + folder);
        ::setenv("VARLO_SETTINGS_DIR", folder.c_str(), 1);
        return true;
    }();
    (void)done;
}

std::vector<std::string> splitAt(std::string_view input, char separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = input.find(separator);
        parts.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        input.remove_prefix(at + 1);
    }
}

}  // namespace fuzz
