// The command of a desktop entry: the Exec line of its [Desktop Entry] group when its Type
// is Application.

#include "CommandArguments.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace installer {

namespace {

// The text of a file; false when it cannot be read.
bool ReadFile(const char* path, Text& text)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[4096];
    ssize_t got = 0;
    bool ok = true;
    while (ok && (got = read(fd, block, sizeof block)) != 0) {
        if (got < 0)
            ok = errno == EINTR;
        else
            ok = text.append(block, static_cast<size_t>(got));
    }
    close(fd);
    return ok;
}

// The character an escape of a desktop entry's value stands for (\s \n \t \r \\); 0 for
// any other, whose backslash stays for the Exec line's own quoting.
char Escaped(char c)
{
    switch (c) {
    case 's':
        return ' ';
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// A value of a desktop entry with its escapes turned into their characters.
bool Unescape(const char* value, size_t length, Text& out)
{
    for (size_t i = 0; i < length; ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < length && Escaped(value[i + 1])) {
            c = Escaped(value[i + 1]);
            ++i;
        }
        if (!out.append(c))
            return false;
    }
    return true;
}

}  // namespace

// The Exec line of a desktop entry of Type=Application, split into arguments; false when the
// file is no such entry or has no command.
bool DesktopEntryCommand(const char* path, Arguments& arguments)
{
    Text file;
    if (!ReadFile(path, file))
        return false;
    Text exec;
    bool inEntry = false;
    bool application = false;
    bool haveExec = false;
    const char* text = file.c_str();
    while (*text) {
        const char* end = strchr(text, '\n');
        size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
        const char* next = end ? end + 1 : text + length;
        if (length > 0 && text[length - 1] == '\r')
            --length;
        if (length > 0 && text[0] == '[') {
            inEntry = length == 15 && strncmp(text, "[Desktop Entry]", 15) == 0;
        } else if (inEntry && length > 0 && text[0] != '#') {
            const char* equals = static_cast<const char*>(memchr(text, '=', length));
            if (equals) {
                size_t keyLength = static_cast<size_t>(equals - text);
                while (keyLength > 0 && IsBlank(text[keyLength - 1]))
                    --keyLength;
                const char* value = equals + 1;
                while (value < text + length && IsBlank(*value))
                    ++value;
                const size_t valueLength = static_cast<size_t>(text + length - value);
                if (keyLength == 4 && strncmp(text, "Type", 4) == 0)
                    application = valueLength == 11 && strncmp(value, "Application", 11) == 0;
                else if (keyLength == 4 && strncmp(text, "Exec", 4) == 0 && !haveExec) {
                    haveExec = true;
                    if (!Unescape(value, valueLength, exec))
                        return false;
                }
            }
        }
        text = next;
    }
    return application && haveExec && SplitCommand(exec.c_str(), true, arguments) && arguments.count() > 0;
}

}  // namespace installer
