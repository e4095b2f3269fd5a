#pragma once

// System error texts and the message boxes that show them. The system's error numbers are
// the C library's errno values; a number the system has no description for gets a fixed
// text of its own.

#include <cstdint>

namespace UTL {

// The system's text for the calling thread's last error (errno) into the buffer of size
// bytes. True when it fits with its terminator. When it does not fit, nothing is copied,
// size receives the length needed and the result is false. When the system has no text,
// "Error (No name): %d" goes into the buffer, size becomes 0 and the result is false.
bool GetLastErrorText(char* buffer, std::uint32_t& size);
// The same for a given error number; without a system text the buffer receives
// "FormatMessage() failed on error: %d\n".
bool GetErrorCodeText(int code, char* buffer, std::uint32_t& size);

}  // namespace UTL

// The text of a process-start error by its errno value, or the empty text for other values.
const char* SpawnErrorText(int error);
// The same for the current errno.
const char* SpawnErrorText();

// Message boxes (through the message-box router) that show a system error text; each
// returns the box's answer.
int ShowLastErrorBox(unsigned boxStyle);
int ShowComErrorBox(std::int32_t code, unsigned boxStyle);
int ShowSystemErrorBox(int code);
