#pragma once

// CTSLDoc, the desktop's one site document: the scan parameters of a site, the site-map file
// that holds a scan's result and one engine object of the engine server, bound over the bus.
// It knows no window toolkit: everything it shows goes through its IDocumentUi port. Split by
// concern over several files:
//   TSLDoc.cpp         construction (the folders of the "Report Options" profile section),
//                      DeleteContents, OnNewDocument, the modified flag
//   TSLDocEngine.cpp   the engine binding: OpenScanner, the subscriptions, CloseScanner,
//                      RecoverScanner, the event sink and the bridge that turns a lost engine
//                      into the engine-exit notice on the UI queue
//   TSLDocSiteMap.cpp  loading a stored site map into the engine, the site's counts, the
//                      scan-plan file
//   TSLDocScanControl.cpp  starting, continuing and stopping scans, the scan status and
//                      its texts, the command enabling of the scan commands
//   TSLDocScanParameters.cpp  scan parameters from the engine and from site maps
//   TSLDocFiles.cpp    opening scan plans and site maps, Save and Save As, the questions
//                      before a close
//   TSLDocListReports.cpp  the list reports of the report generator, one page at a time
//   TSLDocReports.cpp  report files (site properties, summary, HTML reports, the map as
//                      XML) and their display
//   TSLDocNodes.cpp    the site's three addresses, node and property queries, the selected
//                      page, the file tree's fill, the source view's text, deployment marks
//   TSLDocFileOperations.cpp  renames, moves, copies and deletions of a local site's files
//                      through the engine, new folders and pages, and their undo
//   TSLDocLinkFixing.cpp  links assembled from page texts, fixed across the site and in
//                      the site map, counted; placeholder pages
// All of it runs on the UI thread; engine events arrive on a bus thread and are posted to
// the UI thread through the port.

#include "FileManager.h"
#include "FileTreeControl.h"
#include "IDocumentUi.h"
#include "ScanStatusModel.h"
#include "ViewRecords.h"
#include "StartupParameters.h"

#include "com/ComPtr.h"
#include "com/HResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CCompareSitesModel;
struct FindDialogOptions;
class IFindDialog;
namespace findr {
class CFindReplace;
}
class CCrandleClient;
class CUri;
class CWebServiceAssertion;
class WsdlMessage;
class ColumnInfoArray;
class ISourceView;
struct MailTemplate;
class IListReportView;
class IRegexTester;
class IFtpSourceEditor;
class IReportGrid;
class IXmlFileView;
struct IReporter;
struct TSiteCounts;

// The engine's properties of one page or folder. read is false when the engine could not be
// asked or answered with a failure: the zeros then say nothing about the page.
struct PageProperties : tagFileProperties {
    bool read = false;
};

// The runtime's configuration key of the desktop program.
inline constexpr const char* kTessarineRuntimeKey = "Software\\Varlo Software Inc.\\Tessarine";

class CTSLDoc {
public:
    // The untitled site map's name (a map named with it is never stored without asking).
    static std::string UntitledMapName();
    // The profile section of the document's folders.
    static constexpr const char* kReportOptionsSection = "Report Options";
    // The eighteen engine events, in the order they are subscribed.
    static const std::vector<std::int32_t>& SubscribedEventCodes();
    // The window the subscriptions name: 0, the program's main window through the sink.
    static constexpr std::int32_t kMainWindow = 0;

    // Reads the folders from the profile; binds no engine yet.
    explicit CTSLDoc(IDocumentUi& ui);
    // Leaves the engine to DeleteContents (which the framework calls first); a binding still
    // there is released all the same.
    ~CTSLDoc();
    CTSLDoc(const CTSLDoc&) = delete;
    CTSLDoc& operator=(const CTSLDoc&) = delete;

    // Framework overrides.
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    void DeleteContents();
    // A new, untitled document with a fresh engine; ends the program (exit code 1 through the
    // port) and returns false when no engine can be bound.
    bool OnNewDocument();

    // The engine binding. OpenScanner: 1 bound and subscribed, 0 failed (its fatal messages
    // reported). CloseScanner: 1 when nothing was bound or all three interfaces were
    // released, 0 when one was missing. RecoverScanner: 1 bound again; 0 after it reported
    // the failure and asked the port to end the program with exit code 1.
    int OpenScanner();
    bool SubscribeToScanner(CCrandleClient& crandle);
    bool CancelSubscriptions(CCrandleClient& crandle);
    int CloseScanner();
    int RecoverScanner();

    // Asks the engine to load a site-map file (its completion comes as engine event 16 or
    // 17); true when the engine took the request.
    bool OpenSiteMap(const std::string& path);
    // The engine has loaded the map: its parameters become the document's.
    void OnSiteMapLoaded();
    // Writes the scan-plan file (the document's settings and its parameters as XML,
    // ISO-8859-1 as its declaration says).
    bool SaveScanPlanFile(const std::string& path);
    // The site's totals as the engine counts them; false when the engine cannot tell.
    bool GetSiteCounts(TSiteCounts& counts);
    // Reads the scan status from the engine into the document and tells the main window;
    // 0 when no engine is bound.
    int UpdateScanStatus();
    // A progress message of the engine (XML), on the UI thread: the status window shows it
    // while it is open; otherwise, and when the text is no progress message, it is dropped.
    void OnProgressDetails(const std::string& progressXml);

