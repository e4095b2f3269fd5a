// The log file shared by all processes: appending, the size switch and the trims.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ChildProcess.h"
#include "RuntimeLogFile.h"
#include "RuntimeTestSupport.h"
#include "TestEnvironment.h"
#include "VarloRunTime.h"

using namespace rtest;
using varlo_runtime_detail::RuntimeLogFile;

namespace {

constexpr long long kLimit = 2 * 1024 * 1024;
const std::string kPadding(40, 'p');

void configureLogFile(const std::string& path = {})
{
    std::vector<Setting> settings {{"RunTimeEnvironment", std::string("desktop")},
                                   {"RunTimeReportType", std::string("trace")},
                                   {"RunTimeReportCategories", kGROUP_ALL},
                                   {"RunTimeOutput", std::string("logfile")}};
    if (!path.empty())
        settings.push_back({"RunTimeLogFile", path});
    writeSettings(settings);
}

std::string detailRecords(std::size_t bytes, const char* text)
{
    std::string out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "--\n" + std::string(text) + " " + std::to_string(i) + "\n";
    return out;
}

// One traced line of the stress writers: "-cvr-", the header, "w=<pid>.<thread> seq=<n> pad=...".
struct Record {
    int pid = 0;
    int thread = 0;
    int sequence = 0;
};

// Splits a log into its records; false at the first line that is not part of a whole record.
bool parseRecords(const std::string& log, std::vector<Record>& records, std::string& problem)
{
    std::istringstream in(log);
    std::string marker, header, body;
    while (std::getline(in, marker)) {
        if (marker != "-cvr-" || !std::getline(in, header) || !std::getline(in, body)) {
            problem = "record " + std::to_string(records.size()) + " starts with '" + marker + "'";
            return false;
        }
        int pid = 0, tid = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, ms = 0, used = 0;
        const int fields = std::sscanf(header.c_str(),
                                       "varlo_common_VarloRunTime_tests\tPID: %d\t\tTID:%d\t\t%d-%d-%d %d:%d:%d.%d | "
                                       "stamped - crGeneral1%n",
                                       &pid, &tid, &day, &month, &year, &hour, &minute, &second, &ms, &used);
        Record record;
        char padding[64] = {};
        int bodyUsed = 0;
        const int bodyFields = std::sscanf(body.c_str(), "w=%d.%d seq=%d pad=%63[p]%n", &record.pid, &record.thread,
                                           &record.sequence, padding, &bodyUsed);
        if (fields != 9 || used != static_cast<int>(header.size()) || bodyFields != 4 ||
            bodyUsed != static_cast<int>(body.size()) || padding != kPadding || record.pid != pid) {
            problem = "torn record " + std::to_string(records.size()) + ": " + header + " / " + body;
            return false;
        }
        records.push_back(record);
    }
    return in.eof();
}

long long fileSize(const std::filesystem::path& file)
{
    return static_cast<long long>(std::filesystem::file_size(file));
}

}  // namespace

// Traces args[0] lines from each of four threads into the log file configured in the store.
VARLO_TEST_CHILD(log_writer)
{
    const int lines = std::stoi(args.at(0));
    if (!StartRuntime(kComponent, "desktop", nullptr))
        return 2;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, lines] {
            for (int i = 0; i < lines; ++i)
                RuntimeTrace(crGeneral1, "w=%d.%d seq=%d pad=%s", static_cast<int>(getpid()), t, i, kPadding.c_str());
        });
    for (auto& thread : threads)
        thread.join();
    StopRuntime();
    return 0;
}

