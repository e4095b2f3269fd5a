// The rows of the find dialog's file list: new lines, results reaching their entry's line
// after sorting and deletions, sorting by each column in both directions (matches by count).

#include "FindListRows.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Column(const CFindListRows& rows, int column)
{
    std::vector<std::string> texts;
    for (std::size_t line = 0; line < rows.Count(); ++line)
        texts.push_back(rows.Text(line, column));
    return texts;
}

TEST(FindListRows, ResultsReachTheirEntryAfterSortingAndDeletion)
{
    CFindListRows rows;
    EXPECT_EQ(rows.AddFile(0, "/site/b.html"), 0);
    EXPECT_EQ(rows.AddFile(1, "/site/a.html"), 1);
    EXPECT_EQ(rows.AddFile(2, "/site/c.html"), 2);
    EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(Column(rows, 2), (std::vector<std::string>{"Not Searched Yet", "Not Searched Yet", "Not Searched Yet"}));

    EXPECT_EQ(rows.UpdateFileResult(0, "Find completed", 12), 0);
    EXPECT_EQ(rows.UpdateFileResult(1, "No changes made", 9), 1);
    EXPECT_EQ(rows.UpdateFileResult(7, "Failed", 1), std::nullopt);

    // The first click sorts descending, the next ascending; 12 counts more than 9.
    ASSERT_TRUE(rows.SortByColumn(CFindListRows::kMatchesColumn));
    EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"Found 12", "Found 9", "0"}));
    ASSERT_TRUE(rows.SortByColumn(CFindListRows::kMatchesColumn));
    EXPECT_EQ(Column(rows, 1), (std::vector<std::string>{"0", "Found 9", "Found 12"}));
    ASSERT_TRUE(rows.SortByColumn(CFindListRows::kStatusColumn));
    EXPECT_EQ(Column(rows, 2), (std::vector<std::string>{"Not Searched Yet", "No changes made", "Find completed"}));
    ASSERT_TRUE(rows.SortByColumn(CFindListRows::kStatusColumn));
    EXPECT_EQ(Column(rows, 2), (std::vector<std::string>{"Find completed", "No changes made", "Not Searched Yet"}));
    EXPECT_FALSE(rows.SortByColumn(3));

    // Deleting a line: the results of the others still find their lines.
    EXPECT_EQ(rows.RemoveLine(0), 0);
    EXPECT_EQ(rows.RemoveLine(5), std::nullopt);
    EXPECT_EQ(rows.UpdateFileResult(2, "Stopped", 0), 1);
    EXPECT_EQ(rows.Row(1).file, "/site/c.html");
    EXPECT_EQ(rows.Row(1).status, "Stopped");
    ASSERT_TRUE(rows.SortByColumn(CFindListRows::kFileColumn));
    EXPECT_EQ(Column(rows, 0), (std::vector<std::string>{"/site/c.html", "/site/a.html"}));
}

}  // namespace
