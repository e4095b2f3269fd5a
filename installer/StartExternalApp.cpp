// Starts a program, a desktop entry or a document without a shell. A program gets its
// parameters split once at blanks outside double quotes (never expanded) and the folder of
// its file as working folder; a desktop entry (Type=Application) runs its Exec line with the
// field codes dropped; any other file goes to xdg-open as one argument. Success is the exec
// itself, seen through a close-on-exec pipe. With the wait flag the call waits for the
// program (for a document, for the opener only); without it a middle process hands the
// program to the system's reaper at once. Every child of the caller is reaped.

#include "InstallerExports.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A growing text on the C heap (the library links no C++ run time).
class Text {
public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { free(m_data); }

    bool append(char c)
    {
        if (m_size + 2 > m_capacity) {
            const size_t capacity = m_capacity ? m_capacity * 2 : 64;
            char* data = static_cast<char*>(realloc(m_data, capacity));
            if (!data)
                return false;
            m_data = data;
            m_capacity = capacity;
        }
        m_data[m_size++] = c;
        m_data[m_size] = '\0';
        return true;
    }
    bool append(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            if (!append(text[i]))
                return false;
        return true;
    }
    size_t size() const { return m_size; }
    const char* c_str() const { return m_data ? m_data : ""; }
    // Hands the text over (an empty text becomes "").
    char* release()
    {
        char* data = m_data ? m_data : strdup("");
        m_data = nullptr;
        m_size = m_capacity = 0;
        return data;
    }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// An argument vector ending with a null pointer, owning its texts.
class Arguments {
public:
    Arguments() = default;
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments()
    {
        for (size_t i = 0; i < m_count; ++i)
            free(m_items[i]);
        free(m_items);
    }

    bool add(char* owned)
    {
        if (!owned)
            return false;
        char** items = static_cast<char**>(realloc(m_items, (m_count + 2) * sizeof(char*)));
        if (!items) {
            free(owned);
            return false;
        }
        m_items = items;
        m_items[m_count++] = owned;
        m_items[m_count] = nullptr;
        return true;
    }
    bool add(const char* text) { return add(strdup(text)); }
    size_t count() const { return m_count; }
    char* const* vector() const { return m_items; }

private:
    char** m_items = nullptr;
    size_t m_count = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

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

// Splits a command text into arguments at blanks outside double quotes; the quotes go, and
// "" is an empty argument. An Exec line of a desktop entry (exec) also has the escapes
// \" \` \$ \\ inside quotes, and field codes outside them: "%%" is "%", the others are
// dropped, and an argument that was only field codes goes with them.
bool SplitCommand(const char* text, bool exec, Arguments& arguments)
{
    const char* p = text;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        Text argument;
        bool quoted = false;
        bool hadQuotes = false;
        bool droppedCode = false;
        while (*p && (quoted || !IsBlank(*p))) {
            bool ok = true;
            if (*p == '"') {
                quoted = !quoted;
                hadQuotes = true;
                ++p;
            } else if (exec && quoted && *p == '\\' && p[1]) {
                ok = argument.append(p[1]);
                p += 2;
            } else if (exec && !quoted && *p == '%' && p[1]) {
                if (p[1] == '%')
                    ok = argument.append('%');
                else
                    droppedCode = true;
                p += 2;
            } else {
                ok = argument.append(*p++);
            }
            if (!ok)
                return false;
        }
        if (argument.size() == 0 && droppedCode && !hadQuotes)
            continue;
        if (!arguments.add(argument.release()))
            return false;
    }
    return true;
}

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

bool EndsWith(const char* text, const char* tail)
{
    const size_t length = strlen(text);
    const size_t tailLength = strlen(tail);
    return length >= tailLength && strcmp(text + length - tailLength, tail) == 0;
}

// Runs in the child: enters the working folder and starts the program; on failure sends
// errno through the pipe. Calls only what is safe after fork in a threaded process.
[[noreturn]] void RunChild(char* const* argv, const char* workingFolder, int report)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!workingFolder || chdir(workingFolder) == 0) {
        if (strchr(argv[0], '/'))
            execv(argv[0], argv);
        else
            execvp(argv[0], argv);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = write(report, &error, sizeof error);
    _exit(127);
}

// Starts argv; true once its exec succeeded (and, with wait, the program has ended).
bool Start(char* const* argv, const char* workingFolder, bool wait)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        if (!wait) {
            // The middle process ends at once: the program is then the system reaper's.
            const pid_t program = fork();
            if (program < 0) {
                const int error = errno;
                [[maybe_unused]] const ssize_t sent = write(report[1], &error, sizeof error);
                _exit(127);
            }
            if (program > 0)
                _exit(0);
        }
        RunChild(argv, workingFolder, report[1]);
    }
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // Waits for the program (wait flag), else reaps the middle process or the failed child.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}

}  // namespace

int StartExternalApp(const char* file, const char* parameters, int, int wait) noexcept
{
    if (!file || !*file)
        return 0;
    // A relative path is the caller's: it is made absolute before the child enters the
    // file's folder.
    Text path;
    if (file[0] != '/' && strchr(file, '/')) {
        char* current = getcwd(nullptr, 0);
        const bool ok = current && path.append(current, strlen(current)) && path.append('/');
        free(current);
        if (!ok)
            return 0;
    }
    if (!path.append(file, strlen(file)))
        return 0;
    file = path.c_str();
    // The working folder: the file's folder, none for a bare name.
    Text folder;
    if (const char* slash = strrchr(file, '/'))
        if (!folder.append(file, slash == file ? 1 : static_cast<size_t>(slash - file)))
            return 0;
    const bool bareName = folder.size() == 0;

    struct stat info {};
    const bool exists = stat(file, &info) == 0;
    if (!exists && !bareName)
        return 0;
    const bool regular = exists && S_ISREG(info.st_mode);
    const bool executable = regular && access(file, X_OK) == 0;
    // A program given by a bare name is looked up on PATH, never run from the current
    // folder; a bare name of a document here opens that document.
    const bool program = executable || (bareName && !exists);
    Arguments arguments;
    if (regular && EndsWith(file, ".desktop")) {
        if (!DesktopEntryCommand(file, arguments) || !SplitCommand(parameters ? parameters : "", false, arguments))
            return 0;
    } else if (program) {
        if (!arguments.add(file) || !SplitCommand(parameters ? parameters : "", false, arguments))
            return 0;
    } else {
        if (!arguments.add("xdg-open") || !arguments.add(file))
            return 0;
    }
    return Start(arguments.vector(), bareName ? nullptr : folder.c_str(), wait != 0) ? 1 : 0;
}
