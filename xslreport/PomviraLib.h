#pragma once

// What clients of the XSL report transformer Pomvira include: its identifiers and the
// interface IPomvira. Clients create the class through platform/com's class registry
// ("Pomvira.Pomvira") and name IID_IPomvira.

#include "com/Bstr.h"
#include "com/HResult.h"
#include "com/Unknown.h"
#include "com/Variant.h"

#include <cstdint>

namespace pomvira {

inline constexpr const char* CLSID_Pomvira = "{E8A6479B-8407-468F-B154-6D7759DB6943}";
inline constexpr const char* IID_IPomvira = "{4BC78B1B-46F2-4504-AA0E-746970CD551A}";
inline constexpr const char* kLibraryId = "{11295446-02B5-4F05-8607-09414A8B5253}";
inline constexpr const char* kProgId = "Pomvira.Pomvira.1";
inline constexpr const char* kVersionIndependentProgId = "Pomvira.Pomvira";
inline constexpr const char* IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";

}  // namespace pomvira

// Turns XML data and an XSL style sheet into text (HTML). The usual order: LoadXMLData or
// LoadXMLFile, LoadXSLFile or LoadXSLData, any number of AddXSLParameter, then
// TransformToFile or TransformToBuffer, repeated with new parameter values as often as
// needed. Texts are UTF-8; the output is UTF-8 text, written to files byte for byte.
struct IPomvira : IUnknown {
    // XML text and a style-sheet file to the output in one call; graphType is not used.
    virtual HRESULT GenerateReport(const BSTR* xmlData, const BSTR* xslFileName, VARIANT* outputHtml,
                                   std::int32_t graphType) = 0;
    // GenerateReport, then the output written to the file.
    virtual HRESULT GenerateReportToFile(const BSTR* xmlData, const BSTR* xslFileName, const BSTR* htmlFileName,
                                         std::int32_t graphType) = 0;
    virtual HRESULT LoadXMLFile(const VARIANT& file) = 0;
    virtual HRESULT LoadXMLData(const BSTR& data) = 0;
    // Loads and compiles the style sheet; its parameters start empty.
    virtual HRESULT LoadXSLFile(const VARIANT& file) = 0;
    virtual HRESULT LoadXSLData(const BSTR& data) = 0;
    // A top-level parameter of the style sheet, passed as a string.
    virtual HRESULT AddXSLParameter(const BSTR& name, const VARIANT& value) = 0;
    // Sets the parameter to an empty string.
    virtual HRESULT RemoveXSLParameter(const BSTR& name) = 0;
    virtual HRESULT GetXML(BSTR* xml) = 0;
    virtual HRESULT GetXSL(BSTR* xsl) = 0;
    virtual HRESULT TransformToFile(const BSTR& file) = 0;
    virtual HRESULT TransformToBuffer(VARIANT* buffer) = 0;
};
