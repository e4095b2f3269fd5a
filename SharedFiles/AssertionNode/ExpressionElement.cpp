/*
 * Archives the element type and nothing else, in whichever direction the archive runs.
 */
#include "ExpressionElement.h"

#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CExpressionElement, CObject, 1)

void CExpressionElement::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nElementType;
    else
        ar >> m_nElementType;
}
