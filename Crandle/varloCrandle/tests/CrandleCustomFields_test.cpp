// Custom fields and the stored column layout. The column table is one per engine process,
// so each case runs its engine objects in fresh child processes: fields added and stored by
// one process are read back by another, from the profile file in the user's data folder.

#include "ColumnTable.h"
#include "Crandle.h"

#include "ChildProcess.h"
#include "SiteInfoFolders.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A failed check in a child: says where and ends the child with 1.
#define CHILD_CHECK(condition)                                                           \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: %s failed\n", __FILE__, __LINE__, #condition); \
            return 1;                                                                    \
        }                                                                                \
    } while (false)

// The 39 built-in columns as the report fields make them: position = id, only "Path"
// selected and required.
void FillBuiltInColumns(ColumnInfoArray& table)
{
    static const char* const titles[] = {
        "Path", "File Name", "Extension", "HTTP Code", "Title", "Author", "Background", "Size", "Last Modified",
        "Created", "Total Size", "Inbound Links", "Outbound Links", "External Links", "Inbound Anchors",
        "Outbound Anchors", "Actual Speed", "28.8 bps Speed", "ISDN Speed", "T1 Speed", "Width", "Height",
        "Vettic Type", "Vettic Value", "Defect", "Defect Info", "Status", "Location", "Robot Text Excluded",
        "Content Type", "CGI Uses Post", "Redirection Location", "Level Found", "Request Time", "Read Time", "Tries",
        "Unable To Connect Reason", "Generator", "File Attributes"};
    for (int id = 0; id < 39; ++id)
        table.add(ColumnInfo(titles[id], id == 0, id, id == 0, false, 0, id));
}

std::string StoredLayoutFile()
{
    return UserDataHome() + "/varlo/VARLOScanner.ini";
}

// The process's table as "column_info" XML, with the given custom ids selected.
std::string TableXml(const std::set<int>& selected)
{
    ColumnInfoArray copy(*ReportColumnTable().access());
    for (int id : selected)
        copy.set_selected(id, true);
    std::string xml;
    copy.write_xml(xml);
    return xml;
}

}  // namespace

VARLO_TEST_CHILD(custom_fields_writer)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    int id = -1;
    CHILD_CHECK(engine.GetIDFromFieldTitle("Title", id) == S_OK && id == 4);
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_FALSE && id == 79);
    CHILD_CHECK(engine.AddCustomField("keywords", id) == S_OK && id == 39);
    CHILD_CHECK(engine.AddCustomField("description", id) == S_OK && id == 40);
    CHILD_CHECK(engine.GetIDFromFieldTitle("description", id) == S_OK && id == 40);
    // A title that exists, or one the stored layout cannot hold, adds nothing.
    CHILD_CHECK(engine.AddCustomField("Title", id) == E_FAIL && id == 79);
    CHILD_CHECK(engine.AddCustomField("a~b", id) == E_INVALIDARG);
    CHILD_CHECK(engine.AddCustomField("two\nlines", id) == E_INVALIDARG);
    CHILD_CHECK(engine.AddCustomField("", id) == E_INVALIDARG);
    CHILD_CHECK(ReportColumnTable().access()->count() == 41);
    // Added fields are not stored until the layout is, and until then Fields answers the
    // built-in number of columns: those at the first positions of the table.
    CHILD_CHECK(!platform::profile::ReadPrivateProfile(StoredLayoutFile()).hasSection("VARLOScanner"));
    std::vector<std::string> titles;
    std::vector<int> alignments;
    std::vector<int> ids;
    CHILD_CHECK(engine.Fields(titles, alignments, ids) == S_OK);
    CHILD_CHECK(ids.size() == 39 && titles.size() == 39 && alignments.size() == 39);
    for (int i = 0; i < 39; ++i)
        CHILD_CHECK(ids[static_cast<std::size_t>(i)] == ReportColumnTable().access()->id_at_position(i));
    CHILD_CHECK(engine.UpdateCustomFields2(TableXml({39})) == S_OK);
    CHILD_CHECK(engine.Fields(titles, alignments, ids) == S_OK);
    CHILD_CHECK(ids.size() == 41);
    // A second engine object of the process sees the same columns.
    CCrandle other;
    CHILD_CHECK(other.GetIDFromFieldTitle("keywords", id) == S_OK && id == 39);
    return 0;
}

