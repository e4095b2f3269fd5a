/*
 * Holds one replaceable handler; the pump runs its own local copy, so replacing the handler during
 * the call leaves that copy intact.
 */
#include "MessagePump.h"

#include "framework/HandlerSlot.h"

namespace {

platform::framework::HandlerSlot<MessagePumpHandler> g_handler;

}  // namespace

MessagePumpHandler SetMessagePumpHandler(MessagePumpHandler handler)
{
    return g_handler.exchange(std::move(handler));
}

int PumpMessages()
{
    const MessagePumpHandler handler = g_handler.get();
    if (handler) {
        handler();
    }
    return 0;
}
