// The virtual file itself: construction, reset, local files, loading and the buffered
// reading of bytes, lines, quoted lines and tokens, and writing. The HTTP side lives in
// VFileHttp.cpp, the FTP side in VFileFtp.cpp.

#include "VFile.h"

#include <atomic>
#include <chrono>
#include <limits>

#include "CpuFeatures.h"
#include "FetchErrorCodes.h"
#include "ImageData.h"
#include "ImageHeaderReader.h"
#include "InternetState.h"
#include "Logger.h"
#include "Md5.h"
#include "RegistryKey.h"
#include "VersionText.h"
#include "VarloRunTime.h"
#include "framework/FileException.h"
#include "inet/FtpClient.h"
#include "inet/HttpRequest.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VARLO_SUMS_AVX2 1
#endif

namespace {

#if defined(VARLO_SUMS_AVX2)
// The whole 32-byte groups of text, on a processor with AVX2: a byte's magnitude in one step
// (128 for -128, as an unsigned byte), then the sums of absolute differences with zero add up
// the bytes at even offsets and all of them, eight at a time, into 64-bit lanes; the odd ones
// are the difference. Returns the count of bytes summed, a multiple of 32.
__attribute__((target("avx2"))) std::size_t SumMagnitudesWide(const char* text, std::size_t count,
                                                               std::int64_t& atEven, std::int64_t& atOdd)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    __m256i even = zero;
    __m256i all = zero;
    std::size_t i = 0;
    for (; count - i >= 32; i += 32) {
        const __m256i magnitude = _mm256_abs_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)));
        even = _mm256_add_epi64(even, _mm256_sad_epu8(_mm256_and_si256(magnitude, lowBytes), zero));
        all = _mm256_add_epi64(all, _mm256_sad_epu8(magnitude, zero));
    }
    std::int64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), even);
    const std::int64_t evenTotal = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), all);
    atEven += evenTotal;
    atOdd += lanes[0] + lanes[1] + lanes[2] + lanes[3] - evenTotal;
    return i;
}
#endif

// Adds the magnitudes of the signed bytes of text at even offsets to atEven and those at odd
// offsets to atOdd. Thirty-two or sixteen bytes are taken at a time where AVX2 or SSE2 is at
// hand, then eight: each byte's magnitude (at most 128) is formed in its own byte, and the
// even and the odd ones are added up in 16-bit lanes, which are emptied every 256 words,
// before they could overflow.
void SumMagnitudesByOffset(const char* text, std::size_t count, std::int64_t& atEven, std::int64_t& atOdd)
{
    constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFULL;
    const auto laneTotal = [](std::uint64_t lanes) {
        return static_cast<std::int64_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) +
                                         (lanes >> 48));
    };
    std::size_t i = 0;
#if defined(VARLO_SUMS_AVX2)
    // Thirty-two bytes at a time where the processor has AVX2.
    if (count >= 32 && cpu::HasAvx2())
        i = SumMagnitudesWide(text, count, atEven, atOdd);
#endif
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte's magnitude is its value with the sign taken off (128
    // for -128, as an unsigned byte), and the sums of absolute differences with zero add up
    // the even bytes and the odd ones, eight at a time, into 64-bit lanes.
    if (count - i >= 16) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        __m128i even = zero;
        __m128i odd = zero;
        for (; count - i >= 16; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const __m128i negative = _mm_cmpgt_epi8(zero, bytes);
            const __m128i magnitude = _mm_sub_epi8(_mm_xor_si128(bytes, negative), negative);
            even = _mm_add_epi64(even, _mm_sad_epu8(_mm_and_si128(magnitude, lowBytes), zero));
            odd = _mm_add_epi64(odd, _mm_sad_epu8(_mm_srli_epi16(magnitude, 8), zero));
        }
        std::int64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), even);
        atEven += lanes[0] + lanes[1];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), odd);
        atOdd += lanes[0] + lanes[1];
    }
