#include "ReplyInFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>

namespace platform::com::bus {

namespace {

constexpr const char* kTakeMethod = "TakeReplyFile";

// How long an answer's file waits for its caller to take it.
constexpr std::chrono::seconds kKeepFor {120};

// The files of answers not yet taken, by token, each for the one connection that called.
// One for the process: the methods of every object of every connection put files here.
class PendingReplyFiles {
public:
    static PendingReplyFiles& instance()
    {
        static PendingReplyFiles files;
        return files;
    }

    std::string put(std::string caller, sdbus::UnixFd fd, std::uint64_t size)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_mutex);
        std::erase_if(m_files, [&](const auto& entry) { return entry.second.until < now; });
        std::string token;
        do {
            token = newToken();
        } while (m_files.contains(token));
        m_files.emplace(token, File {std::move(caller), std::move(fd), size, now + kKeepFor});
        return token;
    }

    // The file under token if caller made the call it answers; it is taken only once.
    std::optional<std::pair<sdbus::UnixFd, std::uint64_t>> take(const std::string& token, const std::string& caller)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_files.find(token);
        if (found == m_files.end() || found->second.caller != caller)
            return std::nullopt;
        std::pair<sdbus::UnixFd, std::uint64_t> file {std::move(found->second.fd), found->second.size};
        m_files.erase(found);
        return file;
    }

private:
    struct File {
        std::string caller;
        sdbus::UnixFd fd;
        std::uint64_t size;
        std::chrono::steady_clock::time_point until;
    };

    std::string newToken()
    {
        std::string token;
        for (int i = 0; i < 4; ++i) {
            char part[9];
            std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(m_random()));
            token += part;
        }
        return token;
    }

    std::mutex m_mutex;
    std::random_device m_random;
    std::map<std::string, File> m_files;
};

}  // namespace

void ServeReplyFiles(sdbus::IObject& object)
{
    try {
        object.registerMethod(kReplyFileInterface, kTakeMethod, "s", "th", [](sdbus::MethodCall call) {
            std::string token;
            call >> token;
            auto file = PendingReplyFiles::instance().take(token, call.getSender());
            if (!file)
                throw sdbus::Error(kBadReplyFileError, "No answer is kept under '" + token + "' for this caller");
            auto reply = call.createReply();
            reply << file->second << file->first;
            reply.send();
        });
    } catch (const sdbus::Error&) {
        // Another adaptor of the same object registered it: one serves them all.
    }
}

void ThrowReplyInFile(sdbus::IObject& object, const char* method, const std::string& bytes)
{
    const sdbus::Message* call = object.getCurrentlyProcessedMessage();
    if (call == nullptr)
        return;
    const int fd = SealedFileOf(bytes);
    if (fd < 0) {
        std::fprintf(stderr, "%s: no memory file for an answer of %zu bytes (%s)\n", method, bytes.size(),
                     std::strerror(errno));
        return;
    }
    throw sdbus::Error(kReplyInFileError, PendingReplyFiles::instance().put(call->getSender(),
                                                                           sdbus::UnixFd(fd, sdbus::adopt_fd),
                                                                           bytes.size()));
}

ReplyFileContents::ReplyFileContents(sdbus::IProxy& proxy, const std::string& token)
{
    // The same object of the same peer the call went to hands the file over.
    auto take = proxy.createMethodCall(kReplyFileInterface, kTakeMethod);
    take << token;
    auto reply = proxy.callMethod(take);
    std::uint64_t size = 0;
    reply >> size >> m_fd;
    m_view = std::make_unique<SealedFileView>(m_fd.get(), size);
}

}  // namespace platform::com::bus
