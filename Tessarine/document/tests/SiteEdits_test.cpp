// Renames, moves, copies and deletions of a local site through the document and the engine
// server on a private bus, over a copy of the end-to-end fixture site: links rewritten
// relative to each page, placeholders, the model against a fresh scan of the folder, undo
// back to the site's bytes, refused paths, failures that leave nothing changed and nothing
// pending in the engine.

#include "DocumentTestSupport.h"
#include "ScanUi.h"

#include "MoveRenameDeleteModel.h"
#include "TSLDoc.h"
#include "ViewRecordStructs.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using SiteBytes = std::map<std::string, std::string>;

SiteBytes siteBytesOf(const fs::path& folder)
{
    SiteBytes bytes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes[fs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The site model as the file tree sees it: every item (its key, folder or file) and, for
// files, the number of links into it.
std::set<std::string> engineModelOf(CCrandleClient& engine, const std::string& folder = {})
{
    std::set<std::string> model;
    std::int32_t count = 0;
    if (engine.call([&](CCrandleProxy& e) { return e.GetNumTreeBranchChildren(folder, 0); }, count) != S_OK ||
        count <= 0)
        return model;
    std::vector<viewstructs::FileViewInfo> children;
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(folder, count); }, children), S_OK);
    for (const auto& child : children) {
        const std::string key = std::get<1>(std::get<0>(child));
        if (std::get<1>(child) == 1) {
            model.insert("folder " + key);
            model.merge(engineModelOf(engine, key));
            continue;
        }
        std::int32_t links = -1;
        engine.call([&](CCrandleProxy& e) { return e.CountLinks(200, key, 0); }, links);
        model.insert("file " + key + " <- " + std::to_string(links));
    }
    return model;
}

// What a new engine finds in a scan of the folder.
std::set<std::string> freshModelOf(const fs::path& folder)
{
    auto connection = sdbus::createSessionBusConnection();
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    const std::string plans = doctest::LocalFolderScanPlans(folder);
    EXPECT_EQ(engine.call([&](CCrandleProxy& e) { return e.StartScan(plans); }), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::int32_t status = 0;
    while (status != 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(engine.call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status), S_OK);
    }
    EXPECT_EQ(status, 3) << "the fresh scan of " << folder << " did not complete";
    return engineModelOf(engine);
}

// The port with the confirmation dialog answered by a script.
class EditUi : public doctest::ScanUi {
public:
    int RunMoveRenameDeleteDialog(CMoveRenameDeleteModel& model) override
    {
        dialogs.push_back(model);
        return choice;
    }
    bool ConfirmUndo(const std::string& text) override
    {
        undoQuestions.push_back(text);
        return confirmUndo;
    }
    int choice = 2;  // OK with nothing ticked
    bool confirmUndo = true;
    std::vector<CMoveRenameDeleteModel> dialogs;
    std::vector<std::string> undoQuestions;
};

constexpr int kFix = CMoveRenameDeleteModel::kFixLinks;
constexpr int kPlaceholder = CMoveRenameDeleteModel::kLeavePlaceholder;

