#pragma once

// The message text of a status code as the desktop shows it after a failed engine or
// component call: at most 127 characters.

#include "com/HResult.h"

#include <string>

inline constexpr std::size_t kHResultTextLimit = 127;

std::string HResultText(HRESULT status);
