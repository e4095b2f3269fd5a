#include "MessageBoxRouter.h"

#include <mutex>

namespace platform::framework {
namespace {

std::mutex g_handlerLock;
MessageBoxHandler g_handler;

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard guard(g_handlerLock);
        handler = g_handler;
    }
    // The box may block until a user answers: call it outside the lock.
    return handler ? handler(text, caption, flags) : 0;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard guard(g_handlerLock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

}  // namespace platform::framework
