/*
 * Creates folder paths in a temporary root and checks the question asked before a missing folder
 * is made. Creation and question are separate: asking only returns the user's answer, and the
 * folder is left for the caller to make. Message boxes go through a handler shared by the whole
 * program, which a recorder replaces for the length of a block and then puts back.
 */
#include <gtest/gtest.h>

#include "FolderCreation.h"
#include "TestEnvironment.h"
#include "framework/MessageBoxRouter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::framework;

namespace {

// Records every message box and answers with a fixed button.
class BoxRecorder {
public:
    explicit BoxRecorder(int answer)
    {
        // The handler keeps a pointer to this object, so a recorder must stay where it was built
        // and must not be copied or moved.
        m_previous = SetMessageBoxHandler([this, answer](const std::string& text, const std::string& caption, unsigned flags) {
            boxes.push_back({text, caption, flags});
            return answer;
        });
    }
    // Putting the previous handler back also removes the one that points to this object, before
    // its boxes are destroyed. Recorders must therefore end in the reverse order of their
    // creation.
    ~BoxRecorder() { SetMessageBoxHandler(m_previous); }

    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
    };
    std::vector<Box> boxes;

private:
    MessageBoxHandler m_previous;
};

// A name longer than any file system allows, so that examining it fails with another error
// than "not found".
std::string overlongName() { return std::string(300, 'n'); }

}  // namespace

TEST(FolderCreation, CreatesEveryMissingFolderFromTheRootDown)
{
    testsupport::IsolatedEnvironment env;
    const fs::path root = env.root();
    // Each function gets its own base folder. Otherwise the second would find the folders of the
    // first and pass without creating anything.
    for (auto create : {&UTL::CreateFolderPath, &CreateFolderPathEx}) {
        const fs::path base = root / (create == &CreateFolderPathEx ? "ex" : "utl");
        EXPECT_TRUE(create((base / "a" / "b" / "c").string(), false));
        EXPECT_TRUE(fs::is_directory(base / "a" / "b" / "c"));
        // An existing folder, doubled and trailing separators.
        EXPECT_TRUE(create(base.string() + "//a/b/c/", false));
        // With the drop flag the file name is not made a folder.
        EXPECT_TRUE(create((base / "d" / "page.htm").string(), true));
        EXPECT_TRUE(fs::is_directory(base / "d"));
        EXPECT_FALSE(fs::exists(base / "d" / "page.htm"));
    }
    // The root exists already, so there is nothing to make. With the drop flag "/file-at-root"
    // shrinks to the same root, and no write access to it is needed.
    EXPECT_TRUE(CreateFolderPathEx("/", false));
    EXPECT_TRUE(CreateFolderPathEx("/file-at-root", true));
}

TEST(FolderCreation, FailsWithoutCreatingAnythingWhenThePathCannotBeMade)
{
    testsupport::IsolatedEnvironment env;
    const fs::path root = env.root();
    testsupport::writeFile(root / "file", "x");
    const struct {
        std::string path;
        bool dropLast;
    } cases[] = {
        {"relative/folder", false},
        {(root / "file").string(), false},                // a file stands where the folder should be
        {(root / "file" / "sub").string(), false},        // a file stands in the path
        {(root / "file" / "sub" / "x.htm").string(), true},
        {(root / overlongName() / "sub").string(), false},  // the path cannot be examined
        {(root / "made" / overlongName()).string(), false},
    };
    // The second function meets what the first left behind: in the last row "made" exists by then,
    // and the overlong name below it must still fail.
    for (const auto& c : cases) {
        EXPECT_FALSE(UTL::CreateFolderPath(c.path, c.dropLast)) << c.path;
        EXPECT_FALSE(CreateFolderPathEx(c.path, c.dropLast)) << c.path;
    }
    // A relative path is refused as a whole, so not even its first folder appears under the
    // current directory.
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_TRUE(fs::is_regular_file(root / "file"));
    // Folders made before the one that failed remain.
    EXPECT_TRUE(fs::is_directory(root / "made"));
}

// The result is 0 when the folder exists, 1 when the user answers Yes and -1 for any other answer
// shown here.
TEST(FolderCreation, AskCreateMissingFolderAsksOnlyForAMissingFolder)
{
    testsupport::IsolatedEnvironment env;
    const fs::path root = env.root();
    const std::string missing = (root / "reports").string();

    {
        BoxRecorder yes(IDYES);
        EXPECT_EQ(AskCreateMissingFolder(root.string(), false), 0);
        // The flag drops "page.htm" before the check, so the existing root is what counts and the
        // missing page raises no question.
        EXPECT_EQ(AskCreateMissingFolder((root / "page.htm").string(), true), 0);
        EXPECT_TRUE(yes.boxes.empty());

        EXPECT_EQ(AskCreateMissingFolder(missing, false), 1);
        // The box names the folder without "index.htm", which is why both calls must produce the
        // same text in the loop below.
        EXPECT_EQ(AskCreateMissingFolder(missing + "/index.htm", true), 1);
        ASSERT_EQ(yes.boxes.size(), 2u);
        for (const auto& box : yes.boxes) {
            EXPECT_EQ(box.text, "The Folder:\n\n" + missing + "\n\ndoes not exist.  Do you want the folder to be created?");
            EXPECT_EQ(box.caption, "");
            EXPECT_EQ(box.flags, unsigned(MB_ICONINFORMATION | MB_YESNO));
        }
    }
    {
        BoxRecorder no(IDNO);
        EXPECT_EQ(AskCreateMissingFolder(missing, false), -1);
    }
    // The engine's silent router answers 0: not a Yes.
    EXPECT_EQ(AskCreateMissingFolder(missing, false), -1);
    // Two answers of Yes came before this, and still nothing was created.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(FolderCreation, AskCreateMissingFolderShowsOtherErrors)
{
    testsupport::IsolatedEnvironment env;
    testsupport::writeFile(env.root() / "file", "x");
    // The last two rows get the same reason in different ways: "file/sub" cannot be examined
    // because a file stands in its path, while "file" itself can be examined but is no folder.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(env.root() / overlongName()).string(), "File name too long"},
        {(env.root() / "file" / "sub").string(), "Not a directory"},
        {(env.root() / "file").string(), "Not a directory"},
    };
    for (const auto& c : cases) {
        // The recorder would answer Yes, so the -1 shows that an error box never counts as
        // consent.
        BoxRecorder recorder(IDYES);
        EXPECT_EQ(AskCreateMissingFolder(c.path, false), -1) << c.path;
        // Stops the test here when no box came, since the lines below index the first one.
        ASSERT_EQ(recorder.boxes.size(), 1u) << c.path;
        EXPECT_EQ(recorder.boxes[0].text, "The following error occured:" + c.reason + "\n");
        EXPECT_EQ(recorder.boxes[0].caption, "");
        EXPECT_EQ(recorder.boxes[0].flags, unsigned(MB_ICONWARNING | MB_OK));
    }
}
