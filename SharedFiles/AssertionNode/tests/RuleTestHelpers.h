/*
 * MakeRule sets up a heap-allocated rule field by field and hands its ownership to the caller, and
 * the using declarations give tests the archive helpers under short names.
 */
#pragma once

// Helpers for the page-rule tests: rules built in one line, and archives in memory.

#include "ArchiveTestHelpers.h"
#include "AssertionNode.h"

#include <cstdint>
#include <memory>
#include <string>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Int32;
using testsupport::KeyBlock;
using testsupport::Loaded;
using testsupport::Stored;
using testsupport::Text;

inline std::unique_ptr<CAssertionNode> MakeRule(const std::string& name, std::uint32_t flags = 0,
                                                std::int32_t status = CAssertionNode::kNotEvaluated,
                                                std::int32_t failures = 0, const std::string& target = {},
                                                const std::string& page = {})
{
    // Values are stored as given, without a consistency check, so a test can pair a failed status
    // with zero failures.
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = name;
    rule->m_nFlags = flags;
    rule->m_nStatus = status;
    rule->m_nFailures = failures;
    rule->m_sTarget = target;
    rule->m_sPage = page;
    return rule;
}
