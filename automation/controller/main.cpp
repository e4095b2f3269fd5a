// The automation controller: started by the session bus on a caller's first call, it serves
// the test-management tool's operations (record, play back, open) as one bus object.
// "-RegServer" registers it (the bus service file and the class keys), "-UnregServer"
// removes that. The desktop program is the varlo-desktop beside this program, its report
// templates the "template" folder beside it.

#include "BrevantControllerObject.h"
#include "ControllerRegistration.h"
#include "EngineSiteComparison.h"

#include "VarloRunTime.h"

#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <iostream>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

fs::path ProgramPath()
{
    std::error_code error;
    const fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

bool IsSwitch(const char* argument, const char* name)
{
    return (argument[0] == '-' || argument[0] == '/') && ::strcasecmp(argument + 1, name) == 0;
}

int Serve()
{
    const fs::path folder = ProgramPath().parent_path();
    ProcessDesktopLauncher launcher;
    CAutomationServices services;
    if (const fs::path desktop = folder / "varlo-desktop"; fs::exists(desktop))
        services.desktopProgram = desktop;
    services.templateFolder = folder / "template";
    services.workingFolder = DefaultAutomationFolder();
    services.launcher = &launcher;
    services.trace = [](const std::string& line) { std::cerr << "varlo-brevant-controller: " << line << "\n"; };
    services.compareSites = [trace = services.trace](const SiteComparisonRequest& request) {
        return CompareSiteMapsInEngine(request, trace);
    };

    auto connection = sdbus::createSessionBusConnection();
    CBrevantControllerObject controller(*connection, std::move(services));
    connection->requestName(CBrevantControllerObject::kBusName);
    controller.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    StartRuntime("Software\\Varlo Software Inc.\\BrevantController", "desktop", nullptr);
    int exitCode = 0;
    try {
        std::string message;
        if (argc > 1 && IsSwitch(argv[1], "RegServer")) {
            if (!RegisterController(ProgramPath().string(), message))
                exitCode = 1;
        } else if (argc > 1 && IsSwitch(argv[1], "UnregServer")) {
            if (!UnregisterController(message))
                exitCode = 1;
        } else {
            exitCode = Serve();
        }
        if (exitCode != 0)
            std::cerr << "varlo-brevant-controller: " << message << "\n";
    } catch (const sdbus::Error& e) {
        std::cerr << "varlo-brevant-controller: the bus failed: " << e.what() << "\n";
        exitCode = 1;
    }
    StopRuntime();
    return exitCode;
}
