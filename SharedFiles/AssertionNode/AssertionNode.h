#pragma once

// One page rule: an assertion about a page (or, site-wide, about every page) that the rule
// checkers decide. Rules are compared by name, target, flags and page, copied when a page
// takes its own copy of a global rule, and archived under the schema keys "assertion2" and
// "assertion1".

#include "ExpressionElement.h"

#include <cstdint>
#include <string>

class CAssertionNode : public CExpressionElement {
    FW_DECLARE_SERIAL(CAssertionNode)

public:
    // Bits of m_nFlags. The first kind bit a rule carries, in the order kContentRule,
    // kLinkRule, kHasFrames ... kHasVBScript, kCustomRule, kPatternRule, gives its kind;
    // kMustBePresent, kCaseSensitive, kSearchFrames and kSiteWide qualify it. Unknown bits
    // are kept and archived unchanged.
    static constexpr std::uint32_t kMustBePresent = 0x0001;  // finding the target passes; else it fails
    static constexpr std::uint32_t kCaseSensitive = 0x0002;
    static constexpr std::uint32_t kSearchFrames = 0x0004;   // fetched content: search frame documents
    static constexpr std::uint32_t kContentText = 0x0010;    // text between tags and the title
    static constexpr std::uint32_t kContentMarkup = 0x0020;  // text of tags and script tokens
    static constexpr std::uint32_t kContentRule = kContentText | kContentMarkup;
    static constexpr std::uint32_t kHasFrames = 0x0040;
    static constexpr std::uint32_t kHasForm = 0x0080;
    static constexpr std::uint32_t kHasApplet = 0x0100;
    static constexpr std::uint32_t kHasJavaScript = 0x0200;
    static constexpr std::uint32_t kHasActiveX = 0x0400;
    static constexpr std::uint32_t kHasVBScript = 0x0800;
    static constexpr std::uint32_t kLinkRule = 0x1000;
    static constexpr std::uint32_t kCustomRule = 0x2000;  // the target names a checker module
    static constexpr std::uint32_t kSiteWide = 0x4000;    // verdict kept as a failure count
    static constexpr std::uint32_t kPatternRule = 0x8000; // the target is a regular expression
    // Every bit some rule kind or qualifier defines.
    static constexpr std::uint32_t kKnownFlags = kMustBePresent | kCaseSensitive | kSearchFrames | kContentRule |
                                                 kHasFrames | kHasForm | kHasApplet | kHasJavaScript | kHasActiveX |
                                                 kHasVBScript | kLinkRule | kCustomRule | kSiteWide | kPatternRule;

    enum Status : std::int32_t {
        kFailed = 1,
        kPassed = 2,
        kNotEvaluated = 3,
    };

    // Element type 0, flags 0, empty texts, not evaluated, no failures.
    CAssertionNode();
    // Copies name, target, page, flags, status and failure count; the element type stays
    // that of a page rule.
    CAssertionNode(const CAssertionNode& other);
    CAssertionNode& operator=(const CAssertionNode& other);
    ~CAssertionNode() override = default;

    // Equal names, flags, targets and pages, byte for byte; status and failures are not
    // compared.
    bool IsEqual(const CAssertionNode& other) const;
    // Names equal without regard to ASCII case, targets equal byte for byte and equal
    // flags: how a page's copy of a global rule is recognised.
    bool IsSameRule(const CAssertionNode& other) const;

    // Writes the "assertion2" layout: key block, element type, flags, target, status,
    // failures, name, page. Reads that layout, the "assertion1" layout (no page) and the
    // layout without a key block (flags, target, status, failures only).
    void Serialize(CArchive& ar) override;

    std::string m_sName;
    std::string m_sTarget;
    std::string m_sPage;  // the page of a single-page rule; empty for a site-wide rule
    std::uint32_t m_nFlags = 0;
    std::int32_t m_nStatus = kNotEvaluated;
    std::int32_t m_nFailures = 0;  // pages failing a site-wide rule
};
