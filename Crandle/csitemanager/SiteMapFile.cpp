#include "SiteMapFile.h"

#include "FolderCreation.h"
#include "HelperSwitches.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"
#include "framework/SchemaKeyBlock.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<std::string_view, 3> kSignatures = {kSiteMapSignature, kSiteMapSignature8, kSiteMapSignature7};
constexpr int kVersionOfSignature[] = {8, 8, 7};
constexpr int kUnsignedVersion = 6;
// Site maps run to tens of megabytes: a large buffer keeps the system calls few.
constexpr std::size_t kArchiveBuffer = 65536;

std::string describe(const CException& e)
{
    std::string message;
    if (!e.GetErrorMessage(message))
        message = "No message.";
    return message;
}

// A file that holds no site map at all (no signature and no scan in it).
struct NotASiteMap : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs work and turns its exceptions into E_FAIL with the message the engine reports. A
// store names the file it could not write (storedPath); a load reports a damaged file.
HRESULT guarded(const char* operation, const std::function<void()>& work, std::string& error,
                const std::string* storedPath = nullptr)
{
    char text[512];
    try {
        work();
        return S_OK;
    } catch (const NotASiteMap& e) {
        std::snprintf(text, sizeof(text), "Not a site map: %s", e.what());
    } catch (const CArchiveException& e) {
        std::snprintf(text, sizeof(text), "Corrupt site map - Archive Exception thrown\n\nError #%d (%s)", e.m_cause,
                      CArchiveException::CauseText(e.m_cause));
    } catch (const CFileException& e) {
        // A save replaces the old file only once the new one is complete.
        if (e.m_cause == CFileException::diskFull)
            std::snprintf(text, sizeof(text), "%s", "The disk is full: the site map was not saved; the old file is kept");
        else if (storedPath != nullptr)
            std::snprintf(text, sizeof(text), "The site map could not be written to %s: %s; %s", storedPath->c_str(),
                          e.m_lOsError > 0 ? std::strerror(static_cast<int>(e.m_lOsError))
                                           : CFileException::CauseText(e.m_cause),
                          ::access(storedPath->c_str(), F_OK) == 0 ? "the old file is kept" : "nothing was written");
        else
            std::snprintf(text, sizeof(text), "Corrupt site map - File Exception thrown\n\nError #%d (%s)",
                          e.m_cause, describe(e).c_str());
    } catch (const CException& e) {
        std::snprintf(text, sizeof(text), "%s: %s", operation, describe(e).c_str());
    } catch (const std::bad_alloc&) {
        std::snprintf(text, sizeof(text), "%s: out of memory", operation);
    } catch (const std::exception& e) {
        std::snprintf(text, sizeof(text), "%s Unknown Exception: %s", operation, e.what());
    }
    error = text;
    RuntimeWarning(crGeneral3, "%s", text);
    return E_FAIL;
}

// The process's file-creation mask, read from the kernel's status of the process: setting
// it to read it back would change it for every thread meanwhile. 022 where it is not shown.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

// The mode a new file gets: that of the file it replaces; else, in a place the user chose,
// what the umask leaves of read-write for all, and elsewhere read-write for the owner only.
mode_t modeFor(const std::string& path, NewFileAccess access)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return access == NewFileAccess::kUserChosen ? (0666 & ~currentUmask()) : 0600;
}

