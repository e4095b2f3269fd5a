#pragma once

// The message text of a status code as a program shows it after a failed engine or
// component call: at most 127 characters.

#include "com/HResult.h"

#include <cstddef>
#include <string>

inline constexpr std::size_t kHResultTextLimit = 127;

// The status of a class that no server is registered for.
inline constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154u);

std::string HResultText(HRESULT status);

// A message with the text of a status code in place of the format's one "%s".
std::string TextWithStatus(const char* format, HRESULT status);
