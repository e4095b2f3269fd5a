/*
 * Carries out FTP operations through one libcurl transfer that is used again for each. An
 * operation on a path has resolve() make it absolute, then begin() prepare the transfer before it
 * starts. Folder checks, listings and file contents go by URL; size, delete, rename and making or
 * removing folders go as raw commands through runCommands(). connect() has to succeed first,
 * because it stores the connection and the folder that relative paths are joined to. Since the
 * transfer is shared, begin() ends an open download or upload, and m_mode tells read(), write()
 * and finishWrite() whether theirs is still open.
 */
#include "FtpClient.h"

#include "Transfer.h"

#include <algorithm>
#include <ctime>
#include <fstream>

namespace platform::inet {

namespace {

// Percent-encodes a path for an FTP URL, keeping "/" and the characters that are safe as
// they are.
std::string encodedPath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    static const std::string_view safe = "-._~!$&'()*+,;=:@/";
    std::string out;
    // The byte has to be unsigned: the shift below must give an index from 0 to 15, which a
    // negative char would not.
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           safe.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Byte 0xC3 becomes "%C3" (12 is "C", 3 is "3"). A percent sign is encoded too, as
            // "%25", so a name that holds "%20" is not decoded into a blank.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

FtpClient::FtpClient() : m_transfer(std::make_unique<detail::Transfer>()) {}

// Defined here because the unique_ptr needs the complete Transfer type to delete it, and the
// header only declares that type.
FtpClient::~FtpClient() = default;

Status FtpClient::invalidPath()
{
    m_ownError = "the path holds a control character";
    return Status::InvalidArgument;
}

Status FtpClient::resolve(std::string_view path, std::string& absolute)
{
    // errorText() prefers m_ownError to the transfer's text, so a message left by an earlier
    // operation must go before a new one starts.
    m_ownError.clear();
    if (!m_connection) {
        m_ownError = "not connected";
        return Status::InvalidState;
    }
    return absolutePath(path, absolute) ? Status::Ok : invalidPath();
}

// Joins a relative path to m_current and normalises the result, which begins with "/" and ends
// with one only when it is the root. With "/pub/docs" current, "../img/./x" gives "/pub/img/x". On
// a control character it answers false and leaves out untouched.
bool FtpClient::absolutePath(std::string_view path, std::string& out)
{
    // Unsigned again, so that bytes from 0x80 up, as in UTF-8 names, do not compare as negative
    // and get refused as control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f)
            return false;
    std::string joined;
    if (!path.empty() && path.front() == '/')
        joined = std::string(path);
    else
        joined = m_current + "/" + std::string(path);

    // Collapses empty, "." and ".." segments so that the current folder stays exact.
    std::vector<std::string_view> parts;
    // The parts are views into joined, which therefore must stay unchanged until out has been put
    // together.
    std::string_view rest = joined;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // ".." at the root has nothing to remove and is dropped, as in "/../a", which gives
            // "/a".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out.clear();
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    // No parts left means the root. urlFor() relies on a leading "/" being there, because it cuts
    // off the first character.
    if (out.empty())
        out = "/";
    return true;
}

// "/pub/a b" becomes origin + "/%2Fpub/a%20b". The absolute path must come from absolutePath(),
// and folder tells whether the URL names a folder or a file.
std::string FtpClient::urlFor(const std::string& absolute, bool folder) const
{
    // "%2F" makes the path start at the server's root rather than at the login folder.
    std::string url = m_connection->origin() + "/%2F" + encodedPath(std::string_view(absolute).substr(1));
    // libcurl takes a path that ends in "/" as a folder and anything else as a file to transfer.
    // The root already ends that way after "%2F".
    if (folder && absolute != "/")
        url += '/';
    return url;
}

// The common start of every operation that uses the transfer. Callers set their own options, such
// as NOBODY or QUOTE, on the handle afterwards and then call start().
Status FtpClient::begin(const std::string& url, bool upload)
{
    if (!m_connection) {
        m_ownError = "not connected";
        return Status::InvalidState;
    }
    // The transfer is about to serve something else, so a read() or write() meant for a file
    // opened earlier must answer InvalidState from here on.
    m_mode = FileMode::None;
    Status status = m_transfer->prepare(*m_connection, url, detail::TransferKind::Ftp, upload);
    if (status != Status::Ok)
        return status;
    const SessionSettings& settings = m_connection->session()->settings();
    CURL* h = m_transfer->easy();
    // Rounds up to whole seconds: 1500 gives 2 and 1 gives 1, where plain division would turn
    // anything below 1000 into 0.
    const long responseSeconds = static_cast<long>((settings.receiveTimeout.count() + 999) / 1000);
    // SINGLECWD enters the target folder with one CWD instead of one per path segment. For
    // FTPPORT, null selects passive mode and "-" active mode with the address of the control
    // connection; the accept timeout matters only in active mode, where the server connects back.
    bool ok = curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FTPPORT, m_connection->passiveMode() ? nullptr : "-") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count())) ==
                  CURLE_OK;
    if (!ok) {
        m_ownError = "an FTP option was refused";
        return Status::Failed;
    }
    return Status::Ok;
}

