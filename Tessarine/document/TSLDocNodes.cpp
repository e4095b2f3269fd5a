// CTSLDoc: the site's three addresses, the node and property queries the views make, the
// selected page that every view follows, the file tree's fill and the source view's text.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "FileTreePaths.h"
#include "HResultText.h"
#include "NodeTypeTables.h"
#include "RegexTesterPort.h"
#include "SourceView.h"
#include "Uri.h"
#include "UriFactory.h"
#include "ViewRecordStructs.h"

#include "VarloRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kNodeTrace = crG29;

// Status and location filters of the node queries: every node.
constexpr std::int32_t kAllStatuses = 2;
constexpr std::int32_t kAllLocations = 2;
// The one list type whose nodes are counted first even when the key has a fragment; see
// GetNodesForURI.
constexpr int kListWithCount = 304;
// The tree's root item before a site map exists.
constexpr const char* kNoSiteMapText = "No site map";
// A folder whose list is larger than the engine can send in one answer.
constexpr const char* kFolderTooLargeText = "This folder holds too many items to list.";

using viewstructs::FromBus;

// Form 0 is the text as it was written, 1 the full address and 2 the normalized key. A missing
// address or another form gives an empty text, so the getters below may be called before the
// site's addresses are known.
std::string FormText(const CUri* uri, int form)
{
    if (!uri)
        return {};
    switch (form) {
    case 0: return std::string(uri->original());
    case 1: return uri->fullOriginal();
    case 2: return uri->normalized();
    default: return {};
    }
}

// The file name of an address: "<default>" for a web folder's page, else the last part of
// its path when it has a dot.
std::string FileNameOf(const CUri& uri)
{
    const std::string_view name = uri.fileName();
    if (name == "<default>")
        return std::string(name);
    return std::string(FileNameOfPath(uri.path()));
}

}  // namespace

// Gives null for an empty text. The case rule is that of the current scan, the same one GetURIs
// uses, so that addresses made in either place compare alike.
std::unique_ptr<CUri> CTSLDoc::MakeSiteUri(const std::string& text) const
{
    if (text.empty())
        return nullptr;
    return createURIObject(text, {}, !m_ScanParameters.case_sensitive);
}

void CTSLDoc::ForgetSiteAddresses()
{
    m_pStartPage.reset();
    m_pSiteRoot.reset();
    m_pRoot.reset();
    m_pSelectedPage.reset();
    // The properties and the two flags describe the selected page and are reset together with it.
    m_SelectedProperties = PageProperties();
    m_bSelectedIsText = m_bSelectedIsImage = false;
    // Undo records name the files of this site: they go with it.
    m_FileManager.Clear();
}

// Fetches the three addresses in one call and replaces them together. If the call fails, or no
// engine is bound, the old ones stay as they were.
void CTSLDoc::GetURIs()
{
    viewstructs::UriInfo siteRoot, root, startPage;
    // The results arrive in the order site root, root, start page; the three variables must be
    // passed in that order, as nothing in their type tells them apart.
    const HRESULT status =
        m_pCrandle ? m_pCrandle->call([](CCrandleProxy& e) { return e.GetURIs(); }, siteRoot, root, startPage) : E_POINTER;
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeTrace(kNodeTrace, "%s", TextWithStatus("Failed to get URIs.\n%s", status).c_str());
        return;
    }
    const bool lowerCase = !m_ScanParameters.case_sensitive;
    const auto make = [lowerCase](const viewstructs::UriInfo& texts) -> std::unique_ptr<CUri> {
        std::string raw = std::get<0>(texts);
        // One leading slash is dropped from the raw text, so "/index.html" becomes "index.html";
        // the full address is passed on unchanged.
        if (raw.starts_with("/"))
            raw.erase(0, 1);
        const std::string& full = std::get<1>(texts);
        // An address the engine does not have arrives as two empty texts and becomes null, for
        // which FormText gives an empty text.
        if (raw.empty() && full.empty())
            return nullptr;
        return createURIObject(raw, full, lowerCase);
    };
    m_pStartPage = make(startPage);
    m_pSiteRoot = make(siteRoot);
    m_pRoot = make(root);
}

