/*
 * Opens keys and translates between typed values and the raw bytes a key holds. The static
 * functions find the store of a root and pass the work on to StoreKey or to the store. The typed
 * readers fetch type and bytes through queryValue and leave the caller's output alone when they
 * fail; the writers encode their value and hand it to setValue. Each encoding is shared by a
 * reader and a writer, so the two must change together.
 */
#include "Registry.h"

#include "KeyPath.h"
#include "SettingsStore.h"
#include "StoreKey.h"

#include <algorithm>

namespace platform::registry {

using detail::SettingsStore;
using detail::StoreKey;

Status Key::open(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out)
{
    out.reset();
    std::shared_ptr<SettingsStore> store;
    if (Status status = SettingsStore::forRoot(root, store); status != Status::Ok)
        return status;
    // The false before out is the sole difference from the call in create, which passes true
    // there.
    return StoreKey::openAt(store, root, SettingsStore::kRootKey, "", true, path, access, false, out);
}

Status Key::create(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out)
{
    out.reset();
    std::shared_ptr<SettingsStore> store;
    if (Status status = SettingsStore::forRoot(root, store); status != Status::Ok)
        return status;
    return StoreKey::openAt(store, root, SettingsStore::kRootKey, "", true, path, access, true, out);
}

Status Key::deleteTree(Root root, const std::string& path)
{
    // Splitting first means a malformed path is refused before any store is fetched. An empty path
    // is malformed too, so this call cannot be aimed at the root itself.
    std::vector<std::string> names;
    if (!detail::splitKeyPath(path, names))
        return Status::InvalidArgument;
    std::shared_ptr<SettingsStore> store;
    if (Status status = SettingsStore::forRoot(root, store); status != Status::Ok)
        return status;
    return store->removeTree(SettingsStore::kRootKey, names);
}

Status Key::readString(const std::string& name, std::string& out) const
{
    Value value;
    if (Status status = queryValue(name, value); status != Status::Ok)
        return status;
    const auto begin = value.data.begin();
    auto end = value.data.end();
    switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        // Ends the text at its first NUL; without one, find returns end and all bytes are taken.
        end = std::find(begin, end, std::uint8_t{0});
        break;
    case ValueType::MultiString:
        // Drops just the closing NUL and keeps the separators: a, NUL, b, NUL, NUL is returned as
        // a, NUL, b, NUL.
        if (begin != end && *(end - 1) == 0)
            --end;
        break;
    default:
        return Status::WrongType;
    }
    out.assign(begin, end);
    return Status::Ok;
}

Status Key::readDword(const std::string& name, std::uint32_t& out) const
{
    Value value;
    if (Status status = queryValue(name, value); status != Status::Ok)
        return status;
    // The size check also guards the four indexed reads below.
    if (value.type != ValueType::Dword || value.data.size() != 4)
        return Status::WrongType;
    // Low byte first: 78 56 34 12 gives 0x12345678. Each byte is widened before the shift, since a
    // plain byte would become a signed int.
    out = std::uint32_t{value.data[0]} | std::uint32_t{value.data[1]} << 8 | std::uint32_t{value.data[2]} << 16 |
          std::uint32_t{value.data[3]} << 24;
    return Status::Ok;
}

Status Key::readBinary(const std::string& name, std::vector<std::uint8_t>& out) const
{
    Value value;
    if (Status status = queryValue(name, value); status != Status::Ok)
        return status;
    // The type is not checked, so the bytes of any value can be read this way.
    out = std::move(value.data);
    return Status::Ok;
}

Status Key::readMultiString(const std::string& name, std::vector<std::string>& out) const
{
    Value value;
    if (Status status = queryValue(name, value); status != Status::Ok)
        return status;
    if (value.type != ValueType::MultiString)
        return Status::WrongType;
    // Texts each end with NUL; an empty text (the closing NUL) ends the list.
    out.clear();
    auto at = value.data.begin();
    while (at != value.data.end()) {
        const auto stop = std::find(at, value.data.end(), std::uint8_t{0});
        if (stop == at)
            break;
        out.emplace_back(at, stop);
        // A last text without its NUL is still taken, and the step past the end is avoided.
        at = stop == value.data.end() ? stop : stop + 1;
    }
    return Status::Ok;
}

Status Key::writeString(const std::string& name, const std::string& text, ValueType type)
{
    if (type != ValueType::String && type != ValueType::ExpandString)
        return Status::InvalidArgument;
    std::string stored = text;
    // Added before size() is taken, so the NUL is stored too: "ab" takes three bytes.
    stored.push_back('\0');
    return setValue(name, type, stored.data(), stored.size());
}

Status Key::writeDword(const std::string& name, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return setValue(name, ValueType::Dword, bytes, sizeof bytes);
}

Status Key::writeBinary(const std::string& name, const void* data, std::size_t size)
{
    return setValue(name, ValueType::Binary, data, size);
}

Status Key::writeMultiString(const std::string& name, const std::vector<std::string>& texts)
{
    std::string stored;
    for (const auto& text : texts) {
        // An empty text would end the list on reading and an inner NUL would split one text in
        // two, so either refuses the whole list before anything is stored.
        if (text.empty() || text.find('\0') != std::string::npos)
            return Status::InvalidArgument;
        stored += text;
        stored.push_back('\0');
    }
    // An empty list becomes a single NUL, which readMultiString turns back into an empty list.
    stored.push_back('\0');
    return setValue(name, ValueType::MultiString, stored.data(), stored.size());
}

}  // namespace platform::registry
