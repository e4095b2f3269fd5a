#include "RemoveMatchingLines.h"

#include "VarloRunTime.h"
#include "profile/LockedFileUpdate.h"

#include <string_view>

namespace {

bool LineMatches(std::string_view line, std::string_view text)
{
    if (line == text)
        return true;
    if (line.size() > text.size() && line.substr(0, text.size()) == text &&
        (line[text.size()] == '=' || line[text.size()] == '~'))
        return true;
    const std::string field = "~" + std::string(text);
    for (std::size_t at = line.find(field); at != std::string_view::npos; at = line.find(field, at + 1)) {
        const std::size_t after = at + field.size();
        if (after == line.size() || line[after] == '~')
            return true;
    }
    return false;
}

}  // namespace

bool RemoveMatchingLines(const std::string& text, const std::string& fileName)
{
    std::string content;
    if (text.empty() || !platform::profile::ReadWholeFile(fileName, content))
        return false;
    std::string error;
    const bool written = platform::profile::UpdateFileUnderLock(fileName, [&](std::string& bytes) {
        const std::size_t n = bytes.size();
        if (!(n >= 1 && bytes[n - 1] == '\n') && !(n >= 2 && bytes[n - 2] == '\r'))
            bytes += "\r\n";
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find("\r\n", start);
            const std::size_t next = end == std::string::npos ? bytes.size() : end + 2;
            if (end == std::string::npos)
                end = bytes.size();
            if (LineMatches(std::string_view(bytes).substr(start, end - start), text))
                bytes.erase(start, next - start);  // the walk goes on at the same place
            else
                start = next;
        }
        return true;
    }, &error);
    if (!written)
        RuntimeError("RemoveMatchingLines(): %s not rewritten: %s", fileName.c_str(), error.c_str());
    return written;
}
