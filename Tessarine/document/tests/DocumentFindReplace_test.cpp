// The document's find and replace over a copy of the end-to-end fixture site loaded from a
// map of the engine server on a private bus: the global run (replacements written back, pages
// without matches untouched, a read-only page and a link out of the site left as they are,
// cancel, find only, a bad pattern), the selected-files search and opening its results, the
// single-page search in the Source View, and the commands' enabling.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "FindReplace.h"
#include "FindReplacePorts.h"
#include "TSLDoc.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The dialog as the document sees it: its texts and options as set by the test, its lines and
// progress recorded.
class FindDialogRecord : public IFindDialog {
public:
    struct Line {
        std::string file;
        std::string matches = "0";
        std::string status = "Not Searched Yet";
    };
    bool HasWindow() const override { return window; }
    void Show() override { ++shown; }
    std::string FindText() override { return find; }
    std::string ReplaceText() override { return replace; }
    FindDialogOptions Options() override { return options; }
    void SetCaption(const std::string& text) override { caption = text; }
    void AddFile(int entry, const std::string& file) override
    {
        order.push_back(entry);
        lines[entry].file = file;
    }
    void UpdateFileResult(int entry, const std::string& status, int count) override
    {
        lines[entry].matches = "Found " + std::to_string(count);
        lines[entry].status = status;
    }
    void StepProgress() override { ++steps; }
    bool IsCancelled() override { return cancelAtCheck > 0 && ++checks >= cancelAtCheck; }
    void EndProgress() override { ++progressEnds; }
    void DestroyWindow() override { window = false; }

    // The line of a file (by its path).
    const Line* lineOf(const fs::path& file) const
    {
        for (const auto& [entry, line] : lines)
            if (line.file == file.string())
                return &line;
        return nullptr;
    }

    bool window = true;
    std::string find, replace, caption;
    FindDialogOptions options;
    std::map<int, Line> lines;
    std::vector<int> order;
    int shown = 0, steps = 0, checks = 0, cancelAtCheck = 0, progressEnds = 0;
};

// The Source View's editor: a text with a selection.
class EditorRecord : public IFindSourceEditor {
public:
    std::string TextBytes() override { return text; }
    long Caret() override { return static_cast<long>(end); }
    void ShowMatch(std::size_t s, std::size_t e) override
    {
        start = s;
        end = e;
        shownMatches.push_back({static_cast<int>(s), static_cast<int>(e)});
    }
    void ReplaceSelection(const std::string& with) override
    {
        text.replace(start, end - start, with);
        end = start + with.size();
    }
    bool ReadOnlyByItself() override { return readOnly; }
    bool IsModified() override { return modified; }
    void OfferToSave() override { ++saveOffers; }

    std::string text;
    std::size_t start = 0, end = 0;
    bool readOnly = false, modified = false;
    int saveOffers = 0;
    std::vector<findr::FindMatch> shownMatches;
};

class FindUi : public doctest::ScanUi {
public:
    std::unique_ptr<IFindDialog> MakeFindDialog(CTSLDoc&, int layout) override
    {
        layouts.push_back(layout);
        auto made = std::make_unique<FindDialogRecord>();
        dialog = made.get();
        return made;
    }
    int CurrentTab() const override { return tab; }
    IFindSourceEditor* FindSourceEditor() override { return &editor; }
    std::vector<std::string> SelectedListUrls() override { return selected; }
    void WhileSearching() override { ++searchWaits; }

    int tab = kTabListView;
    FindDialogRecord* dialog = nullptr;
    EditorRecord editor;
    std::vector<std::string> selected;
    std::vector<int> layouts;
    int searchWaits = 0;
};

