#pragma once

// An answer too large for one bus message travels beside it: the server writes the results
// into a sealed memory file and answers with the file's descriptor (ReplyInFile.h); the
// caller checks the file and reads the same values back.
//
// The file holds the results in order: numbers as their bytes, texts and arrays as a 32-bit
// count and their contents, structs as their members, variants as their signature and value.
// The reader trusts no count beyond the bytes left in the file.

#include "BusTypeTraits.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/Types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::com::bus {

// The largest answer that travels in a file; a larger one is refused as too large.
inline constexpr std::size_t kReplyFileLimit = std::size_t {1} << 30;

// The error a caller gets for a reply file it does not accept.
inline constexpr const char* kBadReplyFileError = "org.varlo.Bus.Error.BadReplyFile";

namespace replyfile {

using traits::AsTuple;
using traits::IsMap;
using traits::IsVector;

template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, sdbus::ObjectPath> ||
                                std::is_same_v<T, sdbus::Signature>;

template <class T>
constexpr std::size_t MinimumSize();
template <class... M>
constexpr std::size_t MinimumSizeOfMembers(const std::tuple<M...>*)
{
    return (std::size_t {0} + ... + MinimumSize<M>());
}

// The fewest bytes a value of the type takes in the file.
template <class T>
constexpr std::size_t MinimumSize()
{
    if constexpr (std::is_same_v<T, bool>)
        return 1;
    else if constexpr (std::is_arithmetic_v<T>)
        return sizeof(T);
    else if constexpr (kIsText<T> || IsVector<T>::value || IsMap<T>::value || std::is_same_v<T, sdbus::Variant>)
        return 4;
    else
        return MinimumSizeOfMembers(static_cast<const AsTuple<T>*>(nullptr));
}

}  // namespace replyfile

// Writes results in the file's form. add() answers false for a value that has no file form
// (a file descriptor, a variant of a type the engine never answers in one) or past the limit.
class ReplyFileWriter {
public:
    // expectedSize: room made at once (the answer's size on the wire is close).
    explicit ReplyFileWriter(std::size_t expectedSize = 0) { m_bytes.reserve(std::min(expectedSize, kReplyFileLimit)); }

    const std::string& bytes() const { return m_bytes; }

    template <class T>
    bool add(const T& value)
    {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, sdbus::UnixFd>) {
            return false;
        } else if constexpr (std::is_same_v<V, bool>) {
            m_bytes.push_back(value ? '\1' : '\0');
        } else if constexpr (std::is_arithmetic_v<V>) {
            raw(&value, sizeof(V));
        } else if constexpr (replyfile::kIsText<V>) {
            if (!count(value.size()))
                return false;
            raw(value.data(), value.size());
        } else if constexpr (std::is_same_v<V, sdbus::Variant>) {
            return variant(value);
        } else if constexpr (replyfile::IsVector<V>::value || replyfile::IsMap<V>::value) {
            if (!count(value.size()))
                return false;
            if constexpr (replyfile::IsVector<V>::value && std::is_arithmetic_v<typename V::value_type> &&
                          !std::is_same_v<typename V::value_type, bool>) {
                raw(value.data(), value.size() * sizeof(typename V::value_type));
            } else {
                for (const auto& element : value) {
                    if constexpr (replyfile::IsMap<V>::value) {
                        if (!add(element.first) || !add(element.second))
                            return false;
                    } else if (!add(element)) {
                        return false;
                    }
                }
            }
        } else {
            const replyfile::AsTuple<V>& members = value;
            if (!std::apply([this](const auto&... member) { return (add(member) && ...); }, members))
                return false;
        }
        return m_bytes.size() <= kReplyFileLimit;
    }

private:
    bool count(std::size_t n)
    {
        if (n > kReplyFileLimit)
            return false;
        const auto value = static_cast<std::uint32_t>(n);
        raw(&value, sizeof value);
        return true;
    }
    void raw(const void* data, std::size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
    bool variant(const sdbus::Variant& value);

    std::string m_bytes;
};

// Reads results back from the file's bytes; any count or length past the end throws
// sdbus::Error (kBadReplyFileError).
class ReplyFileReader {
public:
    explicit ReplyFileReader(std::string_view bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_offset == m_bytes.size(); }

    template <class T>
    void read(T& value)
    {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, bool>) {
            value = take(1)[0] != '\0';
        } else if constexpr (std::is_arithmetic_v<V>) {
            std::memcpy(&value, take(sizeof(V)), sizeof(V));
        } else if constexpr (replyfile::kIsText<V>) {
            const std::size_t size = count(1);
            value = V(std::string(take(size), size));
        } else if constexpr (std::is_same_v<V, sdbus::Variant>) {
            variant(value);
        } else if constexpr (replyfile::IsVector<V>::value || replyfile::IsMap<V>::value) {
            using E = typename V::value_type;
            std::size_t n = 0;
            if constexpr (replyfile::IsMap<V>::value)
                n = count(replyfile::MinimumSize<typename V::key_type>() +
                          replyfile::MinimumSize<typename V::mapped_type>());
            else
                n = count(replyfile::MinimumSize<E>());
            value.clear();
            if constexpr (replyfile::IsVector<V>::value && std::is_arithmetic_v<E> && !std::is_same_v<E, bool>) {
                value.resize(n);
                if (n > 0)
                    std::memcpy(value.data(), take(n * sizeof(E)), n * sizeof(E));
            } else if constexpr (replyfile::IsMap<V>::value) {
                for (std::size_t i = 0; i < n; ++i) {
                    typename V::key_type key {};
                    typename V::mapped_type mapped {};
                    read(key);
                    read(mapped);
                    value.emplace(std::move(key), std::move(mapped));
                }
            } else {
                // The count was checked against the bytes left before anything is reserved.
                value.reserve(n);
                for (std::size_t i = 0; i < n; ++i)
                    read(value.emplace_back());
            }
        } else {
            replyfile::AsTuple<V>& members = value;
            std::apply([&](auto&... member) { (read(member), ...); }, members);
        }
    }

private:
    // A count of items of at least itemSize bytes each, checked against the bytes left.
    std::size_t count(std::size_t itemSize);
    const char* take(std::size_t size);
    void variant(sdbus::Variant& value);

    std::string_view m_bytes;
    std::size_t m_offset = 0;
};

// A sealed memory file holding bytes (sealed against writing, shrinking and growing); -1
// with errno set when the system refuses.
int SealedFileOf(const std::string& bytes);

// The contents of a file handed over as a reply: it must be sealed against writing,
// shrinking and growing, hold exactly size bytes and at most kReplyFileLimit; else throws
// sdbus::Error (kBadReplyFileError) saying what is wrong.
class SealedFileView {
public:
    SealedFileView(int fd, std::uint64_t size);
    ~SealedFileView();
    SealedFileView(const SealedFileView&) = delete;
    SealedFileView& operator=(const SealedFileView&) = delete;

    std::string_view bytes() const { return {static_cast<const char*>(m_data), m_size}; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace platform::com::bus
