// The property record of one page or folder, and a page's defect texts.

#include "FileProperties.h"

#include "AssertionNodeList.h"
#include "Error.h"
#include "Filter.h"
#include "GraphDoor.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VarloRunTime.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The kind code of a scheme whose nodes are links rather than documents; 0 for the others.
std::int32_t SchemeKind(const CUri* uri)
{
    // A null URI gives 0 just as an unlisted scheme does, so Read handles such a node as a
    // document.
    if (!uri)
        return 0;
    const std::string scheme(uri->scheme());
    if (scheme == "mailto")
        return 9;
    if (scheme == "ftp")
        return 16;
    if (scheme == "gopher")
        return 17;
    if (scheme == "news")
        return 21;
    if (scheme == "telnet")
        return 22;
    return 0;
}

void ToSlashes(std::string& text)
{
    // Changes the text in place, so "docs\a.htm" becomes "docs/a.htm". Read and redirectionData
    // both rely on it, because their path comparisons are exact.
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
}

// "%s %s" of the two texts.
std::string Joined(const std::string& first, const std::string& second)
{
    return first + " " + second;
}

// One line of a defect's long text: four blanks and the page's address.
std::string PageLine(const CGraphNode* node)
{
    // A null node, or one without a URI, still gives a line: the four blanks and the line end.
    const CUri* uri = node ? node->element.uri() : nullptr;
    return "    " + (uri ? uri->fullOriginal() : std::string()) + "\r\n";
}

}  // namespace

// The manager is kept by reference, so it has to outlive this object.
CFileProperties::CFileProperties(CSiteManager& manager, std::string defaultPage, int slowThreshold)
    : m_manager(manager), m_sDefaultPage(std::move(defaultPage)), m_nSlowThreshold(slowThreshold)
{
}

std::string CFileProperties::KeyOfText(const std::string& text, bool caseSensitive)
{
    // The text itself is also the answer when a URI is made but its normalized form is empty, so a
    // non-empty text never gives an empty key.
    const std::unique_ptr<CUri> uri = createURIObject(text, {}, !caseSensitive);
    return uri && !uri->normalized().empty() ? uri->normalized() : text;
}

