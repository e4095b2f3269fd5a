// The driver program of the test-management tool: one operation word and its paths on the
// command line, one call on the automation controller over the session bus (started by the
// bus when it is not running), waited for without a time-out since a play-back lasts as
// long as its scan. Exit status: 0, 255 for -1, 254 for -2 or when no call could be made.
// Its traces go to the run-time trace; one line says what came of the operation.

#include "BrevantControllerObject.h"
#include "DriverRun.h"

#include "RuntimeRun.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <iostream>
#include <limits>

namespace {

constexpr const char* kInterface = "org.varlo.Brevant.IAutomateBrevant";
constexpr const char* kOutcomeInterface = "org.varlo.Brevant.Outcome";
// sd-bus waits for an answer without limit when given the largest time-out.
constexpr std::uint64_t kNoTimeout = std::numeric_limits<std::uint64_t>::max();

// Why the caller's last operation did not succeed; empty when the controller does not say.
std::string LastFailure(sdbus::IProxy& proxy)
{
    try {
        auto method = proxy.createMethodCall(kOutcomeInterface, "LastFailure");
        auto reply = proxy.callMethod(method);
        std::string reason;
        reply >> reason;
        return reason;
    } catch (const sdbus::Error& e) {
        RuntimeTrace(crG29, "BrevantDriver: the controller gave no reason: %s", e.getMessage().c_str());
        return {};
    }
}

std::optional<DriverAnswer> CallController(const DriverCall& call)
{
    try {
        auto connection = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*connection, CBrevantControllerObject::kBusName,
                                        CBrevantControllerObject::kObjectPath);
        auto method = proxy->createMethodCall(kInterface, DriverOperationName(call.operation));
        for (const std::string& argument : call.arguments)
            method << argument;
        auto reply = proxy->callMethod(method, kNoTimeout);
        std::int32_t hr = 0;
        std::int32_t exitCode = 0;
        reply >> hr >> exitCode;
        if (hr != 0) {
            std::cerr << "varlo-brevant-driver: the controller refused the call (" << hr << ")\n";
            return std::nullopt;
        }
        DriverAnswer answer{exitCode, {}};
        if (exitCode != 0)
            answer.failure = LastFailure(*proxy);
        return answer;
    } catch (const sdbus::Error& e) {
        std::cerr << "varlo-brevant-driver: cannot reach the automation controller: " << e.getMessage() << "\n";
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    CRuntimeRun runtime("Software\\Varlo Software Inc.\\BrevantDriver", "desktop");
    return RunDriver(
        arguments, CallController, [](const std::string& line) { RuntimeTrace(crG29, "%s", line.c_str()); }, std::cout,
        std::cerr);
}
