/*
 * Tests the error record: its state, code names, file error group, copying, archive form and user
 * messages. A record holds a code and three texts, but set stores only the last text, so the test
 * that needs all three loads them from a hand-written archive. The archive order of code, text2,
 * text3 and text4 is shared by both archive tests. Expected messages are mostly built from the
 * string table, so they follow its wording.
 */
#include <gtest/gtest.h>

#include "ArchiveTestHelpers.h"
#include "Error.h"
#include "framework/StringTable.h"

#include <algorithm>
#include <memory>
#include <vector>

using testsupport::Bytes;
using testsupport::Loaded;
using testsupport::Stored;

namespace {

// A missing string fails the test with its number and gives an empty text, so the comparison that
// uses it still runs.
std::string Text(unsigned id)
{
    std::string text;
    EXPECT_TRUE(platform::framework::LoadStringResource(id, text)) << id;
    return text;
}

// The class and operation names are placeholders that set doesn't keep; only the code and the
// detail reach the tests.
CError WithCode(int code, const std::string& detail)
{
    CError error;
    error.set(code, "Class", "Operation", detail);
    return error;
}

}  // namespace

TEST(Error, NewAndClearedRecordsAreOkAndKeepTheirTexts)
{
    CError error;
    EXPECT_TRUE(error.is_ok());
    EXPECT_FALSE(error.is_error());
    // Code 82 is the state without an error, not 0, which is an error code of its own.
    EXPECT_EQ(error.code_of(), 82);

    error.set(65, "CLinkGraph", "frame_nodes_of", "key-1");
    EXPECT_TRUE(error.is_error());
    EXPECT_EQ(error.code_of(), 65);
    EXPECT_EQ(error.text4_of(), "key-1");
    EXPECT_EQ(error.text2_of(), "") << "set does not store the class name";
    EXPECT_EQ(error.text3_of(), "") << "set does not store the operation";

    // Only the code is reset, so a cleared record can still carry an old detail.
    error.clear();
    EXPECT_TRUE(error.is_ok());
    EXPECT_EQ(error.text4_of(), "key-1");
    EXPECT_TRUE(ProcessErrorRecord().is_ok());
}

TEST(Error, NamesComeFromTheTableAndOtherCodesAreMarkedUndefined)
{
    struct Case {
        int code;
        const char* name;
    };
    // A name is followed by a colon and the number. Codes outside the named ones, such as 82 and
    // -1, keep their number after "UNDEFINED".
    const Case cases[] = {
        {0, "GOOFY_REQUEST:0"},        {24, "SOURCE_DESTINATION_MISSMATCH:24"},
        {38, "INTERNET_CONNECTION_ALREADY_ESTABLISHED:38"},
        {65, "KEY_NOT_FOUND:65"},      {81, "NONE:81"},
        {82, "UNDEFINED:82"},          {-1, "UNDEFINED:-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithCode(c.code, "").name_of(), c.name);
}

TEST(Error, FileErrorsAreExactlyTheFileSystemConditions)
{
    const std::vector<int> fileCodes = {2, 4, 5, 6, 13, 14, 15, 16, 17, 18, 20};
    // Runs one step past both ends of the range 0 to 82, so codes outside it must not count as
    // file errors either.
    for (int code = -1; code <= 83; ++code) {
        bool expected = std::find(fileCodes.begin(), fileCodes.end(), code) != fileCodes.end();
        EXPECT_EQ(WithCode(code, "").is_file_error(), expected) << code;
    }
}

TEST(Error, CopiesAndLoadsCarryAllThreeTexts)
{
    // A record with every text set can only come from an archive: write one by hand.
    const Bytes written = Stored([](CArchive& ar) {
        // The cast fixes the code at four bytes, and the order must match the one the record
        // reads: code, text2, text3, text4.
        ar << static_cast<std::int32_t>(31) << std::string("CParse") << std::string("parse_primary_link(no equal sign)")
           << std::string("");
    });
    CError loaded;
    Loaded(written, loaded);
    CError copy(loaded);
    CError assigned;
    assigned = copy;
    const CError& same = assigned;
    assigned = same;  // assignment to itself changes nothing
    for (const CError* each : {&loaded, &copy, &assigned}) {
        EXPECT_EQ(each->code_of(), 31);
        EXPECT_EQ(each->text2_of(), "CParse");
        EXPECT_EQ(each->text3_of(), "parse_primary_link(no equal sign)");
        EXPECT_EQ(each->text4_of(), "");
    }
}

TEST(Error, ArchiveFormIsCodeThenThreeTexts)
{
    CError error = WithCode(0x01020304, "d");
    // The code is stored with its low byte first. The two zeros are the lengths of the empty class
    // and operation texts, and the 1 is the length of "d".
    EXPECT_EQ(Stored(error), (Bytes{0x04, 0x03, 0x02, 0x01, 0, 0, 1, 'd'}));

    // Stored and loaded through the object tags as well.
    CError* back = nullptr;
    Loaded(Stored([&](CArchive& ar) { ar << &error; }), [&](CArchive& ar) { ar >> back; });
    // Loading through a pointer creates the object and the caller must delete it. Taking ownership
    // before the assertion frees it even if the test stops there.
    std::unique_ptr<CError> owned(back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->code_of(), 0x01020304);
    EXPECT_EQ(back->text4_of(), "d");
}

TEST(Error, MessagesJoinTheCodesTextAndTheDetailInFiveForms)
{
    const std::string detail = "C:\\site\\page.htm";
    struct Case {
        int code;
        std::string expected;
    };
    // Five forms appear: text, line break and detail; text directly before the detail; text alone;
    // a drive between two texts; and a line break with the detail only. Code 20 takes just the
    // first two characters of the detail, so "C:\\site\\page.htm" gives "C:". Codes 26, 81 and 82
    // share one general text.
    const Case cases[] = {
        {0, Text(6063) + "\r\n" + detail},
        {2, Text(6001) + "\r\n" + detail},
        {3, Text(6010) + detail},
        {4, Text(6008)},
        {10, Text(6005) + detail},
        {19, Text(6028) + detail},
        {20, Text(6065) + "C:" + Text(6066)},
        {28, Text(6011)},
        {38, Text(6037) + "\r\n" + detail},
        {49, Text(6046) + "\r\n" + detail},
        {56, Text(6226) + "\r\n" + detail},
        {63, Text(6058) + "\r\n" + detail},
        {71, "\r\n" + detail},
        {78, "Unable to write file to FTP Server. Your disk quota may be full.\r\n" + detail},
        {79, "Unable to update a Microsoft Word Document.\r\n" + detail},
        {80, Text(6014) + "\r\n" + detail},
        {26, Text(6067) + "\r\n" + detail},
        {81, Text(6067) + "\r\n" + detail},
        {82, Text(6067) + "\r\n" + detail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithCode(c.code, detail).message_of(), c.expected) << c.code;

    // An empty detail is shorter than the two drive characters, so only the texts on either side
    // remain.
    EXPECT_EQ(WithCode(20, "").message_of(), Text(6065) + Text(6066)) << "a short drive text";
    // Every message text exists, so no message silently loses its first half.
    for (int code = 0; code <= 82; ++code)
        EXPECT_FALSE(WithCode(code, "").message_of().empty() && code != 71) << code;
}
