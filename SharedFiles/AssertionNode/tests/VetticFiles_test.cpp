/*
 * Checks how page rules are kept in numbered files, one file per page, when several pages share
 * the same folder key. The fixture selects a site whose own key collides with another's, and the
 * tests then save, find, load and delete files in that site's folder. Saving an empty list removes
 * a page's file and renumbers those after it, so a file name is good only until the next such
 * save. Results are checked through direct loading, through an index built from the folder, and
 * from a second process.
 */
#include <gtest/gtest.h>

#include "AssertionNodeList.h"
#include "ChildProcess.h"
#include "PageRuleFileIndex.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"
#include "VetticFiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Two site roots with the same folder key; the second site's folder is that of "0" and
// its root.
const std::string kFirstSite = "http://www.example.com/ab/";
// The two roots differ only in the order of the letters a and b, which the folder key does not
// tell apart. The page names below collide in the same way.
const std::string kSecondSite = "http://www.example.com/ba/";

// Four page keys with the same folder key: their files are .000 to .003.
const std::vector<std::string> kPages = {
    "http://www.example.com/ba/abcd.html",
    "http://www.example.com/ba/bacd.html",
    "http://www.example.com/ba/cdab.html",
    "http://www.example.com/ba/dcba.html",
};

using StoredRules = std::vector<std::pair<std::uint32_t, std::string>>;

// Page i's rules: a quote before and after a "?", and a number of its own.
StoredRules RulesOfPage(std::size_t page)
{
    // Page 1 gets the flags 0x1012 and the target a"?"b" 1, then 0x8000 with <h1>1</h1>. As each
    // page has different values, rules loaded from the wrong file are noticed.
    const std::string n = std::to_string(page);
    return {{static_cast<std::uint32_t>(0x1011 + page), "a\"?\"b\" " + n}, {0x8000, "<h1>" + n + "</h1>"}};
}

void Fill(CAssertionNodeList& list, const StoredRules& rules)
{
    for (const auto& [flags, target] : rules) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_nFlags = flags;
        rule->m_sTarget = target;
        // The list takes over the rule here, so it must not be used through the local pointer
        // afterwards.
        list.AddTail(std::move(rule));
    }
}

StoredRules RulesIn(const CAssertionNodeList& list)
{
    StoredRules rules;
    for (const CExpressionElement* element : list) {
        // The list hands out base elements, and RuleOf gets the rule behind each. The result is
        // used without a null check, so lists passed in must hold rules only.
        const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        rules.emplace_back(rule->m_nFlags, rule->m_sTarget);
    }
    return rules;
}

std::string Suffix(const std::string& fileName)
{
    // The name must contain a dot, since substr throws when rfind finds none.
    return fileName.substr(fileName.rfind('.'));
}

// What a reader finds for each page after page 1's rules were deleted: pages 0, 2 and 3
// in files .000, .001 and .002, page 1 nothing, pointed at the first free number.
struct Expectation {
    std::size_t page;
    std::string suffix;
    StoredRules rules;
};

std::vector<Expectation> AfterDeletingPageOne()
{
    return {{0, ".000", RulesOfPage(0)}, {1, ".003", {}}, {2, ".001", RulesOfPage(2)}, {3, ".002", RulesOfPage(3)}};
}

// A rule whose destruction is counted, to see that loaders free the rules they replace.
class CountedRule : public CAssertionNode {
public:
    // The count is raised even when the object is deleted through a base pointer, because the base
    // destructor is virtual.
    ~CountedRule() override { ++s_destroyed; }
    static inline int s_destroyed = 0;
};

class VetticFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base folder lies inside the test's own environment and has to be set before a site
        // is selected.
        SetSiteInfoBaseFolder((m_env.root() / "SiteInfo").string());
        ASSERT_EQ(MakeSiteFolderKey(kFirstSite), MakeSiteFolderKey(kSecondSite));
        // The order matters: the first site takes the plain key, so the second one has to move to
        // the key of "0" and its root. With the calls swapped, the next assertion would not hold.
        SelectSiteFolderKey(kFirstSite);
        ASSERT_EQ(SelectSiteFolderKey(kSecondSite), MakeSiteFolderKey("0" + kSecondSite));
        for (const std::string& page : kPages)
            ASSERT_EQ(MakeSiteFolderKey(page), MakeSiteFolderKey(kPages[0]));
    }
    // The selected site is process-wide state and would otherwise carry over into the next test.
    void TearDown() override { ClearSiteFolderKey(); }

    // Saves the rules of every page into the next free file of its key.
    static void SaveAllPages()
    {
        // Each page has to be saved before the next search, because a number counts as taken only
        // once its file exists. Page 1 gets .001 just because .000 is already there.
        for (std::size_t page = 0; page < kPages.size(); ++page) {
            std::string fileName;
            FindFreeVetticFile(kPages[page], fileName);
            ASSERT_EQ(Suffix(fileName), ".00" + std::to_string(page));
            CAssertionNodeList rules(true);
            Fill(rules, RulesOfPage(page));
            ASSERT_EQ(SaveVetticFile(fileName, kPages[page], rules), 1);
        }
    }

    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

