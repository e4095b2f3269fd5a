#pragma once

// Windows of other programs that receive data blocks (the logger window, a trace manager's
// window) are reached by title: the window owner receives each block as one datagram on a
// socket named after its title.

#include <cstddef>
#include <memory>
#include <string>

#include "DatagramReceiver.h"

namespace platform::ipc {

// How long a sender waits for a busy window to take the block.
constexpr int kWindowSendWaitMs = 5000;

// A handle to a found window: the socket path of its title; empty when there is none.
using WindowHandle = std::string;

// The receiving side, created by the program that owns the window.
IpcStatus createMessageWindow(const std::string& title, std::unique_ptr<DatagramReceiver>& out);

// The window of that title (titles compare without regard to case), or an empty handle.
WindowHandle findWindow(const std::string& title);

// Sends one data block to the window and waits until it is taken; false when the window
// is gone or does not take it in time.
bool sendCopyData(const WindowHandle& window, const void* data, std::size_t size);

}  // namespace platform::ipc
