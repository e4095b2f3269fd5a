// CTSLDoc: repairing links without editing every page by hand. A link text as a page holds
// it becomes an absolute address; the engine rewrites every link to a broken target across
// the site (its link fixer writes the files, confined to the site's root) and changes one
// link in its site map; the links to a file are counted through a prepared change that is
// always aborted; a placeholder page is written from a template at a file's old place.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "StringListXml.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <sys/stat.h>

namespace {

constexpr std::uint32_t kLinkFixingTrace = crGeneral1;
// The main frame's state while changed pages are read again.
constexpr int kGUIStateRereadingPages = 6;
// The Source View's tab: a fix made there leaves the selected page alone.
constexpr int kTabSourceView = 3;
constexpr const char* kProductName = "VARLO Tessarine";

// The system's text of an engine failure, at most 127 characters.
std::string ShortStatusText(HRESULT status)
{
    std::string text = HResultText(status);
    if (text.size() > 127)
        text.resize(127);
    return text;
}

}  // namespace

std::unique_ptr<CUri> CTSLDoc::AssembleUriFromRawLink(const std::string& rawLink, const std::string& parent) const
{
    const std::string siteRoot = GetSiteRootUriText(1);
    std::string link = rawLink;
    if (cleanupUri(link))
        RuntimeWarning(crGeneral2, "Cleaned up URI of bad characters:\nOriginal = %s\nCleaned = %s", rawLink.c_str(),
                       link.c_str());
    const std::string root = GetRootUriText(1);
    std::string base;
    if (uriUtils::resolveRelativePath(root, parent, base, {}) & kResolveFailed) {
        RuntimeWarning(crG20, "CTSLDoc::AssembleUriFromRawLink() Failed to resolve base path, Ignoring URI:\n%s & %s",
                       root.c_str(), parent.c_str());
        return nullptr;
    }
    // A link that begins with "/" starts at the site's root: for a site on disk that is the
    // root's folder, which the resolution puts in front of the link's path.
    std::string rootFolder;
    if (m_pSiteRoot && m_pSiteRoot->scheme() == "file")
        rootFolder = std::string(m_pSiteRoot->path());
    std::string full;
    if (uriUtils::resolveRelativePath(base, link, full, rootFolder) & kResolveFailed) {
        RuntimeWarning(crG20, "CTSLDoc::AssembleUriFromRawLink() Failed to resolve full path, Ignoring URI:\n%s & %s",
                       base.c_str(), link.c_str());
        return nullptr;
    }
    RuntimeTrace(crGeneral3, "CTSLDoc::AssembleUriFromRawLink()\r\nroot = %s\r\nparent = %s\r\nraw url = %s\r\nstrFullUrl = %s",
                 siteRoot.c_str(), parent.c_str(), link.c_str(), full.c_str());
    std::unique_ptr<CUri> uri = createURIObject(link, full, !m_ScanParameters.case_sensitive, false);
    if (uri)
        uri->applyAgentRules(m_ScanParameters.agent);
    return uri;
}

std::string CTSLDoc::LinkTextOfInput(const std::string& text) const
{
    // A path of a file of the site on disk (the list report's selected file, the Browse
    // button's choice) stands for its file address, not for a link from the site's root.
    const std::string folder = LocalSiteRoot();
    if (!folder.empty() && text.size() > folder.size() && text.rfind(folder, 0) == 0 &&
        (folder.back() == '/' || text[folder.size()] == '/'))
        return FileUriOfPath(text);
    return text;
}

