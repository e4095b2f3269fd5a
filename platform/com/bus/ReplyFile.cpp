/*
 * Carries an answer through a sealed memory file. On the sending side ReplyFileWriter gathers the
 * bytes and SealedFileOf copies them into a new file and seals it. On the receiving side
 * SealedFileView checks the seals and the size before it maps the file, and ReplyFileReader walks
 * the bytes with one offset that only take moves. Both sides choose a variant's type through
 * WithVariantType, so a type added there can be written and read alike.
 */
#include "ReplyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::com::bus {

namespace {

[[noreturn]] void Refuse(const std::string& what)
{
    throw sdbus::Error(kBadReplyFileError, "The answer's file was refused: " + what);
}

// Calls visit with a value of the type a variant of this signature holds, for the types the
// engine answers in variants; false for any other.
template <class Visit>
bool WithVariantType(const std::string& signature, Visit&& visit)
{
    // The value handed to visit only carries the type: the writer uses its type, the reader fills
    // it.
    if (signature == "s")
        visit(std::string());
    else if (signature == "as")
        visit(std::vector<std::string>());
    else if (signature == "ai")
        visit(std::vector<std::int32_t>());
    else if (signature == "i")
        visit(std::int32_t {});
    else if (signature == "u")
        visit(std::uint32_t {});
    else if (signature == "x")
        visit(std::int64_t {});
    else if (signature == "t")
        visit(std::uint64_t {});
    else if (signature == "n")
        visit(std::int16_t {});
    else if (signature == "q")
        visit(std::uint16_t {});
    else if (signature == "y")
        visit(std::uint8_t {});
    else if (signature == "b")
        visit(bool {});
    else if (signature == "d")
        visit(double {});
    else
        return false;
    return true;
}

}  // namespace

bool ReplyFileWriter::variant(const sdbus::Variant& value)
{
    const std::string signature = value.peekValueType();
    bool written = false;
    const bool known = WithVariantType(signature, [&](auto kind) {
        written = add(signature) && add(value.get<decltype(kind)>());
    });
    // An unknown signature writes nothing; a known one can still fail when the limit is passed.
    return known && written;
}

std::size_t ReplyFileReader::count(std::size_t itemSize)
{
    std::uint32_t n = 0;
    read(n);
    // Dividing the bytes left avoids an overflow that n * itemSize could have. With 10 bytes left
    // and items of 4, a count of 2 passes and 3 is refused. itemSize must not be 0.
    if (n > (m_bytes.size() - m_offset) / itemSize)
        Refuse("a count of " + std::to_string(n) + " at byte " + std::to_string(m_offset - sizeof n) +
               " passes the file's end");
    return n;
}

const char* ReplyFileReader::take(std::size_t size)
{
    // m_offset never passes the end, so the subtraction cannot wrap; comparing m_offset + size
    // instead could.
    if (size > m_bytes.size() - m_offset)
        Refuse("it ends within a value at byte " + std::to_string(m_offset));
    const char* at = m_bytes.data() + m_offset;
    m_offset += size;
    return at;
}

void ReplyFileReader::variant(sdbus::Variant& value)
{
    std::string signature;
    read(signature);
    const bool known = WithVariantType(signature, [&](auto kind) {
        read(kind);
        value = sdbus::Variant(kind);
    });
    if (!known)
        Refuse("a variant of signature '" + signature + "'");
}

int SealedFileOf(const std::string& bytes)
{
    const int fd = memfd_create("varlo-bus-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        // A signal before any byte was written is no failure, so the write is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close may change errno, so the cause is kept across it; a write of 0 bytes sets none
            // and is reported as EIO.
            const int error = n < 0 ? errno : EIO;
            close(fd);
            errno = error;
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    // Sealing comes last, since F_SEAL_WRITE would refuse the writes above; F_SEAL_SEAL then fixes
    // the set of seals.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    // The descriptor now belongs to the caller, who must close it.
    return fd;
}

SealedFileView::SealedFileView(int fd, std::uint64_t size)
{
    // Without the shrink seal the sender could shorten the file while it is mapped, and reading
    // past its new end would raise SIGBUS.
    constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0)
        Refuse(std::string("it is not a sealable memory file (") + std::strerror(errno) + ")");
    // Further seals are accepted, such as the F_SEAL_SEAL that SealedFileOf sets.
    if ((seals & kSeals) != kSeals)
        Refuse("it is not sealed against writing, shrinking and growing");
    struct stat status {};
    if (fstat(fd, &status) != 0)
        Refuse(std::string("its size cannot be read (") + std::strerror(errno) + ")");
    if (size > kReplyFileLimit)
        Refuse("it announces " + std::to_string(size) + " bytes, more than the " + std::to_string(kReplyFileLimit) +
               " an answer may have");
    if (static_cast<std::uint64_t>(status.st_size) != size)
        Refuse("it holds " + std::to_string(status.st_size) + " bytes where the answer announces " +
               std::to_string(size));
    m_size = static_cast<std::size_t>(size);
    // mmap refuses a length of 0, so an empty answer stays unmapped and bytes() is an empty view.
    if (m_size == 0)
        return;
    m_data = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (m_data == MAP_FAILED) {
        m_data = nullptr;
        Refuse(std::string("it cannot be mapped (") + std::strerror(errno) + ")");
    }
}

SealedFileView::~SealedFileView()
{
    // Views from bytes() end here; the descriptor is left to its owner.
    if (m_data != nullptr)
        munmap(m_data, m_size);
}

}  // namespace platform::com::bus
