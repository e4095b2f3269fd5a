// Renames, moves, copies and deletions of a local site through the document and the engine
// server on a private bus, over a copy of the end-to-end fixture site: links rewritten
// relative to each page, placeholders, the model against a fresh scan of the folder, undo
// back to the site's bytes, refused paths, failures that leave nothing changed and nothing
// pending in the engine.

#include "LocalSiteDocument.h"

#include "MoveRenameDeleteModel.h"
#include "WithoutFileOverride.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <map>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using doctest::fileText;
using doctest::freshModelOf;
using doctest::siteBytesOf;
using doctest::SiteBytes;

// The port with the confirmation dialog answered by a script.
class EditUi : public doctest::ScanUi {
public:
    int RunMoveRenameDeleteDialog(CMoveRenameDeleteModel& model) override
    {
        dialogs.push_back(model);
        return choice;
    }
    bool ConfirmUndo(CUndoQuestion& question) override
    {
        undoQuestions.push_back(question.text);
        changedNamed.push_back(question.changed);
        question.undoChanged = undoChanged;
        return confirmUndo;
    }
    int choice = 2;  // OK with nothing ticked
    bool confirmUndo = true;
    bool undoChanged = false;  // the files changed since the operation are kept
    std::vector<CMoveRenameDeleteModel> dialogs;
    std::vector<std::string> undoQuestions;
    std::vector<std::vector<std::string>> changedNamed;  // per question
};

constexpr int kFix = CMoveRenameDeleteModel::kFixLinks;
constexpr int kPlaceholder = CMoveRenameDeleteModel::kLeavePlaceholder;

class SiteEdits : public doctest::LocalSiteDocument<EditUi> {
protected:
    bool undo()
    {
        std::string message;
        const bool done = doc.OnEditUndo(message);
        EXPECT_TRUE(done) << message;
        return done;
    }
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
    const SiteBytes locked = siteBytesOf(site);
    testsupport::runWithoutOverride([&] {
        EXPECT_EQ(doc.MoveFiles({url("contact.html"), url("products/widget.html")}, url("news"), moved, message,
                                false, placeholder),
                  0);
    });
    EXPECT_NE(message.find(path("products")), std::string::npos) << message;
    EXPECT_EQ(siteBytesOf(site), locked);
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

// The site of the undo tests: contact.html links to about.html only into its anchor, written
// "./about.html#history", and only its owner may read it; docs/ holds a page of mode 0600, a
// symbolic link to a page, an empty folder and a deeper page.
class UndoSafety : public SiteEdits {
protected:
    static constexpr const char* kLater = "<!-- saved after the operation -->\n";

