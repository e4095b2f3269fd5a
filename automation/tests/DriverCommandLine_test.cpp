// The driver's command lines: which controller call each one makes (words in any case after
// "-" or "/", "/" paths, repeated paths, several words), and the exit status of each outcome.

#include "DriverRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word == "''" ? std::string() : word);
    return words;
}

// The call as "Name(a|b|c)".
std::string Describe(const std::optional<DriverCall>& call)
{
    if (!call)
        return "none";
    std::string text = std::string(DriverOperationName(call->operation)) + "(";
    for (std::size_t i = 0; i < call->arguments.size(); ++i)
        text += (i ? "|" : "") + call->arguments[i];
    return text + ")";
}

TEST(DriverCommandLineTest, EachCommandLineMakesItsCall)
{
    struct Case {
        const char* line;
        const char* call;
    } cases[] = {
        {"-record /p/site.xml", "AnalyzeSiteRecord(/p/site.xml)"},
        {"/RECORD a.xml b.xml", "AnalyzeSiteRecord(b.xml)"},
        {"-PlayBack /p/s.xml /m/s.vts", "AnalyzeSitePlayBack(/p/s.xml|/m/s.vts|)"},
        {"-playback s.xml m1.vts m2.vts", "AnalyzeSitePlayBack(s.xml|m2.vts|)"},
        {"-open /m/s.vts", "AnalyzeSiteOpen(/m/s.vts)"},
        {"/compare_record /p/cmp.xml /m/base.vts", "CSRecord(/m/base.vts|/p/cmp.xml)"},
        {"-compare_playback cmp.xml base.vts result.vts", "CSPlayBack(base.vts|cmp.xml|result.vts|)"},
        {"-compare_playback cmp.xml base.vts r1.vts r2.vts", "CSPlayBack(base.vts|cmp.xml|r2.vts|)"},
        {"-Compare_Open base.vts result.vts", "CSOpen(base.vts|result.vts)"},
        {"-wp_record http://a.test/ /p/page.xml", "WebPageRecord(http://a.test/|/p/page.xml)"},
        {"-wp_playback page.xml page.vts", "WebPagePlayBack(page.xml|page.vts)"},
        {"-WP_OPEN page.vts", "WebPageOpen(page.vts)"},
        // A plain argument before any word is ignored; a "/" word that is none of the nine
        // is a path.
        {"stray.xml -record site.xml", "AnalyzeSiteRecord(site.xml)"},
        {"-record /records/site.xml", "AnalyzeSiteRecord(/records/site.xml)"},
        {"-open /Record/s.vts", "AnalyzeSiteOpen(/Record/s.vts)"},
        {"-open /Record", "AnalyzeSiteRecord()"},
        // Two words: the paths go to the first in the fill order (open before playback),
        // the call to the first in the dispatch order (playback before open).
        {"-open -playback s.xml m.vts", "AnalyzeSitePlayBack(|m.vts|)"},
        {"-wp_open -record a.xml", "AnalyzeSiteRecord(a.xml)"},
        {"-compare_open -compare_record base.vts cmp.xml", "CSRecord(cmp.xml|base.vts)"},
        // An empty argument leaves its slot empty, so the next one takes it.
        {"-playback '' s.xml m.vts", "AnalyzeSitePlayBack(s.xml|m.vts|)"},
        {"-playback", "AnalyzeSitePlayBack(||)"},
        {"site.xml", "none"},
        {"", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Describe(ChooseDriverCall(ParseDriverCommandLine(Split(c.line)))), c.call);
    }
}

// The status comes with one line that says what came of the operation and that status:
// on the output for a success, on the error stream otherwise, with the controller's reason.
TEST(DriverCommandLineTest, ExitStatusOfEachOutcome)
{
    struct Case {
        const char* line;
        std::optional<long> answer;   // empty: the controller cannot be reached
        const char* failure;
        int status;
        bool usage;
        bool called;
        const char* said;             // on out for status 0, else on err
    } cases[] = {
        {"-playback s.xml m.vts", 0, "", 0, false, true,
         "varlo-brevant-driver: playback: the check passed: the scan found no problems (exit status 0)\n"},
        {"-playback s.xml m.vts", -1, "the scan found problems on the site", 255, false, true,
         "varlo-brevant-driver: playback: the check failed: the scan found problems on the site (exit status 255)\n"},
        {"-compare_playback c.xml b.vts r.vts", -2, "the engine server could not be reached", 254, false, true,
         "varlo-brevant-driver: compare_playback: could not be run: the engine server could not be reached "
         "(exit status 254)\n"},
        {"-record s.xml", -1, "", 255, false, true, "varlo-brevant-driver: record: nothing was recorded (exit status 255)\n"},
        {"-playback s.xml m.vts", std::nullopt, "", 254, false, true,
         "varlo-brevant-driver: playback: not run (exit status 254)\n"},
        {"s.xml m.vts", 0, "", 254, true, false, "varlo-brevant-driver: no operation given (exit status 254)\n"},
        {"-playbak s.xml", 0, "", 254, true, false, "varlo-brevant-driver: unknown switch: -playbak (exit status 254)\n"},
        {"-record -verbose s.xml", 0, "", 254, true, false,
         "varlo-brevant-driver: unknown switch: -verbose (exit status 254)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> traces;
        std::ostringstream out;
        std::ostringstream err;
        bool called = false;
        int status = RunDriver(
            Split(c.line),
            [&](const DriverCall&) -> std::optional<DriverAnswer> {
                called = true;
                if (!c.answer)
                    return std::nullopt;
                return DriverAnswer{*c.answer, c.failure};
            },
            [&](const std::string& line) { traces.push_back(line); }, out, err);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(err.str().find(kDriverUsage) != std::string::npos, c.usage) << err.str();
        const std::string& said = status == 0 ? out.str() : err.str();
        EXPECT_EQ(said.substr(0, std::string(c.said).size()), c.said);
        EXPECT_EQ((status == 0 ? err : out).str(), "");
        ASSERT_FALSE(traces.empty());
        EXPECT_EQ(traces.front(), "CBrevantDriver() command line: " + std::string(c.line));
    }
}

TEST(DriverCommandLineTest, TracesNameTheSlotsOfTheCall)
{
    struct Case {
        const char* line;
        const char* trace;
    } cases[] = {
        {"-record s.xml", "CBrevantDriver analyze site record. SiteMap: s.xml"},
        {"-playback s.xml m.vts", "BrevantDriver Playback Scan Settings: s.xml , SiteMap: m.vts"},
        {"-open m.vts", "BrevantDriver open SiteMap m.vts"},
        {"-compare_record c.xml b.vts", "BrevantDriver Compare Site Record. Baseline: b.vts , Compare: c.xml"},
        {"-compare_playback c.xml b.vts r.vts",
         "BrevantDriver Compare Site playback Baseline: b.vts , Compare: c.xml Compare SiteMap: r.vts"},
        {"-compare_open b.vts r.vts", "BrevantDriver Compare Site Open. Baseline: b.vts , Compare: r.vts"},
        {"-wp_open p.vts", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> traces;
        std::ostringstream out;
        std::ostringstream err;
        RunDriver(Split(c.line), [](const DriverCall&) { return std::optional<DriverAnswer>(DriverAnswer{-1, {}}); },
                  [&](const std::string& line) { traces.push_back(line); }, out, err);
        std::vector<std::string> expected{"CBrevantDriver() command line: " + std::string(c.line)};
        if (*c.trace)
            expected.push_back(c.trace);
        expected.push_back("Exiting with error code: -1");
        EXPECT_EQ(traces, expected);
    }
}

}  // namespace
