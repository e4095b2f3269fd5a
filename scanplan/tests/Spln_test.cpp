// The component: its registration and loading through the class registry, and the class
// Spln around the sheet: the end values and when the caller's text is replaced.

#include "ClassKeyValue.h"
#include "ScanplanDialogHost.h"
#include "ScanplanLib.h"
#include "ScanplanSheet.h"
#include "Spln.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using testsupport::ClassKeyValue;

// Stands in for the window toolkit's host: what the sheet was opened with, and an end value
// after acting on the sheet as the user would.
class ScriptedHost : public IScanplanDialogHost {
public:
    // A test must set this before the sheet is run, because calling an empty std::function throws.
    std::function<int(CScanplanSheet&)> act;
    // The count lets a test prove that a call ended before the host was asked for a window.
    int runs = 0;
    int RunSheet(CScanplanSheet& sheet) override
    {
        ++runs;
        return act(sheet);
    }
};

// Each test has a scripted host of its own in the place where CSpln looks for one. Tests steer a
// call through host->act, whose result becomes the end value the caller sees.
class SplnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_shared<ScriptedHost>();
        SetScanplanDialogHost(host);
    }
    // The host is set by a free function and outlives the fixture, so it is taken out again to
    // keep one test's script from answering another test's call.
    void TearDown() override { SetScanplanDialogHost(nullptr); }

    // Saves as OK and Start do, then answers the end value.
    static int SaveAnd(CScanplanSheet& sheet, int end)
    {
        int failed = 0;
        // The save must happen inside the host's run: the text handed back to the caller is the
        // one the sheet holds after saving.
        EXPECT_TRUE(sheet.Save(failed).ok);
        return end;
    }

    testsupport::IsolatedEnvironment environment;
    std::shared_ptr<ScriptedHost> host;
    // The text has no envelope, so a replaced text, which starts with scan_parameters_dialog, can
    // be told from an untouched one.
    const std::string input = "<startup_parameters><start_URI>http://example.com/</start_URI></startup_parameters>";
};

TEST_F(SplnTest, OkAndStartHandBackTheEnvelopeCancelAndFailuresLeaveTheTextAlone)
{
    // End values 1 and 10 replace the caller's text, 2 and -1 do not. The method returns S_OK for
    // all four, so a caller must look at the end value to learn how the dialog ended.
    const struct {
        int end;
        bool replaced;
    } rows[] = {{1, true}, {10, true}, {2, false}, {-1, false}};
    for (const auto& row : rows) {
        host->act = [&](CScanplanSheet& sheet) { return row.replaced ? SaveAnd(sheet, row.end) : row.end; };
        CSpln spln;
        BSTR text = input;
        int end = 0;
        EXPECT_EQ(spln.GetScanPlans(0, &text, &end), S_OK);
        EXPECT_EQ(end, row.end);
        if (row.replaced)
            EXPECT_EQ(text.rfind("<scan_parameters_dialog>", 0), 0u) << text;
        else
            EXPECT_EQ(text, input);
    }
}

TEST_F(SplnTest, TheFlagsAndTheSelectedPageReachTheSheet)
{
    int flags = 0;
    std::string selected, applicationName;
    // The values are copied out while the host runs, as the sheet exists only during the call. The
    // end value 2 leaves the text alone, so the second call starts from the same input.
    host->act = [&](CScanplanSheet& sheet) {
        flags = sheet.State().flags;
        selected = sheet.State().selectedPage;
        applicationName = sheet.State().applicationName;
        return 2;
    };
    CSpln spln;
    BSTR text = input, page = "docs/index.html";
    int end = 0;
    EXPECT_EQ(spln.GetScanPlans2(0x14, &text, &end, &page), S_OK);
    EXPECT_EQ(flags, 0x14);
    EXPECT_EQ(selected, "docs/index.html");
    EXPECT_EQ(applicationName, "Morvane Hollisk");
    EXPECT_EQ(page, "docs/index.html");
    // The same object is used again through the shorter method. The other application name and the
    // empty page show that nothing is left over from the call before.
    EXPECT_EQ(spln.GetScanPlans(0, &text, &end), S_OK);
    EXPECT_EQ(applicationName, "VARLO Tessarine");
    EXPECT_EQ(selected, "");
}