#endif
    while (count - i >= 8) {
        const std::size_t end = i + std::min<std::size_t>((count - i) / 8, 256) * 8;
        std::uint64_t lowLanes = 0;
        std::uint64_t highLanes = 0;
        for (; i < end; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text + i, sizeof word);
            const std::uint64_t negative = (word >> 7) & kLowBits;
            const std::uint64_t magnitude = (word ^ (negative * 0xFF)) + negative;
            lowLanes += magnitude & kLowBytes;
            highLanes += (magnitude >> 8) & kLowBytes;
        }
        // The low byte of a word is its first on a little-endian machine, its last otherwise.
        if constexpr (std::endian::native == std::endian::little) {
            atEven += laneTotal(lowLanes);
            atOdd += laneTotal(highLanes);
        } else {
            atOdd += laneTotal(lowLanes);
            atEven += laneTotal(highLanes);
        }
    }
    for (; i < count; ++i) {
        const int value = static_cast<signed char>(text[i]);
        (i % 2 == 0 ? atEven : atOdd) += value < 0 ? -value : value;
    }
}


constexpr const char* kSettingsKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Settings";
constexpr const char* kMaxReadSizeValue = "MaxInternetReadSize";
constexpr std::uint32_t kDefaultMaxReadSize = 1000000;
// No document is held in memory beyond this, whatever its server announces.
constexpr std::uint64_t kMemorySafetyBound = 256ull * 1024 * 1024;
// Room reserved at once for a body of announced length; a longer body grows as it arrives.
constexpr std::uint64_t kAnnouncedReserveBound = 8ull * 1024 * 1024;
// The room of the last document kept for the next one.
constexpr std::size_t kKeptDocumentRoom = 256 * 1024;
constexpr int kDefaultChunk = 8192;
constexpr std::size_t kWritePiece = 4096;

// Reads the maximum internet read size, writing the default back when it is missing.
std::uint32_t readMaxInternetReadSize()
{
    using namespace platform::registry;
    CRegistryKey key(kSettingsKey, Access::ReadWrite, Root::LocalMachine, true);
    std::uint32_t size = 0;
    if (key.ReadDword(kMaxReadSizeValue, size))
        return size;
    size = kDefaultMaxReadSize;
    if (key.key() && key.key()->writeDword(kMaxReadSizeValue, size) != Status::Ok)
        RuntimeTrace(crGeneral2, "CVFile: %s could not be stored\n", kMaxReadSizeValue);
    return size;
}

std::string systemErrorText(int code)
{
    char buffer[128];
    std::uint32_t size = sizeof buffer;
    GetSystemErrorText(code, buffer, size);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

// Hands the reader's bytes to the image probe from the read position on.
class VFileByteSource final : public ImageByteSource {
public:
    explicit VFileByteSource(CVFile& file) : m_file(file) {}
    bool at_end() const override { return !m_file.m_bHasDocument || m_file.m_nReadPosition >= m_file.m_nBufferedLength; }
    std::uint8_t next_byte() override { return static_cast<std::uint8_t>(m_file.next_byte()); }

private:
    CVFile& m_file;
};

std::string GetAgentName()
{
    // A program that has not read its file's version sends the version it was built as.
    const std::string version = GetProductVersionText(false);
    return "VARLO Tessarine/" + (version.empty() ? VersionTextOf(kProductVersion) : version);
}

void StripFragment(std::string& text)
{
    const std::size_t hash = text.find('#');
    if (hash != std::string::npos)
        text.erase(hash);
}

CVFile::CVFile() : m_pHttp(std::make_unique<platform::inet::HttpRequest>())
{
    reset();
}

CVFile::~CVFile()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    if (m_pHttp)
        m_pHttp->close();
    std::unique_ptr<platform::inet::FtpClient> ftp;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        ftp = std::move(m_pFtp);
    }
    if (ftp) {
        ftp->closeFile();
        ftp->disconnect();
    }
}

std::uint32_t CVFile::max_internet_read_size()
{
    auto& state = vfile_detail::InternetState::instance();
    std::uint32_t size = state.maxInternetReadSize.load();
    if (size == 0) {
        size = readMaxInternetReadSize();
        state.maxInternetReadSize = size;
    }
    return size;
}

namespace {

// Workers reset their reader for every document; reading the logger switch from the
// settings store each time would cost more than the fetch of a small page. The switch is
// re-read at most once a second (the runtime also re-reads it on a trace manager's request).
void refreshLoggerSettings()
{
    static std::atomic<std::int64_t> lastLoad{std::numeric_limits<std::int64_t>::min() / 2};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = lastLoad.load(std::memory_order_relaxed);
    if (now - last < 1000 || !lastLoad.compare_exchange_strong(last, now))
        return;
    LoadLoggerSettings();
}

}  // namespace

