/*
 * Moves files to and from an FTP server for callers of a COM-style interface. Each transfer runs
 * its body inside Guarded, which turns exceptions into result codes, gets the password in clear
 * through ClearPassword and connects a client that lives only for that call. The one setting kept
 * between calls is the passivity, which Connect hands to each new client, so SetFtpPassivity
 * affects only transfers started after it.
 */
#include "FTPFileOps.h"

#include "CryptoHelper.h"
#include "FtpUploadNames.h"
#include "FtpWininet.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"
#include "com/TaskMemory.h"

#include <cstring>
#include <limits>

namespace {

// No exception leaves an operation of the interface: a failed allocation answers
// E_OUTOFMEMORY, anything else E_FAIL, each with a runtime error message.
template <class Body>
HRESULT Guarded(const char* operation, Body&& body)
{
    // The handler for bad_alloc must stay first: it derives from std::exception, and the general
    // handler would otherwise answer E_FAIL for it.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        RuntimeError("%s ran out of memory.", operation);
        return E_OUTOFMEMORY;
    } catch (const std::exception& failure) {
        RuntimeError("%s failed: %s", operation, failure.what());
        return E_FAIL;
    }
}

}  // namespace

// An empty optional means that the key could not be set or the text not decrypted, which keeps a
// failure apart from a password that is empty.
std::optional<std::string> CFTPFileOps::ClearPassword(const BSTR& password, std::int32_t isEncrypted)
{
    if (isEncrypted == 0)
        return password;
    CCryptoHelper crypto;
    std::string clear;
    // The key is set before decryption, and the short circuit skips decryption when that fails.
    if (!crypto.SetParameterKey() || !crypto.DecryptFromHex(password, clear))
        return std::nullopt;
    return clear;
}

bool CFTPFileOps::Connect(CFtpWininet& client, const BSTR& server, const BSTR& userName, const std::string& password,
                          const BSTR& proxy) const
{
    // Set before connecting, so that the mode is already in place when the connection is made.
    client.set_not_passive(m_nNotPassive);
    return client.connect(server, userName, password, proxy.empty() ? std::string() : proxy);
}

HRESULT CFTPFileOps::SetFtpPassivity(std::int32_t bIsNonePassive)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPFileOps::SetFtpPassivity()");
    m_nNotPassive = bIsNonePassive;
    return S_OK;
}

// The outputs are written only on success. An empty remote file counts as a failure, so a caller
// that gets S_OK has at least one byte.
HRESULT CFTPFileOps::GetFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                             std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFileName,
                             std::uint8_t** byFileContent, std::int32_t* pSize)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPFileOps::GetFile()");
    return Guarded("CFTPFileOps::GetFile", [&]() -> HRESULT {
        if (!byFileContent || !pSize)
            return E_POINTER;
        const std::optional<std::string> password = ClearPassword(bstrPassword, bPwdIsEncrypted);
        if (!password)
            return E_FAIL;
        CFtpWininet client;
        // A failed connection is tried once more by the read itself.
        Connect(client, bstrServer, bstrUserName, *password, bstrProxy);
        CFtpMemorySink sink;
        std::uint64_t total = 0;
        // A download broken off part-way hands out nothing: the sink's bytes go with it.
        if (!client.get(bstrFileName, sink, total) || sink.bytes().empty())
            return E_FAIL;
        const std::string& bytes = sink.bytes();
        // The size is handed out as a signed 32-bit number, so more than 2,147,483,647 bytes is
        // refused before the cast below could change the value.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            return E_FAIL;
        // Allocated with the COM task allocator because the block passes to the caller, who
        // releases it with CoTaskMemFree.
        auto* block = static_cast<std::uint8_t*>(CoTaskMemAlloc(bytes.size()));
        if (!block)
            return E_FAIL;
        std::memcpy(block, bytes.data(), bytes.size());
        *byFileContent = block;
        *pSize = static_cast<std::int32_t>(bytes.size());
        return S_OK;
    });
}

