/*
 * Runs the dialog for a client. Both interface methods go through Run, which checks the pointers,
 * works on a copy of the text and turns exceptions into a status; RunSheet opens the sheet and
 * hands it to the installed host. The text travels back only after OK or Start.
 */
#include "Spln.h"

#include "RuntimeScope.h"
#include "ScanplanDialogHost.h"
#include "ScanplanSheet.h"
#include "VarloRunTime.h"

#include <exception>

int CSpln::RunSheet(int flags, std::string& text, const std::string& selectedPage)
{
    // Holding the shared pointer keeps the host alive while its modal dialog runs, even if another
    // host is installed meanwhile.
    const std::shared_ptr<IScanplanDialogHost> host = ScanplanDialogHost();
    if (!host)
        return CScanplanSheet::kNoWindow;
    CScanplanSheet sheet(text, flags, selectedPage);
    std::string reason;
    if (!sheet.Open(reason)) {
        // The caller's text stays as it was: nothing it holds is replaced by defaults.
        RuntimeFatal("The Scan Parameters dialog could not open: %s", reason.c_str());
        return CScanplanSheet::kSetupFailed;
    }
    const int end = host->RunSheet(sheet);
    if (end == CScanplanSheet::kOk || end == CScanplanSheet::kStart)
        text = sheet.Text();
    return end;
}

HRESULT CSpln::Run(int flags, BSTR* bstrScanplans, int* pnOperations, const std::string& selectedPage)
{
    if (!bstrScanplans || !pnOperations)
        return E_POINTER;
    try {
        // A copy, so an exception on the way leaves the caller's text as it was.
        std::string text = *bstrScanplans;
        const int end = RunSheet(flags, text, selectedPage);
        *pnOperations = end;
        if (end == CScanplanSheet::kOk || end == CScanplanSheet::kStart)
            *bstrScanplans = std::move(text);
        // Cancel, a failed set-up and a missing window also return S_OK; the caller tells them
        // apart by the end value.
        return S_OK;
    } catch (const std::exception& error) {
        RuntimeError("The Scan Parameters dialog failed: %s", error.what());
    } catch (...) {
        RuntimeError("The Scan Parameters dialog failed");
    }
    return E_UNEXPECTED;
}

HRESULT CSpln::GetScanPlans(int nWathParams, BSTR* bstrScanplans, int* pnOperations)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CSpln::GetScanPlans()");
    return Run(nWathParams, bstrScanplans, pnOperations, {});
}

HRESULT CSpln::GetScanPlans2(int nWathParams, BSTR* bstrScanplans, int* pnOperations, const BSTR* bstrSelectedPage)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CSpln::GetScanPlans2()");
    // A null page pointer is accepted and means no selected page, as in GetScanPlans.
    return Run(nWathParams, bstrScanplans, pnOperations, bstrSelectedPage ? *bstrSelectedPage : std::string());
}
