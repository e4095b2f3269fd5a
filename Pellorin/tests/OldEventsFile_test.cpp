// The older product's events brought as a registry export: files in both encodings with an
// analysis (a version-4 settings block) and a comparison (two blocks of the later layout)
// become events with the converted scan settings, and the desktop program gets the sites'
// profile keys; a malformed file is refused with its line and changes nothing.

#include "EventFolders.h"
#include "EventStore.h"
#include "MonitorSettings.h"
#include "OldEventBlock.h"
#include "ProfileSection.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "process/ChildProgram.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Puts a backslash before each backslash and quote, as a quoted value in a registry export needs:
// C:\maps becomes C:\\maps, and the quotes around home in the sample name become \" so that they
// do not end the value.
std::string RegQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// hex:.. with the lines continued as the registry editor writes them.
std::string RegHex(const std::vector<std::uint8_t>& bytes)
{
    std::string text = "hex:";
    // A comma follows each byte but the last. After the 24th, 48th and so on it is followed by a
    // backslash, a line break and two spaces, so a long block spans several lines of the file
    // while remaining one value.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", bytes[i]);
        text += byte;
        if (i + 1 < bytes.size())
            text += (i % 24 == 23) ? ",\\\r\n  " : ",";
    }
    return text;
}

// The record is written in the plain form, whose fields are split at commas, so the names and
// sites passed in must hold none.
std::string OldEventText(std::uint32_t id, int type, const std::string& name, const std::string& site,
                         const std::string& site2)
{
    COldScheduleInfo record;
    record.m_dwEventId = id;
    record.m_nEventType = type;
    record.m_strName = name;
    record.m_strSite = site;
    record.m_strSite2 = site2;
    std::string text;
    EventTextWriter writer(text, EventTextForm::Plain);
    record.FormatFields(writer, EventPasswordKey());
    return text;
}

// The line break is part of the constant, so a value can be appended directly and stands on the
// next line.
const std::string kOldEventsKeyLine = "[HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Scheduling Information]\r\n";

// A registry export of the older product's key with an analysis and a comparison.
std::string OldEventsExport(const std::string& header)
{
    const std::string& key = kOldEventsKeyLine;
    return header + "\r\n\r\n" + key +
           "\"Task0000\"=" + RegQuoted(OldEventText(0x41, kEventAnalyzeSite, "Old \"home\" scan", "http://old.example/", "")) +
           "\r\n\"Task0000-0\"=" + RegHex(eventtest::oldBlock(4)) +
           "\r\n\"Task0001\"=" +
           RegQuoted(OldEventText(0x42, kEventCompareSites, "Old compare", "C:\\maps\\a.vts", "C:\\maps\\b.vts")) +
           "\r\n\"Task0001-0\"=" + RegHex(eventtest::oldBlock(6)) + "\r\n\"Task0001-1\"=" + RegHex(eventtest::oldBlock(6)) +
           "\r\n\r\n";
}

