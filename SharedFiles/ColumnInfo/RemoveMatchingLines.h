#pragma once

// Rewrites a text file of CR LF lines without the lines that match a text: the report
// generator removes the settings of a deleted custom column with it.

#include <string>

// A line matches when it is the text, begins with the text followed by '=' or '~' (a key
// or the first field named after it), or holds the text as a '~'-delimited field (a column
// entry "1~title~..."). The file is read whole and written back in binary under the file's
// lock, by temporary file and rename; CR LF is appended first when the text ends neither in
// LF nor with CR as its second-last character. False when the file cannot be read or
// written, or the text is empty.
bool RemoveMatchingLines(const std::string& text, const std::string& fileName);
