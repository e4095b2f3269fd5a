/*
 * Builds and walks the tree of remote folders behind the browse dialog. build_tree makes a root
 * with one placeholder child, and open_folder swaps the placeholder for the real listing when a
 * folder is first opened. A start folder below the home folder is kept as a pending path, from
 * which each opening takes one name. go_up and go_home only set the start folder and the restart
 * flag; the tree changes at the next build_tree, which then reuses the connection.
 */
#include "FtpBrowseModel.h"

#include "FtpBrowseSupport.h"
#include "FtpInfoStrings.h"
#include "PathHelpers.h"
#include "UrlText.h"

#include <vector>

namespace {

constexpr const char* kLinkMark = " -> ";

std::string WithoutLinkTarget(const std::string& text)
{
    const std::size_t mark = text.find(kLinkMark);
    return mark == std::string::npos ? text : text.substr(0, mark);
}

}  // namespace

// The support is held by reference and must outlive the model. The placeholder text is read once
// here because open_folder later compares item texts with it.
CFtpBrowseModel::CFtpBrowseModel(CFtpBrowseSupport& support, std::string server, std::string userName,
                                 std::string password, std::string startFolder)
    : m_support(support),
      m_sServer(std::move(server)),
      m_sUserName(std::move(userName)),
      m_sPassword(std::move(password)),
      m_sStartFolder(std::move(startFolder)),
      m_sNoFiles(FtpInfoText(IDS_NO_FILES))
{
}

std::string CFtpBrowseModel::start_message() const
{
    if (m_sServer.empty())
        return FtpInfoText(IDS_NO_SERVER_TO_CONNECT);
    if (m_sUserName.empty())
        return FtpInfoText(IDS_NO_USER_TO_LOG_ON);
    return {};
}

// Arguments follow the order of the "%s" places in each text: the product name first, then the
// server or user name.
std::string CFtpBrowseModel::ConnectionFailureMessage(const CError& error, const std::string& server,
                                                      const std::string& userName)
{
    switch (error.code_of()) {
    case CError::REQUEST_TIMED_OUT: return FtpInfoMessage(IDS_CONNECT_TIMED_OUT, kFtpProductName, server);
    case CError::NAME_NOT_RESOLVED_ERROR: return FtpInfoMessage(IDS_SERVER_NOT_FOUND, kFtpProductName, server);
    case CError::INVALID_USERNAME_ERROR: return FtpInfoMessage(IDS_USER_NAME_INVALID, kFtpProductName, userName);
    case CError::INVALID_PASSWORD_ERROR:
        return FtpInfoMessage(IDS_USER_OR_PASSWORD_INVALID, kFtpProductName, userName);
    case CError::UNABLE_TO_LOGIN: return FtpInfoText(IDS_LOGIN_FAILED);
    default: return FtpInfoMessage(IDS_CANNOT_CONNECT, kFtpProductName);
    }
}

bool CFtpBrowseModel::build_tree(std::string& message)
{
    std::string rootFolder;
    // After a step up or "Home" the connection still stands, and the start folder is taken as the
    // root without another test. The flag is cleared so that the following build connects again.
    if (m_bRestart) {
        m_bRestart = false;
        rootFolder = m_sStartFolder;
    } else {
        CError error;
        const std::string home = m_support.connect_and_read_home(m_sServer, m_sUserName, m_sPassword, error);
        if (home.empty()) {
            message = ConnectionFailureMessage(error, m_sServer, m_sUserName);
            return false;
        }
        // The home folder of the first successful connection is kept, so a later reconnect does
        // not change where go_home leads.
        if (m_sHome.empty())
            m_sHome = home;
        rootFolder = home;
        // A start folder of at most one character, or one the server refuses, leaves the root at
        // home.
        if (m_sStartFolder.size() > 1 && m_support.can_enter(m_sStartFolder)) {
            if (m_sStartFolder.compare(0, home.size(), home) == 0)
                m_sPendingPath = m_sStartFolder.substr(home.size());
            // The final "/" decides the root. With home "/home/ann", a start of "/home/ann/www/"
            // leaves "/www" pending below home, while "/home/ann/www" becomes the root itself. A
            // start folder outside home adds no pending path and becomes the root too.
            if (m_sPendingPath.empty() || m_sPendingPath.back() != '/') {
                // The root is the start folder itself: nothing is left to open below it.
                rootFolder = m_sStartFolder;
                m_sPendingPath.clear();
            } else {
                m_sPendingPath.pop_back();
            }
        }
    }
    m_bHomeEnabled = rootFolder != m_sHome;
    // The up item belongs to the old tree, which the next statement destroys; item pointers
    // obtained from that tree must not be used afterwards.
    m_pUpItem = nullptr;
    m_root = std::make_unique<CFtpBrowseItem>(rootFolder, CFtpBrowseItem::kClosedFolderImage,
                                              CFtpBrowseItem::kFolder, nullptr);
    m_root->add(m_sNoFiles, CFtpBrowseItem::kPlaceholderImage, CFtpBrowseItem::kFile);
    return true;
}

