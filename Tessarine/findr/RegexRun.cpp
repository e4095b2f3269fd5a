/*
 * Repeats boost::regex_search over one text and hands the chosen group of each match to a callback
 * as byte offsets. RunRegex wraps the text's raw pointers in TextStepIterator, so that the library
 * sees bidirectional steps only, and turns its results back into offsets through get(). All
 * progress lives in local variables, and the callback runs between two searches on the caller's
 * thread.
 */
#include "RegexRun.h"

#include <boost/regex.hpp>

#include <iterator>
#include <stdexcept>

namespace findr {

namespace {

// A pointer into the text that offers bidirectional steps only (see RegexRun.h).
class TextStepIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TextStepIterator() = default;
    explicit TextStepIterator(const char* at) : m_at(at) {}
    reference operator*() const { return *m_at; }
    TextStepIterator& operator++()
    {
        ++m_at;
        return *this;
    }
    TextStepIterator operator++(int)
    {
        TextStepIterator before = *this;
        ++m_at;
        return before;
    }
    TextStepIterator& operator--()
    {
        --m_at;
        return *this;
    }
    TextStepIterator operator--(int)
    {
        TextStepIterator before = *this;
        --m_at;
        return before;
    }
    bool operator==(const TextStepIterator& other) const { return m_at == other.m_at; }
    bool operator!=(const TextStepIterator& other) const { return m_at != other.m_at; }
    const char* get() const { return m_at; }

private:
    const char* m_at = nullptr;
};

}  // namespace

RegexRunEnd RunRegex(const boost::regex& expression, std::string_view text, int group, bool restartAsTextStart,
                     std::chrono::steady_clock::time_point deadline, const std::function<void(const RegexHit&)>& onHit)
{
    const char* const begin = text.data();
    const TextStepIterator end(begin + text.size());
    TextStepIterator from(begin);
    boost::match_flag_type flags = boost::match_default;
    boost::match_results<TextStepIterator> match;
    try {
        while (boost::regex_search(from, end, match, expression, flags, restartAsTextStart ? from : TextStepIterator(begin))) {
            const bool empty = match[0].first == match[0].second;
            // A match may leave the group unset and still use up text: with (<.*?>)|(cat) and
            // group 2, the tag in "<a title='cat'>cat" yields no hit, but the next search starts
            // at 15, behind it.
            const auto& part = match[group];
            if (part.matched)
                onHit({static_cast<std::size_t>(part.first.get() - begin),
                       static_cast<std::size_t>(part.second.get() - begin), empty});
            // Leaves before the extra step below, which would move from past the end.
            if (empty && match[0].second == end)
                break;
            from = match[0].second;
            if (empty)
                ++from;
            // From is now past the first byte, so a byte before it exists and may be looked at; on
            // the first search there is none.
            if (!restartAsTextStart)
                flags = boost::match_default | boost::match_prev_avail;
            // Checked only after a hit was handed over, so even a limit of zero delivers the first
            // one.
            if (std::chrono::steady_clock::now() >= deadline)
                return RegexRunEnd::kTimedOut;
        }
    } catch (const std::runtime_error&) {
        // The library's complexity and stack limits end a single search with an exception.
        return RegexRunEnd::kTooComplex;
    }
    return RegexRunEnd::kCompleted;
}

}  // namespace findr