void CVFile::reset()
{
    refreshLoggerSettings();
    CError scratch;
    close(scratch, false);
    m_bBuffered = false;
    m_nStopState = 0;
    m_nBytesRead = 0;
    m_nDocumentLength = 0;
    m_nCutAt = -1;
    m_nRequestTime = 0;
    m_nReadTime = 0;
    m_nOddSum = 0;
    m_nEvenSum = 0;
    m_nRedirectCount = 0;
    m_nProxyRealm = 0;
    m_pConnection.reset();
    m_nLastModified = -1;
    m_sConnectionKey.clear();
    m_sLocation.clear();
    m_sFtpDirectory.clear();
    m_ownError.clear();
    m_requestData.Reset();
    max_internet_read_size();
}

void CVFile::closeHandles()
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    CError scratch;
    closeRequest(scratch);
    m_bBuffered = false;
}

bool CVFile::requestOpen() const
{
    return m_bHttpOpen || m_bFtpFileOpen;
}

void CVFile::closeRequest(CError& error)
{
    if (m_bHttpOpen) {
        m_pHttp->close();
        m_bHttpOpen = false;
    }
    if (m_bFtpFileOpen) {
        m_bFtpFileOpen = false;
        if (m_bFtpWriting && m_pFtp) {
            const platform::inet::Status status = m_pFtp->finishWrite();
            if (status != platform::inet::Status::Ok)
                setInternetError(status, "close.the_request", error);
        } else if (m_pFtp) {
            m_pFtp->closeFile();
        }
        m_bFtpWriting = false;
    }
}

void CVFile::setFileError(int systemError, const char* operation, const std::string& path, CError& error)
{
    error.set(ErrorCodeOfFileError(systemError, path), "CVFile", operation, path);
}

void CVFile::openLocal(const std::string& path, int mode, const char* operation, CError& error)
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    CError scratch;
    closeRequest(scratch);
    m_bBuffered = false;

    std::string localPath = path;
    std::replace(localPath.begin(), localPath.end(), '\\', '/');
    // Reads open without blocking, so that a named pipe or a device on a local site cannot
    // hold a worker; only regular files are read (checked below).
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    if (mode == kOpenWrite)
        flags = O_WRONLY;
    else if (mode == kOpenCreate)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    const int fd = ::open(localPath.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int systemError = errno;
        if (std::strcmp(operation, "verify_local_external") == 0) {
            error.set(CError::OPEN_ERROR, "CVFile", "verify_local_external", path);
            return;
        }
        if (std::strcmp(operation, "open_file_for_parse") == 0)
            RuntimeTrace(crGeneral2, "CVFile::open_file_for_parse() failed: %s", path.c_str());
        setFileError(systemError, "open", localPath, error);
        return;
    }
    struct stat info {};
    if (mode == kOpenRead && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        if (std::strcmp(operation, "verify_local_external") == 0)
            error.set(CError::OPEN_ERROR, "CVFile", "verify_local_external", path);
        else
            setFileError(EISDIR, "open", localPath, error);
        return;
    }
    if (mode == kOpenRead)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_nFd = fd;
    if (std::strcmp(operation, "verify_local_external") == 0)
        return;
    m_pConnection.reset();
    m_sLocation = localPath;
    if (mode == kOpenRead) {
        try {
            load_file_data_into_buffer(0);
        } catch (const CFileException& failure) {
            setFileError(static_cast<int>(failure.m_lOsError), "open", localPath, error);
        }
    }
}

void CVFile::open(const std::string& path, int mode, CError& error)
{
    openLocal(path, mode, "open", error);
}

void CVFile::open_file_for_parse(const std::string& path, CError& error)
{
    openLocal(path, kOpenRead, "open_file_for_parse", error);
}

void CVFile::verify_local_external(const std::string& path, CError& error)
{
    openLocal(path, kOpenRead, "verify_local_external", error);
}

