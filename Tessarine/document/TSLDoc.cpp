#include "TSLDoc.h"

#include "PreferenceValues.h"
#include "VaReporterLib.h"

#include "PathHelpers.h"
#include "ProfileSection.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "Uri.h"
#include "VarloRunTime.h"

#include <filesystem>

namespace {

std::string Joined(const std::string& folder, const std::string& name)
{
    std::string path;
    AppendPathPart(folder, name, path);
    return path;
}

// The folder of the XML files the Scan Parameters and Site Properties views show, in the
// user's data folder; made (private to the user) when missing.
std::string ViewDumpFolder()
{
    const std::string folder = UserDataHome() + "/varlo/views";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (!error)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        if (error)
            RuntimeError("The folder %s for the views' files could not be made: %s\n", folder.c_str(),
                         error.message().c_str());
    }
    return folder;
}

}  // namespace

CTSLDoc::CTSLDoc(IDocumentUi& ui) : m_ui(ui), m_self(std::make_shared<CTSLDoc*>(this))
{
    // Each folder may be set on its own; the style sheets keep to the program's own
    // template folder, the rest follows the template folder in force.
    const ProfileSection profile = ProfileSection::ForReading(kReportOptionsSection);
    ReportOptionValues options;
    options.Read();
    SetReportOptions(options.templateFolder, options.imagesFolder, options.reportPathAndName,
                     options.settingsStyleSheet, options.propertiesStyleSheet);
    m_sNoActiveContentPage =
        profile.GetString("No Quintor Content Page", Joined(m_sTemplateFolder, "NoQuintorPage.htm"));
    // The views' dumps are the user's: the program's folders may be read-only.
    const std::string views = ViewDumpFolder();
    m_sScanPlanDumpPath = Joined(views, "spln.xml");
    m_sPropertiesDumpPath = Joined(views, "properties.xml");
    FindDefectEntryTool();
}

CTSLDoc::~CTSLDoc()
{
    ReleaseEngine();
    // Tasks of this document still queued find it gone.
    m_self.reset();
}

void CTSLDoc::DeleteContents()
{
    CRuntimeScope scope(crGeneral3, "CTSLDoc::DeleteContents()");
    m_nScanStatus = 0;
    m_ui.ScanStatusChanged();
    m_sWebServices.clear();
    m_pCurrentWebMethod = nullptr;
    m_pCurrentWebRule = nullptr;
    m_ScanParameters = TStartupParameters();
    m_nComparisonPhase = 0;
    m_sComparisonReport.clear();
    ForgetSiteAddresses();
    CloseScanner();
}

bool CTSLDoc::OnNewDocument()
{
    DeleteContents();
    m_sPathName.clear();
    SetModifiedFlag(false);
    try {
        GetRuntime();
    } catch (const CVarloRunTime::CRuntimeException&) {
        StartRuntime(kTessarineRuntimeKey, "desktop", nullptr);
    }

    // The untitled files live in the user's data folder: the program's folder is not the
    // user's to write on an installed system.
    const std::string sites = UserDataHome() + "/varlo/sites/";
    m_sSiteMapPath = sites + "Untitled.vts";
    m_sPathName = sites + "Untitled.spln";
    if (!CreatePathFolders(sites))
        RuntimeError("CTSLDoc::OnNewDocument: cannot create %s\n", sites.c_str());
    m_nPostScanActions &= ~2;
    SaveScanPlanFile(m_sScanPlanDumpPath);

    if (!OpenScanner()) {
        Fatal("Failed to setup scanner! Exiting");
        m_ui.EndProgram(1);
        return false;
    }
    m_ui.ShowTab(kTabScanParameters);
    m_ui.ShowFileView();
    m_DeploymentMarks.clear();
    if (!m_bFirstNewDone) {
        m_bFirstNewDone = true;
        return true;
    }
    m_ui.UpdateAllViews(kHintReloadFromDocument);
    m_ui.EditStartupParms(0);
    return true;
}

void CTSLDoc::Fatal(const std::string& text)
{
    RuntimeFatal("%s", text.c_str());
    m_ui.FatalMessage(text);
}