// Sends the commands in order over the logged-in control connection and transfers no data. The
// texts go out as they are, so paths in them must have passed resolve(), which refuses line
// breaks.
Status FtpClient::runCommands(const std::vector<std::string>& commands)
{
    // Without a connection there is no origin to read; the empty URL is not used, since begin()
    // answers InvalidState before it looks at it.
    Status status = begin(m_connection ? m_connection->origin() + "/" : std::string());
    if (status != Status::Ok)
        return status;
    curl_slist* list = nullptr;
    for (const std::string& command : commands) {
        // A failed append returns null and leaves the old list intact, so that list is still ours
        // to free.
        curl_slist* grown = curl_slist_append(list, command.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            return Status::Failed;
        }
        list = grown;
    }
    // libcurl keeps only the pointer to a QUOTE list, so the list has to live until the transfer
    // has ended and cannot be freed here.
    m_transfer->keepList(list);
    CURL* h = m_transfer->easy();
    // QUOTE commands run after the login, and NOBODY keeps a listing from following them. libcurl
    // stops at the first command the server refuses, so a refused RNFR is not followed by RNTO.
    if (curl_easy_setopt(h, CURLOPT_QUOTE, list) != CURLE_OK || curl_easy_setopt(h, CURLOPT_NOBODY, 1L) != CURLE_OK)
        return Status::Failed;
    status = m_transfer->start();
    return status == Status::Ok ? m_transfer->runToEnd() : status;
}

// Logs in by running a transfer without a body on the server's address. Any earlier login is
// dropped first, even when the new connection turns out to have the wrong scheme.
Status FtpClient::connect(const Connection& connection)
{
    disconnect();
    m_ownError.clear();
    if (connection.scheme() != Scheme::Ftp) {
        m_ownError = "an FTP client needs an FTP connection";
        return Status::UnsupportedScheme;
    }
    // A copy is kept, so options the caller changes on its own object later do not reach this
    // client.
    m_connection = std::make_unique<Connection>(connection);
    Status status = begin(m_connection->origin() + "/");
    if (status == Status::Ok && curl_easy_setopt(m_transfer->easy(), CURLOPT_NOBODY, 1L) != CURLE_OK)
        status = Status::Failed;
    if (status == Status::Ok)
        status = m_transfer->start();
    if (status == Status::Ok)
        status = m_transfer->runToEnd();
    if (status != Status::Ok) {
        // connected() looks only at this pointer, so a failed login must not leave it set. The
        // transfer stays and can still supply the error text.
        m_connection.reset();
        return status;
    }
    char* entry = nullptr;
    curl_easy_getinfo(m_transfer->easy(), CURLINFO_FTP_ENTRY_PATH, &entry);
    // The entry path may be null when the server named no folder, and the text belongs to the curl
    // handle, hence the copy. "C:\data" ends up as "/C:/data", the form absolutePath() can join
    // to.
    m_home = entry && *entry ? entry : "/";
    std::replace(m_home.begin(), m_home.end(), '\\', '/');
    if (m_home.front() != '/')
        m_home.insert(m_home.begin(), '/');
    m_current = m_home;
    return Status::Ok;
}

void FtpClient::disconnect()
{
    m_transfer->dropConnections();
    m_connection.reset();
    m_mode = FileMode::None;
    m_home.clear();
    m_current.clear();
}

// Asks the server to enter the folder without fetching its listing. m_current is left alone, which
// lets canEnterFolder() use this as a mere test; changeFolder() stores the path itself after
// success.
Status FtpClient::enterFolder(const std::string& absolute)
{
    m_ownError.clear();
    Status status = begin(urlFor(absolute, true));
    if (status == Status::Ok && curl_easy_setopt(m_transfer->easy(), CURLOPT_NOBODY, 1L) != CURLE_OK)
        status = Status::Failed;
    if (status == Status::Ok)
        status = m_transfer->start();
    return status == Status::Ok ? m_transfer->runToEnd() : status;
}

bool FtpClient::canEnterFolder(std::string_view folder)
{
    std::string absolute;
    return resolve(folder, absolute) == Status::Ok && enterFolder(absolute) == Status::Ok;
}

