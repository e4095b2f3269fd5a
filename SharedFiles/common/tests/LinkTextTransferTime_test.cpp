/*
 * Checks the estimates of download time at three line speeds and the reverse, the bytes that fit
 * into a number of seconds. The expected values fix the rates at 2304, 9056 and 120000 bytes a
 * second. Sizes and products beyond 32 bits are covered on both paths.
 */
#include <gtest/gtest.h>

#include "TransferTime.h"

#include <cstdint>

namespace {

// The 64-bit type matters in 5 * kGigabyte, which is 5368709120 and would overflow a 32-bit int.
constexpr std::int64_t kGigabyte = std::int64_t{1} << 30;

TEST(LinkTextTransferTime, EstimatesAtTheThreeLineSpeeds)
{
    EXPECT_DOUBLE_EQ(SecondsAt28k(23040), 10.0);
    EXPECT_DOUBLE_EQ(SecondsAtIsdn(90560), 10.0);
    EXPECT_DOUBLE_EQ(SecondsAtT1(1200000), 10.0);
    EXPECT_DOUBLE_EQ(SecondsAt28k(0), 0.0);
    EXPECT_DOUBLE_EQ(SecondsAt28k(1), 10.0 / 23040);
}

TEST(LinkTextTransferTime, LargeFilesDoNotOverflow)
{
    const struct {
        std::int64_t bytes;
        double at28k;
        double isdn;
        double t1;
    } rows[] = {
        {214748365, 93206.7556423611, 23713.3795273852, 1789.5697083333},  // the first count whose × 10 left 32 bits
        {kGigabyte, 466033.7777777778, 118566.8975265018, 8947.8485333333},
        {5 * kGigabyte, 2330168.8888888889, 592834.4876325089, 44739.2426666667},
    };
    for (const auto& row : rows) {
        // The expected values are rounded to ten decimals, hence a tolerance instead of exact
        // equality.
        EXPECT_NEAR(SecondsAt28k(row.bytes), row.at28k, 1e-6) << row.bytes;
        EXPECT_NEAR(SecondsAtIsdn(row.bytes), row.isdn, 1e-6) << row.bytes;
        EXPECT_NEAR(SecondsAtT1(row.bytes), row.t1, 1e-6) << row.bytes;
    }
}

TEST(LinkTextTransferTime, BytesIn28kSeconds)
{
    EXPECT_EQ(BytesIn28kSeconds(10), 23040);
    EXPECT_EQ(BytesIn28kSeconds(1), 2304);
    EXPECT_EQ(BytesIn28kSeconds(0), 0);
    // 74566 * 28800 = 2147500800 is just above 2147483647; one second less still fits.
    EXPECT_EQ(BytesIn28kSeconds(74566), 171800064);  // past the 32-bit range of seconds × 28800
    EXPECT_EQ(BytesIn28kSeconds(3600 * 24 * 365), std::int64_t{72658944000});
}

}  // namespace
