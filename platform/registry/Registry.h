#pragma once

// The settings store: hierarchical keys with typed values, kept in SQLite files.
// Two roots: the current user's store ($XDG_CONFIG_HOME/varlo/settings.db) and the
// machine's store; the environment variable VARLO_SETTINGS_DIR moves both into one private
// folder (user.db and machine.db there), which is how every test gets its own store.
//
// Key paths keep the system's own text ("Software\Varlo Software Inc.\VARLO Tessarine\6.0\Settings"):
// backslash separates key names; "/" and ":" are ordinary characters inside a name (site keys
// are URLs). Key and value names compare without regard to ASCII case and keep the case they
// were created with. The unnamed (default) value of a key has the empty name.
// Several threads and several processes may use the store at once.
//
// Where the stores live: with VARLO_SETTINGS_DIR set (and not empty), user.db and
// machine.db in that folder; otherwise the user's store is
// $XDG_CONFIG_HOME/varlo/settings.db (XDG_CONFIG_HOME defaults to ~/.config) and the
// machine's store /var/lib/varlo/machine.db. Missing folders are created on first use
// (the user's and VARLO_SETTINGS_DIR with mode 0700).
//
// A store is read-only when its file exists and cannot be written (access(2)), when its
// folder cannot be created or written, or when VARLO_SETTINGS_READONLY is "1" (how tests,
// which run as root, make a store read-only). A read-only store answers AccessDenied to
// every change and to opening a key with ReadWrite; keys that exist open with Read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::registry {

enum class Root { CurrentUser, LocalMachine };

// Value types with the numbers the stored formats use.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,        // UTF-8 text; the stored bytes end with one NUL
    ExpandString = 2,  // as String; environment references are not expanded by the store
    Binary = 3,
    Dword = 4,         // 4 bytes, little-endian
    MultiString = 7,   // texts each ending with NUL, then one more NUL
};

enum class Access { Read, ReadWrite };

enum class Status {
    Ok,
    NotFound,         // no such key or value
    AccessDenied,     // the store cannot be written (or the key was opened read-only)
    NoMoreItems,      // enumeration index past the end
    InvalidArgument,  // empty or malformed key name
    Failed,           // the store could not be read or written
    WrongType,        // a typed read found a value of another type or size
};

const char* statusText(Status status);

// The file that holds the root's store under the current environment.
std::string storeFile(Root root);

// For a program that ends without running its static destructors: moves what the process
// wrote into each store it keeps open from the store's write-ahead log into its file, as
// closing the store at the process's end does. False when a store's log could not be
// emptied (its contents are kept in the log all the same).
bool writeBackStores();

// What went wrong at the last Failed answer given in this thread (the store's file and the
// database's message), for reports.
std::string lastFailureText();

struct Value {
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;
};

// An open key. Closing is the destructor. Values are read and written immediately; a key
// deleted by someone else makes later operations answer NotFound.
class Key {
public:
    virtual ~Key() = default;

    // Key paths: names separated by one backslash, no leading backslash, one trailing
    // backslash tolerated; an empty path or name answers InvalidArgument. The names given to
    // openSubKey, createSubKey and deleteSubKeyTree may be such paths too.

    // Opens an existing key below the root.
    static Status open(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out);
    // Opens a key, creating it and its missing parents. With ReadWrite on a store that cannot
    // be written it answers AccessDenied (callers then retry with Read, which succeeds when the
    // key exists).
    static Status create(Root root, const std::string& path, Access access, std::unique_ptr<Key>& out);
    // Deletes a key below the root with all its subkeys and values.
    static Status deleteTree(Root root, const std::string& path);

    virtual Root root() const = 0;
    virtual const std::string& path() const = 0;
    virtual Access access() const = 0;

    virtual Status openSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) const = 0;
    virtual Status createSubKey(const std::string& name, Access access, std::unique_ptr<Key>& out) = 0;
    virtual Status deleteSubKeyTree(const std::string& name) = 0;

    virtual Status queryValue(const std::string& name, Value& out) const = 0;
    virtual Status setValue(const std::string& name, ValueType type, const void* data, std::size_t size) = 0;
    virtual Status deleteValue(const std::string& name) = 0;

    // Value names in the order the values were first set; subkey names sorted by name
    // without regard to case.
    virtual std::vector<std::string> valueNames() const = 0;
    virtual std::vector<std::string> subKeyNames() const = 0;

    // Typed conveniences. readString accepts String, ExpandString and MultiString values
    // (for a multi-string: its texts joined, each followed by NUL, without the final NUL).
    // readDword wants a Dword of exactly 4 bytes, readMultiString a MultiString; otherwise
    // they answer WrongType. readBinary gives the stored bytes of a value of any type.
    // writeString takes String or ExpandString; writeMultiString refuses empty texts and
    // texts holding NUL (InvalidArgument), which the stored form cannot carry.
    Status readString(const std::string& name, std::string& out) const;
    Status readDword(const std::string& name, std::uint32_t& out) const;
    Status readBinary(const std::string& name, std::vector<std::uint8_t>& out) const;
    Status readMultiString(const std::string& name, std::vector<std::string>& out) const;
    Status writeString(const std::string& name, const std::string& text, ValueType type = ValueType::String);
    Status writeDword(const std::string& name, std::uint32_t value);
    Status writeBinary(const std::string& name, const void* data, std::size_t size);
    Status writeMultiString(const std::string& name, const std::vector<std::string>& texts);
};

}  // namespace platform::registry