    // The scan status window (TSLDocScanStatus.cpp). ShowScanStatus with show opens it with
    // the text and mode (reset restarts the connection numbering) and returns when it
    // closes; without show it closes it. Nothing shows while the main window is hidden.
    void ShowScanStatus(const std::string& text, bool show, bool reset, int mode);
    // The engine's work stopped or ended (a pausing window stays open, paused).
    void NotifyScanStopped();
    // The scan ended however it ended (stopped, failed, the engine gone): the window closes
    // whatever its state.
    void CloseScanStatus();
    bool IsScanStatusShown() const { return m_bScanStatusShown; }
    CScanStatusModel& GetScanStatusWindow() { return m_ScanStatus; }

    // Scan control (TSLDocScanControl.cpp). The scan status values.
    enum ScanStatusValue : int {
        kReadyToScan = 0,
        kScanStarting = 1,
        kScanning = 2,
        kScanComplete = 3,
        kScanStopping = 4,
        kScanStopped = 5,
        kLoadingSiteMap = 6,
        kSiteMapLoaded = 7,
        kScanInterrupted = 8,
        kEngineBusy = 9,
        kSmartRescanRunning = 10,
        kComparisonMap = 11,
    };
    // Starts a scan with the document's parameters (command 49194). An engine that refuses
    // the start is ended and the start is tried once more on a new engine (RecoverScanner);
    // a second refusal is reported and ends the attempt.
    void OnScanStart();
    // Continues a stopped scan (command 49197) and shows the scan status window.
    void OnScanContinue();
    // Continues a paused or stopped scan; true when the engine took it (status 2).
    bool ContinueScan();
    // Asks the engine to stop (the status window's Pause and Stop, command 49195); false
    // when the user declined the stop warning (a refusal is reported and ends as the engine's
    // end does).
    bool StopScan();
    // Verifies the external links of the site map (command 49198).
    void OnScanCheckExternals();
    // The status bar's text for the scan status; the last text stays for status 10.
    const std::string& Status();
    // Command enabling of the scan commands.
    bool OnUpdateScanStart() const;
    bool OnUpdateScanStop() const;
    bool OnUpdateScanContinue();
    bool OnUpdateNeedsSiteMap() const { return HasSiteMap(); }
    bool OnUpdateScanCompareSites() const { return !IsBusy(); }
    bool IsBusy() const;
    bool HasSiteMap() const;
    // Stores the site map through the engine (its end comes as event 16 or 17). False when
    // no store was started (the engine refused it or the map has no name yet): the caller
    // goes on as after event 17.
    bool OnFileSave();
    // True unless the engine's All Problems report can be read and is empty.
    bool HasProblems();

    // Scan parameters between the engine, site maps and scan-plan files
    // (TSLDocScanParameters.cpp).
    // Writes a scan-plan file beside each site map: the path of one map, or of a folder whose
    // maps all get one. False when the engine could not read one (reported).
    bool ExtractSpln(const std::string& path);
    // The engine's current scan parameters become the document's; false (logged) when the
    // engine cannot tell.
    bool UpdateScanParametersFromScanner();
    // The engine traces the state of its threads (command 40170).
    void OnDumpThreadState();
    // The trace name of a scan status ("" for the values without one).
    static const char* ScanStatusTraceName(int status);

    // Site-map files (TSLDocFiles.cpp).
    // True when the path names a scan plan (.spln) or site map (.vts), in any letter case,
    // without "<", ">", '"' or "|".
    static bool IsDocumentFileName(const std::string& path);
    // True for a name of a site-map file (".vts" in any letter case).
    static bool IsSiteMapFileName(const std::string& path);
    // Opens a scan plan (its settings and parameters become the document's) or a site map
    // (the engine loads it; the scan plan beside it becomes the document's file). A path
    // keeps its letter case. A scan plan that cannot be read is reported and left as it is.
    bool OnOpenDocument(const std::string& path);
    // Writes the scan plan to the path; the modified flag goes off when it was written.
    bool OnSaveDocument(const std::string& path);
    // Reads a scan plan's settings and parameters into the document; false with the reason
    // when the file is missing (missing set), unreadable or no scan plan.
    bool ReadScanPlanFile(const std::string& path, std::string& reason, bool& missing);
    // The questions before the document is closed or replaced; false stops the close.
    bool SaveModified();
    // Save As of the site map (command 40107): the port asks for the name, then OnFileSave.
    bool OnFileSaveAs();
    // The site map is stored under the path (the command line's "savemap:"): the path becomes
    // the document's site-map path; as OnFileSave.
    bool SaveSiteMapAs(const std::string& path);
    // True when the site-map path is empty or still the untitled name.
    bool IsUntitledSiteMap() const;
    void SetSiteMapPath(const std::string& path) { m_sSiteMapPath = path; }
    void SetPathName(const std::string& path) { m_sPathName = path; }
    bool IsMapChangedSinceSaved() const { return m_bMapChangedSinceSaved; }
    // The map in the engine differs from its file (a scan started, a comparison's scans).
    void MarkMapChanged() { m_bMapChangedSinceSaved = true; }
    // A start that failed or was cancelled made no map: there is nothing to save (and the
    // engine's empty map must not be saved over the file the document names).
    void ForgetMapChange() { m_bMapChangedSinceSaved = false; }

    // The report generator bound to the document's engine (TSLDocListReports.cpp), made
    // on first use with report 3 selected; null when it cannot be made (reported).
    IReporter* GetReporter();
    // Lets the report generator go (the engine it reports on is replaced).
    void ReleaseReporter();

