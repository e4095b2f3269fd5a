#pragma once

// The monitor's profile in the user's settings store: the sections (MonitorSettings,
// MailPrefs) are keys below "Software\Varlo Software Inc.\VARLO Tessarine\6.0", the profile it
// shares with the desktop program. Values are read on every call, so a change takes effect at
// the next use.
//
// Besides the profile's own values the monitor reads these, each with a default:
//   MonitorSettings\LogTool       the log tool's program ("pimbrel", looked up on PATH)
//   MonitorSettings\SoundPlayer   the program that plays a WAV file ("aplay")
//   MonitorSettings\FailureSound  the WAV file of the failure sound (empty: the terminal bell)
//   MailPrefs\LocalMailer         the local mail program ("/usr/sbin/sendmail")
//   MailPrefs\SmtpReplyTimeout    seconds to wait for one reply of an SMTP server (30)
//   MonitorSettings\DialupConnectCommand, DialupDisconnectCommand, DialupTimeLimit: the
//                                 dial-up connection's commands and limit (Dialup.h)
//   MailPrefs\SmtpTestTimeout     seconds the event sheet waits for a new SMTP server to greet (10)
//   MonitorSettings\ScanStartTimeLimit  seconds an engine run may hold no scan before it ends as
//                                 not completed (300)

#include <string>
#include <vector>

inline constexpr const char* kMonitorProfileKey = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0";
inline constexpr const char* kMonitorSettingsSection = "MonitorSettings";
inline constexpr const char* kMailPrefsSection = "MailPrefs";

int MonitorProfileInt(const char* section, const char* name, int defaultValue);
std::string MonitorProfileString(const char* section, const char* name, const std::string& defaultValue);
// A multi-string value (an argument vector); empty when it is missing or of another type.
std::vector<std::string> MonitorProfileStrings(const char* section, const char* name);
// Writes a value; false when the store cannot be written.
bool WriteMonitorProfileInt(const char* section, const char* name, int value);
bool WriteMonitorProfileString(const char* section, const char* name, const std::string& value);
bool WriteMonitorProfileStrings(const char* section, const char* name, const std::vector<std::string>& values);