int CVFile::close(CError& error, bool keepConnection)
{
    m_bBuffered = false;
    if (m_nFd >= 0) {
        if (::close(m_nFd) != 0)
            setFileError(errno, "close", m_sLocation, error);
        m_nFd = -1;
    }
    const bool hadRequest = requestOpen();
    closeRequest(error);
    // An FTP connection belongs to its reader: it goes with the document unless the caller
    // keeps it, also when the load already closed the file. HTTP connections stay in the
    // shared table.
    if (!keepConnection && m_pFtp && m_sLocation.rfind("ftp", 0) == 0)
        close_connection();
    return hadRequest ? 1 : 0;
}

void CVFile::loadLocalFile()
{
    struct stat info {};
    if (fstat(m_nFd, &info) != 0)
        CFileException::ThrowOsError(errno, m_sLocation);
    // The size is taken as 32 bits, as the site map records it.
    const std::uint32_t size = static_cast<std::uint32_t>(info.st_size);
    m_sDocument.clear();
    m_bHasDocument = true;
    if (size == 0) {
        m_nBufferedLength = 0;
        m_nReadPosition = 0;
        m_bBuffered = true;
        return;
    }
    m_sDocument.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_nFd, m_sDocument.data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int systemError = errno;
            m_sDocument.clear();
            m_sDocument.shrink_to_fit();
            m_bHasDocument = false;
            RuntimeError("::ReadFile() in CVFile::load_file_data_into_buffer().\n%s",
                         systemErrorText(systemError).c_str());
            CFileException::ThrowOsError(systemError, m_sLocation);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    m_sDocument.resize(got);
    m_nBufferedLength = static_cast<std::int32_t>(std::min<std::size_t>(got, INT32_MAX));
    m_nReadPosition = 0;
    m_bBuffered = true;
}

void CVFile::load_file_data_into_buffer(int chunkSize)
{
    if (m_bBuffered) {
        // Loaded already: a second load empties the document instead.
        m_nReadPosition = 0;
        m_nBufferedLength = 0;
        m_sDocument.clear();
        return;
    }
    m_ownError.clear();
    const int chunk = chunkSize <= 0 || chunkSize > kDefaultChunk ? kDefaultChunk : chunkSize;
    if (m_nFd >= 0) {
        loadLocalFile();
        return;
    }
    if (requestOpen())
        loadInternetDocument(chunk - 1);
}

void CVFile::failInternetLoad(const char* what)
{
    RuntimeTrace(crGeneral2, "InternetReadFile() failed in CVFile::load_file_data_into_buffer()\n%s", what);
    const int code = m_nStopState.load() == 1 ? CError::REMOTE_CONNECTION_CANCELLED : CError::READ_TIMED_OUT;
    m_ownError.set(code, "CVFile", "load_file_data_into_buffer", m_sLocation);
    m_requestData.SetStatusCode(0);
    m_requestData.SetOutcomeFromError(m_ownError);
    m_sDocument.clear();
    m_bHasDocument = false;
    m_nBufferedLength = 0;
    m_nReadPosition = 0;
    m_bBuffered = true;
    CError scratch;
    closeRequest(scratch);
}

void CVFile::finishInternetLoad(std::string&& body)
{
    m_sDocument = std::move(body);
    m_bHasDocument = true;
    m_sBodyDigest = MD5HexDigestOf(m_sDocument.data(), m_sDocument.size());
    m_nReadPosition = 0;
    m_nBufferedLength = static_cast<std::int32_t>(m_sDocument.size());
    m_nBytesRead = m_nBufferedLength;
    m_bBuffered = true;
    closeRequest(m_ownError);
}

