// Bus failures become status codes, and BusCall hands a call's results out in order.

#include "com/bus/BusStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using platform::com::bus::BusCall;
using platform::com::bus::StatusOfBusError;

// NoReply counts as a server that is gone, while Timeout keeps a code of its own. An error without
// a closer match, such as InvalidArgs or an unknown name, becomes E_FAIL.
TEST(BusStatus, EveryWayAServerCanBeGoneIsDisconnectedAndRefusalsAreAccessDenied)
{
    const std::vector<std::pair<std::string, HRESULT>> cases = {
        {"org.freedesktop.DBus.Error.NoReply", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.ServiceUnknown", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.UnknownObject", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.Disconnected", RPC_E_DISCONNECTED},
        {"System.Error.ECONNRESET", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.AccessDenied", E_ACCESSDENIED},
        {"org.freedesktop.DBus.Error.Timeout", RPC_E_TIMEOUT},
        {"org.freedesktop.DBus.Error.UnknownMethod", E_NOINTERFACE},
        {"org.freedesktop.DBus.Error.InvalidArgs", E_FAIL},
        {"com.example.Whatever", E_FAIL},
    };
    for (const auto& [name, status] : cases)
        EXPECT_EQ(StatusOfBusError(sdbus::Error(name, "text")), status) << name;
}

// The tuple's first element becomes the return value and the others go to the arguments in order:
// {S_FALSE, 42, "x"} returns S_FALSE, unchanged though it is not S_OK, and sets number to 42 and
// text to "x".
TEST(BusStatus, BusCallHandsOutTheResultsAfterTheStatusAndLeavesThemAloneOnAFailure)
{
    int number = 0;
    std::string text;
    EXPECT_EQ(BusCall([] { return std::tuple<int32_t, int32_t, std::string>{S_FALSE, 42, "x"}; }, number, text),
              S_FALSE);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(text, "x");

    // The error is thrown before there is a tuple, so BusCall has only a status to give.
    EXPECT_EQ(BusCall([]() -> std::tuple<int32_t, int32_t, std::string> {
                  throw sdbus::Error("org.freedesktop.DBus.Error.NoReply", "gone");
              },
                      number, text),
              RPC_E_DISCONNECTED);
    // Still the 42 of the first call.
    EXPECT_EQ(number, 42);
    // A method without further results returns its bare status, with no tuple around it.
    EXPECT_EQ(BusCall([] { return int32_t{E_NOTIMPL}; }), E_NOTIMPL);
}

}  // namespace
