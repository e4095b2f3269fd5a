// The text operations on report templates and the HTML escaping of the values put into them.

#include "ReportTemplate.h"

#include "Error.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "PathHelpers.h"
#include "ProfileSection.h"
#include "SiteManager.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "framework/File.h"
#include "framework/FileException.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr const char* kProductName = "VARLO Tessarine";
constexpr const char* kCompanyName = "Varlo Software Inc.";
constexpr const char* kDefaultMakerWebAddress = "https://www.varlo-software.example/";
constexpr int kMaxReplacements = 499;
constexpr std::size_t kBreakWidth = 20;
constexpr int kSitePropertyImages = 15;

void SetNotFound(CError& error)
{
    error.set(80, "UNKNOWN", "UNKNOWN", "UNKNOWN");
}

std::string Wrapped(std::string_view before, std::string_view text, std::string_view after)
{
    std::string result;
    result.reserve(before.size() + text.size() + after.size());
    result.append(before).append(text).append(after);
    return result;
}

}  // namespace

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string EncodeHrefTarget(std::string_view target)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(target.size());
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

// True when target names a scheme (two or more letters, digits, "+", "-" or "." before a
// ":") that runs code or embeds content instead of naming a resource ("javascript:",
// "data:", "vbscript:"); file, web, mail and news addresses and drive paths are not.
bool HasActiveScheme(std::string_view target)
{
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return !HasKnownScheme(target) && !StartsWithNoCase(target, "file:");
}

std::string HtmlLink(std::string_view target, std::string_view text)
{
    std::string link = "<a href = \"";
    link += HasActiveScheme(target) ? std::string("#") : EncodeHrefTarget(target);
    link += "\">";
    link += EscapeHtml(text.empty() ? target : text);
    link += "</a>";
    return link;
}

CTemplateReport::CTemplateReport() : m_generated(CSiteManager::Now()) {}

void CTemplateReport::SetOutputFolder(std::string_view folder)
{
    m_sOutputFolder = folder;
    if (!m_sOutputFolder.empty() && (m_sOutputFolder.back() == '/' || m_sOutputFolder.back() == '\\'))
        m_sOutputFolder.pop_back();
}

bool CTemplateReport::LoadTemplate(const std::string& path, std::string& text) const
{
    // Only a regular file is a template: a folder opens as a stream but fails on its read.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        try {
            std::ifstream in(path, std::ios::binary);
            if (in) {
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
    const std::string targetFolder = m_sOutputFolder + "/images/";
    if (!CreatePathFolders(targetFolder))
        return false;
    std::error_code failure;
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
    for (int i = 0; i < kSitePropertyImages; ++i)
        all = CopyImage("sitepropimage" + std::to_string(i) + ".gif") && all;
    return all;
}

std::size_t CTemplateReport::FindText(std::string_view text, std::string_view what, CError& error)
{
    const std::size_t found = text.find(what);
    if (found == std::string_view::npos) {
        SetNotFound(error);
        return 0;
    }
    return found;
}

void CTemplateReport::DeleteChars(std::string& text, std::size_t position, std::size_t count, CError& error)
{
    if (position > text.size() || count > text.size() - position) {
        SetNotFound(error);
        return;
    }
    text.erase(position, count);
}

std::size_t CTemplateReport::InsertText(std::string& text, std::size_t position, std::string_view value)
{
    text.insert(position, value);
    return position + value.size();
}

std::size_t CTemplateReport::FindNextTag(std::string_view text, std::size_t start, std::string& tag, CError& error)
{
    if (start <= text.size()) {
        const std::string_view rest = text.substr(start);
        const std::size_t open = rest.find('<');
        if (open != std::string_view::npos) {
            // A ">" before the "<" is an ordinary character.
            const std::size_t close = rest.find('>', open);
            if (close != std::string_view::npos) {
                tag.assign(rest.substr(open, close - open + 1));
                return start + open;
            }
        }
    }
    tag.clear();
    SetNotFound(error);
    return 0;
}

bool CTemplateReport::ReplaceTemplateTag(std::string& text, std::string_view tag, std::string_view value)
{
    const std::size_t found = text.find(tag);
    if (tag.empty() || found == std::string::npos)
        return false;
    text.replace(found, tag.size(), value);
    return true;
}

int CTemplateReport::ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value)
{
    int count = 0;
    while (count < kMaxReplacements && ReplaceTemplateTag(text, tag, value))
        ++count;
    return count;
}

