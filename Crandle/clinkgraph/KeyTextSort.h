#pragma once

// Sorts items by a key text in the order of std::string_view's operator< (bytes compared as
// unsigned, a key before every longer key it starts). The keys of a site share a long start
// ("http://host:port/"), which every comparison of a plain sort reads again, through a
// pointer to a block of its own: here each key is read once for the common start and the 16
// bytes after it (12 for items of four bytes), which go into the array being sorted as two
// numbers, and only items equal in those bytes compare their texts.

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
    // One look at each key (they sit in blocks of their own, far apart): the common start
    // shrinks as keys come, and the numbers of the keys seen before it last shrank are taken
    // again at its end.
    const std::string_view first = keyOf(items.front());
    std::size_t common = first.size();
    std::size_t settled = 0;  // the items from here on have their numbers at the final common start
    std::vector<Sorted> sorted;
    sorted.reserve(items.size());
    for (const T& item : items) {
        const std::string_view key = keyOf(item);
        const std::size_t most = std::min(common, key.size());
        const auto shared = static_cast<std::size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(most), key.begin()).first -
            first.begin());
        if (shared < common) {
            common = shared;
            settled = sorted.size();
        }
        sorted.push_back({wordAt(key, common), static_cast<Low>(wordAt(key, common + 8) >> kLowShift), item});
    }
    for (std::size_t i = 0; i < settled; ++i) {
        const std::string_view key = keyOf(sorted[i].item);
        sorted[i].high = wordAt(key, common);
        sorted[i].low = static_cast<Low>(wordAt(key, common + 8) >> kLowShift);
    }
    std::sort(sorted.begin(), sorted.end(), [&keyOf, common](const Sorted& a, const Sorted& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // Equal in the 12 or 16 bytes after the common start (zeros standing for missing
        // bytes): the texts from there decide.
        return keyOf(a.item).substr(common) < keyOf(b.item).substr(common);
    });
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = sorted[i].item;
}
