/*
 * Turns XML data into report text with an XSLT stylesheet and hands it back in a VARIANT or writes
 * it to a file. The data, the stylesheet, its compiled template and a list of parameters stay in
 * the object between calls. Loading a stylesheet compiles it and opens an empty list, so
 * parameters can be added only afterwards; Transform needs data, template and list together. The
 * GenerateReport calls run all these steps in one go, on the same members. Parse, compile and
 * transform failures are logged and returned as E_FAIL.
 */
#include "Pomvira.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

constexpr const char* kTransformSource = "libxslt";

// The meaning of the codes a transformer call can fail with.
std::string CodeMeaning(HRESULT code)
{
    // Compared as unsigned, since failure codes have the top bit set and are negative as an
    // HRESULT.
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80004005u:
        return "Unspecified error";
    case 0x8007000Eu:
        return "Not enough memory resources are available to complete this operation.";
    case 0x80070057u:
        return "The parameter is incorrect.";
    case 0x80004003u:
        return "Invalid pointer";
    default:
        break;
    }
    char text[64];
    const std::uint32_t value = static_cast<std::uint32_t>(code);
    // Codes in this range are shown by their distance from 0x80040200: 0x80040201 gives #1 and
    // 0x8004FFFF gives #65023. Other codes are printed whole in hexadecimal.
    if (value >= 0x80040201u && value <= 0x8004FFFFu)
        std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(value - 0x80040200u));
    else
        std::snprintf(text, sizeof text, "Unknown error 0x%0" PRIX32, value);
    return text;
}

}  // namespace

CPomvira::CPomvira() = default;

// Builds four lines. For a stylesheet that does not compile they begin "Code = 80004005", "Code
// meaning = Unspecified error" and "Source = libxslt", followed by the collected errors as the
// description.
std::string CPomvira::ComErrorText(HRESULT code, const std::string& source, const std::string& description)
{
    char head[32];
    std::snprintf(head, sizeof head, "Code = %08" PRIx32 "\n", static_cast<std::uint32_t>(code));
    // The parentheses make each part a std::string before it is joined; head is a plain char array
    // and cannot be added to a literal.
    return head + ("Code meaning = " + CodeMeaning(code) + "\n") + ("Source = " + source + "\n") +
           ("Description = " + description + "\n");
}

// The given code appears only in the log; the caller receives E_FAIL whatever it was.
HRESULT CPomvira::ReportComError(HRESULT code, const std::string& source, const std::string& description)
{
    // The text goes in as an argument, not as the format, so a percent sign in a description is
    // printed as it is.
    RuntimeError("%s", ComErrorText(code, source, description).c_str());
    return E_FAIL;
}

HRESULT CPomvira::ReportParseError(const platform::xml::XmlDocument& document)
{
    const platform::xml::XmlParseError& error = document.LastError();
    const std::string text =
        "CPomvira Parsing Error\nLine: " + std::to_string(error.line) + "\nReason: " + error.reason;
    RuntimeError("%s", text.c_str());
    return E_FAIL;
}

// Drops the compiled template and the parameters together. If a later step fails, Transform then
// refuses to run instead of using the previous stylesheet with its old parameters.
void CPomvira::ResetProcessor()
{
    m_template.Reset();
    m_processor.reset();
}

// Expects m_stylesheet to be loaded already. The parameter list comes into being only after a
// successful compile, so its presence tells AddXSLParameter that there is a stylesheet to take
// parameters.
HRESULT CPomvira::MakeProcessor()
{
    std::string errors;
    if (!m_template.Compile(m_stylesheet, errors))
        return ReportComError(E_FAIL, kTransformSource, errors);
    m_processor.emplace();
    return S_OK;
}

HRESULT CPomvira::GenerateReport(const BSTR* xmlData, const BSTR* xslFileName, VARIANT* outputHtml,
                                 std::int32_t /*graphType: not used*/)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::GenerateReport()");
    return GenerateHTMLReport(xmlData, xslFileName, outputHtml);
}