// A file whose written data the kernel starts sending to the device every few megabytes
// while the rest is still being made: the flush at the end of a large site map then waits
// for its last part only, not for all of it.
class EarlyWritebackFile : public CFile {
public:
    void Write(const void* buffer, std::size_t count) override
    {
        CFile::Write(buffer, count);
        m_unsent += count;
        if (m_unsent >= kStep) {
            m_unsent = 0;
            // Only a hint: the flush at the end commits whatever this did not.
            ::sync_file_range(m_hFile, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }

private:
    static constexpr std::size_t kStep = 16u << 20;
    std::size_t m_unsent = 0;
};

// A site map opened for reading: only a regular file is opened, and the open itself does
// not wait (a FIFO or a device would hold the caller until someone writes to it).
class SiteMapReadFile : public CFile {
public:
    explicit SiteMapReadFile(const std::string& path)
    {
        m_strFileName = path;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            CFileException::ThrowOsError(errno, path);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            throw NotASiteMap(path + " is not a regular file");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_hFile = fd;
    }
};

// The temporary file names a store of target makes beside it (mkstemp's six characters).
bool isTemporaryOf(const std::string& name, const std::string& target)
{
    const std::string prefix = "." + target + ".";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// Removes what stores of path that were killed left beside it. A store in progress holds
// a lock on its temporary file and keeps it.
void removeStaleTemporaries(const std::filesystem::path& path)
{
    const std::string target = path.filename().string();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(path.parent_path(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!isTemporaryOf(it->path().filename().string(), target))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(it->path().c_str()) == 0)
                RuntimeWarning(crGeneral3, "Removed %s, left by a store of the site map that did not end",
                               it->path().c_str());
        }
        ::close(fd);
    }
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

namespace {

// The scan parameters a current map carries: an XML document of them
// (a body of zeros after the signature reads as an empty text).
void requireParameterText(const std::string& xml)
{
    if (xml.find_first_not_of(" \t\r\n") == std::string::npos || xml.find("startup_parameters") == std::string::npos)
        throw NotASiteMap("it holds no scan parameters");
}

}  // namespace

int SiteMapVersionOfSignature(std::string_view block)
{
    const std::string_view text = block.substr(0, std::min(block.find('\0'), block.size()));
    for (std::size_t i = 0; i < kSignatures.size(); ++i) {
        if (text == kSignatures[i])
            return kVersionOfSignature[i];
    }
    return kUnsignedVersion;
}

void WriteSiteMapBody(CArchive& ar, CSiteManager& manager)
{
    // Everything is written in the current layout.
    SiteMapVersionScope version(kCurrentSiteMapVersion);
    WriteSchemaKeyBlock(ar, kSiteMapSignature, kSiteMapSignatureWidth);
    // A copy is written: writing derives the site root and home page type into the record,
    // and the crash-recovery save runs while workers read the scan's own record.
    TStartupParameters written;
    if (const TStartupParameters* record = manager.params_xml())
        written = *record;
    else
        manager.parameter_record().ExportToStartupParameters(written);
    std::string xml;
    written.WriteXml(xml);
    ar << xml;
    manager.Serialize(ar);
}

void ReadSiteMapBody(CArchive& ar, ISiteEngine* engine, SiteMapContents& contents)
{
    std::string block;
    const int match = ReadSchemaKeyBlock(ar, kSignatures, kSiteMapSignatureWidth, &block);
    RuntimeTrace(crSerialization, "SiteMap signature: %s", block.c_str());
    const int version = match < 0 ? kUnsignedVersion : kVersionOfSignature[match];
    SiteMapVersionScope scope(version);

    auto params = std::make_unique<CStartupParms>();
    std::unique_ptr<TStartupParameters> paramsXml;
    if (match == 0) {
        const std::string xml = ar.ReadText();
        requireParameterText(xml);
        paramsXml = std::make_unique<TStartupParameters>();
        // A password that cannot be decrypted is left empty; the rest of the record holds.
        if (!paramsXml->ParseXml(xml))
            RuntimeWarning(crSerialization, "The scan parameters of the site map were not read completely.");
        params->ImportFromStartupParameters(*paramsXml);
    } else {
        params->Serialize(ar);
        // Every map without a signature still names the start of its scan.
        if (params->m_sStartURI.empty())
            throw NotASiteMap("it has no signature and names no start address");
    }
    auto manager = std::make_unique<CSiteManager>(engine, params.get(), paramsXml.get());
    manager->Serialize(ar);

    contents.params = std::move(params);
    contents.paramsXml = std::move(paramsXml);
    contents.manager = std::move(manager);
    contents.version = version;
    // A full read leaves the process-wide version at the current one.
    SetSiteMapFileVersion(kCurrentSiteMapVersion);
}

namespace {

// Makes a temporary file beside path (its folder made when missing) with the mode of the
// file it will replace, lets write fill it, then renames it over path. Raises the
// framework's exceptions; the temporary file never stays behind.
void replaceFileSafely(const std::string& path, NewFileAccess access,
                       const std::function<void(const std::string&)>& write)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(path, ec);
    if (ec || path.empty() || target.filename().empty())
        throw CFileException(CFileException::badPath, -1, path);
    const std::filesystem::path folder = target.parent_path();
    if (!CreateFolderPathEx(folder.string(), false))
        throw CFileException(CFileException::badPath, ENOENT, folder.string());

    removeStaleTemporaries(target);
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        CFileException::ThrowOsError(errno, temporary);
    // Held until the file is renamed or removed: a store or load of the same map meanwhile
    // sees that it is not stale.
    ::flock(fd, LOCK_EX);
    ::fchmod(fd, modeFor(target.string(), access));
    try {
        write(temporary);
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            CFileException::ThrowOsError(errno, target.string());
    } catch (...) {
        ::unlink(temporary.c_str());
        ::close(fd);
        throw;
    }
    ::close(fd);
    syncFolder(folder);
}

}  // namespace

std::string ReadSiteMapParameters(CArchive& ar)
{
    std::string block;
    const int match = ReadSchemaKeyBlock(ar, kSignatures, kSiteMapSignatureWidth, &block);
    RuntimeTrace(crSerialization, "SiteMap signature: %s", block.c_str());
    const int version = match < 0 ? kUnsignedVersion : kVersionOfSignature[match];
    // The version stays until the next full read (a site-map version query reports it).
    SetSiteMapFileVersion(version);
    SiteMapVersionScope scope(version);
    if (match == 0) {
        std::string xml = ar.ReadText();
        requireParameterText(xml);
        return xml;
    }
    CStartupParms params;
    params.Serialize(ar);
    if (params.m_sStartURI.empty())
        throw NotASiteMap("it has no signature and names no start address");
    TStartupParameters converted;
    params.ExportToStartupParameters(converted);
    std::string xml;
    converted.WriteXml(xml);
    return xml;
}

HRESULT StoreFileSafely(const std::string& path, const std::function<void(CArchive&)>& writeBody, std::string& error,
                        NewFileAccess access)
{
    return guarded(
        "StoreSiteMap()",
        [&] {
            replaceFileSafely(path, access, [&](const std::string& temporary) {
                EarlyWritebackFile file;
                CFileException openError;
                if (!file.Open(temporary, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive,
                               &openError))
                    throw openError;
                {
                    CArchive ar(&file, CArchive::store, kArchiveBuffer);
                    writeBody(ar);
                    ar.Close();
                }
                file.Flush();
                file.Close();
            });
        },
        error, &path);
}

HRESULT StoreNamedFileSafely(const std::string& path, const std::function<bool(const std::string&)>& writeFile,
                             std::string& error, NewFileAccess access)
{
    return guarded(
        "StoreSiteMap()",
        [&] {
            replaceFileSafely(path, access, [&](const std::string& temporary) {
                if (!writeFile(temporary))
                    throw CFileException(CFileException::generic, -1, temporary);
                // What the writer left in the page cache reaches the disk before the rename.
                const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::fsync(fd) != 0) {
                    const int cause = errno;
                    if (fd >= 0)
                        ::close(fd);
                    CFileException::ThrowOsError(cause, temporary);
                }
                ::close(fd);
            });
        },
        error, &path);
}

