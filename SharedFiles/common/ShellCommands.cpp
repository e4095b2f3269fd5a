/*
 * Turns a file and a verb into a program to start. The open verb runs the file itself or hands it
 * to xdg-open, while other verbs go through the registered file types: extension to type, type and
 * verb to command text, command text to program and arguments. StartProgram does the plain starts;
 * the watched variant spawns for itself because it needs the program's error output on a pipe,
 * which a detached thread reads until the program ends.
 */
#include "ShellCommands.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ErrorText.h"
#include "ProgramStart.h"
#include "process/CommandRun.h"
#include "registry/Registry.h"

extern char** environ;

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// The default value of a key of the file-type classes, the user's entry first.
bool readClassesDefault(const std::string& key, std::string& value)
{
    // The first root that has the value wins, even if the text is empty. Each lookup does this for
    // itself, so a type named by the user's entry can get its command from the machine's.
    for (Root root : {Root::CurrentUser, Root::LocalMachine}) {
        std::unique_ptr<Key> open;
        if (Key::open(root, "Software\\Classes\\" + key, Access::Read, open) == Status::Ok &&
            open->readString("", value) == Status::Ok)
            return true;
    }
    return false;
}

bool readVerbCommand(const std::string& fileType, const std::string& verb, std::string& command)
{
    return readClassesDefault(fileType + "\\shell\\" + verb + "\\command", command);
}