    // List reports (TSLDocListReports.cpp). The view's headings and its first page (the
    // problems report while the document is asked to show problems).
    void UpdateGrid(IListReportView& view);
    // Fills one page of count rows from the zero-based row start: true when it filled a page
    // or showed the empty report, false when start is past the end or there is no reporter.
    bool GetNextSet(IReportGrid& grid, int start, int count);
    // The caption with zeros and no rows; false without a reporter.
    bool DisplayEmptyReport(IReportGrid& grid);
    void SortList(IListReportView& view, int start, int column, bool descending);
    // The report's columns; false without a reporter or when it cannot tell.
    bool GetReportColumns(ColumnInfoArray& columns);
    void MoveColumn(int from, int to);
    void DeleteColumn(int column);
    void AddColumn(int field);
    // Report commands 32799 to 32836 (report index = command - 32798).
    void OnSelectReport(int command);
    // Enabled when a site map is present (32826 not for local sites, 32828 not for sites on
    // a web server); checked for the current report command.
    bool OnUpdateSelectReport(int command, bool& checked) const;
    void OnCustomizeReport();      // command 40138
    void OnManageCustomReports();  // command 40139
    int GetCurrentReportCommand() const { return m_nCurrentReportCommand; }
    // Paths of the site marked for deployment (their rows show the deployment icons).
    std::set<std::string>& DeploymentMarks() { return m_DeploymentMarks; }

    // Report files and their display (TSLDocReports.cpp). The report kinds.
    enum ReportKind : int {
        kReportSiteProperties = 1,
        kReportSummary = 2,
        kReportHtml = 3,
        kReportSiteMapXml = 4,
    };
    // Produces the report of the current kind at the report path; method 0 lets the reporter
    // ask for its options, 2 takes them from the scan parameters. For the HTML reports a
    // report path with a folder names the folder they go to (a path that is a folder, or
    // ends with "/", gets summary.html in it as root page). True when the report was
    // written; it is shown when the port shows reports.
    bool GenerateReports(int method);
    // Command 32773.
    void OnGenerateReports() { GenerateReports(0); }
    // The site properties as XML with the header; true when written.
    bool DumpSiteProperties(const std::string& file, const std::string& header);
    // The Site Properties tab: the properties dump written and shown in the view.
    bool ShowSiteProperties(IXmlFileView& view);
    // The Scan Parameters tab: the scan-plan dump shown in the view.
    void ShowScanParameters(IXmlFileView& view);
    // Command 40126: the root page of the last HTML reports again.
    void OnViewReport();
    void SetReportPathAndName(const std::string& path) { m_sReportPathAndName = path; }
    int GetReportKind() const { return m_nReportKind; }
    void SetReportKind(int kind) { m_nReportKind = kind; }
    // The root page of the last HTML reports.
    const std::string& GetReportRoot() const { return m_sReportRoot; }

    // The scan-parameter editor, its defaults and the further commands (TSLDocCommands.cpp).
    // Runs the editor with the flags on the document's settings and parameters (on the
    // defaults when the parameters name no site); contextUrl is the page of the page-rule
    // page. After OK or Start the edited values are the document's, Start also scans. True
    // when the editor answered OK or Start.
    bool EditStartupParms(int flags, const std::string& contextUrl = {});
    // Command 40102: the start address is read-only once the site was scanned or loaded.
    void OnEditScanParameters();
    // Commands 40121 and 40176: the editor opens on its page of global page rules.
    void OnAddGlobalVettic();
    // Command 40141: starts the monitor program (beside this program, else on the PATH);
    // false when it could not start (the user was told).
    bool OnLaunchMonitor();
    bool OnUpdateEditScanParameters() const;
    // The defaults the editor opens on: the user's copy in the data folder, which "set as
    // default" writes, else the one of the template folder.
    static std::string UserDefaultsFilePath();
    std::string DefaultsFilePath() const;
    // The editor's text of the document, and what the editor handed back taken over (false
    // when it holds no parameters).
    std::string EditorText();
    bool TakeEditorText(const std::string& text);
    // The defect-entry tool of the machine's settings store (read only); the result gates
    // command 40143.
    bool FindDefectEntryTool();
    const std::string& GetDefectToolPath() const { return m_sDefectToolPath; }
    // Starts the tool with the arguments "/D", the short and "/N", the long description of
    // the pages (one page's from the engine); false when it did not start (reported).
    bool EnterDefects(const std::vector<std::string>& urls, int reportType);
    bool OnUpdateEnterDefects() const;
    static void BuildMultipleDefectText(const std::vector<std::string>& urls, std::string& shortText,
                                        std::string& longText);
    // The Lotus Notes flags of the scan parameters, stored as given.
    std::uint32_t GetLotusFlags() const;
    void SetLotusFlags(std::uint32_t flags);
    // The Lotus page's flags: when they differ, they replace the old ones, the document is
    // modified and the Scan Parameters tab's dump is written again. True when they differed.
    bool ChangeLotusFlags(std::uint32_t flags);
    // The values of the report options page.
    void SetReportOptions(const std::string& templateFolder, const std::string& imagesFolder,
                          const std::string& reportPathAndName, const std::string& settingsStyleSheet,
                          const std::string& propertiesStyleSheet);

