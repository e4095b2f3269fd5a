#pragma once

// An operator between two operands of a compound page rule.

#include "ExpressionElement.h"

#include <cstdint>

class CExpressionOperator : public CExpressionElement {
    FW_DECLARE_SERIAL(CExpressionOperator)

public:
    enum Code : std::int32_t {
        kAnd = 0,
        kOr = 1,
        kNoOperator = 2,
    };

    // An operator element with no operator yet (code 2).
    CExpressionOperator() : CExpressionOperator(kNoOperator) {}
    explicit CExpressionOperator(std::int32_t code) : CExpressionElement(kOperatorElement), m_nOperator(code) {}
    CExpressionOperator(const CExpressionOperator&) = default;
    CExpressionOperator& operator=(const CExpressionOperator&) = default;
    ~CExpressionOperator() override = default;

    // Archive form: the element type, then the operator code, each 32 bits.
    void Serialize(CArchive& ar) override;

    std::int32_t m_nOperator;
};
