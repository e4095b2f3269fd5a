// Custom report definitions in Reports.ini: the array's store and read, lookups and free
// ids, names that cannot be stored, and the removal of a meta tag column from the layouts.

#include "CustomReportArray.h"
#include "StoredLayoutColumns.h"

#include "../../tests/ReporterTestSupport.h"
#include "TestEnvironment.h"
#include "profile/PrivateProfile.h"

#include <gtest/gtest.h>

namespace {

using platform::profile::GetPrivateProfileInt;
using platform::profile::GetPrivateProfileString;

class CustomReportFile : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
    std::string file = (environment.root() / "Reports.ini").string();
};

std::vector<std::string> Names(const CustomReportArray& array)
{
    std::vector<std::string> names;
    for (const CustomReportDefinition& definition : array.definitions())
        names.push_back(definition.name);
    return names;
}

TEST_F(CustomReportFile, StoreWritesTheNamesBackwardsAndReadingTurnsTheOrder)
{
    CustomReportArray array;
    array.Append({"A", "first", 3, 46});
    array.Append({"B", "", 24, 47});
    array.Append({"C", "third one", 30, 48});
    ASSERT_TRUE(array.Store(file));
    EXPECT_EQ(GetPrivateProfileString("Reporter Session", "Custom names", "", file), "C~B~A");
    EXPECT_EQ(GetPrivateProfileInt("Reporter Session", "NumCustomReports", 0, file), 3);
    EXPECT_EQ(GetPrivateProfileInt("B", "Base Report", 0, file), 24);

    CustomReportArray read;
    read.RetrieveFromStorage(file);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(read.GetDefinition(48).description, "third one");
    EXPECT_EQ(read.GetDefinition(46).baseReport, 3);
    EXPECT_EQ(read.GetDefinitionFromName("B").reportId, 47);

    // A count of 0 loads nothing even with names; no names load nothing either.
    platform::profile::WritePrivateProfileString("Reporter Session", "NumCustomReports", "0", file);
    read.RetrieveFromStorage(file);
    EXPECT_TRUE(read.empty());
    CustomReportArray none;
    none.Store(file);
    read.RetrieveFromStorage(file);
    EXPECT_TRUE(read.empty());
}

TEST(CustomReportArray, LookupsAndFreeIds)
{
    CustomReportArray array;
    array.Append({"Low", "", 3, 45});
    array.Append({"None", "", 3, 86});
    array.Append({"Kept", "", 5, 46});
    array.Append({"Unbased", "", 86, 47});
    array.Append({"Later", "", 7, 46});
    // Ids outside 46-85 never match; the last definition of an id or name wins.
    EXPECT_FALSE(array.GetDefinition(45).defined());
    EXPECT_FALSE(array.GetDefinition(86).defined());
    EXPECT_EQ(array.GetDefinition(46).name, "Later");
    EXPECT_FALSE(array.GetDefinitionFromName("later").defined());
    // An id stored without a base report is free.
    EXPECT_EQ(array.GetNewCustomID(), 47);

    CustomReportArray full;
    for (int id = 46; id <= 85; ++id)
        full.Append({"R" + std::to_string(id), "", 3, id});
    EXPECT_EQ(full.GetNewCustomID(), 86);
    full.RemoveAt(10);
    EXPECT_EQ(full.GetNewCustomID(), 56);
    EXPECT_EQ(full.size(), 39u);
}

TEST(CustomReportArray, NamesThatCannotBeStoredAreNamed)
{
    CustomReportArray array;
    const struct {
        std::string name;
        bool fine;
    } cases[] = {
        {"Broken pages (weekly)", true}, {"", true},         {"a~b", false},     {"two\nlines", false},
        {"[section]", false},            {"x]y", false},     {";comment", false}, {" padded", false},
        {std::string(1023, 'n'), true},  {std::string(1024, 'n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(array.NameProblem(c.name).empty(), c.fine) << c.name;
    // The names are read back together: a name is too long when all of them are.
    array.Append({std::string(1000, 'a'), "", 3, 46});
    EXPECT_TRUE(array.NameProblem(std::string(22, 'b')).empty());
    EXPECT_FALSE(array.NameProblem(std::string(23, 'b')).empty());
}

TEST_F(CustomReportFile, RemovingAMetaTagTakesOnlyItsLayoutEntries)
{
    // A meta tag named "Size" must not take the layouts' "Size" keys, nor the built-in
    // column of another table that carries the same title, nor the other sections.
    testsupport::writeFile(file, "[Reporter Session]\nLastReport=3\nSize=keep\n"
                                 "[HTML pages]\nci_version=1\nSize=4\n0=1~Path~0~1~0~0~0\n1=1~Size~39~0~0~1~0\n"
                                 "2=0~Title~4~0~0~2~0\n3=0~keywords~40~0~0~3~0\n"
                                 "[CustomSection1]\nci_version=1\nSize=2\n0=1~Size~7~0~0~0~0\n1=1~Path~0~1~0~1~0\n"
                                 "[Size]\nDescription=a report named Size\nBase Report=3\nReport ID=47\n");
    ASSERT_TRUE(RemoveCustomColumnFromStoredLayouts("Size", file));
    EXPECT_EQ(testsupport::readFile(file),
              "[Reporter Session]\nLastReport=3\nSize=keep\n"
              "[HTML pages]\nci_version=1\nSize=3\n0=1~Path~0~1~0~0~0\n1=0~Title~4~0~0~2~0\n"
              "2=0~keywords~40~0~0~3~0\n"
              "[CustomSection1]\nci_version=1\nSize=2\n0=1~Size~7~0~0~0~0\n1=1~Path~0~1~0~1~0\n"
              "[Size]\nDescription=a report named Size\nBase Report=3\nReport ID=47\n");
    ColumnInfoArray stored;
    ASSERT_TRUE(stored.load_from_ini("HTML pages", file));
    EXPECT_EQ(stored.count(), 3u);
    EXPECT_EQ(stored.id_of_title("keywords"), 40);
    // Nothing to remove leaves the file alone.
    const std::string before = testsupport::readFile(file);
    EXPECT_TRUE(RemoveCustomColumnFromStoredLayouts("absent", file));
    EXPECT_EQ(testsupport::readFile(file), before);
}

}  // namespace
