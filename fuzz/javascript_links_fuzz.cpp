// The JavaScript link parser on any text: parsing the same text again, after clearing,
// finds the same URLs, and parsing it on top of what it found adds none.

#include "FuzzSupport.h"
#include "JavascriptParser.h"

#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(fuzz::textOf(data, size));
    TJavascriptParser parser(input.c_str());
    const std::set<std::string> found(parser.begin(), parser.end());
    parser.parseBuffer(input.c_str(), false);
    fuzz::check(std::set<std::string>(parser.begin(), parser.end()) == found, "a second parse adds nothing", input);
    parser.parseBuffer(input.c_str(), true);
    fuzz::check(std::set<std::string>(parser.begin(), parser.end()) == found, "a parse after clearing finds the same",
                input);
    return 0;
}
