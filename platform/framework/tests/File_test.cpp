/*
 * Exercises the three file classes through their public calls, checking contents, positions and
 * error causes. The disk tests work in a temporary directory and compare what a CFile or
 * CStdioFile wrote with what an independent helper reads back, or the reverse. The memory test
 * runs one CMemFile through growth, shrinking, Detach, Attach and Close, so each step there
 * depends on the state the previous one left.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "framework/File.h"
#include "framework/MemFile.h"
#include "framework/StdioFile.h"

#include <cerrno>

TEST(File, WritesReadsSeeksAndSizesADiskFile)
{
    testsupport::TempDir dir;
    std::string path = (dir / "data.bin").string();
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetPosition(), 11u);
        // From position 11 this goes back to 6, the start of "world"; the five bytes written there
        // overwrite in place, so the length stays 11.
        file.Seek(-5, CFile::current);
        file.Write("WORLD", 5);
        EXPECT_EQ(file.GetLength(), 11u);
        file.Close();
    }
    EXPECT_EQ(testsupport::readFile(path), "hello WORLD");

    CFile file(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate);
    EXPECT_EQ(file.GetLength(), 11u) << "modeNoTruncate keeps the content";
    char buffer[32] = {};
    file.Seek(6, CFile::begin);
    // Only 5 of the 11 bytes lie after position 6, so the read returns a short count rather than
    // failing; at the end of the file the next read returns 0.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "WORLD");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    file.SetLength(5);
    EXPECT_EQ(file.SeekToEnd(), 5u);
    EXPECT_EQ(file.GetFileName(), "data.bin");
    EXPECT_EQ(file.GetFilePath(), path);
    // FAIL() returns from the test instead of throwing, so the catch below cannot swallow it.
    try {
        file.Seek(-1, CFile::begin);
        FAIL() << "seek before the beginning";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
}

TEST(File, OpenFailuresGiveCauseOsErrorAndName)
{
    testsupport::TempDir dir;
    struct Case {
        std::string path;
        unsigned flags;
        int cause;
        long osError;
    };
    testsupport::writeFile(dir / "plain", "x");
    // The second case shows that modeCreate makes the file but not its parent directories; the
    // third uses a plain file as if it were a directory.
    const Case cases[] = {
        {(dir / "missing").string(), CFile::modeRead, CFileException::fileNotFound, ENOENT},
        {(dir / "no" / "such" / "dir").string(), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound, ENOENT},
        {(dir / "plain" / "below").string(), CFile::modeRead, CFileException::badPath, ENOTDIR},
        {dir.path().string(), CFile::modeRead, CFileException::accessDenied, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh file and error for each case keep a cause left by the previous one from
        // satisfying the checks.
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(error.m_strFileName, c.path);
        std::string message;
        EXPECT_TRUE(error.GetErrorMessage(message));
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
    }
    EXPECT_THROW(CFile((dir / "missing").string(), CFile::modeRead), CFileException);

    CFile closed;
    char byte;
    try {
        closed.Read(&byte, 1);
        FAIL() << "read from a closed file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
}

TEST(StdioFile, ReadsLinesWithEitherLineEndAndWritesText)
{
    testsupport::TempDir dir;
    std::string path = (dir / "lines.txt").string();
    testsupport::writeFile(path, "one\r\ntwo\n\nlast");
    CStdioFile in(path, CFile::modeRead | CFile::typeText);
    std::vector<std::string> lines;
    std::string line;
    // The empty line between the two newlines must come back as an empty string and not end the
    // loop, and the last line counts although no newline follows it.
    while (in.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
    in.Close();

    CStdioFile out(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    out.WriteString("first\n");
    out.WriteString("second\n");
    // 6 + 7 bytes: each newline is stored as one byte, even with typeText.
    EXPECT_EQ(out.GetLength(), 13u);
    out.Close();
    EXPECT_EQ(testsupport::readFile(path), "first\nsecond\n");
}

TEST(MemFile, GrowsFillsGapsWithZerosAndHandsItsBytesOver)
{
    CMemFile file(4);
    file.Write("abc", 3);
    file.Seek(6, CFile::begin);
    // Writing at 6, past the old end at 3, fills bytes 3 to 5 with zeros and makes the length 6 +
    // 1 = 7.
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 7u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.Bytes().begin(), file.Bytes().end()),
              (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 0, 0, 'z'}));

    file.SetLength(2);
    EXPECT_EQ(file.GetPosition(), 2u) << "the position follows a shorter length";
    file.SetLength(4);
    std::vector<std::uint8_t> bytes = file.Detach();
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 0, 0})) << "cut bytes do not come back";
    EXPECT_EQ(file.GetLength(), 0u);

    file.Attach({1, 2, 3});
    std::uint8_t read[8] = {};
    EXPECT_EQ(file.Read(read, sizeof read), 3u);
    EXPECT_EQ(read[2], 3);
    // The read left the position at 3, so moving back 4 would land at -1.
    EXPECT_THROW(file.Seek(-4, CFile::current), CFileException);

    file.Close();
    EXPECT_THROW(file.Read(read, 1), CFileException);
}