// The reader in another process: selects the second site's folder and checks what
// LoadVetticsForPage finds for every page. The exit code names the first mismatch.
VARLO_TEST_CHILD(vettic_reader)
{
    // The child shares no memory with the parent, so the base folder comes as its first argument.
    SetSiteInfoBaseFolder(args.at(0));
    // The first site is not selected in this process, so the key with "0" can only come from what
    // the parent left behind.
    if (SelectSiteFolderKey(kSecondSite) != MakeSiteFolderKey("0" + kSecondSite))
        return 10;
    // The code goes up by 10 for each page in the expected order: 20 and 21 stand for page 0, 30
    // and 31 for page 1. An odd code means that the file was right but the rules were not, so 41
    // points at the rules of page 2.
    int code = 20;
    for (const Expectation& expected : AfterDeletingPageOne()) {
        CAssertionNodeList rules(true);
        std::string fileName;
        // Loading returns 1 for page 1 as well, although it has no rules left; only the list and
        // the file name show that.
        if (LoadVetticsForPage(kPages[expected.page], rules, fileName) != 1 || Suffix(fileName) != expected.suffix)
            return code;
        if (RulesIn(rules) != expected.rules)
            return code + 1;
        code += 10;
    }
    return 0;
}

TEST_F(VetticFiles, CollidingPagesAreNumberedRenumberedAndReadByAnotherProcess)
{
    SaveAllPages();
    const std::string folder = GetVetticFolder();
    EXPECT_EQ(folder, GetSiteInfoBaseFolder() + MakeSiteFolderKey("0" + kSecondSite) + "/Vettic");
    const std::string key = MakeSiteFolderKey(kPages[0]);
    // The first line is the page key, by which pages with the same folder key are told apart.
    // Flags are written in decimal, 0x1012 as 4114, and quotes in the target as %22, so that they
    // cannot be taken for the closing quote.
    EXPECT_EQ(readFile(folder + "/" + key + ".001"),
              kPages[1] + "\r\n4114,\"a%22?%22b%22 1\"\r\n32768,\"<h1>1</h1>\"\r\n");

    std::string fileName;
    FindVetticFileForPage(kPages[1], fileName);
    EXPECT_EQ(Suffix(fileName), ".001");
    CAssertionNodeList none(true);
    ASSERT_EQ(SaveVetticFile(fileName, kPages[1], none), 1);  // no rules: delete and close the gap

    for (const char* suffix : {".000", ".001", ".002"})
        EXPECT_TRUE(fs::exists(folder + "/" + key + suffix)) << suffix;
    // The files of pages 2 and 3 moved down by one, which frees the last number and not the one in
    // the middle.
    EXPECT_FALSE(fs::exists(folder + "/" + key + ".003"));
    // The child must run while the files are still in their renumbered state; 0 means that all
    // four pages matched.
    EXPECT_EQ(testsupport::runChild("vettic_reader", {GetSiteInfoBaseFolder()}), 0);

    // The first site's folder was never touched.
    EXPECT_FALSE(fs::exists(GetSiteInfoBaseFolder() + MakeSiteFolderKey(kFirstSite) + "/Vettic"));
}

