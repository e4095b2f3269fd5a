/*
 * Loads, checks and stores the monitor's preferences, which live in two places: profile settings
 * and a desktop autostart file. SavePreferences first runs CheckPreferences, then writes the
 * settings, and touches the autostart file last. The existence of that file is itself the
 * start-at-login setting, so Load looks for it instead of reading a stored flag.
 */
#include "Preferences.h"

#include "MonitorSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

MonitorPreferenceChoice MonitorPreferenceChoice::Load()
{
    MonitorPreferenceChoice choice;
    choice.playSound = MonitorProfileInt(kMonitorSettingsSection, "PlaySound", 1) != 0;
    choice.playDefault = MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", 1) != 0;
    choice.soundPath = MonitorProfileString(kMonitorSettingsSection, "FailureSound", "");
    choice.highPriority = MonitorProfileInt(kMailPrefsSection, "SendHighPriority", 0) != 0;
    if (choice.soundPath.empty() && !choice.playDefault)
        choice.playSound = false;
    const std::string entry = AutostartEntryPath();
    std::error_code error;
    choice.startAtLogin = !entry.empty() && fs::exists(entry, error);
    return choice;
}

std::string CheckPreferences(const MonitorPreferenceChoice& choice, const std::string& storedSoundPath)
{
    // The path matters only when a chosen file will be played, so a bad path does not block saving
    // with the sound off or the default sound on.
    if (!choice.playSound || choice.playDefault)
        return {};
    const std::string& path = choice.soundPath;
    if (path.empty())
        return "Please enter a sound file location";
    // The name must be unchanged and the stored one must have no slash. A stored "ding.wav" typed
    // again skips the file test, but still has to pass the ending test below.
    const bool registeredName = storedSoundPath.find('/') == std::string::npos && path == storedSoundPath;
    std::error_code error;
    if (!registeredName && !fs::is_regular_file(path, error))
        return "The sound file you specified does not exist. Please enter a valid name";
    // A path shorter than four characters is compared whole, which keeps substr from starting
    // before the text.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending != ".wav")
        return "Please select a file with \".wav\" extension";
    return {};
}

std::string SavePreferences(const MonitorPreferenceChoice& choice, const std::string& programPath)
{
    const std::string refusal =
        CheckPreferences(choice, MonitorProfileString(kMonitorSettingsSection, "FailureSound", ""));
    if (!refusal.empty())
        return refusal;
    // The chain stops at the first write that fails; values written before it stay stored.
    bool stored = WriteMonitorProfileInt(kMailPrefsSection, "SendHighPriority", choice.highPriority) &&
                  WriteMonitorProfileInt(kMonitorSettingsSection, "PlaySound", choice.playSound) &&
                  WriteMonitorProfileInt(kMonitorSettingsSection, "PlayDefault", choice.playDefault);
    // The path is written only when it is in use, so switching to the default sound keeps the
    // earlier file name in the settings.
    if (stored && choice.playSound && !choice.playDefault)
        stored = WriteMonitorProfileString(kMonitorSettingsSection, "FailureSound", choice.soundPath);
    if (!stored)
        return "Unable to store the preferences";

    const std::string entry = AutostartEntryPath();
    if (entry.empty())
        return choice.startAtLogin ? "Unable to create the start-up entry: no configuration folder" : std::string();
    std::error_code error;
    if (!choice.startAtLogin) {
        // Removing a file that does not exist sets no error, so switching off an entry that was
        // never there succeeds.
        fs::remove(entry, error);
        return error ? "Unable to remove the start-up entry " + entry + ": " + error.message() : std::string();
    }
    // An entry that is already there is left as it is, including its program path.
    if (fs::exists(entry, error))
        return {};
    fs::create_directories(fs::path(entry).parent_path(), error);
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out << AutostartEntryText(programPath);
    // Closing flushes the text, so the test after it also catches a failed write. A folder that
    // could not be created shows up here too, because the file then fails to open.
    out.close();
    if (!out)
        return "Unable to create the start-up entry " + entry;
    return {};
}

std::string AutostartEntryPath()
{
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        return {};
    return (config / "autostart" / "varlo-monitor.desktop").string();
}

std::string QuoteExecArgument(const std::string& argument)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the value's own escaping then
    // doubles every backslash. '%' would start a field code and is written "%%".
    std::string quoted = "\"";
    for (char c : argument) {
        // The file holds two backslashes before these characters: a$b is written as "a\\$b". One
        // level is removed when the value is read, the other when the quoted argument is parsed. A
        // backslash itself therefore needs four.
        if (c == '"' || c == '`' || c == '$')
            quoted += std::string("\\\\") + c;
        else if (c == '\\')
            quoted += "\\\\\\\\";
        else if (c == '%')
            quoted += "%%";
        else if (c == '\n')
            quoted += "\\n";
        else
            quoted += c;
    }
    return quoted + '"';
}

std::string AutostartEntryText(const std::string& programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=VARLO Pellorin\n"
           "Comment=Runs the scheduled site checks\n"
           "Exec=" +
           QuoteExecArgument(programPath) +
           " -hide\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}
