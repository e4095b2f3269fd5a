// Site edits: a local file added, a node removed, and the two phases of moves, renames and
// deletions (recorded, then committed or aborted). On a local site the commit changes the
// files first, journalled, and the graph only when every file step succeeded.

#include "SiteManager.h"

#include "Directory.h"
#include "Error.h"
#include "ExpanderSupport.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "LocalSiteBuilder.h"
#include "NodeHierarchyUri.h"
#include "RuntimeScope.h"
#include "SiteEditFiles.h"
#include "SiteEditLinks.h"
#include "StringListXml.h"
#include "UriFactory.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A node without an address gives an empty path, not a failure.
std::string pathOf(const CGraphNode& node)
{
    const CUri* uri = node.element.uri();
    return uri ? std::string(uri->path()) : std::string();
}

// Measures first, then prints into a string of that size. The pattern must hold exactly one %s. If
// measuring fails the size is taken as 0 and the result is empty.
std::string format(const char* pattern, const std::string& text)
{
    const int size = std::snprintf(nullptr, 0, pattern, text.c_str());
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, text.c_str());
    return out;
}

// Replaces every occurrence of from by to, going on after each inserted text.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty())
        return text;
    // With "/docs" replaced by "/docs/old", "/docs/a" becomes "/docs/old/a" and the search resumes
    // at 9. Starting again at 0 would find the inserted "/docs" forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool entryExists(const fs::path& path)
{
    // lstat looks at the entry itself, so a symbolic link whose target is gone still counts as
    // occupying its place.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A page to leave at the old address of a moved page.
std::string redirectPage(const std::string& link)
{
    return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + link +
           "\"><title>Moved</title></head>\n<body><a href=\"" + link + "\">" + link + "</a></body></html>\n";
}

}  // namespace

// The result can be null and callers must test it: add_local_file gives up, and
// check_edit_destinations refuses the whole batch.
std::unique_ptr<CUri> CSiteManager::uri_of_edit_path(const std::string& text) const
{
    // A local path is filed under its file address, as the walk of a local site files it.
    if (!text.empty() && text.front() == '/')
        return createURIObject(text, CLocalSiteBuilder::file_url_of(text), !case_sensitive());
    return createURIObject(text, {}, !case_sensitive());
}

// Brings one file into the graph, either by reviving its broken node or by inserting a new one.
// The checks come first, so a path that cannot be resolved, a folder or a known file leaves the
// graph as it was.
bool CSiteManager::add_local_file(const std::string& path)
{
    CRuntimeScope scope(crScoping, "CSiteManager::add_local_file()");
    // The same conditions make commitAbortMoveRenameDelete treat the site as a local one.
    if ((m_pParams == nullptr && m_pParamsXml == nullptr) || home_page_type() != 2)
        return false;
    CSiteEditFiles files(site_root_of());
    fs::path resolved;
    std::string why;
    if (!files.resolve(path, resolved, why)) {
        RuntimeWarning(crGeneral2, "CSiteManager::add_local_file() %s", why.c_str());
        return false;
    }
    // The address is built from the path as given; the resolved path serves only to read the
    // file's entry.
    const std::unique_ptr<CUri> uri = uri_of_edit_path(path);
    if (!uri)
        return false;
    int found = 0;
    CGraphNode* kept = m_pLinkGraph->node_of(uri->normalized(), found);
    // A deleted file that pages still link to stays as a broken node without a folder item:
    // when the file is back, the node gets its item again (a refresh reads the file).
    const bool back = kept != nullptr && kept->element.m_nLinkState == kLinkBroken;
    // A lookup that gives no node but a nonzero found also means the key is taken.
    if ((kept != nullptr || found != 0) && !back)
        return false;

    CError error;
    CDirectory entry(resolved.string(), error);
    if (error.is_error() || entry.is_directory())
        return false;
    if (back) {
        // The broken node lost its size with its content: it takes the file's again, and
        // the file is counted in the site's totals again.
        {
            // The door is held for the node's file data only and is released before the link state
            // and the folder item are set.
            CDoorLock symbols(m_pLinkGraph->symbol_table_door, __FILE_NAME__, __LINE__);
            record_local_file_stats(entry, *kept);
        }
        m_pLinkGraph->set_link_state(kept, kLinkValid);
        insertVHElement(nullptr, kept->element.uri());
        return true;
    }
    CElement element(*uri, this);
    element.set_document_attributes2(entry.attributes_of(), static_cast<std::int32_t>(entry.time_created()),
                                     static_cast<std::int32_t>(entry.time_written()),
                                     static_cast<std::int32_t>(entry.size_of()));
    CGraphNode* node = m_pLinkGraph->insert(element, error, false);
    // State, totals and folder item are set only after a successful insert, so a refused one
    // leaves no folder item without a node.
    if (node == nullptr || error.is_error())
        return false;
    m_pLinkGraph->set_link_state(node, kLinkValid);
    record_local_file_stats(entry, *node);
    insertVHElement(nullptr, node->element.uri());
    return true;
}

