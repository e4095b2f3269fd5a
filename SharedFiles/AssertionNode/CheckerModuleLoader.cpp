/*
 * Finds the checker folder and turns a bare module name into a loaded CCheckerModule. The folder
 * is settled once, when the loader is constructed, so a later change of the setting does not reach
 * an existing loader. Load checks the name before it builds a path, and its failures meet in one
 * place, where the reason is reported and null returned.
 */
#include "CheckerModuleLoader.h"

#include "VarloRunTime.h"
#include "registry/Registry.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::filesystem::path DataHome()
{
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    std::filesystem::path data = Environment("XDG_DATA_HOME");
    if (!data.empty() && data.is_absolute())
        return data;
    std::filesystem::path home = Environment("HOME");
    if (home.empty()) {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? entry->pw_dir : "/";
    }
    // For example, XDG_DATA_HOME "data" is relative, so HOME "/home/u" gives
    // "/home/u/.local/share".
    return home / ".local" / "share";
}

std::string Quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

}  // namespace

std::filesystem::path CCheckerModuleLoader::ConfiguredFolder()
{
    using namespace platform::registry;
    std::unique_ptr<Key> settings;
    std::string folder;
    if (Key::open(Root::LocalMachine, kSettingsKey, Access::Read, settings) == Status::Ok &&
        settings->readString(kFolderValueName, folder) == Status::Ok && !folder.empty())
        return folder;
    return DataHome() / "varlo" / "checkers";
}

CCheckerModuleLoader::CCheckerModuleLoader() : m_folder(ConfiguredFolder()) {}

CCheckerModuleLoader::CCheckerModuleLoader(std::filesystem::path folder) : m_folder(std::move(folder)) {}

std::string CCheckerModuleLoader::RefusalReason(std::string_view name)
{
    if (name.empty())
        return "the name is empty";
    // path.c_str() in Load would end at the NUL, so dlopen would get a shorter name than the one
    // checked.
    if (name.find('\0') != std::string_view::npos)
        return "the name holds a NUL character";
    // Joining an absolute path to m_folder would replace the folder altogether, so a separator
    // must be refused before Load joins them.
    if (name.find_first_of("/\\") != std::string_view::npos)
        return "the name holds a path separator; give the bare file name of a module in the checker folder";
    if (name.find("..") != std::string_view::npos)
        return "the name holds \"..\"";
    if (name.find(':') != std::string_view::npos)
        return "the name holds a URL scheme or drive prefix";
    return {};
}

std::unique_ptr<CCheckerModule> CCheckerModuleLoader::Load(std::string_view name, std::string* error) const
{
    std::string reason;
    if (std::string refusal = RefusalReason(name); !refusal.empty()) {
        reason = "Checker module " + Quoted(name) + " refused: " + refusal;
    } else if (m_folder.empty()) {
        reason = "Checker module " + Quoted(name) + " refused: no checker folder is configured";
    } else {
        const std::filesystem::path path = m_folder / std::string(name);
        // Clears any earlier error, so that the text read after a failed dlopen belongs to this
        // call.
        dlerror();
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); !handle) {
            const char* cause = dlerror();
            reason = "Checker module " + Quoted(name) + " could not be loaded from " + path.string() + ": " +
                     (cause ? cause : "unknown cause");
        } else if (void* verify = dlsym(handle, "Verify"); !verify) {
            // No CCheckerModule owns the handle yet, so it is closed here.
            dlclose(handle);
            reason = "Checker module " + Quoted(name) + " (" + path.string() + ") exports no \"Verify\" function";
        } else {
            return std::make_unique<CCheckerModule>(handle, reinterpret_cast<CheckerVerifyFunction>(verify), path);
        }
    }
    // The reason goes in as an argument because names and paths in it may hold percent signs.
    RuntimeError("%s", reason.c_str());
    if (error)
        *error = reason;
    return nullptr;
}
