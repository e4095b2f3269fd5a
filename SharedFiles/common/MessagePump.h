#pragma once

// Letting a user interface breathe during a long loop. Non-GUI code has no message queue: a
// GUI program installs a handler that handles its waiting messages and idle work.

#include <functional>

using MessagePumpHandler = std::function<void()>;

// Installs a handler (an empty one restores the default); returns the previous one.
MessagePumpHandler SetMessagePumpHandler(MessagePumpHandler handler);

// Runs the installed handler once, if any; returns 0.
int PumpMessages();
