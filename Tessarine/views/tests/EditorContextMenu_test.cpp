// The source editor's context menu: on a link its commands follow the link's status and the
// kind of site, on text only the text's commands, and no menu on other attributes or past a
// line's end; the page-rule command by the target's file type; the link's label cut short.

#include "EditorContextMenu.h"

#include <gtest/gtest.h>

namespace {

// The ids of the items (submenus as -1, separators as 0) and the enabled ones.
std::vector<int> Ids(const std::vector<EditorMenuItem>& items)
{
    std::vector<int> ids;
    for (const EditorMenuItem& item : items)
        ids.push_back(item.children.empty() ? item.id : -1);
    return ids;
}
std::vector<int> Enabled(const std::vector<EditorMenuItem>& items)
{
    std::vector<int> ids;
    for (const EditorMenuItem& item : items)
        if (item.enabled && item.id != 0)
            ids.push_back(item.id);
        else if (item.enabled && !item.children.empty())
            ids.push_back(-1);
    return ids;
}

TEST(EditorContextMenu, OnALinkTheCommandsFollowItsStatusAndTheSite)
{
    struct Case {
        const char* name;
        int status;
        bool localSite;
        bool activeContent;
        std::vector<int> enabled;
    };
    const Case cases[] = {
        {"a broken link of a local site", 0, true, false,
         {32912, 32915, 32916, 32918, 32920, 32927, 32875, 32924}},
        {"a good link of a local site", 1, true, true,
         {32912, 32915, 32916, 32918, 32919, 32920, -1, 32926, 32875, 32924}},
        {"a broken link of a web site", 0, false, false, {32912, 32915, 32916, 32918, 32920, 32875, 32924}},
        {"an unverified link", 2, true, false, {32912, 32915, 32916, 32918, 32920, 32926, 32875, 32924}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorMenuState state;
        state.place = EditorMenuState::kLink;
        state.linkUrl = "about.html";
        state.status = c.status;
        state.localSite = c.localSite;
        state.activeContent = c.activeContent;
        state.kind = 1;
        state.canPaste = true;
        const std::vector<EditorMenuItem> menu = EditorContextMenu(state);
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu.front().text, "about.html");
        EXPECT_EQ(Enabled(menu), c.enabled);
        // A local site offers Fix Link; a web site the disabled stand-in; never Refresh All.
        const std::vector<int> ids = Ids(menu);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 32927), c.localSite ? 1 : 0);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 32928), c.localSite ? 0 : 1);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 32929), 0);
    }
}

TEST(EditorContextMenu, OnTextOnlyTheTextsCommandsAndNoneElsewhere)
{
    EditorMenuState state;
    state.place = EditorMenuState::kPlainText;
    state.selection = true;
    EXPECT_EQ(Ids(EditorContextMenu(state)), (std::vector<int> {32929, 0, 32872, 32873, 32875, 32876}));
    EXPECT_EQ(Enabled(EditorContextMenu(state)), (std::vector<int> {32929, 32872, 32873, 32876}));
    state.readOnly = true;
    state.canPaste = true;
    EXPECT_EQ(Enabled(EditorContextMenu(state)), (std::vector<int> {32929, 32873}));
    state.place = EditorMenuState::kNowhere;
    EXPECT_TRUE(EditorContextMenu(state).empty());
    state.place = EditorMenuState::kOtherAttribute;
    EXPECT_TRUE(EditorContextMenu(state).empty());
}

TEST(EditorContextMenu, PageRulesByFileTypeAndTheLabelCutShort)
{
    struct Case {
        int status, location, kind;
        bool localSite, applies;
    };
    const Case cases[] = {
        {0, 0, 1, true, false}, {1, 0, 1, true, true},  {1, 0, 18, true, true}, {1, 0, 10, true, false},
        {1, 1, 10, true, true}, {1, 0, 27, false, true}, {2, 0, 18, false, false}, {1, 0, 3, false, false},
    };
    for (const Case& c : cases) {
        EditorMenuState state;
        state.status = c.status;
        state.location = c.location;
        state.kind = c.kind;
        state.localSite = c.localSite;
        EXPECT_EQ(EditorPageRulesApply(state), c.applies) << c.status << " " << c.location << " " << c.kind;
    }
    EXPECT_EQ(EditorMenuLinkLabel("http://www.example.com/a.html"), "http://www.example.com/a.html");
    EXPECT_EQ(EditorMenuLinkLabel("http://www.example.com/abcd.html"), "http://www.example.com/abcd...");
}

}  // namespace
