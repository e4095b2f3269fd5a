#include "MessageBoxRouter.h"

#include "HandlerSlot.h"

namespace platform::framework {
namespace {

HandlerSlot<MessageBoxHandler> g_handler;

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // The box may block until a user answers: it is called outside the slot's lock.
    const MessageBoxHandler handler = g_handler.get();
    return handler ? handler(text, caption, flags) : 0;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return g_handler.exchange(std::move(handler));
}

}  // namespace platform::framework