VARLO_TEST_CHILD(custom_fields_reader)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    int id = -1;
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_FALSE);
    CHILD_CHECK(engine.LoadCustomFieldLayout());
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_OK && id == 39);
    CHILD_CHECK(engine.GetIDFromFieldTitle("description", id) == S_OK && id == 40);
    auto table = ReportColumnTable().access();
    CHILD_CHECK(table->count() == 41);
    CHILD_CHECK(table->is_selected(39) && !table->is_selected(40));
    // Selected columns first: Path, then keywords.
    CHILD_CHECK(table->id_at_position(0) == 0 && table->id_at_position(1) == 39);
    return 0;
}

TEST(CustomFields, FieldsAddedAndStoredByOneProcessAreReadBackByAnother)
{
    testsupport::IsolatedEnvironment environment;
    ASSERT_EQ(testsupport::runChild("custom_fields_writer"), 0);
    const platform::profile::ProfileText stored = platform::profile::ReadPrivateProfile(StoredLayoutFile());
    EXPECT_EQ(stored.getInt("VARLOScanner", "ci_version", 0), 1);
    EXPECT_EQ(stored.getInt("VARLOScanner", "Size", 0), 41);
    EXPECT_EQ(stored.value("VARLOScanner", "0"), "1~Path~0~1~0~0~0");
    EXPECT_EQ(stored.value("VARLOScanner", "39"), "1~keywords~39~0~0~1~1");
    EXPECT_EQ(stored.value("VARLOScanner", "40"), "0~description~40~0~0~40~1");  // hidden: last
    EXPECT_EQ(testsupport::runChild("custom_fields_reader"), 0);
}

VARLO_TEST_CHILD(odd_layout_reader)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    CHILD_CHECK(engine.LoadCustomFieldLayout());
    int id = -1;
    CHILD_CHECK(engine.GetIDFromFieldTitle("Path", id) == S_OK && id == 0);
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_OK && id == 39);
    CHILD_CHECK(engine.GetIDFromFieldTitle("second", id) == S_FALSE);
    CHILD_CHECK(engine.GetIDFromFieldTitle("Title", id) == S_FALSE);  // the stored layout replaced the table
    CHILD_CHECK(ReportColumnTable().access()->count() == 2);
    return 0;
}

VARLO_TEST_CHILD(empty_layout_reader)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    CHILD_CHECK(!engine.LoadCustomFieldLayout());
    CHILD_CHECK(ReportColumnTable().access()->count() == 39);
    return 0;
}

TEST(CustomFields, AStoredLayoutIsReadByTheProfileRules)
{
    testsupport::IsolatedEnvironment environment;
    // No file, then a section of another user only: the built-in table stays.
    EXPECT_EQ(testsupport::runChild("empty_layout_reader"), 0);
    std::filesystem::create_directories(UserDataHome() + "/varlo");
    testsupport::writeFile(StoredLayoutFile(), "[ann]\r\nSize=1\r\n0=1~Path~0~1~0~0~0\r\n");
    EXPECT_EQ(testsupport::runChild("empty_layout_reader"), 0);
    // Odd case, a duplicate section and key (the first wins), a missing entry.
    testsupport::writeFile(StoredLayoutFile(), "[varloscanner]\r\nCI_VERSION=1\r\nsize=3\r\n0=1~Path~0~1~0~0~0\r\n"
                                               "0=1~second~41~0~0~1~0\r\n2=0~keywords~39~0~0~1~1\r\n"
                                               "[VARLOSCANNER]\r\n1=1~second~41~0~0~1~0\r\n");
    EXPECT_EQ(testsupport::runChild("odd_layout_reader"), 0);
}

VARLO_TEST_CHILD(custom_fields_limits)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    // Two engine objects add from two threads at once: forty distinct ids, then the table
    // is full.
    CCrandle first;
    CCrandle second;
    std::vector<int> ids(40, -1);
    std::vector<HRESULT> results(40, E_UNEXPECTED);
    std::thread one([&] {
        for (int i = 0; i < 20; ++i)
            results[i] = first.AddCustomField("one" + std::to_string(i), ids[i]);
    });
    std::thread two([&] {
        for (int i = 20; i < 40; ++i)
            results[i] = second.AddCustomField("two" + std::to_string(i), ids[i]);
    });
    one.join();
    two.join();
    std::set<int> distinct;
    for (int i = 0; i < 40; ++i) {
        CHILD_CHECK(results[i] == S_OK);
        distinct.insert(ids[i]);
    }
    CHILD_CHECK(distinct.size() == 40 && *distinct.begin() == 39 && *distinct.rbegin() == 78);
    int id = -1;
    CHILD_CHECK(first.AddCustomField("the 41st", id) == E_FAIL);
    CHILD_CHECK(ReportColumnTable().access()->count() == 79);

    // After a field is removed from the layout, the next one gets the free id (not the
    // column count).
    std::string xml = TableXml({});
    const std::string removed = ">one0</field>";
    CHILD_CHECK(xml.find(removed) != std::string::npos);
    CHILD_CHECK(first.UpdateCustomFields2("<column_info size=\"1\"><field id=\"40\">kept</field></column_info>") ==
                S_OK);
    CHILD_CHECK(ReportColumnTable().access()->count() == 40);
    CHILD_CHECK(first.AddCustomField("next", id) == S_OK && id == 39);
    return 0;
}

