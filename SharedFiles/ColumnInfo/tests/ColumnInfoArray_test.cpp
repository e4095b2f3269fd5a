// The column table: lookups, flags, renumbering, moves, custom columns and the XML form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ColumnInfoArray.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "XTag.h"
#include "framework/StringTable.h"
#include "registry/Registry.h"

namespace {

// Columns "c0".."c<n-1>" with ids 0..n-1 at positions 0..n-1; only the first selected.
ColumnInfoArray BuiltInTable(int n)
{
    ColumnInfoArray table;
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(table.add(ColumnInfo("c" + std::to_string(i), i == 0, i, i == 0, false, i % 3, i)));
    return table;
}

// The ids in position order.
std::vector<int> IdsByPosition(const ColumnInfoArray& table)
{
    std::vector<int> ids;
    for (int p = 0; p < static_cast<int>(table.count()); ++p)
        ids.push_back(table.id_at_position(p));
    return ids;
}

struct ListedColumn {
    std::string title;
    int id;
    int position;
    bool operator==(const ListedColumn&) const = default;
};

std::vector<ListedColumn> Listed(const ColumnInfoArray& table)
{
    std::vector<ListedColumn> out;
    for (const ColumnInfo& c : table.columns())
        out.push_back({c.title, c.id, c.position});
    return out;
}

}  // namespace

TEST(ColumnInfoArray, LookupsFindExactMatchesAndAnswerTheDefaultColumnOtherwise)
{
    ColumnInfoArray table = BuiltInTable(5);
    EXPECT_EQ(table.column_of_id(3).title, "c3");
    EXPECT_EQ(table.column_of_title("c2").id, 2);
    EXPECT_EQ(table.id_of_title("c4"), 4);
    EXPECT_EQ(table.id_at_position(1), 1);
    EXPECT_EQ(table.position_of(4), 4);

    // Not present: the default column, 79 and -1; titles compare case-sensitively.
    EXPECT_EQ(&table.column_of_id(40), &ColumnInfo::default_column());
    EXPECT_EQ(table.column_of_id(40).id, 79);
    EXPECT_EQ(table.column_of_id(40).title, "");
    EXPECT_EQ(table.column_of_title("C2").id, 79);
    EXPECT_EQ(table.id_of_title("nope"), 79);
    EXPECT_EQ(table.id_at_position(9), 79);
    EXPECT_EQ(table.position_of(40), -1);
    EXPECT_FALSE(table.is_selected(40));
    EXPECT_FALSE(table.is_required_by_title("nope"));
    EXPECT_TRUE(table.is_selected(0));
    EXPECT_TRUE(table.is_required_by_title("c0"));
}

TEST(ColumnInfoArray, TitlesMayComeFromTheStringTable)
{
    static const platform::framework::StringRow rows[] = {{61001, "Title From Table"}};
    platform::framework::RegisterStrings(rows);
    ColumnInfoArray table;
    ASSERT_TRUE(table.add(ColumnInfo(61001u, true, 4, false, false, 0, 0)));
    EXPECT_EQ(table.column_of_id(4).title, "Title From Table");
    EXPECT_EQ(table.id_of_title(61001u), 4);
    // A number with no text gives an empty title.
    EXPECT_EQ(ColumnInfo(61002u, true, 5, false, false, 0, 0).title, "");
}

TEST(ColumnInfoArray, AddRefusesAConflictingIdFirstThenAConflictingTitle)
{
    ColumnInfoArray table = BuiltInTable(3);
    EXPECT_FALSE(table.add(ColumnInfo("c1", true, 2, false, false, 0, 5)));  // both clash: id reported
    EXPECT_FALSE(table.add(ColumnInfo("c1", true, 7, false, false, 0, 5)));  // the title clashes
    EXPECT_FALSE(table.add(ColumnInfo("new", true, 0, false, false, 0, 5)));
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table.column_of_id(7).id, 79);
    EXPECT_TRUE(table.add(ColumnInfo("new", true, 7, false, false, 0, 5)));
    EXPECT_EQ(table.count(), 4u);
}

TEST(ColumnInfoArray, TwoColumnsAtOnePositionAreIndexedApartAndRenumberedInIndexOrder)
{
    ColumnInfoArray table;
    ASSERT_TRUE(table.add(ColumnInfo("A", true, 1, false, false, 0, 0)));
    ASSERT_TRUE(table.add(ColumnInfo("B", true, 2, false, false, 0, 0)));
    EXPECT_EQ(table.id_at_position(0), 1);
    EXPECT_EQ(table.id_at_position(1), 2);
    EXPECT_EQ(table.position_of(2), 0);  // its own value stays until the renumbering
    table.renumber();
    EXPECT_EQ(table.position_of(1), 0);
    EXPECT_EQ(table.position_of(2), 1);
}

