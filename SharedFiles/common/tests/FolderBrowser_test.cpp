/*
 * Drives the folder chooser through a replaceable handler and checks what reaches the handler and
 * what comes back. A failed choice empties the result instead of leaving the old text.
 */
#include <gtest/gtest.h>

#include "FolderBrowser.h"

TEST(FolderBrowser, ChoosesNothingWithoutAHandlerAndReportsTheHandlersChoice)
{
    std::string result = "stale";
    EXPECT_FALSE(UtlBrowseForFolder(result, "Choose"));
    EXPECT_EQ(result, "");

    std::string answer;
    std::string seenTitle;
    std::uintptr_t seenOwner = 0;
    // The handler refers to local variables, so it must be replaced before they go out of scope.
    auto previous = SetFolderBrowserHandler([&](const std::string& title, std::uintptr_t owner, std::string& chosen) {
        seenTitle = title;
        seenOwner = owner;
        chosen = answer;
        return !answer.empty() && answer != "cancel";
    });
    answer = "/var/reports";
    EXPECT_TRUE(UtlBrowseForFolder(result, "Please choose the folder.", 42));
    EXPECT_EQ(result, "/var/reports");
    EXPECT_EQ(seenTitle, "Please choose the folder.");
    EXPECT_EQ(seenOwner, 42u);

    // The handler still stores "cancel" as the folder but returns false, so the stored text must
    // not reach the result.
    answer = "cancel";
    EXPECT_FALSE(UtlBrowseForFolder(result, "t"));
    EXPECT_EQ(result, "");

    // A handler that claims success without a folder chose nothing.
    SetFolderBrowserHandler([](const std::string&, std::uintptr_t, std::string&) { return true; });
    result = "stale";
    EXPECT_FALSE(UtlBrowseForFolder(result, "t"));
    EXPECT_EQ(result, "");

    SetFolderBrowserHandler(previous);
    EXPECT_FALSE(UtlBrowseForFolder(result, "t"));
}
