#pragma once

// The page parser's reader over a worker's virtual file: local files and web documents are
// loaded by the CVFile, and the parser takes its bytes (which also adds them to the file's
// offset sums). The worker keeps the CVFile and reads its digest, sums, request data and
// errors after the parse; this source only borrows it.

#include "ParseSource.h"

#include <memory>

class CUri;
class CVFile;

class CVFileParseSource final : public IParseSource {
public:
    explicit CVFileParseSource(CVFile& file) : m_file(file) {}

    // The URI object to request when the parser asks for its text: it carries the cookie
    // state of the node. Used by the next open_web_element only.
    void use_uri_for_next_request(const CUri* uri) { m_pNextUri = uri; }

    void reset() override;
    bool open_file_for_parse(const std::string& path, CError& error) override;
    std::string open_web_element(const std::string& url, int requestKind, CError& error) override;
    std::size_t read(char* buffer, std::size_t size, CError& error) override;
    std::optional<std::string> take_document() override;
    void close(CError& error) override;

    std::string content_type() const override;
    std::int32_t document_length() const override;
    std::int32_t bytes_read() const override;
    std::int32_t last_modified() const override;
    std::int32_t request_time() const override;
    std::int32_t read_time() const override;
    CHTTPRequestData request_data() const override;
    // The body of a document that is not parsed is loaded only now.
    void image_data(CImageData& data, std::int32_t kind, CError& error) override;

    void set_stop_state(int state) override;
    int open_connection_count() const override;
    void release_connection() override;

private:
    CVFile& m_file;
    const CUri* m_pNextUri = nullptr;
};
