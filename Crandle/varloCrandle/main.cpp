// varlo-crandle: the engine server. Started by the session bus on a client's first call
// (or by hand), it serves every engine object of its user's clients and ends when none has
// been held for the idle time. "-RegServer" registers it (the bus service file and the
// class keys), "-UnregServer" removes that.

#include "CrashHandler.h"
#include "EngineRegistration.h"
#include "EngineServer.h"
#include "SiteEditFiles.h"
#include "com/bus/BusReload.h"
#include "process/HugePageHeap.h"

#include "VarloRunTime.h"

#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <iostream>

namespace {

std::string ProgramPath()
{
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

int Serve()
{
    // An edit of a site's files that a killed engine left half done is finished or undone
    // before any client can look at the site.
    CSiteEditFiles::RecoverInterrupted();
    auto connection = sdbus::createSessionBusConnection();
    CEngineServer server(*connection, CEngineServer::ConfiguredIdleTime());
    // The name is taken once the class object is there, so a call that started the server
    // finds it.
    connection->requestName(CEngineServer::kBusName);
    server.run();
    connection->releaseName(CEngineServer::kBusName);
    return server.exitCode();
}


// A session bus that runs now learns of the changed service file at once.
void TellTheSessionBus()
{
    std::string message;
    if (!platform::com::bus::ReloadSessionBusConfig(message))
        std::cerr << "varlo-crandle: the session bus did not read its configuration again (" << message
                  << "); it knows the change once it restarts\n";
}

}  // namespace

int main(int argc, char** argv)
{
    platform::process::UseHugePageHeap(argv);
    InstallCrashHandler();
    StartRuntime("Software\\Varlo Software Inc.\\Crandle", "desktop", nullptr);
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    int exitCode = 0;
    try {
        std::string message;
        switch (ParseServerSwitch(commandLine)) {
        case ServerSwitch::RegServer:
            if (!RegisterServer(ProgramPath(), message)) {
                std::cerr << "varlo-crandle: " << message << "\n";
                exitCode = 1;
            } else {
                TellTheSessionBus();
            }
            break;
        case ServerSwitch::UnregServer:
            if (!UnregisterServer(message)) {
                std::cerr << "varlo-crandle: " << message << "\n";
                exitCode = 1;
            } else {
                TellTheSessionBus();
            }
            break;
        default:
            exitCode = Serve();
            break;
        }
    } catch (const sdbus::Error& e) {
        RuntimeError("varlo-crandle: the bus failed: %s", e.what());
        std::cerr << "varlo-crandle: the bus failed: " << e.what() << "\n";
        exitCode = 1;
    }
    StopRuntime();
    return exitCode;
}
