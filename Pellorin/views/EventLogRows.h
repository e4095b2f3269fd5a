#pragma once

// The rows of the event log as the history page and the event log dialog list them, newest
// first.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One event's history: time and status of its lines that are not hidden.
std::vector<std::array<std::string, 2>> ReadEventHistoryRows(std::uint32_t eventId);
// Every line, hidden ones included: time, status, action and name.
std::vector<std::array<std::string, 4>> ReadEventLogRows();
// The fields of one entry: the first ones split at commas (a quoted stretch kept whole, a
// run of commas counting as one), the last one the rest of the text.
template <std::size_t N>
std::array<std::string, N> SplitEventLogEntry(const std::string& text);
