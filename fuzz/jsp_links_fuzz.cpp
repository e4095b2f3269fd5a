// The JSP link parser on any text: the same text parsed into an empty set finds the same
// candidates each time, and parsing it again on top of them adds none.

#include "FuzzSupport.h"
#include "JSPParser.h"

#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(fuzz::textOf(data, size));
    std::set<std::string> first;
    CJSPParser(first).ParserBuffer(input.c_str());
    std::set<std::string> second;
    CJSPParser parser(second);
    parser.ParserBuffer(input.c_str());
    fuzz::check(second == first, "a parse finds the same each time", input);
    parser.ParserBuffer(input.c_str());
    fuzz::check(second == first, "a second parse adds nothing", input);
    return 0;
}