TEST(ColumnInfoArray, RenumberingPutsSelectedThenAvailableThenHiddenColumns)
{
    ColumnInfoArray table = BuiltInTable(6);
    table.set_selected(4, true);    // selected: 0, 4
    table.hide(2);                  // hidden: 2
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 4, 1, 3, 5, 2}));
    table.set_selected(3, true);  // selected columns keep their previous order
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 4, 3, 1, 5, 2}));
    table.unhide(2);
    table.set_selected(0, false);
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {4, 3, 0, 1, 5, 2}));

    // Hiding the only selected column moves it behind every available column.
    ColumnInfoArray single = BuiltInTable(4);
    single.hide(0);
    EXPECT_EQ(IdsByPosition(single), (std::vector<int> {1, 2, 3, 0}));
    EXPECT_FALSE(single.is_selected(0));
    EXPECT_TRUE(single.is_hidden(0));
}

TEST(ColumnInfoArray, FlagOperationsFollowTheirRules)
{
    ColumnInfoArray table = BuiltInTable(5);
    table.hide(3);
    table.set_required(3, true);  // selects and unhides
    EXPECT_TRUE(table.is_selected(3));
    EXPECT_FALSE(table.is_hidden(3));
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 3, 1, 2, 4}));
    table.set_required(3, false);  // clearing required keeps the selection
    EXPECT_TRUE(table.is_selected(3));

    table.set_selected_by_title("c4", true);
    table.set_selected_at(3, true);  // c1 was at position 3
    EXPECT_EQ(table.selected_count(), 4u);
    EXPECT_TRUE(table.is_selected(1));

    table.select_required();  // only c0 is required
    EXPECT_EQ(table.selected_count(), 1u);
    EXPECT_EQ(table.id_at_position(0), 0);

    table.set_required(2, true);
    table.apply_required();  // 0 and 2 stay, the rest unselected and hidden
    for (int id : {1, 3, 4}) {
        EXPECT_TRUE(table.is_hidden(id)) << id;
        EXPECT_FALSE(table.is_selected(id)) << id;
    }
    EXPECT_FALSE(table.is_hidden(2));
    table.unhide_all();
    table.select_visible();
    EXPECT_EQ(table.selected_count(), 5u);
    table.unselect_all();
    table.clear_required();
    EXPECT_EQ(table.selected_count(), 0u);
    EXPECT_FALSE(table.is_required(0));

    // A missing id, title or position changes nothing, positions included.
    const std::vector<int> before = IdsByPosition(table);
    table.set_selected(70, true);
    table.set_selected_by_title("missing", true);
    table.set_selected_at(30, true);
    table.hide(70);
    EXPECT_EQ(IdsByPosition(table), before);
    EXPECT_EQ(table.selected_count(), 0u);
}

TEST(ColumnInfoArray, MovesShiftTheSelectedColumnsBetween)
{
    ColumnInfoArray table = BuiltInTable(6);
    for (int id : {1, 2, 3})
        table.set_selected(id, true);
    ASSERT_EQ(IdsByPosition(table), (std::vector<int> {0, 1, 2, 3, 4, 5}));

    EXPECT_TRUE(table.move_column(0, 3));
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {1, 2, 3, 0, 4, 5}));
    EXPECT_TRUE(table.move_column(3, 1));
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {1, 0, 2, 3, 4, 5}));
    EXPECT_TRUE(table.move_column(2, 2));
    EXPECT_TRUE(table.move_column(2, 40));  // not indexed: nothing moves
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {1, 0, 2, 3, 4, 5}));

    EXPECT_FALSE(table.move_column(1, 4));  // the target is not selected
    EXPECT_FALSE(table.move_column(5, 0));  // neither is the source
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {1, 0, 2, 3, 4, 5}));
}