std::string CTSLDoc::GetStartPageUriText(int form) const
{
    return FormText(m_pStartPage.get(), form);
}

std::string CTSLDoc::GetSiteRootUriText(int form) const
{
    return FormText(m_pSiteRoot.get(), form);
}

std::string CTSLDoc::GetRootUriText(int form) const
{
    return FormText(m_pRoot.get(), form);
}

// Asks for the number of nodes first and then for that many records, starting at 0. An empty
// result stands for no nodes as well as for a failure, and only the failure is reported.
std::vector<tagPageViewInfo> CTSLDoc::GetNodesForURI(int listType, const std::string& key)
{
    std::vector<tagPageViewInfo> records;
    if (!m_pCrandle)
        return records;
    // A key with a fragment skips the count, unless the list type is kListWithCount, and asks for
    // this one record.
    std::int32_t count = 1;
    HRESULT status = S_OK;
    if (key.find('#') == std::string::npos || listType == kListWithCount) {
        status = m_pCrandle->call(
            [&](CCrandleProxy& e) { return e.GetNumberNodesForURI(listType, key, kAllStatuses, kAllLocations); },
            count);
        if (SUCCEEDED(status) && count <= 0)
            return records;
    }
    std::vector<viewstructs::PageViewInfo> structs;
    if (SUCCEEDED(status))
        status = m_pCrandle->call(
            [&](CCrandleProxy& e) { return e.GetNodesForURI(listType, key, kAllStatuses, kAllLocations, 0, count); },
            structs);
    // S_FALSE is a success code that FAILED would let through, so it is tested on its own; it ends
    // in an empty list without a message.
    if (status == S_FALSE)
        return records;
    if (FAILED(status)) {
        NoteCallStatus(status);
        Fatal(TextWithStatus("GetNodesForURI() failed:\n%s", status));
        return records;
    }
    records.reserve(structs.size());
    for (const viewstructs::PageViewInfo& s : structs)
        records.push_back(FromBus(s));
    return records;
}

// Fills the record only on success; after a false result the caller's record is unchanged.
bool CTSLDoc::GetIndividualNodeInfo(const CUri& uri, tagPageViewInfo& record)
{
    viewstructs::PageViewInfo s;
    const HRESULT status = m_pCrandle ? m_pCrandle->call(
                                            [&](CCrandleProxy& e) { return e.GetIndividualNodeInfo(uri.normalized()); }, s)
                                      : E_POINTER;
    if (FAILED(status)) {
        NoteCallStatus(status);
        // The message is cut at 1023 characters, so a very long address can push out the status
        // text at its end.
        char text[1024];
        std::snprintf(text, sizeof text, "GetIndividualNodeInfo for %s failed,node does not exist.\n%s",
                      uri.normalized().c_str(), HResultText(status).c_str());
        Fatal(text);
        return false;
    }
    record = FromBus(s);
    return true;
}

PageProperties CTSLDoc::GetPropertiesForPath(const std::string& text)
{
    PageProperties properties;
    if (!m_pCrandle)
        return properties;
    viewstructs::FileProperties s;
    const HRESULT status = m_pCrandle->call([&](CCrandleProxy& e) { return e.GetPropertiesForPath(text); }, s);
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeTrace(kNodeTrace, "%s", TextWithStatus(("GetPropertiesForPath(" + text + ") failed:\n%s").c_str(), status).c_str());
        return properties;
    }
    // Only the base part is overwritten by the engine's answer. The read mark is set after it,
    // which lets a caller tell real values from the defaults returned on failure.
    static_cast<tagFileProperties&>(properties) = FromBus(s);
    properties.read = true;
    return properties;
}

// Selects a page by its key. If no address can be made of the key, the user is told and the page
// selected before stays selected, though the context address is already cleared.
void CTSLDoc::SetCurrentSelectedPage(const std::string& key)
{
    m_sContextUrl.clear();
    const std::unique_ptr<CUri> uri = MakeSiteUri(key);
    if (!uri) {
        m_ui.MessageBox("CTSLDoc::SetCurrentSelectedPage could not create URI from key " + key);
        return;
    }
    SetCurrentNode(*uri, true);
}

