#include "LoopbackPeers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace loopback {

namespace {

using namespace std::chrono_literals;

// Takes the root folder, user, password, bytes per second (0 for no throttle) and port (0 lets the
// system choose). The port is printed after FTPServer has bound it, and that one line is what
// startPortReportingServer waits for, so nothing else may go to stdout before it.
constexpr const char* kFtpServerScript = R"(
import logging, sys
from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.ERROR)
root, user, password = sys.argv[1:4]
bytes_per_second = int(sys.argv[4]) if len(sys.argv) > 4 else 0
port = int(sys.argv[5]) if len(sys.argv) > 5 else 0
# Every user's password is checked, the anonymous user's too; the anonymous user only reads.
class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if not self.has_user(username) or self.user_table[username]['pwd'] != password:
            raise AuthenticationFailed('Authentication failed.')
authorizer = Authorizer()
authorizer.add_user(user, password, root, perm='elr' if user == 'anonymous' else 'elradfmwMT')
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
if bytes_per_second > 0:
    class Throttled(ThrottledDTPHandler):
        read_limit = bytes_per_second
        write_limit = bytes_per_second
    Handler.dtp_handler = Throttled
server = FTPServer(('127.0.0.1', port), Handler)
sys.stdout.write('%d\n' % server.address[1])
sys.stdout.flush()
server.serve_forever()
)";

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged.
// The exec family finds the end of the list by the closing null.
std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> out;
    for (const std::string& a : args)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts the server in a thread once it is bound, and waits until it accepts connections.
std::uint16_t startServer(httplib::Server& server, std::thread& thread)
{
    // One connection may carry up to 1000 requests, so connectionCount() shows how the client
    // reuses connections rather than how soon the server closes them.
    server.set_keep_alive_max_count(1000);
    // Binding here, not in the thread, gives the port to the caller and lets a failure throw where
    // a test can catch it.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("the test server could not bind a port");
    thread = std::thread([&server] { server.listen_after_bind(); });
    // Routes have to be registered before this point, since requests can arrive from now on.
    // Without the wait, a destructor that follows at once could call stop() before the loop runs
    // and then block in join().
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);
    return static_cast<std::uint16_t>(port);
}

}  // namespace

// Runs a program found through PATH, waits for it and gives its exit code, or -1 when it could not
// be started or died of a signal. Its output is dropped; argv needs at least the program name.
int runProgram(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args = argvOf(argv);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so any value but 0 is a failure and pid is not
    // to be waited for.
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Binds to port 0 so that the system picks a free one, reads the number back and closes the
// socket. As listen() is not called, a connection to the port is refused; nothing reserves the
// number after the return.
std::uint16_t closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(address.sin_port);
}

// The caller owns the returned descriptor and must close it; port is written on success only.
// SOCK_CLOEXEC keeps the socket out of programs started later, which would otherwise hold the port
// open after the caller closed it.
int listenOnLoopback(std::uint16_t& port, const char* who, int backlog)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        throw std::runtime_error(std::string(who) + " cannot listen");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// The kernel completes connections into the backlog without accept(), so a client connects
// normally and then waits for an answer that does not come.
SilentPeer::SilentPeer()
{
    m_fd = listenOnLoopback(m_port, "the silent peer");
}

SilentPeer::~SilentPeer()
{
    close(m_fd);
}