bool CTSLDoc::FixLink(const std::string& brokenLink, const std::string& replacement)
{
    const std::string parent = m_pSelectedPage ? m_pSelectedPage->fullOriginal() : GetSiteRootUriText(1);
    const std::unique_ptr<CUri> broken = AssembleUriFromRawLink(LinkTextOfInput(brokenLink), parent);
    const std::unique_ptr<CUri> fixed = broken ? AssembleUriFromRawLink(LinkTextOfInput(replacement), parent) : nullptr;
    if (!broken || !fixed) {
        const std::string& text = broken ? replacement : brokenLink;
        RuntimeError("CTSLDoc::FixLink: unable to assemble uri form link:%s", text.c_str());
        m_ui.MessageBox("\"" + text + "\" is no address " + kProductName + " can fix links with.");
        return false;
    }
    if (!m_pCrandle)
        return false;
    sdbus::Variant changedList, failedList;
    // The broken target by its key; the replacement as an address, whose spelling the
    // rewritten links keep.
    const std::string brokenKey = broken->normalized();
    const std::string fixedUrl =
        fixed->fullOriginal() + (fixed->fragment().empty() ? "" : "#" + std::string(fixed->fragment()));
    const HRESULT status = m_pCrandle->call(
        [&](CCrandleProxy& e) { return e.FixLinksToURL(brokenKey, fixedUrl); }, changedList, failedList);
    if (FAILED(status) || !changedList.containsValueOfType<std::string>() ||
        !failedList.containsValueOfType<std::string>()) {
        NoteCallStatus(status);
        const std::string text = ShortStatusText(FAILED(status) ? status : E_UNEXPECTED);
        RuntimeError("FixLinksToURL failed:\n%s", text.c_str());
        m_ui.MessageBox("The links to " + broken->fullOriginal() + " could not be fixed:\n" + text);
        return false;
    }
    const std::vector<std::string> changed = ReadStringListXml(changedList.get<std::string>());
    const std::vector<std::string> failed = ReadStringListXml(failedList.get<std::string>());
    if (!failed.empty()) {
        std::string text = std::string(kProductName) +
                           " could not change the links in these files (they may be read-only, or of a kind "
                           "whose links it does not rewrite):\r\n";
        for (const std::string& file : failed)
            text += file + "\r\n";
        m_ui.ShowResultText(text, "Files Not Changed");
    }
    if (!changed.empty()) {
        if (m_ui.CurrentTab() != kTabSourceView)
            SetCurrentNode(*fixed, true);
        m_ui.SetGUIState(kGUIStateRereadingPages);
        RefreshState(changed);
    }
    return failed.empty();
}

bool CTSLDoc::ChangeLink(const std::string& page, const std::string& oldLink, const std::string& newLink)
{
    if (!m_pCrandle)
        return false;
    const HRESULT status =
        m_pCrandle->call([&](CCrandleProxy& e) { return e.ChangeLink(page, oldLink, newLink); });
    if (SUCCEEDED(status))
        return true;
    NoteCallStatus(status);
    RuntimeError("ChangeLink failed:\n%s", HResultText(status).c_str());
    m_ui.MessageBox("The site map could not take the changed link of " + page + " to " + newLink + ":\n" +
                    HResultText(status) + "\nPlease Rescan.");
    return false;
}

bool CTSLDoc::CountLinksToFile(const std::string& fileUrl, const std::string& pageUrl, int& files, int& links)
{
    files = 0;
    links = 0;
    if (!m_pSiteModified)
        return false;
    // The engine knows a local site's files by their paths.
    const auto pathOf = [](const std::string& url) { return CFileManager::LocalPathOf(url); };
    int affected = 0;
    std::vector<std::string> pages;
    std::string details;
    if (!SendEdit({pathOf(fileUrl)}, {pathOf(pageUrl)}, affected, pages, details))
        return false;
    // Nothing changes: the prepared change is aborted, and a count whose abort failed is no
    // count (the change might still be pending).
    if (!CommitEdit(2, false, false)) {
        RuntimeError("CTSLDoc::CountLinksToFile() the engine did not abort the prepared change of %s", fileUrl.c_str());
        return false;
    }
    files = static_cast<int>(pages.size());
    links = affected;
    return true;
}

bool CTSLDoc::CreateBookmarkPage(const std::string& templatePath, const std::string& placeholderPath,
                                 const std::string& newUrl)
{
    std::string why;
    return CreateBookmarkPage(templatePath, placeholderPath, newUrl, why);
}

bool CTSLDoc::CreateBookmarkPage(const std::string& templatePath, const std::string& placeholderPath,
                                 const std::string& newUrl, std::string& why)
{
    struct stat st {};
    if (::lstat(placeholderPath.c_str(), &st) == 0) {
        RuntimeWarning(crGeneral2, "Unable to create bookmark, cause the destination already exists.");
        why = placeholderPath + " exists already.";
        return false;
    }
    std::string text;
    if (!CFileManager::ReadFile(templatePath, text)) {
        why = "Unable to find the template file: " + templatePath;
        return false;
    }
    // Created exclusively: a file that appeared since the check is not overwritten either.
    if (!CFileManager::CreateExclusive(placeholderPath, CFileManager::PlaceholderText(text, newUrl), why)) {
        RuntimeWarning(kLinkFixingTrace, "CTSLDoc::CreateBookmarkPage() %s", why.c_str());
        return false;
    }
    return true;
}