// Makes a copy of uri the selected page and derives its properties and flags from it, so all of
// these change together. With replace set, uri must not be the selected page's own object, which
// is released before the copy is made. The views are not told; callers such as OnShowStartPage do
// that.
void CTSLDoc::SetCurrentNode(const CUri& uri, bool replace)
{
    // The matches of find and replace are of the old page.
    ReleaseFindResult();
    m_sContextUrl.clear();
    if (replace && m_pSelectedPage) {
        m_pSelectedPage.reset();
        m_SelectedProperties = PageProperties();
    }
    m_pSelectedPage = uri.clone();
    m_SelectedProperties = GetPropertiesForPath(m_pSelectedPage->fullOriginal());
    const std::string name = FileNameOf(*m_pSelectedPage);
    // Both flags are judged by the file name alone, not by the content. UpdateSource later relies
    // on the text flag to decide whether to load the source.
    m_bSelectedIsText = IsTextPageName(name);
    m_bSelectedIsImage = IsImageFileName(name);
}

void CTSLDoc::SelectStartPage()
{
    if (!m_pStartPage)
        return;
    m_pSelectedPage = m_pStartPage->clone();
    // The start page counts as text whatever its name is, unlike in SetCurrentNode, which judges
    // by the name.
    m_bSelectedIsText = true;
    m_bSelectedIsImage = false;
    m_SelectedProperties = GetPropertiesForPath(m_pSelectedPage->fullOriginal());
}

void CTSLDoc::OnShowStartPage()
{
    if (!m_pStartPage)
        return;
    SetCurrentNode(*m_pStartPage, true);
    m_ui.UpdateAllViews(9);
}

std::string CTSLDoc::GetCurrentNodeUrl() const
{
    return m_pSelectedPage ? m_pSelectedPage->fullOriginal() : std::string();
}

// Before the start page is known, "http" serves as the scheme.
std::string CTSLDoc::ItemUrl(const std::string& itemPath) const
{
    const std::string scheme = m_pStartPage ? std::string(m_pStartPage->scheme()) : std::string("http");
    return ItemPathToUrl(itemPath, m_ScanParameters.home_page_type, scheme);
}

// Compares the exact text, so an address must be spelled as it was when it was marked.
bool CTSLDoc::IsMarkedForDeployment(const std::string& url) const
{
    return m_DeploymentMarks.contains(url);
}

// Fills one folder of the tree, or the top level when folderPath is empty. The result is true in
// every case, also after a failed call, so it does not tell whether items were added.
bool CTSLDoc::UpdateFileView(IFileTreeControl& tree, const std::string& folderPath, TreeItem parent)
{
    const bool rootRequest = folderPath.empty();
    if (m_nScanStatus <= kScanning) {
        tree.DeleteAllItems();
        const TreeItem root = tree.AppendItem(nullptr, kNoSiteMapText, kIconFolder, kIconOpenFolder, nullptr);
        tree.SetBold(root);
        tree.Expand(root);
        return true;
    }
    std::int32_t count = 0;
    // The first call only gets the number of children; with none, the second call is left out and
    // the folder is treated as empty below.
    HRESULT status = m_pCrandle ? m_pCrandle->call(
                                      [&](CCrandleProxy& e) { return e.GetNumTreeBranchChildren(folderPath, 0); }, count)
                                : E_POINTER;
    std::vector<viewstructs::FileViewInfo> children;
    if (SUCCEEDED(status) && count > 0)
        status = m_pCrandle->call([&](CCrandleProxy& e) { return e.GetTreeBranchChildren(folderPath, count); },
                                  children);
    if (status == E_REPLY_TOO_LARGE)
        m_ui.MessageBox(kFolderTooLargeText);
    else if (FAILED(status))
        NoteCallStatus(status);
    if (FAILED(status) || children.empty()) {
        // With a finished site map, a top level that is empty or could not be read still gets a
        // root item, named after the root address or else the start address of the scan. An empty
        // subfolder gets nothing.
        if (rootRequest && (m_nScanStatus == kScanComplete || m_nScanStatus == kSiteMapLoaded)) {
            const std::string text = m_pRoot ? std::string(m_pRoot->original()) : m_ScanParameters.start_URI;
            const TreeItem root = tree.AppendItem(nullptr, text, kIconFolder, kIconOpenFolder, nullptr);
            tree.SetBold(root);
            tree.Expand(root);
        }
        return true;
    }
    std::vector<FileTreeChild> items;
    items.reserve(children.size());
    // The names are moved out of the answer, not copied. The list must not be read after this loop
    // and is released before the tree is filled.
    for (viewstructs::FileViewInfo& child : children)
        items.push_back({std::move(std::get<0>(std::get<0>(child))), std::move(std::get<1>(std::get<0>(child))),
                         std::get<1>(child) == 1, std::get<2>(child)});
    children = {};
    const bool lowerCase = !m_ScanParameters.case_sensitive;
    // The URL of an item only matters with deployment marks or Quintor entries to look up.
    const bool urlsNeeded = !m_DeploymentMarks.empty() || !m_ScanParameters.quintor.empty();
    // Called for the icons of an item. If URLs are not needed, url stays empty and both lookups
    // give false. Marks are compared by the URL as built, quintor entries by its normalized form
    // and only for files.
    FillTreeFolder(tree, parent, items, [&](const FileTreeChild& child, const CFileViewItem& data, int& image, int& selected) {
        const std::string url = urlsNeeded ? ItemUrl(data.m_strPath) : std::string();
        const bool marked = !url.empty() && m_DeploymentMarks.contains(url);
        const bool active = !child.folder && !m_ScanParameters.quintor.empty() && !url.empty() &&
                            m_ScanParameters.quintor.contains(normalizeUriText(url, lowerCase));
        FileItemIcons(child.folder, child.fileFlags, marked, active, image, selected);
    });
    return true;
}

