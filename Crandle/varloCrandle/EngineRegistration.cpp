/*
 * Turns a command line into a start-up switch and adds or removes what makes the engine server
 * findable. Registering writes the bus service file first and the class keys second, and
 * unregistering removes them in the same order. Both stop at the first failure they report and
 * leave the earlier steps in place. The path of the service file and the class identifiers are
 * shared, so both work on the same entries.
 */
#include "EngineRegistration.h"

#include "EngineServer.h"

#include "SiteInfoFolders.h"
#include "com/ClassRegistry.h"
#include "com/bus/BusServiceFile.h"
#include "registry/Registry.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;
using platform::registry::ValueType;

constexpr const char* kClsid = "{B2B246FA-94EE-4D3E-8AAB-005FBC711169}";
constexpr const char* kAppId = "{51881FDB-E589-4F61-AF41-B1D46D60F96A}";
constexpr const char* kTypeLib = "{060C5463-67DD-4D71-B594-A01C28801338}";
constexpr const char* kClasses = "Software\\Classes\\";

}  // namespace

ServerSwitch ParseServerSwitch(const std::string& commandLine)
{
    static constexpr std::array<std::pair<std::string_view, ServerSwitch>, 4> kSwitches = {{
        {"Embedding", ServerSwitch::Embedding},
        {"Automation", ServerSwitch::Automation},
        {"UnregServer", ServerSwitch::UnregServer},
        {"RegServer", ServerSwitch::RegServer},
    }};
    // For "--Embedding" the first hyphen leaves "-Embedding", which matches nothing; the second
    // leaves "Embedding", which does.
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != '-' && commandLine[i] != '/')
            continue;
        const std::string_view rest = std::string_view(commandLine).substr(i + 1);
        for (const auto& [name, which] : kSwitches)
            if (platform::com::SameIdentifier(rest, name))
                return which;
    }
    return ServerSwitch::None;
}

std::string ServiceFilePath()
{
    // Worked out anew on each call: unregistering under another data folder than registering would
    // miss the file and still report success.
    return UserDataHome() + "/dbus-1/services/" + CEngineServer::kBusName + ".service";
}

bool RegisterServer(const std::string& programPath, std::string& message)
{
    const std::filesystem::path file = ServiceFilePath();
    std::error_code error;
    // The error is not tested here: without the folder the stream below cannot open, and that is
    // reported.
    std::filesystem::create_directories(file.parent_path(), error);
    {
        // Written beside its target and then renamed, so a reader of the service file does not
        // meet a half-written one.
        const std::filesystem::path temporary = file.string() + ".new";
        std::ofstream out(temporary, std::ios::trunc);
        // A server started by the bus gets this argument, which ParseServerSwitch reads as
        // Embedding.
        out << platform::com::bus::BusServiceFileText(CEngineServer::kBusName, programPath, "-Embedding");
        out.close();
        // Closing flushes the stream, so a test after it covers opening, writing and flushing
        // alike.
        if (!out) {
            message = "cannot write " + temporary.string();
            return false;
        }
        std::filesystem::rename(temporary, file, error);
        if (error) {
            message = "cannot write " + file.string() + ": " + error.message();
            return false;
        }
    }

    const std::string clsidKey = std::string("CLSID\\") + kClsid;
    // Clears subkeys left by an earlier registration. The result is ignored, since a first
    // registration has no such key.
    Key::deleteTree(Root::LocalMachine, kClasses + clsidKey);
    // Each row holds a key path, a value name and the data; an empty name means the key's default
    // value. CurVer leads from the version-independent name to the versioned one, and both names
    // carry the CLSID.
    const std::vector<std::array<std::string, 3>> values = {
        {std::string("AppID\\") + kAppId, "", "varloCrandle"},
        {"AppID\\varloCrandle.EXE", "AppID", kAppId},
        {"VarloCrandle.Crandle.1", "", "Crandle Class"},
        {"VarloCrandle.Crandle.1\\CLSID", "", kClsid},
        {"VarloCrandle.Crandle", "", "Crandle Class"},
        {"VarloCrandle.Crandle\\CLSID", "", kClsid},
        {"VarloCrandle.Crandle\\CurVer", "", "VarloCrandle.Crandle.1"},
        {clsidKey, "", "Crandle Class"},
        {clsidKey, "AppID", kAppId},
        {clsidKey + "\\ProgID", "", "VarloCrandle.Crandle.1"},
        {clsidKey + "\\VersionIndependentProgID", "", "VarloCrandle.Crandle"},
        {clsidKey + "\\Programmable", "", ""},
        {clsidKey + "\\LocalServer32", "", programPath},
        {clsidKey + "\\Control", "", ""},
        {clsidKey + "\\Insertable", "", ""},
        {clsidKey + "\\ToolboxBitmap32", "", programPath + ", 101"},
        {clsidKey + "\\MiscStatus", "", "0"},
        {clsidKey + "\\MiscStatus\\1", "", "131473"},
        {clsidKey + "\\TypeLib", "", kTypeLib},
        {clsidKey + "\\Version", "", "1.0"},
    };
    for (const auto& [path, name, value] : values) {
        if (!platform::com::WriteClassesString(path, name, value)) {
            message = "cannot write the class key " + path + " to the settings store";
            return false;
        }
    }
    return true;
}

bool UnregisterServer(std::string& message)
{
    std::error_code error;
    // Removing a file that does not exist sets no error, so a repeated call gets past this step.
    std::filesystem::remove(ServiceFilePath(), error);
    if (error) {
        message = "cannot remove " + ServiceFilePath() + ": " + error.message();
        return false;
    }
    for (const std::string& path : {std::string("CLSID\\") + kClsid, std::string("VarloCrandle.Crandle.1"),
                                   std::string("VarloCrandle.Crandle"), std::string("AppID\\varloCrandle.EXE")}) {
        const Status status = Key::deleteTree(Root::LocalMachine, kClasses + path);
        // A missing key counts as removed, which lets a partial registration be undone.
        if (status != Status::Ok && status != Status::NotFound) {
            message = "cannot remove the class key " + path;
            return false;
        }
    }
    return true;
}
