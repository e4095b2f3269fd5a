#pragma once

// Mailslots: one-way message channels by name ("\\.\mailslot\runtime\crandle"). The owner
// reads whole messages; any process of the user may write to it. Names reach the local
// machine only ("\\*\..." and "\\.\..." are the same slot).

#include <cstddef>
#include <memory>
#include <string>

#include "DatagramReceiver.h"

namespace platform::ipc {

// How long a writer waits for room when the owner's queue is full before it drops the
// message.
constexpr int kMailslotWriteWaitMs = 1000;

// Creates the mailslot; AlreadyExists while another live owner holds that name.
IpcStatus createMailslot(const std::string& name, std::unique_ptr<DatagramReceiver>& out);

// Writes one message; false when no owner is there (the message is then lost).
bool writeMailslot(const std::string& name, const void* data, std::size_t size);

}  // namespace platform::ipc
