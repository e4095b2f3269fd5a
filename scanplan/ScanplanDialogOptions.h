#pragma once

// The sheet dialog's own setting in the user's settings store: "tips" (a Dword, 1 when the
// tips pane is shown, 0 when it is folded away) under the dialog-options key, which the
// caller shares for its own "Show at startup" value.

#include <string>

inline constexpr const char* kScanplanDialogOptionsKey =
    "software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Scan Parameters Dialog Options";

// Missing or unreadable means shown.
bool ReadTipsShown();
// False when the store refused the value (the dialog keeps its choice for this time).
bool WriteTipsShown(bool shown);