Status FtpClient::changeFolder(std::string_view folder)
{
    std::string absolute;
    if (const Status status = resolve(folder, absolute); status != Status::Ok)
        return status;
    const Status status = enterFolder(absolute);
    // Set only after the server agreed, and to the collapsed path, so that repeated "..", as in
    // "a/../b", does not pile up in it.
    if (status == Status::Ok)
        m_current = absolute;
    return status;
}

Status FtpClient::list(std::string_view folder, std::vector<FtpEntry>& entries)
{
    // Cleared before anything can fail, so a caller sees no entries of a former listing after an
    // error.
    entries.clear();
    std::string absolute;
    if (const Status status = resolve(folder, absolute); status != Status::Ok)
        return status;
    Status status = begin(urlFor(absolute, true));
    if (status == Status::Ok)
        status = m_transfer->start();
    std::string text;
    char buffer[16384];
    for (std::size_t got = 0; status == Status::Ok;) {
        status = m_transfer->read(buffer, sizeof buffer, got);
        if (status != Status::Ok || got == 0)
            break;
        // A piece may end in the middle of a line, so the whole text is gathered before it is
        // parsed.
        text.append(buffer, got);
    }
    if (status != Status::Ok)
        return status;
    entries = parseUnixListing(text, static_cast<std::int64_t>(std::time(nullptr)));
    return Status::Ok;
}

// Asks with SIZE and picks the answer out of the replies: "213 1048576" gives 1048576. bytes stays
// 0 on failure, so only the status tells an empty file from an error.
Status FtpClient::size(std::string_view path, std::uint64_t& bytes)
{
    bytes = 0;
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    // Servers answer SIZE for binary transfers only.
    const Status status = runCommands({"TYPE I", "SIZE " + absolute});
    if (status != Status::Ok)
        return status;
    for (const std::string& reply : m_transfer->replies()) {
        if (reply.compare(0, 4, "213 ") != 0)
            continue;
        std::uint64_t value = 0;
        std::size_t i = 4;
        for (; i < reply.size() && reply[i] >= '0' && reply[i] <= '9' && value <= UINT64_MAX / 10 - 9; ++i)
            value = value * 10 + static_cast<std::uint64_t>(reply[i] - '0');
        // "213 " must be followed by at least one digit; otherwise the search goes on with the
        // next reply.
        if (i > 4) {
            bytes = value;
            return Status::Ok;
        }
    }
    m_ownError = "the server sent no size";
    return Status::ServerRefused;
}

// The command carries the absolute path, so its effect does not depend on the folder that an
// earlier transfer left the control connection in.
Status FtpClient::remove(std::string_view path)
{
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    return runCommands({"DELE " + absolute});
}

Status FtpClient::rename(std::string_view from, std::string_view to)
{
    std::string source, target;
    if (const Status status = resolve(from, source); status != Status::Ok)
        return status;
    // Both paths are checked before anything is sent, so a bad target name does not leave the
    // server waiting after RNFR.
    if (const Status status = resolve(to, target); status != Status::Ok)
        return status;
    return runCommands({"RNFR " + source, "RNTO " + target});
}

Status FtpClient::makeFolder(std::string_view path)
{
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    return runCommands({"MKD " + absolute});
}

Status FtpClient::removeFolder(std::string_view path)
{
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    return runCommands({"RMD " + absolute});
}

Status FtpClient::openRead(std::string_view path)
{
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    Status status = begin(urlFor(absolute, false));
    if (status == Status::Ok)
        status = m_transfer->start();
    if (status == Status::Ok)
        status = m_transfer->waitForDataStart();
    // Set as the last step, so read() works only after every step before it succeeded; begin() has
    // set None in the meantime.
    if (status == Status::Ok)
        m_mode = FileMode::Reading;
    return status;
}

Status FtpClient::read(char* buffer, std::size_t capacity, std::size_t& received)
{
    received = 0;
    if (m_mode != FileMode::Reading) {
        m_ownError = "no download is open";
        return Status::InvalidState;
    }
    const Status status = m_transfer->read(buffer, capacity, received);
    // The end of the data closes the download as a failure does: one more read() after received 0
    // answers InvalidState, not a second end.
    if (status != Status::Ok || received == 0)
        m_mode = FileMode::None;
    return status;
}

Status FtpClient::openWrite(std::string_view path, bool createMissingFolders)
{
    std::string absolute;
    if (const Status status = resolve(path, absolute); status != Status::Ok)
        return status;
    Status status = begin(urlFor(absolute, false), true);
    // Set either way on each upload, so the choice made for one file does not carry over to the
    // next. RETRY makes a missing folder with MKD and then tries CWD again.
    if (status == Status::Ok &&
        curl_easy_setopt(m_transfer->easy(), CURLOPT_FTP_CREATE_MISSING_DIRS,
                         static_cast<long>(createMissingFolders ? CURLFTP_CREATE_DIR_RETRY : CURLFTP_CREATE_DIR_NONE)) !=
            CURLE_OK)
        status = Status::Failed;
    if (status == Status::Ok)
        status = m_transfer->start();
    if (status == Status::Ok)
        status = m_transfer->waitForDataStart();
    if (status == Status::Ok)
        m_mode = FileMode::Writing;
    return status;
}