    // The site comparison (TSLDocComparison.cpp). Phases and the frame's state while it runs.
    enum ComparisonPhase : int {
        kComparisonPhaseNone = 0,
        kComparisonPhaseScanBaseline = 1,
        kComparisonPhaseScanComparison = 2,
        kComparisonPhaseComparing = 3,
    };
    static constexpr int kComparisonGUIState = 5;
    // Command 40105: the dialog, then the phases.
    void OnScanCompareSites();
    // The phases for the dialog's choices; false when the comparison ended at once (reported).
    bool StartComparison(const CCompareSitesModel& dialog);
    // The baseline's map is stored: the comparison site's scan, or the comparison.
    bool DoComparisonPhase2();
    // Both maps are stored: the comparison.
    bool DoComparisonPhase3();
    // Compares two site-map files; the report goes to the folder (made when missing), or to
    // the private fallback folder when none is given or it cannot be made. True when the
    // report was written (and shown).
    bool CompareSites(const std::string& baseline, const std::string& comparison, const std::string& folder);
    // Every end of a comparison: its engines go, the document its scans replaced comes
    // back, the phase and the frame's state return to 0, the status window closes.
    void EndComparison();
    // Command 40127: the last comparison's main page again.
    void OnViewComparisonReport();
    bool OnUpdateViewComparisonReport() const { return !m_sComparisonReport.empty(); }
    int GetComparisonPhase() const { return m_nComparisonPhase; }
    const std::string& GetComparisonReport() const { return m_sComparisonReport; }
    const std::string& GetComparisonMapFolder() const { return m_sComparisonMapFolder; }
    const std::string& GetBaselineMapPath() const { return m_sBaselineMapPath; }
    const std::string& GetComparisonMapPath() const { return m_sComparisonMapPath; }
    bool HasSecondEngine() const { return m_pSecondEngine != nullptr || m_pBaselineEngine != nullptr; }
    // The private folder of reports whose folder cannot be made.
    static std::string FallbackComparisonFolder();
    // A file's address with every byte outside the unreserved characters and "/" encoded.
    static std::string FileUriOfPath(const std::string& path);

    // The engine interfaces (null while no engine is bound); all three are the same object.
    CCrandleClient* GetCrandle() const { return m_pCrandle.get(); }
    CCrandleClient* GetSiteManager() const { return m_pSiteManager.get(); }
    CCrandleClient* GetSiteModified() const { return m_pSiteModified.get(); }
    bool IsSubscribed() const { return m_bSubscribed; }

    TStartupParameters& GetScanParameters() { return m_ScanParameters; }
    const std::string& GetSiteMapPath() const { return m_sSiteMapPath; }
    const std::string& GetPathName() const { return m_sPathName; }
    const std::string& GetTemplateFolder() const { return m_sTemplateFolder; }
    const std::string& GetImagesFolder() const { return m_sImagesFolder; }
    const std::string& GetReportPath() const { return m_sReportPathAndName; }
    const std::string& GetNoActiveContentPage() const { return m_sNoActiveContentPage; }
    const std::string& GetSettingsStyleSheet() const { return m_sSettingsStyleSheet; }
    const std::string& GetPropertiesStyleSheet() const { return m_sPropertiesStyleSheet; }
    const std::string& GetScanPlanDumpPath() const { return m_sScanPlanDumpPath; }
    const std::string& GetPropertiesDumpPath() const { return m_sPropertiesDumpPath; }
    int GetPostScanActions() const { return m_nPostScanActions; }
    // Bit 0 generate the report, bit 1 save the site map after a scan.
    void SetPostScanActions(int actions) { m_nPostScanActions = actions; }
    int GetScanStatus() const { return m_nScanStatus; }
    void SetScanStatus(int status) { m_nScanStatus = status; }
    int GetLevel() const { return m_nLevel; }
    void RaiseLevel() { ++m_nLevel; }
    int GetFilesDone() const { return m_nFilesDone; }
    int GetFilesLeft() const { return m_nFilesLeft; }
    void SetRestartScanOnRecovery(bool restart) { m_bRestartScanOnRecovery = restart; }
    bool RestartsScanOnRecovery() const { return m_bRestartScanOnRecovery; }
    void SetShowProblems(bool show) { m_bShowProblems = show; }
    void SetMainWindowHidden(bool hidden) { m_bMainWindowHidden = hidden; }
    bool LoadsWithoutStatusWindow() const { return m_bLoadWithoutStatusWindow; }
    // How many engines this document has bound so far (each New, Open and recovery binds one).
    int GetBindingCount() const { return m_nBindings; }

    // The site's addresses, node queries and the selected page (TSLDocNodes.cpp).
    // Rebuilds the start-page, site-root and root addresses from the engine (a failure is
    // traced and leaves them as they were).
    void GetURIs();
    // The text of an address in form 0 (as given), 1 (absolute) or 2 (key); "" without the
    // address or for another form.
    std::string GetStartPageUriText(int form) const;
    std::string GetSiteRootUriText(int form) const;
    std::string GetRootUriText(int form) const;
    const CUri* GetStartPageUri() const { return m_pStartPage.get(); }
    std::string GetStartPageText() const { return GetStartPageUriText(0); }
    // The related nodes of a page (listType as the engine's views); empty when there are none
    // or the engine failed (a fatal message). A key with "#" is one record, except for list
    // type 304, whose count the engine gives.
    std::vector<tagPageViewInfo> GetNodesForURI(int listType, const std::string& key);
    // The record of the address's key; false (a fatal message) when the engine has none.
    bool GetIndividualNodeInfo(const CUri& uri, tagPageViewInfo& record);
    // The properties of a URL or folder path; read stays false when the engine failed.
    PageProperties GetPropertiesForPath(const std::string& text);
    // The selected page: from a node key, a copy of an address, or the start page.
    void SetCurrentSelectedPage(const std::string& key);
    void SetCurrentNode(const CUri& uri, bool replace = true);
    void SelectStartPage();
    const CUri* GetCurrentNode() const { return m_pSelectedPage.get(); }
    const PageProperties& GetCurrentNodeProperties() const { return m_SelectedProperties; }
    bool IsCurrentNodeText() const { return m_bSelectedIsText; }
    bool IsCurrentNodeImage() const { return m_bSelectedIsImage; }
    // The absolute text of the selected page, "" without one.
    std::string GetCurrentNodeUrl() const;
    // The selected page can be opened for editing: a valid page (link state 1) that is
    // neither a folder, external nor a folder's default document.
    bool CanEditCurrentNode() const;
    // An address object of the site (case folded unless the site is case-sensitive); null
    // when the text is no address.
    std::unique_ptr<CUri> MakeSiteUri(const std::string& text) const;
    // The file tree's URL of an item path, by the kind of site.
    std::string ItemUrl(const std::string& itemPath) const;
    // Fills one folder of the file tree (an empty path and no parent: the top level); true.
    bool UpdateFileView(IFileTreeControl& tree, const std::string& folderPath, TreeItem parent);
    // Fills the source view with the selected page's text.
    void UpdateSource(ISourceView& view);
    // The URL of the last right click in a view.
    void SetContextUrl(const std::string& url) { m_sContextUrl = url; }
    const std::string& GetContextUrl() const { return m_sContextUrl; }
    // The URL is in the set of files marked for deployment.
    bool IsMarkedForDeployment(const std::string& url) const;
    // Show Start Page (command 49169): the start page becomes the selected page; hint 9.
    void OnShowStartPage();
    // Forgets the site's addresses and the selected page (a new scan or site map).
    void ForgetSiteAddresses();