TEST(CustomFields, ConcurrentAddsGetDistinctIdsUntilTheTableIsFull)
{
    testsupport::IsolatedEnvironment environment;
    EXPECT_EQ(testsupport::runChild("custom_fields_limits"), 0);
}

VARLO_TEST_CHILD(custom_fields_updates)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    int id = -1;
    CHILD_CHECK(engine.AddCustomField("keywords", id) == S_OK);
    CHILD_CHECK(engine.UpdateCustomFields2(TableXml({})) == S_OK);
    const std::string file = StoredLayoutFile();
    const std::string stored = testsupport::readFile(file);

    // Text that is no XML document, or a custom title the layout cannot hold: nothing
    // changes, in the table or the file.
    CHILD_CHECK(engine.UpdateCustomFields2("<column_info size=\"1\"><field id=\"39\">cut") == E_INVALIDARG);
    CHILD_CHECK(engine.UpdateCustomFields2("<column_info size=\"1\"><field id=\"41\">a~b</field></column_info>") ==
                E_INVALIDARG);
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_OK && id == 39);
    CHILD_CHECK(testsupport::readFile(file) == stored);
    CHILD_CHECK(engine.UpdateCustomFields() == E_NOTIMPL);
    CHILD_CHECK(engine.RetrieveCustomFields() == E_NOTIMPL);

    // A layout without custom columns removes them; built-in ids in it are ignored.
    CHILD_CHECK(engine.UpdateCustomFields2("<column_info size=\"1\"><field id=\"4\">Renamed</field></column_info>") ==
                S_OK);
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_FALSE);
    CHILD_CHECK(engine.GetIDFromFieldTitle("Title", id) == S_OK && id == 4);

    // Another user: another section of the same file, the one chosen at first use.
    CHILD_CHECK(engine.SetUserInfo("ann", "") == S_OK);
    CHILD_CHECK(CCrandle::GetCustomFieldsIniPath("ann") == file);
    CHILD_CHECK(engine.AddCustomField("robots", id) == S_OK && id == 39);
    CHILD_CHECK(engine.UpdateCustomFields2(TableXml({})) == S_OK);
    const platform::profile::ProfileText text = platform::profile::ReadPrivateProfile(file);
    CHILD_CHECK(text.getInt("VARLOScanner", "Size", 0) == 39);
    CHILD_CHECK(text.getInt("ann", "Size", 0) == 40);
    CHILD_CHECK(text.value("ann", "39").value_or("").find("~robots~39~") != std::string::npos);
    return 0;
}

TEST(CustomFields, UpdatesReplaceTheCustomColumnsAndRefuseWhatTheLayoutCannotHold)
{
    testsupport::IsolatedEnvironment environment;
    EXPECT_EQ(testsupport::runChild("custom_fields_updates"), 0);
}

VARLO_TEST_CHILD(custom_fields_unwritable)
{
    ReportColumnTable().fill_once(FillBuiltInColumns);
    CCrandle engine;
    int id = -1;
    CHILD_CHECK(engine.AddCustomField("keywords", id) == S_OK);
    // The data folder's "varlo" is a file: the layout cannot be stored, and says so.
    CHILD_CHECK(engine.UpdateCustomFields2(TableXml({})) == E_FAIL);
    CHILD_CHECK(engine.GetIDFromFieldTitle("keywords", id) == S_OK);
    return 0;
}

TEST(CustomFields, ALayoutThatCannotBeStoredFails)
{
    testsupport::IsolatedEnvironment environment;
    std::filesystem::create_directories(UserDataHome());
    testsupport::writeFile(UserDataHome() + "/varlo", "not a folder");
    EXPECT_EQ(testsupport::runChild("custom_fields_unwritable"), 0);
}
