/*
 * Moves the comparison record and the excluded path through an archive as bare values in a fixed
 * order, so the storing and loading branches have to change together, value for value.
 */
#include "ComparisonInOut.h"

#include "framework/Archive.h"

FW_IMPLEMENT_SERIAL(CComparisonInOut, CObject, 1)
FW_IMPLEMENT_SERIAL(COrphanException, CObject, 0)

void CComparisonInOut::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nResult << m_sTemplateFolder << m_sComparisonFolder << m_sReportFile << m_nCompleted;
        ar.WriteCount(m_reportFiles.size());
        for (const std::string& name : m_reportFiles)
            ar << name;
        return;
    }
    // Everything is read into locals first, so an exception thrown halfway through the archive
    // leaves the object's old members intact.
    std::int32_t result = 0;
    std::int32_t completed = 0;
    std::string templates;
    std::string comparison;
    std::string report;
    ar >> result >> templates >> comparison >> report >> completed;
    const std::uint32_t count = ar.ReadCount();
    std::vector<std::string> files;
    files.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        files.push_back(ar.ReadText());
    m_nResult = result;
    m_sTemplateFolder = std::move(templates);
    m_sComparisonFolder = std::move(comparison);
    m_sReportFile = std::move(report);
    m_nCompleted = completed;
    m_reportFiles = std::move(files);
}

void COrphanException::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_sPath;
    else
        ar >> m_sPath;
}
