// The reporter object without an engine, and the component as a client loads it through
// the class registry: registration keys, the interfaces of one object, the module's lock.

#include "Realm.h"
#include "Reporter.h"
#include "ReportDumpData.h"
#include "StartupParms.h"
#include "ReportCatalogue.h"
#include "VaReporterLib.h"

#include "PrivateProfile.h"
#include "TestEnvironment.h"
#include "ClassKeyValue.h"
#include "com/ClassRegistry.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

namespace {

using platform::profile::GetPrivateProfileInt;
using platform::profile::WritePrivateProfileString;

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// Tests the reporter at two levels: built directly with no scanning object set, and created
// through the class registry from the component library. The direct tests pin down which calls
// fail without an engine, which still answer, and which report is current at the start. The
// fixture's one member is the environment, which gtest builds anew for each test and which
// outlives the reporters made in the test body. The dump test needs no fixture, since it works on
// a parameters object alone. The registry test depends on its order: register, create, release
// every object, then unregister.
class UnboundReporter : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

// Records what the command handler does with a menu item.
struct MenuItem final : ICommandState {
    void SetCheck(bool checked) override { check = checked ? 1 : 0; }
    void Enable(bool enabled) override { enable = enabled ? 1 : 0; }
    // -1 means the setter was not called, which tells an item set to unchecked (0) from one whose
    // check was left alone.
    int check = -1;
    int enable = -1;
};

TEST_F(UnboundReporter, RowAndColumnOperationsFailWithoutAnEngine)
{
    CReporter reporter;
    // Filled beforehand, so that finding it empty afterwards proves the failing call cleared it.
    std::vector<std::string> titles {"old"};
    std::vector<std::int32_t> aligns;
    std::vector<std::int32_t> required;
    EXPECT_EQ(reporter.Fields(titles, aligns, required), E_FAIL);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(reporter.SelectReport(3), E_FAIL);
    EXPECT_EQ(reporter.SelectReport2(23, 24, 0, "", 2), E_FAIL);
    EXPECT_EQ(reporter.SortAndFilter(0, 1, "x", 1), E_FAIL);
    EXPECT_EQ(reporter.EnumReset(), E_FAIL);
    EXPECT_EQ(reporter.EnumResetTo(2), E_FAIL);
    // One row is put in first: a failed EnumNext has to empty the vector, or a caller could take
    // stale rows for results.
    std::vector<ReporterRow> rows(1);
    EXPECT_EQ(reporter.EnumNext(10, rows), E_FAIL);
    EXPECT_TRUE(rows.empty());
    // Starts at a value other than -1, so the check shows that the failure path writes the count.
    int count = 7;
    EXPECT_EQ(reporter.NumberOfItemsInReport(count), E_FAIL);
    EXPECT_EQ(count, -1);
    std::int32_t index = 0;
    EXPECT_EQ(reporter.SearchReport("file:///a", index), E_FAIL);
    std::vector<std::string> list;
    std::vector<std::string> more;
    std::vector<std::string> states;
    std::vector<std::string> sources;
    EXPECT_EQ(reporter.EnumResetList(), E_FAIL);
    EXPECT_EQ(reporter.GetListFromNextNode(1, list), E_FAIL);
    EXPECT_EQ(reporter.GetAnchoredListFromNextNode(1, list, more, states, sources), E_FAIL);
    EXPECT_EQ(reporter.GetMetaDataListFromNextNode(list, more), E_FAIL);
    std::vector<std::uint8_t> comparison;
    CScanningObjectRef site("x", "/y");
    EXPECT_EQ(reporter.DoSiteComparison(&site, &site, comparison), E_FAIL);
    MenuItem item;
    // Code 0 carries the command out, unlike the -1 of the menu test, which only asks for the
    // item's state. Carrying it out fails here without an engine.
    EXPECT_EQ(reporter.HandleCommand(3, 0, &item, nullptr), E_FAIL);
    EXPECT_EQ(reporter.SetScanningObject(nullptr), E_POINTER);

    // What answers without an engine.
    int can = 5;
    // A missing engine is not an error for this call: it succeeds, and the "no" is in the value,
    // which overwrites the 5.
    EXPECT_EQ(reporter.CanReport(1, can), S_OK);
    EXPECT_EQ(can, 0);
    EXPECT_EQ(reporter.ReleaseScanningObject(), S_OK);
    int id = 0;
    // Success alone does not mean there is a column; the caller has to compare the id with
    // kNoField.
    EXPECT_EQ(reporter.GetColumnIDFromPos(0, id), S_OK);
    EXPECT_EQ(id, reporter::kNoField);
    int type = 0;
    EXPECT_EQ(reporter.get_ReportType(type), S_OK);
    // Still the starting type: the failed selections of 3 and 23 above did not move the current
    // report to 23.
    EXPECT_EQ(type, 3);
    std::string title;
    EXPECT_EQ(reporter.get_Title(title), S_OK);
    EXPECT_EQ(title, "HTML pages");
    // Types no report has are refused before anything changes.
    EXPECT_EQ(reporter.SelectReport(0), E_INVALIDARG);
    // Neither 86 nor type 3 above has an engine, yet 3 gives E_FAIL and this E_INVALIDARG, so the
    // range is checked first.
    EXPECT_EQ(reporter.SelectReport(86), E_INVALIDARG);
}

TEST_F(UnboundReporter, FixedAnswersAndMenuStates)
{
    CReporter reporter;
    std::uint16_t component = 0;
    EXPECT_EQ(reporter.ComponentID(component), S_OK);
    EXPECT_EQ(component, 0xF000);
    std::vector<std::uint8_t> menus;
    EXPECT_EQ(reporter.Menus(menus), E_NOTIMPL);
    EXPECT_EQ(reporter.SubclassView(1), E_NOTIMPL);
    EXPECT_EQ(reporter.UnsubclassView(), E_NOTIMPL);
    EXPECT_EQ(reporter.HandleMessage(1, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(reporter.SetCommandHandler(nullptr), E_NOTIMPL);

    // A -1 in the last two columns means that setter must not be called. For 0x1203 the 0x1200
    // part is dropped, which leaves 3. The menu's reports end at 45, although 47 is accepted as a
    // stored report.
    const struct {
        unsigned id;
        int check;
        int enable;
    } cases[] = {
        {0x1203, 1, -1},  // the current report (3): checked; the high bits do not count
        {5, 0, -1},
        {45, 0, -1},
        {0, -1, 1},  // not a report: only enabled
        {46, -1, 1},
        {0x1FF, -1, 1},
    };
    for (const auto& c : cases) {
        // A new item for each case, so that a value set by the case before cannot pass for this
        // one's.
        MenuItem item;
        EXPECT_EQ(reporter.HandleCommand(c.id, -1, &item, nullptr), S_OK) << c.id;
        EXPECT_EQ(item.check, c.check) << c.id;
        EXPECT_EQ(item.enable, c.enable) << c.id;
    }
}

TEST_F(UnboundReporter, StartsWithTheStoredReport)
{
    const std::string file = CReporter::GetIniFileName();
    EXPECT_EQ(std::filesystem::path(file).filename(), "Reports.ini");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(file).parent_path()));
    // Values in range are taken as stored; 0, 86 and text that is no number fall back to report 3.
    const struct {
        const char* stored;
        int type;
    } cases[] = {{"27", 27}, {"47", 47}, {"0", 3}, {"86", 3}, {"x", 3}};
    for (const auto& c : cases) {
        // Written before the reporter is built, so each round's new object starts from this value.
        ASSERT_TRUE(WritePrivateProfileString("Reporter Session", "LastReport", c.stored, file));
        CReporter reporter;
        int type = 0;
        reporter.get_ReportType(type);
        EXPECT_EQ(type, c.type) << c.stored;
    }
}

TEST(ReportDumpData, TheParameterTextOfADumpCarriesNoPassword)
{
    CStartupParms parameters;
    parameters.m_sStartURI = "http://example.test/";
    parameters.m_sProxyUserName = "proxy-user";
    // Each password contains "secret" and no user name does, so one search for that word at the
    // end covers them all in plain form.
    parameters.m_sProxyPassword = "proxy-secret";
    parameters.m_sFtpUserName = "ftp-user";
    parameters.m_sFtpPassword = "ftp-secret";
    parameters.m_realms.Add(CRealm("Members", "realm-user", "realm-secret"));
    std::string full;
    parameters.WriteXmlText(full);
    const std::string text = ParameterTextWithoutPasswords(parameters);
    EXPECT_NE(text.find("proxy-user"), std::string::npos);
    EXPECT_NE(text.find("realm-user"), std::string::npos);
    EXPECT_NE(text.find("http://example.test/"), std::string::npos);
    // The stored form keeps them (encrypted); the dump has none, in any form.
    for (const char* element : {"proxy_password", "password"}) {
        // The opening bracket keeps "<password>" from matching inside "<proxy_password>". The
        // value is what lies between the tag and the next '<': for "<password>", 10 characters
        // long, it starts at at + 10.
        const std::string open = std::string("<") + element + ">";
        const auto at = full.find(open);
        ASSERT_NE(at, std::string::npos) << element;
        const std::string value = full.substr(at + open.size(), full.find('<', at + open.size()) - at - open.size());
        // An empty string is found in any text, so without this stop the next check would fail for
        // the wrong reason.
        ASSERT_FALSE(value.empty()) << element;
        EXPECT_EQ(text.find(value), std::string::npos) << element;
    }
    EXPECT_EQ(text.find("secret"), std::string::npos);
    // Making the dump text must leave the caller's own parameters intact.
    EXPECT_EQ(parameters.m_sFtpPassword, "ftp-secret");
}

using testsupport::ClassKeyValue;

TEST_F(UnboundReporter, TheComponentRegistersAndServesItsInterfaces)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(VAREPORTER_LIBRARY), S_OK);
    // Resolved to the canonical path because the registered InprocServer32 value is compared with
    // it as text.
    const std::string library = std::filesystem::canonical(VAREPORTER_LIBRARY).string();
    const std::string clsid = "CLSID\\{218FCB57-72FE-42a5-B75A-59C7B5B929D1}";
    // An empty name reads the key's default value.
    const struct {
        std::string path;
        const char* name;
        std::string value;
    } rows[] = {
        {"VaReporter.Reporter.1", "", "Reporter Class"},
        {"VaReporter.Reporter.1\\CLSID", "", vareporter::CLSID_Reporter},
        {"VaReporter.Reporter\\CurVer", "", "VaReporter.Reporter.1"},
        {"VaReporter.Reporter\\CLSID", "", vareporter::CLSID_Reporter},
        {clsid, "", "Reporter Class"},
        {clsid + "\\ProgID", "", "VaReporter.Reporter.1"},
        {clsid + "\\VersionIndependentProgID", "", "VaReporter.Reporter"},
        {clsid + "\\InprocServer32", "", library},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\TypeLib", "", vareporter::CLSID_Reporter},
        {clsid + "\\Programmable", "", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ClassKeyValue(row.path, row.name), row.value) << row.path << " " << row.name;

    void* object = nullptr;
    // The creations go by the version-independent name, the class id and the versioned name in
    // turn. The pointer variable is reused, so each result is saved first, and each needs its own
    // Release.
    ASSERT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object), S_OK);
    auto* reporter = static_cast<IReporter*>(object);
    int type = 0;
    EXPECT_EQ(reporter->get_ReportType(type), S_OK);
    EXPECT_EQ(type, 3);
    std::vector<std::string> titles;
    std::vector<std::int32_t> aligns;
    std::vector<std::int32_t> required;
    EXPECT_EQ(reporter->Fields(titles, aligns, required), E_FAIL);

    ASSERT_EQ(platform::com::CoCreateInstance(vareporter::CLSID_Reporter, vareporter::IID_IFeature, &object), S_OK);
    auto* feature = static_cast<IFeature*>(object);
    std::uint16_t component = 0;
    EXPECT_EQ(feature->ComponentID(component), S_OK);
    EXPECT_EQ(component, 0xF000);
    ASSERT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter.1", vareporter::IID_ICommandHandler, &object),
              S_OK);
    auto* handler = static_cast<ICommandHandler*>(object);
    ASSERT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_ITakeViewOver, &object), S_OK);
    auto* view = static_cast<ITakeViewOver*>(object);
    EXPECT_EQ(view->UnsubclassView(), E_NOTIMPL);
    EXPECT_EQ(platform::com::CoCreateInstance("VaReporter.Reporter", "{00000000-1111-2222-3333-444444444444}", &object),
              E_NOINTERFACE);

    // The library stays while any object lives.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD yields a handle only for a library already loaded, so this proves the creations
    // loaded it. The handle also holds a reference, which keeps canUnload callable until dlclose.
    ASSERT_NE(handle, nullptr);
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    reporter->Release();
    feature->Release();
    handler->Release();
    // The view still lives, so the library must stay loaded through this and the view must still
    // answer.
    platform::com::CoFreeUnusedLibraries();
    EXPECT_EQ(view->UnsubclassView(), E_NOTIMPL);
    view->Release();
    // The last release lets the library go, which also shows that the refused interface request
    // left no object behind.
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(handle);

    ASSERT_EQ(platform::com::UnregisterInprocServer(VAREPORTER_LIBRARY), S_OK);
    EXPECT_EQ(ClassKeyValue("VaReporter.Reporter.1\\CLSID"), "(missing)");
    EXPECT_EQ(ClassKeyValue(clsid + "\\InprocServer32"), "(missing)");
}

}  // namespace
