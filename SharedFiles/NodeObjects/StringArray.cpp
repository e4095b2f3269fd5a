/*
 * Copies a list of texts and archives it, with one Serialize method that writes or replaces the
 * list depending on the archive's direction.
 */
#include "StringArray.h"

#include "ArchiveCount.h"
#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CStringArray, CObject, 1)

CStringArray& CStringArray::operator=(const CStringArray& other)
{
    m_texts = other.m_texts;
    return *this;
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        WriteStringArray(ar, m_texts);
    else
        m_texts = ReadStringArray(ar);
}
