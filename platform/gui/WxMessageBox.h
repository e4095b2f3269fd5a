#pragma once

// The GUI form of the message-box router: a box with the router's button and icon flags
// shown as a wx message box, its answer given back as the router's answer. Programs and
// components with windows install it (or a handler around it) in their router.

#include <string>

class wxWindow;

namespace platform::gui {

// Shows the box modally over parent (nullptr: over the active window); needs a running wx
// application on its main thread.
int ShowWxMessageBox(const std::string& text, const std::string& caption, unsigned flags, wxWindow* parent = nullptr);

}  // namespace platform::gui