    // Command enabling and the regular-expression tester (TSLDocEnabling.cpp).
    bool OnUpdateSmartRescan() const;                  // 40172
    bool OnUpdateShowReport() const;                   // 40126
    bool OnUpdateShowComparisonReport() const;         // 40127
    bool OnUpdateItemProperties(int selectedItems) const;  // 40137: the file view's selection
    bool OnUpdateEditPage() const;                     // 40142
    bool OnUpdateLoadedMapCommands() const;            // 40135, 40136, 49188
    // Select All (57642) by the active view's index: the source view when its text is not
    // empty, the list view always; none leaves the command's state as it is.
    static std::optional<bool> SelectAllRule(int activeView, std::size_t sourceTextLength);
    // The tester window while it exists (it clears itself when its window goes).
    void SetRegexTester(IRegexTester* tester) { m_pRegexTester = tester; }
    IRegexTester* GetRegexTester() const { return m_pRegexTester; }

    // FTP transfers and deployment (TSLDocFtp.cpp). The selected file on disk: a local site's
    // own file, else a private copy fetched by FTP; "" when there is none (the user was told).
    std::string GetCurrentSelectedFilePath();
    // The selected file's bytes from the server, with the settings and retries; false when
    // nothing was fetched.
    bool FetchRemoteFile(std::vector<std::uint8_t>& bytes);
    // The FTP component's settings dialog over the four FTP settings: 1 OK (taken), else 2.
    int EditFtpSettings();
    // True once a server is set (after offering the settings when none was).
    bool EnsureFtpServer();
    // The selected page's text from the server into the source view's editor.
    void LoadSourceViaFtp(IFtpSourceEditor& editor);
    // Uploads the local file into the selected page's folder on the server; true when the
    // server has it (else the user was told and the editor stays modified).
    bool UploadFileThroughFTP(const std::string& path);
    // Command 49184: the marked files to the server.
    void OnDeploy();
    // Marks or unmarks a file for deployment, in the set and in the File View.
    void SetDeploymentMark(const std::string& url, bool mark);
    bool OnUpdateDeploy() const { return !m_DeploymentMarks.empty(); }
    // The local folder of the site's files ("" for a site not on disk).
    std::string LocalSiteRoot() const;

    // Opening the selected file in programs (TSLDocOpenFile.cpp). Commands 40158 (40142),
    // 40159, 40160 and 40161.
    void OnEditFile();
    void OnOpenWithNotepad();
    void OnOpenWithWordPad();
    void OnOpenWith();
    void OpenInHtmlEditor(const std::string& path);
    void OpenInImageEditor(const std::string& path);
    // The file's edit program, else the desktop's program for it; false (told) when none.
    bool ShellEditFile(const std::string& path);
    // The configured HTML or image editor, or the shell when the default is asked for.
    void OpenInConfiguredEditor(const std::string& path, bool image);

    // Smart rescan, refresh and link status (TSLDocRescan.cpp). Command 40172.
    void OnSmartRescan();
    // The engine reads the files again (their URLs).
    void RefreshState(const std::vector<std::string>& files);
    // The engine's record of a link's target from the selected page; null when none.
    std::unique_ptr<CUri> GetLinkStatus(const std::string& linkText, tagPageViewInfo& record);
    // The records of many links of the selected page at once: one engine query of the
    // page's linked nodes, and one call for each link it does not answer (a link to a
    // place in a page). Each link gets its URI object (null when it gives none) and record.
    struct LinkStatus {
        std::unique_ptr<CUri> uri;
        tagPageViewInfo record;
    };
    std::vector<LinkStatus> GetLinkStatuses(const std::vector<std::string>& links);

