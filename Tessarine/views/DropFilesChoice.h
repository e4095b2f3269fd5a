#pragma once

// The question after files were dropped on a link of a page in the source editor: three
// choices (1, 2 and 4 as the dialog answers them), the headline over the first and second
// texts, and the explanation of the checked choice from the counts A (pages that link to
// the file), B (links to it across the site) and C (links to it in this page).

#include <string>

struct CDropFilesChoice {
    enum Choice : int { kNone = 0, kFirst = 1, kSecond = 2, kThird = 4 };

    std::string first;
    std::string second;
    int pages = 0;        // A
    int siteLinks = 0;    // B
    int pageLinks = 0;    // C
    bool thirdDisabled = false;

    std::string Headline() const;
    std::string Explanation(int choice) const;
};