// Reads the body of the open request into a buffer that grows as bytes arrive, whatever
// length the response announces. A body with a Content-Length is read to that length,
// bounded only by the memory safety bound; one without is read until it ends, up to the
// maximum internet read size. A body cut at either bound is kept as the document, with a
// warning that says where it was cut (cut_at). A failed or stopped read and a body that
// ends short of its length end with no document and READ_TIMED_OUT (or
// REMOTE_CONNECTION_CANCELLED after a stop).
void CVFile::loadInternetDocument(int readPiece)
{
    m_sDocument.clear();
    m_bHasDocument = false;
    m_nCutAt = -1;
    CError scratch;
    if (m_bHttpOpen)
        get_web_element_length(scratch);
    const std::uint64_t announced = m_bHttpOpen && m_nDocumentLength > 0 ? static_cast<std::uint64_t>(m_nDocumentLength) : 0;
    const std::uint64_t bound = m_nReadBound > 0 ? std::min<std::uint64_t>(m_nReadBound, kMemorySafetyBound)
                                                 : kMemorySafetyBound;
    const std::uint64_t limit = announced > 0 ? std::min<std::uint64_t>(announced, bound)
                                              : std::min<std::uint64_t>(max_internet_read_size(), bound);
    const auto started = std::chrono::steady_clock::now();
    auto readSome = [this](char* buffer, std::size_t capacity, std::size_t& received) {
        if (m_bHttpOpen)
            return m_pHttp->read(buffer, capacity, received);
        return m_pFtp ? m_pFtp->read(buffer, capacity, received) : platform::inet::Status::InvalidState;
    };
    auto errorText = [this]() -> std::string {
        if (m_bHttpOpen)
            return m_pHttp->errorText();
        return m_pFtp ? m_pFtp->errorText() : std::string();
    };
    auto stampReadTime = [this, started] {
        m_nReadTime = static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    };

    // The body grows in the last document's room (emptied above), which a worker's pages of
    // similar size mostly fit. The room of a large document is given back instead: a worker
    // would otherwise hold the largest page it ever read for the rest of the crawl.
    std::string body;
    if (m_sDocument.capacity() <= kKeptDocumentRoom)
        body.swap(m_sDocument);
    else
        std::string().swap(m_sDocument);
    if (m_bHttpOpen && m_bHeadRequest) {
        // The answer to a HEAD has no body, whatever length it announces.
        finishInternetLoad(std::move(body));
        return;
    }

    // An HTTP body arrives straight in the document. An FTP one comes through a read buffer
    // that stays with the reader: a crawl worker reads thousands of documents and would
    // otherwise allocate it for each. It is not cleared, so that its pages beyond the largest
    // read are never touched. A body of announced length gets its room at once, up to a
    // bound, so that it is not copied as it grows.
    const std::size_t pieceSize =
        std::max<std::size_t>(static_cast<std::size_t>(std::max(readPiece, 1)), announced > 0 ? 65536 : 1);
    if (!m_bHttpOpen && m_nReadPieceSize != pieceSize) {
        m_readPiece = std::make_unique_for_overwrite<char[]>(pieceSize);
        m_nReadPieceSize = pieceSize;
    }
    char* const piece = m_readPiece.get();
    if (announced > 0)
        body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(announced, kAnnouncedReserveBound)));
    for (;;) {
        if (announced > 0 && body.size() >= announced) {
            // Lets the transfer see its end, so the connection stays usable.
            char tail[1];
            std::size_t extra = 0;
            readSome(tail, sizeof tail, extra);
            break;
        }
        if (body.size() > limit || (announced > 0 && body.size() >= limit)) {
            // Past the bound: what arrived up to it is the document.
            body.resize(static_cast<std::size_t>(limit));
            m_nCutAt = static_cast<std::int32_t>(std::min<std::uint64_t>(limit, INT32_MAX));
            RuntimeWarning(crGeneral2, "CVFile: %s is larger than %lu bytes; the document was cut there",
                           m_sLocation.c_str(), static_cast<unsigned long>(limit));
            break;
        }
        // Without a length one byte more than the bound is asked for, to tell a body of
        // exactly the bound's size from a longer one.
        const std::uint64_t room = (announced > 0 ? limit : limit + 1) - body.size();
        std::size_t received = 0;
        const platform::inet::Status status =
            m_bHttpOpen ? m_pHttp->readAppend(body, static_cast<std::size_t>(room), received)
                        : readSome(piece, static_cast<std::size_t>(std::min<std::uint64_t>(m_nReadPieceSize, room)), received);
        if (status != platform::inet::Status::Ok) {
            stampReadTime();
            failInternetLoad(errorText().c_str());
            return;
        }
        if (received == 0) {
            if (announced > 0) {
                stampReadTime();
                failInternetLoad("the body ended before its announced length");
                return;
            }
            break;
        }
        if (!m_bHttpOpen)
            body.append(piece, received);
    }
    stampReadTime();
    finishInternetLoad(std::move(body));
}

char CVFile::peek_byte() const
{
    if (!m_bHasDocument || m_nReadPosition >= static_cast<std::int32_t>(m_sDocument.size()))
        return '\0';
    return m_sDocument[static_cast<std::size_t>(m_nReadPosition)];
}

