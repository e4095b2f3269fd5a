// The reporter's template report: the sentinel report of the bound engine's site, made by
// the template report writer.

#include "Reporter.h"

#include "HTMLReportOptions.h"
#include "HTMLReporter.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

#include <exception>

HRESULT CReporter::DoSentinelReport(const std::string& templateFile, const std::string& targetFile,
                                    const std::string& imagesUrl, std::int32_t& pagesWithErrors)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::DoSentinelReport()");
    if (!bound())
        return E_FAIL;
    try {
        // The sentinel's own options: no folders of the profile, the five reports a sentinel
        // shows, no orphans or viruses.
        HTMLReportOptions options;
        options.reportFolder.clear();
        options.templatesFolder.clear();
        options.imagesFolder = imagesUrl;
        options.brokenLinks = 1;
        options.pagesWithBrokenLinks = 1;
        options.failedVettics = 1;
        options.slowPages = 1;
        options.permanentlyMovedPages = 1;
        options.orphanFiles = 0;
        options.filesWithViruses = 0;
        options.problemsPerPage = 50;
        CHTMLReporter writer(this, &options);
        if (!writer.GenerateSentinelReport(templateFile, targetFile, imagesUrl))
            return E_FAIL;
        pagesWithErrors = writer.PagesWithBrokenLinks();
        return S_OK;
    } catch (const std::exception& error) {
        RuntimeError("The sentinel report %s could not be made: %s", targetFile.c_str(), error.what());
    } catch (...) {
        RuntimeError("The sentinel report %s could not be made", targetFile.c_str());
    }
    return E_FAIL;
}
