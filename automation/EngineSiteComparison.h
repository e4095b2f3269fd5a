#pragma once

// The comparison play-back's engine work: two engine objects of the engine server on the
// session bus load the baseline and the result site map, and the baseline's compares them.

#include "AutomateBrevant.h"

#include <functional>
#include <optional>
#include <string>

// The comparison's result (-1 differences found, 0 none); empty, with the reason traced, when
// an engine could not be made, a map not loaded or the comparison not completed.
std::optional<int> CompareSiteMapsInEngine(const SiteComparisonRequest& request,
                                           const std::function<void(const std::string&)>& trace);
