/*
 * Tests message targets through their registry, first on one thread and then with readers and
 * posters running at once. The threaded tests check results that do not depend on scheduling: a
 * closed target still delivers what was queued, and each poster's messages keep their own order
 * however the posters interleave. A reader loop ends either because the target is closed or
 * because the expected number of messages has come.
 */
#include <gtest/gtest.h>

#include "PostedMessages.h"
#include "ipc/MessageTarget.h"

#include <set>
#include <thread>
#include <vector>

using platform::ipc::MessageTarget;
using platform::ipc::MessageTargetId;
using platform::ipc::MessageTargetRegistry;
using platform::ipc::PostedMessage;
using testsupport::TakePostedMessages;

TEST(MessageTargetRegistry, IdsAreNonZeroAndDistinctAndFindTheirTarget)
{
    MessageTargetRegistry registry;
    std::set<MessageTargetId> ids;
    // Holding the pointers allows the lookup below to be compared with the very object that
    // create() returned.
    std::vector<std::shared_ptr<MessageTarget>> targets;
    for (int i = 0; i < 5; ++i) {
        targets.push_back(registry.create());
        EXPECT_NE(targets.back()->id(), 0u);
        ids.insert(targets.back()->id());
    }
    // A set drops duplicates, so equal sizes mean that all five ids differ.
    EXPECT_EQ(ids.size(), targets.size());
    for (const auto& target : targets)
        EXPECT_EQ(registry.find(target->id()), target);
    EXPECT_EQ(registry.find(0), nullptr);
}

TEST(MessageTargetRegistry, PostsArriveInOrderWithTheirText)
{
    MessageTargetRegistry registry;
    auto target = registry.create();
    const std::vector<PostedMessage> sent = {
        {platform::ipc::WM_USER + 100, 0, 0, ""},
        {platform::ipc::WM_USER + 103, 0, 0, "http://example.test/"},
        {platform::ipc::WM_USER + 108, 6, 0xFFFFFFFFu, ""},
    };
    for (const auto& message : sent)
        EXPECT_TRUE(registry.post(target->id(), message));
    EXPECT_EQ(target->size(), sent.size());
    // Comparing whole messages covers the numbers, both parameters, the text and the order
    // together.
    EXPECT_EQ(TakePostedMessages(*target), sent);
    PostedMessage none;
    EXPECT_FALSE(target->peek(none));
}

TEST(MessageTargetRegistry, PostToUnknownOrDestroyedTargetFails)
{
    MessageTargetRegistry registry;
    auto target = registry.create();
    const MessageTargetId id = target->id();
    // Only one target is registered, so the id after it belongs to none.
    EXPECT_FALSE(registry.post(id + 1, {1, 2, 3, ""}));
    EXPECT_FALSE(registry.post(0, {1, 2, 3, ""}));

    ASSERT_TRUE(registry.post(id, {1, 2, 3, ""}));
    EXPECT_TRUE(registry.destroy(id));
    // The first destroy already removed the id, so the second finds nothing.
    EXPECT_FALSE(registry.destroy(id));
    EXPECT_EQ(registry.find(id), nullptr);
    EXPECT_FALSE(registry.post(id, {4, 5, 6, ""}));
    // A holder of the closed target still reads what was posted before, then stops waiting.
    PostedMessage message;
    // The local shared_ptr keeps the target alive after the registry let go of it. The message
    // posted before destroy() comes out first; the next get() returns false instead of waiting.
    EXPECT_TRUE(target->get(message));
    EXPECT_EQ(message.message, 1u);
    EXPECT_FALSE(target->get(message));
    // A new target never takes the id of the destroyed one while the counter has not wrapped.
    EXPECT_NE(registry.create()->id(), id);
}

TEST(MessageTarget, ReaderWaitingInGetIsWokenByPostAndByClose)
{
    MessageTargetRegistry registry;
    auto target = registry.create();
    std::vector<PostedMessage> received;
    // The reader may start before, between or after the posts, and the outcome is the same:
    // close() comes after both messages are queued, so get() returns them before it returns false.
    std::thread reader([&] {
        PostedMessage message;
        while (target->get(message))
            received.push_back(message);
    });
    registry.post(target->id(), {7, 1, 2, "a"});
    registry.post(target->id(), {8, 3, 4, "b"});
    registry.destroy(target->id());
    reader.join();
    // The vector needs no lock, since it is read only after join() has ended the reader.
    EXPECT_EQ(received, (std::vector<PostedMessage>{{7, 1, 2, "a"}, {8, 3, 4, "b"}}));
}

TEST(MessageTarget, ConcurrentPostersKeepTheirOwnOrder)
{
    MessageTargetRegistry registry;
    auto target = registry.create();
    constexpr std::uint32_t kPosters = 4;
    constexpr std::uint32_t kEach = 2000;
    std::vector<std::thread> posters;
    for (std::uint32_t p = 0; p < kPosters; ++p)
        posters.emplace_back([&, p] {
            // Each message carries its poster's number in message and a running count in wParam,
            // so the reader can check every poster separately.
            for (std::uint32_t i = 0; i < kEach; ++i)
                registry.post(target->id(), {p, i, 0, ""});
        });
    std::vector<std::uint32_t> next(kPosters, 0);
    std::uint32_t total = 0;
    PostedMessage message;
    // The total is tested first: nobody closes this target, so another get() after the 8000th
    // message would wait forever.
    while (total < kPosters * kEach && target->get(message)) {
        ASSERT_LT(message.message, kPosters);
        // next holds the count due from each poster. After 0 and 1 from poster 2, its next message
        // must carry 2, whatever the others sent in between; a lost, repeated or swapped message
        // shows up here.
        EXPECT_EQ(message.wParam, next[message.message]++);
        ++total;
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_EQ(total, kPosters * kEach);
    EXPECT_EQ(target->size(), 0u);
}
