/*
 * Runs one HTTP request at a time over a transfer object that lives as long as the request object.
 * The order is open, send, then reads: open checks the request line and prepares the transfer,
 * send sets the libcurl options and waits for the response headers, and m_opened and m_sent refuse
 * calls out of turn. Each successful open allows one send. The header list outlives a request and
 * is rebuilt when its inputs change. Failures found here leave a message in m_ownError, which
 * errorText prefers to the transfer's own.
 */
#include "HttpRequest.h"

#include "HeaderText.h"
#include "Transfer.h"

#include <algorithm>
#include <cctype>

namespace platform::inet {

namespace {

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    // Read as unsigned, bytes above 127 fall under the 0x7f test instead of turning negative.
    // Refusing blanks and line breaks keeps the method a single word of the request line.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f || std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) !=
                                          std::string_view::npos)
            return false;
    return true;
}

// Percent-encodes blanks and bytes above 127; false for any other control byte.
bool encodedTarget(std::string_view target, std::string& out)
{
    static const char hex[] = "0123456789ABCDEF";
    // Most targets need no change: they are taken over whole.
    const auto plain = [](unsigned char c) { return c > 0x20 && c < 0x7f; };
    if (std::all_of(target.begin(), target.end(), plain)) {
        out.assign(target);
        return true;
    }
    out.clear();
    // Byte 0xE9 becomes "%E9". A "%" is copied as it is, so a target that is already encoded is
    // not encoded twice. On false, out holds only the part done so far.
    for (unsigned char c : target) {
        if (c == ' ' || c >= 0x80) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c < 0x20 || c == 0x7f) {
            return false;
        } else {
            out += static_cast<char>(c);
        }
    }
    return true;
}

// Whether the header line names the header the way libcurl looks for its own: the name,
// without regard to case, then a colon or a semicolon.
bool namesHeader(std::string_view line, std::string_view name)
{
    // The name must be followed by at least one character, which makes the index in the last line
    // valid.
    if (line.size() <= name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return line[name.size()] == ':' || line[name.size()] == ';';
}

}  // namespace

HttpRequest::HttpRequest() : m_transfer(std::make_unique<detail::Transfer>()) {}

// Defined here, where Transfer is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
HttpRequest::~HttpRequest() = default;

Status HttpRequest::open(const Connection& connection, std::string_view method, std::string_view target,
                         HttpVersion version)
{
    // The old request ends before the new arguments are checked, so a refused open leaves nothing
    // to send or read.
    close();
    m_statusCode = 0;
    m_statusText.clear();
    m_statusLine.clear();
    m_ownError.clear();
    m_opened = false;
    m_sent = false;

    if (connection.scheme() == Scheme::Ftp) {
        m_ownError = "an HTTP request needs an HTTP or HTTPS connection";
        return Status::UnsupportedScheme;
    }
    std::string path;
    if (!isToken(method) || target.empty() || target.front() != '/' || !encodedTarget(target, path)) {
        m_ownError = "the method or target is not valid in a request line";
        return Status::InvalidArgument;
    }
    const Status prepared =
        m_transfer->prepare(connection, connection.origin() + path, detail::TransferKind::Http);
    if (prepared != Status::Ok)
        return prepared;
    m_method = std::string(method);
    m_version = version;
    m_opened = true;
    return Status::Ok;
}

Status HttpRequest::send(std::string_view headers, std::string_view body)
{
    m_ownError.clear();
    if (!m_opened || m_sent) {
        m_ownError = "send needs a freshly opened request";
        return Status::InvalidState;
    }
    // Set before anything below can fail: a failed send cannot be repeated without a new open.
    m_sent = true;
    CURL* h = m_transfer->easy();

    // A worker sends the same headers request after request: their list is made again only
    // when they change.
    const std::string& agent = m_transfer->listedAgent();
    // The version counts because HTTP/1.0 may add a Connection line, the agent because it has a
    // line of its own.
    if (!m_headerList || m_listedHeaders != headers || m_listedVersion != m_version || m_listedAgent != agent) {
        // Dropped first, so that a failed build leaves no list and the next send builds one even
        // for unchanged headers.
        m_headerList.reset();
        const Status listed = makeHeaderList(headers, agent);
        if (listed != Status::Ok)
            return listed;
        m_listedHeaders.assign(headers);
        m_listedVersion = m_version;
        m_listedAgent = agent;
    }

    bool ok = true;
    // Remembers a failure while the later options are still set; ok is tested once, after the last
    // of them.
    auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_headerList.get()));
    set(curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                         m_version == HttpVersion::Http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
    if (m_method == "HEAD") {
        set(curl_easy_setopt(h, CURLOPT_NOBODY, 1L));
    } else if (m_method == "GET" && body.empty()) {
        set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
    } else {
        m_transfer->noteOwnOptions();
        // Posting fields already makes libcurl use POST. Any other method has to be named, so a
        // GET with a body still goes out as GET.
        if (m_method != "POST")
            set(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m_method.c_str()));
        // The size comes before the copy because libcurl copies that many bytes; without it the
        // body would end at its first zero byte. The temporary string may go at once, since
        // libcurl keeps its own copy.
        if (m_method == "POST" || !body.empty()) {
            set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
            set(curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : std::string(body).c_str()));
        }
    }
    if (!ok) {
        m_ownError = "a request option was refused";
        return Status::Failed;
    }

    Status status = m_transfer->start();
    if (status == Status::Ok)
        status = m_transfer->waitForHeaders();
    // m_ownError is empty here, so errorText gives the transfer's message.
    if (status != Status::Ok)
        return status;
    const detail::HeaderBlock& response = m_transfer->response();
    if (response.empty()) {
        m_ownError = "the server sent no response";
        return Status::ConnectionReset;
    }
    m_statusLine = response.line(0);
    m_statusCode = detail::statusCodeOf(m_statusLine, &m_statusText);
    return Status::Ok;
}

