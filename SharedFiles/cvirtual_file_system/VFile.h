#pragma once

// The virtual file: one reader and writer for a local file, an HTTP or HTTPS document or an
// FTP file. A document that is read is loaded whole into memory, and callers take bytes,
// lines, quoted lines and tag tokens from that copy; a document that is written goes
// straight to its file or server. Every failure lands in the caller's CError; the reader
// also keeps an error of its own for its internal steps.
//
// A reader belongs to one thread at a time. Only set_stop_state may be called from another
// thread: it makes a pending network wait of the reader end at once with code 35.
//
// The internet side shares process-wide state among all readers: one session (user agent,
// proxy, time-outs), the table of server connections by connection key, the realm
// credentials and the hosts the scan trusts. The scan sets them before its threads start.

#include "Error.h"
#include "FetchSettings.h"
#include "HTTPRequestData.h"
#include "RealmArray.h"
#include "inet/InetStatus.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CImageData;
class CUri;

namespace platform::inet {
class Connection;
class FtpClient;
class HttpRequest;
}  // namespace platform::inet

// The product's agent name: "VARLO Tessarine/" and the product version text (the built
// version when the program has read none).
std::string GetAgentName();
// Cuts the text before its first "#".
void StripFragment(std::string& text);

class CVFile {
public:
    // Request methods of the HTTP operations.
    enum Method : int { kHead = 0, kGet = 1, kPost = 2 };
    // Modes of open: read an existing file (and load it), write an existing file from its
    // start, create or truncate a file for writing.
    enum OpenMode : int { kOpenRead = 0, kOpenWrite = 1, kOpenCreate = 2 };
    // Told after every piece of an upload: the bytes of this piece and the running total.
    using WriteProgress = std::function<void(std::size_t pieceBytes, std::size_t totalBytes)>;

    // Realm texts of the connection keys.
    static constexpr const char* kRootRealm = "ROOT";
    static constexpr const char* kProxyRealm = "VTS_Proxy_Realm";

    CVFile();
    ~CVFile();
    CVFile(const CVFile&) = delete;
    CVFile& operator=(const CVFile&) = delete;

    // ---- The object, local files and the buffer ----

    // Closes what is open and empties the reader for the next document (the loaded buffer
    // stays until the next load). The first reset in the process reads the maximum
    // internet read size from the settings store; a stored 0 is read again every time.
    void reset();
    // Opens a local file by OpenMode; reading loads the whole file. Backslashes in the path
    // are taken as "/". Failures: the code of the system error, operation "open".
    void open(const std::string& path, int mode, CError& error);
    // Opens a local file for reading and loads it.
    void open_file_for_parse(const std::string& path, CError& error);
    // Proves that a local file can be opened for reading (OPEN_ERROR when not); nothing is
    // loaded and the location is not changed.
    void verify_local_external(const std::string& path, CError& error);
    // Closes the local file and the open request. Unless keepConnection is set, an FTP
    // location also releases its server connection. Returns 0 when no request was open.
    int close(CError& error, bool keepConnection = false);
    // Loads the open document into the buffer (see the source for the rules). A second
    // load without a new open empties the buffer instead. chunkSize 0 means 8192.
    void load_file_data_into_buffer(int chunkSize = 0);

    // Copies up to length bytes (get_byte, but a NUL byte is copied and read on past),
    // NUL-terminates (the destination holds length + 1 bytes) and returns the count in length.
    void read(char* destination, std::int32_t& length);
    // What read() would give from the read position to the end, handed over without a copy:
    // the position goes to the end and the sums take the bytes in, as reading them would,
    // and the file keeps no document.
    std::string take_document();
    // One line of at most n characters into destination (n + 1 bytes). The line end is not
    // kept; one further CR or LF after it is swallowed. A line of n characters or more sets
    // OUT_OF_MEMORY ("read_line").
    void read_line(char* destination, int n, CError& error);
    // Up to and including the second double quote, in a destination of size bytes; the
    // last stored character is always a double quote. Following CR and LF are skipped; a
    // full destination sets OUT_OF_MEMORY ("read_line").
    void read_quoted_line(char* destination, int size, CError& error);
    // One tag ("<" to ">", tabs as blanks; with stopBeforeTag also ended before a "<") or
    // one run of text up to the next "<", in a destination of size bytes.
    void read_token(char* destination, int size, CError& error, bool stopBeforeTag);
    // The byte at the read position without advancing; NUL without a buffer.
    char peek_byte() const;
    // The next byte. NUL at the end, and a NUL byte in the document ends it. Adds each byte
    // taken to the odd- or even-offset sum.
    char get_byte();
    // The byte at the read position, then advances; no NUL handling and no sums.
    char next_byte();
    // True when the buffer is loaded and the read position has reached its end.
    bool at_end() const;