CFtpBrowseItem* CFtpBrowseModel::open_folder(CFtpBrowseItem* item, std::string& message)
{
    if (!item || item->kind != CFtpBrowseItem::kFolder)
        return nullptr;
    item->image = CFtpBrowseItem::kOpenFolderImage;
    std::string segment;
    // Takes the next name off the pending path: "/www/img" gives "www" and leaves "/img", and the
    // next opening gives "img" and leaves nothing. The leading "/" is missing when home itself
    // ends in "/", so it is removed only if present.
    if (!m_sPendingPath.empty()) {
        if (m_sPendingPath.front() == '/')
            m_sPendingPath.erase(0, 1);
        const std::size_t slash = m_sPendingPath.find('/');
        segment = m_sPendingPath.substr(0, slash);
        m_sPendingPath = slash == std::string::npos ? std::string() : m_sPendingPath.substr(slash);
    }
    // A placeholder as first child marks a folder that has not been read; with anything else
    // there, the existing children stay and no request goes to the server.
    if (item->children.empty() || item->children.front()->text != m_sNoFiles)
        return nullptr;
    item->children.clear();

    const std::string path = full_path(item);
    std::vector<CFtpFileEntry> entries;
    CError error;
    if (!m_support.list_folder(path, entries, error))
        message = FtpInfoMessage(IDS_CANNOT_READ_DIRECTORY, kFtpProductName);

    // Only the root gets a ".." row, and only when it is not "/". The row has no placeholder
    // child, so opening it lists nothing.
    if (item == m_root.get()) {
        m_pUpItem = path != "/" ? item->add("..", CFtpBrowseItem::kClosedFolderImage, CFtpBrowseItem::kFolder)
                                : nullptr;
    }
    CFtpBrowseItem* follow = nullptr;
    for (const CFtpFileEntry& entry : entries) {
        if (entry.m_nFolder) {
            CFtpBrowseItem* child = item->add(entry.m_sName, CFtpBrowseItem::kClosedFolderImage, CFtpBrowseItem::kFolder);
            // The placeholder gives the unread folder a child and makes its first opening read it.
            child->add(m_sNoFiles, CFtpBrowseItem::kPlaceholderImage, CFtpBrowseItem::kFile);
            if (!segment.empty() && entry.m_sName == segment)
                follow = child;
        } else {
            item->add(entry.m_sName, CFtpBrowseItem::kFileImage, CFtpBrowseItem::kFile);
        }
    }
    // Where this row is the first child, the folder counts as unread again, so reopening it asks
    // the server once more.
    if (entries.empty())
        item->add(m_sNoFiles, CFtpBrowseItem::kPlaceholderImage, CFtpBrowseItem::kFile);
    return follow;
}

void CFtpBrowseModel::close_folder(CFtpBrowseItem* item)
{
    if (item && item->kind == CFtpBrowseItem::kFolder)
        item->image = CFtpBrowseItem::kClosedFolderImage;
}

CFtpBrowseItem* CFtpBrowseModel::open_root(std::string& message)
{
    // Stays nullptr when no tree has been built. Otherwise the loop stops at the folder whose
    // listing holds no match for the next pending name.
    CFtpBrowseItem* last = m_root.get();
    for (CFtpBrowseItem* next = last; next; next = open_folder(next, message))
        last = next;
    return last;
}

std::string CFtpBrowseModel::full_path(const CFtpBrowseItem* item) const
{
    // Collected from the item up to the root, then joined in reverse. An item "www -> /srv/www"
    // below "/home/ann" gives "/home/ann/www"; a null item gives an empty path.
    std::vector<const CFtpBrowseItem*> chain;
    for (; item; item = item->parent)
        chain.push_back(item);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::string joined;
        AppendPathPart(path, WithoutLinkTarget((*it)->text), joined);
        path = std::move(joined);
    }
    return path;
}

bool CFtpBrowseModel::result_for(const CFtpBrowseItem* selected, std::string& result) const
{
    if (!selected)
        return false;
    const std::string path = full_path(selected);
    // The placeholder is a file item, so choosing "(no files)" gives the folder that shows it.
    if (selected->kind == CFtpBrowseItem::kFolder) {
        result = path.empty() || path.back() != '/' ? path + "/" : path;
    } else {
        std::string file;
        SplitUrlFolderAndFile(path, result, file);
    }
    return true;
}

bool CFtpBrowseModel::go_up(std::string& message)
{
    const std::string rootPath = full_path(m_root.get());
    const std::size_t slash = rootPath.rfind('/');
    // "/home/ann" gives "/home"; "/home" has its only slash at 0 and gives "/", not an empty text.
    const std::string above = slash == std::string::npos || slash == 0 ? std::string(1, '/') : rootPath.substr(0, slash);
    if (!m_support.can_enter(above)) {
        message = FtpInfoMessage(IDS_NO_PERMISSION_FOR_DIRECTORY, above);
        return false;
    }
    m_sStartFolder = above;
    m_bRestart = true;
    return true;
}

void CFtpBrowseModel::go_home()
{
    m_sStartFolder = m_sHome;
    m_bRestart = true;
}
