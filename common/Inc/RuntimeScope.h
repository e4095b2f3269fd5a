#pragma once

// A local object that traces "Entering: <name>" when a function starts and, when it ends,
// "Exiting: <name>" with the milliseconds it took: stamped traces in its category, written
// only while the runtime reports detail traces (report type "trace") to some output.

#include <cstdint>
#include <string>

class CRuntimeScope {
public:
    CRuntimeScope(std::uint32_t category, const char* name);
    // The entry line also names the source file (its file name part) and line.
    CRuntimeScope(std::uint32_t category, const char* name, const char* sourceFile, int line);
    ~CRuntimeScope();
    CRuntimeScope(const CRuntimeScope&) = delete;
    CRuntimeScope& operator=(const CRuntimeScope&) = delete;

private:
    std::string m_sName;  // empty when the entry was not traced
    std::uint32_t m_nStart = 0;
    std::uint32_t m_nCategory;
};
