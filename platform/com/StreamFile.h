#pragma once

// A CFile over a stream object, so that an archive can read or write a stream. The file
// holds its own reference to the stream while attached; Close and the destructor release
// that reference, Detach hands it to the caller.

#include "ComPtr.h"
#include "Stream.h"
#include "framework/File.h"

class CStreamFile : public CFile {
public:
    CStreamFile() = default;
    ~CStreamFile() override = default;

    // Creates a new memory stream to write into; on failure fills *error and returns false.
    bool CreateMemoryStream(CFileException* error = nullptr);
    // Works on stream from its current position; the caller's reference is untouched.
    void Attach(IStream* stream);
    // Gives the stream, with the file's reference, to the caller; the file is closed.
    ComPtr<IStream> Detach();
    IStream* GetStream() const { return m_stream.get(); }

    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr) override;
    bool IsOpen() const override { return static_cast<bool>(m_stream); }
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
    IStream& Stream() const;
    [[noreturn]] void ThrowStatus(HRESULT status) const;

    ComPtr<IStream> m_stream;
};
