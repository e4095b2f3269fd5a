/*
 * Checks how error numbers become text in three ways: a fixed table for spawn errors, a caller's
 * buffer with a size that is both input and output, and message boxes. Several functions take
 * their number from errno, so the tests set it directly before the call, as library calls in
 * between could change it. The box test installs a handler that records each box instead of
 * showing it.
 */
#include <gtest/gtest.h>

#include "ErrorText.h"
#include "framework/MessageBoxRouter.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::framework;

namespace {

// An errno value the system has no description for.
constexpr int kUnknownError = 4999;

}  // namespace

TEST(ErrorText, SpawnErrorTextByErrorNumber)
{
    // The texts belong to the function and aren't those of strerror. EPERM and ENAMETOOLONG have
    // system descriptions but still give an empty text, which must not be a null pointer.
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {E2BIG, "Argument list too long"},
        {ENOEXEC, "Exec format error"},
        {EBADF, "Bad file number"},
        {ECHILD, "No spawned processes"},
        {EAGAIN, "No more processes or not enough memory or maximum nesting level reached"},
        {ENOMEM, "Not enough memory"},
        {EACCES, "Permission denied"},
        {EEXIST, "File exists"},
        {EXDEV, "Cross-device link"},
        {EINVAL, "Invalid argument"},
        {EMFILE, "Too many open files"},
        {ENOSPC, "No space left on device"},
        {EDOM, "Math argument"},
        {ERANGE, "Result too large"},
        {EDEADLK, "Resource deadlock would occur"},
        {0, ""},
        {EPERM, ""},
        {ENAMETOOLONG, ""},
        {kUnknownError, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(SpawnErrorText(c.error), c.text) << c.error;
        errno = c.error;
        // Without an argument the number comes from errno, and the text must be the same.
        EXPECT_STREQ(SpawnErrorText(), c.text) << c.error;
    }
}

TEST(ErrorText, ErrorTextsFitTheBufferOrReportTheSizeNeeded)
{
    const std::string text = std::strerror(ENOENT);
    char buffer[64];

    std::uint32_t size = sizeof buffer;
    ASSERT_TRUE(UTL::GetErrorCodeText(ENOENT, buffer, size));
    EXPECT_EQ(buffer, text);

    // Ten bytes are the nine letters and the terminator.
    std::memcpy(buffer, "untouched", 10);
    size = static_cast<std::uint32_t>(text.size());  // one byte short of the terminator
    EXPECT_FALSE(UTL::GetErrorCodeText(ENOENT, buffer, size));
    // The size now includes the terminator: a text of 25 characters offered 25 bytes reports 26.
    EXPECT_EQ(size, text.size() + 1);
    EXPECT_STREQ(buffer, "untouched");

    // Set again before each call, because the call before may have changed it.
    size = sizeof buffer;
    EXPECT_FALSE(UTL::GetErrorCodeText(kUnknownError, buffer, size));
    // False has two meanings, told apart by the size: a positive size asks for a larger buffer,
    // while 0 means no description exists and the buffer holds a substitute text.
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(buffer, "FormatMessage() failed on error: 4999\n");

    errno = ENOENT;
    size = sizeof buffer;
    ASSERT_TRUE(UTL::GetLastErrorText(buffer, size));
    EXPECT_EQ(buffer, text);

    errno = kUnknownError;
    size = sizeof buffer;
    EXPECT_FALSE(UTL::GetLastErrorText(buffer, size));
    EXPECT_EQ(size, 0u);
    // This substitute differs from the one above and has no line feed at the end.
    EXPECT_STREQ(buffer, "Error (No name): 4999");
}

TEST(ErrorText, ErrorBoxesShowTheSystemTextWithTheirCaptions)
{
    std::vector<std::string> shown;
    auto previous = SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
        shown.push_back(caption + "|" + text + "|" + std::to_string(flags));
        return static_cast<int>(IDOK);
    });
    errno = ENOENT;
    // The box returns what the handler answered.
    EXPECT_EQ(ShowLastErrorBox(MB_OK | MB_ICONWARNING), IDOK);
    errno = kUnknownError;
    ShowLastErrorBox(MB_OK);
    ShowComErrorBox(EACCES, MB_ICONERROR);
    ShowComErrorBox(kUnknownError, MB_OK);
    ShowSystemErrorBox(ENOSPC);
    ShowSystemErrorBox(kUnknownError);
    // The handler refers to the local list, so it has to be removed before the list goes away.
    SetMessageBoxHandler(previous);

    // The last number is the flags value: 48 for the warning icon, 16 for the error icon and 0 for
    // MB_OK alone. ShowSystemErrorBox takes no flags and uses 16 itself.
    const std::vector<std::string> expected = {
        "Last Error|" + std::string(std::strerror(ENOENT)) + "|48",
        "Last Error|FormatMessage() failed on error: 4999\n|0",
        "COM Error|" + std::string(std::strerror(EACCES)) + "|16",
        "COM Error|FormatMessage() failed on error: 4999\n|0",
        "System error|" + std::string(std::strerror(ENOSPC)) + "|16",
        "System error|FormatMessage() failed on error: 4999\n|16",
    };
    EXPECT_EQ(shown, expected);
}
