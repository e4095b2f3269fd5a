/*
 * Finds outside programs through registry entries and the file system. The transfer programs are
 * looked up by the init function and kept in a shared record, which the getters read under its
 * lock; before that call they return empty texts. The scanner search goes to the registry and disk
 * on each call and ranks what it finds by version characters. The editor lookup passes straight on
 * to the file-type helper.
 */
#include "OutsidePrograms.h"

#include "HelperSwitches.h"
#include "ShellCommands.h"
#include "registry/Registry.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace {

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

constexpr std::size_t kCommandLimit = 255;
constexpr std::size_t kScannerFolderLimit = 512;

struct As400Programs {
    std::mutex lock;
    std::string openCommand;
    std::string download;
    std::string upload;
};

As400Programs& Programs()
{
    // A function-local static is built on first use, so code running during static initialisation
    // can reach it too.
    static As400Programs programs;
    return programs;
}

// The member pointer lets one function serve the three getters; the copy is made while the lock is
// held.
std::string Read(std::string As400Programs::*member)
{
    As400Programs& programs = Programs();
    std::lock_guard guard(programs.lock);
    return programs.*member;
}

bool ReadValue(Root root, const std::string& path, const std::string& name, std::size_t limit, std::string& value)
{
    std::unique_ptr<Key> key;
    if (Key::open(root, path, Access::Read, key) != Status::Ok || key->readString(name, value) != Status::Ok)
        return false;
    if (value.size() > limit)
        value.resize(limit);
    return true;
}

bool ReadClassesDefault(const std::string& path, std::string& value)
{
    for (const Root root : {Root::CurrentUser, Root::LocalMachine}) {
        if (ReadValue(root, "Software\\Classes\\" + path, "", kCommandLimit, value))
            return true;
    }
    return false;
}

bool Exists(const std::string& file)
{
    // With an error code the check yields false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// '3' is 0x33 and '.' is 0x2E, so the pair "3." becomes 0x2E33.
std::uint16_t Pair(char first, char second)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(first) | static_cast<unsigned char>(second) << 8);
}

}  // namespace

void InitAs400TransferPrograms()
{
    std::string command;
    // Without a registered command the values stored earlier stay as they were.
    if (!ReadClassesDefault("AS/400 DataBase Member\\Shell\\Open\\Command", command))
        return;
    if (const std::size_t exe = command.find(".exe"); exe != std::string::npos)
        command.resize(exe + 4);
    std::string download;
    std::string upload;
    if (const std::size_t slash = command.find_last_of("/\\"); slash != std::string::npos) {
        std::string folder = command.substr(0, slash + 1);
        // A quoted command has its opening quote before the folder; it is removed because the new
        // paths get their own pair.
        if (!folder.empty() && folder.front() == '"')
            folder.erase(0, 1);
        download = "\"" + folder + "rtopcb.exe\"";
        upload = "\"" + folder + "rfrompcb.exe\"";
    }
    As400Programs& programs = Programs();
    std::lock_guard guard(programs.lock);
    programs.openCommand = command;
    programs.download = download;
    programs.upload = upload;
}

std::string GetAs400OpenCommand()
{
    return Read(&As400Programs::openCommand);
}

std::string GetAs400DownloadProgram()
{
    return Read(&As400Programs::download);
}

std::string GetAs400UploadProgram()
{
    return Read(&As400Programs::upload);
}

int FindVirusScanner(std::string& scannerPath)
{
    const bool nt = IsWindowsNT() != 0;
    std::string folder;
    if (nt) {
        ReadValue(Root::LocalMachine, "Software\\McAfee\\VirusScan", "DAT", kScannerFolderLimit, folder);
        scannerPath = folder + "/Scan32.exe";
    } else {
        ReadValue(Root::LocalMachine, "Software\\McAfee\\Scan95", "dat", kScannerFolderLimit, folder);
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        scannerPath = folder + "/Scan95.exe";
        if (!Exists(scannerPath))
            scannerPath = folder + "/Scan32.EXE";
    }
    // An empty folder would otherwise test a path at the root, such as "/Scan32.exe".
    if (folder.empty() || !Exists(scannerPath)) {
        scannerPath.clear();
        return 0;
    }

    std::uint16_t first = 0;
    std::uint16_t second = 0;
    ReadProductVersionCode(scannerPath, first, second);
    if (first == Pair('3', '.')) {
        if (second == Pair('0', '.'))
            return 1;
        if (second == Pair('1', '.'))
            return nt ? 1 : 2;
        return nt ? 1 : 3;
    }
    // The second character weighs most in this comparison: "4." is 0x2E34 and ranks above "3.",
    // while a pair left at zero gives 1.
    return first > Pair('3', '.') ? 3 : 1;
}

bool ReadProductVersionCode(const std::string&, std::uint16_t& firstPair, std::uint16_t& secondPair)
{
    firstPair = 0;
    secondPair = 0;
    return false;
}

int FindEditorCommand(const std::string& extension, std::string& program, std::vector<std::string>& arguments,
                      bool preferEdit)
{
    return GetFileTypeCommand(extension, program, arguments, preferEdit) ? 1 : 0;
}
