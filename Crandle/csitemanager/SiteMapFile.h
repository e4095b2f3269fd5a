#pragma once

// The site-map file (".vts"): a 41-byte signature block, the scan parameters, then the
// site manager's archive. Every writer writes the current signature "VARLO SiteMap version
// 8.0.01" with the parameters as XML text; readers also take "VARLO SiteMap version 8" and
// "VARLO MAP 5.0.04 Mirvo" (parameters as a CStartupParms record, file versions 8 and 7)
// and files without signature (version 6, read from the first byte).
//
// The body functions work on an archive and raise the framework's exceptions; the file and
// byte functions wrap them with status codes and a message, for the engine and the
// command-line scan alike. A store goes to a temporary file beside the target, is flushed
// to the disk and then renamed over the target, so a failed or interrupted store leaves
// the previous file as it was. A load reads under the version of the file being read
// (SiteMapVersionScope) and builds a new site manager; nothing the caller holds changes
// unless the whole file was read.

#include "HelperSwitches.h"
#include "SiteManager.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "com/HResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CArchive;
class ISiteEngine;

inline constexpr std::size_t kSiteMapSignatureWidth = 41;
inline constexpr std::string_view kSiteMapSignature = "VARLO SiteMap version 8.0.01";
inline constexpr std::string_view kSiteMapSignature8 = "VARLO SiteMap version 8";
inline constexpr std::string_view kSiteMapSignature7 = "VARLO MAP 5.0.04 Mirvo";

// What a load yields: the parameters the file carries and a new site manager over them.
// The manager refers to the two records, so they travel together (and it goes first).
struct SiteMapContents {
    std::unique_ptr<CStartupParms> params;
    std::unique_ptr<TStartupParameters> paramsXml;  // null for the older signatures
    std::unique_ptr<CSiteManager> manager;
    int version = kCurrentSiteMapVersion;  // the version of the file read
};

// Writes the whole body of a site-map file: signature, the parameters as XML text (the
// manager's XML record, or its parameter record converted when it has none), then the
// manager's archive. Raises the framework's exceptions.
void WriteSiteMapBody(CArchive& ar, CSiteManager& manager);

// Reads the whole body into contents; the new manager belongs to engine (which may be
// null). Raises the framework's exceptions; contents is changed only on success.
void ReadSiteMapBody(CArchive& ar, ISiteEngine* engine, SiteMapContents& contents);

// Reads only the scan parameters of a site map as XML text: the stored text unchanged
// for the current signature, the parameter record converted to XML for the older ones.
// The site manager's archive is not read. The process-wide file version is left at the
// version of the file read (a full read sets it back to 8). Raises the framework's
// exceptions.
std::string ReadSiteMapParameters(CArchive& ar);

// The file version a signature block stands for: 8, 7, or 6 for anything else.
int SiteMapVersionOfSignature(std::string_view block);

// Who chose where a new file goes: the user (it gets the mode the umask leaves of 0666),
// or this program (a file in its own folders, such as a recovery save: owner only, 0600).
// A file that is replaced keeps its mode either way.
enum class NewFileAccess { kPrivate, kUserChosen };

// Status-code interface. S_OK on success; E_FAIL with a message in error otherwise
// ("Corrupt site map - Archive Exception thrown ...", "Not a site map: ...", and for a
// store that could not write its file "The site map could not be written to ..."). The
// file functions never leave a partly written target behind; a store or a load removes
// the temporary files that killed stores of the same map left beside it. Only a regular
// file is read. StoreSiteMapFile writes where its caller was
// told to, a place the user chose.
HRESULT StoreSiteMapFile(const std::string& path, CSiteManager& manager, std::string& error);
HRESULT LoadSiteMapFile(const std::string& path, ISiteEngine* engine, SiteMapContents& contents, std::string& error);
HRESULT StoreSiteMapBytes(CSiteManager& manager, std::vector<std::uint8_t>& bytes, std::string& error);
// ReadSiteMapParameters on a file. A file that holds no site map (empty, or no parameters
// after the signature) and anything but a regular file are refused ("Not a site map").
HRESULT LoadSiteMapParameters(const std::string& path, std::string& xml, std::string& error);
HRESULT LoadSiteMapBytes(std::span<const std::uint8_t> bytes, ISiteEngine* engine, SiteMapContents& contents,
                         std::string& error);

// Writes a file through writeBody the safe way: a temporary file in the target's folder
// (made when missing), flushed to the disk and renamed over the target. S_OK, or E_FAIL
// with the cause in error and the target untouched.
HRESULT StoreFileSafely(const std::string& path, const std::function<void(CArchive&)>& writeBody,
                        std::string& error, NewFileAccess access = NewFileAccess::kPrivate);
// The same for a writer that writes a file by its name: writeFile gets the temporary
// file's name and answers false when it could not write it.
HRESULT StoreNamedFileSafely(const std::string& path, const std::function<bool(const std::string&)>& writeFile,
                             std::string& error, NewFileAccess access = NewFileAccess::kPrivate);
