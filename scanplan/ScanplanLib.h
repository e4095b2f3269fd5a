#pragma once

// What a client of the scan-parameter editor includes: the class and interface ids, the
// ProgIDs and the interface ISpln of the library SCANPLANLib. Create the class through the
// class registry (platform::com::CoCreateInstance with a ProgID or class id and IID_ISpln).
// Texts cross as BSTR (UTF-8 std::string).

#include "com/Bstr.h"
#include "com/Unknown.h"

namespace scanplan {

inline constexpr const char* kLibraryId = "{1843DE49-48AF-4A2F-969C-4504E8168B5D}";
inline constexpr const char* CLSID_Spln = "{3BCFB4DB-8B58-452F-ADB3-CF53666CACFE}";
inline constexpr const char* IID_ISpln = "{9EABFF04-D12C-4E28-9866-253269524813}";
inline constexpr const char* DIID__ISplnEvents = "{070B35E9-CA9D-4D8B-8945-AB203B87CACE}";
inline constexpr const char* IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";

inline constexpr const char* kSplnProgId = "Scanplan.Spln.1";
inline constexpr const char* kSplnVersionIndependentProgId = "Scanplan.Spln";

// The end values returned in pnOperations.
inline constexpr int kEndOk = 1;
inline constexpr int kEndCancel = 2;
inline constexpr int kEndSetupFailed = 3;
inline constexpr int kEndStart = 10;
inline constexpr int kEndNoWindow = -1;

}  // namespace scanplan

// The "Scan Parameters" dialog. nWathParams is the flags word of the dialog (hidden
// checks and buttons, read-only URL page, the page it opens on). After OK (1) or Start
// (10) *bstrScanplans holds the edited envelope text; after Cancel (2), a failed set-up (3)
// or no window (-1) it is unchanged. E_UNEXPECTED when the call failed on the way.
struct ISpln : IUnknown {
    virtual HRESULT GetScanPlans(int nWathParams, BSTR* bstrScanplans, int* pnOperations) = 0;
    // As GetScanPlans; bstrSelectedPage (a page's path relative to the site root) is the
    // page rule page's path under flag 0x10. It stays the caller's.
    virtual HRESULT GetScanPlans2(int nWathParams, BSTR* bstrScanplans, int* pnOperations,
                                  const BSTR* bstrSelectedPage) = 0;
};
