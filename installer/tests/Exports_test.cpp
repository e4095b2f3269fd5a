// What an installer loading the helper libraries meets: exactly the named exports, and no
// library beyond the C library (and the bus library for the folder chooser).

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> Words(const std::string& command, const std::string& marker)
{
    std::set<std::string> words;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return words;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const std::size_t at = text.find(marker);
        if (at == std::string::npos)
            continue;
        std::istringstream rest(text.substr(at + marker.size()));
        std::string word;
        rest >> word;
        if (!word.empty() && word.back() == ']')
            word.pop_back();
        // A sanitizer build adds its runtime to every library.
        if (!word.starts_with("libtsan") && !word.starts_with("libasan") && !word.starts_with("libubsan"))
            words.insert(word);
    }
    ::pclose(pipe);
    return words;
}

TEST(InstallerExports, EachLibraryExportsItsNamesAndNeedsOnlyTheCLibrary)
{
    const struct {
        const char* library;
        std::set<std::string> exports;
        std::set<std::string> needed;
    } libraries[] = {
        {VARLO_UNINSTALL_LIBRARY, {"UninstInitialize", "UninstUnInitialize"}, {"libc.so.6"}},
        {VARLO_TOCKWELL_LIBRARY,
         {"EnsureDirectoryExists", "GetFolderName", "StartExternalApp"},
         {"libc.so.6", "libsystemd.so.0"}},
    };
    for (const auto& l : libraries) {
        const std::string file = std::string("'") + l.library + "'";
        EXPECT_EQ(Words("nm -D --defined-only " + file + " 2>&1", " T "), l.exports) << l.library;
        EXPECT_EQ(Words("readelf -d " + file + " 2>&1", "Shared library: ["), l.needed) << l.library;
    }
}

}  // namespace
