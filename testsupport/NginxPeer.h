#pragma once

// A private nginx (/usr/sbin/nginx) on the loopback interface for the end-to-end tests of
// the crawl: it runs as the current user from a generated configuration in a temporary
// folder that also holds its pid file, logs and temporary paths, listens on a free port of
// 127.0.0.1 with keep-alive on, serves a document root, and can add response headers and
// locations (redirects, Basic authentication, fixed status answers, a robots.txt). The
// constructor returns once the server answers; the destructor stops it.

#include "TestEnvironment.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace loopback {

class NginxPeer {
public:
    // One location block: `match` is what follows the word "location" ("= /old.html",
    // "/private/", "~ \\.cgi$"), `directives` the lines inside the block, each without its
    // final semicolon. `files` (name, content) are written into the peer's folder before
    // the start; "{folder}" in a directive stands for that folder.
    struct Location {
        std::string match;
        std::vector<std::string> directives;
        std::vector<std::pair<std::string, std::string>> files;
    };

    struct Options {
        // The document root; empty serves the peer's own folder www() (created empty).
        std::filesystem::path root;
        // Added to every response of the server ("add_header name value always"). A
        // location with add_header directives of its own does not inherit these.
        std::vector<std::pair<std::string, std::string>> headers;
        std::vector<Location> locations;
        // Served as /robots.txt when not empty (from a file of the peer's folder).
        std::string robotsTxt;
        int workerProcesses = 1;
        // Lines of the http block before the server, as they are (with their semicolons):
        // maps and request-rate zones that locations then use.
        std::vector<std::string> httpLines;
    };

    // Locations for the usual cases. Texts that would reach the configuration are checked:
    // a path or text holding a quote, a backslash, a brace, a semicolon, a dollar sign or a
    // line break is refused with std::invalid_argument.
    // `from` answers `status` (301, 302, 303, 307 or 308) with Location: `to`.
    static Location redirect(const std::string& from, const std::string& to, int status = 301);
    // `path` (exact) answers `status` with nginx's own page, or with `text` as text/plain.
    static Location status(const std::string& path, int status, const std::string& text = {});
    // Everything under the prefix asks for Basic credentials `user`:`password` in `realm`
    // and answers 401 without them.
    static Location basicAuth(const std::string& prefix, const std::string& realm, const std::string& user,
                              const std::string& password);

    // Starts the server; throws std::runtime_error with nginx's error log when it does not
    // come up.
    explicit NginxPeer(Options options);
    // Serves www() with no extra headers or locations.
    NginxPeer();
    ~NginxPeer();
    NginxPeer(const NginxPeer&) = delete;
    NginxPeer& operator=(const NginxPeer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>" and that followed by `path` (which starts with "/").
    std::string baseUrl() const;
    std::string url(const std::string& path) const;
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path www() const { return m_dir / "www"; }
    // The folder of the configuration, the logs and the temporary paths.
    const std::filesystem::path& folder() const { return m_dir.path(); }
    // The access log lines so far ("<status> <method> <uri> <connection>" each); nginx writes
    // a request's line after its response.
    std::vector<std::string> accessLog() const;
    // The number of access-log lines once every request answered before the call has its
    // line: a marker request goes to the server's one worker, which writes lines in the
    // order it finishes requests, and its line is waited for. The count includes the
    // marker's line, so the lines after it are the requests made after the call.
    std::size_t settledAccessLogSize();
    // The requests so far with their User-Agent and Via headers (empty when not sent).
    struct LoggedRequest {
        std::string uri;
        std::string userAgent;
        std::string via;
    };
    std::vector<LoggedRequest> requestLog() const;
    std::string errorLog() const;
    std::string configText() const;

    pid_t pid() const { return m_pid; }
    // True while the server process lives (one that has ended is reaped).
    bool running();
    // Stops the server (fast shutdown) and waits for it; nothing when it is not running.
    void stop();

private:
    void writeConfig(const Options& options) const;
    // Starts nginx on m_port; true once it answers, false when the port was taken.
    bool launch();

    testsupport::TempDir m_dir;
    std::filesystem::path m_root;
    std::uint16_t m_port = 0;
    pid_t m_pid = -1;
    unsigned m_marks = 0;
};

}  // namespace loopback