TEST_F(SplnTest, AnUnreadableTextEndsWithThreeBeforeAnyWindowAndNoHostWithMinusOne)
{
    // This host would answer 1, so the 3 below can only come from the component itself.
    host->act = [](CScanplanSheet&) { return 1; };
    CSpln spln;
    BSTR text = "<scan_parameters_dialog><SPLN>";
    int end = 0;
    EXPECT_EQ(spln.GetScanPlans(0, &text, &end), S_OK);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(text, "<scan_parameters_dialog><SPLN>");
    // The text is parsed before the host is called, so an unreadable one never leads to a window.
    EXPECT_EQ(host->runs, 0);

    // From here there is no host. A readable text then ends with -1 and comes back unchanged,
    // still with S_OK.
    SetScanplanDialogHost(nullptr);
    text = input;
    EXPECT_EQ(spln.GetScanPlans(0, &text, &end), S_OK);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(text, input);
    // Missing pointers are errors of the call and are reported in the return value, ahead of the
    // answer for a missing host, which is still absent here.
    EXPECT_EQ(spln.GetScanPlans(0, nullptr, &end), E_POINTER);
    EXPECT_EQ(spln.GetScanPlans(0, &text, nullptr), E_POINTER);
}

TEST_F(SplnTest, AnExceptionInTheCallIsUnexpectedAndTheTextStays)
{
    // An exception must not leave a COM method, whose callers know only result codes. It is turned
    // into E_UNEXPECTED.
    host->act = [](CScanplanSheet&) -> int { throw std::runtime_error("broken"); };
    CSpln spln;
    BSTR text = input;
    int end = 0;
    EXPECT_EQ(spln.GetScanPlans(0, &text, &end), E_UNEXPECTED);
    EXPECT_EQ(text, input);
}

TEST_F(SplnTest, RegistrationWritesTheClassKeysAndTheLoadedLibraryAnswersNoWindowInAConsoleProcess)
{
    // Everything below reads the keys written here, so the test stops at once if registration
    // fails.
    ASSERT_EQ(platform::com::RegisterInprocServer(SCANPLAN_LIBRARY), S_OK);
    // The registered path is absolute with links resolved, so the expected one is brought to the
    // same form before comparing.
    const std::string library = std::filesystem::canonical(SCANPLAN_LIBRARY).string();
    const std::string clsid = "CLSID\\{3BCFB4DB-8B58-452F-ADB3-CF53666CACFE}";
    // An empty name stands for the default value of a key. The Programmable row expects an empty
    // value, which differs from an absent key, since ClassKeyValue answers "(missing)" for that.
    const struct {
        std::string path;
        const char* name;
        std::string value;
    } rows[] = {
        {"Scanplan.Spln.1", "", "Spln Class"},
        {"Scanplan.Spln.1\\CLSID", "", scanplan::CLSID_Spln},
        {"Scanplan.Spln", "", "Spln Class"},
        {"Scanplan.Spln\\CLSID", "", scanplan::CLSID_Spln},
        {"Scanplan.Spln\\CurVer", "", "Scanplan.Spln.1"},
        {clsid, "", "Spln Class"},
        {clsid + "\\ProgID", "", "Scanplan.Spln.1"},
        {clsid + "\\VersionIndependentProgID", "", "Scanplan.Spln"},
        {clsid + "\\Programmable", "", ""},
        {clsid + "\\InprocServer32", "", library},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\TypeLib", "", scanplan::kLibraryId},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ClassKeyValue(row.path, row.name), row.value) << row.path << " " << row.name;

    void* object = nullptr;
    // Creating the object by its version-independent name uses the keys just checked, from the
    // name to the class and on to the library's path.
    ASSERT_EQ(platform::com::CoCreateInstance(scanplan::kSplnVersionIndependentProgId, scanplan::IID_ISpln, &object),
              S_OK);
    auto spln = ComPtr<ISpln>::Adopt(static_cast<ISpln*>(object));
    BSTR text = input;
    int end = 0;
    EXPECT_EQ(spln->GetScanPlans(0, &text, &end), S_OK);
    // No script is set in this test, and running the host without one would throw. S_OK with -1
    // shows that the loaded library ended the call without it.
    EXPECT_EQ(end, -1);
    EXPECT_EQ(text, input);
    // The object's code lives in the library, so the last reference is given up before the library
    // is unregistered.
    spln.Reset();

    ASSERT_EQ(platform::com::UnregisterInprocServer(SCANPLAN_LIBRARY), S_OK);
    EXPECT_EQ(ClassKeyValue(clsid + "\\InprocServer32"), "(missing)");
}

}  // namespace
