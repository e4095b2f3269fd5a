#pragma once

// A buffered file read and written as lines of text. Lines end in "\n"; on reading, a
// "\r" before it is dropped too, so files written with Windows line ends read the same.

#include "File.h"

#include <cstdio>
#include <string>
#include <string_view>

class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const std::string& path, unsigned flags);
    ~CStdioFile() override;

    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr) override;
    bool IsOpen() const override { return m_pStream != nullptr; }

    // Reads the next line without its line end; false at the end of the file.
    bool ReadString(std::string& line);
    // Writes text as it is; the caller adds "\n" where a line ends.
    void WriteString(std::string_view text);

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::uint64_t Seek(std::int64_t offset, SeekPosition from) override;
    std::uint64_t GetPosition() const override;
    std::uint64_t GetLength() const override;
    void SetLength(std::uint64_t length) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    void CheckStream() const;

    std::FILE* m_pStream = nullptr;
};
