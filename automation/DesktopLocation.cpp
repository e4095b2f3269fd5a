/*
 * Looks up the tool's folder in the registry once and then chooses the program and the template
 * folder independently, so the two may come from different places.
 */
#include "DesktopLocation.h"

#include "registry/Registry.h"

#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopName = "varlo-desktop";

bool IsFile(const fs::path& file)
{
    std::error_code error;
    return fs::is_regular_file(file, error);
}

bool IsFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error);
}

}  // namespace

std::string GetTestToolFolder()
{
    using namespace platform::registry;
    std::unique_ptr<Key> key;
    if (Key::open(Root::LocalMachine, kTestToolKey, Access::Read, key) != Status::Ok)
        return {};
    Value value;
    std::string folder;
    // The type is checked first because only text values are accepted as a folder. Any failed step
    // gives an empty string, which FindDesktop takes as no tool folder.
    if (key->queryValue(kTestToolFolderValue, value) != Status::Ok ||
        (value.type != ValueType::String && value.type != ValueType::ExpandString) ||
        key->readString(kTestToolFolderValue, folder) != Status::Ok)
        return {};
    return folder;
}

DesktopLocation FindDesktop(const fs::path& controllerFolder)
{
    DesktopLocation location;
    const std::string toolFolder = GetTestToolFolder();
    if (!toolFolder.empty() && IsFile(fs::path(toolFolder) / kDesktopName))
        location.desktopProgram = fs::path(toolFolder) / kDesktopName;
    else if (IsFile(controllerFolder / kDesktopName))
        location.desktopProgram = controllerFolder / kDesktopName;
    // The fallback is not checked, so templateFolder is filled even when no such folder exists,
    // unlike desktopProgram, which then stays empty.
    if (!toolFolder.empty() && IsFolder(fs::path(toolFolder) / "Template"))
        location.templateFolder = fs::path(toolFolder) / "Template";
    else
        location.templateFolder = controllerFolder / "template";
    return location;
}
