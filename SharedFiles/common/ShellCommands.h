#pragma once

// Opening files and finding the commands registered for file types. File types live in the
// settings store under "Software\Classes", the current user's entries before the machine's:
// the default value of an extension key (".htm") names the file type, and the default value
// of "<type>\shell\<verb>\command" holds the command: a program path (in double quotes when
// it holds blanks) followed by an argument template in which "%1" stands for the document.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Opens a file or address. With no verb or "open": a file that is an executable program (a
// path, or a name found on PATH) is started with the parameters; anything else goes to
// xdg-open as its one argument. Another verb runs the command registered for that verb of
// the file's type with the file as its document. True once the program runs; with process
// given, the caller receives the child's id and must wait for it.
bool ShellOpenFile(const std::string& file, const std::vector<std::string>& parameters, pid_t* process = nullptr,
                   const char* verb = nullptr);

// Opens a file or address as ShellOpenFile does with the open verb and watches the program
// that opens it: when it cannot be started, or ends with a failure (an exit status other
// than 0, or a signal), failed gets the reason, with the last line the program wrote to
// its error output when it wrote one. failed runs at once when the program cannot be
// started (the answer is then false), else on a thread of its own once the program ended.
bool ShellOpenFileWatched(const std::string& file, std::function<void(const std::string& reason)> failed);

// Finds the program registered for a file type (extensionKey such as ".htm"): its edit
// command when preferEdit is set and one is registered, else its open command. The template
// is split into arguments first and then every "%1" is filled from the arguments passed in
// (a "%1" of its own takes them as separate arguments), so a document name never splits or
// adds arguments; a template without "%1" is followed by the arguments passed in. When the
// command has no template or no arguments were passed in, the arguments are left as they
// are. False when the file type or its command is not registered or the command is empty.
bool GetFileTypeCommand(const std::string& extensionKey, std::string& program, std::vector<std::string>& arguments,
                        bool preferEdit);

// Splits a command text into words at blanks and tabs; double quotes group blanks into one
// word and are removed.
std::vector<std::string> SplitCommandWords(const std::string& text);
