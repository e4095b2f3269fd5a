/*
 * Checks that a report item and a set of scan values give back through their getters what was put
 * in, using inputs chosen so that a swapped half or a crossed setter changes the result.
 */
#include <gtest/gtest.h>

#include "ReportItem.h"
#include "ScanInitValues.h"

#include <bit>
#include <cstdint>

namespace {

TEST(ReportCountItem, JoinsTheHalvesLowFirst)
{
    const double seconds = 12.75;
    // 12.75 has the bit pattern 0x4029800000000000, so its low half is 0 and its high half is
    // 0x40298000. Joining the halves the wrong way round would give 0x40298000 and fail the
    // checks.
    const auto bits = std::bit_cast<std::uint64_t>(seconds);
    const CReportCountItem item("http://h/slow.htm", static_cast<std::uint32_t>(bits),
                                static_cast<std::uint32_t>(bits >> 32));
    EXPECT_EQ(item.value_of(), bits);
    EXPECT_EQ(item.value_as_double(), seconds);
    EXPECT_EQ(item.url_of(), "http://h/slow.htm");
    EXPECT_EQ(item.detail_of(), "");

    const CReportCountItem copy = item;
    EXPECT_EQ(copy.value_of(), bits);
}

TEST(ReportItem, DetailIsEmptyUnlessGiven)
{
    EXPECT_EQ(CReportItem("http://h/a.htm").detail_of(), "");
    EXPECT_EQ(CReportItem("http://h/a.htm", "404").detail_of(), "404");
}

TEST(ScanInitValues, EachSetterFillsItsOwnValue)
{
    CScanInitValues values;
    values.SetValue1(1);
    values.SetValue2(2);
    values.SetValue3(3);
    values.SetValue4(4);
    values.SetValue5(5);
    values.SetValue6(6);
    values.SetValue7(7);
    values.SetValue8(8);
    values.SetValue9(9);
    const int got[] = {values.GetValue1(), values.GetValue2(), values.GetValue3(),
                       values.GetValue4(), values.GetValue5(), values.GetValue6(),
                       values.GetValue7(), values.GetValue8(), values.GetValue9()};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[i], i + 1);
}

}  // namespace
