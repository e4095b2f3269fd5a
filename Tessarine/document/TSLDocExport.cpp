// The list export: the list view's report as XML, HTML or comma-separated text.

#include "TSLDoc.h"

#include "Latin1Text.h"
#include "ListReportView.h"
#include "PomviraLib.h"
#include "ReportComponents.h"
#include "VaReporterLib.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// OnListExport starts with this text and replaces it only on success or when it can name a more
// exact cause.
constexpr const char* kExportFailed = "Export List View failed.";
constexpr const char* kExportDone = "Export List View operation was completed successfully.";
constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?>\n";

// A file beside the path that a complete export replaces the path with.
std::string TemporaryBeside(const std::string& path)
{
    // The process id keeps two running programs apart and the counter keeps calls within one
    // apart: the third call in process 812 for /tmp/a.csv gives /tmp/a.csv.part812-3. Staying in
    // the same folder lets the later rename work within one file system.
    static std::atomic<unsigned> calls {0};
    return path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++calls);
}

// The temporary file renamed over the path; removed when that fails.
bool ReplaceWith(const std::string& temporary, const std::string& path)
{
    // The error_code overloads report failure through this variable instead of throwing.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // Logged before the removal, because remove() overwrites the error.
        RuntimeError("The export cannot replace %s: %s\n", path.c_str(), error.message().c_str());
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the stream state is read only afterwards; a full disk may
    // show up no earlier than here. A file that failed to open ends as false too.
    file.close();
    return static_cast<bool>(file);
}

// Tries to create the component, and on failure registers it and tries exactly once more. If
// registration fails, the caller gets the status of the first attempt.
HRESULT CreateTransformer(ComPtr<IPomvira>& transformer)
{
    void* object = nullptr;
    HRESULT status = platform::com::CoCreateInstance(pomvira::CLSID_Pomvira, pomvira::IID_IPomvira, &object);
    if (FAILED(status)) {
        // Not registered yet in this user's store: the component beside the program is.
        std::string reason;
        if (!RegisterReportComponents(reason))
            return status;
        status = platform::com::CoCreateInstance(pomvira::CLSID_Pomvira, pomvira::IID_IPomvira, &object);
    }
    if (SUCCEEDED(status) && object)
        transformer = ComPtr<IPomvira>::Adopt(static_cast<IPomvira*>(object));
    // Success with a null object becomes a failure, so a caller that tests only FAILED never uses
    // an empty pointer.
    return SUCCEEDED(status) && !object ? E_POINTER : status;
}

}  // namespace

bool CTSLDoc::OnUpdateListExport() const
{
    return m_ui.CurrentTab() == kTabListView;
}

// The style sheet's result goes to a temporary file that replaces the output only when all three
// steps succeeded; until then an existing output keeps its content.
bool CTSLDoc::TransformXMLBuffer(const std::string& xml, const std::string& styleSheet, const std::string& output)
{
    CRuntimeScope scope(crGeneral2, "CTSLDoc::TransformXMLBuffer()");
    ComPtr<IPomvira> transformer;
    if (FAILED(CreateTransformer(transformer)))
        return false;
    const std::string temporary = TemporaryBeside(output);
    const bool written = SUCCEEDED(transformer->LoadXMLData(BSTR(xml))) &&
                         SUCCEEDED(transformer->LoadXSLFile(VARIANT(BSTR(styleSheet)))) &&
                         SUCCEEDED(transformer->TransformToFile(BSTR(temporary)));
    if (!written) {
        // The transformer may have failed before creating the file, so the outcome of the removal
        // does not matter.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return ReplaceWith(temporary, output);
}

void CTSLDoc::OnListExport()
{
    CRuntimeScope scope(crGeneral2, "CTSLDoc::OnListExport()");
    std::string result = kExportFailed;
    IReporter* reporter = GetReporter();
    IListReportView* view = m_ui.ListReportView();
    // The list view's own choice wins over the reporter's type; with neither, it stays 0.
    int reportType = 0;
    if (view)
        reportType = view->ReportIndex();
    else if (reporter)
        reporter->get_ReportType(reportType);
    std::string path = "VTExport";
    if (m_ui.AskExportPath(path)) {
        m_ui.BeginWaitCursor();
        const std::size_t dot = path.rfind('.');
        // A dot counts only in the last path component: "/site.v2/report" has a slash after its
        // last dot and gives no extension, while "/site.v2/report.CSV" gives "CSV", lowered below.
        std::string extension = dot == std::string::npos || path.find('/', dot) != std::string::npos
                                    ? std::string()
                                    : path.substr(dot + 1);
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which bytes above 127 can be as plain char.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Stays empty for xml, which needs no transformation, and for an unknown type, which then
        // skips both branches below and keeps its message.
        std::string styleSheet;
        if (extension == "htm" || extension == "html") {
            styleSheet = (std::filesystem::path(m_sTemplateFolder) / "ExportToHtml.xsl").string();
        } else if (extension == "csv") {
            styleSheet = (std::filesystem::path(m_sTemplateFolder) / "ExportToCSV.xsl").string();
        } else if (extension != "xml") {
            result = "Unable to export List View.  Invalid file type ('" + extension + "').";
        }
        std::string xml;
        std::error_code ignored;
        if (extension == "xml") {
            // The report's texts are UTF-8; the file is ISO-8859-1, as its declaration says.
            const std::string temporary = TemporaryBeside(path);
            if (reporter && SUCCEEDED(reporter->DumpReportDataToXMLBuffer(xml, reportType))) {
                if (WriteWhole(temporary, kXmlHeader + Latin1XmlFromUtf8(xml)) && ReplaceWith(temporary, path))
                    result = kExportDone;
                else
                    std::filesystem::remove(temporary, ignored);
            }
        } else if (!styleSheet.empty()) {
            // Checked before the report is dumped, so that a missing template is named to the
            // user.
            if (!std::filesystem::is_regular_file(styleSheet))
                result = "List View can not be exported.\nFile " + styleSheet + " does not exist.";
            else if (reporter && SUCCEEDED(reporter->DumpReportDataToXMLBuffer(xml, reportType)) &&
                     TransformXMLBuffer(xml, styleSheet, path))
                result = kExportDone;
        }
        // An early return added between the two cursor calls would leave the wait cursor showing.
        m_ui.EndWaitCursor();
    }
    m_ui.MessageBox(result);
}
