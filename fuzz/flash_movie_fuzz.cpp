// The Flash movie parser on any bytes, compressed movies inflated up to a small cap. A
// parse answers 0 or 1 and finds the same URLs each time; the URLs of an uncompressed movie
// are texts of the movie itself.

#include "FlashParser.h"
#include "FuzzSupport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint32_t kInflateCap = 1u << 20;
    CFlashParser parser(kInflateCap);
    const int accepted = parser.ParseMovie(data, size);
    fuzz::check(accepted == 0 || accepted == 1, "ParseMovie answers 0 or 1");
    fuzz::check(accepted == 1 || parser.m_urlList.empty(), "a refused movie gives no URL");

    CFlashParser again(kInflateCap);
    again.ParseMovie(data, size);
    fuzz::check(again.m_urlList == parser.m_urlList, "a movie gives the same URLs each time");

    const std::string_view movie = fuzz::textOf(data, size);
    if (movie.starts_with("FWS")) {
        for (const std::string& url : parser.m_urlList)
            fuzz::check(movie.find(url) != std::string_view::npos, "a URL is a text of the movie", url);
    }
    return 0;
}