char CVFile::get_byte()
{
    if (!m_bHasDocument || m_nReadPosition >= m_nBufferedLength)
        return '\0';
    const char byte = m_sDocument[static_cast<std::size_t>(m_nReadPosition++)];
    if (byte == '\0') {
        m_nReadPosition = m_nBufferedLength;
        return '\0';
    }
    const int value = static_cast<signed char>(byte);
    const int magnitude = value < 0 ? -value : value;
    if (m_nReadPosition % 2 == 0)
        m_nOddSum += magnitude;
    else
        m_nEvenSum += magnitude;
    return byte;
}

char CVFile::next_byte()
{
    if (!m_bHasDocument || m_nReadPosition >= m_nBufferedLength)
        return '\0';
    return m_sDocument[static_cast<std::size_t>(m_nReadPosition++)];
}

bool CVFile::at_end() const
{
    return m_bBuffered && m_nReadPosition >= m_nBufferedLength;
}

std::string CVFile::take_document()
{
    if (!m_bHasDocument || m_nReadPosition >= m_nBufferedLength)
        return {};
    const auto from = static_cast<std::size_t>(m_nReadPosition);
    const auto count = static_cast<std::size_t>(m_nBufferedLength - m_nReadPosition);
    add_to_sums(m_sDocument.data() + from, count, from);
    m_nReadPosition = m_nBufferedLength;
    std::string taken = std::move(m_sDocument);
    m_sDocument = std::string();
    if (from > 0 || count < taken.size())
        taken = taken.substr(from, count);
    return taken;
}

void CVFile::add_to_sums(const char* start, std::size_t count, std::size_t from)
{
    // A byte counts to the odd sum when the position after it is even.
    std::int64_t atFirst = 0;   // the bytes at even offsets from start
    std::int64_t atSecond = 0;  // and at odd ones
    SumMagnitudesByOffset(start, count, atFirst, atSecond);
    const bool firstIsOdd = from % 2 == 1;
    const std::int64_t odd = firstIsOdd ? atFirst : atSecond;
    const std::int64_t even = firstIsOdd ? atSecond : atFirst;
    m_nOddSum = static_cast<std::int32_t>(m_nOddSum + odd);
    m_nEvenSum = static_cast<std::int32_t>(m_nEvenSum + even);
}

void CVFile::read(char* destination, std::int32_t& length)
{
    // get_byte's work in one pass, except that a NUL byte is copied like any other: a
    // document's text goes on after it. The byte sums take in what was copied.
    std::size_t count = 0;
    if (m_bHasDocument && length > 0 && m_nReadPosition < m_nBufferedLength) {
        const auto from = static_cast<std::size_t>(m_nReadPosition);
        count = static_cast<std::size_t>(std::min(length, m_nBufferedLength - m_nReadPosition));
        const char* start = m_sDocument.data() + from;
        std::memcpy(destination, start, count);
        add_to_sums(start, count, from);
        m_nReadPosition += static_cast<std::int32_t>(count);
    }
    destination[count] = '\0';
    length = static_cast<std::int32_t>(count);
}

void CVFile::read_line(char* destination, int n, CError& error)
{
    int stored = 0;
    bool ended = false;
    while (stored < n && m_bHasDocument && m_nReadPosition < m_nBufferedLength) {
        const char byte = get_byte();
        if (byte == '\0' || byte == '\r' || byte == '\n') {
            ended = true;
            break;
        }
        destination[stored++] = byte;
    }
    destination[stored] = '\0';
    if (!ended && stored >= n) {
        error.set(CError::OUT_OF_MEMORY, "CVFile", "read_line", "UNKNOWN");
        return;
    }
    const char next = peek_byte();
    if (ended && (next == '\n' || next == '\r'))
        get_byte();
}

