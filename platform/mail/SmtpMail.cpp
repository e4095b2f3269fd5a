/*
 * Mail leaves here in two ways, through a libcurl session or through a child process fed over a
 * pipe, while a bare socket probe only reads a server's greeting. sendSmtp and readSmtpGreeting
 * both cut the server name with splitServer, so they accept the same spellings. During
 * curl_easy_perform the callbacks share one Dialogue, which carries the read position, the reply
 * worth reporting and the stop token. Failures come back as text in SendOutcome, or as 0 from the
 * probe. The text and date helpers keep no state between calls.
 */
#include "SmtpMail.h"

#include "process/ChildProgram.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::mail {

namespace {

// "host[:port]" or "[v6]:port" into host and port (25 by default); false for anything
// that could change what the address names (user information, paths, blanks).
bool splitServer(const std::string& server, std::string& host, std::string& port)
{
    // Set first, so a name without a port leaves 25 in place.
    port = "25";
    std::string rest = server;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return false;
        // The brackets stay in the host: "[::1]:2525" gives "[::1]" and "2525". A URL needs them,
        // and readSmtpGreeting strips them for its own lookup.
        host = rest.substr(0, close + 1);
        rest.erase(0, close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
        }
    } else {
        // The first colon splits. An unbracketed "::1" therefore leaves an empty host, and
        // "a:b:25" leaves the port "b:25"; both are refused below.
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos)
            port = rest.substr(colon + 1);
    }
    // A colon with nothing after it, as in "host:", is refused rather than read as port 25.
    if (host.empty() || port.empty() || port.size() > 5)
        return false;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
    }
    for (char c : host) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '-' || c == '_' || c == '[' || c == ']' || c == ':';
        if (!allowed)
            return false;
    }
    return true;
}

std::string percentEncoded(const std::string& text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because a negative char would index outside the digits.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// With these deleters each early return in sendSmtp still releases the handle and the list.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State of one session, given to the curl callbacks as their user pointer. The message is borrowed
// and must be set before the transfer starts; sent counts the bytes already handed over and never
// passes the message's size.
struct Dialogue {
    const std::string* message = nullptr;
    std::size_t sent = 0;
    std::string lastReply;
    std::stop_token stop;
};

// Copies the next piece of the message, at most size * count bytes. Once everything has been
// handed over it returns 0, which libcurl takes as the end of the upload.
std::size_t readMessage(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* dialogue = static_cast<Dialogue*>(user);
    const std::size_t left = dialogue->message->size() - dialogue->sent;
    const std::size_t n = std::min(left, size * count);
    std::memcpy(buffer, dialogue->message->data() + dialogue->sent, n);
    dialogue->sent += n;
    return n;
}

// Keeps the server's first refusal, else its last reply line; what this side sends (the login among it) is not kept.
int watchDialogue(CURL*, curl_infotype type, char* data, std::size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN) {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // The refusal is kept rather than the farewell that follows it.
        auto* dialogue = static_cast<Dialogue*>(user);
        // A reply that begins with 4 or 5 is a refusal, and once one is stored nothing replaces
        // it. After "250 ok", "550 no such user" and "221 bye" the 550 line remains.
        if (dialogue->lastReply.empty() || (dialogue->lastReply[0] != '4' && dialogue->lastReply[0] != '5'))
            dialogue->lastReply = line;
    }
    return 0;
}

// libcurl calls this again and again even while no data moves, so a wait for a silent server can
// be ended. A non-zero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK, which
// sendSmtp reports as "stopped".
int watchStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Dialogue*>(user)->stop.stop_requested() ? 1 : 0;
}