// Each path ends in one SetSource call, so the view never keeps the text of the page before.
// Failures are shown as the text itself. Only a local regular file can be editable; the other
// cases are passed as read-only.
void CTSLDoc::UpdateSource(ISourceView& view)
{
    // The tester's matches are of the old text, and so are those of find and replace.
    if (m_pRegexTester)
        m_pRegexTester->Reset();
    ReleaseFindResult();
    if (!m_pSelectedPage) {
        RuntimeTrace(kNodeTrace, "CTSLDoc::UpdateSource() - Selected Page is empty ??");
        view.SetSource({}, {}, true);
        return;
    }
    const CUri& page = *m_pSelectedPage;
    const std::string path = std::string(page.path());
    if (!m_bSelectedIsText) {
        view.SetSource(FileNameOf(page), "'" + path + "' is not an editable file.", true);
        return;
    }
    // A page that is not a file on disk is fetched through the engine and shown read-only, since
    // there is no local file to write back to.
    if (page.kind != kUriKindFile) {
        const std::string& url = page.fullOriginal();
        std::string text;
        const HRESULT status = m_pCrandle ? m_pCrandle->call(
                                                [&](CCrandleProxy& e) { return e.GetSourceForFile(url); }, text)
                                          : E_POINTER;
        if (FAILED(status)) {
            NoteCallStatus(status);
            text = TextWithStatus(("Failed to get the source of " + url + ":\n%s").c_str(), status);
        }
        view.SetSource(url, text, true);
        return;
    }
    // A local page: read from its real path (a case-insensitive site's key may be folded).
    const std::string file = RealCasePath(path);
    // The bit of value 2 means read-only: attributes of 3 give 3 & 2 = 2 and lock the view. The
    // attributes are those read when the page was selected, not those of the file at this moment.
    const bool readOnly = (m_SelectedProperties.m_nAttributes & 2) != 0;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        // Kept at once, because building the message may change errno.
        const int error = errno;
        view.SetSource(file, "Failed to open " + file + ":\n" + std::strerror(error), true);
        return;
    }
    // stat follows symbolic links, so a link to a regular file passes. Folders and pipes are
    // stopped here; opening a pipe to read could wait without end.
    if (!S_ISREG(info.st_mode)) {
        view.SetSource(file, "Failed to open source: " + file + " is not a regular file", true);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        view.SetSource(file, "Failed to open source: " + file, true);
        return;
    }
    std::ostringstream text;
    // For an empty file this sets the stream's fail bit, but str() still gives the empty text, so
    // it is shown as an empty page and not as an error.
    text << in.rdbuf();
    view.SetSource(file, text.str(), readOnly);
}
