#pragma once

// The two ends of an FTP transfer that are not the server: a sink takes the blocks of a
// download, a source yields the blocks of an upload.

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

class CFtpSink {
public:
    virtual ~CFtpSink() = default;
    // False refuses the block, which ends the download as a failure.
    virtual bool accept(const char* data, std::size_t count) = 0;
};

class CFtpSource {
public:
    virtual ~CFtpSource() = default;
    virtual bool ready() const = 0;
    // Up to capacity bytes into buffer; 0 at the end. A failed read also gives 0 and
    // failed() then answers true.
    virtual std::size_t yield(char* buffer, std::size_t capacity) = 0;
    virtual bool failed() const { return false; }
};

// Appends every block to a growing byte buffer.
class CFtpMemorySink : public CFtpSink {
public:
    bool accept(const char* data, std::size_t count) override;
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// A local file opened for binary reading; ready when it opened.
class CFtpFileSource : public CFtpSource {
public:
    explicit CFtpFileSource(const std::string& path);
    bool ready() const override { return m_ready; }
    std::size_t yield(char* buffer, std::size_t capacity) override;
    bool failed() const override { return m_failed; }

private:
    std::ifstream m_file;
    bool m_ready = false;
    bool m_failed = false;
};

// Bytes held by the caller, sent as they are (NUL bytes included); always ready.
class CFtpBufferSource : public CFtpSource {
public:
    explicit CFtpBufferSource(std::string_view bytes) : m_rest(bytes) {}
    bool ready() const override { return true; }
    std::size_t yield(char* buffer, std::size_t capacity) override;

private:
    std::string_view m_rest;
};
