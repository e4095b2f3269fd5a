/*
 * Tests how checker modules are found, refused, loaded and called. The folder comes from the
 * machine setting or, failing that, from the data home; tests of that choice run in an
 * IsolatedEnvironment, while the others hand the loader a folder directly. Load returns a module
 * or null with an error text, and the tests look for the part of the text that tells one cause
 * from another.
 */
#include <gtest/gtest.h>

#include "CheckerModuleLoader.h"
#include "RuleTestHelpers.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace platform::registry;

const fs::path kModuleFolder = VARLO_TEST_CHECKER_DIR;
constexpr const char* kModuleName = "test_checker_module.so";

// An ASSERT that fails returns from this helper only, so the calling test goes on with the setting
// unwritten. Callers create their IsolatedEnvironment first.
void ConfigureFolder(const std::string& folder)
{
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::LocalMachine, CCheckerModuleLoader::kSettingsKey, Access::ReadWrite, key), Status::Ok);
    ASSERT_EQ(key->writeString(CCheckerModuleLoader::kFolderValueName, folder), Status::Ok);
}

std::unique_ptr<CAssertionNode> CustomRule(const std::string& target)
{
    return MakeRule("custom", CAssertionNode::kCustomRule | CAssertionNode::kMustBePresent,
                    CAssertionNode::kNotEvaluated, 0, target);
}

}  // namespace

TEST(CheckerModuleLoader, FolderComesFromTheMachineSettingOrTheDataHome)
{
    testsupport::IsolatedEnvironment environment;
    const fs::path dataHome = environment.root() / "data";
    // No setting has been written yet, so the folder falls back to the data home.
    EXPECT_EQ(CCheckerModuleLoader::ConfiguredFolder(), dataHome / "varlo" / "checkers");
    {
        // A relative data home is not valid: the one under HOME stands in.
        testsupport::ScopedEnv relative("XDG_DATA_HOME", "relative/data");
        // Both variables hold only within this block; the next check after it expects the earlier
        // data home again.
        testsupport::ScopedEnv home("HOME", (environment.root() / "home").string());
        EXPECT_EQ(CCheckerModuleLoader::ConfiguredFolder(), environment.root() / "home" / ".local" / "share" / "varlo" / "checkers");
    }
    // A setting that exists but is empty counts as none.
    ConfigureFolder("");
    EXPECT_EQ(CCheckerModuleLoader::ConfiguredFolder(), dataHome / "varlo" / "checkers");
    ConfigureFolder("/opt/site/checkers");
    EXPECT_EQ(CCheckerModuleLoader::ConfiguredFolder(), fs::path("/opt/site/checkers"));
    // A loader made without a folder takes the configured one.
    EXPECT_EQ(CCheckerModuleLoader().Folder(), fs::path("/opt/site/checkers"));
}

TEST(CheckerModuleLoader, LoadsAModuleOfTheConfiguredFolderAndCallsVerify)
{
    testsupport::IsolatedEnvironment environment;
    ConfigureFolder(kModuleFolder.string());
    const auto rule = CustomRule(kModuleName);
    std::string error = "left over";
    // The loader is a temporary that is gone after this statement; the module must stay usable
    // without it.
    const std::unique_ptr<CCheckerModule> module = CCheckerModuleLoader().Load(rule->m_sTarget, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(module->Path(), kModuleFolder / kModuleName);

    // The test module accepts a page whose text holds its URL, answering 100 plus the agent.
    struct Case {
        const char* url;
        const char* page;
        std::int32_t agent;
        int result;
    };
    // With agent 5 a page that holds the URL gives 100 + 5 = 105, and a page without it gives 0,
    // whatever the agent. A null URL acts as an empty text, so agent 2 gives 102.
    const Case cases[] = {
        {"http://site/a.htm", "<a href=\"http://site/a.htm\">", 0, 100},
        {"http://site/a.htm", "<a href=\"http://site/a.htm\">", 5, 105},
        {"http://site/a.htm", "<p>nothing here</p>", 5, 0},
        {"http://site/a.htm", nullptr, 3, 0},  // no page text: an empty text
        {nullptr, "any page", 2, 102},         // the empty URL is in every text
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so null texts get a name of their
        // own.
        SCOPED_TRACE(std::string(c.url ? c.url : "<null>") + " / " + (c.page ? c.page : "<null>"));
        EXPECT_EQ(module->Verify(c.url, c.page, c.agent), c.result);
    }
}

TEST(CheckerModuleLoader, RefusesAnythingButABareFileName)
{
    const CCheckerModuleLoader loader(kModuleFolder);
    const std::string realModule = (kModuleFolder / kModuleName).string();
    // Many of these would lead to the real module if the path were simply joined, so a null result
    // alone would not be luck. Two dots are refused even inside a name without a separator. The
    // last target is given with length 5 for the NUL and ".txt"; a system call that stops at the
    // NUL would see the valid module name.
    const std::string targets[] = {
        "",
        realModule,  // an absolute path, even to a module of the folder
        "./" + std::string(kModuleName),
        "sub/" + std::string(kModuleName),
        "..",
        "../test_checker_modules/" + std::string(kModuleName),
        "..\\" + std::string(kModuleName),
        "sub\\" + std::string(kModuleName),
        "test_checker_module..so",
        "http://example.com/" + std::string(kModuleName),
        "file:" + std::string(kModuleName),
        "C:" + std::string(kModuleName),
        std::string(kModuleName) + std::string("\0.txt", 5),
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(CCheckerModuleLoader::RefusalReason(target).empty());
        const auto rule = CustomRule(target);
        std::string error;
        EXPECT_EQ(loader.Load(rule->m_sTarget, &error), nullptr);
        // The word tells a refusal of the name from a failed attempt to load the file.
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
    }
    // An empty reason means the name is accepted.
    EXPECT_EQ(CCheckerModuleLoader::RefusalReason(kModuleName), "");
}

TEST(CheckerModuleLoader, ReportsModulesThatCannotBeUsed)
{
    const CCheckerModuleLoader loader(kModuleFolder);
    struct Case {
        const char* name;
        const char* message;
    };
    // The cases fail at different steps: the first file does not exist, while the second loads but
    // lacks the function. Each message must also name the module.
    const Case cases[] = {
        {"missing_checker.so", "could not be loaded"},
        {"test_checker_module_without_verify.so", "exports no \"Verify\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(loader.Load(c.name, &error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }

    // A loader without a folder loads nothing.
    std::string error;
    // An empty folder given explicitly is not replaced by the configured one, unlike with the
    // default constructor.
    EXPECT_EQ(CCheckerModuleLoader(fs::path()).Load(kModuleName, &error), nullptr);
    EXPECT_NE(error.find("no checker folder"), std::string::npos) << error;
}