    // Writes length bytes to the open local file, or in pieces of 4096 bytes to the open
    // FTP upload, telling progress after every piece. WRITE_ERROR when not all were written.
    void write(const char* data, std::size_t length, CError& error, const WriteProgress& progress = {});
    void get_last_error(CError& error) const { error = m_ownError; }
    // Probes the loaded document from its start by element kind: 4 JPEG, 3 GIF, 5 BMP,
    // 30 PNG; other kinds leave the data alone.
    void get_image_data(CImageData& data, int kind, CError& error);
    CHTTPRequestData request_data_of() const { return m_requestData; }
    // The attribute bits of the open local file (1 read-only, 2 hidden, 0x10 folder, 0x20
    // archive, 0x80 none of them); 0 when no local file is open.
    std::uint32_t file_attributes_of() const;
    // The document text up to its first NUL.
    std::string copy_of_buffer() const;

    std::int32_t document_length() const { return m_nDocumentLength; }
    std::int32_t bytes_read() const { return m_nBytesRead; }
    const std::string& content_type() const { return m_sContentType; }
    std::int32_t last_modified() const { return m_nLastModified; }  // -1 when unknown
    std::int32_t request_time() const { return m_nRequestTime; }    // milliseconds
    std::int32_t read_time() const { return m_nReadTime; }          // milliseconds
    std::int32_t odd_offset_sum() const { return m_nOddSum; }
    std::int32_t even_offset_sum() const { return m_nEvenSum; }
    const std::string& body_digest() const { return m_sBodyDigest; }
    const std::string& location() const { return m_sLocation; }
    const std::string& ftp_directory() const { return m_sFtpDirectory; }
    std::int32_t buffered_length() const { return m_nBufferedLength; }
    // True once the open document was loaded (or its load ended with an error).
    bool is_buffered() const { return m_bBuffered; }
    std::int32_t read_position() const { return m_nReadPosition; }
    // The HTTP status of each redirect depth of the last request.
    const std::array<int, 16>& status_history() const { return m_statusHistory; }

    // Where the last internet document was cut because it passed the read bound (its
    // first cut_at bytes are the document); -1 when it was read whole.
    std::int32_t cut_at() const { return m_nCutAt; }
    // The most bytes this reader loads of an internet document (0: only the process-wide
    // bounds); a longer document is cut there like one past the read bound.
    void set_read_bound(std::uint32_t bytes) { m_nReadBound = bytes; }
    // With on, this reader connects only to the scan's own servers (those that get realm
    // credentials); a request or redirect elsewhere fails with INVALID_DESTINATION.
    void set_own_servers_only(bool on) { m_bOwnServersOnly = on; }
    // True when the server of an HTTP or HTTPS address is one of the scan's own servers.
    static bool is_own_server(const CUri& uri);

    // Process-wide: the largest body read without a Content-Length ("MaxInternetReadSize",
    // default 1000000); a longer one is cut there.
    static std::uint32_t max_internet_read_size();

    // ---- HTTP and HTTPS ----

    // The operations below return the URI finally requested when a redirect led elsewhere
    // (the caller owns it), and null when it was the given one.

    // GET or POST of a page: loads the body when the content type is HTML or Flash.
    std::unique_ptr<CUri> open_web_element(CUri& uri, CError& error, int method);
    // Checks a link without reading the body; with useMonitorCredentials a 401 is answered
    // once with the monitor's stored credentials.
    std::unique_ptr<CUri> verify_web_element(CUri& uri, CError& error, int method, bool useMonitorCredentials);
    // HEAD for smart rescan: true when a last-modified time above 0 came back. A 404 or
    // 410 reports the document as deleted.
    bool get_remote_last_modified(CUri& uri, bool useMonitorCredentials, std::int32_t& time, bool& deleted);
    // One request with its redirects and credential retries; see the source.
    std::unique_ptr<CUri> connect_and_make_HTTP_request(CUri& uri, CError& error, int method, const std::string& realm,
                                                        bool useMonitorCredentials, bool readServerType);
    // Prepares the reader for a new request chain.
    void prepare_request();

