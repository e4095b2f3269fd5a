#pragma once

// The class FTPFileOps: FTP transfers behind IFTPFileOps. Every operation uses a fresh
// CFtpWininet and ends its connection when it returns.

#include "FtpInfoModule.h"
#include "VSFtpInfoLib.h"
#include "com/RefCounted.h"

#include <optional>

class CFtpWininet;

class CFTPFileOps : public RefCounted<IFTPFileOps> {
public:
    CFTPFileOps() = default;

    HRESULT GetFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                    std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFileName,
                    std::uint8_t** byFileContent, std::int32_t* pSize) override;
    HRESULT PutFiles(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                     std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFtpRoot,
                     const BSTR& bstrScanRoot, std::int32_t* pSize, const BSTR* pFilenames,
                     std::vector<BSTR>* pFailedFiles) override;
    HRESULT SetFtpPassivity(std::int32_t bIsNonePassive) override;
    HRESULT PutBufferToFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                            std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrBuffer,
                            const BSTR& bstrRemoteFilePath) override;

    int not_passive() const { return m_nNotPassive; }

private:
    // The password in clear: decrypted when it is given encrypted; nothing when that fails.
    static std::optional<std::string> ClearPassword(const BSTR& password, std::int32_t isEncrypted);
    // A client with the object's passivity, its connection tried once.
    bool Connect(CFtpWininet& client, const BSTR& server, const BSTR& userName, const std::string& password,
                 const BSTR& proxy) const;

    CFtpInfoModuleLock m_moduleLock;
    std::int32_t m_nNotPassive = 0;
};
