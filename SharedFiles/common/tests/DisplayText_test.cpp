/*
 * Pins the exact texts shown to users for numbers, byte counts, dates, lines and versions, and
 * checks the message pump hook. The date test fixes the locale and time zone first, since its
 * expected texts depend on both. The remaining tests need no such setup, but the pump test swaps a
 * shared handler and has to put the old one back.
 */
#include <gtest/gtest.h>

#include "DateText.h"
#include "MessagePump.h"
#include "NumberText.h"
#include "TestEnvironment.h"
#include "TextLines.h"
#include "VersionText.h"

#include <ctime>
#include <memory>
#include <string>

namespace {

TEST(DisplayText, NumbersAndByteCounts)
{
    EXPECT_EQ(FormatWithThousands(999), "999");
    EXPECT_EQ(FormatWithThousands(1000), "1,000");
    EXPECT_EQ(FormatWithThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatWithThousands(0), "0");
    EXPECT_EQ(FormatWithThousands(-1234), "-1,234");
    // Written as a subtraction because 2147483648 doesn't fit an int. The value has no positive
    // counterpart in 32 bits, so simply negating it before formatting would overflow.
    EXPECT_EQ(FormatWithThousands(std::int32_t{-2147483647 - 1}), "-2,147,483,648");
    // As a signed 32-bit number this would read -1, so unsigned values need their own handling.
    EXPECT_EQ(FormatWithThousands(4294967295u), "4,294,967,295");

    struct Row {
        double bytes;
        // Matters only for KB in these rows: 1023 bytes give "1 KB" or "1.00 KB", while MB and
        // above show two decimals even with false.
        bool twoDecimals;
        const char* text;
    };
    const Row rows[] = {
        {1023, false, "1 KB"},          {1023, true, "1.00 KB"},      {12 * 1024, false, "12 KB"},
        {1048576, false, "1.00 MB"},    {1572864, false, "1.50 MB"},  {1073741824.0, false, "1.00 GB"},
        {1099511627776.0, false, "1.00 TB"}, {0, false, "0 KB"},
    };
    for (const Row& row : rows) {
        std::string out;
        FormatByteSize(row.bytes, out, row.twoDecimals);
        EXPECT_EQ(out, row.text) << row.bytes;
        EXPECT_EQ(FormatByteSizeText(row.bytes, row.twoDecimals), row.text) << row.bytes;
    }
}

TEST(DisplayText, DatesInTheUsersLocale)
{
    testsupport::ScopedEnv locale("LC_ALL", "C");
    // Held by pointer so that it can be released before the final tzset, which reads TZ again.
    auto zone = std::make_unique<testsupport::ScopedEnv>("TZ", "UTC");
    tzset();

    std::tm when{};
    // Years count from 1900 and months from 0, so month 2 is March.
    when.tm_year = 2004 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    const DateTimeValue value = DateTimeValue::fromLocalTime(when);
    // Day 38053 is 7 March 2004, counted from 30 December 1899, and 14:05:09 is 50709 of 86400
    // seconds, or 0.587. The tolerance is about 86 seconds.
    EXPECT_NEAR(value.days, 38053.587, 0.001);

    SystemTime parts;
    DateToSystemTime(value, parts);
    EXPECT_EQ(parts.wYear, 2004);
    EXPECT_EQ(parts.wMonth, 3);
    EXPECT_EQ(parts.wDay, 7);
    EXPECT_EQ(parts.wDayOfWeek, 0);
    EXPECT_EQ(parts.wHour, 14);
    EXPECT_EQ(parts.wMinute, 5);
    EXPECT_EQ(parts.wSecond, 9);
    // An invalid date must overwrite the parts, otherwise the year 2004 from the call above would
    // remain.
    DateToSystemTime(DateTimeValue{1.0, false}, parts);
    EXPECT_EQ(parts.wYear, 0);

    // Before day 0 the fraction still counts from midnight: -1.25 is 29 December 1899, 06:00.
    DateToSystemTime(DateTimeValue{-1.25, true}, parts);
    EXPECT_EQ(parts.wYear, 1899);
    EXPECT_EQ(parts.wDay, 29);
    EXPECT_EQ(parts.wHour, 6);

    struct Row {
        int date;
        int time;
        bool timeFirst;
        const char* text;
    };
    // Zero leaves out the date or the time, and no separator remains when only one is shown. Date
    // style 9 gives the same text as 1, and time style 5 shows seconds as 2 does.
    const Row rows[] = {
        {1, 2, false, "03/07/04 14:05:09"},
        {1, 1, false, "03/07/04 14:05"},
        {1, 1, true, "14:05 03/07/04"},
        {2, 0, false, "Sunday, 07 March 2004"},
        {9, 0, false, "03/07/04"},
        {0, 5, false, "14:05:09"},
        {0, 0, false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FormatTimeValue(value, row.date, row.time, row.timeFirst), row.text) << row.date << "/" << row.time;
    }
    EXPECT_EQ(FormatTimeValue(DateTimeValue{}, 1, 1, false), "Invalid date");
    // These are the seconds since 1970 for the same moment in UTC, so the result relies on the
    // zone set above.
    EXPECT_EQ(FormatDateTimeText(1078668309, 1, 2, false), "03/07/04 14:05:09");
    zone.reset();
    tzset();
}

TEST(DisplayText, CurrentLocalTimeStamps)
{
    const auto stampOf = [](std::time_t seconds) {
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[32];
        return std::string(text, std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local));
    };
    // The clock may pass to the next second during the call, so the stamp may match the time
    // before or after it.
    const std::time_t before = std::time(nullptr);
    const std::string stamp = CurrentLocalTimeText("%Y%m%d%H%M%S");
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(stamp == stampOf(before) || stamp == stampOf(after)) << stamp;
    EXPECT_EQ(CurrentLocalTimeText(std::string(200, 'x').c_str()), "") << "too long for a stamp";
}