TEST_F(VetticFiles, TheIndexAnswersLikeTheFilesAndIsASnapshot)
{
    SaveAllPages();
    std::string fileName;
    FindVetticFileForPage(kPages[1], fileName);
    CAssertionNodeList none(true);
    ASSERT_EQ(SaveVetticFile(fileName, kPages[1], none), 1);
    // A file after a gap is out of reach of the numbered search, and so of the index.
    writeFile(GetVetticFolder() + "/" + MakeSiteFolderKey(kPages[0]) + ".005", kPages[1] + "\r\n1,\"late\"\r\n");

    const PageRuleFileIndex index = PageRuleFileIndex::BuildForCurrentSite();
    // These are pages 0, 2 and 3; numbers .003 and .004 are missing, so .005 is not counted.
    EXPECT_EQ(index.FileCount(), 3u);
    std::vector<std::string> pages = kPages;
    // A page that was never saved: index and files must also agree on the name offered for it.
    pages.push_back("http://www.example.com/ba/unknown.html");
    for (const std::string& page : pages) {
        CAssertionNodeList fromFiles(true);
        CAssertionNodeList fromIndex(true);
        std::string fileFromFiles;
        std::string fileFromIndex;
        EXPECT_EQ(LoadVetticsForPage(page, fromFiles, fileFromFiles), 1);
        EXPECT_EQ(index.LoadVetticsForPage(page, fromIndex, fileFromIndex), 1);
        EXPECT_EQ(fileFromIndex, fileFromFiles) << page;
        EXPECT_EQ(RulesIn(fromIndex), RulesIn(fromFiles)) << page;
        CAssertionNodeList appended(true);
        // Appending to an empty list must give the same rules as loading.
        index.AppendRulesForPage(page, appended);
        EXPECT_EQ(RulesIn(appended), RulesIn(fromFiles)) << page;
    }

    // Files written later are not seen until the index is built again.
    FindFreeVetticFile(kPages[1], fileName);
    CAssertionNodeList rules(true);
    Fill(rules, RulesOfPage(1));
    ASSERT_EQ(SaveVetticFile(fileName, kPages[1], rules), 1);
    CAssertionNodeList found(true);
    // The index was built before this save, so it must still answer that page 1 has no rules.
    index.LoadVetticsForPage(kPages[1], found, fileName);
    EXPECT_TRUE(found.IsEmpty());
    // A newly built index sees the file, which shows that the empty answer above came from the age
    // of the old one.
    PageRuleFileIndex::BuildForCurrentSite().LoadVetticsForPage(kPages[1], found, fileName);
    EXPECT_EQ(RulesIn(found), RulesOfPage(1));
    EXPECT_EQ(PageRuleFileIndex().FileCount(), 0u);
}

TEST_F(VetticFiles, LoadersFreeTheRulesTheyReplace)
{
    SaveAllPages();
    // The counter is static and keeps its value between tests, so it has to start from zero here.
    CountedRule::s_destroyed = 0;
    CAssertionNodeList rules(true);
    rules.AddTail(std::make_unique<CountedRule>());
    rules.AddTail(std::make_unique<CountedRule>());
    std::string fileName;
    LoadVetticsForPage(kPages[2], rules, fileName);
    EXPECT_EQ(CountedRule::s_destroyed, 2);
    EXPECT_EQ(RulesIn(rules), RulesOfPage(2));

    // The list now holds the two loaded rules and one counted rule. Only the latter raises the
    // counter, so it goes from 2 to 3.
    rules.AddTail(std::make_unique<CountedRule>());
    // The name is still the one found for page 2, and loading by name returns the page key from
    // the file's first line.
    EXPECT_EQ(LoadVetticFile(fileName, rules), kPages[2]);
    EXPECT_EQ(CountedRule::s_destroyed, 3);
    EXPECT_EQ(RulesIn(rules), RulesOfPage(2));

    rules.AddTail(std::make_unique<CountedRule>());
    PageRuleFileIndex::BuildForCurrentSite().LoadVetticsForPage(kPages[0], rules, fileName);
    EXPECT_EQ(CountedRule::s_destroyed, 4);
}

TEST_F(VetticFiles, PageWithoutRulesGetsTheFirstFreeNumber)
{
    CAssertionNodeList rules(true);
    std::string fileName;
    // Having no rules is not an error, and the name returned is where a first save would go.
    EXPECT_EQ(LoadVetticsForPage(kPages[0], rules, fileName), 1);
    EXPECT_TRUE(rules.IsEmpty());
    EXPECT_EQ(fileName, VetticFileName(kPages[0], 0));
    FindVetticFileForPage(kPages[0], fileName);
    EXPECT_EQ(fileName, VetticFileName(kPages[0], 0));
    // The file does not exist yet, which shows as an empty page key and an empty list.
    EXPECT_EQ(LoadVetticFile(fileName, rules), "");
    EXPECT_TRUE(rules.IsEmpty());
}

