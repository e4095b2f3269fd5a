/*
 * Pins down how a request record keeps a status code, four time stamps and an outcome, both in
 * memory and in the archive. The fixture's tests serialize records over a memory file under a
 * chosen site-map file version and compare raw bytes or reloaded fields, while the plain tests
 * cover copying, Reset, the outcome taken from a CError, and the clocks that fill a stamp. The
 * stamps table lets loops reach each setter and getter by index. Tests that change TZ call tzset
 * afterwards, so that the C library takes up the new zone.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "HTTPRequestData.h"
#include "HelperSwitches.h"
#include "TestEnvironment.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The setter and getter of each stamp: request start, response, third, fourth.
using Setter = void (CHTTPRequestData::*)(const TRequestTimeStamp&);
using Getter = TRequestTimeStamp (CHTTPRequestData::*)() const;
// The index used here is also the index into the tests' vectors of expected stamps. The archive
// holds the stamps in the reverse order, fourth first.
const std::pair<Setter, Getter> stamps[] = {
    {&CHTTPRequestData::SetRequestStartTime, &CHTTPRequestData::GetRequestStartTime},
    {&CHTTPRequestData::SetResponseTime, &CHTTPRequestData::GetResponseTime},
    {&CHTTPRequestData::SetThirdTime, &CHTTPRequestData::GetThirdTime},
    {&CHTTPRequestData::SetFourthTime, &CHTTPRequestData::GetFourthTime},
};

// Serializing depends on the process-wide file version, which the tests change freely. The fixture
// puts back the value found at SetUp, so that one test's choice does not reach the next.
class RequestDataArchive : public ::testing::Test {
protected:
    void SetUp() override { m_savedVersion = GetSiteMapFileVersion(); }
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    static Bytes store(CHTTPRequestData& data)
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        data.Serialize(ar);
        // The archive has to be closed before Detach, so that what it still buffers is written to
        // the file first.
        ar.Close();
        return file.Detach();
    }

    // Loads bytes into data; returns the bytes the record consumed.
    static std::uint64_t load(const Bytes& bytes, CHTTPRequestData& data)
    {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        data.Serialize(ar);
        // Returning the position instead of the input's size lets a test append foreign bytes and
        // see where the record stopped.
        return ar.GetPosition();
    }

    // Every field distinct, the zone and daylight fields included.
    static CHTTPRequestData sample()
    {
        CHTTPRequestData data;
        data.SetStatusCode(404);
        // The first two stamps are one second apart, and the later ones use the ends of the signed
        // 16-bit zone range and daylight values other than 0 and 1, so that a swapped or narrowed
        // field changes the bytes.
        data.SetRequestStartTime({0x11223344, 0x0101, -60, 1});
        data.SetResponseTime({0x11223345, 0x0202, 300, 0});
        data.SetThirdTime({0x01020304, 0x0303, 0x7FFF, -1});
        data.SetFourthTime({0x0A0B0C0D, 999, -0x8000, 2});
        CError error;
        error.set(CError::READ_TIMED_OUT, "CVFile", "read", "UNKNOWN");
        data.SetOutcomeFromError(error);
        return data;
    }

    static void expectSame(const CHTTPRequestData& expected, const CHTTPRequestData& actual)
    {
        EXPECT_EQ(actual.GetStatusCode(), expected.GetStatusCode());
        EXPECT_TRUE(actual.GetRequestStartTime() == expected.GetRequestStartTime());
        EXPECT_TRUE(actual.GetResponseTime() == expected.GetResponseTime());
        EXPECT_TRUE(actual.GetThirdTime() == expected.GetThirdTime());
        EXPECT_TRUE(actual.GetFourthTime() == expected.GetFourthTime());
        EXPECT_EQ(actual.GetOutcome(), expected.GetOutcome());
    }

private:
    int m_savedVersion = 0;
};

}  // namespace

TEST_F(RequestDataArchive, Stores48BytesWithTheFourthStampFirst)
{
    CHTTPRequestData data = sample();
    // Each stamp takes ten bytes, low byte first: four of seconds, then two each of milliseconds,
    // zone and daylight flag. So 999 ms is E7 03 and a zone of -60 is C4 FF. The whole record is 4
    // + 4 * 10 + 4 = 48 bytes.
    const Bytes expected = {
        0x94, 0x01, 0x00, 0x00,                                      // status 404
        0x0D, 0x0C, 0x0B, 0x0A, 0xE7, 0x03, 0x00, 0x80, 0x02, 0x00,  // fourth
        0x04, 0x03, 0x02, 0x01, 0x03, 0x03, 0xFF, 0x7F, 0xFF, 0xFF,  // third
        0x45, 0x33, 0x22, 0x11, 0x02, 0x02, 0x2C, 0x01, 0x00, 0x00,  // response
        0x44, 0x33, 0x22, 0x11, 0x01, 0x01, 0xC4, 0xFF, 0x01, 0x00,  // request start
        0x03, 0x00, 0x00, 0x00,                                      // outcome: read timed out
    };
    // A slip in the table above stops the test here instead of showing up as a difference in
    // layout.
    ASSERT_EQ(expected.size(), 48u);
    for (int version : {0, 4, 8}) {  // a writer always writes the outcome
        SetSiteMapFileVersion(version);
        EXPECT_EQ(store(data), expected) << "version " << version;
    }
}

TEST_F(RequestDataArchive, ReadsTheOutcomeFromVersionFiveOn)
{
    CHTTPRequestData source = sample();
    Bytes bytes = store(source);
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});  // the next object's data
    // Below version 5 the record ends after 4 + 4 * 10 = 44 bytes, and the outcome's four bytes
    // stay unread along with the appended ones. From 5 on it takes 48 and must leave the appended
    // four alone.
    const struct {
        int version;
        bool outcomeRead;
    } cases[] = {{0, false}, {4, false}, {5, true}, {6, true}, {7, true}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SetSiteMapFileVersion(c.version);
        CHTTPRequestData loaded;
        EXPECT_EQ(load(bytes, loaded), c.outcomeRead ? 48u : 44u);
        EXPECT_EQ(loaded.GetStatusCode(), 404);
        EXPECT_TRUE(loaded.GetFourthTime() == source.GetFourthTime());
        EXPECT_TRUE(loaded.GetRequestStartTime() == source.GetRequestStartTime());
        EXPECT_EQ(loaded.GetOutcome(), c.outcomeRead ? 3 : 0);
        if (c.outcomeRead)
            expectSame(source, loaded);
    }
}

TEST_F(RequestDataArchive, SecondsRoundTripPast2038)
{
    SetSiteMapFileVersion(8);
    CHTTPRequestData source;
    // 0x90000000 has the top bit of the four stored bytes set. Read as a signed number it would
    // come back negative, so loading has to widen it as unsigned. 0xFFFFFFFF is the largest second
    // the field can hold.
    source.SetResponseTime({0x90000000LL, 1, 0, 0});  // in 2046
    source.SetRequestStartTime({0xFFFFFFFFLL, 2, 0, 0});
    CHTTPRequestData loaded;
    load(store(source), loaded);
    EXPECT_EQ(loaded.GetResponseTime().time, 0x90000000LL);
    EXPECT_EQ(loaded.GetRequestStartTime().time, 0xFFFFFFFFLL);
}

TEST_F(RequestDataArchive, ExtremeStampsKeepEveryFieldInMemoryAndThroughTheArchive)
{
    SetSiteMapFileVersion(8);
    // Seconds lie at zero, at the 32-bit maximum and on both sides of the signed limit; the zone
    // and daylight fields reach both ends of their signed 16 bits.
    const TRequestTimeStamp cases[] = {
        {0, 0, 0, 0},
        {0xFFFFFFFFLL, 0xFFFF, -0x8000, -0x8000},
        {0x7FFFFFFFLL, 1000, 0x7FFF, 0x7FFF},
        {0x80000000LL, 0x8000, -1, -1},
    };
    // Each stamp in turn takes each case while the other three hold the next cases, so that
    // a field landing in another stamp's place shows.
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        for (std::size_t s = 0; s < std::size(stamps); ++s) {
            SCOPED_TRACE(testing::Message() << "case " << c << ", stamp " << s);
            CHTTPRequestData data;
            std::vector<TRequestTimeStamp> given;
            // All four stamps are set before any is read back, so a setter that disturbs a stamp
            // written earlier is caught.
            for (std::size_t k = 0; k < std::size(stamps); ++k) {
                // Stamp s gets case c and the stamps after it get the following cases, wrapping
                // round. For c = 1 and s = 2, stamps 0 to 3 take cases 3, 0, 1 and 2. Adding the
                // table size before subtracting s keeps the unsigned difference from going below
                // zero.
                given.push_back(cases[(c + (k + std::size(stamps) - s)) % std::size(cases)]);
                (data.*stamps[k].first)(given.back());
            }
            for (std::size_t k = 0; k < std::size(stamps); ++k)
                EXPECT_TRUE((data.*stamps[k].second)() == given[k]) << "stamp " << k;

            const Bytes bytes = store(data);
            CHTTPRequestData loaded;
            load(bytes, loaded);
            for (std::size_t k = 0; k < std::size(stamps); ++k)
                EXPECT_TRUE((loaded.*stamps[k].second)() == given[k]) << "stamp " << k;
            // Storing the reloaded record again must give the same bytes, which checks the whole
            // record and not just the stamps.
            EXPECT_EQ(store(loaded), bytes);
        }
    }
}

TEST_F(RequestDataArchive, TruncatedDataRaisesArchiveException)
{
    SetSiteMapFileVersion(8);
    CHTTPRequestData source = sample();
    const Bytes whole = store(source);
    // The cuts fall inside the status (3), inside the third stamp (20), just before the outcome
    // (44) and one byte short of the end (47). A 44-byte record would be complete under version 4,
    // but version 8 requires the outcome.
    for (std::size_t length : {0u, 3u, 20u, 44u, 47u}) {
        CHTTPRequestData loaded;
        EXPECT_THROW(load(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), loaded), CArchiveException)
            << length;
    }
}

TEST(RequestData, AnyStampValueKeepsTheOtherStampsThroughChangeCopyAndReset)
{
    // The fetch layer's two stamps (milliseconds under 1000, zones of a few hours, daylight
    // 0 or 1) and values at and past the edges of that range, in each of the four stamps.
    const TRequestTimeStamp values[] = {
        {1700000000, 999, -60, 1}, {1700000001, 1023, 2047, 0}, {1700000002, 0, -2048, 1},
        {1700000003, 1024, 0, 0},  {1700000004, 0, 2048, 0},    {1700000005, 0, -2049, 0},
        {1700000006, 0, 0, 2},     {1700000007, 0, 0, -1},      {0, 0, 0, 0},
    };
    const TRequestTimeStamp start {1600000000, 5, -330, 0};
    const TRequestTimeStamp response {1600000001, 995, 300, 1};
    CError timedOut;
    timedOut.set(CError::REQUEST_TIMED_OUT, "c", "o", "d");
    // 1023 and 1024 lie on either side of what ten bits hold, and 2047 and 2048, like -2048 and
    // -2049, on either side of twelve signed bits. A record that packs its stamps into narrower
    // fields has to keep the values past those edges too.
    for (const TRequestTimeStamp& value : values) {
        for (std::size_t s = 0; s < std::size(stamps); ++s) {
            SCOPED_TRACE(testing::Message() << "value " << value.time << ", stamp " << s);
            CHTTPRequestData data;
            data.SetStatusCode(503);
            data.SetOutcomeFromError(timedOut);
            // The tested value is set after these two, so for stamps 0 and 1 it replaces a value
            // already there, and for stamps 2 and 3 it joins them.
            data.SetRequestStartTime(start);
            data.SetResponseTime(response);
            (data.*stamps[s].first)(value);
            // An empty stamp means all zeros, which is what the third and fourth must read as
            // until they are set.
            std::vector<TRequestTimeStamp> expected = {start, response, {}, {}};
            expected[s] = value;
            // Status and outcome are checked with the stamps each time, so a stamp value that
            // spilled into either would show. Outcome 1 comes from the request time-out set above.
            const auto expectStamps = [&](const CHTTPRequestData& record, const std::vector<TRequestTimeStamp>& want) {
                for (std::size_t k = 0; k < std::size(stamps); ++k)
                    EXPECT_TRUE((record.*stamps[k].second)() == want[k]) << "stamp " << k;
                EXPECT_EQ(record.GetStatusCode(), 503);
                EXPECT_EQ(record.GetOutcome(), 1);
            };
            expectStamps(data, expected);

            // A copy is a record of its own.
            CHTTPRequestData copy(data);
            CHTTPRequestData assigned;
            // This gives the target a fourth stamp of its own, which the assignment must overwrite
            // even where the source's fourth is all zeros.
            assigned.SetFourthTime({1, 2, 3, 4});
            assigned = data;
            copy.SetRequestStartTime({1, 2, 3, 4});
            std::vector<TRequestTimeStamp> changed = expected;
            // Only the copy was changed, so the other two records are checked against the
            // unchanged list afterwards.
            changed[0] = {1, 2, 3, 4};
            expectStamps(copy, changed);
            expectStamps(assigned, expected);
            expectStamps(data, expected);

            // A reset keeps only the zone and daylight fields.
            assigned.Reset();
            for (std::size_t k = 0; k < std::size(stamps); ++k) {
                const TRequestTimeStamp kept = (assigned.*stamps[k].second)();
                // For example, a stamp of {1700000001, 1023, 2047, 0} must come back as {0, 0,
                // 2047, 0}.
                EXPECT_TRUE(kept == (TRequestTimeStamp {0, 0, expected[k].timezone, expected[k].dstflag})) << k;
            }
            EXPECT_EQ(assigned.GetStatusCode(), 0);
        }
    }
}

TEST(RequestData, OutcomeFromTheErrorRecord)
{
    // Both time-outs have outcomes of their own, 1 for the request and 3 for the read; the other
    // errors listed share 2. NONE is among those and is not the same as NO_ERROR_CODE, which gives
    // 0.
    const struct {
        int code;
        int outcome;
    } cases[] = {
        {CError::NO_ERROR_CODE, 0}, {CError::REQUEST_TIMED_OUT, 1}, {CError::READ_TIMED_OUT, 3},
        {CError::NAME_NOT_RESOLVED_ERROR, 2}, {CError::GOOFY_REQUEST, 2}, {CError::NONE, 2},
    };
    for (const auto& c : cases) {
        CError error;
        // For the no-error case the record stays as constructed, so that row also checks what a
        // new CError yields.
        if (c.code != CError::NO_ERROR_CODE)
            error.set(c.code, "CVFile", "connect_and_make_HTTP_request", "UNKNOWN");
        CHTTPRequestData data;
        data.SetOutcomeFromError(error);
        EXPECT_EQ(data.GetOutcome(), c.outcome) << c.code;
    }
}

TEST(RequestData, ResetKeepsZoneAndDaylightFields)
{
    CHTTPRequestData data;
    data.SetRequestStartTime({100, 5, -120, 1});
    data.SetResponseTime({101, 6, -120, 1});
    data.SetThirdTime({102, 7, 60, 0});
    data.SetFourthTime({103, 8, 60, 1});
    data.SetStatusCode(200);
    CError error;
    error.set(CError::REQUEST_TIMED_OUT, "c", "o", "d");
    // The outcome is 1 from here on, so the 0 expected after Reset has to come from Reset itself.
    data.SetOutcomeFromError(error);
    data.Reset();
    EXPECT_TRUE(data.GetRequestStartTime() == (TRequestTimeStamp{0, 0, -120, 1}));
    EXPECT_TRUE(data.GetResponseTime() == (TRequestTimeStamp{0, 0, -120, 1}));
    EXPECT_TRUE(data.GetThirdTime() == (TRequestTimeStamp{0, 0, 60, 0}));
    EXPECT_TRUE(data.GetFourthTime() == (TRequestTimeStamp{0, 0, 60, 1}));
    EXPECT_EQ(data.GetStatusCode(), 0);
    EXPECT_EQ(data.GetOutcome(), 0);

    // A new record has no zone to keep, so its fourth stamp is zero throughout, unlike that of a
    // record reset after use.
    const CHTTPRequestData fresh;
    EXPECT_TRUE(fresh.GetFourthTime() == TRequestTimeStamp{});
}

TEST(RequestData, CopiesEveryField)
{
    CHTTPRequestData source;
    source.SetStatusCode(301);
    source.SetThirdTime({7, 8, 9, 1});
    CError error;
    error.set(CError::GENERAL_ERROR, "c", "o", "d");
    source.SetOutcomeFromError(error);

    const CHTTPRequestData copy(source);
    CHTTPRequestData assigned;
    assigned = source;
    // Compilers may warn about a plain self-assignment; going through a reference runs the same
    // operator without that.
    CHTTPRequestData& self = assigned;
    assigned = self;
    // The cast gives both pointers the same type, without which the element type of the braced
    // list cannot be deduced.
    for (const CHTTPRequestData* data : {&copy, static_cast<const CHTTPRequestData*>(&assigned)}) {
        EXPECT_EQ(data->GetStatusCode(), 301);
        EXPECT_TRUE(data->GetThirdTime() == (TRequestTimeStamp{7, 8, 9, 1}));
        EXPECT_EQ(data->GetOutcome(), 2);
    }
}

TEST(RequestData, NowTakesTheClockAndTheZone)
{
    // POSIX zone strings count hours west of UTC as positive, and so does the stamp, in minutes: 3
    // hours behind UTC gives 180, and 5:30 ahead gives -330.
    const struct {
        const char* tz;
        std::int16_t minutesWest;
    } cases[] = {{"UTC0", 0}, {"<-03>3", 180}, {"<+0530>-5:30", -330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        testsupport::ScopedEnv zone("TZ", c.tz);
        tzset();
        timespec before{};
        timespec after{};
        // The call to Now is bracketed by two clock readings, so the test holds even if the second
        // changes in between.
        clock_gettime(CLOCK_REALTIME, &before);
        const TRequestTimeStamp stamp = TRequestTimeStamp::Now();
        clock_gettime(CLOCK_REALTIME, &after);
        EXPECT_GE(stamp.time, before.tv_sec);
        EXPECT_LE(stamp.time, after.tv_sec);
        EXPECT_LT(stamp.millitm, 1000);
        EXPECT_EQ(stamp.timezone, c.minutesWest);
        EXPECT_EQ(stamp.dstflag, 0);
    }
    // The last zone object is gone by now; this call keeps its zone from lingering in the C
    // library for later tests.
    tzset();
}

// A reader's clock keeps the zone fields of the second it stamped last: across a change of
// daylight saving time, a new second and a change of zone its stamps must stay those of a
// fresh look-up of each instant.
TEST(RequestData, ClockKeepsTheZoneOnlyForItsSecond)
{
    {
        // Central European rules written out, so that no zone database is needed: daylight time
        // from 01:00 UTC on 29 March 2026, standard time again from 01:00 UTC on 25 October.
        testsupport::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        constexpr std::time_t kSpring = 1774746000;
        constexpr std::time_t kAutumn = 1792890000;
        // The zone stays at -60 throughout, since that field holds the standard offset and
        // daylight time shows in the flag alone. The third and fourth steps are one nanosecond
        // apart, yet the flag must change from 0 to 1 between them.
        const struct {
            timespec instant;
            std::int16_t minutesWest;
            std::int16_t daylight;
        } steps[] = {
            {{kSpring - 2, 0}, -60, 0},
            {{kSpring - 1, 0}, -60, 0},
            {{kSpring - 1, 999999999}, -60, 0},
            {{kSpring, 0}, -60, 1},
            {{kSpring, 500000000}, -60, 1},
            {{kSpring + 1, 0}, -60, 1},
            {{kAutumn - 1, 999000000}, -60, 1},
            {{kAutumn, 0}, -60, 0},
            {{kAutumn, 1000000}, -60, 0},
            {{kSpring - 1, 0}, -60, 0},  // the clock set back
        };
        // One clock takes all the steps in order, so a zone wrongly carried over from the second
        // before would show.
        CRequestClock clock;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.instant.tv_sec);
            const TRequestTimeStamp stamp = clock.at(step.instant);
            EXPECT_EQ(stamp.time, step.instant.tv_sec);
            // Milliseconds are cut off, not rounded: 999999999 ns gives 999.
            EXPECT_EQ(stamp.millitm, step.instant.tv_nsec / 1000000);
            EXPECT_EQ(stamp.timezone, step.minutesWest);
            EXPECT_EQ(stamp.dstflag, step.daylight);
            // A clock made on the spot has nothing kept from an earlier second, so it serves as
            // the fresh look-up.
            EXPECT_TRUE(stamp == CRequestClock().at(step.instant));
        }

        // A zone set while the program runs holds from the clock's next second on.
        testsupport::ScopedEnv india("TZ", "<+0530>-5:30");
        tzset();
        const TRequestTimeStamp later = clock.at({kAutumn + 1, 0});
        EXPECT_EQ(later.timezone, -330);
        EXPECT_EQ(later.dstflag, 0);
        // The clock is read before the fresh stamp, so its second may be earlier but not later,
        // and only the zone fields have to be equal.
        const TRequestTimeStamp now = clock.now();
        const TRequestTimeStamp fresh = TRequestTimeStamp::Now();
        EXPECT_LE(now.time, fresh.time);
        EXPECT_EQ(now.timezone, fresh.timezone);
        EXPECT_EQ(now.dstflag, fresh.dstflag);
    }
    // Both zone objects end with the block, the inner one first, and the C library is then told to
    // read TZ again.
    tzset();
}