    // Process-wide settings, written while no scan runs. set_proxy after the session was
    // opened reports INTERNET_CONNECTION_ALREADY_ESTABLISHED and keeps the old settings.
    static void set_proxy(const FetchProxySettings& proxy, CError& error);
    static bool has_no_proxy();
    // Replaces the realm list; none or an empty list gives the one realm "ROOT" without
    // credentials.
    static void set_realms(const CRealmArray* realms, CError& error);
    static int get_realms(CRealmArray& realms);
    // The hosts that may receive credentials and the site's certificate setting.
    static void set_trust(const FetchTrust& trust);
    // Chooses the user-agent text by the agent number (0, 1, 2, 4, 5, 6; other numbers keep
    // the text) and keeps the number, which is 3 until the first call.
    static void set_user_agent(int agentKind);
    static int agent_kind();
    static std::string user_agent();
    static bool agent_is_MSIE();
    // The extra "UA-OS" header sent with every request.
    static void init_UA_OS_header();
    // Opens the shared session with the proxy and the user agent when none is open.
    static bool open_internet_session();
    // Traces the time-outs the session applies to every connection.
    static void trace_internet_options();
    // Forgets every connection and closes the session.
    static void shut_down();
    static void flush_HTTP_handles();
    static int open_connection_count();
    // The Server header of the first successful response of the scan; "Unknown" before.
    static std::string server_type();
    // Back to "Unknown" and no first response, at the start of a scan.
    static void reset_server_type();
    // The milliseconds of the first request made while the connection table was empty.
    static std::int32_t first_connection_time();
    // The milliseconds of the last request any reader had answered.
    static std::int32_t last_request_time();

    // Forgets the reader's connection, removes its key from the table and closes the
    // reader's idle sockets, so the next request starts on a new connection.
    void release_connection();
    // Any thread: 1 asks the reader to stop; a pending network wait ends at once.
    void set_stop_state(int state, CError& error);
    int stop_state_of() const { return m_nStopState.load(); }

    // Header queries on the response of the open request. Values are cut to 511
    // characters; a missing header sets the error from the internet table.
    void get_web_element_length(CError& error);
    void obtain_web_element_last_modified(CError& error);
    void get_web_element_content_type(CError& error);
    int get_server_type(CError& error);
    std::string get_realm(CError& error);
    std::string get_authentication_scheme(CError& error);
    std::string obtain_new_location(CError& error);
    std::string get_request_URI(CError& error);
    std::string get_raw_headers(CError& error);
    // The request or response header text for traces, credentials and cookies redacted.
    std::string raw_headers_of(bool requestHeaders) const;

    // Splits ":port" off server; without one, 443 for an "https" scheme and 0 otherwise.
    static void split_server_port(const std::string& scheme, std::string& server, std::uint16_t& port);
    // The monitor's user name and password from the current user's settings store; true
    // when a user name is stored.
    static bool get_monitor_credentials(std::string& userName, std::string& password);

    // ---- FTP ----

    // An FTP address as a document of an internet site: a file is loaded (an HTML page by
    // its extension), a folder reads as a page linking its entries. The site's own server
    // gets the root realm's credentials, any other the anonymous login.
    void open_FTP_document(const CUri& uri, CError& error);
    // Opens the file of the URL for reading as the anonymous user, with the password of the
    // user's "AnonymousFtpPassword" setting (default "anon@example.com").
    void open_anonymous_FTP(const std::string& url, CError& error);
    // open_FTP_element, then loads the file unless writing.
    void open_FTP(const std::string& url, bool write, CError& error, const std::string& userName,
                  const std::string& password, bool sizeFlag, bool fileFlag);
    // Opens a remote file or folder on a new connection. A path whose last segment names no
    // file (and fileFlag clear) is a folder, entered rather than opened. With sizeFlag the
    // document length is the file's listed size.
    void open_FTP_element(const std::string& url, bool write, CError& error, const std::string& userName,
                          const std::string& password, bool sizeFlag, bool fileFlag);
    // Opens a new connection and records its current folder as the FTP directory.
    void connect_FTP(const std::string& url, CError& error, const std::string& userName, const std::string& password);
    // Opens a file on the connection of connect_FTP; when that fails the missing folders of
    // the path are created and the file opened again.
    void open_FTP_for_put(const std::string& url, bool write, CError& error, bool sizeFlag);
    // 1 when every folder of the path below the FTP directory exists or was made; 0 at the
    // first one that can be neither entered nor made. The last segment is the file.
    int create_remote_directories(platform::inet::FtpClient& connection, const std::string& path);
    void close_connection();
    // The folder the server puts the user in, at most 260 characters; empty on failure.
    std::string FTP_home_directory(const std::string& server, CError& error, const std::string& userName,
                                   const std::string& password);
    // The reader's FTP connection, or null.
    platform::inet::FtpClient* ftp_connection() { return m_pFtp.get(); }

private:
    friend class VFileByteSource;

