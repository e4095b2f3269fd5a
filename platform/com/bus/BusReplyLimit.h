#pragma once

// The size a server's answer may have on the bus. A message longer than the protocol allows
// (128 MiB, an array's contents 64 MiB) is not refused by the sending library: the bus
// daemon reads its header, finds the connection corrupt and drops it, and the server is
// gone for every client. The generated adaptors therefore measure each method's results as
// the wire will carry them (FitsReply) and send those that would not fit beside the message
// (ReplyInFile.h), or answer E_REPLY_TOO_LARGE in their place (GuardReply), so the server
// stays on the bus.
//
// VARLO_BUS_REPLY_LIMIT (bytes) lowers both limits, for tests that show the refusal with a
// small answer.

#include "BusTypeTraits.h"
#include "com/HResult.h"

#include <sdbus-c++/Types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform::com::bus {

struct ReplyLimits {
    std::size_t message = 0;  // the message body
    std::size_t array = 0;    // the contents of any one array
};

// The limits of this process: the protocol's, less room for the message header, or those
// VARLO_BUS_REPLY_LIMIT names (read once).
const ReplyLimits& CurrentReplyLimits();

// The length of values marshalled as D-Bus does, from an offset of the body (for padding);
// notes when an array's contents pass the array limit.
class WireSize {
public:
    explicit WireSize(std::size_t arrayLimit) : m_arrayLimit(arrayLimit) {}

    std::size_t size() const { return m_size; }
    bool arrayTooLong() const { return m_arrayTooLong; }

    template <class T>
    void add(const T& value)
    {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, bool>) {
            fixed(4);
        } else if constexpr (std::is_arithmetic_v<V>) {
            fixed(sizeof(V));
        } else if constexpr (std::is_same_v<V, sdbus::UnixFd>) {
            fixed(4);
        } else if constexpr (std::is_same_v<V, sdbus::Signature>) {
            m_size += 1 + value.size() + 1;
        } else if constexpr (std::is_same_v<V, sdbus::Variant>) {
            // Before the texts: a variant converts to any type.
            variant(value);
        } else if constexpr (std::is_convertible_v<const V&, const std::string&>) {
            text(static_cast<const std::string&>(value));
        } else if constexpr (traits::IsVector<V>::value || traits::IsMap<V>::value) {
            array(value);
        } else {
            // sdbus::Struct and std::tuple: aligned to 8, members in order.
            if constexpr (!traits::IsTuple<V>::value)
                align(8);
            const traits::AsTuple<V>& members = value;
            addMembers(members, std::make_index_sequence<std::tuple_size_v<traits::AsTuple<V>>>());
        }
    }

private:
    template <class T>
    static constexpr std::size_t alignmentOf()
    {
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, sdbus::UnixFd>)
            return 4;
        else if constexpr (std::is_arithmetic_v<V>)
            return sizeof(V);
        else if constexpr (std::is_same_v<V, sdbus::Signature> || std::is_same_v<V, sdbus::Variant>)
            return 1;
        else if constexpr (std::is_convertible_v<const V&, const std::string&> || traits::IsVector<V>::value)
            return 4;
        else
            return 8;  // structs and dictionary entries
    }

    void align(std::size_t to) { m_size = (m_size + to - 1) / to * to; }
    void fixed(std::size_t bytes)
    {
        align(bytes);
        m_size += bytes;
    }
    void text(const std::string& value)
    {
        fixed(4);
        m_size += value.size() + 1;
    }

    // The signature, then the value: the lists the engine answers in variants are measured,
    // any other value is a single one of at most 8 bytes.
    void variant(const sdbus::Variant& value)
    {
        m_size += 1 + value.peekValueType().size() + 1;
        if (value.containsValueOfType<std::vector<std::string>>())
            add(value.get<std::vector<std::string>>());
        else if (value.containsValueOfType<std::vector<std::int32_t>>())
            add(value.get<std::vector<std::int32_t>>());
        else if (value.containsValueOfType<std::string>())
            add(value.get<std::string>());
        else
            fixed(8);
    }

    template <class Tuple, std::size_t... I>
    void addMembers(const Tuple& members, std::index_sequence<I...>)
    {
        (add(std::get<I>(members)), ...);
    }

    template <class Container>
    void array(const Container& values)
    {
        fixed(4);
        using Element = typename Container::value_type;
        if constexpr (traits::IsMap<Container>::value)
            align(8);
        else
            align(alignmentOf<Element>());
        const std::size_t start = m_size;
        for (const auto& value : values) {
            if constexpr (traits::IsMap<Container>::value) {
                align(8);  // each entry is aligned as a struct
                add(value.first);
                add(value.second);
            } else {
                add(value);
            }
        }
        if (m_size - start > m_arrayLimit)
            m_arrayTooLong = true;
    }

    std::size_t m_arrayLimit;
    std::size_t m_size = 0;
    bool m_arrayTooLong = false;
};

// True when results marshalled as a message body stay within the limits.
template <class T>
struct HasStatusFirst : std::false_type {};
template <class... T>
struct HasStatusFirst<std::tuple<std::int32_t, T...>> : std::true_type {};

template <class Results>
bool FitsReply(const Results& results, const ReplyLimits& limits)
{
    WireSize size(limits.array);
    size.add(results);
    return !size.arrayTooLong() && size.size() <= limits.message;
}

// Traces the refusal of a reply too large for the bus (in the process's trace).
void NoteReplyTooLarge(const char* method);

// A method's results as the adaptor sends them: unchanged when they fit the bus, else
// E_REPLY_TOO_LARGE as the status (the first result) and the others empty. Results without
// a status, or of one integer only, pass as they are.
template <class Results>
Results GuardReply(const char* method, Results&& results)
{
    using R = std::remove_cvref_t<Results>;
    if constexpr (HasStatusFirst<R>::value) {
        if (!FitsReply(results, CurrentReplyLimits())) {
            NoteReplyTooLarge(method);
            R refused {};
            std::get<0>(refused) = E_REPLY_TOO_LARGE;
            return refused;
        }
    }
    return std::forward<Results>(results);
}

}  // namespace platform::com::bus
