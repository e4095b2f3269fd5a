/*
 * Runs one nginx child process for each object. The constructor fills a temporary folder, then
 * picks a port, writes the configuration for it and launches, starting over with a new port when
 * the chosen one was taken in between. The static helpers only build Location values; writeConfig
 * later copies their text into the configuration. m_pid is the state that launch, running and stop
 * share: positive while a child is owned, -1 once it has been reaped. Logs are read back from
 * files in the folder, so they stay readable after stop.
 */
#include "NginxPeer.h"

#include "LoopbackPeers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace loopback {

namespace {

using namespace std::chrono_literals;

constexpr const char* kNginx = "/usr/sbin/nginx";
// closedPort() reserves nothing: another process may take the port before nginx binds it, so the
// constructor tries this many ports.
constexpr int kPortAttempts = 5;
constexpr auto kStartTimeout = 15s;
// stop() may wait this long twice, once after SIGTERM and once after SIGKILL.
constexpr auto kStopTimeout = 10s;

// Texts that reach the configuration may not end a directive or a block, open a quoted
// string or name a variable.
void checkConfigText(const std::string& text, const char* what)
{
    // Text is refused, not escaped: "/new.html" passes, while "/a;b" throws because its semicolon
    // would end the return directive it is put into.
    if (text.find_first_of("\"'\\{};$\r\n") != std::string::npos)
        throw std::invalid_argument(std::string("NginxPeer: unsafe ") + what + ": " + text);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A socket connected to the port on 127.0.0.1, or -1.
int connectTo(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect closes the socket here, so callers own a descriptor only when the result is
    // not -1.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool connects(std::uint16_t port)
{
    const int fd = connectTo(port);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// Sends one HTTP/1.0 request for `path` and reads the answer to its end; false when the
// server could not be reached.
bool requestOnce(std::uint16_t port, const std::string& path)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    bool ok = true;
    // HTTP/1.0 without a keep-alive header makes the server close the connection after its answer,
    // and that close is what ends the read loop below.
    const std::string request = "HEAD " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection the server has dropped into an error; without it SIGPIPE
    // could end the test process. A partial send counts as failure.
    ok = ok && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    char buffer[512];
    while (ok) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got == 0)
            break;
        // errno matters only for a negative result, since 0 has left the loop already: an
        // interrupted read is tried again, other errors end it with false.
        ok = got > 0 || errno == EINTR;
    }
    close(fd);
    return ok;
}

// Waits up to `timeout` for the child to end; true when it has been reaped.
bool reap(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // WNOHANG with a short sleep gives the wait a limit, which a blocking waitpid lacks.
        // ECHILD means there is no such child left to collect, so it counts as reaped.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::string readText(const std::filesystem::path& file)
{
    // A file that does not exist yet reads as empty text; launch() relies on this while it polls
    // for the pid file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

NginxPeer::Location NginxPeer::redirect(const std::string& from, const std::string& to, int status)
{
    checkConfigText(from, "redirect source");
    checkConfigText(to, "redirect target");
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        throw std::invalid_argument("NginxPeer: not a redirection status: " + std::to_string(status));
    // "= " matches the exact path only. redirect("/old.html", "/new.html") gives the directive
    // "return 301 /new.html"; writeConfig adds the semicolon.
    return {"= " + from, {"return " + std::to_string(status) + " " + to}, {}};
}

NginxPeer::Location NginxPeer::status(const std::string& path, int status, const std::string& text)
{
    checkConfigText(path, "path");
    checkConfigText(text, "answer text");
    if (status < 100 || status > 999)
        throw std::invalid_argument("NginxPeer: not a status code: " + std::to_string(status));
    Location location{"= " + path, {}, {}};
    if (text.empty()) {
        location.directives.push_back("return " + std::to_string(status));
    } else {
        // Without this, text for a path whose extension is not in the types block would go out as
        // application/octet-stream, the default set for the whole http block.
        location.directives.push_back("default_type text/plain");
        location.directives.push_back("return " + std::to_string(status) + " \"" + text + "\"");
    }
    return location;
}

NginxPeer::Location NginxPeer::basicAuth(const std::string& prefix, const std::string& realm, const std::string& user,
                                         const std::string& password)
{
    checkConfigText(prefix, "path");
    checkConfigText(realm, "realm");
    // The password file holds one "name:password" entry a line, so a colon in the name would cut
    // it short and a line break would start another entry.
    if (user.empty() || user.find_first_of(":\r\n") != std::string::npos ||
        password.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("NginxPeer: unusable Basic credentials for user " + user);
    // One password file per location, named after the location's prefix.
    std::string name = "htpasswd";
    // "/private/" gives the file name "htpasswd_private_". The cast is needed because isalnum is
    // undefined for negative char values.
    for (char c : prefix)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    // {PLAIN} tells nginx that the password is stored unhashed. The folder is not known in a
    // static function, so "{folder}" stays in the directive until writeConfig fills it in.
    return {prefix,
            {"auth_basic \"" + realm + "\"", "auth_basic_user_file {folder}/" + name},
            {{name, user + ":{PLAIN}" + password + "\n"}}};
}

NginxPeer::NginxPeer(Options options)
{
    // The root is made absolute because nginx resolves a relative one against its -p prefix, which
    // is the peer's folder and not the test's working directory.
    m_root = options.root.empty() ? www() : std::filesystem::absolute(options.root);
    std::filesystem::create_directories(www());
    std::filesystem::create_directories(folder() / "temp");
    // Checked after www() is created, so the default root passes and a missing folder given by the
    // caller is reported.
    if (!std::filesystem::is_directory(m_root))
        throw std::runtime_error("NginxPeer: no document root " + m_root.string());
    if (!options.robotsTxt.empty())
        testsupport::writeFile(folder() / "robots.txt", options.robotsTxt);
    for (const Location& location : options.locations)
        for (const auto& [name, content] : location.files)
            testsupport::writeFile(folder() / name, content);
    // Only a taken port makes launch() return false and leads to another round; its other failures
    // throw straight out of the constructor.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        m_port = closedPort();
        writeConfig(options);
        if (launch())
            return;
    }
    throw std::runtime_error("NginxPeer: no free port after several attempts:\n" + errorLog());
}

NginxPeer::NginxPeer() : NginxPeer(Options{})
{
}

NginxPeer::~NginxPeer()
{
    stop();
}

std::string NginxPeer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string NginxPeer::url(const std::string& path) const
{
    return baseUrl() + path;
}

void NginxPeer::writeConfig(const Options& options) const
{
    const std::string dir = folder().string();
    std::ostringstream conf;
    // Started by root, nginx would hand its workers to an unprivileged user that cannot read
    // the private folder: keep them as the current user.
    if (geteuid() == 0) {
        // The user directive takes names, so the numeric ids are looked up first.
        const passwd* user = getpwuid(geteuid());
        const group* grp = getgrgid(getegid());
        if (user == nullptr || grp == nullptr)
            throw std::runtime_error("NginxPeer: the current user has no name");
        conf << "user " << user->pw_name << ' ' << grp->gr_name << ";\n";
    }
    // With "daemon off" nginx stays the direct child, so the number from fork is the one to
    // signal, to wait for and to find in the pid file. Two logs are written for each request:
    // accessLog() reads the first, with fields split by spaces, and requestLog() the second, split
    // by tabs because a User-Agent usually holds spaces.
    conf << "daemon off;\n"
         << "master_process on;\n"
         << "worker_processes " << std::max(1, options.workerProcesses) << ";\n"
         << "pid " << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log warn;\n"
         << "events { worker_connections 1024; }\n"
         << "http {\n"
         << "    log_format peer '$status $request_method $request_uri $connection';\n"
         << "    access_log " << dir << "/access.log peer;\n"
         << "    log_format agents '$request_uri\\t$http_user_agent\\t$http_via';\n"
         << "    access_log " << dir << "/agents.log agents;\n";
    // Set for each module so that nginx does not use its built-in folders, which the current user
    // may not be able to write. The parent "temp" has to exist by then.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "    " << temp << "_temp_path " << dir << "/temp/" << temp << ";\n";
    // The high request limit keeps nginx from closing a busy connection by count, so the
    // connection number in the access log shows reuse by the client.
    conf << "    keepalive_timeout 60s;\n"
         << "    keepalive_requests 100000;\n"
         << "    server_tokens off;\n"
         << "    types {\n"
         << "        text/html html htm;\n"
         << "        text/plain txt;\n"
         << "        text/css css;\n"
         << "        application/javascript js;\n"
         << "        image/gif gif;\n"
         << "        image/png png;\n"
         << "        image/jpeg jpg jpeg;\n"
         << "        application/pdf pdf;\n"
         << "    }\n"
         << "    default_type application/octet-stream;\n";
    for (const std::string& line : options.httpLines)
        conf << "    " << line << "\n";
    conf << "    server {\n"
         << "        listen 127.0.0.1:" << m_port << ";\n"
         << "        server_name localhost;\n"
         << "        root " << m_root.string() << ";\n"
         << "        index index.html;\n";
    // Headers come straight from the options and not through a checking helper, so they are
    // checked here. "always" adds them to error answers too.
    for (const auto& [name, value] : options.headers) {
        checkConfigText(name, "header name");
        checkConfigText(value, "header value");
        conf << "        add_header " << name << " \"" << value << "\" always;\n";
    }
    // alias names the file itself, so robots.txt is served from the peer's folder and nothing is
    // written into a document root the caller supplied.
    if (!options.robotsTxt.empty())
        conf << "        location = /robots.txt { default_type text/plain; alias " << dir << "/robots.txt; }\n";
    for (const Location& location : options.locations) {
        conf << "        location " << location.match << " {\n";
        for (const std::string& directive : location.directives)
            conf << "            " << replaceAll(directive, "{folder}", dir) << ";\n";
        conf << "        }\n";
    }
    conf << "    }\n"
         << "}\n";
    testsupport::writeFile(folder() / "nginx.conf", conf.str());
}

bool NginxPeer::launch()
{
    // A pid file left from an earlier attempt must not be read by the polling loop below.
    std::filesystem::remove(folder() / "nginx.pid");
    // The paths are built before the fork: in a process with several threads the child should not
    // allocate memory before exec, as another thread may have held the heap's lock.
    const std::string dir = folder().string();
    const std::string conf = dir + "/nginx.conf";
    const std::string errors = dir + "/error.log";
    const std::string early = dir + "/stderr.log";
    m_pid = fork();
    if (m_pid == 0) {
        // The server ends with the test process, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Catches what nginx prints to its standard streams, for instance before its error log is
        // open; errorLog() puts this text first.
        const int out = open(early.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        // -e names the error log for the time before the configuration is read, when nginx would
        // otherwise open its built-in path.
        execl(kNginx, kNginx, "-p", dir.c_str(), "-c", conf.c_str(), "-e", errors.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process; the parent sees a child that ended at start.
        _exit(127);
    }
    if (m_pid < 0)
        throw std::runtime_error("NginxPeer: cannot start " + std::string(kNginx));

    // nginx writes its pid file once it has bound its port, so a pid file with our child's
    // number means the port is ours; the connection then shows it accepts.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // The child is reaped, so its number may be reused by the system and must not be
            // signalled later by stop().
            m_pid = -1;
            const std::string log = errorLog();
            if (log.find("Address already in use") != std::string::npos)
                return false;
            throw std::runtime_error("NginxPeer: nginx ended at start:\n" + log);
        }
        const std::string pidText = readText(folder() / "nginx.pid");
        // A missing or half-written pid file gives a number that does not match, and the loop
        // simply looks again.
        if (!pidText.empty() && std::atoi(pidText.c_str()) == m_pid && connects(m_port))
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // A constructor that throws does not run the destructor, so the child is stopped here.
    stop();
    throw std::runtime_error("NginxPeer: nginx did not answer in time:\n" + errorLog());
}

bool NginxPeer::running()
{
    // 0 means the child still runs. Its own number means it has just been reaped, -1 that there is
    // nothing to wait for; both clear m_pid.
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) != 0)
        m_pid = -1;
    return m_pid > 0;
}

void NginxPeer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    if (!reap(m_pid, kStopTimeout)) {
        kill(m_pid, SIGKILL);
        reap(m_pid, kStopTimeout);
    }
    // Makes a second call, such as the destructor's after an explicit stop, do nothing.
    m_pid = -1;
}

std::vector<std::string> NginxPeer::accessLog() const
{
    std::vector<std::string> lines;
    std::istringstream in(readText(folder() / "access.log"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::size_t NginxPeer::settledAccessLogSize()
{
    // The counter makes each mark new, so a line from an earlier call cannot be mistaken for this
    // one.
    const std::string mark = "/.log-mark-" + std::to_string(++m_marks);
    if (!requestOnce(m_port, mark))
        throw std::runtime_error("NginxPeer: the log mark request failed");
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        // The answer can arrive before its log line, hence the repeated reading. The spaces around
        // the mark keep "/.log-mark-1" from matching "/.log-mark-10". A mark at index 4 returns 5,
        // the index of the first later line.
        const std::vector<std::string> lines = accessLog();
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i].find(" " + mark + " ") != std::string::npos)
                return i + 1;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("NginxPeer: the log mark never reached the access log");
        std::this_thread::sleep_for(5ms);
    }
}

std::vector<NginxPeer::LoggedRequest> NginxPeer::requestLog() const
{
    std::vector<LoggedRequest> requests;
    std::istringstream in(readText(folder() / "agents.log"));
    for (std::string line; std::getline(in, line);) {
        // "/a<tab>bot<tab>-" becomes uri "/a", userAgent "bot" and an empty via. A line with fewer
        // than two tabs is skipped.
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue;
        // nginx logs a missing header as "-".
        const auto header = [](std::string text) { return text == "-" ? std::string() : text; };
        requests.push_back({line.substr(0, first), header(line.substr(first + 1, second - first - 1)),
                            header(line.substr(second + 1))});
    }
    return requests;
}

std::string NginxPeer::errorLog() const
{
    return readText(folder() / "stderr.log") + readText(folder() / "error.log");
}

std::string NginxPeer::configText() const
{
    return readText(folder() / "nginx.conf");
}

}  // namespace loopback