Status FtpClient::write(const char* data, std::size_t length)
{
    if (m_mode != FileMode::Writing) {
        m_ownError = "no upload is open";
        return Status::InvalidState;
    }
    const Status status = m_transfer->write(data, length);
    if (status != Status::Ok)
        m_mode = FileMode::None;
    return status;
}

Status FtpClient::finishWrite()
{
    if (m_mode != FileMode::Writing) {
        m_ownError = "no upload is open";
        return Status::InvalidState;
    }
    // Reset before the upload is completed, so that after a failure too no further write() or
    // second finishWrite() is accepted.
    m_mode = FileMode::None;
    return m_transfer->finishUpload();
}

void FtpClient::closeFile()
{
    m_transfer->abort();
    m_mode = FileMode::None;
}

// data is emptied first and grows with each piece; when the download breaks off it holds what had
// arrived until then.
Status FtpClient::getToMemory(std::string_view path, std::string& data)
{
    data.clear();
    Status status = openRead(path);
    char buffer[65536];
    for (std::size_t got = 0; status == Status::Ok;) {
        status = read(buffer, sizeof buffer, got);
        if (status != Status::Ok || got == 0)
            break;
        data.append(buffer, got);
    }
    return status;
}

Status FtpClient::getToFile(std::string_view path, const std::filesystem::path& localFile)
{
    // Opened before the download starts, so a local path that cannot be written costs no transfer.
    std::ofstream out(localFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        m_ownError = "cannot write " + localFile.string();
        return Status::LocalFileError;
    }
    Status status = openRead(path);
    if (status != Status::Ok)
        return status;
    char buffer[65536];
    for (std::size_t got = 0;;) {
        status = read(buffer, sizeof buffer, got);
        if (status != Status::Ok || got == 0)
            break;
        if (!out.write(buffer, static_cast<std::streamsize>(got))) {
            // Returning without this would leave the download open in the middle of its data.
            closeFile();
            m_ownError = "cannot write " + localFile.string();
            return Status::LocalFileError;
        }
    }
    // The stream buffers its output, so a full disk may show only when close() writes the rest;
    // the stream is therefore tested after it. An error of the transfer takes precedence.
    out.close();
    if (status == Status::Ok && !out) {
        m_ownError = "cannot write " + localFile.string();
        return Status::LocalFileError;
    }
    return status;
}

Status FtpClient::putFromMemory(std::string_view path, std::string_view data, bool createMissingFolders)
{
    Status status = openWrite(path, createMissingFolders);
    // Empty data skips write() but still opens and finishes an upload, which is how an empty file
    // is sent.
    if (status == Status::Ok && !data.empty())
        status = write(data.data(), data.size());
    if (status == Status::Ok)
        status = finishWrite();
    return status;
}

Status FtpClient::putFromFile(std::string_view path, const std::filesystem::path& localFile,
                              bool createMissingFolders)
{
    std::ifstream in(localFile, std::ios::binary);
    if (!in) {
        m_ownError = "cannot read " + localFile.string();
        return Status::LocalFileError;
    }
    Status status = openWrite(path, createMissingFolders);
    char buffer[65536];
    while (status == Status::Ok) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the end state, yet its bytes count. A file
        // of 70000 bytes gives 65536, then 4464 with the stream already failed, so the piece is
        // written before the stream is tested.
        const std::streamsize got = in.gcount();
        if (got > 0)
            status = write(buffer, static_cast<std::size_t>(got));
        // bad() means a real read error, not the end of the file. The upload is abandoned, because
        // finishing it would present a cut-off file as complete.
        if (in.bad()) {
            closeFile();
            m_ownError = "cannot read " + localFile.string();
            return Status::LocalFileError;
        }
        if (!in)
            break;
    }
    if (status == Status::Ok)
        status = finishWrite();
    return status;
}

// Touches only m_transfer, which remains the same object for the client's whole life, connected or
// not, so a call from another thread changes no member of the client.
void FtpClient::requestStop()
{
    m_transfer->requestStop();
}

bool FtpClient::stopRequested() const
{
    return m_transfer->stopRequested();
}

const std::string& FtpClient::lastResponseText() const
{
    return m_transfer->lastReply();
}

const std::string& FtpClient::errorText() const
{
    return m_ownError.empty() ? m_transfer->errorText() : m_ownError;
}

}  // namespace platform::inet