std::string BytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FileState {
    std::string bytes;
    std::int64_t mtime = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return {BytesOf(path), static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

class DocumentFindReplace : public doctest::DocumentOnPrivateBus<FindUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        site = fs::weakly_canonical(environment.root()) / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        // A read-only page and a link to a page outside the site, both with the word.
        testsupport::writeFile(site / "readonly.html", "<p>A widget that stays.</p>\n");
        fs::permissions(site / "readonly.html", fs::perms::owner_read | fs::perms::group_read);
        fs::create_directories(environment.root() / "outside");
        outside = environment.root() / "outside" / "target.html";
        testsupport::writeFile(outside, "<p>widget outside</p>\n");
        fs::create_symlink(outside, site / "link.html");
        std::string index = BytesOf(site / "index.html");
        index.insert(index.find("</ul>"), "<li><a href=\"readonly.html\">r</a></li>\n<li><a href=\"link.html\">l</a></li>\n");
        testsupport::writeFile(site / "index.html", index);
        // Every file gets one old time stamp, so a rewrite shows.
        for (const auto& entry : fs::recursive_directory_iterator(site))
            if (entry.is_regular_file() && !entry.is_symlink())
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - 48h);
        const fs::path map = environment.root() / "Site.vts";
        doctest::ScanFolderIntoMap(site, map);
        ASSERT_TRUE(doc.OnOpenDocument(map.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
        ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
        for (const auto& entry : fs::recursive_directory_iterator(site))
            if (entry.is_regular_file())
                before[entry.path()] = StateOf(entry.path());
    }

    // Starts a global run: the warning answered Yes, the pages listed.
    FindDialogRecord& beginGlobalRun()
    {
        ui.answer = true;
        doc.OnGlobalFindReplace(false);
        EXPECT_EQ(ui.layouts.back(), kFindLayoutGlobal);
        EXPECT_EQ(doc.GetFindMode(), 2);
        return *ui.dialog;
    }

    fs::path site, outside;
    std::map<fs::path, FileState> before;
};

TEST_F(DocumentFindReplace, AGlobalRunReplacesInEachPageAndWritesOnlyWhatChanged)
{
    FindDialogRecord& dialog = beginGlobalRun();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Warning:\r\nThe replace operation cannot be undone and can take a while. Are you sure "
                               "you wish to proceed?");
    // Every HTML page of the map is listed by its local path, not yet searched.
    for (const char* page : {"index.html", "about.html", "contact.html", "products/widget.html", "readonly.html"}) {
        const FindDialogRecord::Line* line = dialog.lineOf(site / page);
        ASSERT_NE(line, nullptr) << page;
        EXPECT_EQ(line->status, "Not Searched Yet");
    }
    for (const auto& [entry, line] : dialog.lines)
        EXPECT_EQ(line.file.rfind(site.string() + "/", 0), 0u) << line.file;
    EXPECT_EQ(doc.FindResultFiles().size(), dialog.lines.size());

    dialog.find = "widget";
    dialog.replace = "Gizmo";
    doc.OnGlobalFindReplace(false);
    EXPECT_EQ(dialog.steps, static_cast<int>(dialog.lines.size()));
    EXPECT_EQ(dialog.progressEnds, 1);
    EXPECT_EQ(ui.hints.back(), 3);

    const boost::regex word("widget", boost::regex::icase);
    for (const auto& [path, state] : before) {
        const FindDialogRecord::Line* line = dialog.lineOf(path);
        if (!line || path == site / "link.html")
            continue;
        const std::string expected = boost::regex_replace(state.bytes, word, "Gizmo");
        if (path == site / "readonly.html") {
            EXPECT_EQ(line->status, "Error: Unable to save");
            EXPECT_EQ(StateOf(path), state);
        } else if (expected == state.bytes) {
            EXPECT_EQ(line->status, "No changes made") << path;
            EXPECT_EQ(line->matches, "Found 0") << path;
            EXPECT_EQ(StateOf(path), state) << path << " was written";
        } else {
            EXPECT_EQ(line->status, "Find and Replace completed") << path;
            EXPECT_NE(line->matches, "Found 0") << path;  // the count of what was replaced
            EXPECT_EQ(BytesOf(path), expected) << path;
        }
    }
    EXPECT_EQ(dialog.lineOf(site / "contact.html")->matches, "Found 3");
    // The link out of the site is no page of the site to read or write.
    if (const FindDialogRecord::Line* link = dialog.lineOf(site / "link.html")) {
        EXPECT_EQ(link->status, "Could not retrieve file");
    }
    EXPECT_EQ(BytesOf(outside), "<p>widget outside</p>\n");
}

