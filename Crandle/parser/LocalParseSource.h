#pragma once

// A parse source over local files only: the file is loaded whole on opening and handed out
// up to its first NUL byte. Web requests fail with UNRECOGNIZED_SCHEME_ERROR; the facts
// of internet documents (length, times) stay unknown.

#include "ParseSource.h"

#include <string>

class CLocalParseSource : public IParseSource {
public:
    void reset() override;
    bool open_file_for_parse(const std::string& path, CError& error) override;
    std::string open_web_element(const std::string& url, int requestKind, CError& error) override;
    std::size_t read(char* buffer, std::size_t size, CError& error) override;
    void close(CError& error) override;

    std::string content_type() const override { return {}; }
    std::int32_t document_length() const override { return 0; }
    std::int32_t bytes_read() const override { return 0; }
    std::int32_t last_modified() const override { return -1; }
    std::int32_t request_time() const override { return 0; }
    std::int32_t read_time() const override { return 0; }

    void set_stop_state(int) override {}
    int open_connection_count() const override { return 0; }
    void release_connection() override {}

private:
    std::string m_sPath;
    std::string m_sBytes;  // the loaded file, cut at its first NUL byte
    std::size_t m_nReadPos = 0;
};
