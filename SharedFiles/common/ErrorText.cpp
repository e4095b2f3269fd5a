/*
 * Finds the C library's description of an error number and either copies it into a caller's buffer
 * or shows it in a message box. The buffer functions share copyText and noText, which report
 * through the result and size together: true means copied, false with a size above 0 means too
 * small, and false with size 0 means no description. The box functions share errorBoxText and
 * differ in title, style and where the code comes from.
 */
#include "ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/MessageBoxRouter.h"

namespace {

// The system's description of an error number, or null when it has none.
const char* systemText(int code) { return strerrordesc_np(code); }

// Used for both buffers and boxes when a number has no description.
std::string formatFailedText(int code)
{
    return "FormatMessage() failed on error: " + std::to_string(code) + "\n";
}

bool copyText(const char* text, char* buffer, std::uint32_t& size)
{
    const std::size_t length = std::strlen(text);
    // The terminator counts too: "Permission denied" has 17 characters and needs a size of 18. On
    // success size keeps the caller's value.
    if (length + 1 > size) {
        size = static_cast<std::uint32_t>(length + 1);
        return false;
    }
    std::memcpy(buffer, text, length + 1);
    return true;
}

bool noText(const std::string& fallback, char* buffer, std::uint32_t& size)
{
    // A null or empty buffer is passed over; a short one gets a cut but terminated text.
    if (buffer && size > 0)
        std::snprintf(buffer, size, "%s", fallback.c_str());
    size = 0;
    return false;
}

std::string errorBoxText(int code)
{
    const char* text = systemText(code);
    return text ? std::string(text) : formatFailedText(code);
}

}  // namespace

namespace UTL {

bool GetLastErrorText(char* buffer, std::uint32_t& size)
{
    // Read first, because later library calls may change errno. For the same reason, a retry with
    // a larger buffer should use GetErrorCodeText with a saved code.
    const int code = errno;
    if (const char* text = systemText(code))
        return copyText(text, buffer, size);
    return noText("Error (No name): " + std::to_string(code), buffer, size);
}

bool GetErrorCodeText(int code, char* buffer, std::uint32_t& size)
{
    if (const char* text = systemText(code))
        return copyText(text, buffer, size);
    return noText(formatFailedText(code), buffer, size);
}

}  // namespace UTL

// The texts are fixed literals, so the pointer stays valid and is never null.
const char* SpawnErrorText(int error)
{
    switch (error) {
    case ENOENT: return "No such file or directory";
    case E2BIG: return "Argument list too long";
    case ENOEXEC: return "Exec format error";
    case EBADF: return "Bad file number";
    case ECHILD: return "No spawned processes";
    case EAGAIN: return "No more processes or not enough memory or maximum nesting level reached";
    case ENOMEM: return "Not enough memory";
    case EACCES: return "Permission denied";
    case EEXIST: return "File exists";
    case EXDEV: return "Cross-device link";
    case EINVAL: return "Invalid argument";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case EDOM: return "Math argument";
    case ERANGE: return "Result too large";
    case EDEADLK: return "Resource deadlock would occur";
    default: return "";
    }
}

const char* SpawnErrorText() { return SpawnErrorText(errno); }

int ShowLastErrorBox(unsigned boxStyle)
{
    const int code = errno;
    return platform::framework::ShowMessageBox(errorBoxText(code), "Last Error", boxStyle);
}

int ShowComErrorBox(std::int32_t code, unsigned boxStyle)
{
    // The code is looked up as an errno value, just as in the other boxes.
    return platform::framework::ShowMessageBox(errorBoxText(code), "COM Error", boxStyle);
}

int ShowSystemErrorBox(int code)
{
    return platform::framework::ShowMessageBox(errorBoxText(code), "System error", platform::framework::MB_ICONERROR);
}
