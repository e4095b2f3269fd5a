#pragma once

// The engine room of the layer (not for use outside platform/inet): one libcurl easy handle
// driven by a multi handle of its own on the calling thread, so that a body can be handed
// out piece by piece, an upload fed piece by piece, and a stop from another thread can end
// any wait at once. The multi handle also keeps the idle connections of this object, so its
// successive transfers reuse them. HTTP transfers wait on the sockets libcurl names and tell
// it which one is ready, so that it reads without polling the socket again first; FTP
// transfers let libcurl wait, since it does not always name a passive data connection.

#include "Connection.h"
#include "HeaderBlock.h"
#include "InetStatus.h"

#include <curl/curl.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::inet::detail {

enum class TransferKind { Http, Ftp };

class Transfer {
public:
    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Abandons a running transfer, clears the stop request and sets the options every
    // transfer to the connection shares (session caches, time-outs, proxy, TLS checks,
    // credentials). The caller adds its own options on easy() before start().
    Status prepare(const Connection& connection, const std::string& url, TransferKind kind, bool upload = false);
    CURL* easy() const { return m_easy; }
    // Whether HTTP transfers from the next prepare() on keep their request headers as sent
    // (sentHeaders()); they are on by default. Keeping them needs libcurl's verbose mode,
    // which formats a text line for every step of every transfer.
    void keepSentHeaders(bool keep) { m_keepSentHeaders = keep; }
    // The user agent that an HTTP request names first in its own header list where the
    // caller's headers name none, followed by "Accept: */*" where they name no Accept
    // either; empty when libcurl adds the line itself. libcurl formats its User-Agent line twice a request, once as the
    // transfer starts and once into the request, byte by byte; from the list it formats it
    // once. The bytes sent stay the same: libcurl would send both lines just before the
    // list. Requests through a proxy keep libcurl's line, which its CONNECT also carries.
    const std::string& listedAgent() const { return m_listedAgent; }
    // Takes an option list (headers, FTP commands) that must live as long as the transfer.
    void keepList(curl_slist* list);
    // Tells that the caller set options beyond the request headers, the HTTP version and the
    // GET or HEAD method, which every request sets anew: the next prepare() sets the handle
    // up afresh.
    void noteOwnOptions() { m_plainRequest = false; }

    Status start();
    // Drives the transfer until the response headers are complete (HTTP) or it ended.
    Status waitForHeaders();
    // Drives the transfer until the server accepted a data transfer (FTP), data arrived or
    // upload data is wanted, or it ended.
    Status waitForDataStart();
    // Drives the transfer to its end, discarding any body.
    Status runToEnd();
    // Copies up to capacity body bytes; received 0 with Ok means the body has ended.
    Status read(char* buffer, std::size_t capacity, std::size_t& received);
    // The same, appending to body: what the transfer delivers while this waits is written
    // there directly, not through the received data's room, so that a large page is neither
    // held twice nor copied on its way. A failed read appends nothing.
    Status readAppend(std::string& body, std::size_t capacity, std::size_t& received);
    // Hands upload bytes to the transfer and drives it until they were taken.
    Status write(const char* data, std::size_t length);
    // Ends the upload and drives the transfer to its end.
    Status finishUpload();
    // Ends a running transfer; an unfinished one loses its connection.
    void abort();
    // Closes every idle connection this object keeps.
    void dropConnections();