// Runs the whole chain: forget the old template, load the data, load the stylesheet, compile,
// transform. The first failure ends it, and whatever was loaded by then stays in the members.
// Parameters added earlier are gone, so the transform runs without any.
HRESULT CPomvira::GenerateHTMLReport(const BSTR* xmlData, const BSTR* xslFileName, VARIANT* outputHtml)
{
    if (!xmlData || !xslFileName) {
        RuntimeWarning(crGeneral1, "CPomvira::GenerateHTMLReport invalid argument to routine.");
        return E_INVALIDARG;
    }
    try {
        ResetProcessor();
        if (!m_data.LoadText(*xmlData))
            return ReportParseError(m_data);
        if (!m_stylesheet.LoadFile(*xslFileName))
            return ReportParseError(m_stylesheet);
        if (const HRESULT made = MakeProcessor(); FAILED(made))
            return made;
        // The result goes into a local first, so the caller's VARIANT changes only on success. A
        // null outputHtml is accepted: the transform still runs and its text is dropped.
        VARIANT output;
        if (const HRESULT transformed = Transform(output); FAILED(transformed))
            return transformed;
        if (outputHtml)
            *outputHtml = std::move(output);
        return S_OK;
    } catch (...) {
        RuntimeError("CPomvira::GenerateHTMLReport - Unknown exception thrown.");
        return E_FAIL;
    }
}

HRESULT CPomvira::GenerateReportToFile(const BSTR* xmlData, const BSTR* xslFileName, const BSTR* htmlFileName,
                                       std::int32_t graphType)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::GenerateReportToFile()");
    VARIANT output;
    const HRESULT generated = GenerateReport(xmlData, xslFileName, &output, graphType);
    if (FAILED(generated)) {
        RuntimeError("CPomvira::GenerateReportToFile GenerateReport failed with hr=%xH",
                     static_cast<unsigned>(generated));
        return generated;
    }
    // Checked only after the report has been generated, so an error in the data or the stylesheet
    // is reported ahead of the missing file name.
    if (!htmlFileName)
        return E_INVALIDARG;
    const HRESULT written = GenerateSentinelHTMLReportWithGraph(output, *htmlFileName);
    if (FAILED(written))
        RuntimeError("CPomvira::GenerateReportToFile SaveToFile failed with hr=%xH", static_cast<unsigned>(written));
    return written;
}

HRESULT CPomvira::GenerateSentinelHTMLReportWithGraph(const VARIANT& output, const std::string& path)
{
    // The text is UTF-8 and its length counts bytes: the file holds exactly these bytes,
    // with no byte-order mark and nothing added.
    const std::string text = VariantText(output);
    const int length = static_cast<int>(text.size());
    RuntimeTrace(crGeneral1, "CPomvira::GenerateSentinelHTMLReportWithGraph output html len=%d", length);
    // Opening empties an existing file, and binary mode keeps line ends as they are. The
    // unique_ptr closes the file if the function is left before the explicit close below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w+b"), std::fclose);
    if (!file) {
        RuntimeError("CPomvira::GenerateSentinelHTMLReportWithGraph - Unable to create output HTML file '%s'",
                     path.c_str());
        return E_FAIL;
    }
    const std::size_t written = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), file.get());
    // A write the system still buffers can fail when the file is closed: count it as short.
    const bool closed = std::fclose(file.release()) == 0;
    if (written < text.size() || !closed) {
        // After a failed close the count is given as 0, because it is then unknown how much of the
        // buffered text reached the file.
        RuntimeError("CPomvira::GenerateSentinelHTMLReportWithGraph - error writing %d elements of size %d to HTML "
                     "file '%s', only %d elements written",
                     length, 1, path.c_str(), closed ? static_cast<int>(written) : 0);
        return E_FAIL;
    }
    return S_OK;
}

// Replaces only the data. Template and parameters stay, so one stylesheet can serve several
// documents in turn.
HRESULT CPomvira::LoadXMLFile(const VARIANT& file)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::LoadXMLFile()");
    try {
        return m_data.LoadFile(VariantText(file)) ? S_OK : ReportParseError(m_data);
    } catch (...) {
        RuntimeError("CPomvira::LoadXMLFile() - Unknown exception thrown.");
        return E_FAIL;
    }
}

HRESULT CPomvira::LoadXMLData(const BSTR& data)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::LoadXMLData()");
    try {
        return m_data.LoadText(data) ? S_OK : ReportParseError(m_data);
    } catch (...) {
        RuntimeError("CPomvira::LoadXMLData() - Unknown exception thrown.");
        return E_FAIL;
    }
}