HRESULT StoreSiteMapFile(const std::string& path, CSiteManager& manager, std::string& error)
{
    return StoreFileSafely(path, [&](CArchive& ar) { WriteSiteMapBody(ar, manager); }, error,
                           NewFileAccess::kUserChosen);
}

HRESULT LoadSiteMapFile(const std::string& path, ISiteEngine* engine, SiteMapContents& contents, std::string& error)
{
    return guarded(
        "LoadSiteMap()",
        [&] {
            removeStaleTemporaries(std::filesystem::absolute(path));
            SiteMapReadFile file(path);
            if (file.GetLength() == 0)
                throw NotASiteMap("the file is empty");
            CArchive ar(&file, CArchive::load, kArchiveBuffer);
            ReadSiteMapBody(ar, engine, contents);
        },
        error);
}

HRESULT LoadSiteMapParameters(const std::string& path, std::string& xml, std::string& error)
{
    return guarded(
        "GetStartupFromSiteMapFile()",
        [&] {
            SiteMapReadFile file(path);
            if (file.GetLength() == 0)
                throw NotASiteMap("the file is empty");
            CArchive ar(&file, CArchive::load, kArchiveBuffer);
            xml = ReadSiteMapParameters(ar);
        },
        error);
}

HRESULT StoreSiteMapBytes(CSiteManager& manager, std::vector<std::uint8_t>& bytes, std::string& error)
{
    return guarded(
        "StoreSiteMap()",
        [&] {
            CMemFile file;
            {
                CArchive ar(&file, CArchive::store, kArchiveBuffer);
                WriteSiteMapBody(ar, manager);
                ar.Close();
            }
            bytes = file.Detach();
        },
        error);
}

HRESULT LoadSiteMapBytes(std::span<const std::uint8_t> bytes, ISiteEngine* engine, SiteMapContents& contents,
                         std::string& error)
{
    return guarded(
        "LoadSiteMap()",
        [&] {
            if (bytes.empty())
                throw CArchiveException(CArchiveException::endOfFile);
            CMemFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            CArchive ar(&file, CArchive::load, kArchiveBuffer);
            ReadSiteMapBody(ar, engine, contents);
        },
        error);
}
