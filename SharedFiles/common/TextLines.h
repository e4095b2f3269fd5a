#pragma once

// Lines of a text and sorted text lists.

#include <string>
#include <vector>

// Returns the text before the first carriage return and removes it from text with that
// carriage return, the character after it and every "\r\n" that follows; a text without a
// carriage return is returned whole and text becomes empty.
std::string TakeFirstLine(std::string& text);

// -1 when sorted holds text; otherwise the index of the first entry greater than text
// (byte order), or the count when there is none.
int SortedInsertIndex(const std::vector<std::string>& sorted, const std::string& text);