TEST(RuntimeLogFile, RotationNames)
{
    const struct {
        const char* path;
        const char* rotated;
        const char* temporary;
    } cases[] = {
        {"/var/log/VARLORunTimeLog.log", "/var/log/VARLORunTimeLog1.log", "/var/log/CVRTempLog.log"},
        {"/a.b/trace", "/a.b/trace1", "/a.b/CVRTempLog.log"},
        {"trace.txt", "trace1.txt", "CVRTempLog.log"},
        {"/x/archive.tar.gz", "/x/archive.tar1.gz", "/x/CVRTempLog.log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuntimeLogFile::withRotationDigit(c.path), c.rotated);
        EXPECT_EQ(RuntimeLogFile::temporaryFileFor(c.path), c.temporary);
    }
}

TEST(RuntimeLogFile, DefaultFileIsPrivateUnderTheStateFolder)
{
    testsupport::IsolatedEnvironment env;
    configureLogFile();
    RunningRuntime runtime;
    RuntimeTraceDetail(crGeneral1, "first");
    RuntimeTraceDetail(crGeneral1, "second");
    const auto file = env.root() / "state" / "varlo" / "VARLORunTimeLog.log";
    EXPECT_EQ(testsupport::readFile(file), "--\nfirst\n--\nsecond\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(RuntimeLogFile, SwitchesToTheOneFileWhenOverTwoMebibytes)
{
    testsupport::IsolatedEnvironment env;
    const auto file = env.root() / "trace.log";
    const auto rotated = env.root() / "trace1.log";
    const std::string full = detailRecords(kLimit, "old");
    testsupport::writeFile(file, full.substr(0, kLimit));  // exactly 2 MiB is not over the limit
    configureLogFile(file.string());
    RunningRuntime runtime;
    RuntimeTraceDetail(crGeneral1, "a");
    EXPECT_EQ(fileSize(file), kLimit + 5);
    EXPECT_FALSE(std::filesystem::exists(rotated));
    RuntimeTraceDetail(crGeneral1, "b");
    EXPECT_EQ(fileSize(file), kLimit + 5);
    EXPECT_EQ(testsupport::readFile(rotated), "--\nb\n");
    EXPECT_EQ(RuntimeLogFile::instance().fileInUse(), rotated.string());
}

TEST(RuntimeLogFile, TrimsTheOneFileToItsTailFromTheFirstWholeRecord)
{
    testsupport::IsolatedEnvironment env;
    const auto file = env.root() / "trace.log";
    const auto rotated = env.root() / "trace1.log";
    testsupport::writeFile(file, detailRecords(kLimit + 1, "old"));
    const long long firstSize = fileSize(file);
    const std::string before = detailRecords(kLimit + 100, "kept");
    testsupport::writeFile(rotated, before);
    configureLogFile(file.string());
    RunningRuntime runtime;
    RuntimeTraceDetail(crGeneral1, "new");  // switches to trace1.log
    EXPECT_EQ(fileSize(rotated), static_cast<long long>(before.size()) + 7);
    RuntimeTraceDetail(crGeneral1, "newer");  // trace1.log is over the limit: trimmed first
    const std::string after = testsupport::readFile(rotated);
    const std::size_t start = before.find("\n--\n", 1024 * 1024) + 1;
    EXPECT_TRUE(after == before.substr(start) + "--\nnew\n--\nnewer\n") << after.substr(0, 100);
    EXPECT_EQ(fileSize(file), firstSize);  // the first file is left as it was
    EXPECT_FALSE(std::filesystem::exists(env.root() / "CVRTempLog.log"));
}

TEST(RuntimeLogFile, UnwritableFileLosesLinesSilently)
{
    testsupport::IsolatedEnvironment env;
    configureLogFile((env.root() / "missing" / "trace.log").string());
    RunningRuntime runtime;
    RuntimeTraceDetail(crGeneral1, "lost");
    EXPECT_FALSE(std::filesystem::exists(env.root() / "missing"));
}

TEST(RuntimeLogFile, ProcessesAndThreadsShareTheFileWithoutTornLines)
{
    testsupport::IsolatedEnvironment env;
    configureLogFile();
    constexpr int kProcesses = 3;
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 12500;  // 50,000 lines per process
    std::vector<std::unique_ptr<testsupport::ChildProcess>> writers;
    for (int i = 0; i < kProcesses; ++i)
        writers.push_back(std::make_unique<testsupport::ChildProcess>(
            "log_writer", std::vector<std::string> {std::to_string(kLinesPerThread)}));
    for (auto& writer : writers)
        ASSERT_EQ(writer->wait(), 0);

    const auto folder = env.root() / "state" / "varlo";
    const auto first = folder / "VARLORunTimeLog.log";
    const auto second = folder / "VARLORunTimeLog1.log";
    EXPECT_FALSE(std::filesystem::exists(folder / "CVRTempLog.log"));

    std::vector<Record> firstRecords, secondRecords;
    std::string problem;
    ASSERT_TRUE(parseRecords(testsupport::readFile(first), firstRecords, problem)) << problem;
    ASSERT_TRUE(parseRecords(testsupport::readFile(second), secondRecords, problem)) << problem;

    // The first file holds every line up to the switch: from each writer its first lines,
    // none missing. The file just passed the limit when everybody switched.
    std::map<std::pair<int, int>, int> firstCount;
    for (const auto& record : firstRecords) {
        int& next = firstCount[{record.pid, record.thread}];
        ASSERT_EQ(record.sequence, next) << "line lost or out of order before the switch";
        ++next;
    }
    EXPECT_GT(fileSize(first), kLimit);
    EXPECT_LT(fileSize(first), kLimit + 512);

    // A trim removes the oldest part, so of each writer whose lines remain, the trimmed file
    // holds an unbroken tail ending at its last line (a writer that ended early may be gone).
    std::map<std::pair<int, int>, std::pair<int, int>> tails;  // first and next sequence
    for (const auto& record : secondRecords) {
        auto [it, fresh] = tails.try_emplace({record.pid, record.thread}, record.sequence, record.sequence);
        ASSERT_EQ(record.sequence, it->second.second) << "gap inside the kept tail";
        ++it->second.second;
    }
    EXPECT_FALSE(tails.empty());
    for (const auto& [writer, range] : tails) {
        EXPECT_EQ(range.second, kLinesPerThread);
        EXPECT_GE(range.first, firstCount[writer]);
    }
    EXPECT_LT(firstRecords.size() + secondRecords.size(), static_cast<std::size_t>(kProcesses * kThreads * kLinesPerThread))
        << "the trims never ran";
    // The file settles between the trim point and the limit.
    EXPECT_GT(fileSize(second), kLimit / 2 - 512);
    EXPECT_LT(fileSize(second), kLimit + 512);
}
