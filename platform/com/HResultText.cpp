/*
 * Turns status codes into message text by searching a fixed table, with a hexadecimal fallback for
 * codes it lacks, and sets such a text into a caller's format.
 */
#include "com/HResultText.h"

#include <cstdio>

std::string HResultText(HRESULT status)
{
    struct Known {
        HRESULT status;
        const char* text;
    };
    static constexpr Known kKnown[] = {
        {S_OK, "The operation completed successfully."},
        {S_FALSE, "The operation completed with nothing to do."},
        {E_NOTIMPL, "Not implemented."},
        {E_NOINTERFACE, "No such interface supported."},
        {E_POINTER, "Invalid pointer."},
        {E_ABORT, "Operation aborted."},
        {E_FAIL, "Unspecified error."},
        {E_UNEXPECTED, "Catastrophic failure."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_ACCESSDENIED, "Access is denied."},
        {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
        {RPC_E_TIMEOUT, "This operation returned because the timeout period expired."},
        {E_REPLY_TOO_LARGE, "The answer is too large to be sent."},
        {kClassNotRegistered, "Class not registered"},
        {static_cast<HRESULT>(0x800401F3u), "Invalid class string"},
    };
    for (const Known& known : kKnown)
        if (known.status == status)
            return known.text;
    // The fallback takes 27 characters, well within the limit: 0x80004006 gives "Error (No name):
    // 0x80004006". The cast is there because %X expects an unsigned value.
    char text[kHResultTextLimit + 1];
    std::snprintf(text, sizeof text, "Error (No name): 0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string TextWithStatus(const char* format, HRESULT status)
{
    // A result longer than 511 characters is cut off there. The format gets one string argument,
    // so a second conversion in it would read an argument that was not passed.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, HResultText(status).c_str());
    return buffer;
}
