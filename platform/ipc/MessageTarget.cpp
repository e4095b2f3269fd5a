/*
 * Carries posted messages between threads under two levels of locking: the registry's mutex guards
 * the id map, each target's own mutex its queue and closed flag. A post by id finds the target
 * under the first lock, releases it, then appends under the second. Shared ownership lets a reader
 * go on using a target that has left the registry.
 */
#include "MessageTarget.h"

#include <utility>

namespace platform::ipc {

bool MessageTarget::post(PostedMessage message)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_queue.push_back(std::move(message));
    }
    // Notified after the lock is released, so the woken reader need not block on it at once.
    m_arrived.notify_one();
    return true;
}

bool MessageTarget::peek(PostedMessage& out)
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

bool MessageTarget::get(PostedMessage& out)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait(lock, [this] { return !m_queue.empty() || m_closed; });
    // An empty queue here means closed; messages left at close() are still handed out first.
    if (m_queue.empty())
        return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void MessageTarget::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_arrived.notify_all();
}

std::size_t MessageTarget::size() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

std::shared_ptr<MessageTarget> MessageTargetRegistry::create()
{
    std::lock_guard lock(m_mutex);
    // Next id after the last one handed out, skipping 0 and ids still registered after a
    // wrap-around.
    MessageTargetId id = m_lastId;
    // From 0xFFFFFFFF, ++id wraps to 0, which is skipped, and 1 is tried next.
    do {
        ++id;
    } while (id == 0 || m_targets.contains(id));
    m_lastId = id;
    auto target = std::make_shared<MessageTarget>(id);
    m_targets.emplace(id, target);
    return target;
}

std::shared_ptr<MessageTarget> MessageTargetRegistry::find(MessageTargetId id) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_targets.find(id);
    return it == m_targets.end() ? nullptr : it->second;
}

bool MessageTargetRegistry::post(MessageTargetId id, PostedMessage message) const
{
    // If destroy() closes the target after this lookup, the pointer stays valid and the post
    // returns false.
    std::shared_ptr<MessageTarget> target = find(id);
    return target && target->post(std::move(message));
}

bool MessageTargetRegistry::destroy(MessageTargetId id)
{
    std::shared_ptr<MessageTarget> target;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_targets.find(id);
        if (it == m_targets.end())
            return false;
        target = std::move(it->second);
        m_targets.erase(it);
    }
    target->close();
    return true;
}

}  // namespace platform::ipc