void initCurlOnce()
{
    // The initialiser of a local static runs once even when several threads arrive together, so
    // simultaneous first sends do not run the global set-up twice.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

bool isSafeHeaderText(std::string_view text)
{
    // The length 3 is given because the NUL would otherwise end the literal and drop out of the
    // search set.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Checks the names and addresses before libcurl is touched, then sets up one handle and blocks in
// curl_easy_perform until the session ends. Only CURLE_OK sets sent; on each other path error
// holds the reason.
SendOutcome sendSmtp(const SmtpSettings& settings, const std::string& envelopeSender,
                     const std::vector<std::string>& recipients, const std::string& message, std::stop_token stop)
{
    SendOutcome outcome;
    std::string host, port;
    if (!splitServer(settings.server, host, port)) {
        outcome.error = "not a mail server name: \"" + settings.server + "\"";
        return outcome;
    }
    if (recipients.empty()) {
        outcome.error = "no recipient";
        return outcome;
    }
    for (const std::string& address : recipients) {
        // Each address is put between "<" and ">" in a command, so a bracket, blank or line break
        // within it would change that command or add another.
        if (address.empty() || !isSafeHeaderText(address) || address.find_first_of("<> ") != std::string::npos) {
            outcome.error = "not a mail address: \"" + address + "\"";
            return outcome;
        }
    }
    // An empty sender passes, unlike an empty recipient: it is sent as "<>", the null sender that
    // SMTP uses for bounces.
    if (!isSafeHeaderText(envelopeSender) || envelopeSender.find_first_of("<> ") != std::string::npos ||
        !isSafeHeaderText(settings.heloName)) {
        outcome.error = "the sender's address or name holds characters a mail command cannot carry";
        return outcome;
    }
    initCurlOnce();
    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl) {
        outcome.error = "the mail library could not be started";
        return outcome;
    }
    std::unique_ptr<curl_slist, CurlListDeleter> rcpt;
    for (const std::string& address : recipients) {
        // Appending returns the head of the list, which after the first address is the pointer
        // rcpt already owns. It is released before the reset, since otherwise the reset would free
        // the list it is meant to keep. On failure the old list is still owned and gets freed.
        curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + address + ">").c_str());
        if (!grown) {
            outcome.error = "out of memory";
            return outcome;
        }
        rcpt.release();
        rcpt.reset(grown);
    }
    Dialogue dialogue;
    dialogue.message = &message;
    dialogue.stop = stop;
    // Starts empty, so that after a failure an empty text shows that libcurl gave no details and
    // the general text for the code is used.
    char errorText[CURL_ERROR_SIZE] = {};
    // The URL's path is the name given in the greeting.
    const std::string url = "smtp://" + host + ":" + port + "/" + percentEncoded(settings.heloName);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its time-outs, which would disturb other threads of the
    // process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, ("<" + envelopeSender + ">").c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &dialogue);
    // The debug callback is called only in verbose mode, so without this no server reply would be
    // recorded.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, watchDialogue);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
    // Progress calls are off by default; without this watchStop would not run and a stop request
    // would go unnoticed.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watchStop);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &dialogue);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    // This option takes whole seconds, so the value is rounded up: 1500 ms becomes 2 s, and 1 ms
    // becomes 1 s rather than 0.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((settings.replyTimeout.count() + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferLimit.count()));
    if (!settings.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.c_str());
    // Without a login, encryption is used if the server offers it and the session goes on in the
    // clear if not.
    if (settings.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    } else {
        // A password never crosses the network in the clear: a login needs STARTTLS.
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, settings.password.c_str());
    }
    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK) {
        outcome.sent = true;
        return outcome;
    }
    if (result == CURLE_ABORTED_BY_CALLBACK)
        outcome.error = "stopped";
    else
        outcome.error = errorText[0] ? errorText : curl_easy_strerror(result);
    // After a stop or a time-out the last reply is not what ended the session, so it is left out
    // of the error.
    if (!dialogue.lastReply.empty() && result != CURLE_ABORTED_BY_CALLBACK && result != CURLE_OPERATION_TIMEDOUT)
        outcome.error += "; the server said: " + dialogue.lastReply;
    return outcome;
}

// Tries the resolved addresses in turn until one accepts a connection. From then on the result
// depends on that peer alone: if it closes or stays silent, the answer is 0 and no further address
// is tried.
int readSmtpGreeting(const std::string& server, std::chrono::milliseconds timeout)
{
    std::string host, port;
    if (!splitServer(server, host, port))
        return 0;
    // getaddrinfo takes an IPv6 address without brackets: "[::1]" becomes "::1".
    if (host.front() == '[')
        host = host.substr(1, host.size() - 2);
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Worked out anew before each poll, so connecting and reading draw on one deadline. It is held
    // at 0 because a negative time-out would make poll wait without end.
    const auto left = [&] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(0, ms.count()));
    };
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return 0;
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol);
        if (fd < 0)
            continue;
        // Closes the socket on each way out of this round, be it the next address or a return.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            if (errno != EINPROGRESS)
                continue;
            pollfd waiting{fd, POLLOUT, 0};
            if (::poll(&waiting, 1, left()) != 1)
                continue;
            // A failed connection also makes the socket writable, so only SO_ERROR tells whether
            // it was established.
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                continue;
        }
        // The greeting may take several lines ("220-..."); its last line has a blank after
        // the code.
        std::string reply;
        while (true) {
            // The search starts before the final line feed to find where the last line begins. For
            // "220-a\r\n220 b\r\n", 14 bytes long, it starts at 12 and finds 6, so the last line
            // begins at 7 and the blank at 10 ends the greeting.
            const std::size_t lineStart = reply.rfind('\n', reply.size() >= 2 ? reply.size() - 2 : 0);
            const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
            if (!reply.empty() && reply.back() == '\n' && reply.size() - begin >= 4 && reply[begin + 3] != '-')
                break;
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, left()) != 1)
                return 0;
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // The size limit stops a peer that keeps sending without ever finishing its greeting.
            if (n <= 0 || reply.size() > 64 * 1024)
                return 0;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
        ::send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
        const std::size_t lineStart = reply.rfind('\n', reply.size() - 2);
        const std::string last = reply.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
        return std::atoi(last.c_str());
    }
    return 0;
}

