#pragma once

// The temporary work folder and the debug trace file.

#include <string>

// The user's temporary work folder: "$TMPDIR/VTS-<user id>/" ($TMPDIR defaults to /tmp),
// with its final "/". It is not created here.
std::string GetTempWorkFolder();

// Reads "failures.txt" of the work folder and deletes it. Empty when the file is absent;
// a text of the one character with code 1 when reading it failed.
std::string TakeFailuresText();

// Appends "Trace Statement at <local time>: <message>\r\n" to "VSDEBUG.TXT" of the state
// folder ($XDG_STATE_HOME/varlo, default ~/.local/state/varlo); the message is cut to 511
// characters. Failures are ignored.
void WriteDebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
