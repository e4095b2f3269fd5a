/*
 * Exercises mailslots and message windows over real sockets, with the reader and writer in one
 * process, in two threads or in separate processes. Ownership is the recurring theme: a name is
 * taken while its receiver lives, free once the receiver is destroyed, and can be taken over when
 * the owner died and left its socket file. Child processes report the outcome of their own attempt
 * through the exit code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <thread>
#include <unistd.h>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "ipc/LocalNames.h"
#include "ipc/Mailslot.h"
#include "ipc/MessageWindow.h"

using namespace platform::ipc;

namespace {

const std::string kSlot = "\\\\.\\mailslot\\runtime\\testslot";

}  // namespace

// Creates the mailslot and reports through its exit code: 0 created, 1 refused, 2 failed.
// With "die" it then dies without cleaning up, leaving its socket file behind.
VARLO_TEST_CHILD(create_mailslot)
{
    std::unique_ptr<DatagramReceiver> slot;
    const IpcStatus status = createMailslot(kSlot, slot);
    // SIGKILL ends the process at once, so no destructor gets to remove the socket file.
    if (status == IpcStatus::Ok && !args.empty() && args[0] == "die")
        kill(getpid(), SIGKILL);
    return status == IpcStatus::Ok ? 0 : status == IpcStatus::AlreadyExists ? 1 : 2;
}

TEST(Mailslot, MessagesArriveWholeAndInOrder)
{
    testsupport::IsolatedEnvironment env;
    std::unique_ptr<DatagramReceiver> slot;
    ASSERT_EQ(createMailslot(kSlot, slot), IpcStatus::Ok);

    // The explicit length of 6 keeps the bytes after the embedded null, which would otherwise end
    // the string.
    const std::string binary("a\0b\r\n\xff", 6);
    const std::string large(60000, 'x');
    ASSERT_TRUE(writeMailslot("\\\\*\\mailslot\\runtime\\testslot", binary.data(), binary.size()));
    // An empty message still counts as one: the second read must return Message with no bytes, not
    // a timeout.
    ASSERT_TRUE(writeMailslot(kSlot, "", 0));
    ASSERT_TRUE(writeMailslot(kSlot, large.data(), large.size()));
    std::string message;
    ASSERT_EQ(slot->read(message, nullptr, 1000), ReadResult::Message);
    EXPECT_EQ(message, binary);
    ASSERT_EQ(slot->read(message, nullptr, 1000), ReadResult::Message);
    EXPECT_EQ(message, "");
    ASSERT_EQ(slot->read(message, nullptr, 1000), ReadResult::Message);
    EXPECT_EQ(message, large);
    // Three writes gave three reads; a fourth message would mean that one had been split.
    EXPECT_EQ(slot->read(message, nullptr, 0), ReadResult::TimedOut);
}

TEST(Mailslot, WriteWithoutOwnerFails)
{
    testsupport::IsolatedEnvironment env;
    EXPECT_FALSE(writeMailslot(kSlot, "x", 1));
    {
        // The inner scope destroys the receiver, so the second write meets a name that had an
        // owner before.
        std::unique_ptr<DatagramReceiver> slot;
        ASSERT_EQ(createMailslot(kSlot, slot), IpcStatus::Ok);
    }
    EXPECT_FALSE(writeMailslot(kSlot, "x", 1));
}

TEST(Mailslot, ReadEndsWhenStopEventIsSignalled)
{
    testsupport::IsolatedEnvironment env;
    std::unique_ptr<DatagramReceiver> slot;
    ASSERT_EQ(createMailslot(kSlot, slot), IpcStatus::Ok);
    // An auto-reset event stays set until a wait takes it, so the read ends whether the stopper
    // runs before or during it.
    Event stop(EventReset::Auto);
    std::thread stopper([&] { stop.set(); });
    std::string message;
    EXPECT_EQ(slot->read(message, &stop, kWaitInfinite), ReadResult::Stopped);
    stopper.join();
}

TEST(Mailslot, WriterWaitsForRoomWhenTheQueueIsFull)
{
    testsupport::IsolatedEnvironment env;
    std::unique_ptr<DatagramReceiver> slot;
    ASSERT_EQ(createMailslot(kSlot, slot), IpcStatus::Ok);
    constexpr int kCount = 300;
    // Writing from a second thread lets the reader drain the queue meanwhile. A writer that finds
    // it full waits up to kMailslotWriteWaitMs for room; a message dropped or overtaken would
    // break the number sequence checked below.
    std::thread writer([] {
        for (int i = 0; i < kCount; ++i) {
            const std::string text = std::to_string(i);
            EXPECT_TRUE(writeMailslot(kSlot, text.data(), text.size()));
        }
    });
    std::string message;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(slot->read(message, nullptr, 10000), ReadResult::Message);
        EXPECT_EQ(message, std::to_string(i));
    }
    writer.join();
}

TEST(Mailslot, SecondCreatorIsRefusedWhileTheFirstLives)
{
    testsupport::IsolatedEnvironment env;
    {
        std::unique_ptr<DatagramReceiver> first;
        ASSERT_EQ(createMailslot(kSlot, first), IpcStatus::Ok);
        std::unique_ptr<DatagramReceiver> second;
        // Another server part and other letter case still lead to the same socket path, so this is
        // the same slot.
        EXPECT_EQ(createMailslot("\\\\*\\MAILSLOT\\runtime\\TestSlot", second), IpcStatus::AlreadyExists);
        EXPECT_EQ(second, nullptr);
        // Exit code 1 is the child's AlreadyExists: the refusal holds across processes too.
        EXPECT_EQ(testsupport::runChild("create_mailslot"), 1);
        // The refused attempts must not have taken the socket away from the first owner.
        ASSERT_TRUE(writeMailslot(kSlot, "still here", 10));
        std::string message;
        ASSERT_EQ(first->read(message, nullptr, 1000), ReadResult::Message);
        EXPECT_EQ(message, "still here");
    }
    // The first receiver is gone with its scope, so the same child now succeeds.
    EXPECT_EQ(testsupport::runChild("create_mailslot"), 0);
}

TEST(Mailslot, StaleSocketOfDeadOwnerIsReplaced)
{
    testsupport::IsolatedEnvironment env;
    // A child killed by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(testsupport::runChild("create_mailslot", {"die"}), 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(mailslotSocketPath(kSlot)));
    // The file is still there but nobody listens on it, so its existence alone must not count as
    // an owner.
    EXPECT_FALSE(writeMailslot(kSlot, "x", 1));

    std::unique_ptr<DatagramReceiver> slot;
    // Creation has to replace the leftover file; the write and read that follow show that the new
    // socket really works.
    ASSERT_EQ(createMailslot(kSlot, slot), IpcStatus::Ok);
    ASSERT_TRUE(writeMailslot(kSlot, "fresh", 5));
    std::string message;
    ASSERT_EQ(slot->read(message, nullptr, 1000), ReadResult::Message);
    EXPECT_EQ(message, "fresh");
}

TEST(MessageWindow, FoundByTitleAndReceivesBlocks)
{
    testsupport::IsolatedEnvironment env;
    EXPECT_EQ(findWindow("CVR Manager"), "");
    // An empty handle is accepted and makes the send fail, so a caller may pass the result of
    // findWindow() on unchecked.
    EXPECT_FALSE(sendCopyData(findWindow("CVR Manager"), "x", 1));
    std::unique_ptr<DatagramReceiver> window;
    ASSERT_EQ(createMessageWindow("CVR Manager", window), IpcStatus::Ok);
    const WindowHandle handle = findWindow("cvr manager");
    ASSERT_NE(handle, "");
    // A block of nothing but null bytes arrives in full only if its size, not a terminator, sets
    // the length.
    const std::string block(4096, '\0');
    ASSERT_TRUE(sendCopyData(handle, block.data(), block.size()));
    std::string message;
    ASSERT_EQ(window->read(message, nullptr, 1000), ReadResult::Message);
    EXPECT_EQ(message, block);
    window.reset();
    // The handle is just a path and outlives the window; sending through it then fails.
    EXPECT_FALSE(sendCopyData(handle, "x", 1));
}