    // Site maintenance of a local site (TSLDocFileOperations.cpp). Paths are absolute paths
    // or file addresses below the site's root (symbolic links resolved); the engine prepares
    // each change, the user confirms it, the engine's commit changes the files (journalled:
    // all or nothing) and the document records the change for undo. Results: 0 failed (the
    // message names what failed), 1 done, 2 cancelled or nothing to do; placeholderLeft when
    // a placeholder page now stands at an old path. newPaths comes back in the form of the
    // sources.
    int RenameFile(const std::string& oldPath, const std::string& newPath, const std::string& parentFolder,
                   std::string& message, bool& placeholderLeft);
    int DeleteFiles(std::vector<std::string> files, std::string& message, bool& placeholderLeft);
    int MoveFiles(std::vector<std::string> sources, const std::string& folder, std::vector<std::string>& newPaths,
                  std::string& message, bool copy, bool& placeholderLeft);
    bool CreateFolder(const std::string& path, std::string& message);
    bool CreateNewHtmlFile(const std::string& path, std::string& message);
    // Undoes the last recorded change after the user confirmed it (true when there is none or
    // the user declined); false with the reason when it failed.
    bool OnEditUndo(std::string& message);
    bool CanUndo() const { return m_FileManager.CanUndo(); }
    const CFileManager& GetFileManager() const { return m_FileManager; }

    // Link fixing (TSLDocLinkFixing.cpp).
    // The absolute address of a link as a page holds it, read on the parent page (a URL
    // text); a link that begins with "/" starts at the site's root. Null when it cannot be
    // resolved or names no scheme an address can be made of.
    std::unique_ptr<CUri> AssembleUriFromRawLink(const std::string& rawLink, const std::string& parent) const;
    // Every link to the broken target across the site is rewritten by the engine to the
    // replacement (both read on the selected page; a disk path of the site's files stands for
    // its address). Files it could not change are shown; the changed ones are read again and,
    // unless the Source View is active, the replacement becomes the selected page. False
    // when something failed (the user was told).
    bool FixLink(const std::string& brokenLink, const std::string& replacement);
    // One link of a page changed in the engine's site map only (the page's file was already
    // rewritten); false when the engine refused (the user was told).
    bool ChangeLink(const std::string& page, const std::string& oldLink, const std::string& newLink);
    // The files that link to fileUrl and their links, as a move onto pageUrl would touch
    // them; nothing stays prepared in the engine. False with both counts 0 when the engine
    // could not count or not abort the prepared change.
    bool CountLinksToFile(const std::string& fileUrl, const std::string& pageUrl, int& files, int& links);
    // A placeholder page at placeholderPath from the template, every "%new_URL%" the new
    // URL (encoded, inserted once); never over an existing file. True when written.
    bool CreateBookmarkPage(const std::string& templatePath, const std::string& placeholderPath,
                            const std::string& newUrl);

    // Mail, orphans, web services and list export (TSLDocMail.cpp, TSLDocOrphans.cpp,
    // TSLDocWebServices.cpp, TSLDocExport.cpp).
    // Hands the mail on by the user's settings: an SMTP server, the compose window, or the
    // text on the clipboard and the mail program. False, with a message to the user, when it
    // was not handed on.
    bool SendEmail(const std::string& subject, const std::string& text);
    // A template's mail with the selected addresses (else the selected page's) in its
    // placeholder.
    bool SendTemplateMail(const MailTemplate& mail, const std::vector<std::string>& selectedUrls);
    // The engine's description of a web service (UTF-8) into description: 0; 1 after a fatal
    // message, description untouched.
    int GetWSDLForService(const std::string& service, std::string& description);
    // The engine's web-service names, each followed by ";", also kept as the document's
    // list; empty after a fatal message (the kept list stays).
    std::string EnumWebServices();
    const std::string& GetWebServices() const { return m_sWebServices; }
    // The engine's answer to a service text, without telling the user: the status of the
    // call, text untouched on failure, the reason filled.
    using WebServiceQueryCall = std::function<HRESULT(const std::string& service, std::string& text, std::string& reason)>;
    HRESULT QueryWebService(const std::string& service, std::string& text, std::string& reason);
    // The same call holding the document's engine binding itself: for a thread that may
    // outlive the document.
    WebServiceQueryCall WebServiceQuerier() const;
    // The web method and web-service page rule the Web Methods view shows (records of the Web
    // Services View, which clears both before it frees them); null when none.
    WsdlMessage* GetCurrentWebMethod() const { return m_pCurrentWebMethod; }
    CWebServiceAssertion* GetCurrentWebRule() const { return m_pCurrentWebRule; }
    void SetCurrentWebMethod(WsdlMessage* method) { m_pCurrentWebMethod = method; }
    void SetCurrentWebRule(CWebServiceAssertion* rule) { m_pCurrentWebRule = rule; }
    // The scan parameters' web-service page rules ("DotNetWebServices"); a change marks the
    // document modified.
    void SetWebServiceRules(const std::string& text);
    // Orphan management (command 40146): the orphans the engine lists (list 315 shown, 300
    // all), the dialog, then the adopted list as the parameters' and the engine's ignore
    // list; the orphans report again. A refused update is told to the user.
    void OnToolsManageOrphans();
    // A completed, stopped, interrupted or loaded scan of a local site.
    bool OnUpdateManageOrphans() const;
    // The raw texts of the orphans of a list type (315 or 300); ok false when the engine
    // could not list them.
    std::vector<std::string> OrphanTexts(int listType, bool& ok);
    // The page-rule editor (command 49187) on the parameters' rules; after OK the compound
    // rules are the parameters', the document is modified, its parameter dump written again
    // and its views reloaded (TSLDocPageRules.cpp).
    void OnEditVettics();
    // A start address is set and the document is not busy.
    bool OnUpdateVetticCommands() const;
    // List export (command 40140): the list view's report into the file the user names, as
    // XML, or as HTML or comma-separated text through the template folder's style sheets;
    // the result in a message box. The file is replaced only by a complete export.
    void OnListExport();
    bool OnUpdateListExport() const;
    // The transformer's output of the XML with the style sheet, written to the output file
    // (through a temporary file beside it); true when written.
    bool TransformXMLBuffer(const std::string& xml, const std::string& styleSheet, const std::string& output);
    // Active-content review (TSLDocQuintor.cpp). A navigation the browser caught in the
    // selected page: "get" with its URL, or "post" with the URL, "?" and the posted form
    // data (kept urlencoded; NUL and control bytes encoded, at most kMaxQuintorData bytes).
    // Records it for the page (the document is modified, its parameter dump written) or warns
    // that the page knows it; true when recorded.
    static constexpr std::size_t kMaxQuintorData = 8192;
    bool AddActiveEntry(const std::string& url, const std::string& method);
    bool AddActiveNavigation(const std::string& url, const std::string& method, const std::string& postedData);
    // The entry list's heading and rows (URL, method) for the selected page.
    std::string QuintorListHeading() const;
    std::vector<std::pair<std::string, std::string>> QuintorListRows();
    // The address the browser shows: the selected page, or the no-active-content page.
    std::string QuintorPageAddress() const;
    // Bit 2 previous, bit 4 next, bit 8 process.
    int GetQuintorNavState() const;
    // Select the next or previous page of the map (the first or last when the selected page
    // has no entries); false when there is none.
    bool NextPageWithActiveContent();
    bool PreviousPageWithActiveContent();
    // Removes the selected page's first entry of each URL; the page leaves the map with its
    // last entry.
    void RemoveSelectedQuintorEntries(const std::vector<std::string>& urls);
    // Command 40167: the engine processes the entries with the status window open; a local
    // site without an internet root, or an engine that refuses, gets a message and no window.
    void OnProcessQuintorEntries();

