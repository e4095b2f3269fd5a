#pragma once

// The reporter's catalogue of report types and the column rules of each: titles, the
// required and hidden fields, the default columns and the columns a data dump shows.
// Types 1-45 are built in, 46-85 name custom reports, 86 is no report.

#include "ColumnInfoArray.h"

#include <string>

namespace reporter {

inline constexpr int kFirstCustomReport = 46;
inline constexpr int kLastCustomReport = 85;
inline constexpr int kNoReport = 86;
inline constexpr int kDefaultReport = 3;
inline constexpr std::int32_t kNoField = 79;

inline bool IsBuiltInReport(int type) { return type >= 1 && type < kFirstCustomReport; }
inline bool IsCustomReport(int type) { return type >= kFirstCustomReport && type <= kLastCustomReport; }
inline bool IsKnownReport(int type) { return type >= 1 && type <= kLastCustomReport; }

// The title of a built-in type, or the profile section of a custom one ("CustomSection"n
// for type 45 + n); empty outside 1-85.
std::string ReportSectionName(int type);

// Clears every required and hidden flag, then applies the fixed rules of type t.
void SetRequiredFieldsForReport(ColumnInfoArray& table, int type);
// Unselects every column, applies the rules of t when withRequired is set, then selects
// the default columns of t (none outside 1-44).
void SetDefaultColumns(ColumnInfoArray& table, int type, bool withRequired);
// Applies the rules of t when withRequired is set, then selects, without unselecting
// anything, the columns a data dump of t shows.
void SetRelevantColumns(ColumnInfoArray& table, int type, bool withRequired);

}  // namespace reporter
