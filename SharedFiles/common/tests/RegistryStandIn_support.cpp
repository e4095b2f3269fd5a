// An in-memory settings store for these tests until the store itself is in the build. Its
// definitions are weak, so the real store replaces them as soon as it is linked in. Each
// settings folder (VARLO_SETTINGS_DIR, set by testsupport::IsolatedEnvironment) gets a store
// of its own.

#include "registry/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#define STAND_IN __attribute__((weak))

namespace platform::registry {
namespace {

// Makes key paths and value names compare without regard to case. The cast to unsigned char is
// needed because std::tolower is undefined for negative values, which a plain char can hold.
std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keys lie in one flat map, with no links between parent and child; a tree exists only through
// shared path prefixes. The lock guards the whole map, and the functions that touch it take the
// lock themselves. The value name is kept a second time inside the pair to preserve its original
// spelling.
struct Store {
    std::mutex lock;
    // (settings folder, root, lower-cased key path) -> lower-cased value name -> (name, value)
    std::map<std::tuple<std::string, Root, std::string>, std::map<std::string, std::pair<std::string, Value>>> keys;
};

// Built on first use, so it is ready even if another static object needs it during start-up.
Store& store()
{
    static Store instance;
    return instance;
}

// The folder is read from the environment on each call, not remembered by a key. A key object used
// after the variable changes therefore looks in the new folder's store. An unset variable counts
// as an empty folder name.
std::tuple<std::string, Root, std::string> address(Root root, const std::string& path)
{
    const char* folder = std::getenv("VARLO_SETTINGS_DIR");
    return {folder ? folder : "", root, lowered(path)};
}

// Holds only an address and the granted access, never the values. Each query looks the key up
// again, so an object that outlives its deleted key gets NotFound instead of touching freed data.
class StandInKey : public Key {
public:
    StandInKey(Root root, std::string path, Access access) : m_root(root), m_path(std::move(path)), m_access(access) {}
    Root root() const override { return m_root; }
    const std::string& path() const override { return m_path; }
    Access access() const override { return m_access; }

    Status openSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) const override
    {
        // Key::open takes the store's lock itself, and std::mutex is not recursive, so the lock
        // must not be held here. The same goes for the two methods below.
        return Key::open(m_root, m_path + "\\" + name, access, out);
    }
    Status createSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) override
    {
        return Key::create(m_root, m_path + "\\" + name, access, out);
    }
    Status deleteSubKeyTree(const std::string& name) override { return Key::deleteTree(m_root, m_path + "\\" + name); }

    Status queryValue(const std::string& name, Value& out) const override
    {
        std::lock_guard guard(store().lock);
        auto key = store().keys.find(address(m_root, m_path));
        if (key == store().keys.end())
            return Status::NotFound;
        auto value = key->second.find(lowered(name));
        if (value == key->second.end())
            return Status::NotFound;
        // Copied while the lock is held, so the caller's value stays valid whatever happens to the
        // store later.
        out = value->second.second;
        return Status::Ok;
    }
    Status setValue(const std::string& name, ValueType type, const void* data, std::size_t size) override
    {
        if (m_access != Access::ReadWrite)
            return Status::AccessDenied;
        std::lock_guard guard(store().lock);
        auto key = store().keys.find(address(m_root, m_path));
        if (key == store().keys.end())
            return Status::NotFound;
        Value value{type, std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                                    static_cast<const std::uint8_t*>(data) + size)};
        // Replaces name, type and data together: writing "window" after "Window" leaves one entry
        // with the newer spelling.
        key->second[lowered(name)] = {name, std::move(value)};
        return Status::Ok;
    }
    Status deleteValue(const std::string& name) override
    {
        std::lock_guard guard(store().lock);
        auto key = store().keys.find(address(m_root, m_path));
        // The test for end() must come first, since the erase goes through the iterator. An erase
        // count of 0 means the key exists but the value does not.
        if (key == store().keys.end() || key->second.erase(lowered(name)) == 0)
            return Status::NotFound;
        return Status::Ok;
    }
    std::vector<std::string> valueNames() const override { return {}; }
    std::vector<std::string> subKeyNames() const override { return {}; }

private:
    Root m_root;
    std::string m_path;
    Access m_access;
};

}  // namespace

STAND_IN Status Key::open(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out)
{
    std::lock_guard guard(store().lock);
    // A key is found only if that exact path was created: after creating "A\B", opening "A" alone
    // gives NotFound. On failure out is left as it was.
    if (!store().keys.contains(address(root, path)))
        return Status::NotFound;
    out = std::make_unique<StandInKey>(root, path, access);
    return Status::Ok;
}

STAND_IN Status Key::create(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out)
{
    if (path.empty())
        return Status::InvalidArgument;
    std::lock_guard guard(store().lock);
    // The index operator adds an empty key if there is none and leaves an existing one with its
    // values, so creating twice loses nothing.
    store().keys[address(root, path)];
    out = std::make_unique<StandInKey>(root, path, access);
    return Status::Ok;
}

STAND_IN Status Key::deleteTree(Root root, const std::string& path)
{
    std::lock_guard guard(store().lock);
    const auto [folder, r, lowerPath] = address(root, path);
    const auto erased = std::erase_if(store().keys, [&](const auto& entry) {
        const auto& [f, entryRoot, p] = entry.first;
        // The backslash after the prefix keeps siblings apart: deleting "a\b" also removes "a\b\c"
        // but not "a\bc". Entries of other settings folders and roots stay.
        return f == folder && entryRoot == r && (p == lowerPath || p.starts_with(lowerPath + "\\"));
    });
    return erased ? Status::Ok : Status::NotFound;
}

// Accepts the two text types only and leaves out untouched on failure. At most one closing NUL is
// removed, so text stored with or without a terminator reads the same; expandable text comes back
// unexpanded.
STAND_IN Status Key::readString(const std::string& name, std::string& out) const
{
    Value value;
    const Status status = queryValue(name, value);
    if (status != Status::Ok)
        return status;
    if (value.type != ValueType::String && value.type != ValueType::ExpandString)
        return Status::InvalidArgument;
    out.assign(value.data.begin(), value.data.end());
    if (!out.empty() && out.back() == '\0')
        out.pop_back();
    return Status::Ok;
}

// Gives the raw bytes of a value of whatever type, so text includes its stored terminator.
STAND_IN Status Key::readBinary(const std::string& name, std::vector<std::uint8_t>& out) const
{
    Value value;
    const Status status = queryValue(name, value);
    if (status == Status::Ok)
        out = value.data;
    return status;
}

STAND_IN Status Key::writeString(const std::string& name, const std::string& text, ValueType type)
{
    // The extra byte stores the terminator: "title" takes 6 bytes. QueryString's size checks count
    // on it.
    return setValue(name, type, text.c_str(), text.size() + 1);
}

STAND_IN Status Key::writeBinary(const std::string& name, const void* data, std::size_t size)
{
    return setValue(name, ValueType::Binary, data, size);
}

}  // namespace platform::registry
