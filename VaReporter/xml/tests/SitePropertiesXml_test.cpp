// The site-properties document: every element in order with its text, sizes, signed and
// unsigned counts, scan times.

#include "SitePropertiesXml.h"
#include "XmlCheck.h"

#include "DateText.h"
#include "SiteStatistics.h"
#include "StartupParms.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Parses the text and walks from the root's first child along the siblings, giving name and text
// pairs in document order. It goes one level deep, so startup_parameters is a single entry and
// whatever is nested in it does not shift the indexes used below. A failed parse is recorded
// without stopping the caller, and a null root gives an empty vector.
std::vector<std::pair<std::string, std::string>> Children(const std::string& text)
{
    CXTag tree;
    EXPECT_TRUE(tree.parse(text)) << text;
    std::vector<std::pair<std::string, std::string>> children;
    const CXTagNode* root = tree.begin().node();
    for (const CXTagNode* child = root ? root->getFirstChild() : nullptr; child; child = child->getNextSibling())
        children.emplace_back(child->getName(), child->getText());
    return children;
}

TEST(SitePropertiesXml, HoldsEveryTotalInOrder)
{
    TSiteCounts counts {};
    std::strcpy(counts.m_server_type, "nginx/1.22 <test>");
    counts.m_all_files = 42;
    // The largest 32-bit unsigned value. Printed as signed it would read -1, so this total shows
    // that the plain counts are written unsigned.
    counts.m_broken_links = 4294967295u;
    // Set to a non-zero value although no element may carry it; the loop at the end of the test
    // checks every child name for that.
    counts.m_pages_with_broken_anchors = 99;
    counts.m_pages_with_activecontent = 7;
    counts.m_size_of_site = 5 * 1073741824.0;
    counts.m_num_levels = 3;
    counts.m_scan_status = 3;
    // Each kind gets a value that reveals its own index, so a swapped or skipped element shows up.
    // Kind 28 holds 128 and is expected at child 28 + 28, and the last child, 72, holds 144, which
    // is kind 44.
    for (std::size_t kind = 0; kind < 47; ++kind)
        counts.m_kinds[kind] = static_cast<std::uint32_t>(kind + 100);
    counts.m_kinds[2] = 0xFFFFFFFF;  // a file-kind count prints signed
    CStartupParms parameters;
    parameters.m_sFtpPassword = "ftp-secret";

    CSitePropertiesXml document(parameters, counts);
    ASSERT_EQ(document.status(), S_OK);
    const std::string text = document.text();
    EXPECT_EQ(reportxml_test::XmllintErrors(text), "");
    // A match at position 0 means the text opens with the root element, with no XML declaration or
    // white space before it.
    EXPECT_EQ(text.rfind("<VARLO_site_statistics><startup_parameters>", 0), 0u);
    // Searches the whole document, so the FTP password may not appear in the nested startup
    // parameters either.
    EXPECT_EQ(text.find("ftp-secret"), std::string::npos);

    const auto children = Children(text);
    // Stops the test on a wrong count, because the fixed indexes below reach up to 72 and are not
    // range-checked.
    ASSERT_EQ(children.size(), 73u);
    EXPECT_EQ(children[0].first, "startup_parameters");
    EXPECT_EQ(children[1], (std::pair<std::string, std::string> {"server_type", "nginx/1.22 <test>"}));
    EXPECT_EQ(children[2], (std::pair<std::string, std::string> {"all_files", "42"}));
    EXPECT_EQ(children[12], (std::pair<std::string, std::string> {"broken_links", "4294967295"}));
    EXPECT_EQ(children[14].first, "pages_with_broken_links");
    EXPECT_EQ(children[15].first, "not_verified");  // no element for pages with broken anchors
    EXPECT_EQ(children[22], (std::pair<std::string, std::string> {"pages_with_activecontent", "7"}));
    EXPECT_EQ(children[23].first, "scan_start_time");
    EXPECT_EQ(children[24].first, "scan_end_time");
    EXPECT_EQ(children[25], (std::pair<std::string, std::string> {"size_of_site", "5.00 GB"}));
    EXPECT_EQ(children[26], (std::pair<std::string, std::string> {"num_levels", "3"}));
    EXPECT_EQ(children[27], (std::pair<std::string, std::string> {"scan_status", "3"}));
    EXPECT_EQ(children[28], (std::pair<std::string, std::string> {"unknown_file_type", "100"}));
    EXPECT_EQ(children[30], (std::pair<std::string, std::string> {"text", "-1"}));
    EXPECT_EQ(children[28 + 28], (std::pair<std::string, std::string> {"vts_sitemap", "128"}));
    EXPECT_EQ(children[72], (std::pair<std::string, std::string> {"unhandled_files", "144"}));
    for (const auto& [name, value] : children)
        EXPECT_NE(name, "pages_with_broken_anchors");
}

TEST(SitePropertiesXml, ServerTypeStopsAtTheEndOfItsArray)
{
    TSiteCounts counts {};
    // Fills the array to its last byte and leaves no terminating zero, so the text has to be
    // bounded by the array's size of 260 and not by a string scan.
    std::memset(counts.m_server_type, 'a', sizeof(counts.m_server_type));
    // The parameters are a temporary that is gone before text() is called, so the document may not
    // refer back to them after construction.
    CSitePropertiesXml document(CStartupParms(), counts);
    EXPECT_EQ(Children(document.text())[1].second, std::string(260, 'a'));
}

TEST(SiteSizeText, PicksTheUnitByTheSize)
{
    // The unit changes exactly at 1024, 1024² and 1024³ bytes, and rounding comes after that
    // choice: 1048575 / 1024 is 1023.999, still KB, and prints as 1024.00. GB is the largest unit,
    // so 2048 GB is not turned into a larger one.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00 Bytes"},          {1023, "1023.00 Bytes"},     {1024, "1.00 KB"},
        {1536, "1.50 KB"},          {1048575, "1024.00 KB"},     {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},    {5 * 1073741824.0, "5.00 GB"}, {2048.0 * 1073741824.0, "2048.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SiteSizeText(bytes), text) << bytes;
}

TEST(ScanTimeText, DateAndTimeDateAloneAtMidnightTimeAloneWithoutDate)
{
    // 14 December 2026 is day 46370 after 30 December 1899.
    const double day = 46370;
    // The time is the fraction of the day: 12:34:56 is 45296 seconds, and 45296 / 86400 is about
    // 0.524.
    const double noonAndABit = day + (12 * 3600 + 34 * 60 + 56) / 86400.0;
    EXPECT_EQ(ScanTimeText(noonAndABit), FormatTimeValue({noonAndABit, true}, 1, 2, false));
    EXPECT_EQ(ScanTimeText(day), FormatTimeValue({day, true}, 1, 0, false));
    EXPECT_EQ(ScanTimeText(0.5), FormatTimeValue({0.5, true}, 0, 2, false));
    // The comparisons above use the same formatter on both sides only in part of the path; these
    // look for literal text, so a date alone has to lack a colon and half a day has to read
    // 12:00:00.
    EXPECT_NE(ScanTimeText(noonAndABit).find("12:34:56"), std::string::npos) << ScanTimeText(noonAndABit);
    EXPECT_EQ(ScanTimeText(day).find(':'), std::string::npos) << ScanTimeText(day);
    EXPECT_NE(ScanTimeText(0.5).find("12:00:00"), std::string::npos) << ScanTimeText(0.5);
}

}  // namespace