// Takes a node out of both structures, the folder hierarchy and the graph, under the symbol table
// door.
bool CSiteManager::remove_node(std::string_view key, bool leaveRedirect)
{
    CRuntimeScope scope(crScoping, "CSiteManager::remove_node()");
    CLinkGraph& graph = *m_pLinkGraph;
    CDoorLock symbols(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    CGraphNode* node = nullptr;
    if (key.empty() || !graph.find_node(key, node)) {
        RuntimeWarning(crGeneral2, "CSiteManager::remove_node() Node to remove was not found: %s",
                       std::string(key).c_str());
        return false;
    }
    if (const CUri* uri = node->element.uri()) {
        // The folder item has to go first: its parts are read from the node's address, and the
        // node must not be used after graph.remove_node.
        const HierarchyUri parts = hierarchy_uri_of(*uri);
        CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
        graph.m_VirtualHierarchy.removeItem({}, &parts);
    }
    graph.remove_node(key, leaveRedirect);
    return true;
}

// On a local site the file leaves the totals before remove_node runs, because the element is
// needed for that. apply_graph_edits calls this with the symbol table door already held, so the
// door must let the same thread in again.
bool CSiteManager::remove_deleted_file(std::string_view key, bool leaveRedirect)
{
    if (m_nSiteKind == kLocalSite) {
        CDoorLock symbols(m_pLinkGraph->symbol_table_door, __FILE_NAME__, __LINE__);
        CGraphNode* node = nullptr;
        if (!key.empty() && m_pLinkGraph->find_node(key, node))
            withdraw_from_totals(node->element);
    }
    return remove_node(key, leaveRedirect);
}

// Adds to the count, the list and the text instead of setting them, so setMoveRename can call it
// for each file of a folder and get running sums. A page with two plain links and one anchored
// link adds 3 to affectedLinks, one entry to files and a line ending in "(3 Links)".
void CSiteManager::collect_referrers(const CGraphNode& target, int& affectedLinks, std::vector<std::string>& files,
                                     std::string& details)
{
    // Keyed by node identity: the order of the lines is not meaningful. A page that links
    // to the target only into one of its anchors ("page.html#part") is rewritten by the
    // commit as well, so its anchored links count and it is listed.
    std::map<const CGraphNode*, int> perPage;
    const auto note = [&](const CGraphNode* source) {
        ++affectedLinks;
        // The map starts a new page at 0, so its path is listed at the first link only while the
        // later ones just raise the count.
        if (perPage[source]++ == 0)
            files.push_back(pathOf(*source));
    };
    for (const CGraphNode* source : target.inbound_links)
        note(source);
    // The target's links into its own anchors ("#part") stay as they are.
    for (const CAnchoredLink* link : target.in_anchors)
        if (link->m_pSourcePage && link->m_pSourcePage != &target)
            note(link->m_pSourcePage);
    details += format("The following files have links to\r\n%s\r\n", pathOf(target));
    for (const auto& [page, count] : perPage) {
        const std::string line = format("  -> %s", pathOf(*page));
        details += line + " (" + std::to_string(count) + (count == 1 ? " Link" : " Links") + ")\r\n";
    }
}

// Only records: files and graph stay unchanged until commitAbortMoveRenameDelete. An empty
// destination means deletion. Several calls add up to one batch, which is then committed or
// dropped as a whole.
bool CSiteManager::setMoveRename(const std::string& source, const std::string& destination, int& affectedLinks,
                                 std::string& fileListXml, std::string& details)
{
    CRuntimeScope scope(crScoping, "CSiteManager::setMoveRename()");
    const bool deleting = destination.empty();
    // The list goes in and out: names already in it are kept, and the referrers found here are
    // added behind them.
    std::vector<std::string> files = ReadStringListXml(fileListXml);
    CLinkGraph& graph = *m_pLinkGraph;
    CDoorLock symbols(graph.symbol_table_door, __FILE_NAME__, __LINE__);

    VirtualItemInfo item;
    std::vector<std::string> keys;
    {
        // The hierarchy is needed just for this lookup; the item and the keys are held locally, so
        // its door can be released before the nodes are visited.
        CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
        if (source.empty() || !graph.m_VirtualHierarchy.findItem(source, nullptr, item)) {
            RuntimeWarning(crGeneral2, "CSiteManager::setMoveRename() could not find %s", source.c_str());
            return false;
        }
        if (item.url.empty() && item.hasChildren)
            graph.m_VirtualHierarchy.collectUrls(source, keys, true);
    }
    if (!item.url.empty()) {
        CGraphNode* node = nullptr;
        if (graph.find_node(item.url, node) && node->element.uri()) {
            // The batch has two lists: files drives the steps on disk in apply_file_edits, edits
            // drives the changes in apply_graph_edits.
            m_pendingEdits.files.push_back({source, destination});
            TPendingEdit edit;
            // The edit keeps its own copy of the address, because it is used in a later call, when
            // this lock is gone and the node may have changed.
            edit.m_pOldUri = node->element.uri()->clone();
            if (deleting)
                edit.m_bDelete = 1;
            else
                edit.m_pNewUri = uri_of_edit_path(destination);
            m_pendingEdits.edits.push_back(std::move(edit));
            collect_referrers(*node, affectedLinks, files, details);
            BuildStringListXml(files, fileListXml);
        }
        return true;
    }

    // A folder is one step on disk but many in the graph: with three known pages below it, it
    // records one file edit, three node edits and one edit for the folder item.
    m_pendingEdits.files.push_back({source, destination});
    if (item.hasChildren) {
        // The folder's texts in the form of the addresses below it.
        const bool localPaths = source.front() == '/';
        // The nodes hold addresses, not paths, so a local folder must be turned into its file
        // address before it can be found in them.
        const std::string from = localPaths ? CLocalSiteBuilder::file_url_of(source) : source;
        const std::string to = localPaths && !deleting ? CLocalSiteBuilder::file_url_of(destination) : destination;
        for (const std::string& key : keys) {
            CGraphNode* node = nullptr;
            if (!graph.find_node(key, node) || node->element.uri() == nullptr) {
                RuntimeError("CSiteManager::setMoveRename() failed to find %s", key.c_str());
                // A key without a usable node is logged and passed over, and the rest of the
                // folder is still recorded.
                continue;
            }
            TPendingEdit edit;
            edit.m_pOldUri = node->element.uri()->clone();
            if (deleting)
                edit.m_bDelete = 1;
            else
                edit.m_pNewUri = uri_of_edit_path(replaceAll(node->element.uri()->fullOriginal(), from, to));
            m_pendingEdits.edits.push_back(std::move(edit));
            collect_referrers(*node, affectedLinks, files, details);
        }
        BuildStringListXml(files, fileListXml);
    }
    // The item itself (a folder, or an item without node): its folder-hierarchy entry moves,
    // so that no empty folder stays behind where the files left.
    TPendingEdit edit;
    // Such an edit has a source path but no old address. By that check_edit_destinations passes
    // over it and apply_graph_edits knows it as a folder item; with no destination the item is
    // just removed.
    edit.m_sSourcePath = source;
    if (!deleting)
        edit.m_sDestinationPath = destination;
    m_pendingEdits.edits.push_back(std::move(edit));
    return true;
}

// Tests the whole batch before anything changes. All addresses being left are collected first, so
// a.html can go to b.html while b.html goes to c.html, whichever was recorded first.
bool CSiteManager::check_edit_destinations(std::string& why)
{
    CLinkGraph& graph = *m_pLinkGraph;
    std::set<std::string> leaving;
    std::set<std::string> arriving;
    for (const TPendingEdit& edit : m_pendingEdits.edits) {
        if (edit.m_pOldUri)
            leaving.insert(edit.m_pOldUri->normalized());
    }
    for (const TPendingEdit& edit : m_pendingEdits.edits) {
        if (!edit.m_pOldUri || edit.m_bDelete)
            continue;
        if (!edit.m_pNewUri || edit.m_pNewUri->normalized().empty()) {
            why = "no address for the destination of " + edit.m_pOldUri->fullOriginal();
            return false;
        }
        const std::string& key = edit.m_pNewUri->normalized();
        CGraphNode* holder = nullptr;
        CGraphNode* node = nullptr;
        // The result may be ignored: node stays null when nothing is found, and then no alias can
        // match.
        graph.find_node(edit.m_pOldUri->normalized(), node);
        const bool aliasOfNode = node && node->has_alias_key(key);
        // Refuses two edits with the same destination, and one held by another node that is not
        // itself leaving. A new address that leads back to the same node, or is one of its
        // aliases, passes.
        if (!arriving.insert(key).second ||
            (graph.find_node(key, holder) && holder != node && !aliasOfNode && leaving.count(key) == 0)) {
            why = "the destination " + edit.m_pNewUri->fullOriginal() + " is another file of the site";
            return false;
        }
    }
    return true;
}

// Works through the disk side in a fixed order: check, move, rewrite the moved pages, rewrite
// their referrers, write redirects. It stops at the first failure and leaves the undoing to the
// caller's rollback. The graph must still hold the old addresses, because pages and referrers are
// looked up by them.
bool CSiteManager::apply_file_edits(int operation, bool leaveRedirect, bool moveLinks, CSiteEditFiles& files,
                                    std::string& why)
{
    if (!files.usable(why))
        return false;
    const bool renameInPlace = operation == 1;
    // Operation 1 moves the files; operation 0 moves them with moveLinks and copies them without
    // it.
    const bool copying = !renameInPlace && !moveLinks;

    struct Move {
        fs::path from;
        fs::path to;  // empty for a deletion
    };
    // Each step is resolved and tested before the first one is carried out. A destination still
    // occupied by a file that is to move later in the batch is therefore refused.
    std::vector<Move> moves;
    for (const TPendingFileEdit& edit : m_pendingEdits.files) {
        Move move;
        if (!files.resolve(edit.source, move.from, why))
            return false;
        if (!edit.destination.empty() && !files.resolve(edit.destination, move.to, why))
            return false;
        if (!entryExists(move.from)) {
            why = "no such file: " + move.from.string();
            return false;
        }
        if (!move.to.empty() && entryExists(move.to)) {
            why = "the destination exists already: " + move.to.string();
            return false;
        }
        moves.push_back(std::move(move));
    }
    // Where a path of the site goes when pages linking to it follow the move.
    const MovedPathLookup followed = [&](const fs::path& path) -> std::optional<fs::path> {
        for (const Move& move : moves) {
            if (move.to.empty())
                continue;
            if (path == move.from)
                return move.to;
            // With /s/docs moved to /s/old, /s/docs/a/x.html gives "a/x.html" and so
            // /s/old/a/x.html. A neighbour such as /s/docs2/x.html gives "../docs2/x.html", and
            // the ".." shows it is not below the folder.
            const fs::path below = path.lexically_relative(move.from);
            if (!below.empty() && *below.begin() != ".." && below.is_relative())
                return move.to / below;
        }
        return std::nullopt;
    };
    // For moves and copies that are not renames in place, links to the batch's files go on naming
    // the old places.
    const MovedPathLookup stays = [](const fs::path&) -> std::optional<fs::path> { return std::nullopt; };

    for (const Move& move : moves) {
        bool done = false;
        if (move.to.empty()) {
            done = files.remove(move.from, why);
        } else if (!copying) {
            done = files.move(move.from, move.to, why);
        } else if (fs::is_directory(move.from)) {
            done = true;
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(move.from, ec); done && !ec && it != fs::end(it);
                 it.increment(ec)) {
                // Only regular files are copied, each to the same relative place: a/x.html below
                // the source goes to a/x.html below the destination.
                if (it->is_regular_file())
                    done = files.copy(it->path(), move.to / it->path().lexically_relative(move.from), why);
            }
            // A read error also ends the loop, so without this test a half-copied folder would
            // pass as done.
            if (ec) {
                why = "cannot read the folder " + move.from.string() + ": " + ec.message();
                done = false;
            }
        } else {
            done = files.copy(move.from, move.to, why);
        }
        if (!done)
            return false;
    }

    // The pages that change: the moved pages themselves (their links keep naming the same
    // files from the new place) and, for renames in place, every page linking to a moved file.
    CLinkGraph& graph = *m_pLinkGraph;
    // Also used below to leave moved pages out of the referrers: they are rewritten at their new
    // place and may no longer exist at the old one.
    std::set<const CGraphNode*> moved;
    std::vector<std::pair<fs::path, fs::path>> pages;  // (old place, new place)
    for (const TPendingEdit& edit : m_pendingEdits.edits) {
        CGraphNode* node = nullptr;
        if (!edit.m_pOldUri || edit.m_bDelete || !graph.find_node(edit.m_pOldUri->normalized(), node))
            continue;
        moved.insert(node);
        // Only HTML pages have their own links rewritten. Files of other kinds stay in moved, so
        // the pages linking to them are still found.
        if (node->element.m_nKind == kElementHtml && edit.m_pNewUri)
            pages.emplace_back(expander::local_path_of(*edit.m_pOldUri), expander::local_path_of(*edit.m_pNewUri));
    }
    // The file is already at its new place and is read there, while its links are still written
    // relative to the old one; hence both paths.
    const auto rewrite = [&](const fs::path& oldPlace, const fs::path& newPlace, const MovedPathLookup& lookup) {
        std::string text;
        if (!files.read(newPlace, text, why))
            return false;
        // A page in which nothing had to change is not written and counts as success.
        return !RewriteMovedLinks(text, oldPlace, newPlace, lookup, files.root()) || files.write(newPlace, text, why);
    };
    for (const auto& [oldPlace, newPlace] : pages) {
        if (!rewrite(oldPlace, newPlace, renameInPlace ? followed : stays))
            return false;
    }
    // Referrers and redirect pages concern renames in place only, so leaveRedirect writes nothing
    // to disk for the other operation.
    if (!renameInPlace)
        return true;

    // A page linking to several moved files appears once, and one rewrite covers all of them
    // because the lookup knows every move.
    std::set<std::string> referrers;
    for (const CGraphNode* node : moved) {
        for (const CGraphNode* source : node->inbound_links) {
            if (moved.count(source) == 0 && source->element.m_nKind != kElementBookmark)
                referrers.insert(expander::local_path_of(source));
        }
        for (const CAnchoredLink* link : node->in_anchors) {
            if (link->m_pSourcePage && moved.count(link->m_pSourcePage) == 0)
                referrers.insert(expander::local_path_of(link->m_pSourcePage));
        }
    }
    for (const std::string& page : referrers) {
        fs::path place;
        // A referrer stays where it is, so its old and new place are the same.
        if (!files.resolve(page, place, why) || !rewrite(place, place, followed))
            return false;
    }
    if (leaveRedirect) {
        for (const auto& [oldPlace, newPlace] : pages) {
            // The link is relative to the old page's folder: from /s/a/x.html to /s/b/x.html it is
            // "../b/x.html".
            const std::string link = newPlace.lexically_relative(oldPlace.parent_path()).string();
            if (!files.write(oldPlace, redirectPage(link), why))
                return false;
        }
    }
    return true;
}

