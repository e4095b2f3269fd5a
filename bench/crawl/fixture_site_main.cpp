// Writes a generated fixture site into a folder and prints the facts a crawl of it from
// /index.html must find, one "name value" line each, for bench/crawl/run_crawl_bench.
//
//   varlo_fixture_site <folder> [--pages N] [--seed N] [--links N] [--images N]
//                      [--broken N] [--broken-anchors N] [--orphans N]

#include "FixtureSite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: varlo_fixture_site <folder> [--pages N] [--seed N] [--links N] [--images N]\n"
                 "                          [--broken N] [--broken-anchors N] [--orphans N]\n";
    return 2;
}

bool parseCount(const char* text, std::uint64_t& value)
{
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    testsupport::FixtureSiteOptions options;
    options.pages = 10000;
    bool brokenGiven = false;
    bool imagesGiven = false;
    bool anchorsGiven = false;
    for (int i = 2; i < argc; i += 2) {
        std::uint64_t value = 0;
        if (i + 1 >= argc || !parseCount(argv[i + 1], value))
            return usage();
        const std::string name = argv[i];
        if (name == "--pages") {
            options.pages = value;
        } else if (name == "--seed") {
            options.seed = value;
        } else if (name == "--links") {
            options.linksPerPage = value;
        } else if (name == "--images") {
            options.images = value;
            imagesGiven = true;
        } else if (name == "--broken") {
            options.brokenLinks = value;
            brokenGiven = true;
        } else if (name == "--broken-anchors") {
            options.brokenAnchors = value;
            anchorsGiven = true;
        } else if (name == "--orphans") {
            options.orphans = value;
        } else {
            return usage();
        }
    }
    // Unless told otherwise, about one page in a hundred carries a broken link and there is
    // an image for every fifty pages.
    if (!brokenGiven)
        options.brokenLinks = options.pages / 100 + 1;
    if (!anchorsGiven)
        options.brokenAnchors = options.pages / 200 + 1;
    if (!imagesGiven)
        options.images = std::max<std::size_t>(options.images, options.pages / 50);
    try {
        const testsupport::FixtureSite site(options);
        site.write(argv[1]);
        const testsupport::FixtureFacts& facts = site.facts();
        std::cout << "start_page " << facts.startPage << '\n'
                  << "pages " << facts.pages.size() << '\n'
                  << "images " << facts.images.size() << '\n'
                  << "links " << facts.links.size() << '\n'
                  << "broken_links " << facts.brokenLinks.size() << '\n'
                  << "broken_targets " << facts.brokenTargets().size() << '\n'
                  << "broken_anchors " << facts.brokenAnchors.size() << '\n'
                  << "orphans " << facts.orphans.size() << '\n'
                  << "files " << facts.files.size() << '\n';
    } catch (const std::exception& error) {
        std::cerr << "varlo_fixture_site: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
