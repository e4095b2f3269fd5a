/*
 * Words the question about a dropped file from the names and counts its owner has filled in.
 */
#include "DropFilesChoice.h"

std::string CDropFilesChoice::Headline() const
{
    return "You dropped \"" + first + "\" on the link to \"" + second + "\". What do you want to do?";
}

std::string CDropFilesChoice::Explanation(int choice) const
{
    const std::string onlyHere = "Only the link you dropped the file on changes.";
    if (choice == kSecond && pageLinks >= 2)
        return std::to_string(pageLinks) + " links in this page change.";
    // Counts below 2 fall through to the singular sentence. With 3 links, pages 0 leaves the page
    // part out: "3 links change."
    if (choice == kThird && siteLinks >= 2) {
        if (pages > 1)
            return std::to_string(siteLinks) + " links in " + std::to_string(pages) + " pages change.";
        if (pages == 1)
            return std::to_string(siteLinks) + " links in this page change.";
        return std::to_string(siteLinks) + " links change.";
    }
    return onlyHere;
}
