/*
 * Checks how other programs are found through the registry: AS/400 transfer tools, a virus
 * scanner, and the editor for a file type. Each test sets up its own environment first, writes the
 * registry values that an installed program would leave, and compares the commands or paths
 * derived from them. The AS/400 getters report what the last InitAs400TransferPrograms call found,
 * so that call is repeated after every registry change.
 */
#include <gtest/gtest.h>

#include "HelperSwitches.h"
#include "OutsidePrograms.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// Creates the key if needed; an empty name stands for the key's default value. ASSERT requires a
// void function and leaves only this helper, so the calling test goes on after a failure.
void WriteValue(Root root, const std::string& path, const std::string& name, const std::string& value)
{
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(root, path, Access::ReadWrite, key), Status::Ok) << path;
    ASSERT_EQ(key->writeString(name, value), Status::Ok) << path;
}

}  // namespace

TEST(OutsidePrograms, As400ProgramsLieBesideTheRegisteredOpenCommand)
{
    testsupport::IsolatedEnvironment env;
    InitAs400TransferPrograms();
    EXPECT_EQ(GetAs400OpenCommand(), "");
    EXPECT_EQ(GetAs400DownloadProgram(), "");

    WriteValue(Root::LocalMachine, "Software\\Classes\\AS/400 DataBase Member\\Shell\\Open\\Command", "",
               "\"/opt/client access/cwbtf.exe\" \"%1\"");
    InitAs400TransferPrograms();
    EXPECT_EQ(GetAs400OpenCommand(), "\"/opt/client access/cwbtf.exe");
    // The open command's folder, with its leading quote, is joined to the other program's name,
    // and a closing quote is added. The quotes matter because the folder name contains a blank.
    EXPECT_EQ(GetAs400DownloadProgram(), "\"/opt/client access/rtopcb.exe\"");
    EXPECT_EQ(GetAs400UploadProgram(), "\"/opt/client access/rfrompcb.exe\"");

    // A command without a folder gives no transfer programs.
    WriteValue(Root::CurrentUser, "Software\\Classes\\AS/400 DataBase Member\\Shell\\Open\\Command", "", "cwbtf %1");
    // The machine's entry still exists, so this also shows that the user's entry goes first.
    InitAs400TransferPrograms();
    EXPECT_EQ(GetAs400OpenCommand(), "cwbtf %1");
    EXPECT_EQ(GetAs400DownloadProgram(), "");
    EXPECT_EQ(GetAs400UploadProgram(), "");
}

TEST(OutsidePrograms, VirusScannerIsFoundOnlyWhereItsProgramExists)
{
    testsupport::IsolatedEnvironment env;
    DetectWindowsNT();
    std::string scanner = "stale";
    EXPECT_EQ(FindVirusScanner(scanner), 0);
    EXPECT_EQ(scanner, "");

    const std::string folder = (env.root() / "scanner").string();
    WriteValue(Root::LocalMachine, "Software\\McAfee\\VirusScan", "DAT", folder);
    // The registered folder does not exist yet, and the registry entry alone is not enough.
    EXPECT_EQ(FindVirusScanner(scanner), 0);
    std::filesystem::create_directories(folder);
    testsupport::writeFile(env.root() / "scanner" / "Scan32.exe", "program");
    EXPECT_EQ(FindVirusScanner(scanner), 1);  // no version block: an older version
    EXPECT_EQ(scanner, folder + "/Scan32.exe");

    std::uint16_t first = 1;
    std::uint16_t second = 1;
    // The text file has no version data, so reading fails; both codes were preset to 1 to show
    // that failure sets them to zero.
    EXPECT_FALSE(ReadProductVersionCode(scanner, first, second));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
}

TEST(OutsidePrograms, EditorCommandIsTheFileTypesEditOrOpenCommand)
{
    testsupport::IsolatedEnvironment env;
    // The extension leads to the type name htmlfile, and the commands are stored under that name.
    WriteValue(Root::LocalMachine, "Software\\Classes\\.htm", "", "htmlfile");
    WriteValue(Root::LocalMachine, "Software\\Classes\\htmlfile\\shell\\open\\command", "", "/usr/bin/viewer %1");
    WriteValue(Root::LocalMachine, "Software\\Classes\\htmlfile\\shell\\edit\\command", "", "/usr/bin/editor -e %1");

    struct Row {
        bool preferEdit;
        std::string program;
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        {true, "/usr/bin/editor", {"-e", "/site/my page.htm"}},
        {false, "/usr/bin/viewer", {"/site/my page.htm"}},
    };
    for (const Row& row : rows) {
        std::string program;
        // The vector works both ways: it brings the file and returns the full argument list. The
        // path takes the place of %1 after "-e" and stays one argument despite its blank.
        std::vector<std::string> arguments{"/site/my page.htm"};
        EXPECT_EQ(FindEditorCommand(".htm", program, arguments, row.preferEdit), 1);
        EXPECT_EQ(program, row.program);
        EXPECT_EQ(arguments, row.arguments);
    }
    std::string program;
    std::vector<std::string> arguments;
    EXPECT_EQ(FindEditorCommand(".unknown", program, arguments, true), 0);
}
