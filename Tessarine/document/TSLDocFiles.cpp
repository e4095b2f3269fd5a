// CTSLDoc: opening scan plans and site maps, Save and Save As of the site map, the questions
// before the document is closed.

#include "TSLDoc.h"

#include "DocumentStrings.h"
#include "HResultText.h"
#include "Latin1Text.h"
#include "XTag.h"

#include "VarloRunTime.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::uint32_t kFileTrace = crSerialization;
constexpr const char* kSiteMapExtension = ".vts";
constexpr const char* kScanPlanExtension = ".spln";

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text of the first element of the name (a scan plan has one of each).
std::string TagText(CXTag& tree, const char* name, bool& found)
{
    std::string text;
    found = tree.getTagText(name, text);
    return text;
}

std::string FormattedText(const std::string& format, const std::string& argument)
{
    std::vector<char> buffer(format.size() + argument.size() + 64);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), argument.c_str());
    return buffer.data();
}

}  // namespace

std::string CTSLDoc::UntitledMapName()
{
    return DocumentText(IDS_UNTITLED_MAP);
}

bool CTSLDoc::IsDocumentFileName(const std::string& path)
{
    // Compiled once per process; matched against the lower-cased path as a whole.
    static const boost::regex kName(R"([^<>"|]+\.(vts|spln))", boost::regex::normal);
    return boost::regex_match(Lowered(path), kName);
}

bool CTSLDoc::IsSiteMapFileName(const std::string& path)
{
    return EndsWith(Lowered(path), kSiteMapExtension);
}

bool CTSLDoc::IsUntitledSiteMap() const
{
    return m_sSiteMapPath.empty() || m_sSiteMapPath.find(UntitledMapName()) != std::string::npos;
}

bool CTSLDoc::OnOpenDocument(const std::string& path)
{
    if (!IsDocumentFileName(path)) {
        m_ui.MessageBox(FormattedText("Invalid path or filename.\nCould not open file:\n%s", path));
        return false;
    }
    DeleteContents();
    if (!OpenScanner()) {
        Fatal("Failed to setup scanner! Exiting.");
        m_ui.EndProgram(1);
        return false;
    }
    m_ui.ShowTab(kTabScanParameters);
    SetModifiedFlag(true);
    m_sReportRoot.clear();

    if (IsSiteMapFileName(path)) {
        // The scan plan beside the map, named as the map (its letter case kept).
        m_sPathName = path.substr(0, path.size() - std::string(kSiteMapExtension).size()) + kScanPlanExtension;
        return OpenSiteMap(path);
    }

    std::string reason;
    bool missing = false;
    const bool read = ReadScanPlanFile(path, reason, missing);
    // A local start written relative names a page beside the plan, as in an unattended run:
    // the engine has a working folder of its own.
    if (read)
        m_ScanParameters.PlaceLocalAddressesBeside(path);
    if (read || missing) {
        m_sPathName = path;
        // A scan plan that is not there yet is written with what the document holds.
        if (missing && !OnSaveDocument(path))
            RuntimeError("CTSLDoc::OnOpenDocument: cannot write the scan plan %s\n", path.c_str());
    } else {
        // Never written over: the user's file may hold what this reader cannot read.
        m_sPathName.clear();
        const std::string text =
            "The scan plan " + path + " could not be read: " + reason + "\nThe file was left as it is.";
        RuntimeError("%s\n", text.c_str());
        m_ui.MessageBox(text);
    }
    SaveScanPlanFile(m_sScanPlanDumpPath);
    SetModifiedFlag(false);
    UpdateScanStatus();
    m_ui.UpdateAllViews(kHintReloadFromDocument);
    return read;
}