// Writes the byte order mark FF FE and then each character as its byte and a zero, so A becomes 41
// 00. This is right for ASCII only; a byte above 127 would come out as a different character.
std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Gives each test its own environment and an empty event list. A test writes a file below the
// environment's root, imports it in a child process or by a direct call, and then reads the store
// back in this process.
class OldEventsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitEventsFolder());
        g_eventList.clear();
    }
    // The list is global, so events loaded by one test would otherwise still be there for the
    // next.
    void TearDown() override { g_eventList.clear(); }

    // Runs varlo-monitor -importold:FILE; its exit code and output.
    int RunImport(const fs::path& file, std::string& output)
    {
        const fs::path out = m_env.root() / "import.out";
        platform::process::ChildProgram program;
        // The program, the file and the output path go in as $0, $1 and $2 and are quoted in the
        // script, so a path with a space such as "old events.reg" stays one argument. With exec
        // the program takes the shell's place, and the status waited for is its own.
        EXPECT_EQ(program.start({"/bin/sh", "-c",
                                 "exec \"$0\" \"-importold:$1\" >\"$2\" 2>&1", VARLO_MONITOR_PROGRAM, file.string(), out.string()}),
                  0);
        const std::optional<int> status = program.waitFor(120s);
        output = fs::exists(out) ? testsupport::readFile(out) : std::string();
        // A missing status or an end by a signal gives -1, which is neither of the exit codes the
        // tests expect, 0 and 2.
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
    // Checks the store, the converted blocks and the site's profile key after an import of
    // OldEventsExport. The ASSERT macros leave only this helper, not the calling test.
    void ExpectImported()
    {
        // Emptied first, so that what is checked comes from the store and not from an import made
        // in this same process.
        g_eventList.clear();
        ASSERT_EQ(LoadTasks(), 2u);
        // Front and back rely on the events keeping the order of the file, Task0000 before
        // Task0001.
        const CScheduleInfo& analysis = *g_eventList.front();
        const CScheduleInfo& compare = *g_eventList.back();
        EXPECT_EQ(analysis.m_strName, "Old \"home\" scan");
        EXPECT_EQ(analysis.m_dwEventId, 0x41u);
        EXPECT_EQ(compare.m_strName, "Old compare");
        EXPECT_EQ(compare.m_nEventType, kEventCompareSites);
        CStartupParms parms;
        ASSERT_EQ(analysis.m_siteSettings.LoadSettings(parms), BlockLoad::Loaded);
        EXPECT_EQ(parms.m_sStartURI, "http://old.example/");
        // The two layouts of oldBlock carry different limits, 1234 and 777, so a block read by the
        // wrong layout shows up here.
        EXPECT_EQ(parms.m_nLevelLimit, 1234) << "the version-4 layout";
        EXPECT_EQ(parms.m_nThreads, 4);
        for (const CEventSite* site : {&compare.m_siteSettings, &compare.m_siteSettings2}) {
            CStartupParms compared;
            ASSERT_EQ(site->LoadSettings(compared), BlockLoad::Loaded);
            EXPECT_EQ(compared.m_nLevelLimit, 777) << "the later layout";
            EXPECT_EQ(compared.m_nThreads, 4);
        }
        // The section is worked out from the converted settings themselves, so this also checks
        // that the import wrote the profile key under the name a reader would look for.
        const std::string section = CStartupParms::SiteSectionOf(parms.m_sStartURI, parms.m_nHomePageType);
        ASSERT_TRUE(ProfileSection::ForReading(section).IsOpen()) << section;
        CStartupParms known;
        known.LoadFromRegistry(section);
        EXPECT_EQ(known.m_nThreads, 4);
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so the folder and
    // the store are used only while it exists.
    testsupport::IsolatedEnvironment m_env;
};

TEST_F(OldEventsFile, AnExportInEitherEncodingBecomesEventsAndSiteKeys)
{
    // Version 5 in UTF-16, through the program as a user runs it.
    const fs::path wide = m_env.root() / "old events.reg";
    testsupport::writeFile(wide, Utf16(OldEventsExport("Windows Registry Editor Version 5.00")));
    std::string output;
    EXPECT_EQ(RunImport(wide, output), 0) << output;
    EXPECT_NE(output.find("Took over 2 event(s)"), std::string::npos) << output;
    ExpectImported();
}

// Calls the import directly, without the program, and with single-byte text under the older
// header. The returned count is compared as an optional, so a refusal fails the test and prints
// the problem.
TEST_F(OldEventsFile, AnOlderRegeditFileIsTakenOverThroughTheStore)
{
    const fs::path narrow = m_env.root() / "old.reg";
    testsupport::writeFile(narrow, OldEventsExport("REGEDIT4"));
    std::string problem;
    EXPECT_EQ(ImportOldEventsFile(narrow.string(), problem), std::optional<std::size_t>(2)) << problem;
    ExpectImported();
}

TEST_F(OldEventsFile, AMalformedFileIsRefusedWithItsLineAndChangesNothing)
{
    std::string text = OldEventsExport("REGEDIT4");
    // The analysis's block begins on line 5 and goes on over the next lines; a bad byte in
    // its second line is reported with the value's line.
    const std::size_t second = text.find(",\\\r\n  ") + 6;
    text.replace(second, 2, "x1");
    const fs::path bad = m_env.root() / "bad.reg";
    testsupport::writeFile(bad, text);
    std::string output;
    EXPECT_EQ(RunImport(bad, output), 2);
    EXPECT_NE(output.find("was not taken: line 5: \"x1\" is no hexadecimal byte"), std::string::npos) << output;

    const fs::path machine = m_env.root() / "machine.reg";
    testsupport::writeFile(machine, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\VARLO]\r\n");
    EXPECT_EQ(RunImport(machine, output), 2);
    EXPECT_NE(output.find("line 3: the root HKEY_LOCAL_MACHINE is refused"), std::string::npos) << output;

    using namespace platform::registry;
    std::unique_ptr<Key> key;
    // Neither the older key nor the new events key may exist afterwards, so a refusal must come
    // before anything is written, although the first value of the bad file was well formed.
    EXPECT_EQ(Key::open(Root::CurrentUser, kOldEventsKey, Access::Read, key), Status::NotFound);
    EXPECT_EQ(Key::open(Root::CurrentUser, kEventsKey, Access::Read, key), Status::NotFound);
    EXPECT_EQ(LoadTasks(), 0u);
}

// What the user has before an import: a desktop setting, the mail preferences and an event.
class OldEventsFileOverSettings : public OldEventsFile {
protected:
    void SetUp() override
    {
        // The base class goes first: it sets up the events folder and empties the list before an
        // event is saved here.
        OldEventsFile::SetUp();
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::CurrentUser, kDesktopSettings,
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        ASSERT_EQ(key->writeString("Kept", "desktop"), platform::registry::Status::Ok);
        ASSERT_TRUE(WriteMonitorProfileString(kMailPrefsSection, "SMTPServer", "mail.example.test"));
        g_eventList.push_back(std::make_unique<CScheduleInfo>());
        g_eventList.back()->m_strName = "mine";
        ASSERT_TRUE(SaveTasks());
        // From here on the event "mine" exists only in the store, so finding it later proves that
        // it was kept there.
        g_eventList.clear();
    }
    // Reads both settings afresh in this process, after the import ran in another one.
    void ExpectSettingsKept()
    {
        std::unique_ptr<platform::registry::Key> key;
        std::string text;
        ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::CurrentUser, kDesktopSettings,
                                                platform::registry::Access::Read, key),
                  platform::registry::Status::Ok);
        EXPECT_EQ(key->readString("Kept", text), platform::registry::Status::Ok);
        EXPECT_EQ(text, "desktop");
        EXPECT_EQ(MonitorProfileString(kMailPrefsSection, "SMTPServer", ""), "mail.example.test");
    }
    // Returns the names in the order LoadTasks gives them, which lets the tests check the order of
    // the events as well as their number.
    std::vector<std::string> StoredNames()
    {
        g_eventList.clear();
        LoadTasks();
        std::vector<std::string> names;
        for (const auto& event : g_eventList)
            names.push_back(event->m_strName);
        return names;
    }

    static constexpr const char* kDesktopSettings = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings";
};

