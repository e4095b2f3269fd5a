// Where the controller finds the desktop program and the report templates: the test tool's
// installation folder from the machine store first, else beside the controller.

#include "DesktopLocation.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace platform::registry;

TEST(DesktopLocationTest, TheToolsInstallDirectoryComesFirst)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    const fs::path controller = dir / "bin";
    const fs::path tool = dir / "tool";
    struct Case {
        const char* name;
        bool toolValue;      // the Install Directory value is set
        bool toolDesktop;    // the tool's folder holds the desktop program
        bool toolTemplate;   // ... and a Template folder
        bool ourDesktop;     // the controller's folder holds it
        fs::path desktop;
        fs::path templates;
    } cases[] = {
        {"no tool", false, false, false, true, controller / "varlo-desktop", controller / "template"},
        {"tool with both", true, true, true, true, tool / "varlo-desktop", tool / "Template"},
        {"tool without desktop", true, false, true, true, controller / "varlo-desktop", tool / "Template"},
        {"tool without templates", true, true, false, false, tool / "varlo-desktop", controller / "template"},
        {"no desktop anywhere", true, false, false, false, {}, controller / "template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(controller);
        fs::remove_all(tool);
        fs::create_directories(controller);
        fs::create_directories(tool);
        if (c.ourDesktop)
            testsupport::writeFile(controller / "varlo-desktop", "");
        if (c.toolDesktop)
            testsupport::writeFile(tool / "varlo-desktop", "");
        if (c.toolTemplate)
            fs::create_directories(tool / "Template");
        Key::deleteTree(Root::LocalMachine, kTestToolKey);
        if (c.toolValue) {
            std::unique_ptr<Key> key;
            ASSERT_EQ(Key::create(Root::LocalMachine, kTestToolKey, Access::ReadWrite, key), Status::Ok);
            ASSERT_EQ(key->writeString(kTestToolFolderValue, tool.string()), Status::Ok);
        }
        EXPECT_EQ(GetTestToolFolder(), c.toolValue ? tool.string() : "");
        const DesktopLocation location = FindDesktop(controller);
        EXPECT_EQ(location.desktopProgram, c.desktop);
        EXPECT_EQ(location.templateFolder, c.templates);
    }

    // A value that is not text names no folder.
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::LocalMachine, kTestToolKey, Access::ReadWrite, key), Status::Ok);
    ASSERT_EQ(key->writeDword(kTestToolFolderValue, 7), Status::Ok);
    EXPECT_EQ(GetTestToolFolder(), "");
}

}  // namespace
