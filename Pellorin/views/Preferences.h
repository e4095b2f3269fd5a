#pragma once

// The monitor's preferences as the Preferences dialog edits them: the failure sound, high
// priority of mail notices and the start at login (an autostart entry of the desktop that
// starts the monitor hidden). Nothing is stored until every check has passed.

#include <string>

struct MonitorPreferenceChoice {
    bool playSound = false;
    bool playDefault = true;
    std::string soundPath;
    bool highPriority = false;
    bool startAtLogin = false;

    // The stored values; the sound is off when it would play a file that is not set.
    static MonitorPreferenceChoice Load();
};

// Why the choice cannot be stored, for the user; empty when it can. A bare file name that the
// settings already hold passes the existence test (it names a sound the player knows).
std::string CheckPreferences(const MonitorPreferenceChoice& choice, const std::string& storedSoundPath);

// Checks the choice against the stored sound and, only when every check passes, stores it:
// the settings, then the autostart entry written or removed. The refusal or the message of
// what failed; empty on success.
std::string SavePreferences(const MonitorPreferenceChoice& choice, const std::string& programPath);

// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart)/varlo-monitor.desktop; empty without
// either variable.
std::string AutostartEntryPath();
// The desktop entry that starts program hidden.
std::string AutostartEntryText(const std::string& programPath);
// An argument of a desktop entry's Exec key, quoted and escaped as the entry's format needs.
std::string QuoteExecArgument(const std::string& argument);