    void prepareSite() override
    {
        std::string contact = fileText(site / "contact.html");
        contact.replace(contact.find("about.html#history"), 18, "./about.html#history");
        testsupport::writeFile(site / "contact.html", contact);
        fs::permissions(site / "contact.html", fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(site / "docs/empty");
        fs::create_directories(site / "docs/sub");
        testsupport::writeFile(site / "docs/private.html", "<p>private</p>\n");
        fs::permissions(site / "docs/private.html", fs::perms::owner_read | fs::perms::owner_write);
        testsupport::writeFile(site / "docs/sub/deep.html", "<a href=\"../private.html\">up</a>\n");
        fs::create_symlink("../about.html", site / "docs/about-link.html");
        std::ofstream(site / "index.html", std::ios::app) << "<a href=\"docs/sub/deep.html\">docs</a>\n";
    }
    // A page saved after the operation, as the Source View saves it (its mode kept).
    void saveLater(const std::string& relative)
    {
        std::ofstream(site / relative, std::ios::app | std::ios::binary) << kLater;
    }
    // A page written back as it was at the start.
    void putBack(const std::string& relative)
    {
        std::ofstream(site / relative, std::ios::trunc | std::ios::binary) << original.at(relative);
    }
};

TEST_F(UndoSafety, RenamesAndMovesAreUndoneOverEveryPageTheyWroteAndPagesSavedAfterAreAskedFor)
{
    struct Case {
        const char* what;
        bool move;               // about.html into news/ (else renamed to team.html)
        const char* savedAfter;  // a page saved after the operation, where it left it ("" for none)
        bool undoChanged;        // the user has the saved page undone too
        const char* keptAs;      // the saved page after an undo that kept it
        const char* gone;        // a text the kept page holds no more: its links lead back
    };
    const Case cases[] {
        {"rename, nothing saved after", false, "", false, "", ""},
        {"rename, a referrer saved after and kept", false, "index.html", false, "index.html", "team.html"},
        {"rename, the anchored-only referrer saved after and undone too", false, "contact.html", true, "", ""},
        {"move, the anchored-only referrer saved after and kept", true, "contact.html", false, "contact.html",
         "news/about.html"},
        {"move, the moved page saved after and kept", true, "news/about.html", false, "about.html", "../"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.choice = 2 | kFix;
        ui.undoChanged = c.undoChanged;
        std::vector<std::string> moved;
        std::string message;
        bool placeholder = false;
        ASSERT_EQ(c.move ? doc.MoveFiles({url("about.html")}, url("news"), moved, message, false, placeholder)
                         : doc.RenameFile(url("about.html"), url("team.html"), url(""), message, placeholder),
                  1)
            << message;
        // Every page the commit rewrites is counted and named, the one that links only into
        // an anchor too: index.html (a link and two into anchors), the menu, contact.html.
        const CMoveRenameDeleteModel& asked = ui.dialogs.back();
        EXPECT_EQ(asked.links, 5);
        EXPECT_EQ(std::set<std::string>(asked.pages.begin(), asked.pages.end()),
                  (std::set<std::string> {path("index.html"), path("frames/menu.html"), path("contact.html")}));
        EXPECT_EQ(fileText(site / "contact.html").find("./about.html#history"), std::string::npos);

        if (*c.savedAfter)
            saveLater(c.savedAfter);
        ASSERT_TRUE(undo());
        EXPECT_EQ(ui.changedNamed.back(),
                  *c.savedAfter ? std::vector<std::string> {path(c.savedAfter)} : std::vector<std::string> {});
        SiteBytes expected = original;
        if (*c.keptAs) {
            const std::string kept = fileText(site / c.keptAs);
            EXPECT_NE(kept.find(kLater), std::string::npos) << "the later change is lost";
            EXPECT_EQ(kept.find(c.gone), std::string::npos) << kept;
            expected[c.keptAs] = kept;
        }
        EXPECT_EQ(siteBytesOf(site), expected);
        EXPECT_EQ(model(), freshModelOf(site));
        EXPECT_FALSE(doc.CanUndo());
        if (*c.keptAs)
            putBack(c.keptAs);
    }
}

TEST_F(UndoSafety, WhatTheOperationMadeAndTheUserChangedStaysUnlessTheUserHasItUndoneToo)
{
    struct Case {
        const char* what;
        std::function<bool(std::string&)> operate;
        const char* made;  // what the undo would take away; a folder gets a page, a file a line
    };
    std::vector<std::string> moved;
    bool placeholder = false;
    const Case cases[] {
        {"a rename's placeholder",
         [&](std::string& m) {
             ui.choice = 2 | kFix | kPlaceholder;
             return doc.RenameFile(url("about.html"), url("team.html"), url(""), m, placeholder) == 1;
         },
         "about.html"},
        {"a deletion's placeholder",
         [&](std::string& m) {
             ui.choice = 2 | kPlaceholder;
             return doc.DeleteFiles({url("news/archive.html")}, m, placeholder) == 1;
         },
         "news/archive.html"},
        {"a copy",
         [&](std::string& m) {
             ui.choice = 2;
             return doc.MoveFiles({url("about.html")}, url("products"), moved, m, true, placeholder) == 1;
         },
         "products/about.html"},
        {"a new page", [&](std::string& m) { return doc.CreateNewHtmlFile(url("new.html"), m); }, "new.html"},
        {"a new folder", [&](std::string& m) { return doc.CreateFolder(url("more"), m); }, "more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        ASSERT_TRUE(c.operate(message)) << message;
        waitForEngine();
        if (fs::is_directory(site / c.made))
            testsupport::writeFile(site / c.made / "note.html", "<p>a note</p>\n");
        else
            saveLater(c.made);
        const SiteBytes changed = siteBytesOf(site);

        // Kept: nothing is undone, the record stays, the user is told why.
        ui.undoChanged = false;
        EXPECT_FALSE(doc.OnEditUndo(message));
        EXPECT_EQ(ui.changedNamed.back(), std::vector<std::string> {path(c.made)});
        EXPECT_NE(message.find(path(c.made)), std::string::npos) << message;
        EXPECT_EQ(siteBytesOf(site), changed);
        EXPECT_TRUE(doc.CanUndo());

        // Undone too, by the user's word.
        ui.undoChanged = true;
        ASSERT_TRUE(undo());
        waitForEngine();
        EXPECT_EQ(siteBytesOf(site), original);
        EXPECT_FALSE(doc.CanUndo());
        EXPECT_EQ(model(), freshModelOf(site));
    }
}

TEST_F(UndoSafety, DeletedFoldersLinksAndModesComeBackAndWhatCouldNotComeBackIsNeverDeleted)
{
    struct Case {
        const char* what;
        std::vector<std::string> deleted;
        bool placeholder;
    };
    const Case cases[] {
        {"a link alone", {"docs/about-link.html"}, false},
        {"an empty folder and a private page, placeholders asked for", {"docs/empty", "docs/private.html"}, true},
        {"a folder with a link, an empty folder and a private page, placeholders asked for", {"docs"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> urls;
        for (const std::string& relative : c.deleted)
            urls.push_back(url(relative));
        ui.choice = 2 | (c.placeholder ? kPlaceholder : 0);
        std::string message;
        bool placeholder = false;
        ASSERT_EQ(doc.DeleteFiles(urls, message, placeholder), 1) << message;
        waitForEngine();
        // A folder gets no placeholder: nothing stands where it was.
        for (const std::string& relative : c.deleted) {
            const bool folder = original.at(relative + " :entry").starts_with("folder");
            const fs::file_status now = fs::symlink_status(site / relative);
            EXPECT_EQ(now.type(), folder || !c.placeholder ? fs::file_type::not_found : fs::file_type::regular)
                << relative;
        }
        ASSERT_TRUE(undo());
        waitForEngine();
        EXPECT_EQ(siteBytesOf(site), original);
    }

    // An entry that could not be put back (a named pipe) stops the deletion before anything
    // is deleted.
    ASSERT_EQ(::mkfifo((site / "docs/sub/pipe").c_str(), 0600), 0);
    const SiteBytes before = siteBytesOf(site);
    std::string message;
    bool placeholder = false;
    EXPECT_EQ(doc.DeleteFiles({url("docs")}, message, placeholder), 0);
    EXPECT_NE(message.find(path("docs/sub/pipe")), std::string::npos) << message;
    EXPECT_EQ(siteBytesOf(site), before);
    EXPECT_FALSE(doc.CanUndo());
    expectNothingPending();
}

// The engine's model after an undone deletion is the one before it: the orphan page, the
// page linked only from inside the deleted folder and the symbolic link have their items
// again, and no page that a scan does not read is read (the orphan links to index.html);
// the site's total size is the one before.
TEST_F(UndoSafety, AnUndoneDeletionGivesTheModelBackAsItWas)
{
    const auto totalSize = [&] {
        double size = -1;
        EXPECT_EQ(doc.GetCrandle()->call([](CCrandleProxy& e) { return e.GetTotalSiteSize(); }, size), S_OK);
        return size;
    };
    const std::set<std::string> before = model();
    const double sizeBefore = totalSize();
    ASSERT_EQ(before, freshModelOf(site));
    for (const bool placeholders : {false, true, false}) {
        SCOPED_TRACE(placeholders ? "placeholders asked for" : "no placeholders");
        ui.choice = 2 | (placeholders ? kPlaceholder : 0);
        std::string message;
        bool placeholder = false;
        ASSERT_EQ(doc.DeleteFiles({url("docs"), url("orphan.html")}, message, placeholder), 1) << message;
        waitForEngine();
        EXPECT_EQ(model().count("file " + path("orphan.html") + " <- 0"), placeholders ? 1u : 0u);
        ASSERT_TRUE(undo());
        waitForEngine();
        EXPECT_EQ(siteBytesOf(site), original);
        EXPECT_EQ(model(), before);
        EXPECT_EQ(totalSize(), sizeBefore);
    }
}

}  // namespace
