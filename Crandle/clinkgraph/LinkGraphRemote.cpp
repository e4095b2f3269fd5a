// The conversion of an old site map's remote directory: the totals it kept, the folder
// hierarchy of the graph's internal pages and files, and their document attributes. It runs
// while the site map is loaded, with no other user of the graph.

#include "LinkGraph.h"

#include "NodeHierarchyUri.h"
#include "RemoteDirectory.h"
#include "RuntimeScope.h"
#include "Uri.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kConvertCategory = crSerialization;  // 8
constexpr std::uint32_t kAddItemCategory = crThreadControl;  // 16

}  // namespace

void CLinkGraph::ConvertRemote(const CRemoteDirectory& remote)
{
    CRuntimeScope scope(kConvertCategory, "ConvertRemote()");
    {
        // The old totals replace those of the graph rather than adding to them. The block gives up
        // m_totalsDoor before the symbol table is locked.
        const CRemoteDirectory::Totals& totals = remote.totals();
        CDoorLock lock(m_totalsDoor, __FILE_NAME__, __LINE__);
        m_Totals.size = totals.size;
        m_Totals.files = totals.files;
        m_Totals.readTimeSum = totals.readTimeSum;
        m_Totals.requestTimeSum = totals.requestTimeSum;
        m_Totals.timedDocuments = totals.timedDocuments;
    }

    CDoorLock lock(symbol_table_door, __FILE_NAME__, __LINE__);
    for (const auto& [key, node] : m_SymbolTable) {
        // An entry without a node is reported and passed over, so one bad entry does not end the
        // conversion.
        if (!node) {
            RuntimeWarning(kConvertCategory, "Bad node pointer");
            continue;
        }
        CElement& element = node->element;
        const CUri* uri = element.m_pURI.get();
        // External elements, those without a URI and those of a kind other than http or file get
        // neither a hierarchy item nor attributes.
        if (element.m_bExternal != 0 || !uri || (uri->kind != kUriKindHttp && uri->kind != kUriKindFile))
            continue;
        // The path is printed by length, so the format does not depend on a terminating null; the
        // precision argument of %.*s must be an int.
        RuntimeTrace(kAddItemCategory, "ConvertRemote virtualDirectory.addItem  %.*s ", static_cast<int>(uri->path().size()),
                     uri->path().data());
        const HierarchyUri item = hierarchy_uri_of(*uri);
        bool added = false;
        {
            // Taken inside symbol_table_door, the same order as when release_node calls
            // forget_in_hierarchy. Reversing it in one place could deadlock.
            CDoorLock hierarchy(m_vhdoor, __FILE_NAME__, __LINE__);
            added = m_VirtualHierarchy.addItem({}, &item);
        }
        const std::string relative = element.relative_path_of();
        // A refused item only causes a warning; the element still goes on to receive its
        // attributes below.
        if (!added)
            RuntimeWarning(kConvertCategory, "VHNode already added: %s", relative.c_str());
        const CRemoteDirectoryNode* entry = remote.find(relative);
        if (!entry) {
            // Without an entry in the old directory the element keeps the attributes it had, while
            // its hierarchy item remains.
            RuntimeWarning(kConvertCategory, "Failed to find CRemoteDirectoryNode at %s", relative.c_str());
            continue;
        }
        element.set_remote_attributes(entry->m_nAttributes, entry->m_lCreated, entry->m_lModified, entry->m_lSize,
                                      entry->m_nRequestTime, entry->m_nReadTime, entry->m_sText);
    }
}
