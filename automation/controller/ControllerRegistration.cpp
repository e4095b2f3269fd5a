/*
 * Registering writes a D-Bus service file and then a set of class keys under the machine root;
 * unregistering removes them in the same order. Both build their paths from the same constants and
 * ControllerServiceFilePath(), so removal finds what registration wrote. Each stops at its first
 * failure, names the file or key in the message and rolls nothing back.
 */
#include "ControllerRegistration.h"

#include "BrevantControllerObject.h"
#include "PrivateFolder.h"
#include "SiteInfoFolders.h"
#include "com/bus/BusServiceFile.h"
#include "com/ClassRegistry.h"
#include "registry/Registry.h"

#include <array>
#include <filesystem>
#include <vector>

namespace {

using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

constexpr const char* kClsid = "{6F0C3B9E-2D41-4C8A-9E57-3B1A8D4C7E20}";
// Key::deleteTree gets this prefix in front of the path, WriteClassesString the path alone.
constexpr const char* kClasses = "Software\\Classes\\";
constexpr const char* kProgId = "VarloBrevant.AutomateBrevant";

}  // namespace

std::string ControllerServiceFilePath()
{
    return UserDataHome() + "/dbus-1/services/" + CBrevantControllerObject::kBusName + ".service";
}

bool RegisterController(const std::string& programPath, std::string& message)
{
    const std::string service =
        platform::com::bus::BusServiceFileText(CBrevantControllerObject::kBusName, programPath, "");
    if (!ReplaceFileText(ControllerServiceFilePath(), service)) {
        message = "cannot write " + ControllerServiceFilePath();
        return false;
    }
    const std::string clsidKey = std::string("CLSID\\") + kClsid;
    // Clears what an earlier registration left under the class id, so that no old subkey survives
    // the rewrite; a first registration finds nothing here, and the status is not checked.
    Key::deleteTree(Root::LocalMachine, kClasses + clsidKey);
    const std::vector<std::array<std::string, 3>> values = {
        {kProgId, "", "AutomateBrevant Class"},
        {std::string(kProgId) + "\\CLSID", "", kClsid},
        {clsidKey, "", "AutomateBrevant Class"},
        {clsidKey + "\\ProgID", "", kProgId},
        {clsidKey + "\\LocalServer32", "", programPath},
    };
    for (const auto& [path, name, value] : values) {
        if (!platform::com::WriteClassesString(path, name, value)) {
            message = "cannot write the class key " + path + " to the settings store";
            return false;
        }
    }
    return true;
}

bool UnregisterController(std::string& message)
{
    std::error_code error;
    // A file that is already gone sets no error, so unregistering twice succeeds.
    std::filesystem::remove(ControllerServiceFilePath(), error);
    if (error) {
        message = "cannot remove " + ControllerServiceFilePath() + ": " + error.message();
        return false;
    }
    for (const std::string& path : {std::string("CLSID\\") + kClsid, std::string(kProgId)}) {
        const Status status = Key::deleteTree(Root::LocalMachine, kClasses + path);
        // A key that was not there counts as removed, as with the file.
        if (status != Status::Ok && status != Status::NotFound) {
            message = "cannot remove the class key " + path;
            return false;
        }
    }
    return true;
}