TEST(ColumnInfoArray, CustomColumnsTakeTheFirstFreeIdAndThePlaceOfTheFirstUnselectedColumn)
{
    ColumnInfoArray table = BuiltInTable(4);
    table.set_selected(1, true);
    const ColumnInfo keywords("keywords", false, 0, false, true, 0, 0);
    EXPECT_EQ(table.add_custom_column(keywords), 39);
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 1, 39, 2, 3}));
    EXPECT_TRUE(table.is_hidden(39));

    // 39 and 40 in use give 41; a removed id is reused.
    EXPECT_EQ(table.add_custom_column(ColumnInfo("description", false, 0, false, false, 0, 0)), 40);
    EXPECT_EQ(table.add_custom_column(ColumnInfo("robots", false, 0, false, false, 0, 0)), 41);
    EXPECT_TRUE(table.remove_custom(40));
    EXPECT_EQ(table.add_custom_column(ColumnInfo("author", false, 0, false, false, 0, 0)), 40);
    // A title that exists adds nothing and moves nothing.
    const std::vector<int> before = IdsByPosition(table);
    EXPECT_EQ(table.add_custom_column(ColumnInfo("c2", false, 0, false, false, 0, 0)), 79);
    EXPECT_EQ(IdsByPosition(table), before);

    // When every column is selected the new one goes to the end.
    ColumnInfoArray all = BuiltInTable(2);
    all.set_selected(1, true);
    EXPECT_EQ(all.add_custom_column(ColumnInfo("k", true, 0, false, false, 0, 0)), 39);
    EXPECT_EQ(all.position_of(39), 2);
}

TEST(ColumnInfoArray, AllFortyCustomIdsInUseAddNothing)
{
    ColumnInfoArray table = BuiltInTable(39);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(table.add_custom_column(ColumnInfo("m" + std::to_string(i), false, 0, false, true, 0, 0)), 39 + i);
    EXPECT_EQ(table.count(), 79u);
    EXPECT_EQ(table.add_custom_column(ColumnInfo("one more", false, 0, false, true, 0, 0)), 79);
    EXPECT_EQ(table.count(), 79u);
    // Positions stay 0..78, one column each.
    std::vector<int> ids = IdsByPosition(table);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 79), 0);
}

TEST(ColumnInfoArray, RemovingRefusesBuiltInMissingAndNoColumnIds)
{
    ColumnInfoArray table = BuiltInTable(6);
    table.add_custom_column(ColumnInfo("k", true, 0, false, false, 0, 0));
    EXPECT_FALSE(table.remove_custom(5));
    EXPECT_FALSE(table.remove_custom(79));
    EXPECT_FALSE(table.remove_custom(41));
    EXPECT_FALSE(table.remove_title("c3"));
    EXPECT_FALSE(table.remove_title("absent"));
    EXPECT_EQ(table.count(), 7u);
    EXPECT_TRUE(table.remove_title("k"));
    EXPECT_EQ(table.count(), 6u);
    EXPECT_EQ(table.id_of_title("k"), 79);
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 1, 2, 3, 4, 5}));
}

TEST(ColumnInfoArray, ReplacingCustomColumnsKeepsTheBuiltInOnesAndIgnoresOtherIds)
{
    ColumnInfoArray table = BuiltInTable(3);
    table.add_custom_column(ColumnInfo("old", true, 0, false, false, 0, 0));
    const std::list<ColumnInfo> replacement {
        ColumnInfo("c1", true, 1, false, false, 2, 0),       // built-in id: ignored
        ColumnInfo("alpha", true, 41, false, false, 1, 1),
        ColumnInfo("beta", false, 39, false, false, 0, 7),
        ColumnInfo("gamma", false, 79, false, false, 0, 2),  // no column: ignored
    };
    table.replace_custom_columns(replacement);
    EXPECT_EQ(table.count(), 5u);
    EXPECT_EQ(table.id_of_title("old"), 79);
    EXPECT_EQ(table.id_of_title("alpha"), 41);
    EXPECT_EQ(table.column_of_id(41).align, 1);
    EXPECT_EQ(table.id_of_title("beta"), 39);
    EXPECT_EQ(table.column_of_id(1).align, 1);  // the built-in column is untouched
    EXPECT_EQ(IdsByPosition(table), (std::vector<int> {0, 41, 1, 2, 39}));
}

TEST(ColumnInfoArray, TheReportFieldArraysAddColumnsInOrder)
{
    ColumnInfoArray table;
    table.set_from_safearrays({"Path", "Title", "keywords"}, {0, 0, 1}, {0, 4, 39});
    EXPECT_EQ(Listed(table), (std::vector<ListedColumn> {{"Path", 0, 0}, {"Title", 4, 1}, {"keywords", 39, 2}}));
    EXPECT_TRUE(table.is_selected(0));
    EXPECT_TRUE(table.is_required(0));
    EXPECT_FALSE(table.is_selected(4));
    EXPECT_EQ(table.column_of_id(39).align, 1);
    // Arrays that fall short add only the complete columns.
    ColumnInfoArray shortArrays;
    shortArrays.set_from_safearrays({"Path", "Title"}, {0}, {0, 4});
    EXPECT_EQ(shortArrays.count(), 1u);
}

