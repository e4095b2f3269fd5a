#pragma once

// Message boxes of non-GUI code go through one router: the engine's default shows nothing
// and answers 0, a GUI program installs a dialog, and tests install a recorder.

#include <functional>
#include <string>

namespace platform::framework {

// Button and icon flags, combined with |; the numbers are those the stored data and the
// callers' tables use.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// Answers a box can give.
enum MessageBoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Shows a message box through the installed handler; with none installed it shows nothing
// and returns 0.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// Installs a handler (an empty one restores the silent default); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform::framework
