#pragma once

// The class Spln: the "Scan Parameters" dialog behind ISpln, shown through the component's
// dialog host. The object keeps no state between calls.

#include "ScanplanLib.h"
#include "com/ModuleLock.h"
#include "com/RefCounted.h"

#include <string>

using CScanplanModule = platform::com::ModuleLocks<struct ScanplanModuleTag>;

class CSpln : public RefCounted<ISpln> {
public:
    HRESULT GetScanPlans(int nWathParams, BSTR* bstrScanplans, int* pnOperations) override;
    HRESULT GetScanPlans2(int nWathParams, BSTR* bstrScanplans, int* pnOperations,
                          const BSTR* bstrSelectedPage) override;

    // The sheet on the text, run through the host: the end value; text holds the envelope
    // to hand back after OK and Start.
    static int RunSheet(int flags, std::string& text, const std::string& selectedPage);

private:
    HRESULT Run(int flags, BSTR* bstrScanplans, int* pnOperations, const std::string& selectedPage);

    CScanplanModule::Lock m_moduleLock;
};
