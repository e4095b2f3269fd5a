/*
 * Exercises a scoped file descriptor through one large write and translates errno values into
 * CError file codes through a table.
 */
#include <gtest/gtest.h>

#include "Error.h"
#include "FileDescriptor.h"
#include "FileErrorCode.h"
#include "TestEnvironment.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

TEST(FileDescriptor, WritesEverythingAndClosesWithItsScope)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    const std::string bytes(200000, 'x');
    // Declared outside the inner block so that the raw number can still be probed after its owner
    // is gone.
    int fd = -1;
    {
        const CFileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        fd = file.get();
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(WriteAllBytes(fd, bytes.data(), bytes.size()));
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
    EXPECT_EQ(testsupport::readFile(path), bytes);

    // The number is closed by now, so the write must fail and leave EBADF in errno. A file opened
    // and still held at this point could take the same number and let the write succeed.
    EXPECT_FALSE(WriteAllBytes(fd, "a", 1));
    EXPECT_EQ(errno, EBADF);
}

TEST(FileErrorCode, SystemErrorsMapToFileConditions)
{
    const struct {
        int err;
        int code;
    } cases[] = {
        {ENOENT, CError::FILE_NOT_FOUND},      {ENOTDIR, CError::PATH_NOT_FOUND},
        {EMFILE, CError::TOO_MANY_OPEN_FILES}, {ENFILE, CError::TOO_MANY_OPEN_FILES},
        {EACCES, CError::ACCESS_DENIED},       {EPERM, CError::ACCESS_DENIED},
        {EROFS, CError::WRITE_PROTECT},        {ENOSPC, CError::DISK_FULL},
        {EIO, CError::GENERAL_FILE_ERROR},     {ENAMETOOLONG, CError::GENERAL_FILE_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileErrorCodeOfErrno(c.err), c.code) << c.err;
}
