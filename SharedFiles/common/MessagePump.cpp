#include "MessagePump.h"

#include <mutex>

namespace {

std::mutex g_handlerLock;
MessagePumpHandler g_handler;

}  // namespace

MessagePumpHandler SetMessagePumpHandler(MessagePumpHandler handler)
{
    std::lock_guard guard(g_handlerLock);
    MessagePumpHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

int PumpMessages()
{
    MessagePumpHandler handler;
    {
        std::lock_guard guard(g_handlerLock);
        handler = g_handler;
    }
    if (handler) {
        handler();
    }
    return 0;
}