// Replays the recorded edits in their order on graph and hierarchy. It reports no failure, so
// everything that can be refused has to be refused before it is called.
void CSiteManager::apply_graph_edits(int operation, bool leaveRedirect, bool moveLinks)
{
    CLinkGraph& graph = *m_pLinkGraph;
    const bool renameInPlace = operation == 1;
    // The graph's lock order: the symbol table first, the hierarchy inside it.
    CDoorLock symbols(graph.symbol_table_door, __FILE_NAME__, __LINE__);
    for (const TPendingEdit& edit : m_pendingEdits.edits) {
        if (!edit.m_sSourcePath.empty()) {
            CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
            graph.m_VirtualHierarchy.removeItem(edit.m_sSourcePath, nullptr);
            if (!edit.m_sDestinationPath.empty())
                graph.m_VirtualHierarchy.addItem(edit.m_sDestinationPath, nullptr);
            continue;
        }
        if (!edit.m_pOldUri)
            continue;
        if (edit.m_bDelete) {
            remove_deleted_file(edit.m_pOldUri->normalized(), leaveRedirect);
            continue;
        }
        // A node renamed in place leaves its old item too, unless a page stays there.
        if (moveLinks || (renameInPlace && !leaveRedirect)) {
            // Moves and renames in place without a redirect take the old item away. A copy keeps
            // it, since the page is still there.
            const HierarchyUri parts = hierarchy_uri_of(*edit.m_pOldUri);
            CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
            graph.m_VirtualHierarchy.removeItem({}, &parts);
        }
        // The new address can be used without a test because check_edit_destinations refuses a
        // batch in which it is missing.
        graph.commit_move_rename(edit.m_pOldUri->normalized(), *edit.m_pNewUri, renameInPlace, leaveRedirect,
                                 moveLinks);
        const HierarchyUri parts = hierarchy_uri_of(*edit.m_pNewUri);
        CDoorLock hierarchy(graph.m_vhdoor, __FILE_NAME__, __LINE__);
        graph.m_VirtualHierarchy.addItem({}, &parts);
    }
}

