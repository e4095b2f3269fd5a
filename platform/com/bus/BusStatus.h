#pragma once

// Status codes across the bus. Every engine method answers its status code as its first
// result; what the bus itself reports (the server went away, the call was refused, no
// answer in time) becomes a status code here, so a caller always gets one and never hangs
// on a vanished server.

#include "com/HResult.h"

#include <sdbus-c++/Error.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform::com::bus {

// The name of the error a server sends for a refused caller.
inline constexpr const char* kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";

// RPC_E_DISCONNECTED for a server or object that is gone (no reply, no owner, unknown
// object, broken connection), E_ACCESSDENIED for a refused call, RPC_E_TIMEOUT for a call
// without answer in time, E_NOINTERFACE for an unknown method or interface, else E_FAIL.
HRESULT StatusOfBusError(const sdbus::Error& error);

namespace detail {
template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};
}  // namespace detail

// Runs one generated proxy call and answers its status code; the call's further results go
// to outs, in order. A bus error answers its status (StatusOfBusError) and leaves outs
// untouched. For example:
//     int status = 0;
//     HRESULT hr = BusCall([&] { return engine.GetScanStatus(); }, status);
template <class Call, class... Outs>
HRESULT BusCall(Call&& call, Outs&... outs)
{
    try {
        auto result = call();
        if constexpr (detail::IsTuple<decltype(result)>::value) {
            static_assert(std::tuple_size_v<decltype(result)> == sizeof...(Outs) + 1,
                          "one output per result after the status");
            return std::apply(
                [&](auto status, auto&&... values) {
                    ((outs = std::move(values)), ...);
                    return static_cast<HRESULT>(status);
                },
                std::move(result));
        } else {
            static_assert(sizeof...(Outs) == 0, "the call answers only its status");
            return static_cast<HRESULT>(result);
        }
    } catch (const sdbus::Error& error) {
        return StatusOfBusError(error);
    }
}

}  // namespace platform::com::bus
