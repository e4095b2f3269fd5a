#pragma once

// Site maps as text for comparing two of them: one text per node (states, kind, level,
// digest, HTTP status, size, title, alias target, link lists, anchored links and page
// rules, lists sorted so that their order does not count), and the whole map with its
// totals, folders, queue and site values.

#include "SiteManager.h"

#include <map>
#include <string>
#include <vector>

namespace scantest {

// Key to the node's text.
std::map<std::string, std::string> describeNodes(CSiteManager& manager);
// Every node's text, then the totals, folder count, queue and site values.
std::string describe(CSiteManager& manager);
// The nodes in which two maps differ, one text each: a node only one map holds, or both
// texts of a node the maps hold differently. Empty when every node is the same.
std::vector<std::string> nodeDifferences(CSiteManager& expected, CSiteManager& actual);

}  // namespace scantest
