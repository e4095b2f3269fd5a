#pragma once

// One row of a report: the site-map node it shows and what the report adds to it. Rows of
// plain reports carry only the node; problem and rule rows add their texts, and a
// broken-anchor row also the address it stands for in place of the node's own. The graph
// node itself is never changed by a report.

#include "ReportSortKey.h"

#include <memory>
#include <string>

class CGraphNode;

// Problem flags of a row.
enum ReportProblem : int {
    kProblemNone = 0,
    kProblemInternalNotFound = 1,
    kProblemExternalNotFound = 2,
    kProblemBrokenLink = 4,
    kProblemOrphan = 8,
    kProblemFailedRule = 16,
    kProblemRuleNotEvaluated = 32,
    kProblemMoved = 64,
    kProblemVirus = 128,
    kProblemSlow = 256,
    kProblemBrokenAnchor = 512,
    kProblemPageBrokenAnchor = 1024,
};

struct ReportRowTexts {
    std::string defectInfo;
    std::string ruleType;
    std::string ruleValue;
    // A broken-anchor row: the anchor's address ("page#name"), its path text and key.
    bool ownAddress = false;
    std::string url;
    std::string path;
    std::string key;
};

struct ReportRow {
    ReportRow() = default;
    explicit ReportRow(CGraphNode* shown, int problemFlag = kProblemNone) : node(shown), problem(problemFlag) {}

    CGraphNode* node = nullptr;
    int problem = kProblemNone;
    std::unique_ptr<ReportRowTexts> texts;  // null for a row without texts of its own
    SortKey key;

    ReportRowTexts& own_texts()
    {
        if (!texts)
            texts = std::make_unique<ReportRowTexts>();
        return *texts;
    }
};
