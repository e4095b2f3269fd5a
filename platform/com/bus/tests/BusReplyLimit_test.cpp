// Answers too large for the bus: their size as the wire carries them, and a server on a
// private bus that answers E_REPLY_TOO_LARGE in their place and goes on serving.

#include "com/bus/BusReplyLimit.h"
#include "com/bus/BusStatus.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using platform::com::bus::BusCall;
using platform::com::bus::GuardReply;
using platform::com::bus::WireSize;

template <class T>
std::size_t SizeOf(const T& value)
{
    WireSize size(~std::size_t {0});
    size.add(value);
    return size.size();
}

using Item = sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, std::int32_t, std::int32_t>;

TEST(WireSize, ValuesTakeTheirMarshalledLengthWithPadding)
{
    // Lengths by the D-Bus marshalling rules, counted by hand.
    EXPECT_EQ(SizeOf(std::int32_t {7}), 4u);
    EXPECT_EQ(SizeOf(std::string("abc")), 8u);  // length, 3 bytes, NUL
    EXPECT_EQ(SizeOf(std::tuple<std::uint8_t, std::int32_t>{1, 2}), 8u);
    EXPECT_EQ(SizeOf(std::tuple<std::uint8_t, double>{1, 2}), 16u);
    EXPECT_EQ(SizeOf(std::tuple<std::int32_t, std::string>{0, "ab"}), 11u);
    // An array of structs: its length, padding to 8, each struct from an 8-byte boundary.
    const std::vector<Item> items = {Item({"a", "", ""}, 1, 2), Item({"bc", "x", ""}, 3, 4)};
    // Struct 1 at 8: "a" 6 -> 14, pad 16, "" 5 -> 21, pad 24, "" 5 -> 29, pad 32, ints -> 40.
    // Struct 2 at 40: "bc" 7 -> 47, pad 48, "x" 6 -> 54, pad 56, "" 5 -> 61, pad 64, ints -> 72.
    EXPECT_EQ(SizeOf(std::tuple<std::int32_t, std::vector<Item>>{0, items}), 72u);
    EXPECT_EQ(SizeOf(std::vector<std::int32_t>{}), 4u);
    // Length 4, pad 8, key 6 -> 14, pad 16, value -> 20.
    EXPECT_EQ(SizeOf(std::map<std::string, std::int32_t>{{"k", 1}}), 20u);
    // A variant: its signature, then its value.
    EXPECT_EQ(SizeOf(sdbus::Variant(std::vector<std::string>{"ab"})), 4u + 4u + 7u);
}

TEST(WireSize, AnArrayPastTheArrayLimitIsNotedInsideAStruct)
{
    using Results = std::tuple<std::int32_t, sdbus::Struct<std::int32_t, std::vector<std::int32_t>>>;
    for (const auto& [count, tooLong] : {std::pair{4, false}, std::pair{5, true}}) {
        WireSize size(16);
        size.add(Results(0, {1, std::vector<std::int32_t>(count, 7)}));
        EXPECT_EQ(size.arrayTooLong(), tooLong) << count << " integers";
    }
}

// A server with one object on a private bus: Texts(n) answers n texts of 1 MiB through the
// guard, Ping answers its argument.
class ServerOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = sdbus::createSessionBusConnection();
        object = sdbus::createObject(*server, "/test");
        object->registerMethod("Texts").onInterface(kInterface).implementedAs([](std::int32_t count) {
            return GuardReply("Texts", std::tuple<std::int32_t, std::vector<std::string>>(
                                           S_OK, std::vector<std::string>(count, std::string(1 << 20, 'x'))));
        });
        object->registerMethod("Ping").onInterface(kInterface).implementedAs([](std::int32_t value) {
            return GuardReply("Ping", std::tuple<std::int32_t, std::int32_t>(S_OK, value));
        });
        object->finishRegistration();
        server->enterEventLoopAsync();
        client = sdbus::createSessionBusConnection();
        client->enterEventLoopAsync();
        proxy = sdbus::createProxy(*client, server->getUniqueName(), "/test");
    }
    void TearDown() override
    {
        proxy.reset();
        client->leaveEventLoop();
        server->leaveEventLoop();
    }

    HRESULT texts(std::int32_t count, std::vector<std::string>& out)
    {
        return BusCall(
            [&] {
                std::tuple<std::int32_t, std::vector<std::string>> result;
                proxy->callMethod("Texts").onInterface(kInterface).withArguments(count).storeResultsTo(
                    std::get<0>(result), std::get<1>(result));
                return result;
            },
            out);
    }
    HRESULT ping(std::int32_t value, std::int32_t& out)
    {
        return BusCall(
            [&] {
                std::tuple<std::int32_t, std::int32_t> result;
                proxy->callMethod("Ping").onInterface(kInterface).withArguments(value).storeResultsTo(
                    std::get<0>(result), std::get<1>(result));
                return result;
            },
            out);
    }

    static constexpr const char* kInterface = "org.varlo.Test";
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    std::unique_ptr<sdbus::IConnection> server;
    std::unique_ptr<sdbus::IObject> object;
    std::unique_ptr<sdbus::IConnection> client;
    std::unique_ptr<sdbus::IProxy> proxy;
};

TEST_F(ServerOnBus, AnAnswerPastTheProtocolsLimitsIsRefusedAndTheServerGoesOnServing)
{
    std::vector<std::string> out;
    // 60 MiB fits the array limit and arrives whole.
    ASSERT_EQ(texts(60, out), S_OK);
    EXPECT_EQ(out.size(), 60u);
    // 65 MiB does not: without the guard the daemon drops the server's connection.
    out = {"untouched"};
    EXPECT_EQ(texts(65, out), E_REPLY_TOO_LARGE);
    EXPECT_TRUE(out.empty());
    std::int32_t echoed = 0;
    EXPECT_EQ(ping(42, echoed), S_OK);
    EXPECT_EQ(echoed, 42);
    ASSERT_EQ(texts(1, out), S_OK);
    EXPECT_EQ(out.size(), 1u);
}

}  // namespace
