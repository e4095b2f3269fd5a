/*
 * Keeps string lists, one number and a font face under the product's key of the current user.
 * Paths for all of them come from profilePath; the lists add a key name chosen by type number. A
 * list is stored as a count plus numbered items, and saving and loading must agree on that layout.
 */
#include "SettingsHelpers.h"

#include "registry/Registry.h"

#include <cstdlib>
#include <memory>

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

constexpr const char* kProfile = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0";

// Null marks an unknown type, such as 3. Callers check for it before listKeyPath, which would
// otherwise append a null pointer to a string.
const char* listKeyName(int type)
{
    switch (type) {
    case kNetDataMappings:
        return "net_data_mappings";
    case kNetDataMacroPaths:
        return "net_data_macropaths";
    case kExcludePaths:
        return "exclude_paths";
    case kServers:
        return "servers";
    default:
        return nullptr;
    }
}

// Drops backslashes at both ends of the subkey, so "\Font\" and "Font" give the same path, and an
// empty subkey gives the profile key itself.
std::string profilePath(const std::string& subkey)
{
    std::string path = kProfile;
    std::size_t start = 0;
    while (start < subkey.size() && subkey[start] == '\\') {
        ++start;
    }
    if (start < subkey.size()) {
        path += '\\';
        path.append(subkey, start, std::string::npos);
    }
    while (path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

std::string listKeyPath(const std::string& subkey, int type)
{
    return profilePath(subkey) + '\\' + listKeyName(type);
}

}  // namespace

bool SaveStringListToRegistry(const std::string& subkey, int type, const std::vector<std::string>& list)
{
    if (!listKeyName(type)) {
        return false;
    }
    const std::string path = listKeyPath(subkey, type);
    // The old key goes first so that no stale items remain: saving two items over five leaves "0"
    // and "1" without the former "2" to "4".
    Key::deleteTree(Root::CurrentUser, path);
    std::unique_ptr<Key> key;
    if (Key::create(Root::CurrentUser, path, Access::ReadWrite, key) != Status::Ok) {
        return false;
    }
    bool written = key->writeString("number", std::to_string(list.size())) == Status::Ok;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The write stands left of && so that it still happens after an earlier item failed; one
        // failure makes the result false.
        written = key->writeString(std::to_string(i), list[i]) == Status::Ok && written;
    }
    return written;
}

void LoadStringListFromRegistry(const std::string& subkey, int type, std::vector<std::string>& list)
{
    list.clear();
    if (!listKeyName(type)) {
        return;
    }
    std::unique_ptr<Key> key;
    if (Key::open(Root::CurrentUser, listKeyPath(subkey, type), Access::Read, key) != Status::Ok) {
        return;
    }
    std::string number;
    if (key->readString("number", number) != Status::Ok) {
        return;
    }
    // Text that is no number gives 0 and so an empty list.
    const long count = std::strtol(number.c_str(), nullptr, 10);
    for (long i = 0; i < count; ++i) {
        std::string item;
        // Items that are missing or empty are skipped, so a later item can land at a lower index
        // than the one it is stored under.
        if (key->readString(std::to_string(i), item) == Status::Ok && !item.empty()) {
            list.push_back(std::move(item));
        }
    }
}

std::uint32_t ReadParseWordDocsSetting()
{
    std::unique_ptr<Key> key;
    std::uint32_t value = 0;
    if (Key::open(Root::CurrentUser, profilePath("settings"), Access::Read, key) != Status::Ok ||
        key->readDword("ParseWordDocs", value) != Status::Ok) {
        return 0;
    }
    return value;
}

void CreateSettingsFont(FontRequest& font, int height)
{
    // Clears what an earlier use left in font, so a missing key does not keep an old face name.
    font = FontRequest{};
    std::unique_ptr<Key> key;
    if (Key::open(Root::CurrentUser, profilePath("Font"), Access::Read, key) == Status::Ok) {
        key->readString("", font.faceName);
    }
    font.height = height;
    font.weight = FW_DONTCARE;
}

void CreateGuiFont(FontRequest& font, int height, bool bold)
{
    font = FontRequest{};
    font.height = height;
    font.weight = bold ? FW_BOLD : FW_DONTCARE;
}
