#pragma once

// The key a report row is sorted by: a text or a number. Keys order by kind first (texts
// before numbers), then by value, so every set of keys is ordered consistently even when a
// field gives keys of both kinds. Texts compare byte by byte as unsigned values, a shorter
// text before a longer one it begins; upper-case letters therefore come before lower-case
// ones and digits before both.

#include <string>
#include <utility>

struct SortKey {
    enum Kind : int { kText = 0, kNumber = 1 };

    int kind = kNumber;
    std::string text;
    double number = 0;

    static SortKey Text(std::string value) { return SortKey {kText, std::move(value), 0}; }
    static SortKey Number(double value) { return SortKey {kNumber, {}, value}; }

    static bool Less(const SortKey& a, const SortKey& b)
    {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.kind == kText)
            return a.text.compare(b.text) < 0;  // char_traits<char> compares as unsigned char
        return a.number < b.number;
    }
    static bool Greater(const SortKey& a, const SortKey& b) { return Less(b, a); }
    static int Compare(const SortKey& a, const SortKey& b) { return Less(a, b) ? -1 : Less(b, a) ? 1 : 0; }
};