TEST_F(DocumentFindReplace, FindOnlyCancelAndABadPatternEndTheRunAsTheyShould)
{
    FindDialogRecord& dialog = beginGlobalRun();
    ASSERT_GT(dialog.lines.size(), 3u);
    dialog.find = "widget";
    dialog.replace = "Gizmo";
    // Unsaved edits in the Source View are offered for saving first; it shows the pages again.
    ui.tab = 3;
    ui.editor.modified = true;
    doc.OnGlobalFindReplace(true);
    EXPECT_EQ(ui.editor.saveOffers, 1);
    EXPECT_NE(std::find(ui.hints.begin(), ui.hints.end(), 9), ui.hints.end());
    ui.tab = kTabListView;
    for (const auto& [entry, line] : dialog.lines)
        EXPECT_TRUE(line.status == "Find completed" || line.status == "Could not retrieve file") << line.file;
    EXPECT_EQ(dialog.lineOf(site / "contact.html")->matches, "Found 3");
    for (const auto& [path, state] : before)
        EXPECT_EQ(StateOf(path), state) << path;

    // Cancelled while the first file is searched: it is finished, the rest are stopped.
    dialog.cancelAtCheck = 1;
    doc.OnGlobalFindReplace(false);
    const int first = dialog.order.front();
    EXPECT_NE(dialog.lines[first].status, "Stopped");
    for (std::size_t i = 1; i < dialog.order.size(); ++i) {
        EXPECT_EQ(dialog.lines[dialog.order[i]].status, "Stopped");
        EXPECT_EQ(dialog.lines[dialog.order[i]].matches, "Found 0");
    }
    EXPECT_EQ(dialog.steps, static_cast<int>(dialog.lines.size()) + 1);

    // A bad pattern ends the run at once: the progress ends, the lines keep their texts.
    dialog.cancelAtCheck = 0;
    dialog.options.regularExpression = true;
    dialog.find = "(widget";
    const auto lines = dialog.lines;
    const int ends = dialog.progressEnds;
    doc.OnGlobalFindReplace(false);
    EXPECT_EQ(ui.messages.back(), "The search pattern contains an error. Please verify it and try again.");
    EXPECT_EQ(dialog.progressEnds, ends + 1);
    for (const auto& [entry, line] : lines)
        EXPECT_EQ(dialog.lines[entry].status, line.status);
    // The next run is not cancelled by the last one.
    dialog.find = "widget";
    dialog.options.regularExpression = false;
    doc.OnGlobalFindReplace(true);
    EXPECT_EQ(dialog.lines[dialog.order.back()].status == "Stopped", false);

    // A declined warning starts nothing.
    dialog.window = false;
    ui.answer = false;
    const std::size_t dialogs = ui.layouts.size();
    doc.OnGlobalFindReplace(false);
    EXPECT_EQ(ui.layouts.size(), dialogs);
}

TEST_F(DocumentFindReplace, SelectedFilesAreListedSearchedAndOpened)
{
    ui.tab = kTabListView;
    const auto url = [&](const char* page) { return "file://" + (site / page).string(); };
    ui.selected = {url("img/logo.gif"), url("about.html"), url("products/widget.html"), "http://example.com/x.html"};
    EXPECT_TRUE(doc.OnUpdateEditFind());
    doc.OnEditFind();
    ASSERT_EQ(ui.layouts, (std::vector<int>{kFindLayoutFiles}));
    FindDialogRecord& dialog = *ui.dialog;
    ASSERT_EQ(dialog.lines.size(), 2u);
    EXPECT_EQ(dialog.lines[0].file, (site / "about.html").string());
    EXPECT_EQ(dialog.lines[1].file, (site / "products/widget.html").string());
    EXPECT_FALSE(doc.OnUpdateEditFind());  // the dialog's window is open

    dialog.find = "widget";
    doc.OnEditFind();
    EXPECT_EQ(dialog.lines[0].status, "Completed");
    EXPECT_EQ(dialog.lines[0].matches, "Found 1");
    EXPECT_EQ(dialog.lines[1].matches, "Found 4");

    // Opening a line shows the page in the Source View with that file's finder.
    doc.OpenFindResult(1);
    EXPECT_EQ(ui.tabs.back(), 3);
    EXPECT_EQ(ui.hints.back(), 9);
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    EXPECT_EQ(doc.GetCurrentNodeUrl(), url("products/widget.html"));
    ASSERT_NE(doc.GetCurrentFinder(), nullptr);
    EXPECT_EQ(doc.GetCurrentFinder()->getMatchCount(), 4);

    // Replace in the Source View applies only where its text still holds the match.
    ui.tab = 3;
    ui.editor.text = BytesOf(site / "products/widget.html");
    doc.OnEditFindNext();
    ASSERT_FALSE(ui.editor.shownMatches.empty());
    dialog.replace = "Gizmo";
    ui.editor.text.insert(0, "changed ");
    doc.OnEditReplace(false);
    EXPECT_EQ(ui.messages.back(), "The page's text no longer holds the match found by the search. Please search again.");
    EXPECT_EQ(ui.editor.text, "changed " + BytesOf(site / "products/widget.html"));
    EXPECT_EQ(doc.GetCurrentFinder(), nullptr);

    doc.RemoveFindResult(0);
    EXPECT_EQ(doc.FindResultFiles(), (std::vector<std::string>{(site / "products/widget.html").string()}));

    // Nothing searchable selected: a message, no dialog left.
    dialog.window = false;
    ui.tab = kTabListView;
    ui.selected = {url("img/logo.gif")};
    doc.OnEditFind();
    EXPECT_EQ(ui.messages.back(),
              "Could not perform requested search (are the specified files binary?). Check selected list view entries.");
    EXPECT_TRUE(doc.OnUpdateEditFind());
}

