#include "HttpDate.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform::inet {

std::string formatHttpDate(std::int64_t secondsSince1970)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    if (!gmtime_r(&time, &parts))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[parts.tm_wday], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

bool parseHttpDate(std::string_view text, std::int64_t& secondsSince1970)
{
    // libcurl wants a terminated text; a date fits a small buffer on the stack.
    char buffer[128];
    std::string longer;
    const char* terminated = buffer;
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        longer.assign(text);
        terminated = longer.c_str();
    }
    const time_t parsed = curl_getdate(terminated, nullptr);
    if (parsed < 0)
        return false;
    secondsSince1970 = static_cast<std::int64_t>(parsed);
    return true;
}

}  // namespace platform::inet
