// CTSLDoc: scan parameters from the engine and from stored site maps, and the engine's
// thread dump.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"

#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::uint32_t kParametersTrace = crGeneral2;
constexpr const char* kSiteMapExtension = ".vts";

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The site maps of a folder: its files whose names end in ".vts" in any letter case, in
// the order the file system lists them.
std::vector<std::string> SiteMapsOfFolder(const std::string& folder)
{
    std::vector<std::string> maps;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->is_regular_file(error) && name.size() > 4 &&
            Lowered(name.substr(name.size() - 4)) == kSiteMapExtension)
            maps.push_back(entry->path().string());
    }
    if (error)
        RuntimeTrace(kParametersTrace, "CTSLDoc::ExtractSpln: cannot list %s: %s\n", folder.c_str(),
                     error.message().c_str());
    return maps;
}

}  // namespace

bool CTSLDoc::ExtractSpln(const std::string& path)
{
    if (!m_pCrandle) {
        Fatal(TextWithStatus("ExtractSpln() failed:\n%s", E_NOINTERFACE));
        return false;
    }
    // Site maps are found by their extension in any letter case, and the scan-plan file goes
    // beside its map under the map's own name: file names keep their case on this system.
    m_ui.ProgressOpen("Searching for site maps");
    std::vector<std::string> maps;
    if (Lowered(path).find(kSiteMapExtension) == std::string::npos) {
        maps = SiteMapsOfFolder(path);
        for (const std::string& map : maps)
            m_ui.ProgressDetail(map);
    } else {
        maps.push_back(path);
    }

    m_ui.ProgressRange(static_cast<int>(maps.size()), "Extracting startup parameters");
    bool extracted = true;
    for (const std::string& map : maps) {
        m_ui.ProgressStep(map);
        std::string xml;
        const HRESULT status =
            m_pCrandle->call([&](CCrandleProxy& e) { return e.GetStartupFromSiteMapFile(BusFilePath(map)); }, xml);
        if (FAILED(status)) {
            Fatal(TextWithStatus("GetStartupFromSiteMapFile() failed:\n%s", status));
            NoteCallStatus(status);
            extracted = false;
            break;
        }
        const std::string output = map.substr(0, Lowered(map).find(kSiteMapExtension)) + ".spln";
        m_ScanParameters.ParseXml(xml);
        if (SaveScanPlanFile(output))
            SetModifiedFlag(false);
        else
            RuntimeError("CTSLDoc::ExtractSpln: cannot write %s\n", output.c_str());
        if (m_ui.ProgressCancelled())
            break;
    }
    m_ui.ProgressClose();
    return extracted;
}

bool CTSLDoc::UpdateScanParametersFromScanner()
{
    std::string plans;
    HRESULT status = E_POINTER;
    if (m_pCrandle)
        status = m_pCrandle->call([](CCrandleProxy& e) { return e.GetScanPlans(); }, plans);
    if (FAILED(status)) {
        RuntimeError("Failed to update scan parameters from scanner.\nFile: %s\nLine: %d", __FILE__, __LINE__);
        NoteCallStatus(status);
        return false;
    }
    m_ScanParameters.ParseXml(plans);
    SaveScanPlanFile(m_sScanPlanDumpPath);
    return true;
}

void CTSLDoc::OnDumpThreadState()
{
    if (!m_pCrandle)
        return;
    const HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.DumpStateOfThreads(); });
    if (FAILED(status))
        RuntimeTrace(kParametersTrace, "CTSLDoc::OnDumpThreadState: %s\n", HResultText(status).c_str());
    NoteCallStatus(status);
}