TEST_F(DocumentFindReplace, AListedPagesFileIsBelowTheSiteOrTheFtpRootOnly)
{
    // A local site: file addresses give their decoded absolute path; nothing else gives one.
    EXPECT_EQ(doc.FindFilePathOfPage("file://" + site.string() + "/about.html"), (site / "about.html").string());
    EXPECT_EQ(doc.FindFilePathOfPage("file://" + site.string() + "/a%20b.html"), (site / "a b.html").string());
    EXPECT_EQ(doc.FindFilePathOfPage("http://127.0.0.1/about.html"), std::nullopt);
    EXPECT_EQ(doc.FindFilePathOfPage("file:relative.html"), std::nullopt);

    // A web site: the page's path below the FTP root, never above it.
    doc.GetScanParameters().home_page_type = TStartupParameters::kHttpSite;
    doc.GetScanParameters().ftp_strting_path = "/www";
    EXPECT_EQ(doc.FindFilePathOfPage("http://127.0.0.1/news/a%20b.html"), "/www/news/a b.html");
    EXPECT_EQ(doc.FindFilePathOfPage("http://127.0.0.1/news/%2e%2e/%2e%2e/etc/passwd"), std::nullopt);
}

TEST_F(DocumentFindReplace, TheSourceViewsPageIsSearchedVisitedAndReplaced)
{
    ui.tab = 3;
    ui.editor.text = "cat, a cat and the last cat";
    EXPECT_TRUE(doc.OnUpdateEditFind());
    EXPECT_TRUE(doc.OnUpdateEditFindNext());
    EXPECT_TRUE(doc.OnUpdateEditReplace());
    doc.OnEditFind();
    ASSERT_EQ(ui.layouts, (std::vector<int>{kFindLayoutSinglePage}));
    FindDialogRecord& dialog = *ui.dialog;
    EXPECT_FALSE(doc.OnUpdateEditFindNext());

    // No match: the caption stays, no finder.
    dialog.find = "dog";
    doc.OnEditFind();
    EXPECT_EQ(dialog.caption, "");
    EXPECT_EQ(doc.GetCurrentFinder(), nullptr);

    dialog.find = "cat";
    doc.OnEditFind();
    EXPECT_EQ(dialog.caption, "Find and Replace: found 3 matches");
    ASSERT_EQ(ui.editor.shownMatches.back(), (findr::FindMatch{0, 3}));
    doc.OnEditFindNext();
    EXPECT_EQ(ui.editor.shownMatches.back(), (findr::FindMatch{7, 10}));
    doc.OnEditFindNext();
    doc.OnEditFindNext();  // after the last: the first again
    EXPECT_EQ(ui.editor.shownMatches.back(), (findr::FindMatch{0, 3}));

    dialog.replace = "dog";
    doc.OnEditReplace(false);
    EXPECT_EQ(ui.editor.text, "dog, a cat and the last cat");
    // The caret past the last match: selecting wraps once to the first left.
    ui.editor.end = ui.editor.text.size();
    doc.SelectFRIBasedOnSV();
    EXPECT_EQ(ui.editor.shownMatches.back(), (findr::FindMatch{7, 10}));

    doc.OnEditReplace(true);
    EXPECT_EQ(ui.editor.text, "dog, a dog and the last dog");
    EXPECT_EQ(dialog.caption, "Find Replace");
    EXPECT_EQ(doc.GetCurrentFinder(), nullptr);

    // A page that may not be edited is never replaced in.
    ui.editor.text = "cat";
    doc.OnEditFind();
    ui.editor.readOnly = true;
    doc.OnEditReplace(true);
    EXPECT_EQ(ui.editor.text, "cat");

    // Closing the dialog: Find Next still visits the last search's matches.
    dialog.window = false;
    ui.editor.readOnly = false;
    EXPECT_TRUE(doc.OnUpdateEditFindNext());
    ui.editor.end = 0;
    doc.OnEditFindNext();
    EXPECT_EQ(ui.editor.shownMatches.back(), (findr::FindMatch{0, 3}));
}

}  // namespace
