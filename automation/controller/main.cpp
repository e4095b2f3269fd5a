// The automation controller: started by the session bus on a caller's first call, it serves
// the test-management tool's operations (record, play back, open) as one bus object.
// "-RegServer" registers it (the bus service file and the class keys), "-UnregServer"
// removes that. The desktop program and the comparison's report templates come from the
// test-management tool's installation folder, else from beside this program. The bus is served from a thread of its own: the
// main thread shows the record operations' dialogs on the display of the environment.

#include "BrevantControllerObject.h"
#include "ControllerRegistration.h"
#include "DesktopLocation.h"
#include "DialogThread.h"
#include "EngineSiteComparison.h"
#include "OpenSiteSettings.h"
#include "ScanPlanEditor.h"
#include "WxCompareSitesDialog.h"

#include "VarloRunTime.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <strings.h>
#include <thread>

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
    const DesktopLocation desktop = FindDesktop(folder);
    services.desktopProgram = desktop.desktopProgram;
    services.templateFolder = desktop.templateFolder;
    services.workingFolder = DefaultAutomationFolder();
    services.launcher = &launcher;
    services.siteSettingsFor = OpenSiteSettings;
    services.trace = [](const std::string& line) { std::cerr << "varlo-brevant-controller: " << line << "\n"; };
    services.compareSites = [trace = services.trace](const SiteComparisonRequest& request) {
        return CompareSiteMapsInEngine(request, trace);
    };

    // The dialogs: the editor is the scanplan component, registered from the library beside
    // the programs when this user's store does not know it yet.
    const char* display = std::getenv("DISPLAY");
    CDialogThread dialogs(display ? display : "", services.trace);
    const fs::path editorLibrary = folder.parent_path() / "lib" / "libscanplan.so";
    auto editor = [editorLibrary, trace = services.trace](int flags, const std::string& settings) {
        return EditInScanPlanEditor(flags, settings, editorLibrary, trace);
    };
    services.editScanPlans = [&dialogs, editor](int flags, const std::string& settings) {
        EditedSettings edited{false, {}, false};
        dialogs.show([&] { edited = editor(flags, settings); });
        return edited;
    };
    services.compareSitesDialog = [&dialogs, editor] {
        ComparedSitesChoice choice;
        choice.shown = false;
        dialogs.show([&] { choice = RunCompareSitesDialog(editor); });
        return choice;
    };

    auto connection = sdbus::createSessionBusConnection();
    CBrevantControllerObject controller(*connection, std::move(services));
    connection->requestName(CBrevantControllerObject::kBusName);
    std::exception_ptr failure;
    std::thread bus([&] {
        try {
            controller.run();
        } catch (...) {
            failure = std::current_exception();
        }
        dialogs.stop();
    });
    dialogs.serve();
    bus.join();
    if (failure)
        std::rethrow_exception(failure);
    std::cerr << "varlo-brevant-controller: no call for the idle time, ending\n";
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
