#pragma once

// A loaded custom checker module: a shared library whose exported function "Verify" decides
// a custom page rule. The module stays loaded until the object goes away.

#include <cstdint>
#include <filesystem>

// "Verify": the page's URL text, the page text and the scan's user-agent number; non-zero
// accepts the page.
using CheckerVerifyFunction = int (*)(const char* url, const char* pageText, std::int32_t userAgent);

class CCheckerModule {
public:
    // Takes over handle (from dlopen), which verify belongs to.
    CCheckerModule(void* handle, CheckerVerifyFunction verify, std::filesystem::path path);
    ~CCheckerModule();
    CCheckerModule(const CCheckerModule&) = delete;
    CCheckerModule& operator=(const CCheckerModule&) = delete;

    // Calls the module's "Verify"; a null text is handed over as an empty text.
    int Verify(const char* url, const char* pageText, std::int32_t userAgent) const;

    const std::filesystem::path& Path() const { return m_path; }

private:
    void* m_handle;
    CheckerVerifyFunction m_verify;
    std::filesystem::path m_path;
};