TEST(DisplayText, FirstLinesAndSortedPositions)
{
    // Both line breaks go with the first line, so the blank line never comes back as a line of its
    // own.
    std::string text = "a\r\n\r\nb";
    EXPECT_EQ(TakeFirstLine(text), "a");
    EXPECT_EQ(text, "b");
    EXPECT_EQ(TakeFirstLine(text), "b");
    EXPECT_EQ(text, "");
    // The character after a carriage return is dropped with it even when it isn't a line feed, so
    // the X disappears.
    text = "one\rXtwo\r";
    EXPECT_EQ(TakeFirstLine(text), "one");
    EXPECT_EQ(text, "two\r");
    EXPECT_EQ(TakeFirstLine(text), "two");
    EXPECT_EQ(text, "");

    const std::vector<std::string> sorted = {"apple", "cherry", "plum"};
    EXPECT_EQ(SortedInsertIndex(sorted, "banana"), 1);
    // An entry that is already present gives -1, not a position. Otherwise the index is where to
    // insert, up to the list's size for an append.
    EXPECT_EQ(SortedInsertIndex(sorted, "cherry"), -1);
    EXPECT_EQ(SortedInsertIndex(sorted, "aardvark"), 0);
    EXPECT_EQ(SortedInsertIndex(sorted, "zucchini"), 3);
    EXPECT_EQ(SortedInsertIndex({}, "x"), 0);
}

TEST(DisplayText, VersionTextAndMessagePump)
{
    ASSERT_TRUE(ReadFileVersionText("/proc/self/exe"));
    EXPECT_EQ(GetProductVersionText(false), "6.0");
    EXPECT_EQ(GetProductVersionText(true), "6.0");
    // A file that can't be read gives false, yet the product version stays at "6.0".
    EXPECT_FALSE(ReadFileVersionText("/no/such/file"));
    EXPECT_EQ(GetProductVersionText(false), "6.0");

    int pumped = 0;
    EXPECT_EQ(PumpMessages(), 0);
    // The handler refers to a local counter, so the previous one must be restored before this test
    // ends.
    const auto previous = SetMessagePumpHandler([&pumped] { ++pumped; });
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pumped, 1);
    SetMessagePumpHandler(previous);
}

}  // namespace
