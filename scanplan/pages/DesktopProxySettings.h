#pragma once

// The proxy settings of the user's desktop, which the "Proxy" page copies into the scan
// parameters: GNOME's proxy settings (the gsettings schema "org.gnome.system.proxy") when
// they name a manual proxy, else the environment's http_proxy / https_proxy / no_proxy (or
// their upper-case forms), else GNOME's settings when they are present at all (mode "none":
// no proxy; mode "auto": a configuration script, which cannot be copied).

#include <functional>
#include <optional>
#include <string>

struct SProxyValues {
    std::string address;     // host or host:port
    std::string exceptions;  // entries separated by ";"
};

class CDesktopProxySettings {
public:
    enum Source : int { kNone = -1, kGnome = 0, kEnvironment = 1 };

    // An environment variable's value, or nothing when it is not set.
    using EnvironmentReader = std::function<std::optional<std::string>(const std::string& name)>;
    // The printed value of a gsettings key ("'manual'", "8080", "['localhost']"), or nothing
    // when the schema or the key is unknown.
    using SettingsReader = std::function<std::optional<std::string>(const std::string& schema, const std::string& key)>;

    // Reads the process environment and runs the gsettings program.
    CDesktopProxySettings();
    CDesktopProxySettings(EnvironmentReader environment, SettingsReader settings);

    // Where the settings come from, and its name as the page shows it ("Default Browser"
    // when there is none).
    Source Detect() const;
    static std::string NameOf(Source source);

    // The proxy of that source; nothing when it names none that can be copied.
    std::optional<SProxyValues> Read(Source source) const;

    // The parts of gsettings' printed values and of proxy URLs, for the tests.
    static std::string UnquoteSetting(const std::string& printed);
    static std::string JoinSettingList(const std::string& printed);
    static std::string AddressOfProxyUrl(const std::string& url);
    static std::string JoinNoProxy(const std::string& list);

private:
    std::optional<std::string> environment(const char* lower, const char* upper) const;
    std::optional<SProxyValues> readGnome() const;
    std::optional<SProxyValues> readEnvironment() const;

    EnvironmentReader m_environment;
    SettingsReader m_settings;
};