TEST_F(VetticFiles, RuleLinesAreReadAsTheLineReadersCutThem)
{
    const std::string fileName = VetticFileName(kPages[0], 0);
    // The rows are written without SaveVetticFile, so the folder has to be made by hand.
    fs::create_directories(GetVetticFolder());
    struct Row {
        const char* what;
        std::string body;  // after the page key line
        StoredRules rules;
    };
    // The first comma ends the flags, so later commas belong to the text. Flags -1 wrap to
    // 0xFFFFFFFF, and flags without digits give 0. The NUL row is joined from pieces because a
    // string made from a plain literal would end at the NUL. The line of 5000 letters ends the
    // reading, so the valid line after it is not loaded.
    const Row rows[] = {
        {"plain", "1,\"x\"\r\n2,\"y\"\r\n", {{1, "x"}, {2, "y"}}},
        {"no line end at the end", "7,\"x\"", {{7, "x"}}},
        {"no closing quote at the end", "7,\"x", {{7, "x"}}},
        {"line without comma skipped", "\"nothing\"\r\n3,\"z\"\r\n", {{3, "z"}}},
        {"empty lines skipped", "\r\n\r\n\n4,\"w\"\n\n", {{4, "w"}}},
        {"negative flags wrap", "-1,\"n\"\r\n", {{0xFFFFFFFFu, "n"}}},
        {"no digits", "x,\"n\"\r\n", {{0, "n"}}},
        {"empty text", "5,\"\"\r\n", {{5, ""}}},
        {"comma in the text", "6,\"a,b\"\r\n", {{6, "a,b"}}},
        {"encoded quotes", "8,\"%22q%22\"\r\n", {{8, "\"q\""}}},
        {"a NUL ends a line", std::string("9,\"a", 4) + std::string(1, '\0') + "10,\"b\"", {{9, "a"}, {10, "b"}}},
        {"overlong line ends the file", "1,\"" + std::string(5000, 'x') + "\"\r\n2,\"y\"\r\n", {}},
    };
    for (const Row& row : rows) {
        writeFile(fileName, kPages[0] + "\r\n" + row.body);
        CAssertionNodeList rules(true);
        // The page key is returned even when no rule line could be read, as in the overlong case.
        EXPECT_EQ(LoadVetticFile(fileName, rules), kPages[0]) << row.what;
        EXPECT_EQ(RulesIn(rules), row.rules) << row.what;
    }
}

TEST_F(VetticFiles, SavingFailsWhenTheFileCannotBeCreated)
{
    const std::string fileName = VetticFileName(kPages[0], 0);
    // With a folder inside it, the path can neither be opened as a file nor removed as an empty
    // folder.
    fs::create_directories(fs::path(fileName) / "blocker");  // a folder in the file's place
    CAssertionNodeList rules(true);
    Fill(rules, RulesOfPage(0));
    EXPECT_EQ(SaveVetticFile(fileName, kPages[0], rules), 0);
    EXPECT_FALSE(fs::is_regular_file(fileName));
}

TEST_F(VetticFiles, FileNamesOutsideThePageRuleFoldersAreRefused)
{
    CAssertionNodeList rules(true);
    Fill(rules, RulesOfPage(0));
    const fs::path base = GetSiteInfoBaseFolder();
    const std::string vettic = GetVetticFolder();
    // These are, in order, a path outside the base folder, a step up with "..", a subfolder, a
    // Vettic folder that belongs to no site, a control character, a name of 300 letters and an
    // empty name.
    const std::string refused[] = {
        (m_env.root() / "elsewhere.000").string(),
        vettic + "/../escape.000",
        vettic + "/sub/deeper.000",
        (base / "Vettic" / "top.000").string(),
        vettic + "/bad\nname.000",
        vettic + "/" + std::string(300, 'x'),
        vettic + "/",
    };
    for (const std::string& name : refused) {
        EXPECT_EQ(SaveVetticFile(name, kPages[0], rules), 0) << name;
        // For the empty name this is the Vettic folder itself, so a refused save must not create
        // that folder either.
        EXPECT_FALSE(fs::exists(name)) << name;
        CAssertionNodeList loaded(true);
        EXPECT_EQ(LoadVetticFile(name, loaded), "") << name;
    }
    // This comes last because a successful save creates the folder that the loop expects to be
    // absent. Inside it any plain name will do, numbered or not.
    EXPECT_EQ(SaveVetticFile(vettic + "/any-name.txt", kPages[0], rules), 1);
}

TEST_F(VetticFiles, DeletingAllFilesKeepsSubfolders)
{
    SaveAllPages();
    fs::create_directories(GetVetticFolder() + "/keep");
    // The inner file shows that deletion does not descend into subfolders.
    writeFile(GetVetticFolder() + "/keep/inner", "i");
    EXPECT_EQ(DeleteAllVetticFiles(), 1);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(GetVetticFolder()))
        left.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified, but with one name expected the comparison
    // is still exact.
    EXPECT_EQ(left, (std::vector<std::string>{"keep"}));
    EXPECT_TRUE(fs::exists(GetVetticFolder() + "/keep/inner"));
}