// Works in stages: find the node or folder, fill the link and connection fields, then the folder
// or document fields, then the redirections. Several stages end early with S_OK, and the fields of
// later stages then keep their reset values.
HRESULT CFileProperties::Read(const std::string& requested, tagFileProperties& properties)
{
    // The reset comes first so that a record the caller uses again carries nothing over from an
    // earlier page.
    properties = tagFileProperties();
    if (const CUri* root = m_manager.start_folder_uri())
        properties.m_strHomeDirectory = root->fullOriginal();

    std::string path = requested;
    ToSlashes(path);
    const std::string key = KeyOfText(path, m_manager.case_sensitive());
    CLinkGraph& graph = m_manager.link_graph();
    int found = 0;
    CGraphNode* node = graph.node_of(key, found);

    bool folder = false;
    std::string treeKey;
    // A key that ends in a slash takes the other branch even when a node exists for it, so it is
    // shown as a folder.
    if (node && !key.ends_with('/')) {
        treeKey = node->element.relative_path_of();
        properties.m_nStatus = node->element.m_nLinkState;
    } else {
        {
            // This door is held for the tree lookup only. It must be free again before the folder
            // stage, which takes the symbol table door first and this one second.
            CDoorLock lock(graph.m_vhdoor, __FILE_NAME__, __LINE__);
            CVirtualHierarchy& tree = graph.m_VirtualHierarchy;
            treeKey = tree.getKey(path, nullptr);
            VirtualItemInfo item;
            // A tree item without a URL is a folder. A trailing slash is enough by itself, even
            // when the tree has no item for the path.
            folder = (!treeKey.empty() && tree.findItem(treeKey, nullptr, item) && item.url.empty()) ||
                     key.ends_with('/');
        }
        if (!folder && !node) {
            RuntimeError("Failed to find node and/or remote directoy node for:\n%s", path.c_str());
            return E_FAIL;
        }
        if (folder) {
            // The fixed status of 1 also keeps a folder that has a node from ending at the status
            // 0 test further down.
            properties.m_nStatus = 1;
            properties.m_bIsDirectory = 1;
        }
    }
    // The folder size is asked for with a rooted key: "docs" becomes "/docs", and an empty key
    // becomes "/".
    if (!treeKey.starts_with('/'))
        treeKey.insert(treeKey.begin(), '/');

    if (node) {
        // For a document this is 0 for now; the folder or document stage below writes the final
        // type.
        properties.m_nFileType = SchemeKind(node->element.uri());
        properties.m_lInboundLinks = m_manager.link_count_of(key);
        properties.m_lOutboundLinks = m_manager.internal_link_count_of(key);
        properties.m_lExternalboundLinks = m_manager.external_link_count_of(key);
        // A link such as a mailto address (type 9) has no return code, size or dates to show, so
        // its record ends with the link counts.
        if (properties.m_nFileType != 0)
            return S_OK;
        properties.m_lReturnCode = static_cast<std::uint32_t>(m_manager.get_return_code(key));
        properties.m_bIsExternal = graph.is_external(key) ? 1 : 0;
        // With no return code the record gives the reason for the failed connection and ends here,
        // unless the home page type is 2, where a code of 0 does not stop the rest from being
        // filled.
        if (properties.m_lReturnCode == 0 && m_manager.home_page_type() != 2) {
            properties.m_lReasonUnableToConnect = static_cast<std::uint32_t>(m_manager.get_unable_to_connect_reason(key));
            return S_OK;
        }
        if (properties.m_bIsExternal != 0 || properties.m_nStatus == 0)
            return S_OK;
        const std::int32_t flags = node->element.m_nFlags;
        // Some flag must be set, and none of 0x02, 0x40 and 0x80. Flags 0x01 give 1, while 0x41
        // gives 0 because of the 0x40, and 0 gives 0.
        properties.m_bHasActiveContent = flags != 0 && (flags & (0x02 | 0x40 | 0x80)) == 0 ? 1 : 0;
    }

    if (folder) {
        properties.m_nFileType = 20;
        std::int32_t folders = 0;
        std::int32_t files = 0;
        std::int64_t size = 0;
        {
            // Both doors are needed at once here, the symbol table's first. Code that takes the
            // two in the opposite order could deadlock with this.
            CDoorLock nodes(graph.symbol_table_door, __FILE_NAME__, __LINE__);
            CDoorLock tree(graph.m_vhdoor, __FILE_NAME__, __LINE__);
            size = m_manager.dir_size_of(treeKey, folders, files);
        }
        properties.m_lDirSize = static_cast<std::uint32_t>(size);
        properties.m_sNumSubFolders = static_cast<std::int16_t>(folders);
        properties.m_sNumFilesInFolder = static_cast<std::int16_t>(files);
    } else {
        CElement element;
        {
            CDoorLock lock(graph.symbol_table_door, __FILE_NAME__, __LINE__);
            // The element is copied under the door, so that the many fields below come from one
            // state without holding the door. The node cannot be null here: with neither folder
            // nor node the method has already returned E_FAIL.
            element = node->element;
        }
        properties.m_nFileType = element.m_nKind;
        properties.m_sAuthor = element.rare_texts().author;
        properties.m_sGenerator = element.rare_texts().generator;
        properties.m_sGroup = element.rare_texts().group;
        properties.m_sReleaseDate = element.rare_texts().date;
        for (const auto tag : element.m_MetaData) {
            properties.m_sMetaData.append(tag.name).append(" = ").append(tag.content).append("\r\n");
        }
        properties.m_lDateModified = element.m_lLastModified;
        properties.m_lDateCreated = element.m_lCreated;
        properties.m_nAttributes = element.m_nAttributes < 0 ? 5 : element.m_nAttributes;
        properties.m_lLength = static_cast<std::uint32_t>(element.m_lLength);
        std::int64_t size = element.m_lLength;
        // Only HTML pages have a total size apart from their own length. With a length of 1000 and
        // a total of 4000 the size is 5000 for home page type 2 and 4000 otherwise.
        if (element.m_nKind == kElementHtml) {
            const std::int64_t total = m_manager.total_size_of(key);
            size = m_manager.home_page_type() == 2 ? element.m_lLength + total : total;
        }
        properties.m_lTotalSize = static_cast<std::int32_t>(size);
        // Uses the size chosen above, not the bare length: 23040 bytes give 10 seconds.
        properties.m_d288Speed = SecondsAt28k(static_cast<double>(size));
    }

    // 301 and 302 are the HTTP codes for a moved page. External pages never get here, as they
    // returned above.
    if (node && (properties.m_lReturnCode == 301 || properties.m_lReturnCode == 302))
        properties.m_sRedirectionData = redirectionData(key, path, properties.m_nFileType);
    return S_OK;
}

