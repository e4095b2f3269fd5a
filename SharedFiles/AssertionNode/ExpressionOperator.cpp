/*
 * Archives an operator; the base part goes first in both directions, keeping the fields aligned.
 */
#include "ExpressionOperator.h"

#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CExpressionOperator, CExpressionElement, 1)

void CExpressionOperator::Serialize(CArchive& ar)
{
    CExpressionElement::Serialize(ar);
    if (ar.IsStoring())
        ar << m_nOperator;
    else
        ar >> m_nOperator;
}