TEST_F(OldEventsFileOverSettings, DeletionsAndKeysOutsideTheOlderEventsKeyAreRefusedByLineAndChangeNothing)
{
    const std::string head = "REGEDIT4\r\n\r\n";
    // A well-formed event. Where a case puts it ahead of the refused line, the event must not be
    // stored either, so the file is taken whole or not at all.
    const std::string task =
        "\"Task0000\"=" + RegQuoted(OldEventText(0x41, kEventCheckServer, "old", "http://old.example/", "")) + "\r\n";
    // The problem is only the beginning of the expected message; it is looked for directly after
    // "was not taken: ".
    const struct {
        const char* what;
        std::string text;
        std::string problem;
    } cases[] = {
        {"the maker's whole key deleted", head + "[-HKEY_CURRENT_USER\\Software\\Varlo Software Inc.]\r\n",
         "line 3: the key deletion"},
        {"the older events' key deleted after its events",
         head + kOldEventsKeyLine + task + "[-HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Scheduling Information]\r\n",
         "line 5: the key deletion"},
        {"an event value deleted", head + kOldEventsKeyLine + task + "\"Task0001\"=-\r\n", "line 5: the value deletion"},
        {"the desktop's settings changed",
         head + kOldEventsKeyLine + task + "[HKEY_CURRENT_USER\\Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings]\r\n\"Kept\"=\"changed\"\r\n",
         "line 5: the key \"HKEY_CURRENT_USER\\Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings\" is outside"},
        {"the monitor's new events written directly",
         head + "[HKEY_CURRENT_USER\\Software\\Varlo Software Inc.\\VARLO Pellorin\\6.0\\Scheduling Information]\r\n" + task,
         "line 3: the key"},
        {"another key of the older product", head + "[HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Settings]\r\n\"x\"=\"y\"\r\n",
         "line 3: the key"},
        {"a key below the older events' key",
         head + kOldEventsKeyLine + task + "[HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Scheduling Information\\More]\r\n",
         "line 5: the key \"HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Scheduling Information\\More\" is not"},
        {"an event that is a number", head + kOldEventsKeyLine + "\"Task0000\"=dword:00000001\r\n",
         "line 4: the event Task0000 is not a text"},
    };
    // The cases run one after another in the same environment, so something left behind by one
    // would also show in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = m_env.root() / "hostile.reg";
        testsupport::writeFile(file, c.text);
        std::string output;
        EXPECT_EQ(RunImport(file, output), 2) << output;
        EXPECT_NE(output.find("was not taken: " + c.problem), std::string::npos) << output;
        EXPECT_EQ(output.find("Took over"), std::string::npos) << output;
        ExpectSettingsKept();
        EXPECT_EQ(StoredNames(), std::vector<std::string>{"mine"});
        std::unique_ptr<platform::registry::Key> key;
        EXPECT_EQ(platform::registry::Key::open(platform::registry::Root::CurrentUser, kOldEventsKey,
                                                platform::registry::Access::Read, key),
                  platform::registry::Status::NotFound);
    }
}