std::string CFileProperties::redirectionData(const std::string& key, const std::string& path, int fileType)
{
    std::vector<std::string> names;
    CError error;
    m_manager.get_place_holders(key, names, error);
    std::string lines;
    if (fileType == 27)
        return lines;
    // Each name is taken by value because ToSlashes changes it.
    for (std::string name : names) {
        ToSlashes(name);
        // A name also counts as the path asked for when only the default page is missing: with
        // "index.htm" as default, "/a" becomes "/a/index.htm" and is left out for that path.
        std::string withDefault = name;
        if (!withDefault.ends_with('/'))
            withDefault += '/';
        withDefault += m_sDefaultPage;
        if (name == path || withDefault == path)
            continue;
        lines += name + "\r\n";
    }
    return lines;
}

// Broken page and page with broken links exclude each other; the orphan, slow, moved and failed
// rule checks then each add to whatever was found.
void CFileProperties::DefectTexts(const std::string& url, std::string& shortText, std::string& longText)
{
    // The decoded form is for display only ("my%20page" reads "my page"); the key is made from the
    // URL as given.
    std::string display = url;
    percentDecode(display);
    const std::string key = KeyOfText(url, m_manager.case_sensitive());
    shortText.clear();
    longText.clear();
    // The first defect keeps its own text, and a second turns it into "Multiple Defects", which
    // further ones leave as it is. This depends on shortText being empty until a defect is found.
    auto addDefect = [&](const char* alone) { shortText = shortText.empty() ? alone : "Multiple Defects"; };

    if (m_manager.is_broken(key)) {
        // Setting bit 0x20 folds ASCII capitals, so "HTTP" matches as well, and so does "https".
        // The length test must come first, since it guards the four index reads.
        const bool web = url.size() >= 4 && (url[0] | 0x20) == 'h' && (url[1] | 0x20) == 't' &&
                         (url[2] | 0x20) == 't' && (url[3] | 0x20) == 'p';
        shortText = web ? "external link not found" : "link not found";
        CGraphNodePtrList inbound;
        // The long text lists the pages that link to the broken one, which are the places to
        // correct.
        m_manager.inbound_nodes_of(inbound, key, CFilter());
        for (const CGraphNode* page : inbound)
            longText += PageLine(page);
    } else if (m_manager.has_broken_links(key)) {
        shortText = "Page has broken links";
        longText = Joined(display, "has broken links to:\r\n");
        CGraphNodePtrList broken;
        CError error;
        m_manager.outbound_nodes_of(broken, key, error, CFilter(CFilter::kBrokenOnly, CFilter::kAnyPlace));
        for (const CGraphNode* page : broken)
            longText += PageLine(page);
    }
    if (m_manager.is_orphan_url(key) != 0) {
        addDefect("orphan file");
        longText += Joined(display, " is an orphan file\r\n\r\n");
    }
    double seconds = 0;
    if (m_manager.is_slow_page(key, m_nSlowThreshold, seconds)) {
        addDefect("Slowly downloading page");
        char line[64];
        // Rounded to whole seconds: 2.6 is shown as 3.
        std::snprintf(line, sizeof line, "%ld", std::lround(seconds));
        longText += " " + display + " takes " + line + " to load at 28.8 Kbps.\r\n\r\n";
    }
    if (m_manager.has_moved(key)) {
        addDefect("Page Has Moved");
        longText += Joined(display, " has moved\r\n\r\n");
    }
    // Only rules that failed are a defect: a page whose rules all pass has none.
    if (m_manager.has_failed_assertions(key) == CLinkGraph::kRuleFailed)
        addDefect("Page Has Failed Assertions");
    // None of the checks found a defect, so both texts become placeholders and the caller never
    // gets an empty short text.
    if (shortText.empty()) {
        shortText = "Enter Defect Here";
        longText = Joined("Defect found for ", display);
    }
}