// Standard base64 with padding, used for Basic credentials: "user:secret" gives
// "dXNlcjpzZWNyZXQ=", and empty text gives an empty string.
std::string base64(const std::string& text)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for texts shorter than two
    // bytes.
    for (; i + 2 < text.size(); i += 3) {
        // The casts matter for bytes above 127: a negative char would be sign-extended and spoil
        // the table index.
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                           (static_cast<unsigned char>(text[i + 1]) << 8) | static_cast<unsigned char>(text[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes may be left over; zero bits fill the rest. For "et" (0x65, 0x74) v is
    // 0x657400, its three six-bit groups are 25, 23 and 16, and the output is "ZXQ=".
    if (i + 1 == text.size()) {
        const unsigned v = static_cast<unsigned char>(text[i]) << 16;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == text.size()) {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Makes a CA, a server certificate signed by it and a separate self-signed one, so tests can try a
// chain that verifies against ca.pem and one that does not. The files live in m_dir and go with
// it.
TestCertificates::TestCertificates()
{
    const std::string dir = m_dir.path().string();
    // Shared by the steps that create a key. -nodes leaves the keys unencrypted, so openssl does
    // not stop to ask for a passphrase.
    const std::vector<std::string> ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [&ec](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), ec.begin(), ec.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    testsupport::writeFile(m_dir / "server.ext", "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                                                 "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
    const std::vector<std::vector<std::string>> steps{
        with({"openssl", "req", "-x509"},
             {"-keyout", dir + "/ca.key", "-out", dir + "/ca.pem", "-days", "2", "-subj", "/CN=Inet Test CA",
              "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}),
        with({"openssl", "req", "-new"},
             {"-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj", "/CN=localhost"}),
        {"openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key",
         "-set_serial", "2", "-days", "2", "-out", dir + "/server.pem", "-extfile", dir + "/server.ext"},
        with({"openssl", "req", "-x509"},
             {"-keyout", dir + "/self.key", "-out", dir + "/self.pem", "-days", "2", "-subj", "/CN=localhost",
              "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"}),
    };
    // The order counts: signing needs the CA's key and certificate and the server's request from
    // the two steps before it.
    for (const auto& step : steps)
        if (runProgram(step) != 0)
            throw std::runtime_error("openssl failed while making the test certificates");
}

// A missing header and one with an empty value both give an empty string.
std::string RecordedRequest::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// The extra routes go in before the built-in ones because httplib takes the first handler that
// matches, so a test can replace a path such as /text. extra runs before the port is known.
HttpPeer::HttpPeer(const Routes& extra) : m_server(std::make_unique<httplib::Server>())
{
    if (extra)
        extra(*m_server, *this);
    install();
    m_port = startServer(*m_server, m_thread);
}

HttpPeer::HttpPeer(const Tls& tls, const Routes& extra)
    : m_server(std::make_unique<httplib::SSLServer>(tls.cert.c_str(), tls.key.c_str()))
{
    // The SSLServer constructor reports a bad certificate or key through is_valid() rather than by
    // throwing.
    if (!m_server->is_valid())
        throw std::runtime_error("the TLS test server could not load its certificate");
    if (extra)
        extra(*m_server, *this);
    install();
    m_port = startServer(*m_server, m_thread);
}

// m_stopping is set first so that the /endless and /stall providers, which look at it about every
// 5 ms, give up and free their worker threads before the join.
HttpPeer::~HttpPeer()
{
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

// Runs on server threads. The built-in routes call it before they fill in the response, so a
// client that has its answer finds the request recorded; an extra route has to call it itself to
// be counted.
void HttpPeer::record(const httplib::Request& request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back({request.method, request.target, request.body, request.headers, request.remote_port});
}

// Returns a copy, so the caller can walk through it while the server goes on recording.
std::vector<RecordedRequest> HttpPeer::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// Tells connections apart by the client's port: requests from ports 40001, 40001 and 40002 count
// as 2. A connection that recorded no request is not seen.
std::size_t HttpPeer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> ports;
    for (const RecordedRequest& r : m_requests)
        if (std::find(ports.begin(), ports.end(), r.remotePort) == ports.end())
            ports.push_back(r.remotePort);
    return ports.size();
}

// Compares the whole request target, query included, so "/text?x=1" is no hit for "/text".
std::size_t HttpPeer::hits(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<std::size_t>(std::count_if(m_requests.begin(), m_requests.end(),
                                                  [&path](const RecordedRequest& r) { return r.target == path; }));
}

void HttpPeer::install()
{
    httplib::Server& s = *m_server;
    s.Get("/text", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_header("Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT");
        res.set_content("hello world", "text/plain");
    });
    // A client that follows this leaves two records, one for /redirect and one for /text.
    s.Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = 302;
        res.set_header("Location", "/text");
        res.set_content("moved", "text/plain");
    });
    s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_header("X-Echo-Type", req.get_header_value("Content-Type"));
        res.set_content(req.body, "application/octet-stream");
    });
    s.Get("/chunked", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
            static const char* const pieces[] = {"first chunk;", "second;", "and the third chunk"};
            // offset is the number of body bytes sent so far. "first chunk;" has 12 bytes and
            // "second;" has 7, so the calls come with offsets 0, 12 and 19 and pick pieces 0, 1
            // and 2.
            const std::size_t index = offset == 0 ? 0 : offset == 12 ? 1 : 2;
            sink.write(pieces[index], std::strlen(pieces[index]));
            if (index == 2)
                sink.done();
            return true;
        });
    });
    s.Get("/endless", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
            // Returning false breaks the transfer off without the closing chunk, so the client
            // does not see a complete body.
            if (m_stopping)
                return false;
            std::this_thread::sleep_for(5ms);
            return sink.write("tick\n", 5);
        });
    });
    // The headers go out but no body byte follows; returning true without writing makes httplib
    // call the provider again until the peer stops.
    s.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink&) {
            std::this_thread::sleep_for(5ms);
            return !m_stopping;
        });
    });
    s.Get("/cookie", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_header("Set-Cookie", "session=abc123; Path=/");
        // set_header adds to the headers instead of replacing, so the client gets two Set-Cookie
        // lines.
        res.set_header("Set-Cookie", "theme=dark; Path=/");
        res.set_content("ok", "text/plain");
    });
    s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = std::stoi(req.matches[1]);
        res.set_content("status body", "text/plain");
    });
    s.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        if (req.get_header_value("Authorization") == "Basic " + base64("user:secret")) {
            res.set_content("welcome", "text/plain");
        } else {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            res.set_content("who are you", "text/plain");
        }
    });
}

