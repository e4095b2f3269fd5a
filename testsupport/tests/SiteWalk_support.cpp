/*
 * Walks a site folder breadth first from its start page and collects what it finds as
 * FixtureFacts. Every file is listed up front; a queue of addresses then drives the walk, with one
 * set to keep an address from being queued twice and another to remember what was linked. Anchors
 * and orphans are settled only after the queue is empty, since they depend on the whole site. The
 * lists come out sorted, so they can be compared directly.
 */
#include "SiteWalk.h"

#include "TestEnvironment.h"

#include <algorithm>
#include <deque>
#include <regex>
#include <set>

namespace sitewalk {

namespace {

// Keeps the closing slash: "/a/b.html" gives "/a/". Without a slash, rfind's npos plus one wraps
// to 0 and the result is empty.
std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// Resolves a reference against the page's folder and removes "." and ".." segments.
std::string resolve(const std::string& page, const std::string& ref)
{
    // From "/a/b.html" the reference "../c.gif" becomes "/a/../c.gif" and ends as "/c.gif".
    const std::string joined = ref.starts_with("/") ? ref : folderOf(page) + ref;
    std::vector<std::string> segments;
    std::size_t at = 1;
    // The end itself is included, so a closing slash yields one last empty segment and "/docs/"
    // keeps its slash. Empty segments further in are dropped, and ".." at the top has nothing to
    // remove and is ignored.
    while (at <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', at), joined.size());
        const std::string segment = joined.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != "." && !(segment.empty() && end < joined.size())) {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += "/" + segment;
    return path.empty() ? "/" : path;
}

}  // namespace

testsupport::FixtureFacts walk(const std::filesystem::path& root, const std::string& start, const Rules& rules)
{
    testsupport::FixtureFacts facts;
    facts.startPage = start;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert("/" + std::filesystem::relative(entry.path(), root).generic_string());
    facts.files.assign(files.begin(), files.end());

    const std::regex refPattern(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    // An anchor is the name of an a element or the id of any element. Both patterns accept only
    // values in double quotes.
    const std::regex namePattern(R"re((?:<a\s[^>]*name|\sid)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::map<std::string, std::set<std::string>> names;
    std::set<testsupport::FixtureLink> links;
    std::set<testsupport::FixtureAnchorLink> anchored;
    std::set<std::string> seen{start};
    std::set<std::string> linked{start};
    std::deque<std::string> queue{start};
    auto excluded = [&rules](const std::string& path) {
        return std::any_of(rules.disallowed.begin(), rules.disallowed.end(),
                           [&path](const std::string& prefix) { return path.starts_with(prefix); });
    };
    while (!queue.empty()) {
        const std::string path = queue.front();
        queue.pop_front();
        // Checked before the file list, because a redirected address need not have a file. The
        // target counts as linked, so it is no orphan.
        if (const auto moved = rules.redirects.find(path); moved != rules.redirects.end()) {
            facts.redirects.push_back({path, moved->second});
            linked.insert(moved->second);
            if (seen.insert(moved->second).second)
                queue.push_back(moved->second);
            continue;
        }
        // An excluded address is noted but not read, so links found only on it are not followed.
        if (excluded(path)) {
            facts.excluded.push_back(path);
            continue;
        }
        if (files.count(path) == 0)
            continue;
        if (path.ends_with(".gif")) {
            const std::string bytes = testsupport::readFile(root / path.substr(1));
            // GIF stores its numbers low byte first, the width at byte 6 and the height at byte 8:
            // 40 01 gives 0x140 = 320. On a file that is too short, at() throws.
            auto word = [&bytes](std::size_t at) {
                return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
            };
            facts.images.push_back({path, word(6), word(8)});
            continue;
        }
        if (!path.ends_with(".html"))
            continue;
        facts.pages.push_back(path);
        const std::string text = testsupport::readFile(root / path.substr(1));
        for (std::sregex_iterator it(text.begin(), text.end(), namePattern), end; it != end; ++it)
            names[path].insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), refPattern), end; it != end; ++it) {
            const std::string ref = (*it)[1];
            const std::size_t hash = ref.find('#');
            if (hash == 0)
                continue;  // a section of the same page
            // Without a "#" the position is npos and substr returns the whole reference.
            const std::string target = resolve(path, ref.substr(0, hash));
            if (target == path)
                continue;
            links.insert({path, target});
            linked.insert(target);
            if (hash != std::string::npos)
                anchored.insert({path, target, ref.substr(hash + 1)});
            // Recorded for every mention, even when the target was seen before, so that each page
            // with a bad link is named.
            if (files.count(target) == 0 && rules.redirects.count(target) == 0 && !excluded(target))
                facts.brokenLinks.push_back({path, target});
            if (seen.insert(target).second)
                queue.push_back(target);
        }
    }
    // Left until now because the target page may be read after the page that links to it. An
    // address never read as a page gets an empty set here, so an anchor into it counts as broken.
    for (const auto& link : anchored)
        (names[link.to].count(link.anchor) ? facts.anchorLinks : facts.brokenAnchors).push_back(link);
    facts.links.assign(links.begin(), links.end());
    for (const std::string& file : files)
        if (linked.count(file) == 0 && file != "/robots.txt")
            facts.orphans.push_back(file);
    std::sort(facts.pages.begin(), facts.pages.end());
    std::sort(facts.images.begin(), facts.images.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    // unique removes only equal neighbours, so the sort has to come first; a page naming the same
    // missing file twice is then listed once.
    std::sort(facts.brokenLinks.begin(), facts.brokenLinks.end());
    facts.brokenLinks.erase(std::unique(facts.brokenLinks.begin(), facts.brokenLinks.end()), facts.brokenLinks.end());
    std::sort(facts.redirects.begin(), facts.redirects.end());
    std::sort(facts.excluded.begin(), facts.excluded.end());
    return facts;
}

}  // namespace sitewalk
