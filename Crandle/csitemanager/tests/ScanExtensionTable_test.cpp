/*
 * Checks the table that maps a file extension to a kind number: its built-in rows, the extra
 * extensions that become pages (kind 1), and what a rebuild keeps. Each test builds a table and
 * reads it through kindOf, which folds a failed lookup into one value, so hits and misses can
 * share one list of cases.
 */
#include "ScanExtensionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// No kind expected in these tests is negative, so -1 cannot be mistaken for one.
constexpr int kNotFound = -1;

int kindOf(const CScanExtensionTable& table, const std::string& extension)
{
    int kind = kNotFound;
    // Only a result of 1 counts as a hit.
    return table.ExtensionTable_Lookup(extension, kind) == 1 ? kind : kNotFound;
}

TEST(ScanExtensionTable, EmptyUntilBuilt)
{
    CScanExtensionTable table;
    EXPECT_EQ(kindOf(table, "htm"), kNotFound);
    // Null extras are allowed and leave just the built-in rows.
    table.build_extension_table(nullptr);
    EXPECT_EQ(kindOf(table, "htm"), 1);
}

TEST(ScanExtensionTable, BuiltInAndExtraExtensions)
{
    // ".cfc" keeps its dot as part of the key, so a lookup of "cfc" misses.
    const std::vector<std::string> extras {"php", "gif", "GIF", "Xhtml", "htm", ".cfc"};
    CScanExtensionTable table;
    table.build_extension_table(&extras);

    const struct {
        const char* extension;
        int kind;
    } cases[] = {
        // Built-in rows.
        {"htm", 1}, {"sml", 1}, {"jsf", 1}, {"txt", 2}, {"jpe", 4}, {"bmp", 5}, {"pdf", 6}, {"asf", 7},
        {"aifc", 8}, {"pl", 10}, {"bin", 11}, {"zip", 12}, {"gz", 13}, {"jar", 14}, {"cab", 15}, {"map", 18},
        {"ps", 24}, {"z", 25}, {"vts", 28}, {"mocha", 29}, {"png", 30}, {"css", 31}, {"nsf", 32}, {"doc", 39},
        {"docx", 39},         {"xls", 40}, {"ppt", 41}, {"wpd", 42}, {"swf", 43}, {"asmx", 46},
        // Extras are pages; "gif" equals a built-in text and is skipped, but "GIF" is lowered
        // and then turns gif files into pages.
        {"php", 1}, {"gif", 1}, {"xhtml", 1}, {".cfc", 1},
        // Keys compare exactly.
        {"HTM", kNotFound}, {"Xhtml", kNotFound}, {"PHP", kNotFound}, {"cfc", kNotFound},
        {"", kNotFound}, {"unknown", kNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(table, c.extension), c.kind) << c.extension;
}

TEST(ScanExtensionTable, ExactBuiltInExtraChangesNothing)
{
    const std::vector<std::string> extras {"gif", "jpg"};
    CScanExtensionTable table;
    table.build_extension_table(&extras);
    // The extra matches the built-in text exactly and is skipped, so gif stays 3 instead of
    // becoming a page.
    EXPECT_EQ(kindOf(table, "gif"), 3);
    EXPECT_EQ(kindOf(table, "jpg"), 4);
}

TEST(ScanExtensionTable, ABuildForgetsTheExtrasOfTheOneBefore)
{
    const std::vector<std::string> first {"php"};
    const std::vector<std::string> second {"asp5"};
    CScanExtensionTable table;
    table.build_extension_table(&first);
    table.build_extension_table(&second);
    EXPECT_EQ(kindOf(table, "php"), kNotFound);
    EXPECT_EQ(kindOf(table, "asp5"), 1);
}

}  // namespace
