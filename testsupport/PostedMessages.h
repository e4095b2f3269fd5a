#pragma once

// What tests read of a message target: the messages posted to it. Header-only: the test
// executables that use it reach the ipc layer through the library they test.

#include "ipc/MessageTarget.h"

#include <vector>

namespace testsupport {

// Takes every message waiting at the target, oldest first; the target is empty after.
inline std::vector<platform::ipc::PostedMessage> TakePostedMessages(platform::ipc::MessageTarget& target)
{
    std::vector<platform::ipc::PostedMessage> messages;
    platform::ipc::PostedMessage message;
    while (target.peek(message))
        messages.push_back(message);
    return messages;
}

}  // namespace testsupport
