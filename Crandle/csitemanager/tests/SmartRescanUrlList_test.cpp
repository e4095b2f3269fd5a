// The URL list shared by the workers of an HTTP smart rescan.

#include "SmartRescanUrlList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the rescan list through its cursor: nextUrl hands out the next key and gives an empty
// one at the end, which is what stops the loops here. The helper collects keys from wherever the
// cursor stands, so it yields nothing before a rewind and uses up what it returns. The second test
// lets four threads share one cursor.
std::vector<std::string> drain(CSmartRescanUrlList& list)
{
    std::vector<std::string> keys;
    for (std::string key; list.nextUrl(key), !key.empty();)
        keys.push_back(key);
    return keys;
}

TEST(SmartRescanUrlList, EntriesInKeyOrderWithTheirDatesAndDeletedFlags)
{
    CSmartRescanUrlList list;
    list.AddUrl("http://h/b.html");
    // Added second but expected first, as the list goes by key and not by the order of adding.
    list.AddUrl("http://h/a.html", "http://h/A.html");
    list.setDate("http://h/a.html", 1000);
    list.AddUrl("http://h/a.html");  // present: keeps its entry
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.getDate("http://h/a.html"), 1000);
    EXPECT_EQ(list.getDate("http://h/b.html"), 0);

    EXPECT_TRUE(drain(list).empty()) << "the cursor starts at the end until a rewind";
    list.rewind();
    std::string key;
    std::string address;
    list.nextUrl(key, &address);
    EXPECT_EQ(key, "http://h/a.html");
    EXPECT_EQ(address, "http://h/A.html");
    list.nextUrl(key, &address);
    EXPECT_EQ(address, "http://h/b.html") << "without an address the key is requested";
    list.nextUrl(key, &address);
    EXPECT_TRUE(key.empty());
    EXPECT_TRUE(address.empty());

    list.setDeleted("http://h/b.html", true);
    EXPECT_TRUE(list.isDeleted("http://h/b.html"));
    EXPECT_FALSE(list.isDeleted("http://h/a.html"));
    // Absent keys change nothing and read as nothing.
    list.setDate("http://h/none", 5);
    list.setDeleted("http://h/none", true);
    EXPECT_FALSE(list.isDeleted("http://h/none"));
    EXPECT_EQ(list.getDate("http://h/none"), 0);
    EXPECT_EQ(list.count(), 2);
}

TEST(SmartRescanUrlList, EveryUrlGoesToExactlyOneOfFourWorkers)
{
    CSmartRescanUrlList list;
    for (int i = 0; i < 5000; ++i)
        list.AddUrl("http://h/" + std::to_string(i) + ".html");
    // Has to come before the workers start, as they would otherwise find the cursor at the end and
    // take nothing.
    list.rewind();
    std::mutex lock;
    std::vector<std::string> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (std::string key; list.nextUrl(key), !key.empty();) {
                // Done outside the test's own mutex, which guards just the taken vector, so dates
                // are set while other workers move the cursor.
                list.setDate(key, 1);
                std::lock_guard guard(lock);
                taken.push_back(key);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Sorting puts equal keys side by side for adjacent_find. Both checks are needed: one key lost
    // and another taken twice would still make 5000.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken.size(), 5000U);
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());
}

}  // namespace
