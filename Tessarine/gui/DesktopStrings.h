#pragma once

// Texts of the desktop program by number (the string table of platform/framework), and the
// names it shows.

#include <string>

enum DesktopString : unsigned {
    IDS_IDLE_STATUS = 8,          // the status text while nothing runs
    IDS_NO_SITE_MAP = 41,         // the file tree's root before a site map exists
    IDS_BUSY_REFUSE_CLOSE = 59142,
};

inline constexpr const char* kProductName = "VARLO Tessarine";
inline constexpr const char* kProgramFileName = "varlo-desktop";
// The profile root of the desktop program's settings (sections below it).
inline constexpr const char* kProfileKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0";
// The maker's addresses of the about box and the Help menu; "Settings" / "WebPage" overrides
// the web address.
inline constexpr const char* kMakerWebAddress = "https://www.varlo.example/";
inline constexpr const char* kMakerMailAddress = "mailto:support@varlo.example";

// Registers the table once; later calls do nothing.
void RegisterDesktopStrings();
// The text of a number ("" when it has none).
std::string DesktopText(unsigned id);