    // Thread-safe: ends the current wait with Status::Stopped and keeps the object stopped
    // until the next prepare().
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // HTTP: the final response header block (status line first).
    const HeaderBlock& response() const { return m_final; }
    // Request header text as sent, with credentials and cookies redacted.
    std::string sentHeaders() const;
    // FTP: every reply line of the server during this transfer, and the last one.
    const std::vector<std::string>& replies() const { return m_replies; }
    const std::string& lastReply() const { return m_lastReply; }
    const std::string& errorText() const { return m_errorText; }

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onRead(char* buffer, size_t size, size_t count, void* self);
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);

    Status pump(const std::function<bool()>& satisfied);
    // read (into buffer) or readAppend (to body, when given).
    Status handOut(std::string* body, char* buffer, std::size_t capacity, std::size_t& received);
    // Marks count received bytes as handed out; the room of a large body is given back once
    // all is and the transfer has ended.
    void consumeInbox(std::size_t count);
    // Empties the received data, giving back the room of a large body.
    void releaseInbox();
    // One step of an HTTP transfer: runs libcurl's due timers, or waits up to wait for a
    // socket it watches (or a stop) and hands it the ready ones.
    CURLMcode stepOnSockets(std::chrono::milliseconds wait);
    bool createMulti();
    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int onTimer(CURLM*, long timeoutMs, void* self);
    void collectEnd();
    // Gives a request on a kept handle its address (see m_address).
    bool setAddress(const std::string& url);
    // Without the verbose mode's report of the sent request, the request counts as traffic
    // once libcurl tells that it has sent one.
    void noteRequestSent();
    Status fail(Status status, const std::string& text);

    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    // The address of the last request on a kept handle, split into its parts. A request to
    // the same origin changes only the path and query in it: libcurl takes the parts over
    // instead of parsing the whole address and printing it again.
    CURLU* m_address = nullptr;
    std::string m_addressOrigin;  // the origin m_address holds; empty while it holds none
    int m_wakeFd = -1;  // event descriptor that a stop from another thread makes readable
    // What libcurl asked to be woken for: its sockets with their CURL_POLL_* wishes, and
    // when its timers are next due (none when unset).
    std::vector<std::pair<curl_socket_t, int>> m_sockets;
    std::vector<pollfd> m_pollFds;  // the wait's descriptors, kept to spare an allocation per wait
    std::optional<std::chrono::steady_clock::time_point> m_timerDue;
    std::shared_ptr<Session> m_session;  // keeps the share handle alive while attached
    std::atomic<bool> m_stop{false};
    curl_slist* m_optionList = nullptr;

    // What the handle's options were set up for, beyond the address.
    struct HandleSetup {
        const Session* session = nullptr;
        bool proxied = false;
        bool trustAll = false;
        bool otherNames = false;
        bool operator==(const HandleSetup&) const = default;
    };
    HandleSetup m_lastSetup;
    std::string m_listedAgent;
    bool m_plainRequest = false;  // this transfer's options are the setup's and a plain request's
    bool m_setupKept = false;     // the last transfer was plain and ended well

    TransferKind m_kind = TransferKind::Http;
    bool m_upload = false;
    bool m_keepSentHeaders = true;
    bool m_verbose = false;  // this transfer reports its traffic through onDebug
    bool m_running = false;
    bool m_done = false;
    Status m_result = Status::Ok;
    std::chrono::milliseconds m_idleLimit{30000};
    std::uint64_t m_activity = 0;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_errorText;

    std::string m_inbox;
    std::size_t m_inboxPos = 0;
    // While readAppend waits: the reader's body and the room left in it.
    std::string* m_direct = nullptr;
    std::size_t m_directRoom = 0;
    std::string m_outbox;
    std::size_t m_outboxPos = 0;
    bool m_uploadFinished = false;
    bool m_readPaused = false;

    bool m_answerServerChallenge = false;
    bool m_answerProxyChallenge = false;
    HeaderBlock m_block;
    HeaderBlock m_final;
    bool m_headersReady = false;
    bool m_challengePending = false;
    // Request header text as sent; redacted only when asked for, since it is rarely traced.
    std::string m_sentHeaders;
    std::vector<std::string> m_replies;
    std::string m_lastReply;
    bool m_dataAccepted = false;
};

// The status of the first line of an HTTP response block ("HTTP/1.1 404 Not Found").
int statusCodeOf(std::string_view statusLine, std::string* reason = nullptr);

}  // namespace platform::inet::detail
