// The site totals block and the comparison records: their fixed archive bytes, which other
// programs read.

#include "ComparisonInOut.h"
#include "ObjectBytes.h"
#include "SiteStatistics.h"
#include "XTag.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<std::uint8_t> archived(CObject& object)
{
    return UTL::ObjectToBytes(object);
}

template <class Object>
void loadInto(Object& object, std::vector<std::uint8_t> bytes)
{
    // The bytes are taken by value so they can be moved into the file. The file is declared before
    // the archive that reads from it, so it is destroyed after it.
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    // Only the top byte needs the cast: the others are promoted to int, and shifting a byte of 128
    // or more left by 24 would overflow a signed int.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

TEST(SiteStatistics, TheBlockIsStoredFieldByFieldAtItsOffsets)
{
    CSiteStatistics empty;
    // 568 is the fixed size of the block. The last field starts at 380 and holds 47 four-byte
    // counts, and 380 + 47 * 4 = 568.
    EXPECT_EQ(archived(empty), std::vector<std::uint8_t>(568, 0));

    TSiteCounts counts {};
    // Four different bytes make a swapped byte order visible.
    counts.m_all_files = 0x01020304;
    counts.m_broken_links = 7;
    counts.m_pages_with_activecontent = 9;
    counts.m_scan_start_time = 45000.5;
    counts.m_size_of_site = 1536;
    counts.m_num_levels = -3;
    counts.m_scan_status = 3;
    // Fills all but the last byte of the 260-byte text, which runs from offset 120 to 379. The
    // value-initialised counts leave a NUL in that last byte.
    std::memset(counts.m_server_type, 'n', 259);
    counts.m_kinds[46] = 46;
    CSiteStatistics statistics;
    statistics.assignCounts(counts);
    const std::vector<std::uint8_t> bytes = archived(statistics);
    ASSERT_EQ(bytes.size(), 568u);
    EXPECT_EQ(u32At(bytes, 0), 0x01020304u);
    EXPECT_EQ(bytes[0], 0x04);  // little-endian
    EXPECT_EQ(u32At(bytes, 40), 7u);
    EXPECT_EQ(u32At(bytes, 84), 9u);
    double start = 0;
    std::memcpy(&start, bytes.data() + 88, 8);
    EXPECT_EQ(start, 45000.5);
    EXPECT_EQ(static_cast<std::int32_t>(u32At(bytes, 112)), -3);
    EXPECT_EQ(bytes[120 + 258], 'n');
    EXPECT_EQ(bytes[120 + 259], 0);  // the terminating NUL in the last byte
    EXPECT_EQ(u32At(bytes, 380 + 46 * 4), 46u);

    CSiteStatistics loaded;
    loadInto(loaded, bytes);
    EXPECT_EQ(archived(loaded), bytes);
    EXPECT_FALSE(loaded.start_text().empty());
    // A short block leaves the fields it does not reach as they were.
    CSiteStatistics partial;
    partial.assignCounts(counts);
    // Eight bytes reach the count at offset 0, which becomes 0, but not the broken links at offset
    // 40, which keep their 7.
    loadInto(partial, std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(partial.counts().m_all_files, 0u);
    EXPECT_EQ(partial.counts().m_broken_links, 7u);
    // Assigning itself changes nothing.
    loaded = loaded;
    loaded.assignCounts(loaded.counts());
    EXPECT_EQ(archived(loaded), bytes);
}

TEST(SiteStatistics, TheXmlFormDerivesItsCounts)
{
    TSiteCounts counts {};
    counts.m_broken_links = 5;
    counts.m_size_of_site = 1536;
    // The four kinds that add up to the HTML file count get different values, 1 + 2 + 3 + 4 = 10,
    // so leaving out any one of them changes the total.
    counts.m_kinds[1] = 1;
    counts.m_kinds[10] = 2;
    counts.m_kinds[39] = 3;
    counts.m_kinds[43] = 4;
    CSiteStatistics statistics;
    statistics.assignCounts(counts);
    CXTag tree;
    statistics.toXml(tree, "");
    std::string text;
    EXPECT_TRUE(tree.getTagText("num_broken_links", text));
    EXPECT_EQ(text, "5");
    EXPECT_TRUE(tree.getTagText("num_site_errors", text));
    EXPECT_EQ(text, "5");
    EXPECT_TRUE(tree.getTagText("num_html_files", text));
    EXPECT_EQ(text, "10");
    EXPECT_TRUE(tree.getTagText("total_site_size", text));
    // The size is written in units of 1024 with two decimals: 1536 / 1024 = 1.50.
    EXPECT_EQ(text, "1.50");
    // The folder does not exist, so the failed write must come back as false.
    EXPECT_FALSE(statistics.saveXml("/nonexistent-folder/statistics.xml", ""));
}

TEST(ComparisonInOut, ANewRecordIsThirteenBytesAndEveryFieldTravels)
{
    CComparisonInOut fresh;
    EXPECT_EQ(archived(fresh), (std::vector<std::uint8_t> {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    CComparisonInOut answer;
    answer.m_nResult = -1;
    // The two lengths sit on either side of the prefix limit: 254 is the longest that fits the
    // one-byte form, because 0xFF announces the longer one.
    answer.m_sTemplateFolder = std::string(254, 't');
    answer.m_sComparisonFolder = std::string(255, 'c');
    answer.m_sReportFile = "/out/site.html";
    answer.m_nCompleted = 1;
    answer.m_reportFiles = {"site.html", "site_a.htm", "site_d.htm", "site_m.htm"};
    const std::vector<std::uint8_t> bytes = archived(answer);
    EXPECT_EQ(bytes[4], 254);  // one-byte prefix
    // The result takes four bytes, the prefix of the first string one and its characters 254, so
    // the second string starts at offset 259.
    EXPECT_EQ(bytes[5 + 254], 0xFF);  // 0xFF and a 16-bit length
    EXPECT_EQ(bytes[5 + 254 + 1], 255);
    CComparisonInOut loaded;
    // An entry is put in beforehand because loading must replace the list. If loading appended,
    // "old" would still be there and the comparison below would fail.
    loaded.m_reportFiles = {"old"};
    loadInto(loaded, bytes);
    EXPECT_EQ(loaded.m_nResult, -1);
    EXPECT_EQ(loaded.m_sComparisonFolder, answer.m_sComparisonFolder);
    EXPECT_EQ(loaded.m_reportFiles, answer.m_reportFiles);
    EXPECT_EQ(loaded.m_nCompleted, 1);

    COrphanException orphan;
    orphan.set_path("/orphans/a.html");
    COrphanException back;
    loadInto(back, archived(orphan));
    EXPECT_EQ(back.path(), "/orphans/a.html");
}

}  // namespace
