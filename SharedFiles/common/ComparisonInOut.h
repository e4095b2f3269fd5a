#pragma once

// The request and answer of a site comparison, and one path the orphan report leaves out.
// Both travel between programs in their archive form, which is therefore fixed.

#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <vector>

class CComparisonInOut : public CObject {
    FW_DECLARE_SERIAL(CComparisonInOut)

public:
    CComparisonInOut() = default;
    ~CComparisonInOut() override = default;

    // Result, template folder, comparison folder, report file, completed, then the report
    // file names as a collection count and texts. Loading replaces every member.
    void Serialize(CArchive& ar) override;

    std::vector<std::string> m_reportFiles;  // main, added, deleted, modified
    std::int32_t m_nResult = 0;              // 0 no difference, -1 differences
    std::string m_sTemplateFolder;
    std::string m_sComparisonFolder;
    std::string m_sReportFile;
    std::int32_t m_nCompleted = 0;
};

class COrphanException : public CObject {
    FW_DECLARE_SERIAL(COrphanException)

public:
    COrphanException() = default;
    ~COrphanException() override = default;

    // The path as one text, nothing else.
    void Serialize(CArchive& ar) override;

    std::string path() const { return m_sPath; }
    void set_path(const std::string& path) { m_sPath = path; }

private:
    std::string m_sPath;
};
