#pragma once

// One HTTP or HTTPS request at a time on a connection. A worker keeps one request object and
// opens it again for each request; the object keeps its idle connections between requests
// (keep-alive), so successive requests to one server share a connection. Redirects are not
// followed (the Location header is there for the caller) and no cookies are kept or sent
// beyond the headers the caller gives. A request object is used by one thread at a time;
// only requestStop() may be called from another thread.

#include "Connection.h"
#include "InetStatus.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct curl_slist;

namespace platform::inet {

namespace detail {
class Transfer;
}

enum class HttpVersion { Http10, Http11 };

class HttpRequest {
public:
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts a new request (ending the previous one): method ("GET", "HEAD", "POST", ...) and
    // target (the path with its query, beginning with "/"). Blanks and bytes above 127 in the
    // target are percent-encoded; other control bytes are refused. HTTP/1.0 requests ask the
    // server to keep the connection open.
    Status open(const Connection& connection, std::string_view method, std::string_view target,
                HttpVersion version = HttpVersion::Http11);
    // Sends the request with extra header lines ("Name: value", separated by CR LF) and the
    // body, and waits for the response headers. A POST without a Content-Type line is sent
    // as form data.
    Status send(std::string_view headers = {}, std::string_view body = {});

    int statusCode() const { return m_statusCode; }
    const std::string& statusText() const { return m_statusText; }
    // The value of the index-th header of that name in the response (names compared
    // without regard to case); HeaderNotFound when there is none.
    Status header(std::string_view name, std::string& value, std::size_t index = 0) const;
    // The status line and every response header line, each followed by CR LF. Holds cookies
    // as sent by the server: never trace it, use receivedHeadersForTrace().
    std::string rawHeaders() const;
    // Header text for traces, with credentials and cookies redacted. The sent headers are
    // kept only while keepSentHeaders is on (the default); a caller that does not trace
    // them turns it off before open() and spares the work of keeping them.
    std::string sentHeadersForTrace() const;
    void keepSentHeaders(bool keep);
    std::string receivedHeadersForTrace() const;

    // Copies up to capacity body bytes into buffer; received 0 with Ok means the body has
    // ended. Waits for data up to the session's receive time-out.
    Status read(char* buffer, std::size_t capacity, std::size_t& received);
    // The same, appending up to capacity body bytes to body; what arrives while it waits is
    // written there directly (no copy of the page on its way). A failed read appends nothing.
    Status readAppend(std::string& body, std::size_t capacity, std::size_t& received);
    // Ends the request. A body not read to its end costs the connection.
    void close();
    // Closes the idle connections this object keeps.
    void dropConnections();

    // Thread-safe: ends any wait of this request at once with Status::Stopped; stays in
    // force until the next open().
    void requestStop();
    bool stopRequested() const;

    // The server's status line of the last response.
    const std::string& lastResponseText() const { return m_statusLine; }
    // What went wrong in the last failed operation.
    const std::string& errorText() const;

private:
    // True once the request was sent; otherwise false with the message kept for errorText().
    bool readable();
    struct ListDeleter {
        void operator()(curl_slist* list) const;
    };
    // The request header list, kept while the next request sends the same headers. Declared
    // before the transfer, which uses it, so that it goes after it.
    std::unique_ptr<curl_slist, ListDeleter> m_headerList;
    std::string m_listedHeaders;  // the caller's header text the list was made from
    HttpVersion m_listedVersion = HttpVersion::Http11;
    std::string m_listedAgent;  // the user agent the list names (Transfer::listedAgent)
    std::unique_ptr<detail::Transfer> m_transfer;
    // Makes m_headerList from the caller's header lines and the ones every request adds.
    Status makeHeaderList(std::string_view headers, const std::string& agent);

    bool m_opened = false;
    bool m_sent = false;
    std::string m_method;
    HttpVersion m_version = HttpVersion::Http11;
    int m_statusCode = 0;
    std::string m_statusText;
    std::string m_statusLine;
    std::string m_ownError;
};

}  // namespace platform::inet