class SiteEdits : public doctest::DocumentOnPrivateBus<EditUi> {
protected:
    void SetUp() override
    {
        DocumentOnPrivateBus::SetUp();
        site = fs::weakly_canonical(environment.root()) / "site";
        fs::copy(testsupport::e2eSite::folder(), site, fs::copy_options::recursive);
        for (const char* name : {"varlonew.htm", "varlomoved.htm", "varlodel.htm"})
            fs::copy_file(fs::path(VARLO_SHIPPED_TEMPLATES) / name, environment.root() / "template" / name);
        original = siteBytesOf(site);
        const fs::path map = environment.root() / "Site.vts";
        doctest::ScanFolderIntoMap(site, map);
        ASSERT_TRUE(doc.OnOpenDocument(map.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
        ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
        ASSERT_EQ(doc.GetSiteRootUriText(1).rfind("file://" + site.string(), 0), 0u) << doc.GetSiteRootUriText(1);
    }
    void TearDown() override
    {
        // Read-only folders of a test are writable again, so the folder can go.
        for (const auto& entry : fs::recursive_directory_iterator(site))
            if (entry.is_directory())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        DocumentOnPrivateBus::TearDown();
    }

    std::string path(const std::string& relative) const { return (site / relative).string(); }
    std::string url(const std::string& relative) const { return "file://" + path(relative); }
    // The model of the site's folder (a loaded map also lists the folders above it).
    std::set<std::string> model()
    {
        std::set<std::string> items = engineModelOf(*doc.GetCrandle());
        std::erase_if(items, [&](const std::string& item) {
            return item.rfind("folder ", 0) == 0 && (item.substr(7) + "/").rfind(site.string() + "/", 0) != 0;
        });
        return items;
    }
    // The engine has nothing pending: a commit now changes no file.
    void expectNothingPending()
    {
        const SiteBytes before = siteBytesOf(site);
        EXPECT_EQ(doc.GetSiteModified()->call([](CCrandleProxy& e) { return e.commitAbortMoveRenameDelete(1, 1, 1); }),
                  S_OK);
        EXPECT_EQ(siteBytesOf(site), before);
    }
    // Waits until the engine has read again what an undo gave back.
    void waitForEngine()
    {
        std::int32_t status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        do {
            std::this_thread::sleep_for(10ms);
            doc.GetCrandle()->call([](CCrandleProxy& e) { return e.GetScanStatus(); }, status);
        } while (status != 3 && status != 7 && std::chrono::steady_clock::now() < deadline);
        ui.runFor(50ms);
    }
    bool undo()
    {
        std::string message;
        const bool done = doc.OnEditUndo(message);
        EXPECT_TRUE(done) << message;
        return done;
    }

    fs::path site;
    SiteBytes original;
};

TEST_F(SiteEdits, ARenameRewritesLinksRelativeToEachPageLeavesAPlaceholderAndUndoesToTheSameBytes)
{
    ui.choice = 2 | kFix | kPlaceholder;
    std::string message;
    bool placeholder = false;
    ASSERT_EQ(doc.RenameFile(url("about.html"), url("team.html"), url(""), message, placeholder), 1) << message;
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].mode, CMoveRenameDeleteModel::kRenameOrMove);
    EXPECT_GT(ui.dialogs[0].links, 0);
    EXPECT_TRUE(placeholder);

    EXPECT_EQ(fileText(site / "team.html"), original.at("about.html"));
    EXPECT_NE(fileText(site / "index.html").find("href=\"team.html\""), std::string::npos);
    EXPECT_NE(fileText(site / "frames/menu.html").find("href=\"../team.html\""), std::string::npos);
    EXPECT_EQ(fileText(site / "frames/menu.html").find("about.html"), std::string::npos);
    ASSERT_TRUE(fs::exists(site / "about.html"));
    EXPECT_NE(fileText(site / "about.html").find("team.html"), std::string::npos) << "a placeholder leads on";
    EXPECT_EQ(model(), freshModelOf(site));
    expectNothingPending();