void CVFile::read_quoted_line(char* destination, int size, CError& error)
{
    if (size < 2) {
        error.set(CError::OUT_OF_MEMORY, "CVFile", "read_line", "UNKNOWN");
        if (size == 1)
            destination[0] = '\0';
        return;
    }
    int stored = 0;
    int quotes = 0;
    bool filled = false;
    while (quotes < 2) {
        if (stored >= size - 1) {
            filled = true;
            break;
        }
        if (!m_bHasDocument || m_nReadPosition >= m_nBufferedLength)
            break;
        const char byte = get_byte();
        if (byte == '\0')
            break;
        destination[stored++] = byte;
        if (byte == '"')
            ++quotes;
    }
    // The last stored position always holds a double quote (nothing read: an empty text).
    if (stored > 0)
        destination[stored - 1] = '"';
    destination[stored] = '\0';
    if (filled) {
        error.set(CError::OUT_OF_MEMORY, "CVFile", "read_line", "UNKNOWN");
        return;
    }
    while (peek_byte() == '\r' || peek_byte() == '\n')
        get_byte();
}

void CVFile::read_token(char* destination, int size, CError& error, bool stopBeforeTag)
{
    (void)error;
    if (size <= 0)
        return;
    destination[0] = '\0';
    if (at_end() || size == 1)
        return;
    const int limit = size - 1;
    int stored = 0;
    const char first = get_byte();
    if (first == '\0')
        return;
    destination[stored++] = first;
    if (first == '<') {
        while (stored < limit) {
            if (stopBeforeTag && peek_byte() == '<')
                break;
            if (at_end())
                break;
            char byte = get_byte();
            if (byte == '\0')
                break;
            if (byte == '\t')
                byte = ' ';
            destination[stored++] = byte;
            if (byte == '>')
                break;
        }
        destination[stored] = '\0';
        if (m_ownError.is_error())
            destination[0] = '\0';
        return;
    }
    while (stored < limit && !at_end() && peek_byte() != '<') {
        const char byte = get_byte();
        if (byte == '\0')
            break;
        destination[stored++] = byte;
    }
    destination[stored] = '\0';
}

void CVFile::write(const char* data, std::size_t length, CError& error, const WriteProgress& progress)
{
    std::size_t total = 0;
    if (m_nFd >= 0) {
        while (total < length) {
            const ssize_t n = ::write(m_nFd, data + total, length - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                setFileError(n < 0 ? errno : EIO, "write", m_sLocation, error);
                break;
            }
            total += static_cast<std::size_t>(n);
        }
    } else if (m_bFtpFileOpen && m_bFtpWriting && m_pFtp) {
        while (error.is_ok() && total < length) {
            const std::size_t piece = std::min(length - total, kWritePiece);
            const platform::inet::Status status = m_pFtp->write(data + total, piece);
            if (status != platform::inet::Status::Ok) {
                setInternetError(status, "write", error);
                break;
            }
            total += piece;
            if (progress)
                progress(piece, total);
        }
    }
    // A failed piece keeps its own, more telling code.
    if (total != length && error.is_ok())
        error.set(CError::WRITE_ERROR, "CVFile", "write", "UNKNOWN");
}

void CVFile::get_image_data(CImageData& data, int kind, CError& error)
{
    (void)error;
    m_nReadPosition = 0;
    VFileByteSource source(*this);
    ImageHeaderReader probe(source);
    switch (kind) {
    case 4: probe.read_jpeg_size(data); break;
    case 3: probe.read_gif_size(data); break;
    case 5: probe.read_bmp_size(data); break;
    case 30: probe.read_png_size(data); break;
    default: break;
    }
}

std::uint32_t CVFile::file_attributes_of() const
{
    if (m_nFd < 0)
        return 0;
    struct stat info {};
    if (fstat(m_nFd, &info) != 0)
        return 0;
    std::uint32_t bits = 0;
    if ((info.st_mode & S_IWUSR) == 0)
        bits |= 0x01;
    const std::size_t slash = m_sLocation.rfind('/');
    const std::string name = slash == std::string::npos ? m_sLocation : m_sLocation.substr(slash + 1);
    if (!name.empty() && name.front() == '.')
        bits |= 0x02;
    if (S_ISDIR(info.st_mode))
        bits |= 0x10;
    else if (S_ISREG(info.st_mode))
        bits |= 0x20;
    return bits == 0 ? 0x80 : bits;
}

std::string CVFile::copy_of_buffer() const
{
    if (!m_bHasDocument)
        return {};
    const std::size_t end = m_sDocument.find('\0');
    return end == std::string::npos ? m_sDocument : m_sDocument.substr(0, end);
}