// Runs the program as a child, writes the message to its input and waits for its exit status,
// which alone decides whether the message counts as sent.
SendOutcome sendWithLocalMailer(const std::string& mailProgram, const std::vector<std::string>& recipients,
                                const std::string& message, std::chrono::milliseconds limit, std::stop_token stop)
{
    SendOutcome outcome;
    if (mailProgram.empty()) {
        outcome.error = "no local mail program is set";
        return outcome;
    }
    // -i: a line of a single "." does not end the message; "--": no recipient is read as an
    // option.
    std::vector<std::string> argv{mailProgram, "-i", "--"};
    for (const std::string& address : recipients) {
        // An address that begins with "-" is accepted here, because "--" has already ended the
        // options.
        if (address.empty() || !isSafeHeaderText(address)) {
            outcome.error = "not a mail address: \"" + address + "\"";
            return outcome;
        }
        argv.push_back(address);
    }
    process::ChildProgram mailer;
    process::ChildOptions options;
    options.stdinPipe = true;
    if (const int error = mailer.start(argv, options); error != 0) {
        outcome.error = "the local mail program " + mailProgram + " could not be started: " + std::strerror(error);
        return outcome;
    }
    // The program reads LF line ends from its input.
    std::string text;
    text.reserve(message.size());
    // Only a CR directly before an LF is dropped; a lone CR stays: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue;
        text += message[i];
    }
    // Taken before the write, so time spent feeding the program counts against the limit too.
    const auto end = std::chrono::steady_clock::now() + limit;
    mailer.writeInput(text, limit, stop);
    // A program that reads up to the end of its input would not finish while the pipe stays open.
    mailer.closeInput();
    std::optional<int> status;
    // Waiting in slices of 100 ms lets a stop request be noticed. The status is asked for first,
    // so a program that has already ended is reported by its result even if a stop arrives at the
    // same time.
    while (!(status = mailer.waitFor(std::chrono::milliseconds(100))) && !stop.stop_requested() &&
           std::chrono::steady_clock::now() < end) {
    }
    if (!status) {
        mailer.terminate(std::chrono::milliseconds(1000));
        outcome.error = "the local mail program " + mailProgram +
                        (stop.stop_requested() ? " was stopped" : " did not finish in time");
        return outcome;
    }
    // Death by a signal gives 128 plus its number, so it counts as a failure as well.
    const int code = process::exitCodeOfStatus(*status);
    if (code != 0) {
        outcome.error = "the local mail program " + mailProgram + " failed with status " + std::to_string(code);
        return outcome;
    }
    outcome.sent = true;
    return outcome;
}

std::string encodeQuotedPrintable(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    std::size_t lineLength = 0;
    // Adds one piece, a character or a whole "=XX", and breaks the line first if the piece would
    // take it past 75. The soft break's own "=" then fits as the 76th character, and an escape is
    // never split.
    const auto put = [&](const std::string& piece) {
        if (lineLength + piece.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only the pair CR LF is a line end. A CR or LF on its own falls through and becomes "=0D"
        // or "=0A".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            lineLength = 0;
            ++i;
            continue;
        }
        // The end of the text counts as a line end, so a blank or tab in last place is encoded
        // too.
        const bool atLineEnd = i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n';
        const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (plain)
            put(std::string(1, static_cast<char>(c)));
        else
            put(std::string{'=', digits[c >> 4], digits[c & 15]});
    }
    return out;
}

std::string rfc5322Date(std::int64_t time)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&value, &local);
    // Seconds east of UTC become minutes: 19800 gives 330, printed as "+0530". The sign is split
    // off first because the remainder of a negative number would be negative too.
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday % 7],
                  local.tm_mday, months[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace platform::mail