bool CTSLDoc::ReadScanPlanFile(const std::string& path, std::string& reason, bool& missing)
{
    missing = false;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        missing = true;
        reason = "the file does not exist";
        RuntimeError("Failed to open file:\n%s\n", path.c_str());
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    if (!file) {
        reason = "the file cannot be read";
        return false;
    }
    std::string text = content.str();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        // An empty file holds nothing to keep: it is written anew like a missing one.
        missing = true;
        reason = "the file is empty";
        return false;
    }
    text = Utf8FromXmlFileText(text);
    CXTag tree;
    if (!tree.parse(text)) {
        reason = "it is not well-formed XML";
        return false;
    }
    if (!tree.findFirstTag("SPLN") && !tree.findFirstTag("startup_parameters")) {
        reason = "it holds no scan plan (no SPLN or startup_parameters element)";
        return false;
    }

    TStartupParameters parameters;
    if (!parameters.ReadFromXTag(tree)) {
        reason = "its scan parameters cannot be read";
        return false;
    }
    m_ScanParameters = parameters;

    bool found = false;
    m_sSiteMapPath = TagText(tree, "site_map", found);
    RuntimeTrace(kFileTrace, "%d = getStringValue(%s, %s)", found ? 1 : 0, "site_map", m_sSiteMapPath.c_str());
    m_sReportPathAndName = TagText(tree, "report_name", found);
    RuntimeTrace(kFileTrace, "%d = getStringValue(%s, %s)", found ? 1 : 0, "report_name",
                 m_sReportPathAndName.c_str());
    int doReport = 0;
    found = tree.getTagInt("do_report", doReport);
    RuntimeTrace(kFileTrace, "%d = getIntValue(%s, %d)", found ? 1 : 0, "do_report", doReport);
    int doSaveMap = 0;
    found = tree.getTagInt("do_save_map", doSaveMap);
    RuntimeTrace(kFileTrace, "%d = getIntValue(%s, %d)", found ? 1 : 0, "do_save_map", doSaveMap);
    m_nPostScanActions = (doReport & 1) | ((doSaveMap & 1) << 1);

    // A scan plan without its header lines (a parameter file of the scanner) is written
    // anew as a document scan plan; the tree renders its header lines first.
    std::string rendered;
    tree.toText(rendered, false);
    const bool written = rendered.starts_with("<?");
    if (!written && !OnSaveDocument(path))
        RuntimeError("CTSLDoc::ReadScanPlanFile: cannot write the scan plan %s\n", path.c_str());
    return true;
}

bool CTSLDoc::OnSaveDocument(const std::string& path)
{
    const bool saved = SaveScanPlanFile(path);
    if (saved)
        SetModifiedFlag(false);
    return saved;
}

bool CTSLDoc::OnFileSaveAs()
{
    std::string path = m_sSiteMapPath.empty() ? UntitledMapName() : m_sSiteMapPath;
    if (!m_ui.AskSiteMapSavePath(path))
        return false;
    m_sSiteMapPath = path;
    return OnFileSave();
}

bool CTSLDoc::SaveSiteMapAs(const std::string& path)
{
    if (path.empty())
        return false;
    m_sSiteMapPath = path;
    return OnFileSave();
}

bool CTSLDoc::SaveModified()
{
    if (!IsModified() && !m_bMapChangedSinceSaved)
        return true;
    if (IsModified()) {
        const std::string name = m_sPathName.empty() ? std::string("Untitled")
                                                     : std::filesystem::path(m_sPathName).filename().string();
        const int answer = m_ui.AskYesNoCancel(FormattedText(DocumentText(IDS_SAVE_PLAN_QUESTION), name));
        if (answer == IDocumentUi::kAnswerCancel)
            return false;
        if (answer == IDocumentUi::kAnswerYes) {
            // A document without a scan plan of its own (its file could not be read) has
            // nowhere to write: the file it came from is never written over.
            if (m_sPathName.empty())
                RuntimeWarning(kFileTrace, "CTSLDoc::SaveModified: the document has no scan plan to save to\n");
            else if (!OnSaveDocument(m_sPathName))
                return false;
        }
    }
    if (m_bMapChangedSinceSaved) {
        const std::string name = m_sSiteMapPath.empty() ? UntitledMapName() : m_sSiteMapPath;
        const int answer = m_ui.AskYesNoCancel(FormattedText(DocumentText(IDS_SAVE_MAP_QUESTION), name));
        if (answer == IDocumentUi::kAnswerCancel)
            return false;
        if (answer == IDocumentUi::kAnswerYes) {
            if (IsUntitledSiteMap())
                OnFileSaveAs();
            else
                OnFileSave();
        } else {
            m_bMapChangedSinceSaved = false;
        }
    }
    return true;
}