    // Find and replace (TSLDocFindReplace.cpp): the find dialog over the Source View's page
    // (find mode 0) or the List View's selected files (1), the global run over the site's
    // HTML pages (2), and the result entries of the listed files.
    void OnEditFind();                   // 57636
    void OnEditFindNext();               // 40117
    void OnEditReplace(bool all);        // 57641 with all false
    void OnGlobalFindReplace(bool findOnly);  // 49191 with findOnly false
    void SelectFRIBasedOnSV();
    void IncrementFRIBasedOnSV();
    void OpenFindResult(int index);
    void RemoveFindResult(int index);
    void CloseFindDialog();
    void ReleaseFindResult();
    bool OnUpdateEditFind() const;
    bool OnUpdateEditFindNext() const;
    bool OnUpdateEditReplace() const;
    bool OnUpdateGlobalFindReplace() const;
    int GetFindMode() const;
    // The finder whose matches Find Next and Replace use; null when none.
    const findr::CFindReplace* GetCurrentFinder() const;
    // The file path of each result entry, in list order.
    std::vector<std::string> FindResultFiles() const;
    // The file a listed page is read from and written to: its path on the FTP server below
    // the FTP root (a web site), else the decoded local path of a file: address in real
    // case; nothing for other addresses.
    std::optional<std::string> FindFilePathOfPage(const std::string& url);

    IDocumentUi& Ui() const { return m_ui; }
    // The document as tasks hold it: gone once the document is.
    std::weak_ptr<CTSLDoc*> WeakSelf() const { return m_self; }

private:
    struct EngineBus;
    class EventSink;

    // A fatal message: through the runtime (shown on the desktop) and to the port.
    void Fatal(const std::string& text);
    // The bus thread learnt that binding's engine is gone.
    void PostEngineLost(int binding);
    // A call that found the engine's server gone posts the engine-lost notice.
    void NoteCallStatus(HRESULT status);
    bool EnsureBus(HRESULT& status);
    // The list view's caption: the report's title, its rows, the page and the pages.
    std::string ReportCaption(int total, int page, int pages);
    // The HTML reports go to the report path's folder (when it names one).
    bool UseHtmlReportFolder();
    // A report that was not written: traced, and told to the user where reports are shown.
    void ReportFailure(const std::string& text);
    // A report page in the Browser View or the desktop's program for it.
    void ShowReportAddress(const std::string& address);
    // Another engine object of the document's engine server, on the document's connection;
    // the creation's status (E_POINTER without a bound engine).
    HRESULT CreateComparisonEngine(std::shared_ptr<CCrandleClient>& engine);
    // A comparison's scan into its temporary map with the parameters.
    bool ScanForComparison(int phase, const TStartupParameters& parameters);
    // Keeps what the comparison's scans replace: the document's file names, parameters and
    // marks, and its site map stored in the comparison's folder. False (told) when the map
    // cannot be stored: the comparison does not start then.
    bool KeepDocumentForComparison();
    // Puts back what KeepDocumentForComparison kept, on a new engine that loads the stored map.
    void RestoreDocumentAfterComparison();
    std::string ComparisonOutputFolder(const std::string& folder);
    // The engine refused to start the scan.
    void OnScanStartRefused(HRESULT status);
    // A new engine after a refused start: the scan starts once more.
    void RestartScanAfterRecovery();
    void ReleaseEngine();
    // A button of the status window.
    void OnScanStatusAction(CScanStatusModel::Action action);

