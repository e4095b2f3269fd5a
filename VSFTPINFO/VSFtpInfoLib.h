#pragma once

// What a client of the FTP component includes: the class and interface ids, the ProgIDs and
// the two interfaces of the library VSFTPINFOLib. Create the classes through the class
// registry (platform::com::CoCreateInstance with a ProgID or class id and the interface id).
//
// Texts cross as BSTR (UTF-8 std::string). Memory handed out (GetFile's content) is
// allocated with CoTaskMemAlloc and freed by the caller with CoTaskMemFree.

#include "com/Bstr.h"
#include "com/Unknown.h"

#include <cstdint>
#include <vector>

namespace vsftpinfo {

inline constexpr const char* kLibraryId = "{1C3214D0-75C3-4E83-9041-3ED62B6D6104}";
inline constexpr const char* CLSID_FTPInfo = "{8B637BE0-4617-4A51-A827-4FE7CF83609E}";
inline constexpr const char* IID_IFTPInfo = "{70076A0D-157F-48A4-8EB1-6245C9A1ED01}";
inline constexpr const char* CLSID_FTPFileOps = "{96B83CFF-F60D-479F-BF4B-6D57440E6515}";
inline constexpr const char* IID_IFTPFileOps = "{F34C7B77-AB9A-4D56-9A1B-43F6915CB339}";
inline constexpr const char* IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";

inline constexpr const char* kFTPInfoProgId = "VSFtpInfo.FTPInfo.1";
inline constexpr const char* kFTPInfoVersionIndependentProgId = "VSFtpInfo.FTPInfo";
inline constexpr const char* kFTPFileOpsProgId = "VSFtpInfo.FTPFileOps.1";
inline constexpr const char* kFTPFileOpsVersionIndependentProgId = "VSFtpInfo.FTPFileOps";

}  // namespace vsftpinfo

// The FTP Information and FTP Browse for Folder dialogs.
struct IFTPInfo : IUnknown {
    // Lets the user pick a folder of the server; after OK *bstrStartingPath holds it (ending
    // in "/"). Always S_OK.
    virtual HRESULT ShowBrowseDialog(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                     BSTR* bstrStartingPath) = 0;
    virtual HRESULT SetInitialFtpInfo(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                      const BSTR& bstrStartingPath) = 0;
    // 1 after OK (the four texts replaced), 2 after Cancel, -1 when no dialog could be shown.
    virtual HRESULT ShowFtpInfoDialog(BSTR* bstrServer, BSTR* bstrUserName, BSTR* bstrPassword,
                                      BSTR* bstrStartingPath) = 0;
};

// FTP transfers. bPwdIsEncrypted not 0: the password is the hexadecimal text of the
// parameter-password encryption. bstrProxy: an FTP proxy host (port 1555), empty for none.
struct IFTPFileOps : IUnknown {
    // The whole remote file into a block of *pSize bytes (CoTaskMemAlloc). E_FAIL, with no
    // block, for any failure, an empty file or a transfer broken off part-way.
    virtual HRESULT GetFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                            std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFileName,
                            std::uint8_t** byFileContent, std::int32_t* pSize) = 0;
    // Uploads the first *pSize names of pFilenames (below bstrScanRoot, "\" separated) to the
    // same places below bstrFtpRoot. The names that failed come back in *pFailedFiles and
    // their number in *pSize (0 when all went).
    virtual HRESULT PutFiles(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                             std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFtpRoot,
                             const BSTR& bstrScanRoot, std::int32_t* pSize, const BSTR* pFilenames,
                             std::vector<BSTR>* pFailedFiles) = 0;
    virtual HRESULT SetFtpPassivity(std::int32_t bIsNonePassive) = 0;
    // Sends the bytes of bstrBuffer, all of them, as the remote file.
    virtual HRESULT PutBufferToFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                    std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrBuffer,
                                    const BSTR& bstrRemoteFilePath) = 0;
};
