// The explanation under the choices after files were dropped on a link: which count it
// names for which choice.

#include "DropFilesChoice.h"

#include <gtest/gtest.h>

namespace {

// The second choice takes its number from pageLinks and the third from siteLinks, while the first
// ignores the counts.
TEST(DropFilesChoice, TheExplanationNamesTheLinksTheCheckedChoiceChanges)
{
    // A count of 1 gives the single-link sentence under the second and third choices too, even
    // with 3 pages. For the third, 1 page reads "in this page" and 0 pages leaves the place out.
    const struct {
        int choice;
        int pages, siteLinks, pageLinks;
        const char* expected;
    } cases[] {
        {CDropFilesChoice::kFirst, 3, 9, 4, "Only the link you dropped the file on changes."},
        {CDropFilesChoice::kSecond, 3, 9, 4, "4 links in this page change."},
        {CDropFilesChoice::kSecond, 3, 9, 1, "Only the link you dropped the file on changes."},
        {CDropFilesChoice::kThird, 3, 9, 4, "9 links in 3 pages change."},
        {CDropFilesChoice::kThird, 1, 5, 4, "5 links in this page change."},
        {CDropFilesChoice::kThird, 0, 5, 0, "5 links change."},
        {CDropFilesChoice::kThird, 3, 1, 1, "Only the link you dropped the file on changes."},
    };
    // A new model for each row keeps counts from carrying over.
    for (const auto& c : cases) {
        CDropFilesChoice model;
        model.pages = c.pages;
        model.siteLinks = c.siteLinks;
        model.pageLinks = c.pageLinks;
        EXPECT_EQ(model.Explanation(c.choice), c.expected)
            << c.choice << " A=" << c.pages << " B=" << c.siteLinks << " C=" << c.pageLinks;
    }
}

}  // namespace