TEST_F(OldEventsFileOverSettings, EachImportAddsTheEventsOfItsFileToTheStoredOnes)
{
    const fs::path first = m_env.root() / "first.reg";
    testsupport::writeFile(first, OldEventsExport("REGEDIT4"));
    std::string output;
    EXPECT_EQ(RunImport(first, output), 0) << output;
    EXPECT_NE(output.find("Took over 2 event(s)"), std::string::npos) << output;
    // The event stored before comes first, then those of the file in the file's order.
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"mine", "Old \"home\" scan", "Old compare"}));

    // A second file of one event adds that event only.
    const fs::path second = m_env.root() / "second.reg";
    // The value is again named Task0000, like the analysis of the first file. That event must
    // stay, so the value name in a file does not decide which stored event is meant.
    testsupport::writeFile(second, "REGEDIT4\r\n\r\n" + kOldEventsKeyLine + "\"Task0000\"=" +
                                       RegQuoted(OldEventText(0x43, kEventCheckServer, "later", "http://later.example/", "")) +
                                       "\r\n");
    EXPECT_EQ(RunImport(second, output), 0) << output;
    EXPECT_NE(output.find("Took over 1 event(s)"), std::string::npos) << output;
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"mine", "Old \"home\" scan", "Old compare", "later"}));
    ExpectSettingsKept();
}

}  // namespace