bool CTemplateReport::ExtractBlock(std::string& text, std::string& block, std::size_t& position,
                                   std::string_view startMarker, std::string_view endMarker)
{
    CError error;
    std::string tag;
    std::size_t at = 0;
    bool found = false;
    for (;;) {
        error.clear();
        at = FindNextTag(text, at, tag, error);
        if (error.is_error())
            break;
        if (tag == startMarker) {
            found = true;
            break;
        }
        ++at;
    }
    if (!found)
        return false;
    text.erase(at, startMarker.size());
    const std::size_t end = text.find(endMarker);
    if (end == std::string::npos || end < at)
        return false;
    text.erase(end, endMarker.size());
    block = text.substr(at, end - at);
    text.erase(at, end - at);
    position = at;
    return true;
}

void CTemplateReport::ReplaceStyleTags(std::string& text, CError& error) const
{
    error.clear();
    const std::string generated = FormatTimeValue(m_generated, 2, 1, false);
    const std::pair<std::string_view, std::string_view> values[] = {
        {"<TEXT_COLOR>", "\"104A7B\""},     {"<TABLE_HEADER_COLOR>", "\"428494\""},
        {"<APPNAME>", kProductName},        {"<PRODUCTNAME>", kProductName},
        {"<COMPANYNAME>", kCompanyName},    {"<TIMEGENERATED>", generated},
        {"<HEADER_JPG>", "VARLOHeader.jpg"},
    };
    std::string tag;
    std::size_t at = 0;
    for (;;) {
        CError walk;
        at = FindNextTag(text, at, tag, walk);
        if (walk.is_error())
            break;
        for (const auto& [name, value] : values) {
            if (tag == name) {
                text.replace(at, tag.size(), value);
                break;
            }
        }
        ++at;
    }
    error.clear();
}

std::string CTemplateReport::MakerWebAddress()
{
    return ProfileSection::ForReading("Settings").GetString("MakerWebAddress", kDefaultMakerWebAddress);
}

void CTemplateReport::ReplaceWebsiteTag(std::string& text, CError& error)
{
    const std::string address = MakerWebAddress();
    const std::string link = MakeLink(address, address);
    std::string tag;
    std::size_t at = 0;
    for (;;) {
        at = FindNextTag(text, at, tag, error);
        if (error.is_error())
            break;
        if (tag == "<VARLOWEBSITE>")
            text.replace(at, tag.size(), link);
        ++at;
    }
    error.clear();
}

std::string CTemplateReport::HighlightText(std::string_view text)
{
    return Wrapped("<font color=#FF0000>", text, "</font>");
}

std::string CTemplateReport::GreyText(std::string_view text) { return Wrapped("<font color=#808080>", text, "</font>"); }

std::string CTemplateReport::StrongText(std::string_view text) { return Wrapped("<strong>", text, "</strong>"); }

std::string CTemplateReport::BreakLongText(std::string_view text)
{
    if (text.size() <= kBreakWidth)
        return std::string(text);
    std::string out;
    std::size_t at = 0;
    for (; at + kBreakWidth <= text.size(); at += kBreakWidth)
        out.append(text.substr(at, kBreakWidth)).append("<wbr>");
    out.append(text.substr(at));
    return out;
}

std::string CTemplateReport::StripLastFour(std::string_view text)
{
    return text.size() < 4 ? std::string() : std::string(text.substr(0, text.size() - 4));
}

std::string CTemplateReport::MakeLink(std::string_view address, std::string_view linkText)
{
    std::string target(address);
    if (HasKnownScheme(address)) {
        PercentEncodeChar(target, ' ', 1);
    } else if (StartsWith(address, "file:")) {
        // as it is
    } else if (IsDriveOrUncPath(address)) {
        target = (StartsWith(address, "//") ? "file:" : "file://") + target;
    } else {
        PercentEncodeChar(target, ' ', 1);
    }
    return HtmlLink(target, linkText.empty() ? address : linkText);
}