    void closeHandles();
    void setFileError(int systemError, const char* operation, const std::string& path, CError& error);
    void setInternetError(platform::inet::Status status, const char* operation, CError& error);
    void setHttpError(int status, CError& error);
    void openLocal(const std::string& path, int mode, const char* operation, CError& error);
    void loadLocalFile();
    void loadInternetDocument(int readPiece);
    void failInternetLoad(const char* what);
    // Adds the count bytes at start, which lie at offset from of the document, to the sums.
    void add_to_sums(const char* start, std::size_t count, std::size_t from);
    void finishInternetLoad(std::string&& body);
    bool requestOpen() const;
    void closeRequest(CError& error);
    void setHeaderBuffer(const std::string& value);
    // Reads the WWW-Authenticate header into the header buffer and gives it lower-cased;
    // false, with the error set, when there is none.
    bool readAuthenticateHeader(CError& error, std::string& lowered);

    std::unique_ptr<CUri> makeRequest(CUri& uri, CError& error, int method, const std::string& realm,
                                      bool useMonitorCredentials, bool readServerType);
    std::unique_ptr<CUri> followRedirect(CUri& uri, CError& error, int method, int status);
    std::unique_ptr<CUri> authenticate(CUri& uri, CError& error, int method, const std::string& realm,
                                       bool useMonitorCredentials);
    void readResponseFacts(CError& error, bool readServerType);
    std::shared_ptr<const platform::inet::Connection> connectionFor(const CUri& uri, const std::string& realm,
                                                                    CError& error);

    void ftpConnect(const std::string& url, CError& error, const std::string& userName, const std::string& password,
                    std::string& objectPath);
    void ftpOpenFile(const std::string& path, bool write, bool sizeFlag, CError& error);
    void setFtpConnection(std::unique_ptr<platform::inet::FtpClient> connection);

    int m_nFd = -1;                      // the open local file
    std::string m_sConnectionKey;        // scheme, server and realm of the last HTTP connection
    std::shared_ptr<const platform::inet::Connection> m_pConnection;
    std::unique_ptr<platform::inet::HttpRequest> m_pHttp;  // kept for the reader's life (keep-alive)
    bool m_bHttpOpen = false;            // an HTTP request is open
    bool m_bHeadRequest = false;         // the open request is a HEAD: it has no body
    std::unique_ptr<platform::inet::FtpClient> m_pFtp;     // the reader's FTP connection
    bool m_bFtpFileOpen = false;         // an FTP download or upload is open
    bool m_bFtpWriting = false;
    std::atomic<int> m_nStopState{0};
    int m_nRealmIndex = 0;
    int m_nRedirectCount = 0;
    mutable std::mutex m_stopLock;       // guards the stop state and the FTP connection pointer

    std::string m_sDocument;             // the loaded document; a NUL follows it
    // The read buffer of internet documents, kept between requests; not cleared (a read
    // fills what it returns).
    std::unique_ptr<char[]> m_readPiece;
    std::size_t m_nReadPieceSize = 0;
    bool m_bHasDocument = false;
    std::string m_sHeaderBuffer;         // the last single header value, 511 characters at most
    std::int32_t m_nReadPosition = 0;
    std::int32_t m_nBufferedLength = 0;
    bool m_bBuffered = false;
    CError m_ownError;
    std::string m_sLocation;
    std::string m_sContentType;
    std::string m_sFtpDirectory;
    std::int32_t m_nBytesRead = 0;
    std::int32_t m_nDocumentLength = 0;
    std::int32_t m_nCutAt = -1;
    std::uint32_t m_nReadBound = 0;
    bool m_bOwnServersOnly = false;
    std::int32_t m_nLastModified = -1;
    std::int32_t m_nRequestTime = 0;
    std::int32_t m_nReadTime = 0;
    std::int32_t m_nOddSum = 0;
    std::int32_t m_nEvenSum = 0;
    std::string m_sBodyDigest;
    int m_nProxyRealm = 0;
    bool m_bFirstConnection = false;     // this request opened the first connection of the table
    std::string m_sRequestTarget;        // path and query of the open request
    CHTTPRequestData m_requestData;
    CRequestClock m_requestClock;        // stamps m_requestData's request and response
    std::array<int, 16> m_statusHistory{};
    // A request of the current chain offered credentials (a later 401 refused them).
    bool m_bCredentialsSent = false;
    std::set<std::string> m_redirectSources;
};
