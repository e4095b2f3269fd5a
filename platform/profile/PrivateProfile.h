#pragma once

// Private-profile files: INI files read and written key by key with the rules of
// ProfileText (case-insensitive names, the first match wins, defaults for missing keys).
//
// Readers take the file as it stands and never lock: writers replace it whole, so a reader
// sees either the old or the new file. Writers take an exclusive lock on the file, read it
// again under the lock, apply their change and replace the file by a temporary file renamed
// over it (written and synced first). Concurrent writers of one file, threads or processes,
// therefore never lose each other's keys or sections. A missing file reads as empty and is
// created by the first write (its folder must exist); a replaced file keeps its mode.

#include "ProfileText.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform::profile {

// The file's text as it stands; empty when it is missing or cannot be read.
ProfileText ReadPrivateProfile(const std::string& file);

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    const std::string& file, std::size_t maxLength = ProfileText::kNoLimit);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& file);

// Runs edit on the file's current text under the file's lock and writes the result back
// when edit answers true and the text changed. False when edit answers false or the file
// could not be locked, read or replaced (the file is then unchanged); error, when given,
// says why.
bool UpdatePrivateProfile(const std::string& file, const std::function<bool(ProfileText&)>& edit,
                          std::string* error = nullptr);

// One change each, through UpdatePrivateProfile; false when the change cannot be stored
// (see ProfileText::set) or the file cannot be written. Deleting what is not there
// succeeds and leaves the file as it is.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file);
bool DeletePrivateProfileKey(std::string_view section, std::string_view key, const std::string& file);
bool DeletePrivateProfileSection(std::string_view section, const std::string& file);

}  // namespace platform::profile
