#pragma once

// One bounded run of a regular expression over a whole text: the search is repeated from the
// start, each next search beginning where the last match ended (an empty match: one byte on),
// until no match is left, the deadline has passed or the search grew too complex.
//
// The bound holds without stopping a thread from outside: the deadline is checked between
// matches, and a single search is ended by the library's complexity limit, which counts the
// states the matcher visits. The text is walked through a bidirectional iterator so that the
// limit is the library's fixed maximum of states for every text and expression (with random
// access it grows with the text's length times the square of the expression's), which keeps
// one search of a 10 MB page within about a second or two.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include <boost/regex_fwd.hpp>

namespace findr {

enum class RegexRunEnd {
    kCompleted,   // every match was handed over
    kTooComplex,  // a single search exceeded the library's bounds (states or stack)
    kTimedOut,    // the deadline passed between two matches
};

// A match whose chosen group took part: the group's byte offsets in the text, and whether
// the whole match was empty.
struct RegexHit {
    std::size_t start = 0;
    std::size_t end = 0;
    bool emptyMatch = false;
};

// restartAsTextStart: every search treats its own start as the beginning of the text ("^"
// and a look-behind see nothing before it); otherwise the bytes before it count.
RegexRunEnd RunRegex(const boost::regex& expression, std::string_view text, int group, bool restartAsTextStart,
                     std::chrono::steady_clock::time_point deadline, const std::function<void(const RegexHit&)>& onHit);

}  // namespace findr
