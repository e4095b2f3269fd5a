#pragma once

// A generated web site for crawl tests and benchmarks: pages spread over subfolders with
// links between them (relative and absolute), anchors by name and by id, links to good and
// to missing anchors, links to missing pages, images (some missing) and orphan pages. The
// same options and seed always give the same site. The facts that a correct crawl from the
// start page must find come with it, so tests compare a crawl's graph with them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct FixtureSiteOptions {
    std::size_t pages = 100;          // linked pages, the start page "/index.html" included
    std::uint64_t seed = 1;
    std::size_t linksPerPage = 6;     // links from a page to other pages (more when it has more children)
    std::size_t pagesPerFolder = 40;  // pages of one subfolder "/fA/gB/"
    std::size_t images = 8;           // image files "/images/iN.gif"
    std::size_t imagesPerPage = 2;
    std::size_t brokenLinks = 5;      // links to pages that do not exist, each to its own target
    std::size_t brokenImages = 1;     // images shown from files that do not exist
    std::size_t brokenAnchors = 5;    // links to an existing page with a name it lacks
    std::size_t orphans = 1;          // pages that nothing links to, "/orphans/orphan-N.html"
    std::size_t fillerBytes = 600;    // plain text on each page
};

// Paths are site paths: they start with "/" and carry no host.
struct FixtureLink {
    std::string from;
    std::string to;
    bool operator==(const FixtureLink&) const = default;
    auto operator<=>(const FixtureLink&) const = default;
};

struct FixtureAnchorLink {
    std::string from;
    std::string to;
    std::string anchor;
    bool operator==(const FixtureAnchorLink&) const = default;
    auto operator<=>(const FixtureAnchorLink&) const = default;
};

struct FixtureImage {
    std::string path;
    int width = 0;
    int height = 0;
    bool operator==(const FixtureImage&) const = default;
};

// What a crawl from the start page finds. Every list is sorted.
struct FixtureFacts {
    std::string startPage;
    std::vector<std::string> pages;              // HTML pages reached and fetched
    std::vector<FixtureImage> images;            // image files shown by reached pages
    std::vector<FixtureLink> links;              // distinct (page, target) of reached pages; no fragments, no self links
    std::vector<FixtureLink> brokenLinks;        // the links whose target does not exist
    std::vector<FixtureAnchorLink> anchorLinks;  // links to another page with a name that page holds
    std::vector<FixtureAnchorLink> brokenAnchors;  // links to another page with a name it lacks
    std::vector<FixtureLink> redirects;          // address -> where the server sends it
    std::vector<std::string> excluded;           // linked, but excluded by robots.txt (not fetched)
    std::vector<std::string> orphans;            // files of the site that no reached page links to
    std::vector<std::string> files;              // every file of the site

    std::size_t pageCount() const { return pages.size(); }
    // The distinct targets of the broken links.
    std::vector<std::string> brokenTargets() const;
};

class FixtureSite {
public:
    // Plans the site (no file is written yet); throws std::invalid_argument for pages == 0.
    explicit FixtureSite(const FixtureSiteOptions& options);

    const FixtureFacts& facts() const { return m_facts; }
    // Writes every file of the site under `root` (created when missing).
    void write(const std::filesystem::path& root) const;
    // The text of one file of the site (a page or an image), empty for a path that is none.
    std::string fileText(const std::string& path) const;

private:
    struct Href {
        std::string text;   // as written in the page
        bool image = false;
    };
    struct Page {
        std::string path;
        std::string title;
        std::vector<Href> hrefs;
    };

    std::string pageText(const Page& page) const;

    FixtureSiteOptions m_options;
    std::vector<Page> m_pages;  // linked pages first, then the orphans
    FixtureFacts m_facts;
};

}  // namespace testsupport
