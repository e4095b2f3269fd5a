#pragma once

// Answers too large for one bus message. The generated adaptors pass each method's results
// through AnswerGuarded and the generated proxies call through CallGuarded
// (cmake/GuardBusAdaptor.cmake rewrites them). An answer that fits the bus goes as the
// method declares it. One that does not is written into a sealed memory file, kept for the
// caller under a random token, and the call is answered with the error kReplyInFileError
// naming the token (a reply must have the method's declared form, an error may say
// anything). The proxy then takes the file from the same object with the layer's own method
// TakeReplyFile, which hands it only to the connection that made the call; it checks the
// file (sealed, of the announced size, at most kReplyFileLimit) and gives its caller the
// same values as a normal reply. An answer without a file form, or larger still, is refused:
// E_REPLY_TOO_LARGE as the status, or a bus error for results without a status, so that the
// server never sends what the bus daemon would drop it for.

#include "BusReplyLimit.h"
#include "ReplyFile.h"

#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform::com::bus {

inline constexpr const char* kReplyInFileError = "org.varlo.Bus.Error.ReplyInFile";
inline constexpr const char* kReplyTooLargeError = "org.varlo.Bus.Error.ReplyTooLarge";
inline constexpr const char* kReplyFileInterface = "org.varlo.BusReplyFile";

// Registers TakeReplyFile on an object (once, whichever of its adaptors comes first).
void ServeReplyFiles(sdbus::IObject& object);

// Keeps bytes in a sealed file for the caller of the call the object is serving and throws
// kReplyInFileError with the token; returns when no file could be made.
void ThrowReplyInFile(sdbus::IObject& object, const char* method, const std::string& bytes);

// A method's results as the adaptor answers them: unchanged when they fit the bus, else in
// a file (this throws), else refused.
template <class Results>
Results AnswerGuarded(sdbus::IObject& object, const char* method, Results&& results)
{
    const ReplyLimits& limits = CurrentReplyLimits();
    WireSize size(limits.array);
    size.add(results);
    if (!size.arrayTooLong() && size.size() <= limits.message)
        return std::forward<Results>(results);
    // The file form is about as long as the message (no padding or closing NULs, a little
    // more for variants): an answer far past the file's limit is refused before it is copied.
    if (size.size() <= kReplyFileLimit + kReplyFileLimit / 4) {
        ReplyFileWriter writer(size.size());
        if (writer.add(results))
            ThrowReplyInFile(object, method, writer.bytes());
    }
    using R = std::remove_cvref_t<Results>;
    if constexpr (!HasStatusFirst<R>::value)
        throw sdbus::Error(kReplyTooLargeError, std::string(method) + ": the answer is larger than the bus carries");
    return GuardReply(method, std::forward<Results>(results));
}

// Takes the file of an answer from the object a proxy calls and checks it; throws
// sdbus::Error (kBadReplyFileError) when the file is not acceptable.
class ReplyFileContents {
public:
    ReplyFileContents(sdbus::IProxy& proxy, const std::string& token);
    std::string_view bytes() const { return m_view->bytes(); }

private:
    sdbus::UnixFd m_fd;
    std::unique_ptr<SealedFileView> m_view;
};

// A proxy's call of a method with results: the answer's values go to results, whichever way
// they travelled.
template <class Results, class... Args>
void CallGuarded(sdbus::IProxy& proxy, const char* interface, const char* method, Results& results,
                 const Args&... args)
{
    auto call = proxy.createMethodCall(interface, method);
    if constexpr (sizeof...(Args) > 0)
        (call << ... << args);
    std::string token;
    try {
        auto reply = proxy.callMethod(call);
        reply >> results;
        return;
    } catch (const sdbus::Error& error) {
        if (error.getName() != kReplyInFileError)
            throw;
        token = error.getMessage();
    }
    const ReplyFileContents contents(proxy, token);
    ReplyFileReader reader(contents.bytes());
    reader.read(results);
    if (!reader.atEnd())
        throw sdbus::Error(kBadReplyFileError, "The answer's file was refused: it holds more than the answer");
}

}  // namespace platform::com::bus