std::string trimLeft(const std::string& text)
{
    const auto start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string joined(const std::vector<std::string>& words)
{
    // Word boundaries are lost here, which is fine for filling a "%1" inside a longer word, as the
    // result stays a single argument.
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Splits a registered command into its program and its arguments, filling the template
// from the arguments passed in.
bool buildCommand(const std::string& command, std::string& program, std::vector<std::string>& arguments)
{
    if (command.empty())
        return false;
    bool hasTemplate = false;
    std::string argumentTemplate;
    if (command.front() == '"') {
        const auto close = command.find('"', 1);
        // Without a closing quote the rest of the text is taken as the program and there is no
        // template.
        if (close == std::string::npos) {
            program = command.substr(1);
        } else {
            program = command.substr(1, close - 1);
            argumentTemplate = trimLeft(command.substr(close + 1));
            hasTemplate = true;
        }
    } else {
        const auto blank = command.find_first_of(" \t");
        if (blank == std::string::npos) {
            program = command;
        } else {
            program = command.substr(0, blank);
            argumentTemplate = trimLeft(command.substr(blank));
            hasTemplate = true;
        }
    }
    // With no documents to fill in, the template is dropped, fixed options included.
    if (!hasTemplate || arguments.empty())
        return true;

    // Split before filling, so that blanks in a document name cannot make new words. Quotes around
    // "%1" are gone after this, and it still counts as a word of its own.
    std::vector<std::string> words = SplitCommandWords(argumentTemplate);
    bool hasPlaceholder = false;
    for (const auto& word : words)
        hasPlaceholder = hasPlaceholder || word.find("%1") != std::string::npos;
    std::vector<std::string> filled;
    if (!hasPlaceholder) {
        filled = std::move(words);
        filled.insert(filled.end(), arguments.begin(), arguments.end());
    } else {
        const std::string inserted = joined(arguments);
        for (auto& word : words) {
            if (word == "%1") {
                filled.insert(filled.end(), arguments.begin(), arguments.end());
                continue;
            }
            // Moves past the inserted text, so a "%1" inside a document name is not filled again;
            // that would never end. With a b.htm, --file=%1 becomes the one argument --file=a
            // b.htm.
            for (std::size_t pos = 0; (pos = word.find("%1", pos)) != std::string::npos; pos += inserted.size())
                word.replace(pos, 2, inserted);
            filled.push_back(std::move(word));
        }
    }
    arguments = std::move(filled);
    return true;
}

// A path to an executable file, or a bare name of one on PATH.
bool isProgram(const std::string& file)
{
    return !platform::process::FindProgram(file).empty();
}

bool isOpenVerb(const char* verb) { return !verb || !*verb || strcasecmp(verb, "open") == 0; }

// The program that opens a file with the open verb, and its arguments.
std::vector<std::string> openCommand(const std::string& file, const std::vector<std::string>& parameters)
{
    if (isProgram(file)) {
        std::vector<std::string> words {file};
        words.insert(words.end(), parameters.begin(), parameters.end());
        return words;
    }
    // xdg-open gets the file alone; the parameters apply only to a file that is itself a program.
    return {"xdg-open", file};
}

// The last line of text that holds more than blanks.
std::string lastLine(const std::string& text)
{
    // Finding the last non-blank first skips empty lines at the end: "warn\nfailed \n\n" gives
    // "failed".
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return {};
    const std::size_t start = text.find_last_of('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Waits for the program while reading its error output (the last few kilobytes kept, so that
// a talkative program never blocks on a full pipe); what the program it started keeps of the
// pipe is not waited for.
void watchProgram(pid_t child, int errorOutput, const std::string& program,
                  const std::function<void(const std::string&)>& failed)
{
    constexpr std::size_t kKept = 4096;
    std::string text;
    int status = 0;
    // Reads what is there now and returns true only at the end of the output. The descriptor must
    // be non-blocking: the loop stops when read has nothing more to give, and a blocking read
    // would hold up the check for the program's end.
    const auto drain = [&] {
        char buffer[1024];
        for (;;) {
            const ssize_t got = ::read(errorOutput, buffer, sizeof buffer);
            if (got <= 0)
                return got == 0;
            text.append(buffer, static_cast<std::size_t>(got));
            // Cuts from the front, because only the last line is reported.
            if (text.size() > kKept)
                text.erase(0, text.size() - kKept);
        }
    };
    bool open = true;
    for (;;) {
        // Asked before each wait on the pipe, so the program's end is noticed within about 200 ms
        // even if another process holds the pipe open.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        if (open) {
            pollfd wait {errorOutput, POLLIN, 0};
            // A closed pipe also makes poll return at once. Noting the end in open switches to the
            // sleep below and keeps the loop from spinning.
            if (::poll(&wait, 1, 200) > 0)
                open = !drain();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // Picks up what the program wrote between the last read and its end, often the very line that
    // tells why it failed.
    if (open)
        drain();
    ::close(errorOutput);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    std::string reason = WIFEXITED(status) ? program + " ended with exit status " + std::to_string(WEXITSTATUS(status))
                                           : program + " was ended by signal " + std::to_string(WTERMSIG(status));
    const std::string said = lastLine(text);
    if (!said.empty())
        reason += ": " + said;
    failed(reason);
}

}  // namespace

bool ShellOpenFile(const std::string& file, const std::vector<std::string>& parameters, pid_t* process,
                   const char* verb)
{
    if (file.empty()) {
        errno = ENOENT;
        return false;
    }
    if (isOpenVerb(verb)) {
        const std::vector<std::string> words = openCommand(file, parameters);
        // The vector holds at least the program, so front() and begin() + 1 are valid.
        return StartProgram(words.front(), std::vector<std::string>(words.begin() + 1, words.end()), process);
    }

    const auto slash = file.rfind('/');
    const auto dot = file.rfind('.');
    std::string fileType;
    std::string command;
    // A dot before the last slash belongs to a folder: "/site.d/readme" has its dot at 5 and its
    // slash at 7, so it has no extension. The key keeps the dot, as in ".htm".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        !readClassesDefault(file.substr(dot), fileType) || !readVerbCommand(fileType, verb, command)) {
        errno = ENOENT;
        return false;
    }
    std::string program;
    // The file is the only document here; parameters are not used for registered verbs.
    std::vector<std::string> arguments{file};
    if (!buildCommand(command, program, arguments)) {
        errno = ENOENT;
        return false;
    }
    return StartProgram(program, arguments, process);
}

// The callback must hold a function, since it is called without a check. It can run on the
// watching thread after this function has returned, so whatever it refers to has to live that
// long.
bool ShellOpenFileWatched(const std::string& file, std::function<void(const std::string& reason)> failed)
{
    if (file.empty()) {
        failed("there is nothing to open");
        return false;
    }
    std::vector<std::string> words = openCommand(file, {});
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // With O_CLOEXEC the child keeps only the copy placed on its standard error. The parent closes
    // its own write end after the spawn, as the read end would otherwise never see the end of the
    // output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        failed(words.front() + " could not be started: " + std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    pid_t child = 0;
    const int error = posix_spawnp(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        const std::string why = SpawnErrorText(error);
        failed(words.front() + " could not be started: " + (why.empty() ? std::strerror(error) : why));
        return false;
    }
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    // The thread takes over the read end and the child: watchProgram closes the one and reaps the
    // other. The program name is copied because words ends with this function.
    std::thread([child, errorOutput = pipeEnds[0], program = words.front(), failed = std::move(failed)] {
        watchProgram(child, errorOutput, program, failed);
    }).detach();
    return true;
}

bool GetFileTypeCommand(const std::string& extensionKey, std::string& program, std::vector<std::string>& arguments,
                        bool preferEdit)
{
    std::string fileType;
    if (!readClassesDefault(extensionKey, fileType))
        return false;
    std::string command;
    // The open command is looked up only when no edit command is registered. A registered but
    // empty edit command is kept, and buildCommand then answers false.
    if (!(preferEdit && readVerbCommand(fileType, "edit", command)) && !readVerbCommand(fileType, "open", command))
        return false;
    return buildCommand(command, program, arguments);
}

std::vector<std::string> SplitCommandWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that a pair of quotes with nothing inside still gives
    // an empty word. The text -t "a b"c "" splits into -t, a bc and an empty word.
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before reuse.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}
