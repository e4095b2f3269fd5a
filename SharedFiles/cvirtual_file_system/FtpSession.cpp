/*
 * Runs folder operations over one borrowed FTP connection, whose current folder is shared state.
 * Listing and size lookup remember that folder, move to the wanted one, read a listing and move
 * back. Deletion moves too but stays where it went. Size lookup and deletion first reduce a URL to
 * its path and split that into folder and file name.
 */
#include "FtpSession.h"

#include "CrackUrl.h"
#include "PathHelpers.h"
#include "UrlText.h"
#include "inet/FtpClient.h"

namespace {

constexpr std::size_t kFolderTextLimit = 4096;

// The path of a URL (its object part), or the text itself when it is a path.
std::string pathOf(const std::string& urlOrPath)
{
    if (!IsFtpUrl(urlOrPath))
        return urlOrPath;
    std::string server;
    std::string object;
    std::string scheme;
    CError ignored;
    crack_URL(urlOrPath, server, object, scheme, ignored, kCrackLenient);
    // A URL without an object part stands for the root, so it gives "/" and not an empty path.
    return object.empty() ? std::string("/") : object;
}

// Folder and file name of a path; a bare name lies in the current folder (empty folder).
void splitFolderAndFile(const std::string& path, std::string& folder, std::string& file)
{
    SplitUrlFolderAndFile(path, folder, file);
    // When the split finds neither part, the whole text is taken as the file name, so callers
    // still have a name to look for.
    if (folder.empty() && file.empty())
        file = path;
}

}  // namespace

platform::inet::Status CFtpSession::list_directory(const std::string& folder, std::vector<CFtpFileEntry>& entries)
{
    entries.clear();
    // The owner of the connection goes on using it, so its current folder is noted before the
    // first move.
    const std::string remembered = m_connection.currentFolder();
    std::vector<platform::inet::FtpEntry> listing;
    platform::inet::Status status = m_connection.changeFolder(folder);
    if (status == platform::inet::Status::Ok)
        status = m_connection.list({}, listing);
    if (status != platform::inet::Status::Ok) {
        // The reply is copied before going back, because that move is another command and its
        // reply could take the place of this one.
        m_sFailureReply = m_connection.lastResponseText();
        m_connection.changeFolder(remembered);
        return status;
    }
    // Link targets are built from the folder as the connection names it after the move, not from
    // the caller's text.
    const std::string listed = m_connection.currentFolder();
    std::vector<CFtpFileEntry> files;
    for (const platform::inet::FtpEntry& entry : listing) {
        if (entry.name == "." || entry.name == "..")
            continue;
        switch (entry.kind) {
        case platform::inet::FtpEntryKind::Folder: entries.emplace_back(entry.name, true, false); break;
        case platform::inet::FtpEntryKind::File: files.emplace_back(entry.name, false, false); break;
        case platform::inet::FtpEntryKind::Link: {
            std::string target;
            AppendPathPart(listed, entry.name, target);
            // The listing marks a link but not what it leads to, so entering it is the test:
            // success means a folder, and the folder reached becomes the text after the arrow.
            if (m_connection.changeFolder(target) == platform::inet::Status::Ok) {
                std::string reached = m_connection.currentFolder();
                if (reached.size() > kFolderTextLimit)
                    reached.resize(kFolderTextLimit);
                entries.emplace_back(entry.name + " -> " + reached, true, true);
                // The connection now stands in the link's target and has to return before the next
                // entry is looked at.
                m_connection.changeFolder(listed);
            } else {
                files.emplace_back(entry.name + " -> ", false, true);
            }
            break;
        }
        }
    }
    // Files were gathered apart so that they can follow the folders without a sort, which keeps
    // the server's order within both groups.
    entries.insert(entries.end(), files.begin(), files.end());
    m_connection.changeFolder(remembered);
    return platform::inet::Status::Ok;
}

bool CFtpSession::can_enter_directory(const std::string& folder)
{
    return m_connection.canEnterFolder(folder);
}

std::uint32_t CFtpSession::remote_file_size(const std::string& urlOrPath, CError& error)
{
    (void)error;
    const std::string remembered = m_connection.currentFolder();
    std::string folder;
    std::string file;
    splitFolderAndFile(pathOf(urlOrPath), folder, file);
    std::uint32_t size = 0;
    std::vector<platform::inet::FtpEntry> listing;
    if (!folder.empty() && m_connection.changeFolder(folder) == platform::inet::Status::Ok &&
        m_connection.list({}, listing) == platform::inet::Status::Ok) {
        for (const platform::inet::FtpEntry& entry : listing)
            if (entry.name == file && entry.kind != platform::inet::FtpEntryKind::Folder) {
                // The conversion keeps the low 32 bits: 5368709120 bytes (5 GiB) are reported as
                // 1073741824.
                size = static_cast<std::uint32_t>(entry.size);
                break;
            }
    }
    m_connection.changeFolder(remembered);
    return size;
}

bool CFtpSession::delete_remote_file(const std::string& urlOrPath)
{
    std::string folder;
    std::string file;
    splitFolderAndFile(pathOf(urlOrPath), folder, file);
    // An empty folder means a bare name, which is deleted in the current folder. If the folder
    // cannot be entered, nothing is deleted, since the same name might exist where the connection
    // stands.
    if (!folder.empty() && m_connection.changeFolder(folder) != platform::inet::Status::Ok)
        return false;
    return m_connection.remove(file) == platform::inet::Status::Ok;
}