    IDocumentUi& m_ui;
    bool m_bModified = false;
    bool m_bSubscribed = false;
    bool m_bRestartScanOnRecovery = false;
    // The scan start under way is already the one retry after a refused start.
    bool m_bScanStartRetry = false;
    std::string m_sStatusText;
    std::set<std::string> m_DeploymentMarks;
    std::string m_sTemplateFolder;
    std::string m_sImagesFolder;
    std::string m_sReportPathAndName;
    std::string m_sSettingsStyleSheet;
    std::string m_sPropertiesStyleSheet;
    std::string m_sNoActiveContentPage;
    // The three interfaces of one engine object: each holds a reference of the client; the
    // last release ends the object in the server.
    std::shared_ptr<CCrandleClient> m_pCrandle;
    std::shared_ptr<CCrandleClient> m_pSiteManager;
    std::shared_ptr<CCrandleClient> m_pSiteModified;
    ComPtr<IReporter> m_pReporter;
    int m_nScanStatus = 0;
    std::uint32_t m_dwAdviseCookie = 0;
    int m_nFilesDone = 0;
    int m_nFilesLeft = 0;
    int m_nLevel = 0;
    int m_nCurrentReportCommand = 32801;
    // The engine read files again: the list report is made anew from its map once it is idle.
    bool m_bReportStale = false;
    int m_nPostScanActions = 0;  // bit 0 do_report, bit 1 do_save_map
    std::string m_sSiteMapPath;
    std::string m_sPathName;  // the scan-plan file (.spln)
    std::string m_sScanPlanDumpPath;
    std::string m_sPropertiesDumpPath;
    TStartupParameters m_ScanParameters;
    int m_nReportKind = 3;
    bool m_bMapChangedSinceSaved = false;
    std::string m_sReportRoot;
    bool m_bShowProblems = false;
    bool m_bMainWindowHidden = false;
    int m_nComparisonPhase = 0;
    bool m_bComparisonMapGiven = false;
    std::string m_sBaselineMapPath;
    std::string m_sComparisonMapPath;
    std::string m_sComparisonFolder;
    std::string m_sComparisonMapFolder;  // the private folder of the scans' maps
    std::string m_sComparisonReport;     // the main page of the last comparison
    TStartupParameters m_ComparisonParameters;
    // The engine objects that hold the baseline and the comparison map while they compare:
    // the document's own engine keeps its map.
    std::shared_ptr<CCrandleClient> m_pBaselineEngine;
    std::shared_ptr<CCrandleClient> m_pSecondEngine;
    struct KeptDocument {
        std::string pathName;
        std::string siteMapPath;
        TStartupParameters parameters;
        int postScanActions = 0;
        bool modified = false;
        bool mapChanged = false;
        std::string storedMap;  // empty when the document had no site map
    };
    std::optional<KeptDocument> m_keptDocument;
    std::string m_sDefectToolPath;
    std::string m_sWebServices;
    WsdlMessage* m_pCurrentWebMethod = nullptr;
    CWebServiceAssertion* m_pCurrentWebRule = nullptr;
    bool m_bLoadWithoutStatusWindow = false;
    bool m_bFirstNewDone = false;
    int m_nBindings = 0;
    int m_nLostNoticeBinding = 0;  // the binding whose loss was last announced
    CScanStatusModel m_ScanStatus;
    bool m_bScanStatusShown = false;
    std::unique_ptr<CUri> m_pStartPage;
    std::unique_ptr<CUri> m_pSiteRoot;
    std::unique_ptr<CUri> m_pRoot;
    std::unique_ptr<CUri> m_pSelectedPage;
    PageProperties m_SelectedProperties;
    bool m_bSelectedIsText = false;
    bool m_bSelectedIsImage = false;
    std::string m_sContextUrl;
    IRegexTester* m_pRegexTester = nullptr;  // the regular-expression tester's window

    // Site maintenance (TSLDocFileOperations.cpp).
    class SiteEdit;
    bool SendEdit(const std::vector<std::string>& from, const std::vector<std::string>& to, int& links,
                  std::vector<std::string>& pages, std::string& details);
    bool CommitEdit(int operation, bool leavePlaceholder, bool deleteSource);
    void AbortEdit();
    bool EngineDelete(const std::vector<std::string>& paths, std::string& why);
    bool EngineAddFile(const std::string& path);
    bool EngineNewFolder(const std::string& path);
    // The engine reads the files again (its refresh, a short crawl).
    bool ReReadInEngine(const std::vector<std::string>& paths);
    // Pages the document wrote itself (new pages, placeholders): deleted, the engine told.
    bool RemoveOwnPages(const std::vector<std::string>& paths, std::string& why);
    // A new folder's or page's path resolved below the root, its name a plain one.
    bool ResolveNewItem(const std::string& path, std::string& engine, std::string& disk, std::string& message);
    std::string TemplateText(const char* name, std::string& why) const;
    std::string TemplatePath(const char* name) const;
    CFileManager m_FileManager;

    // Link fixing (TSLDocLinkFixing.cpp). A disk path of the local site's files stands for
    // its file address; any other text is a link as written.
    std::string LinkTextOfInput(const std::string& text) const;
    bool CreateBookmarkPage(const std::string& templatePath, const std::string& placeholderPath,
                            const std::string& newUrl, std::string& why);

    // Find and replace (TSLDocFindReplace.cpp).
    struct FindState;
    struct FindStateDeleter {
        void operator()(FindState* state) const;
    };
    std::unique_ptr<FindState, FindStateDeleter> m_find;
    FindState& Find();
    bool OpenFindDialog();
    void BeginGlobalFindReplace();
    void SetupGlobalFindReplace();
    std::string GetNextGlobalFindReplacefile();
    void PerformGlobalFindReplace(bool findOnly);
    std::unique_ptr<findr::CFindReplace> MakeFinder(int kind, const FindDialogOptions& options, IFindDialog& dialog);

    struct EngineBusDeleter {
        void operator()(EngineBus* bus) const;
    };
    std::unique_ptr<EngineBus, EngineBusDeleter> m_bus;
    // Tasks posted to the UI thread hold this weakly: a task that runs after the document
    // went does nothing.
    std::shared_ptr<CTSLDoc*> m_self;
};
