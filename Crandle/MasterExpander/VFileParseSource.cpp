/*
 * Adapts the parser's source interface to a borrowed CVFile, so that nearly every call goes
 * straight to that object and its state. An open comes first, then reads or a take of the whole
 * document. Opening a web address does more than forward: it picks or builds the URI to request
 * and returns the address that answered.
 */
#include "VFileParseSource.h"

#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"

#include <algorithm>
#include <limits>

void CVFileParseSource::reset()
{
    m_file.reset();
}

bool CVFileParseSource::open_file_for_parse(const std::string& path, CError& error)
{
    m_file.open_file_for_parse(path, error);
    return error.is_ok();
}

std::string CVFileParseSource::open_web_element(const std::string& url, int requestKind, CError& error)
{
    // Cleared before anything can fail, so an early return cannot leave a stale pointer for a
    // later request.
    const CUri* given = m_pNextUri;
    m_pNextUri = nullptr;
    std::unique_ptr<CUri> made;
    // The URI handed in counts only when its original text equals url exactly; otherwise a new one
    // is built from the text.
    if (given == nullptr || given->fullOriginal() != url) {
        made = createURIObject(url);
        if (!made) {
            error.set(CError::INVALID_URL_ERROR, "CVFile", "open_web_element", url);
            return url;
        }
        given = made.get();
    }
    // The URI handed in is const and borrowed, so the request gets its own copy.
    std::unique_ptr<CUri> request = given->clone();
    const std::unique_ptr<CUri> answered = m_file.open_web_element(*request, error, requestKind);
    return answered ? answered->fullOriginal() : url;
}

std::size_t CVFileParseSource::read(char* buffer, std::size_t size, CError&)
{
    // The reader NUL-terminates: it hands out one byte less than the buffer holds. Its own
    // error stays with it; the worker reads it after the parse.
    if (size < 2)
        return 0;
    // A size of 4096 asks for 4095 bytes. Limiting before the cast keeps a huge size from becoming
    // negative.
    std::int32_t length = static_cast<std::int32_t>(
        std::min<std::size_t>(size - 1, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    m_file.read(buffer, length);
    return static_cast<std::size_t>(length);
}

std::optional<std::string> CVFileParseSource::take_document()
{
    return m_file.take_document();
}

void CVFileParseSource::close(CError& error)
{
    m_file.close(error);
}

std::string CVFileParseSource::content_type() const { return m_file.content_type(); }
std::int32_t CVFileParseSource::document_length() const { return m_file.document_length(); }
std::int32_t CVFileParseSource::bytes_read() const { return m_file.bytes_read(); }
std::int32_t CVFileParseSource::last_modified() const { return m_file.last_modified(); }
std::int32_t CVFileParseSource::request_time() const { return m_file.request_time(); }
std::int32_t CVFileParseSource::read_time() const { return m_file.read_time(); }

void CVFileParseSource::set_stop_state(int state)
{
    // The interface returns no error here, so a failure does not reach the caller.
    CError ignored;
    m_file.set_stop_state(state, ignored);
}

int CVFileParseSource::open_connection_count() const { return CVFile::open_connection_count(); }

void CVFileParseSource::release_connection()
{
    m_file.release_connection();
}

CHTTPRequestData CVFileParseSource::request_data() const
{
    return m_file.request_data_of();
}

void CVFileParseSource::image_data(CImageData& data, std::int32_t kind, CError& error)
{
    // A body already in the buffer is not loaded again.
    if (!m_file.is_buffered())
        m_file.load_file_data_into_buffer(0);
    m_file.get_image_data(data, kind, error);
}