TEST(ColumnInfoArray, TheXmlFormReadsBackTheSameColumns)
{
    ColumnInfoArray table = BuiltInTable(3);
    table.add_custom_column(ColumnInfo("a \"quoted\" <tag> & more", true, 0, false, false, 2, 0));
    std::string xml;
    table.write_xml(xml);
    EXPECT_EQ(xml.rfind("<column_info size=\"4\"><field id=\"0\" sel=\"true\" req=\"true\" hide=\"false\" "
                        "align=\"0\" order=\"0\">c0</field>",
                        0),
              0u)
        << xml;
    EXPECT_EQ(xml.find('\n'), std::string::npos);

    ColumnInfoArray copy;
    ASSERT_TRUE(copy.parse_xml_text(xml));
    EXPECT_EQ(copy.columns(), table.columns());
    ColumnInfoArray assigned = BuiltInTable(1);
    ASSERT_TRUE(assigned.assign(table));
    EXPECT_EQ(assigned.columns(), table.columns());
    ColumnInfoArray copied(table);
    EXPECT_EQ(copied.columns(), table.columns());
}

TEST(ColumnInfoArray, XmlReadingNeedsTheElementAndASize)
{
    ColumnInfoArray empty;
    std::string xml;
    empty.write_xml(xml);
    EXPECT_EQ(xml, "<column_info size=\"0\"/>");

    ColumnInfoArray table = BuiltInTable(2);
    EXPECT_FALSE(table.parse_xml_text(xml));
    EXPECT_FALSE(table.parse_xml_text("<other size=\"2\"/>"));
    EXPECT_FALSE(table.parse_xml_text("<column_info size=\"1\"><field id=\"4\">Ti"));  // not a whole document
    EXPECT_EQ(table.count(), 2u);

    // Missing attributes read as 0 and false; elements beyond the size are not read.
    ASSERT_TRUE(table.parse_xml_text("<r><column_info size=\"2\"><field id=\"4\">Title</field>"
                                     "<field sel=\"TRUE\" hide=\"true\" order=\"3\">Bare</field>"
                                     "<field id=\"6\">Beyond</field></column_info></r>"));
    EXPECT_EQ(Listed(table), (std::vector<ListedColumn> {{"Title", 4, 0}, {"Bare", 0, 3}}));
    EXPECT_FALSE(table.is_selected(0));
    EXPECT_TRUE(table.is_hidden(0));

    CXTag document;
    ASSERT_TRUE(document.parse("<layout><cols size=\"1\"><field id=\"5\" sel=\"true\">Size</field></cols></layout>"));
    ASSERT_TRUE(table.read_xml(document, "cols"));
    EXPECT_EQ(Listed(table), (std::vector<ListedColumn> {{"Size", 5, 0}}));
}

TEST(ColumnInfoArray, ConflictsMovesAndDumpsAreTraced)
{
    testsupport::IsolatedEnvironment environment;
    const std::string log = (environment.root() / "runtime.log").string();
    {
        using namespace platform::registry;
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, "software\\varlo tests\\columns\\runtime", Access::ReadWrite, key),
                  Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeEnvironment", "desktop"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeReportType", "trace"), Status::Ok);
        ASSERT_EQ(key->writeDword("RunTimeReportCategories", crGeneral2), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeLogFile", log), Status::Ok);
    }
    ColumnInfoArray table = BuiltInTable(3);
    table.dump();  // the runtime is not running: nothing
    ASSERT_TRUE(StartRuntime("Software\\Varlo Tests\\Columns", "desktop", nullptr));
    table.add(ColumnInfo("c2", true, 1, false, false, 0, 4));
    table.move_column(0, 2);
    table.dump();
    StopRuntime();

    const std::string text = testsupport::readFile(log);
    EXPECT_NE(text.find("ColumnInfoArray::add(). Trying to add column with conflicting properties:\n"
                        "New ------> " + ColumnInfo("c2", true, 1, false, false, 0, 4).dump() +
                        "\nExisting -> " + table.column_of_id(1).dump()),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Moving unselected fields:\nsource -> " + table.column_of_id(0).dump()), std::string::npos)
        << text;
    EXPECT_NE(text.find("Dumping column info:\n" + table.column_of_id(0).dump() + "\n"), std::string::npos) << text;
    EXPECT_EQ(table.column_of_id(0).dump(), "                       c0\tSel: 1, Req: 1, Hide: 0, pos: 0");
}
