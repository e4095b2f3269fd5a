#pragma once

// Trace categories of the page parser: its operation scopes, and its step traces.

#include "VarloRunTime.h"

#include <cstdint>

inline constexpr std::uint32_t kParseScopeCategory = crG21;
inline constexpr std::uint32_t kParseTraceCategory = crHeavyLoop;
