// The comparison reports' templates: loading, writing, images and their style and maker tags.

#include "ReportTemplate.h"

#include "Error.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "PathHelpers.h"
#include "SiteManager.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "framework/File.h"
#include "framework/FileException.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kProductName = "VARLO Tessarine";
constexpr const char* kCompanyName = "Varlo Software Inc.";
constexpr int kMaxReplacements = 499;
constexpr int kSitePropertyImages = 15;

}  // namespace

// The time is fixed here, so all reports made with one object show the same generation time.
CTemplateReport::CTemplateReport() : m_generated(CSiteManager::Now()) {}

void CTemplateReport::SetOutputFolder(std::string_view folder)
{
    m_sOutputFolder = folder;
    // The other methods add their own separator: "out/" is kept as "out", which gives
    // "out/images/" in CopyImage. The empty check comes first because back() needs at least one
    // character.
    if (!m_sOutputFolder.empty() && (m_sOutputFolder.back() == '/' || m_sOutputFolder.back() == '\\'))
        m_sOutputFolder.pop_back();
}

bool CTemplateReport::LoadTemplate(const std::string& path, std::string& text) const
{
    // Only a regular file is a template: a folder opens as a stream but fails on its read.
    std::error_code ec;
    // With the error code argument, a path that cannot be examined counts as not regular instead
    // of throwing.
    if (std::filesystem::is_regular_file(path, ec)) {
        try {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                // The iterators read directly from the stream's buffer, where a read error can
                // surface as an exception although the stream's own exceptions are off; the catch
                // below turns that into the ordinary failure. Reading into a local string keeps
                // the caller's text intact until everything has succeeded.
                std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (!in.bad()) {
                    text = std::move(content);
                    return true;
                }
            }
        } catch (const std::ios_base::failure&) {
            // Reported below like any other template that cannot be read.
        }
    }
    // The engine shows no dialog: the message goes to the trace.
    RuntimeError("CTemplateReport::LoadTemplate: The following HTML template could not be loaded: %s. This file is "
                 "needed for %s to create HTML reports.",
                 path.c_str(), kProductName);
    return false;
}

void CTemplateReport::WriteFile(std::string_view text, std::string_view fileName) const
{
    std::string path;
    AppendPathPart(m_sOutputFolder, fileName, path);
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    file.Write(text.data(), text.size());
    file.Close();
}

bool CTemplateReport::CopyImage(const std::string& name) const
{
    // Both folders must be set before this call, since an empty one makes its path start at
    // "/images/". The closing slash lets the string serve as the folder to create and as the
    // prefix of the target file.
    const std::string targetFolder = m_sOutputFolder + "/images/";
    if (!CreatePathFolders(targetFolder))
        return false;
    std::error_code failure;
    // An image left by an earlier report is overwritten, and a failure comes back in the error
    // code, so a missing image does not end the report with an exception.
    std::filesystem::copy_file(m_sSourceFolder + "/images/" + name, targetFolder + name,
                               std::filesystem::copy_options::overwrite_existing, failure);
    if (failure)
        RuntimeTrace(crGeneral3, "CTemplateReport::CopyImage: image %s not copied: %s", name.c_str(),
                     failure.message().c_str());
    return !failure;
}

bool CTemplateReport::CopyHeaderImage() const { return CopyImage("VARLOHeader.jpg"); }

bool CTemplateReport::CopySitePropertyImages() const
{
    bool all = true;
    // CopyImage stands to the left of && so that it runs for each image even after one has failed;
    // swapping the operands would stop the copying at the first failure.
    for (int i = 0; i < kSitePropertyImages; ++i)
        all = CopyImage("sitepropimage" + std::to_string(i) + ".gif") && all;
    return all;
}

int CTemplateReport::ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value)
{
    // The base class name is required: unqualified, the call would find only this class's
    // three-argument version, which hides the inherited one.
    return CTemplateText::ReplaceAllTags(text, tag, value, kMaxReplacements);
}

void CTemplateReport::ReplaceStyleTags(std::string& text, CError& error) const
{
    // The colour values include their quotation marks, so a template writes the tag bare where a
    // quoted attribute value belongs.
    ReplaceTags(text, {
                          {"<TEXT_COLOR>", "\"104A7B\"", true},
                          {"<TABLE_HEADER_COLOR>", "\"428494\"", true},
                          {"<APPNAME>", kProductName, true},
                          {"<PRODUCTNAME>", kProductName, true},
                          {"<COMPANYNAME>", kCompanyName, true},
                          {"<TIMEGENERATED>", FormatTimeValue(m_generated, 2, 1, false), true},
                          {"<HEADER_JPG>", "VARLOHeader.jpg", true},
                      });
    // None of the replacements above reports through error, so this only drops what an earlier
    // call left in it.
    error.clear();
}

void CTemplateReport::ReplaceWebsiteTag(std::string& text, CError& error)
{
    const std::string address = MakerWebAddress();
    ReplaceTags(text, {{"<VARLOWEBSITE>", MakeLink(address, address), true}});
    error.clear();
}

std::string CTemplateReport::StripLastFour(std::string_view text)
{
    // The size test keeps the unsigned subtraction from wrapping round. The count is fixed
    // whatever the extension: "page.htm" gives "page", but "page.html" gives "page.".
    return text.size() < 4 ? std::string() : std::string(text.substr(0, text.size() - 4));
}

std::string CTemplateReport::MakeLink(std::string_view address, std::string_view linkText)
{
    std::string target(address);
    // The first matching form wins. The outer branches encode blanks, while the two between them
    // leave file addresses and local paths with theirs.
    if (HasKnownScheme(address)) {
        PercentEncodeChar(target, ' ', 1);
    } else if (StartsWith(address, "file:")) {
        // as it is
    } else if (IsDriveOrUncPath(address)) {
        target = (StartsWith(address, "//") ? "file:" : "file://") + target;
    } else {
        PercentEncodeChar(target, ' ', 1);
    }
    // Without a link text the address shows as it was passed in, with blanks rather than "%20".
    return HtmlLink(target, linkText.empty() ? address : linkText);
}
