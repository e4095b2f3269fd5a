#pragma once

// The parts of a node's URI that key it in the virtual folder hierarchy.

#include "HierarchyUri.h"

class CUri;

HierarchyUri hierarchy_uri_of(const CUri& uri);
