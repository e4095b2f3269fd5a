#pragma once

// Window handles of non-GUI code: a message target is an id with a queue of posted
// messages. Posting never waits for the reader; the reader takes messages in the order
// they were posted, waiting for the next one or only looking.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform::ipc {

// First message number free for a program's own messages.
inline constexpr std::uint32_t WM_USER = 0x400;

// A target's id as the 32-bit window handle the callers keep; 0 is no target.
using MessageTargetId = std::uint32_t;

struct PostedMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    // A text that travels with the message by value, where a window message would have
    // carried a pointer into the sender's memory.
    std::string text;

    bool operator==(const PostedMessage&) const = default;
};

class MessageTarget {
public:
    explicit MessageTarget(MessageTargetId id) : m_id(id) {}
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    MessageTargetId id() const { return m_id; }

    // Appends a message; false once the target is closed.
    bool post(PostedMessage message);
    // Takes the oldest message without waiting; false when there is none.
    bool peek(PostedMessage& out);
    // Takes the oldest message, waiting until one arrives; false when the target is closed
    // and nothing is left.
    bool get(PostedMessage& out);
    // Refuses further posts and wakes every waiting reader; queued messages stay readable.
    void close();

    std::size_t size() const;

private:
    const MessageTargetId m_id;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<PostedMessage> m_queue;
    bool m_closed = false;
};

// The targets of a process by id. Ids are never 0 and are not reused while their target
// is registered.
class MessageTargetRegistry {
public:
    MessageTargetRegistry() = default;
    MessageTargetRegistry(const MessageTargetRegistry&) = delete;
    MessageTargetRegistry& operator=(const MessageTargetRegistry&) = delete;

    // Registers a new target.
    std::shared_ptr<MessageTarget> create();
    // The registered target of an id, or null.
    std::shared_ptr<MessageTarget> find(MessageTargetId id) const;
    // Posts to the target of an id; false when there is none or it is closed.
    bool post(MessageTargetId id, PostedMessage message) const;
    // Unregisters and closes the target of an id; false when there is none.
    bool destroy(MessageTargetId id);

private:
    mutable std::mutex m_mutex;
    std::map<MessageTargetId, std::shared_ptr<MessageTarget>> m_targets;
    MessageTargetId m_lastId = 0;
};

}  // namespace platform::ipc
