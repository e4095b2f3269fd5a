#pragma once

// A small site to compare before and after a change: index.html links a.html, gone.html
// and kept.html; the change adds added.html (linked), removes gone.html and rewrites
// a.html. kept.html stays as it was.

#include "TestEnvironment.h"

#include <filesystem>
#include <string>

namespace comparisonsite {

inline std::string Page(const std::string& title, const std::string& body)
{
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n";
}

inline void WriteSiteBefore(const std::filesystem::path& root)
{
    testsupport::writeFile(root / "index.html",
                           Page("Home", "<a href=\"a.html\">a</a> <a href=\"gone.html\">g</a> <a href=\"kept.html\">k</a>"));
    testsupport::writeFile(root / "a.html", Page("A", "<p>first text</p>"));
    testsupport::writeFile(root / "gone.html", Page("Gone", "<p>to be removed</p>"));
    testsupport::writeFile(root / "kept.html", Page("Kept", "<p>stays</p>"));
}

inline void ChangeSite(const std::filesystem::path& root)
{
    testsupport::writeFile(root / "index.html",
                           Page("Home", "<a href=\"a.html\">a</a> <a href=\"added.html\">n</a> <a href=\"kept.html\">k</a>"));
    testsupport::writeFile(root / "a.html", Page("A", "<p>first text</p><p>and a paragraph more</p>"));
    testsupport::writeFile(root / "added.html", Page("Added", "<p>new page</p>"));
    std::filesystem::remove(root / "gone.html");
}

}  // namespace comparisonsite
