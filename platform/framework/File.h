#pragma once

// A binary file on disk, and the interface the archive reads and writes through. Failures
// raise CFileException. Descendants keep their bytes elsewhere (text streams, memory, an
// in-memory stream object) and override the operations.

#include "FileException.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CFile {
public:
    // Open flags, combined with |. The sharing flags are accepted for the callers' sake and
    // not enforced: Linux has no mandatory sharing modes.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : int { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens at once; raises CFileException on failure.
    CFile(const std::string& path, unsigned flags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens path; on failure fills *error when given and returns false. Files are never
    // inherited by child processes.
    virtual bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);
    virtual bool IsOpen() const { return m_hFile >= 0; }

    // Reads up to count bytes; fewer only at the end of the file.
    virtual std::size_t Read(void* buffer, std::size_t count);
    virtual void Write(const void* buffer, std::size_t count);
    // Moves the position; past the end is allowed, before the beginning is badSeek.
    virtual std::uint64_t Seek(std::int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    std::uint64_t SeekToEnd() { return Seek(0, end); }
    virtual std::uint64_t GetPosition() const;
    virtual std::uint64_t GetLength() const;
    virtual void SetLength(std::uint64_t length);
    // Commits written data to the device.
    virtual void Flush();
    virtual void Close();
    // Closes and ignores any failure; for clean-up after an earlier failure.
    virtual void Abort();

    const std::string& GetFilePath() const { return m_strFileName; }
    // The last component of the path.
    std::string GetFileName() const;

protected:
    [[noreturn]] void ThrowLastError() const;
    void RequireOpen() const;

    int m_hFile = -1;
    std::string m_strFileName;
};
