#pragma once

// A file held in memory that grows as it is written. Its bytes can be handed in (Attach)
// and taken out (Detach) without copying.

#include "File.h"

#include <cstdint>
#include <span>
#include <vector>

class CMemFile : public CFile {
public:
    // growBytes: the step by which the buffer grows, at least 1.
    explicit CMemFile(std::size_t growBytes = 1024);
    // A file whose content is bytes, positioned at its beginning.
    explicit CMemFile(std::vector<std::uint8_t> bytes, std::size_t growBytes = 1024);

    // Replaces the content by bytes and moves to the beginning.
    void Attach(std::vector<std::uint8_t> bytes, std::size_t growBytes = 1024);
    // Takes the content out; the file is left empty and open.
    std::vector<std::uint8_t> Detach();
    // The current content.
    std::span<const std::uint8_t> Bytes() const { return {m_data.data(), m_nFileSize}; }

    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr) override;
    bool IsOpen() const override { return m_bOpen; }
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
    void RequireMemOpen() const;
    void Grow(std::size_t size);

    std::vector<std::uint8_t> m_data;  // capacity in use; bytes past m_nFileSize are zero
    std::size_t m_nFileSize = 0;
    std::size_t m_nPosition = 0;
    std::size_t m_nGrowBytes;
    bool m_bOpen = true;
};
