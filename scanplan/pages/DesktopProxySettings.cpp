#include "DesktopProxySettings.h"

#include "ProgramOutput.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

std::optional<std::string> gsettingsProgram(const std::string& schema, const std::string& key)
{
    std::string output;
    if (!ReadProgramOutput("gsettings", {"get", schema, key}, output, std::chrono::seconds(5)))
        return std::nullopt;
    return trimmed(output);
}

}  // namespace

CDesktopProxySettings::CDesktopProxySettings() : CDesktopProxySettings(processEnvironment, gsettingsProgram) {}

CDesktopProxySettings::CDesktopProxySettings(EnvironmentReader environment, SettingsReader settings)
    : m_environment(std::move(environment)), m_settings(std::move(settings))
{
}

std::string CDesktopProxySettings::UnquoteSetting(const std::string& printed)
{
    std::string text = trimmed(printed);
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// A printed string array, "['localhost', '127.0.0.0/8']" (or "@as []"), as "localhost;127.0.0.0/8".
std::string CDesktopProxySettings::JoinSettingList(const std::string& printed)
{
    std::string joined;
    std::size_t at = 0;
    while ((at = printed.find_first_of("'\"", at)) != std::string::npos) {
        const char quote = printed[at];
        const std::size_t end = printed.find(quote, at + 1);
        if (end == std::string::npos)
            break;
        const std::string item = printed.substr(at + 1, end - at - 1);
        if (!item.empty())
            joined += (joined.empty() ? "" : ";") + item;
        at = end + 1;
    }
    return joined;
}

// "http://user:secret@proxy.example:3128/" gives "proxy.example:3128": the scheme, the
// credentials and any path are left out.
std::string CDesktopProxySettings::AddressOfProxyUrl(const std::string& url)
{
    std::string address = trimmed(url);
    if (const auto scheme = address.find("://"); scheme != std::string::npos)
        address.erase(0, scheme + 3);
    if (const auto path = address.find('/'); path != std::string::npos)
        address.erase(path);
    if (const auto credentials = address.rfind('@'); credentials != std::string::npos)
        address.erase(0, credentials + 1);
    return address;
}

std::string CDesktopProxySettings::JoinNoProxy(const std::string& list)
{
    std::string joined;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string item = trimmed(list.substr(start, end - start));
        if (!item.empty())
            joined += (joined.empty() ? "" : ";") + item;
        start = end + 1;
    }
    return joined;
}

std::optional<std::string> CDesktopProxySettings::environment(const char* lower, const char* upper) const
{
    for (const char* name : {lower, upper})
        if (auto value = m_environment(name); value && !trimmed(*value).empty())
            return value;
    return std::nullopt;
}

CDesktopProxySettings::Source CDesktopProxySettings::Detect() const
{
    const std::optional<std::string> mode = m_settings(kProxySchema, "mode");
    if (mode && UnquoteSetting(*mode) == "manual")
        return kGnome;
    if (environment("http_proxy", "HTTP_PROXY") || environment("https_proxy", "HTTPS_PROXY"))
        return kEnvironment;
    return mode ? kGnome : kNone;
}

std::string CDesktopProxySettings::NameOf(Source source)
{
    switch (source) {
    case kGnome: return "GNOME Desktop";
    case kEnvironment: return "Environment";
    default: return "Default Browser";
    }
}

std::optional<SProxyValues> CDesktopProxySettings::Read(Source source) const
{
    switch (source) {
    case kGnome: return readGnome();
    case kEnvironment: return readEnvironment();
    default: return std::nullopt;
    }
}

std::optional<SProxyValues> CDesktopProxySettings::readGnome() const
{
    const std::optional<std::string> mode = m_settings(kProxySchema, "mode");
    if (!mode)
        return std::nullopt;
    const std::string modeText = UnquoteSetting(*mode);
    if (modeText == "none")
        return SProxyValues{};
    if (modeText != "manual")
        return std::nullopt;
    // The HTTP proxy, or the HTTPS one when no HTTP proxy is set.
    for (const char* schema : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
        const std::string host = UnquoteSetting(m_settings(schema, "host").value_or(""));
        if (host.empty())
            continue;
        SProxyValues values{host, JoinSettingList(m_settings(kProxySchema, "ignore-hosts").value_or(""))};
        const int port = std::atoi(trimmed(m_settings(schema, "port").value_or("0")).c_str());
        if (port != 0)
            values.address += ":" + std::to_string(port);
        return values;
    }
    return std::nullopt;
}

std::optional<SProxyValues> CDesktopProxySettings::readEnvironment() const
{
    std::optional<std::string> url = environment("http_proxy", "HTTP_PROXY");
    if (!url)
        url = environment("https_proxy", "HTTPS_PROXY");
    if (!url)
        return std::nullopt;
    const std::string address = AddressOfProxyUrl(*url);
    if (address.empty())
        return std::nullopt;
    return SProxyValues{address, JoinNoProxy(environment("no_proxy", "NO_PROXY").value_or(""))};
}
