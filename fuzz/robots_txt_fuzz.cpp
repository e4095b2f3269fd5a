// robots.txt rules on any text: of the site's own robots.txt and of a further server's. The
// listing counts the paths taken, and every plain Disallow path refuses a link that begins
// with it, in either letter case when the site ignores case, unless Allow rules are present.

#include "FuzzSupport.h"
#include "RobotsTxt.h"
#include "UriFactory.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

void checkPaths(const CRobotsTxt& robots, const std::string& input)
{
    std::string listing;
    const int count = robots.GetRobotsText(listing);
    const auto& paths = robots.robots_txt_paths();
    fuzz::check(count == (paths.empty() ? 1 : static_cast<int>(paths.size())), "the listing counts the paths",
                input, listing);
    // A plain Disallow path refuses what lies under it as long as no Allow rule can take
    // part of it back (the longest match decides) and it holds no pattern.
    const bool anyAllow = std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        return path.starts_with(CRobotsTxt::kAllowMarker);
    });
    for (const std::string& path : paths) {
        if (anyAllow || path.find_first_of("*$") != std::string::npos)
            continue;
        fuzz::check(robots.excludes(path + "x.htm", true), "a path refuses the links under it", input, path);
        fuzz::check(robots.excludes(path, false), "a path refuses itself in any case", input, path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(fuzz::textOf(data, size));
    CRobotsTxt robots("VarloBot/1.0");
    robots.parse_robots_txt(input, std::nullopt);
    checkPaths(robots, input);
    robots.parse_robots_txt(input, std::string_view("http://127.0.0.1:8081"));
    checkPaths(robots, input);

    static const std::unique_ptr<CUri> links[] = {
        createURIObject(TextOrResource("http://127.0.0.1:8080/private/page.htm")),
        createURIObject(TextOrResource("http://127.0.0.1:8081/cgi-bin/search?q=1")),
    };
    for (const auto& link : links) {
        robots.excludes_uri(*link, false, "http://127.0.0.1:8080");
        robots.excludes_uri(*link, true, "");
    }
    return 0;
}
