#pragma once

// The logger: a module-wide switch and window title read from the machine key
// "SOFTWARE\Varlo Software Inc.\Logger" (values Log and Window), and traces that travel to
// the logger window as "-ctrace-" blocks. Independent of the runtime's own output kind, but
// needs the runtime to be started.

#include <string>

// Reads the switch (Log: any 4-byte value, non-zero is on) and the window title (Window, at
// most 255 bytes; "VARLO Runtime Log" otherwise). The key is created when missing.
void LoadLoggerSettings();
bool IsLoggerOn();
// Sets the switch and stores Log (1 or 0) in the machine key and in the current user's
// "SOFTWARE\VARLO"; failed writes are ignored.
void SetLoggerOn(bool on);
std::string GetLoggerWindowTitle();

// When the logger is on, formats the message (at most 4095 characters) and sends it to the
// logger window; false when the logger is off.
bool LoggerTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends one "-ctrace-" block of 4096 bytes to the logger window, looked up by its title on
// every call. Returns 0 when there is no such window, else the window's answer (1 when it
// took the block). Throws CVarloRunTime::CRuntimeException when a window exists but the
// runtime was not started.
int SendToLoggerWindow(const char* text);