void HttpRequest::ListDeleter::operator()(curl_slist* list) const
{
    curl_slist_free_all(list);
}

Status HttpRequest::makeHeaderList(std::string_view headers, const std::string& agent)
{
    std::unique_ptr<curl_slist, ListDeleter> list;
    auto add = [&list](const std::string& line) {
        // A failed append returns null and leaves the old list whole, still owned by list. On
        // success the old pointer is released first, because reset would otherwise free the nodes
        // that the grown list contains.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            (void)list.release();
            list.reset(grown);
        }
        return grown != nullptr;
    };
    // The caller's own User-Agent or Accept line replaces libcurl's, as libcurl tells it.
    bool namesAgent = false;
    bool namesAccept = false;
    // A first pass over all lines, since the agent and Accept lines go in front of the caller's.
    for (std::size_t at = 0; at < headers.size();) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string_view::npos)
            end = headers.size();
        const std::string_view line = headers.substr(at, end - at);
        namesAgent = namesAgent || namesHeader(line, "User-Agent");
        namesAccept = namesAccept || namesHeader(line, "Accept");
        at = end + 1;
    }
    // With no agent text, neither line is added here.
    if (!agent.empty() && !namesAgent) {
        if (!add("User-Agent: " + agent) || (!namesAccept && !add("Accept: */*"))) {
            m_ownError = "out of memory for the request headers";
            return Status::Failed;
        }
    }
    bool hasConnection = false;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos)
            end = headers.size();
        std::string line(headers.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        // Blank lines are skipped, so a CR LF after the last header does no harm.
        if (line.empty())
            continue;
        std::string ignored;
        // A CR left inside the line could split it in two on the wire. The early return frees the
        // partly built list.
        if (line.find('\r') != std::string::npos || line.find(':') == std::string::npos) {
            m_ownError = "a header line is malformed";
            return Status::InvalidArgument;
        }
        hasConnection = hasConnection || headerLineValue(line, "Connection", ignored);
        if (!add(line)) {
            m_ownError = "out of memory for the request headers";
            return Status::Failed;
        }
    }
    // No "Expect: 100-continue" round trip before a body.
    bool listed = add("Expect:");
    // HTTP/1.0 closes after each response unless asked otherwise; a Connection line from the
    // caller takes precedence.
    if (listed && m_version == HttpVersion::Http10 && !hasConnection)
        listed = add("Connection: Keep-Alive");
    if (!listed) {
        m_ownError = "out of memory for the request headers";
        return Status::Failed;
    }
    m_headerList = std::move(list);
    return Status::Ok;
}

Status HttpRequest::header(std::string_view name, std::string& value, std::size_t index) const
{
    const detail::HeaderBlock& response = m_transfer->response();
    for (std::size_t i = 1; i < response.size(); ++i) {
        if (headerLineValue(response.line(i), name, value) && index-- == 0)
            return Status::Ok;
    }
    // Earlier matches have written to value, so it is emptied when the index goes past the last
    // one.
    value.clear();
    return Status::HeaderNotFound;
}

std::string HttpRequest::rawHeaders() const
{
    return m_transfer->response().text();
}

std::string HttpRequest::sentHeadersForTrace() const
{
    return m_transfer->sentHeaders();
}

void HttpRequest::keepSentHeaders(bool keep)
{
    m_transfer->keepSentHeaders(keep);
}

std::string HttpRequest::receivedHeadersForTrace() const
{
    return redactHeaderText(m_transfer->response().text());
}

Status HttpRequest::read(char* buffer, std::size_t capacity, std::size_t& received)
{
    received = 0;
    return readable() ? m_transfer->read(buffer, capacity, received) : Status::InvalidState;
}

Status HttpRequest::readAppend(std::string& body, std::size_t capacity, std::size_t& received)
{
    received = 0;
    return readable() ? m_transfer->readAppend(body, capacity, received) : Status::InvalidState;
}

bool HttpRequest::readable()
{
    // Clears an older message, which would otherwise hide the transfer's error from errorText.
    m_ownError.clear();
    if (!m_sent)
        m_ownError = "read needs a sent request";
    return m_sent;
}

void HttpRequest::close()
{
    // The status code, text and line stay readable after this; open resets them.
    m_transfer->abort();
    m_opened = false;
    m_sent = false;
}

void HttpRequest::dropConnections()
{
    // This ends the current request too; the next one needs a new open.
    m_transfer->dropConnections();
    m_opened = false;
    m_sent = false;
}

void HttpRequest::requestStop()
{
    m_transfer->requestStop();
}

bool HttpRequest::stopRequested() const
{
    return m_transfer->stopRequested();
}

const std::string& HttpRequest::errorText() const
{
    return m_ownError.empty() ? m_transfer->errorText() : m_ownError;
}

}  // namespace platform::inet
