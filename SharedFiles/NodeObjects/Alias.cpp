/*
 * Copies, compares and archives a pair of texts; one Serialize handles both storing and loading,
 * taking the direction from the archive.
 */
#include "Alias.h"

#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CAlias, CObject, 1)

CAlias::CAlias(std::string alias, std::string reference)
    : m_sAlias(std::move(alias)), m_sReference(std::move(reference))
{
}

CAlias::CAlias(const CAlias& other) : CObject(other), m_sAlias(other.m_sAlias), m_sReference(other.m_sReference) {}

CAlias& CAlias::operator=(const CAlias& other)
{
    m_sAlias = other.m_sAlias;
    m_sReference = other.m_sReference;
    return *this;
}

void CAlias::Serialize(CArchive& ar)
{
    // Both branches must keep the same order, since the texts are told apart by position.
    if (ar.IsStoring())
        ar << m_sAlias << m_sReference;
    else
        ar >> m_sAlias >> m_sReference;
}

bool CAlias::operator==(const CAlias& other) const
{
    return m_sAlias == other.m_sAlias && m_sReference == other.m_sReference;
}
