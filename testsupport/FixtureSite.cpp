/*
 * Plans a random but repeatable site in memory and works out, from the same plan, what a crawl
 * must find. The constructor draws all links from one seeded generator, keeps each reference as a
 * page will write it, and records the matching fact beside it; afterwards it turns the collected
 * sets into sorted lists. Page text and images are not stored but computed on demand, so write and
 * fileText give the same bytes. Each draw moves the shared generator on, so adding, removing or
 * reordering a draw changes the site that a given seed yields.
 */
#include "FixtureSite.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace {

// splitmix64: a small generator whose sequence is the same on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // Only this addition changes the state; the lines after it mix a copy. The step is odd, so
        // the state passes through all 2^64 values before it repeats.
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number in [0, n); n > 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state;
};

std::string folderOf(const std::string& path)
{
    // Keeps the final slash: "/a/b.html" gives "/a/". relativeRef counts on that slash.
    return path.substr(0, path.rfind('/') + 1);
}

// The shortest relative reference from a page in `fromFolder` ("/a/b/") to `target`.
std::string relativeRef(const std::string& fromFolder, const std::string& target)
{
    // The length of the folders both paths share, moved on only at a slash so that half a folder
    // name never counts. From "/f0/g1/" to "/f0/g0/p3.html" it is 4; the rest "g1/" holds one
    // slash, which gives "../g0/p3.html".
    std::size_t common = 0;
    for (std::size_t i = 0; i < fromFolder.size() && i < target.size() && fromFolder[i] == target[i]; ++i)
        if (fromFolder[i] == '/')
            common = i + 1;
    std::string ref;
    for (std::size_t i = common; i < fromFolder.size(); ++i)
        if (fromFolder[i] == '/')
            ref += "../";
    return ref + target.substr(common);
}

std::string pagePath(std::size_t index, std::size_t pagesPerFolder)
{
    if (index == 0)
        return "/index.html";
    // The start page lies outside the numbered folders, hence index - 1. With 40 pages per folder,
    // pages 1 to 40 go to "/f0/g0/" and page 41 to "/f0/g1/"; folder 10 is the first below "/f1/".
    const std::size_t folder = (index - 1) / pagesPerFolder;
    return "/f" + std::to_string(folder / 10) + "/g" + std::to_string(folder) + "/p" + std::to_string(index) + ".html";
}

FixtureImage imageOf(std::size_t index)
{
    // The size follows from the index alone, so the facts and the written file agree without
    // storing it. Widths run from 10 to 99 and heights from 8 to 77; image 3 is 31 by 47.
    return {"/images/i" + std::to_string(index) + ".gif", 10 + static_cast<int>(index * 7 % 90),
            8 + static_cast<int>(index * 13 % 70)};
}

// A GIF of one pixel on a canvas of the given size: the size is what image probes read.
std::string gifBytes(int width, int height)
{
    std::string gif = "GIF89a";
    // GIF stores both sizes as 16-bit numbers, low byte first: 300 becomes 0x2c 0x01.
    for (int v : {width, height}) {
        gif += static_cast<char>(v & 0xff);
        gif += static_cast<char>((v >> 8) & 0xff);
    }
    const unsigned char rest[] = {0x80, 0x00, 0x00,                                // two-colour table
                                  0x00, 0x00, 0x00, 0xff, 0xff, 0xff,              // black, white
                                  0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0x00,               // image 1x1 at 0,0
                                  0x02, 0x02, 0x44, 0x01, 0x00,                    // LZW data
                                  0x3b};
    gif.append(reinterpret_cast<const char*>(rest), sizeof rest);
    return gif;
}

const char* const kFillerWords[] = {"site", "page", "link", "maintenance", "report", "folder", "anchor",
                                    "image", "server", "visitor", "content", "update", "archive", "index"};

}  // namespace

std::vector<std::string> FixtureFacts::brokenTargets() const
{
    // The set merges links from several pages to one missing target and sorts the result.
    std::set<std::string> targets;
    for (const FixtureLink& link : brokenLinks)
        targets.insert(link.to);
    return {targets.begin(), targets.end()};
}

