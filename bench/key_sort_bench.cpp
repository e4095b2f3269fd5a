// Sorting a node table's keys: std::sort of pointers to the key blocks by their texts
// against SortByKeyText, on keys like a crawled site's ("http://127.0.0.1:PORT/f0/g3/p121.html"),
// each in a heap block of its own and taken in a scattered order as a hash index gives them.
// Before every round the caches are flushed by a pass over a large buffer, as the table is
// cold when a walk sorts it after a crawl. Prints the median milliseconds of each. With
// "mixed", every fifth key is an external link's ("https://e7.example/x/...") and every
// twentieth a mail address, as a real site's table holds them, so that the keys share no start.
//
//   varlo_key_sort_bench [keys] [rounds] [mixed]

#include "KeyTextSort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Block {
    std::string_view key;
    void* node = nullptr;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
    const bool mixed = argc > 3 && std::string_view(argv[3]) == "mixed";
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<Block*> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key = "http://127.0.0.1:55497/f" + std::to_string(i % 10) + "/g" + std::to_string(i / 10 % 10) +
                          "/p" + std::to_string(i) + ".html";
        if (mixed && i % 20 == 3)
            key = "mailto:user" + std::to_string(i) + "@example.org";
        else if (mixed && i % 5 == 1)
            key = "https://e" + std::to_string(i % 50) + ".example/x/" + std::to_string(i);
        storage.push_back(std::make_unique<char[]>(sizeof(Block) + key.size()));
        char* text = storage.back().get() + sizeof(Block);
        std::memcpy(text, key.data(), key.size());
        blocks.push_back(::new (storage.back().get()) Block {std::string_view(text, key.size())});
    }
    std::mt19937 random(1);
    std::vector<char> flush(64 << 20);
    std::vector<double> plain;
    std::vector<double> byWords;
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            std::shuffle(blocks.begin(), blocks.end(), random);
            for (std::size_t i = 0; i < flush.size(); i += 64)
                flush[i] = static_cast<char>(flush[i] + 1);
            std::vector<Block*> order = blocks;
            const auto start = std::chrono::steady_clock::now();
            if (which == 0)
                std::sort(order.begin(), order.end(), [](const Block* a, const Block* b) { return a->key < b->key; });
            else
                SortByKeyText(order, [](const Block* block) { return block->key; });
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (which == 0 ? plain : byWords).push_back(ms);
            if (!std::is_sorted(order.begin(), order.end(), [](const Block* a, const Block* b) { return a->key < b->key; })) {
                std::fprintf(stderr, "not in key order\n");
                return 1;
            }
        }
    }
    std::printf("%zu%s keys: std::sort by text %.3f ms, SortByKeyText %.3f ms (medians of %d rounds)\n", count, mixed ? " mixed" : "",
                medianOf(plain), medianOf(byWords), rounds);
    return 0;
}
