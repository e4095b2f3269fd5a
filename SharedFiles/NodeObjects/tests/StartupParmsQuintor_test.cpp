/*
 * Checks the removal of single paths from a scan record's entries, first alone and then under load
 * from several threads. The tests fill the entry map directly while just one thread uses the
 * record; after that, reading, copying, exporting and removing go through the record's own
 * operations. Results are read back through a snapshot of the map.
 */
#include <gtest/gtest.h>

#include "StartupParameters.h"
#include "StartupParms.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Works on its own copy of the map, so the iterator stays valid whatever happens to the record. An
// unknown key and an entry with no paths both give an empty list.
std::vector<std::string> pathsOf(const CStartupParms& p, const std::string& key)
{
    std::vector<std::string> paths;
    const std::map<std::string, TQuintorEntry> entries = p.QuintorEntries();
    const auto found = entries.find(key);
    if (found != entries.end()) {
        for (const TQuintorPath& pair : found->second.paths())
            paths.push_back(pair.path + " " + pair.method);
    }
    return paths;
}

}  // namespace

TEST(StartupParmsQuintor, RemovesTheFirstMatchingPathOfTheNamedEntryOnly)
{
    // "/b" occurs twice under the page and once under another key. One call must take out "/b
    // post" alone, leaving "/b get" and the other entry. The predicate sees the path but not the
    // method.
    CStartupParms p;
    TQuintorEntry page("/site/page.asp");
    page.AddPath("/a", "get");
    page.AddPath("/b", "post");
    page.AddPath("/b", "get");
    p.m_quintorEntries.emplace(page.key(), page);
    TQuintorEntry other("/site/other.asp");
    other.AddPath("/b", "get");
    p.m_quintorEntries.emplace(other.key(), other);
    const auto isB = [](const std::string& path) { return path == "/b"; };

    EXPECT_TRUE(p.RemoveQuintorPath("/site/page.asp", isB));
    EXPECT_EQ(pathsOf(p, "/site/page.asp"), (std::vector<std::string> {"/a get", "/b get"}));
    EXPECT_EQ(pathsOf(p, "/site/other.asp"), (std::vector<std::string> {"/b get"}));
    EXPECT_FALSE(p.RemoveQuintorPath("/site/unknown.asp", isB));
    EXPECT_FALSE(p.RemoveQuintorPath("/site/page.asp", [](const std::string&) { return false; }));
}

TEST(StartupParmsQuintor, PathsRemovedWhileOtherThreadsCopyAndExportTheRecord)
{
    CStartupParms p;
    constexpr int kPaths = 400;
    TQuintorEntry page("/site/page.asp");
    for (int i = 0; i < kPaths; ++i)
        page.AddPath("/p" + std::to_string(i), "get");
    p.m_quintorEntries.emplace(page.key(), page);

    std::vector<std::thread> threads;
    // Thread 0 takes the even numbers and thread 1 the odd ones, so each path is wanted exactly
    // once and each removal must succeed.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&p, t] {
            for (int i = t; i < kPaths; i += 2) {
                const std::string wanted = "/p" + std::to_string(i);
                EXPECT_TRUE(p.RemoveQuintorPath("/site/page.asp",
                                                [&wanted](const std::string& path) { return path == wanted; }));
            }
        });
    }
    threads.emplace_back([&p] {
        for (int i = 0; i < 200; ++i) {
            const CStartupParms copy(p);
            TStartupParameters exported;
            p.ExportToStartupParameters(exported);
            // How many paths are left depends on timing, so only the upper bound can be checked.
            // The call to at() also needs the entry to stay in the map after its last path has
            // gone.
            EXPECT_LE(copy.QuintorEntries().at("/site/page.asp").paths().size(), static_cast<std::size_t>(kPaths));
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_TRUE(pathsOf(p, "/site/page.asp").empty());
}