// Shared by LoadXSLFile and LoadXSLData, which differ in where the text comes from and in the
// message for an unexpected exception. The old template is dropped before loading, so after a
// failure there is nothing to transform with until a stylesheet loads.
HRESULT CPomvira::LoadStylesheet(bool fromFile, const std::string& source, const char* unknownExceptionText)
{
    try {
        ResetProcessor();
        if (!(fromFile ? m_stylesheet.LoadFile(source) : m_stylesheet.LoadText(source)))
            return ReportParseError(m_stylesheet);
        return MakeProcessor();
    } catch (...) {
        RuntimeError("%s", unknownExceptionText);
        return E_FAIL;
    }
}

HRESULT CPomvira::LoadXSLFile(const VARIANT& file)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::LoadXSLFile()");
    return LoadStylesheet(true, VariantText(file), "CPomvira::LoadXSLFile() - Unknown exception thrown.");
}

HRESULT CPomvira::LoadXSLData(const BSTR& data)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::LoadXSLData()");
    return LoadStylesheet(false, data, "CPomvira::LoadXSLData() - Unknown exception thrown.");
}

HRESULT CPomvira::AddXSLParameter(const BSTR& name, const VARIANT& value)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::AddXSLParameter()");
    // No list means no compiled stylesheet yet. Loading another stylesheet starts a new list, so
    // parameters have to be added again after it.
    if (!m_processor)
        return E_FAIL;
    if (name.empty())
        return E_INVALIDARG;
    const std::string text = VariantText(value);
    // A name occurs once in the list: setting it again replaces the text in place and keeps its
    // position.
    auto found = std::find_if(m_processor->begin(), m_processor->end(),
                              [&name](const auto& parameter) { return parameter.first == name; });
    if (found != m_processor->end())
        found->second = text;
    else
        m_processor->emplace_back(name, text);
    return S_OK;
}

HRESULT CPomvira::RemoveXSLParameter(const BSTR& name)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::RemoveXSLParameter()");
    // The entry is not taken out of the list; its value is replaced by the text of an empty
    // VARIANT. The checks of AddXSLParameter apply as well, so without a stylesheet this fails
    // with E_FAIL.
    return AddXSLParameter(name, VARIANT());
}

HRESULT CPomvira::GetXML(BSTR* xml)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::GetXML()");
    if (!xml)
        return E_POINTER;
    *xml = m_data.Xml();
    return S_OK;
}

HRESULT CPomvira::GetXSL(BSTR* xsl)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::GetXSL()");
    if (!xsl)
        return E_POINTER;
    *xsl = m_stylesheet.Xml();
    return S_OK;
}

HRESULT CPomvira::Transform(VARIANT& output)
{
    // All three are needed: the data comes from its own load call, the template and the list from
    // a stylesheet load. This refusal writes nothing to the log.
    if (!m_data.Loaded() || !m_template.Compiled() || !m_processor)
        return E_FAIL;
    try {
        std::string text;
        std::string errors;
        if (!m_template.Transform(m_data, *m_processor, text, errors)) {
            // A refused read or write, or an xsl:message that ends the transform: the
            // reason goes to the log, the caller gets no output.
            RuntimeError("CPomvira::Transform() - the transform failed: %s", errors.c_str());
            return E_FAIL;
        }
        // Reached only on success, so after a failure the output keeps what it held before.
        output = std::move(text);
        return S_OK;
    } catch (...) {
        RuntimeError("CPomvira::Transform() - Unknown exception thrown.");
        return E_FAIL;
    }
}

HRESULT CPomvira::TransformToFile(const BSTR& file)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::TransformToFile()");
    // The text is complete in memory before the file is opened, so a failed transform leaves an
    // existing file untouched.
    VARIANT output;
    const HRESULT transformed = Transform(output);
    if (FAILED(transformed))
        return transformed;
    return GenerateSentinelHTMLReportWithGraph(output, file);
}

HRESULT CPomvira::TransformToBuffer(VARIANT* buffer)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CPomvira::TransformToBuffer()");
    if (!buffer)
        return E_POINTER;
    // Works directly on the caller's VARIANT, which Transform leaves alone when it fails.
    return Transform(*buffer);
}
