#pragma once

// How the node lists reach the graph node and the link graph when they archive nodes:
// making a node for a site manager, archiving it, its key, and the node a graph files
// under a key. The graph's sources install these once at start-up, before any list is
// archived; archiving a list without them raises the archive exception.

#include <functional>
#include <string>

class CArchive;
class CGraphNode;
class CLinkGraph;
class ISiteManagerServices;

struct GraphNodeArchiveHooks {
    // A new node bound to the site manager, owned by the caller.
    std::function<CGraphNode*(ISiteManagerServices*)> create;
    // Deletes a node made by create.
    std::function<void(CGraphNode*)> destroy;
    // The node's own Serialize.
    std::function<void(CGraphNode&, CArchive&)> serialize;
    // The key of the node's element.
    std::function<std::string(CGraphNode&)> keyOf;
    // The node the graph files under key, following aliases; null when it has none.
    std::function<CGraphNode*(CLinkGraph&, const std::string&)> nodeOf;
};

void SetGraphNodeArchiveHooks(GraphNodeArchiveHooks hooks);
const GraphNodeArchiveHooks& GetGraphNodeArchiveHooks();
