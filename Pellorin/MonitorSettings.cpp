/*
 * Reads and writes the monitor's profile values under the current user's root, opening the
 * section's key anew on each call. Readers turn any failure into the caller's default or an empty
 * list, while writers report it as false.
 */
#include "MonitorSettings.h"

#include "registry/Registry.h"

#include <memory>

using namespace platform::registry;

namespace {

std::string sectionKey(const char* section)
{
    // The section "MailPrefs" gives the profile key followed by "\MailPrefs".
    return std::string(kMonitorProfileKey) + "\\" + section;
}

}  // namespace

int MonitorProfileInt(const char* section, const char* name, int defaultValue)
{
    std::unique_ptr<Key> key;
    std::uint32_t value = 0;
    // The value is read only after a successful open, since key is not usable otherwise.
    if (Key::open(Root::CurrentUser, sectionKey(section), Access::Read, key) == Status::Ok &&
        key->readDword(name, value) == Status::Ok)
        return static_cast<int>(value);
    return defaultValue;
}

std::string MonitorProfileString(const char* section, const char* name, const std::string& defaultValue)
{
    std::unique_ptr<Key> key;
    std::string value;
    if (Key::open(Root::CurrentUser, sectionKey(section), Access::Read, key) == Status::Ok &&
        key->readString(name, value) == Status::Ok)
        return value;
    return defaultValue;
}

std::vector<std::string> MonitorProfileStrings(const char* section, const char* name)
{
    std::unique_ptr<Key> key;
    std::vector<std::string> values;
    if (Key::open(Root::CurrentUser, sectionKey(section), Access::Read, key) != Status::Ok ||
        key->readMultiString(name, values) != Status::Ok)
        values.clear();
    return values;
}

bool WriteMonitorProfileInt(const char* section, const char* name, int value)
{
    std::unique_ptr<Key> key;
    // Creates the key instead of just opening it, so that a first write works when the section
    // does not exist yet.
    return Key::create(Root::CurrentUser, sectionKey(section), Access::ReadWrite, key) == Status::Ok &&
           key->writeDword(name, static_cast<std::uint32_t>(value)) == Status::Ok;
}

bool WriteMonitorProfileString(const char* section, const char* name, const std::string& value)
{
    std::unique_ptr<Key> key;
    return Key::create(Root::CurrentUser, sectionKey(section), Access::ReadWrite, key) == Status::Ok &&
           key->writeString(name, value) == Status::Ok;
}

bool WriteMonitorProfileStrings(const char* section, const char* name, const std::vector<std::string>& values)
{
    std::unique_ptr<Key> key;
    return Key::create(Root::CurrentUser, sectionKey(section), Access::ReadWrite, key) == Status::Ok &&
           key->writeMultiString(name, values) == Status::Ok;
}