// Ends the batch that setMoveRename recorded: operations 0 and 1 carry it out, 2 drops it. False
// means it was refused, and the reason goes to the log.
bool CSiteManager::commitAbortMoveRenameDelete(int operation, bool leaveRedirect, bool moveLinks)
{
    CRuntimeScope scope(crScoping, "CSiteManager::commitAbortMoveRenameDelete()");
    // An unknown operation answers true and leaves the recorded edits pending.
    if (operation < 0 || operation > 2)
        return true;
    bool done = true;
    if (operation != 2 && !m_pendingEdits.edits.empty()) {
        std::string why;
        CSiteEditFiles files(site_root_of());
        const bool localSite = home_page_type() == 2 && (m_pParams != nullptr || m_pParamsXml != nullptr);
        // Destinations are checked before any file is touched. A site that is not local skips the
        // file steps and changes the graph alone.
        done = check_edit_destinations(why) &&
               (!localSite || apply_file_edits(operation, leaveRedirect, moveLinks, files, why));
        if (done) {
            apply_graph_edits(operation, leaveRedirect, moveLinks);
            files.commit();
        } else {
            files.rollback();
            RuntimeError("CSiteManager::commitAbortMoveRenameDelete() refused, nothing changed: %s", why.c_str());
        }
    }
    // Also reached after a refusal, so a refused batch is gone and must be recorded again before
    // another try.
    m_pendingEdits.clear();
    return done;
}

// The result is the number of external nodes queued, not of links found good or broken. With
// nothing queued no crawl is started.
int CSiteManager::VerifyExternals()
{
    const std::size_t queued = m_pLinkGraph->queue_external_nodes();
    if (queued > 0)
        start_crawl();
    return static_cast<int>(queued);
}
