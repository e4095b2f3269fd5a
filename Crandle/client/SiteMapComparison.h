#pragma once

// The comparison of the site maps held by two engine objects of one server: the baseline's
// object compares its map with the other's and writes the comparison reports.

#include "com/HResult.h"

class CComparisonInOut;
class CCrandleClient;

// Sends the request (template and comparison folders) to the baseline's object and lays its
// answer over it. S_OK only when the comparison completed and its answer was read; otherwise
// the call's failure, or E_FAIL, with the request's answer fields not to be trusted.
HRESULT CompareEngineSiteMaps(CCrandleClient& baseline, CCrandleClient& comparison, CComparisonInOut& request);