FixtureSite::FixtureSite(const FixtureSiteOptions& options) : m_options(options)
{
    if (options.pages == 0)
        throw std::invalid_argument("FixtureSite: a site needs at least its start page");
    // pagePath divides by this value, so zero is raised to one.
    if (m_options.pagesPerFolder == 0)
        m_options.pagesPerFolder = 1;
    const std::size_t n = options.pages;
    Random random(options.seed);

    // A random tree from the start page makes every page reachable; more links on top.
    std::vector<std::vector<std::size_t>> targets(n);
    // The parent is drawn from the lower indices, so following parents from any page ends at page
    // 0. Page 1 can only get page 0, since below(1) is 0.
    for (std::size_t i = 1; i < n; ++i)
        targets[random.below(i)].push_back(i);
    for (std::size_t i = 0; i < n && n > 1; ++i) {
        std::set<std::size_t> chosen(targets[i].begin(), targets[i].end());
        // A page has only n - 1 others to link to; without this cap the loop below would never end
        // on a small site. A page whose children already exceed the number gets no further links.
        const std::size_t wanted = std::min(options.linksPerPage, n - 1);
        while (chosen.size() < wanted) {
            const std::size_t j = random.below(n);
            if (j != i && chosen.insert(j).second)
                targets[i].push_back(j);
        }
    }

    // Sets, because a page may refer to one target several times while the facts list each pair
    // once; they also deliver their entries already sorted.
    std::set<FixtureLink> links;
    std::set<FixtureLink> broken;
    std::set<FixtureAnchorLink> anchorLinks;
    std::set<FixtureAnchorLink> brokenAnchors;
    std::set<std::string> reachedImages;

    m_pages.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        m_pages[i].path = pagePath(i, m_options.pagesPerFolder);
        m_pages[i].title = "Page " + std::to_string(i);
    }
    // Writes a reference as the page would: absolute, relative, or relative with "./".
    auto reference = [&random](const std::string& from, const std::string& to) {
        // One call in four gives the absolute path. Another one in four asks for "./", which is
        // used only within the same folder and otherwise falls through to the plain relative form.
        switch (random.below(4)) {
        case 0:
            return to;
        case 1:
            if (folderOf(from) == folderOf(to))
                return "./" + relativeRef(folderOf(from), to);
            [[fallthrough]];
        default:
            return relativeRef(folderOf(from), to);
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        Page& page = m_pages[i];
        for (std::size_t k = 0; k < targets[i].size(); ++k) {
            const std::string& to = m_pages[targets[i][k]].path;
            std::string text = reference(page.path, to);
            // Every third link goes to the section of its page that carries an id.
            if (k % 3 == 2) {
                text += "#section-2";
                // pageText gives each page a heading with this id, so the link always finds its
                // anchor.
                anchorLinks.insert({page.path, to, "section-2"});
            }
            page.hrefs.push_back({text, false});
            links.insert({page.path, to});
        }
        for (std::size_t k = 0; k < options.imagesPerPage && options.images > 0; ++k) {
            // The same image may be drawn twice for a page: it is then shown twice but counts as
            // one link.
            const std::string to = imageOf(random.below(options.images)).path;
            page.hrefs.push_back({reference(page.path, to), true});
            links.insert({page.path, to});
            reachedImages.insert(to);
        }
    }
    for (std::size_t k = 0; k < options.brokenLinks; ++k) {
        Page& page = m_pages[random.below(n)];
        // The running number gives each broken link its own target, and no planned page has a name
        // of this form.
        const std::string to = folderOf(page.path) + "missing-" + std::to_string(k) + ".html";
        page.hrefs.push_back({reference(page.path, to), false});
        links.insert({page.path, to});
        broken.insert({page.path, to});
    }
    for (std::size_t k = 0; k < options.brokenImages; ++k) {
        Page& page = m_pages[random.below(n)];
        const std::string to = "/images/missing-" + std::to_string(k) + ".gif";
        page.hrefs.push_back({reference(page.path, to), true});
        links.insert({page.path, to});
        broken.insert({page.path, to});
    }
    for (std::size_t k = 0; k < options.brokenAnchors && n > 1; ++k) {
        const std::size_t i = random.below(n);
        // Draws from one page fewer and steps over i, so a page never gets itself as target. With
        // n = 5 and i = 2, the draws 0, 1, 2, 3 become 0, 1, 3, 4.
        std::size_t j = random.below(n - 1);
        if (j >= i)
            ++j;
        const std::string anchor = "missing-" + std::to_string(k);
        m_pages[i].hrefs.push_back({reference(m_pages[i].path, m_pages[j].path) + "#" + anchor, false});
        links.insert({m_pages[i].path, m_pages[j].path});
        brokenAnchors.insert({m_pages[i].path, m_pages[j].path, anchor});
    }
    // Orphans are appended from index n on, after the reachable pages. Their own links are written
    // into the page but left out of the link facts, because a crawl never reads these pages.
    for (std::size_t k = 0; k < options.orphans; ++k) {
        Page orphan{"/orphans/orphan-" + std::to_string(k) + ".html", "Orphan " + std::to_string(k), {}};
        orphan.hrefs.push_back({reference(orphan.path, m_pages[0].path), false});
        orphan.hrefs.push_back({reference(orphan.path, m_pages[random.below(n)].path), false});
        m_pages.push_back(std::move(orphan));
    }

    m_facts.startPage = m_pages[0].path;
    for (std::size_t i = 0; i < n; ++i)
        m_facts.pages.push_back(m_pages[i].path);
    for (std::size_t k = 0; k < options.images; ++k) {
        const FixtureImage image = imageOf(k);
        // An image that no page happened to draw still gets written, so it counts as an orphan.
        if (reachedImages.count(image.path) != 0)
            m_facts.images.push_back(image);
        else
            m_facts.orphans.push_back(image.path);
        m_facts.files.push_back(image.path);
    }
    for (std::size_t i = n; i < m_pages.size(); ++i)
        m_facts.orphans.push_back(m_pages[i].path);
    for (const Page& page : m_pages)
        m_facts.files.push_back(page.path);
    m_facts.links.assign(links.begin(), links.end());
    m_facts.brokenLinks.assign(broken.begin(), broken.end());
    m_facts.anchorLinks.assign(anchorLinks.begin(), anchorLinks.end());
    m_facts.brokenAnchors.assign(brokenAnchors.begin(), brokenAnchors.end());
    // Pages were listed by number, which is not text order: "p10.html" sorts before "p2.html". The
    // link lists need no sorting, as they come from sets.
    std::sort(m_facts.pages.begin(), m_facts.pages.end());
    std::sort(m_facts.images.begin(), m_facts.images.end(),
              [](const FixtureImage& a, const FixtureImage& b) { return a.path < b.path; });
    std::sort(m_facts.orphans.begin(), m_facts.orphans.end());
    std::sort(m_facts.files.begin(), m_facts.files.end());
}