HRESULT CFTPFileOps::PutBufferToFile(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                                     std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrBuffer,
                                     const BSTR& bstrRemoteFilePath)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPFileOps::PutBufferToFile()");
    return Guarded("CFTPFileOps::PutBufferToFile", [&]() -> HRESULT {
        const std::optional<std::string> password = ClearPassword(bstrPassword, bPwdIsEncrypted);
        if (!password)
            return E_FAIL;
        CFtpWininet client;
        // Unlike GetFile, a failed connection ends the call here.
        if (!Connect(client, bstrServer, bstrUserName, *password, bstrProxy))
            return E_FAIL;
        // Every byte of the text goes, NUL bytes included: the length is the text's own.
        CFtpBufferSource source(bstrBuffer);
        return client.put(bstrRemoteFilePath, source) ? S_OK : E_FAIL;
    });
}

// pSize carries the number of names in and the number of failures out. S_OK means that the list
// was worked through, not that each file arrived: of five names with one skipped, one without a
// folder part, one refused, one failed in transfer and one sent, pSize comes back as 2.
HRESULT CFTPFileOps::PutFiles(const BSTR& bstrServer, const BSTR& bstrUserName, const BSTR& bstrPassword,
                              std::int32_t bPwdIsEncrypted, const BSTR& bstrProxy, const BSTR& bstrFtpRoot,
                              const BSTR& bstrScanRoot, std::int32_t* pSize, const BSTR* pFilenames,
                              std::vector<BSTR>* pFailedFiles)
{
    CRuntimeScope scope(crScoping, "STDMETHODIMP CFTPFileOps::PutFiles()");
    return Guarded("CFTPFileOps::PutFiles", [&]() -> HRESULT {
        if (!pSize || *pSize < 1)
            return E_INVALIDARG;
        if (!pFilenames || !pFailedFiles)
            return E_POINTER;
        const std::int32_t count = *pSize;
        std::vector<BSTR> failed;
        // Used by both exits below. With no failures pFailedFiles is left as it was, so the count
        // decides whether the list has meaning.
        const auto report = [&] {
            *pSize = static_cast<std::int32_t>(failed.size());
            if (!failed.empty())
                *pFailedFiles = std::move(failed);
        };

        const std::optional<std::string> password = ClearPassword(bstrPassword, bPwdIsEncrypted);
        CFtpWininet client;
        // The password is tested first because the connection dereferences it. Either failure
        // reports the full list of names, since nothing was sent.
        if (!password || !Connect(client, bstrServer, bstrUserName, *password, bstrProxy)) {
            failed.assign(pFilenames, pFilenames + count);
            report();
            return E_FAIL;
        }

        const std::string ftpRoot = NormalizedFtpRoot(bstrFtpRoot);
        const std::string scanRoot = NormalizedScanRoot(bstrScanRoot);
        for (std::int32_t i = 0; i < count; ++i) {
            const BSTR& name = pFilenames[i];
            FtpUploadTarget target;
            std::string reason;
            // A continue in this switch goes on to the next file, while the break of Upload leaves
            // only the switch and reaches the transfer. A name without a folder part is logged but
            // not counted as failed; a refused one is both.
            switch (ResolveUploadName(name, ftpRoot, scanRoot, target, reason)) {
            case FtpUploadDecision::Skip: continue;
            case FtpUploadDecision::NoFolderPart:
                RuntimeError("Put ftp files could not resolve the file name from %s. The file is not uploaded.",
                             name.c_str());
                continue;
            case FtpUploadDecision::Refused:
                RuntimeError("Put ftp files refused the file name %s: %s. The file is not uploaded.", name.c_str(),
                             reason.c_str());
                failed.push_back(name);
                continue;
            case FtpUploadDecision::Upload: break;
            }
            // One file that fails is reported; the others still go.
            bool sent = target.remoteFolder.empty() || client.ensure_remote_folder(target.remoteFolder);
            // The local file is opened only when the remote folder is there or none is needed.
            if (sent) {
                CFtpFileSource source(target.localFile);
                sent = client.put(target.remoteFile, source);
            }
            // A failed transfer is listed by its resolved local path, whereas a refused name is
            // listed as the caller gave it.
            if (!sent)
                failed.push_back(target.localFile);
        }
        report();
        return S_OK;
    });
}
