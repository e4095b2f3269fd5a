#pragma once

// Sorts items by a key text in the order of std::string_view's operator< (bytes compared as
// unsigned, a key before every longer key it starts). The keys of a site share a long start
// ("http://host:port/"), which every comparison of a plain sort reads again, through a
// pointer to a block of its own: here each key is read once for the common start and the 16
// bytes after it (12 for items of four bytes), which go into the array being sorted as two
// numbers. Items equal in those bytes form runs that are sorted the same way from their own
// common start on, so that keys of a few different starts ("http://host/...", "https://...",
// "mailto:...") cost a second read of each key rather than a text comparison at every step.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace key_text_sort_detail {

// The up to 8 bytes of text from at, as a number whose order is theirs; missing bytes are
// zero, so a text ending inside the 8 bytes does not come after one that goes on.
inline std::uint64_t wordAt(std::string_view text, std::size_t at)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t place = at + i;
        const auto byte = place < text.size() ? static_cast<unsigned char>(text[place]) : 0U;
        word = (word << 8) | byte;
    }
    return word;
}

}  // namespace key_text_sort_detail

// Puts items in the order of keyOf(item) (a std::string_view); items are small values
// (pointers, views) copied into the sorting array.
template <class T, class KeyOf>
void SortByKeyText(std::vector<T>& items, KeyOf keyOf)
{
    using key_text_sort_detail::wordAt;
    if (items.size() < 2)
        return;
    // With items of four bytes (positions) the second number takes four bytes of the key,
    // so that an item of the sorting array is 16 bytes instead of 24.
    using Low = std::conditional_t<(sizeof(T) <= sizeof(std::uint32_t)), std::uint32_t, std::uint64_t>;
    constexpr unsigned kLowShift = 64 - 8 * sizeof(Low);
    struct Sorted {
        std::uint64_t high;
        Low low;
        T item;
    };
    std::vector<Sorted> sorted(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        sorted[i].item = items[i];
    // A range of the sorting array whose keys all start with the same `shared` bytes.
    struct Range {
        std::size_t begin;
        std::size_t end;
        std::size_t shared;
    };
    std::vector<Range> ranges {{0, sorted.size(), 0}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        const auto from = sorted.begin() + static_cast<std::ptrdiff_t>(range.begin);
        const auto to = sorted.begin() + static_cast<std::ptrdiff_t>(range.end);
        // One look at each key (they sit in blocks of their own, far apart): the common
        // start grows from `shared` as far as every key agrees, and the numbers of the keys
        // seen before it last shrank are taken again at its end. A key that ends before
        // `shared` (equal to another in the bytes it has, zeros standing for the missing
        // ones) leaves the range to a comparison of texts.
        const std::string_view first = keyOf(from->item);
        std::size_t common = first.size();
        auto settled = from;  // the items from here on have their numbers at the final common start
        bool shortKey = first.size() < range.shared;
        for (auto at = from; at != to && !shortKey; ++at) {
            const std::string_view key = keyOf(at->item);
            if (key.size() < range.shared) {
                shortKey = true;
                break;
            }
            const std::size_t most = std::min(common, key.size());
            const auto shared = static_cast<std::size_t>(
                std::mismatch(first.begin() + static_cast<std::ptrdiff_t>(range.shared),
                              first.begin() + static_cast<std::ptrdiff_t>(most),
                              key.begin() + static_cast<std::ptrdiff_t>(range.shared))
                    .first -
                first.begin());
            if (shared < common) {
                common = shared;
                settled = at;
            }
            at->high = wordAt(key, common);
            at->low = static_cast<Low>(wordAt(key, common + 8) >> kLowShift);
        }
        if (shortKey) {
            std::sort(from, to, [&keyOf](const Sorted& a, const Sorted& b) { return keyOf(a.item) < keyOf(b.item); });
            continue;
        }
        for (auto at = from; at != settled; ++at) {
            const std::string_view key = keyOf(at->item);
            at->high = wordAt(key, common);
            at->low = static_cast<Low>(wordAt(key, common + 8) >> kLowShift);
        }
        std::sort(from, to, [](const Sorted& a, const Sorted& b) { return a.high != b.high ? a.high < b.high : a.low < b.low; });
        // Runs equal in the numbers agree in the bytes they stand for: each is sorted from
        // past them.
        const std::size_t past = common + 8 + sizeof(Low);
        for (auto run = from; run != to;) {
            auto runEnd = run + 1;
            while (runEnd != to && runEnd->high == run->high && runEnd->low == run->low)
                ++runEnd;
            if (runEnd - run > 1)
                ranges.push_back({static_cast<std::size_t>(run - sorted.begin()),
                                  static_cast<std::size_t>(runEnd - sorted.begin()), past});
            run = runEnd;
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = sorted[i].item;
}