std::string FixtureSite::pageText(const Page& page) const
{
    // Filler text picked by the page's path, so each page reads differently but stays fixed.
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the path
    for (char c : page.path)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    // h is captured by reference, so the second call goes on where the first stopped and yields
    // other words. The text ends with a whole word and may run a little past the wanted size.
    auto filler = [&h](std::size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            h = h * 6364136223846793005ULL + 1442695040888963407ULL;
            // The low bits of such a generator repeat after short periods, so the word is picked
            // by the high ones.
            text += kFillerWords[(h >> 33) % std::size(kFillerWords)];
            text += ' ';
        }
        return text;
    };
    std::string html = "<!DOCTYPE html>\n<html><head><title>" + page.title +
                       "</title></head>\n<body><a name=\"top\"></a>\n<h1>" + page.title + "</h1>\n<p>" +
                       filler(m_options.fillerBytes / 2) + "</p>\n<ul>\n";
    std::string images;
    // Links go straight into the list, while images are gathered for a paragraph after it; the
    // order within each group is kept.
    for (const Href& href : page.hrefs) {
        if (href.image)
            images += "<img src=\"" + href.text + "\" alt=\"picture\">\n";
        else
            html += "<li><a href=\"" + href.text + "\">" + href.text + "</a></li>\n";
    }
    html += "</ul>\n<p>" + images + "</p>\n<h2 id=\"section-2\">Section 2</h2>\n<p>" +
            filler(m_options.fillerBytes - m_options.fillerBytes / 2) +
            "</p>\n<p><a href=\"#top\">Back to top</a></p>\n</body></html>\n";
    return html;
}

std::string FixtureSite::fileText(const std::string& path) const
{
    for (const Page& page : m_pages)
        if (page.path == path)
            return pageText(page);
    for (std::size_t k = 0; k < m_options.images; ++k) {
        const FixtureImage image = imageOf(k);
        if (image.path == path)
            return gifBytes(image.width, image.height);
    }
    return {};
}

void FixtureSite::write(const std::filesystem::path& root) const
{
    // Remembers the folders already made, so that each is created once and not for each file in
    // it.
    std::set<std::filesystem::path> folders;
    auto put = [&root, &folders](const std::string& path, const std::string& bytes) {
        // The leading slash has to go: joining root with an absolute path would drop root and
        // write to the top of the file system.
        const std::filesystem::path file = root / path.substr(1);
        if (folders.insert(file.parent_path()).second)
            std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        // Buffered bytes may fail only when flushed, and a file that could not be opened also
        // shows up here.
        if (!out.flush())
            throw std::runtime_error("FixtureSite: cannot write " + file.string());
    };
    for (const Page& page : m_pages)
        put(page.path, pageText(page));
    for (std::size_t k = 0; k < m_options.images; ++k) {
        const FixtureImage image = imageOf(k);
        put(image.path, gifBytes(image.width, image.height));
    }
}

}  // namespace testsupport
