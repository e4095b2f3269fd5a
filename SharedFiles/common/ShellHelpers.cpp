#include "ShellHelpers.h"

#include "FolderBrowser.h"
#include "ShellCommands.h"

#include <vector>

namespace {

// Splits a parameter text at blanks; double quotes group blanks into one argument and are
// removed.
std::vector<std::string> splitParameters(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                words.push_back(std::move(word));
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

bool BrowseForFolder(std::string& folder, const std::string& title, std::uintptr_t ownerWindow)
{
    return UtlBrowseForFolder(folder, title, ownerWindow);
}

bool RunShellCommand(const std::string& file, const std::string& parameters, int, const char* verb, pid_t* process)
{
    return ShellOpenFile(file, splitParameters(parameters), process, verb);
}
