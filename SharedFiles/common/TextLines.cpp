/*
 * Consumes a text from its front line by line and finds insertion places in an ascending list by a
 * linear scan.
 */
#include "TextLines.h"

#include <algorithm>

std::string TakeFirstLine(std::string& text)
{
    const std::size_t cr = text.find('\r');
    if (cr == std::string::npos) {
        std::string line = std::move(text);
        text.clear();
        return line;
    }
    std::string line = text.substr(0, cr);
    std::size_t rest = cr + 2;
    // After a final carriage return, rest lies past the end, where compare would throw, hence the
    // clamp; "a\r\n\r\nb" leaves "b".
    while (text.compare(std::min(rest, text.size()), 2, "\r\n") == 0) {
        rest += 2;
    }
    text.erase(0, std::min(rest, text.size()));
    return line;
}

int SortedInsertIndex(const std::vector<std::string>& sorted, const std::string& text)
{
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const int order = sorted[i].compare(text);
        if (order == 0) {
            return -1;
        }
        if (order > 0) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(sorted.size());
}
