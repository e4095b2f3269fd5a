#pragma once

// The base of every element of a page-rule expression: page rules, the operators between
// them in a compound rule, and plain elements such as web-service rules. The element type
// says which one an element is wherever only the base is at hand.

#include "framework/Object.h"

#include <cstdint>

class CExpressionElement : public CObject {
    FW_DECLARE_SERIAL(CExpressionElement)

public:
    enum ElementType : std::int32_t {
        kRuleElement = 0,      // CAssertionNode
        kOperatorElement = 1,  // CExpressionOperator
        kPlainElement = 2,     // CExpressionElement itself, or a web-service rule
    };

    // A plain element (type 2); each derived class sets its own type.
    CExpressionElement() : m_nElementType(kPlainElement) {}
    ~CExpressionElement() override = default;

    // Archive form: the element type as a 32-bit integer.
    void Serialize(CArchive& ar) override;

    std::int32_t m_nElementType;

protected:
    explicit CExpressionElement(std::int32_t elementType) : m_nElementType(elementType) {}
    CExpressionElement(const CExpressionElement&) = default;
    CExpressionElement& operator=(const CExpressionElement&) = default;
};
