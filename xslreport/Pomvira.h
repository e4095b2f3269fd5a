#pragma once

// The object behind the class Pomvira: a data document, a style-sheet document, the
// compiled style sheet (the template, kept and reused for every transform) and the
// processor: the parameters of the current compiled sheet, present once a sheet compiled.
// One instance serves one caller at a time.

#include "PomviraLib.h"
#include "com/ModuleLock.h"
#include "com/RefCounted.h"

#include "XmlDocument.h"
#include "XslStylesheet.h"

#include <optional>
#include <string>

// The module's count of live objects and class objects (DllCanUnloadNow).
using CPomviraModule = platform::com::ModuleLocks<struct PomviraModuleTag>;

class CPomvira : public RefCounted<IPomvira> {
public:
    CPomvira();

    HRESULT GenerateReport(const BSTR* xmlData, const BSTR* xslFileName, VARIANT* outputHtml,
                           std::int32_t graphType) override;
    HRESULT GenerateReportToFile(const BSTR* xmlData, const BSTR* xslFileName, const BSTR* htmlFileName,
                                 std::int32_t graphType) override;
    HRESULT LoadXMLFile(const VARIANT& file) override;
    HRESULT LoadXMLData(const BSTR& data) override;
    HRESULT LoadXSLFile(const VARIANT& file) override;
    HRESULT LoadXSLData(const BSTR& data) override;
    HRESULT AddXSLParameter(const BSTR& name, const VARIANT& value) override;
    HRESULT RemoveXSLParameter(const BSTR& name) override;
    HRESULT GetXML(BSTR* xml) override;
    HRESULT GetXSL(BSTR* xsl) override;
    HRESULT TransformToFile(const BSTR& file) override;
    HRESULT TransformToBuffer(VARIANT* buffer) override;

    // The error line of a failing call: code, its meaning, source and description.
    static std::string ComErrorText(HRESULT code, const std::string& source, const std::string& description);

private:
    HRESULT GenerateHTMLReport(const BSTR* xmlData, const BSTR* xslFileName, VARIANT* outputHtml);
    // Compiles the loaded style sheet into the template and makes a new processor.
    HRESULT MakeProcessor();
    void ResetProcessor();
    // LoadXSLFile and LoadXSLData: the processor reset, the sheet loaded and compiled.
    HRESULT LoadStylesheet(bool fromFile, const std::string& source, const char* unknownExceptionText);
    HRESULT Transform(VARIANT& output);
    // Writes the output text to the file, created or truncated, exactly as it is.
    static HRESULT GenerateSentinelHTMLReportWithGraph(const VARIANT& output, const std::string& path);
    static HRESULT ReportParseError(const platform::xml::XmlDocument& document);
    static HRESULT ReportComError(HRESULT code, const std::string& source, const std::string& description);

    CPomviraModule::Lock m_moduleLock;
    platform::xml::XmlDocument m_stylesheet{platform::xml::XmlPurpose::Stylesheet};
    platform::xml::XmlDocument m_data;
    platform::xml::XslStylesheet m_template;
    std::optional<platform::xml::XslParameters> m_processor;
};
