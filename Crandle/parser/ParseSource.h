#pragma once

// The reader through which a page parser loads a document that is not handed to it in
// memory: a local file or a web document. The virtual file implements it for the crawl;
// CLocalParseSource serves local files where nothing more is needed.

#include "Error.h"
#include "HTTPRequestData.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CImageData;

class IParseSource {
public:
    virtual ~IParseSource() = default;

    // Closes what is open and forgets the previous document.
    virtual void reset() = 0;

    // Opens a local file and loads it for reading; false with the error set when it cannot.
    virtual bool open_file_for_parse(const std::string& path, CError& error) = 0;

    // Requests a web document and loads it. Answers the address that finally answered (the
    // given one unless the request was redirected); a failure is set in the error.
    virtual std::string open_web_element(const std::string& url, int requestKind, CError& error) = 0;

    // Copies up to size bytes of the loaded document from the read position into buffer and
    // answers how many; 0 at the end of the document. A NUL byte ends the document.
    virtual std::size_t read(char* buffer, std::size_t size, CError& error) = 0;
    // The loaded document from the read position to its end as read() gives it, handed over
    // at once without a copy, the source then being at its end; none where the source cannot
    // hand it over (it is read with read()).
    virtual std::optional<std::string> take_document() { return std::nullopt; }

    // Closes the open document; the connection to its server is released as well.
    virtual void close(CError& error) = 0;

    // Facts of the loaded document.
    virtual std::string content_type() const = 0;
    virtual std::int32_t document_length() const = 0;  // Content-Length; 0 when unknown
    virtual std::int32_t bytes_read() const = 0;
    virtual std::int32_t last_modified() const = 0;  // seconds since 1970 UTC; -1 when unknown
    virtual std::int32_t request_time() const = 0;   // milliseconds
    virtual std::int32_t read_time() const = 0;      // milliseconds
    // The timing record of the last request; an empty record where nothing was requested.
    virtual CHTTPRequestData request_data() const { return {}; }
    // Fills data from the image header of the loaded document (kinds 3 GIF, 4 JPEG, 5 BMP,
    // 30 PNG; any other kind leaves it as it is). A reader that cannot probe images says so
    // in the error.
    virtual void image_data(CImageData&, std::int32_t, CError& error)
    {
        error.set(CError::GENERAL_ERROR, "IParseSource", "image_data", "this reader does not probe images");
    }

    // Stop state 1 asks the reader to stop and closes its open handles.
    virtual void set_stop_state(int state) = 0;
    // Open server connections shared by every reader of the process.
    virtual int open_connection_count() const = 0;
    virtual void release_connection() = 0;
};