// Checks the credentials, fetches the target from its origin and passes on status, body,
// Content-Type and Location; other origin headers are dropped.
ProxyPeer::ProxyPeer(std::string user, std::string password)
    : m_expected("Basic " + base64(user + ":" + password))
{
    const auto forward = [this](const httplib::Request& req, httplib::Response& res) {
        {
            // The lock covers just the counters and is released before the request to the origin,
            // so a slow origin does not block the count methods.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_requests;
            // Counts requests that carry credentials, right or wrong. A client that first gets a
            // 407 and then repeats with the right ones leaves 2 requests, 1 authorized and, if the
            // origin answers, 1 forwarded.
            if (req.has_header("Proxy-Authorization"))
                ++m_authorized;
        }
        if (req.get_header_value("Proxy-Authorization") != m_expected) {
            res.status = 407;
            res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
            res.set_content("proxy credentials needed", "text/plain");
            return;
        }
        // Absolute-form target: http://host:port/path
        const std::string& target = req.target;
        const std::size_t hostStart = target.find("://");
        const std::size_t pathStart = hostStart == std::string::npos ? std::string::npos : target.find('/', hostStart + 3);
        if (pathStart == std::string::npos) {
            res.status = 400;
            return;
        }
        const std::string authority = target.substr(hostStart + 3, pathStart - hostStart - 3);
        const std::size_t colon = authority.rfind(':');
        httplib::Client origin(authority.substr(0, colon), colon == std::string::npos ? 80 : std::stoi(authority.substr(colon + 1)));
        // The origin sees the client's user agent and, in Via, that the request came here.
        const httplib::Headers headers {{"User-Agent", req.get_header_value("User-Agent")}, {"Via", "1.1 test-proxy"}};
        const std::string path = target.substr(pathStart);
        // httplib's client does not follow redirects by default, so a 302 from the origin goes
        // back to the proxy's client, which must ask again.
        const auto answer = req.method == "HEAD" ? origin.Head(path, headers) : origin.Get(path, headers);
        if (!answer) {
            res.status = 502;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_forwarded;
        }
        res.status = answer->status;
        res.set_header("Via", "1.1 test-proxy");
        if (answer->has_header("Location"))
            res.set_header("Location", answer->get_header_value("Location"));
        res.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    };
    // httplib also sends HEAD requests to Get handlers, which is why forward looks at the method.
    m_server.Get(".*", forward);
    m_port = startServer(m_server, m_thread);
}

ProxyPeer::~ProxyPeer()
{
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t ProxyPeer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

std::size_t ProxyPeer::authorizedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_authorized;
}

// Counts requests the origin answered, whatever the status; a 502 from a failed fetch is not among
// them.
std::size_t ProxyPeer::forwardedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_forwarded;
}

// The arguments after the script must keep the order in which it reads sys.argv. execv does not
// search PATH, hence the full path of the interpreter.
FtpPeer::FtpPeer(std::string user, std::string password, std::size_t bytesPerSecond, std::uint16_t port)
{
    // The system interpreter, where the pyftpdlib package is installed.
    m_port = startPortReportingServer({"/usr/bin/python3", "-c", kFtpServerScript, m_root.path().string(), user,
                                       password, std::to_string(bytesPerSecond), std::to_string(port)},
                                      "the FTP test server", m_pid);
}

// Starts a server that prints its port as the first line of its stdout, and blocks until that line
// arrives. On success the caller owns pid and must end and reap it. Call it from a thread that
// outlives the server, as the parent-death signal is tied to the thread that forked.
std::uint16_t startPortReportingServer(const std::vector<std::string>& args, const std::string& what, pid_t& pid)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    // Built before the fork: other threads may hold the allocator's lock at that moment, and in
    // the child nobody would release it.
    std::vector<char*> argv = argvOf(args);
    pid = fork();
    if (pid == 0) {
        // The server ends with the test process, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // exit() would run and flush a second time.
        _exit(127);
    }
    // With the parent's write end open, the read below would not see the end of the pipe when the
    // child dies before reporting.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        throw std::runtime_error(what + " could not be started");
    }
    std::string line;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(pipeFds[0]);
    // The server ended or closed its output without a port, for example because execv failed. It
    // is reaped here, since a constructor that throws gets no destructor call.
    if (line.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
        throw std::runtime_error(what + " did not report its port");
    }
    return static_cast<std::uint16_t>(std::stoi(line));
}

// waitpid keeps the ended child from staying behind as a zombie; after killNow() there is nothing
// left to do.
FtpPeer::~FtpPeer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// SIGKILL gives the server no chance to close its sessions in order, as in a crash. Setting m_pid
// to -1 keeps the destructor from signalling a process that has since been given the same number.
void FtpPeer::killNow()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

}  // namespace loopback