    ASSERT_TRUE(doc.CanUndo());
    ASSERT_TRUE(undo());
    ASSERT_EQ(ui.undoQuestions.size(), 1u);
    EXPECT_NE(ui.undoQuestions[0].find("Rename from " + path("about.html") + " to " + path("team.html")),
              std::string::npos);
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(model(), freshModelOf(site));
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(SiteEdits, MovedAndCopiedFilesComeBackByUndoAndAMoveThatCannotFinishChangesNothing)
{
    ui.choice = 2 | kFix;
    std::vector<std::string> moved;
    std::string message;
    bool placeholder = false;
    ASSERT_EQ(doc.MoveFiles({url("contact.html"), url("products/gadget.html")}, url("news"), moved, message, false,
                            placeholder),
              1)
        << message;
    EXPECT_EQ(moved, (std::vector<std::string>{url("news/contact.html"), url("news/gadget.html")}));
    EXPECT_FALSE(fs::exists(site / "contact.html"));
    // The moved page keeps its links to the same files, written from its new folder.
    EXPECT_NE(fileText(site / "news/gadget.html").find("href=\"../products/widget.html#specs\""), std::string::npos);
    EXPECT_NE(fileText(site / "news/gadget.html").find("href=\"contact.html\""), std::string::npos);
    EXPECT_NE(fileText(site / "products/index.html").find("href=\"../news/gadget.html\""), std::string::npos);
    EXPECT_EQ(model(), freshModelOf(site));
    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(model(), freshModelOf(site));

    // A copy leaves the sources and is undone by deleting the copies.
    ASSERT_EQ(doc.MoveFiles({url("about.html")}, url("products"), moved, message, true, placeholder), 1) << message;
    EXPECT_EQ(ui.dialogs.back().mode, CMoveRenameDeleteModel::kCopy);
    EXPECT_FALSE(ui.dialogs.back().CanLeavePlaceholder());
    EXPECT_EQ(fileText(site / "products/about.html").size() > 0, true);
    EXPECT_EQ(fileText(site / "about.html"), original.at("about.html"));
    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(model(), freshModelOf(site));

    // Files already in the folder: nothing to do, nothing asked.
    const std::size_t asked = ui.dialogs.size();
    EXPECT_EQ(doc.MoveFiles({url("news/latest.html")}, url("news"), moved, message, false, placeholder), 2);
    EXPECT_EQ(ui.dialogs.size(), asked);

    // The second file's folder cannot be written: the first stays where it was too.
    fs::permissions(site / "products", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    testsupport::runWithoutOverride([&] {
        EXPECT_EQ(doc.MoveFiles({url("contact.html"), url("products/widget.html")}, url("news"), moved, message,
                                false, placeholder),
                  0);
    });
    EXPECT_NE(message.find(path("products")), std::string::npos) << message;
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(model(), freshModelOf(site));
    EXPECT_FALSE(doc.CanUndo());
    expectNothingPending();
}

TEST_F(SiteEdits, ThreeFilesDeletedWithPlaceholdersComeBackInOneUndoAndTheNextUndoesTheStepBefore)
{
    std::string message;
    ASSERT_TRUE(doc.CreateFolder(url("docs"), message)) << message;
    ui.choice = 2 | kPlaceholder;
    bool placeholder = false;
    const std::vector<std::string> files {url("contact.html"), url("news/archive.html"), url("products/widget.html")};
    ASSERT_EQ(doc.DeleteFiles(files, message, placeholder), 1) << message;
    EXPECT_EQ(ui.dialogs.back().mode, CMoveRenameDeleteModel::kDelete);
    EXPECT_TRUE(placeholder);
    waitForEngine();
    const std::string removed = fileText(environment.root() / "template" / "varlodel.htm");
    for (const char* file : {"contact.html", "news/archive.html", "products/widget.html"})
        EXPECT_EQ(fileText(site / file), removed) << file;
    EXPECT_EQ(doc.GetFileManager().Size(), 2u) << "one record per operation";

    // The first undo takes the placeholders away and brings all three back, the second
    // takes the new folder away.
    ASSERT_TRUE(undo());
    EXPECT_NE(ui.undoQuestions.back().find("Undelete files:\r\n" + path("contact.html") + "\r\n"), std::string::npos);
    fs::remove(site / "docs");
    EXPECT_EQ(siteBytesOf(site), original);
    fs::create_directory(site / "docs");
    waitForEngine();
    ASSERT_TRUE(undo());
    EXPECT_NE(ui.undoQuestions.back().find("Create Folder:\r\n" + path("docs")), std::string::npos);
    EXPECT_FALSE(fs::exists(site / "docs"));
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_EQ(model(), freshModelOf(site));
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(SiteEdits, RefusedPathsAndNamesChangeNothingAndLeaveNothingPending)
{
    fs::create_symlink(environment.root() / "template", site / "outside");
    fs::create_directories(environment.root() / "elsewhere");
    std::ofstream(environment.root() / "elsewhere" / "x.html") << "x";
    struct Case {
        const char* what;
        std::function<int(std::string&)> run;
        const char* named;  // a text the message holds
    };
    std::vector<std::string> moved;
    bool placeholder = false;
    const std::vector<Case> cases {
        {"rename to a name with ..", [&](std::string& m) { return doc.RenameFile(url("about.html"), url(".."), url(""), m, placeholder); }, "no name"},
        {"rename onto an existing page", [&](std::string& m) { return doc.RenameFile(url("about.html"), url("contact.html"), url(""), m, placeholder); }, "exists already"},
        {"rename of a missing page", [&](std::string& m) { return doc.RenameFile(url("gone.html"), url("new.html"), url(""), m, placeholder); }, "does not exist"},
        {"delete through a link out of the site", [&](std::string& m) { return doc.DeleteFiles({url("outside/varlodel.htm")}, m, placeholder); }, "outside the site's root"},
        {"delete above the root", [&](std::string& m) { return doc.DeleteFiles({url("../elsewhere/x.html")}, m, placeholder); }, "outside the site's root"},
        {"move onto an existing file", [&](std::string& m) { return doc.MoveFiles({url("news/latest.html")}, url("frames/.."), moved, m, false, placeholder); }, ""},
        {"move into a folder outside", [&](std::string& m) { return doc.MoveFiles({url("about.html")}, url("outside"), moved, m, false, placeholder); }, "site's root"},
        {"copy of a folder into itself", [&](std::string& m) { return doc.MoveFiles({url("products")}, url("products/sub"), moved, m, true, placeholder); }, ""},
    };
    fs::create_directories(site / "products" / "sub");
    std::ofstream(site / "latest.html") << "in the way";
    const SiteBytes before = siteBytesOf(site);
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(c.run(message), 0) << c.what;
        EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
        EXPECT_FALSE(message.empty()) << c.what;
        EXPECT_EQ(siteBytesOf(site), before) << c.what;
    }
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_FALSE(doc.CanUndo());
    expectNothingPending();

    // A cancelled dialog changes nothing and leaves nothing pending.
    ui.choice = 0;
    std::string message;
    EXPECT_EQ(doc.DeleteFiles({url("orphan.html")}, message, placeholder), 2);
    EXPECT_EQ(siteBytesOf(site), before);
    expectNothingPending();
}

TEST_F(SiteEdits, NewFoldersAndPagesAreUndoneAndTheUndoListGoesWithTheSite)
{
    std::string message;
    ASSERT_TRUE(doc.CreateFolder(url("docs"), message)) << message;
    ASSERT_TRUE(doc.CreateNewHtmlFile(url("docs/new.html"), message)) << message;
    EXPECT_EQ(fileText(site / "docs/new.html"), fileText(environment.root() / "template" / "varlonew.htm"));
    EXPECT_FALSE(doc.CreateNewHtmlFile(url("about.html"), message)) << "never over an existing page";
    EXPECT_EQ(fileText(site / "about.html"), original.at("about.html"));

    ui.confirmUndo = false;
    EXPECT_TRUE(undo());
    EXPECT_TRUE(fs::exists(site / "docs/new.html")) << "a declined undo does nothing";
    ui.confirmUndo = true;
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(siteBytesOf(site), original);
    EXPECT_FALSE(fs::exists(site / "docs"));
    EXPECT_EQ(model(), freshModelOf(site));

    ASSERT_TRUE(doc.CreateFolder(url("more"), message)) << message;
    EXPECT_TRUE(doc.CanUndo());
    doc.DeleteContents();
    EXPECT_FALSE(doc.CanUndo());
}

}  // namespace
